// SHA-1 message digest (FIPS 180-1) in plain C++, and the stored form of the
// installation password built on it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "SysUtils.h"

using TSHA1Digest = std::array<uint8_t, 20>;

// Incremental SHA-1: Init, any number of Update calls, Final.
class TSHA1 {
public:
    TSHA1() { Init(); }
    void Init();
    void Update(const void* Data, size_t Length);
    void Update(const String& Text) { Update(Text.data(), Text.size()); }
    // Pads, writes the digest and leaves the object to be initialised again.
    void Final(TSHA1Digest& Digest);

private:
    void Transform(const uint8_t* Block);
    uint32_t FState[5];
    uint64_t FLength;       // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FBuffered;
};

// The digest of a whole text.
TSHA1Digest SHA1Digest(const String& Text);
// Upper-case hexadecimal digits of the bytes, in order (40 for a digest).
String DigestToHex(const TSHA1Digest& Digest);
// The stored form of a password: "$" followed by the 40 upper-case hex digits
// of the SHA-1 digest of the text (41 characters).
String PasswordDigest(const String& Text);
// Whether Text has the stored form: "$" and 40 upper-case hexadecimal digits.
bool IsPasswordDigest(const String& Text);
