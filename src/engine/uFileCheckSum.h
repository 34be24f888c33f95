// The setup checksum: the SHA-0 digest (the first Secure Hash Standard, the
// one without the rotation in its message schedule) of a file's bytes,
// written as 40 upper-case hexadecimal digits. The self-extracting setup
// ends with the checksum of all bytes before it.
#pragma once
#include "SysUtils.h"
#include "routines_crypto.h"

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
