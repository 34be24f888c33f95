// The outside of a file as the platform shows it through an open handle:
// its size and the exact time of its last write. Two equal stamps of one
// file name, taken at two moments, say that nobody wrote the file between
// them (as far as the file system keeps such times).
#pragma once
#include <cstdint>

#include "SysUtils.h"

struct TFileStamp {
    int64_t Size = -1;
    uint64_t LastWrite = 0;   // in the platform's own units, not rounded
    bool operator==(const TFileStamp&) const = default;
};

// False when the handle cannot tell.
bool GetFileStamp(THandle Handle, TFileStamp& Stamp);
// The stamp of the file that the name names now, asked without opening it;
// false when there is no such file.
bool GetFileStamp(const String& FileName, TFileStamp& Stamp);
// The size of an open file, asked at once (not by seeking); -1 on failure.
int64_t FileSizeOf(THandle Handle);
