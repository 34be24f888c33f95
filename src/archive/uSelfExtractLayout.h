// The tail of a built "setup.exe": the self-extract record, 56 bytes, and
// after it the 40-character checksum. Plain C++.
#pragma once
#include <cstdint>

// The record that stands 56 bytes long, 96 bytes before the end of a built
// "setup.exe": where "setup.1" and "files.1" lie in it (offsets of the
// first and the last byte, little-endian). A plain "setup.exe" carries the
// "NOTSELFEXTRACT" signature and zero offsets.
#pragma pack(push, 1)
struct TSelfExtractInfo {
    char Signature[16];   // a length byte of 14, the 14 characters, a zero byte
    int32_t SetupStart;
    int32_t SetupEnd;
    int32_t FilesStart;
    int32_t FilesEnd;
    uint8_t Reserved[24];
};
#pragma pack(pop)
static_assert(sizeof(TSelfExtractInfo) == 56, "the self-extract record is 56 bytes");

namespace SelfExtractLayout {

constexpr int32_t RecordSize = 56;
constexpr int32_t ChecksumSize = 40;                      // upper-case hex digits of the SHA-0 digest
constexpr int32_t TailSize = RecordSize + ChecksumSize;   // the record stands this far before the end
// The signatures with their length byte (15 bytes; the zero byte follows).
constexpr const char* SelfExtracting = "\x0eSELFEXTRACTING";
constexpr const char* NotSelfExtract = "\x0eNOTSELFEXTRACT";
constexpr int32_t SignatureCompared = 15;

}  // namespace SelfExtractLayout
