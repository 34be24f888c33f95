// The SHA-1 and SHA-0 message digests in plain C++, and the stored form of
// the installation password built on SHA-1.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "SysUtils.h"

using TSHA1Digest = std::array<uint8_t, 20>;
using TSHA0Digest = TSHA1Digest;

// The Secure Hash Standard's digest, incremental: Init, any number of Update
// calls, Final. Its two editions differ only in the message schedule: the
// revised one (SHA-1) rotates each mixed word by one bit, the first (SHA-0)
// does not.
class TSecureHash {
public:
    void Init();
    void Update(const void* Data, size_t Length);
    void Update(const String& Text) { Update(Text.data(), Text.size()); }
    // Pads, writes the digest and leaves the object to be initialised again.
    void Final(TSHA1Digest& Digest);

protected:
    explicit TSecureHash(bool RotateSchedule) : FRotateSchedule(RotateSchedule) { Init(); }

private:
    void Transform(const uint8_t* Block);
    bool FRotateSchedule;
    uint32_t FState[5];
    uint64_t FLength;       // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FBuffered;
};

class TSHA1 : public TSecureHash {
public:
    TSHA1() : TSecureHash(true) {}
};

class TSHA0 : public TSecureHash {
public:
    TSHA0() : TSecureHash(false) {}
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
