#include "uFileList.h"

#include <cstring>

namespace {

int32_t ReadInt32(const uint8_t* P) {
    const uint32_t V = uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
    int32_t R;
    std::memcpy(&R, &V, sizeof R);
    return R;
}

double ReadDouble(const uint8_t* P) {
    uint64_t V = 0;
    for (int I = 7; I >= 0; --I) V = (V << 8) | P[I];
    double R;
    std::memcpy(&R, &V, sizeof R);
    return R;
}

// The text of a fixed field up to its terminator, at most Max characters.
std::string Text(const uint8_t* P, std::size_t Max) {
    std::size_t N = 0;
    while (N < Max && P[N] != 0) ++N;
    return std::string(reinterpret_cast<const char*>(P), N);
}

}  // namespace

std::vector<TFileListEntry> ParseFileList(const uint8_t* Data, std::size_t Length) {
    if (Length < 4 || !Data) throw EFileListTruncated("the count is missing");
    const int32_t Count = ReadInt32(Data);
    std::vector<TFileListEntry> Entries;
    if (Count <= 0) return Entries;
    // Checked before anything is reserved: a count from a damaged list may
    // be far larger than the bytes that follow it.
    if ((Length - 4) / FileListRecordSize < static_cast<std::size_t>(Count))
        throw EFileListTruncated("the list ends before its last record");
    Entries.reserve(static_cast<std::size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) {
        const uint8_t* R = Data + 4 + static_cast<std::size_t>(I) * FileListRecordSize;
        TFileListEntry E;
        E.Size = ReadInt32(R);
        E.Date = ReadDouble(R + 8);
        E.Name = Text(R + 16, 40);
        E.Version = Text(R + 56, 20);
        Entries.push_back(std::move(E));
    }
    return Entries;
}
