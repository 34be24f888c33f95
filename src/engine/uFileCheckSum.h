// The setup checksum: the SHA-0 digest (the first Secure Hash Standard, the
// one without the rotation in its message schedule) of a file's bytes,
// written as 40 upper-case hexadecimal digits. The self-extracting setup
// ends with the checksum of all bytes before it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "SysUtils.h"

using TSHA0Digest = std::array<uint8_t, 20>;

// Incremental SHA-0: Init, any number of Update calls, Final.
class TSHA0 {
public:
    TSHA0() { Init(); }
    void Init();
    void Update(const void* Data, size_t Length);
    void Update(const String& Text) { Update(Text.data(), Text.size()); }
    // Pads, writes the digest and leaves the object to be initialised again.
    void Final(TSHA0Digest& Digest);

private:
    void Transform(const uint8_t* Block);
    uint32_t FState[5];
    uint64_t FLength;   // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FBuffered;
};

// The digest of a whole text, as 40 upper-case hexadecimal digits.
String SHA0Hex(const String& Text);

// Checksum := the digest of the file's bytes as 40 upper-case hexadecimal
// digits; with WithoutChecksum the last 40 bytes are left out. A missing
// file raises Exception "Can't find file "<name>"!".
void CalcFileChecksum(const String& FileName, bool WithoutChecksum, String& Checksum);
// Appends Checksum (the digest of the whole file when empty) to the file.
// A missing file raises the same exception, a checksum that is not 40
// characters long Exception "Can't calculate Checksum".
void AppendFileChecksum(const String& FileName, const String& Checksum);
