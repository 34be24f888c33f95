// The file list "filelist.lst" of a web or net distribution: a signed
// 32-bit count, then that many 80-byte records, integers little-endian.
// Each record: Size (4 bytes), 4 reserved bytes, Date (an 8-byte double,
// days since 30 December 1899), Name (40 bytes, zero-terminated) and
// Version (24 bytes, zero-terminated, at most 20 characters taken).
// Plain C++, so that it builds and can be exercised without Windows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr std::size_t FileListRecordSize = 80;

struct TFileListEntry {
    int32_t Size = 0;
    double Date = 0;
    std::string Name;      // up to its terminator or 40 characters
    std::string Version;   // up to its terminator or 20 characters
};

// Raised when the list ends before its count or one of its records does.
class EFileListTruncated : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The records of a list held in Data. A negative count gives no records;
// bytes after the last counted record are ignored.
std::vector<TFileListEntry> ParseFileList(const uint8_t* Data, std::size_t Length);
