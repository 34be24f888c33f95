// Byte layout of the kit's archives: the 5-byte prefix, the 176-byte entry
// header and the percentage rule of the progress record. Plain C++.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ArchiveLayout {

static_assert(std::endian::native == std::endian::little,
              "the archive's integers are little-endian and are moved as they are in memory");

constexpr int32_t PrefixSize = 5;     // entry count (4) + Spanned flag (1)
constexpr int32_t HeaderSize = 176;
constexpr int32_t MaxFileNameLength = 100;
constexpr int32_t MaxVersionLength = 20;
constexpr int32_t IdTableSize = 2000;  // file ids 0 .. 1999 are indexed

}  // namespace ArchiveLayout

#pragma pack(push, 1)
// One entry header exactly as it stands in the archive. The reserved bytes
// are kept as read, so a header read and written back is unchanged apart
// from the fields the writer sets.
struct TFileHeaderRec {
    int32_t Number;          // 1-based position in the list the entry was added with
    uint8_t Reserved0[4];
    double FileDate;         // last write, days since 30 Dec 1899, local time
    uint8_t EndDisk;         // volume of the last data byte (0: single file)
    uint8_t Reserved1[3];
    int32_t DataEnd;         // position of the last data byte (inclusive)
    uint8_t FileName[101];   // short text: length byte + 100 characters
    uint8_t Reserved2[3];
    int32_t NextHeader;      // position of the next header, from the archive start
    int32_t FileSize;        // uncompressed size
    int32_t DataStart;       // position of the first data byte
    int32_t CompressedSize;  // bytes of the entry's zlib stream
    uint8_t StartDisk;       // volume of the first data byte (0: single file)
    uint8_t Reserved3[3];
    int32_t FileID;          // UniqueID of the file object that added the entry
    uint8_t Version[21];     // short text: length byte + 20 characters
    uint8_t Reserved4[3];
};
#pragma pack(pop)

static_assert(sizeof(TFileHeaderRec) == ArchiveLayout::HeaderSize);
static_assert(offsetof(TFileHeaderRec, FileDate) == 8);
static_assert(offsetof(TFileHeaderRec, EndDisk) == 16);
static_assert(offsetof(TFileHeaderRec, DataEnd) == 20);
static_assert(offsetof(TFileHeaderRec, FileName) == 24);
static_assert(offsetof(TFileHeaderRec, NextHeader) == 128);
static_assert(offsetof(TFileHeaderRec, FileSize) == 132);
static_assert(offsetof(TFileHeaderRec, DataStart) == 136);
static_assert(offsetof(TFileHeaderRec, CompressedSize) == 140);
static_assert(offsetof(TFileHeaderRec, StartDisk) == 144);
static_assert(offsetof(TFileHeaderRec, FileID) == 148);
static_assert(offsetof(TFileHeaderRec, Version) == 152);

namespace ArchiveLayout {

// Short texts: a length byte followed by Capacity character bytes. Reading
// never goes past Capacity, whatever the length byte says; writing cuts the
// text to Capacity and zeroes the bytes past its length.
std::string GetShortText(const uint8_t* Field, int32_t Capacity);
void SetShortText(uint8_t* Field, int32_t Capacity, const std::string& Text);

inline std::string HeaderFileName(const TFileHeaderRec& H) { return GetShortText(H.FileName, MaxFileNameLength); }
inline std::string HeaderVersion(const TFileHeaderRec& H) { return GetShortText(H.Version, MaxVersionLength); }
inline void SetHeaderFileName(TFileHeaderRec& H, const std::string& S) { SetShortText(H.FileName, MaxFileNameLength, S); }
inline void SetHeaderVersion(TFileHeaderRec& H, const std::string& S) { SetShortText(H.Version, MaxVersionLength, S); }

// The 5-byte archive prefix.
inline void EncodePrefix(uint8_t* Out, int32_t Count, bool Spanned) {
    std::memcpy(Out, &Count, 4);
    Out[4] = Spanned ? 1 : 0;
}
inline void DecodePrefix(const uint8_t* In, int32_t& Count, bool& Spanned) {
    std::memcpy(&Count, In, 4);
    Spanned = In[4] != 0;
}

// Percentage rule of every percent and ratio field: Value / Total * 100 in
// extended precision, rounded to the nearest integer with halves going to
// the even neighbour; 0 when Total is 0. The byte holds the low eight bits.
int64_t PercentValue(int64_t Value, int64_t Total);
inline uint8_t Percent(int64_t Value, int64_t Total) {
    return static_cast<uint8_t>(static_cast<uint64_t>(PercentValue(Value, Total)) & 0xFFu);
}

// First ";"-separated item of a file-list entry: the file path.
std::string FirstItem(const std::string& Entry);

// Equality of two texts regardless of the case of the letters A to Z only.
bool SameTextAscii(const std::string& A, const std::string& B);

// The file name under which an entry named Name is written into a folder:
// only the part after the last '\\', '/' or ':' (Windows separates at all
// three), without the trailing dots and blanks that Windows drops from a
// file name. False, with FileName empty, when that leaves no name of a file
// inside the folder: nothing, "." or "..", a control character, or the name
// of a device ("CON", "NUL.txt", "com1.log", ...), which opens the device
// instead of a file.
bool EntryFileName(const std::string& Name, std::string& FileName);
// The same over Length characters of Name; FileName receives at most
// Length characters and a terminating zero (so Length + 1 bytes). In
// uEntryName.cpp, which uses no standard-library strings.
bool EntryFileName(const char* Name, size_t Length, char* FileName);

// Name of volume N of a set: the extension of Name replaced by "." and N in
// decimal (a name without extension gets the suffix appended).
std::string VolumeName(const std::string& Name, int32_t N);

}  // namespace ArchiveLayout
