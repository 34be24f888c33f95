/*
 * Reads a file's size and last-write time by open handle or by name, joining 32-bit halves into
 * 64-bit values and leaving Stamp untouched when a query fails.
 */
#include "uFileStamp.h"

#include <windows.h>

int64_t FileSizeOf(THandle Handle) {
    DWORD High = 0;
    // A low half of 0xFFFFFFFF can also belong to a real size, such as 4294967295 bytes, so the
    // error code is cleared here and decides below.
    SetLastError(NO_ERROR);
    DWORD Low = GetFileSize(Handle, &High);
    if (Low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(High) << 32) | Low);
}

bool GetFileStamp(THandle Handle, TFileStamp& Stamp) {
    int64_t Size = FileSizeOf(Handle);
    if (Size < 0) return false;
    FILETIME Write;
    if (!GetFileTime(Handle, nullptr, nullptr, &Write)) return false;
    Stamp.Size = Size;
    Stamp.LastWrite = (static_cast<uint64_t>(Write.dwHighDateTime) << 32) | Write.dwLowDateTime;
    return true;
}

bool GetFileStamp(const String& FileName, TFileStamp& Stamp) {
    WIN32_FILE_ATTRIBUTE_DATA A;
    if (!GetFileAttributesExA(FileName.c_str(), GetFileExInfoStandard, &A)) return false;
    if (A.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    Stamp.Size = static_cast<int64_t>((static_cast<uint64_t>(A.nFileSizeHigh) << 32) | A.nFileSizeLow);
    Stamp.LastWrite = (static_cast<uint64_t>(A.ftLastWriteTime.dwHighDateTime) << 32) | A.ftLastWriteTime.dwLowDateTime;
    return true;
}
