#include "uFileStamp.h"

#include <windows.h>

bool GetFileStamp(THandle Handle, TFileStamp& Stamp) {
    DWORD High = 0;
    SetLastError(NO_ERROR);
    DWORD Low = GetFileSize(Handle, &High);
    if (Low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    FILETIME Write;
    if (!GetFileTime(Handle, nullptr, nullptr, &Write)) return false;
    Stamp.Size = static_cast<int64_t>((static_cast<uint64_t>(High) << 32) | Low);
    Stamp.LastWrite = (static_cast<uint64_t>(Write.dwHighDateTime) << 32) | Write.dwLowDateTime;
    return true;
}
