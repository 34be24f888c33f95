// Fuzz target: the reader of the file list "filelist.lst" of a web or net
// distribution. What must hold for every input:
//  - it ends with the records or with EFileListTruncated, and with the
//    latter only when the bytes really end before the count's last record;
//  - a success gives as many records as the count says (none for a count of
//    0 or below), each field read from its place in the bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uFileList.h"

namespace {

[[noreturn]] void Broken(const char* What) {
    std::fprintf(stderr, "invariant broken: %s\n", What);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    int32_t Count = 0;
    if (Size >= 4) std::memcpy(&Count, Data, 4);
    const bool Fits = Size >= 4 && (Count <= 0 || (Size - 4) / FileListRecordSize >= size_t(Count));
    std::vector<TFileListEntry> Entries;
    try {
        Entries = ParseFileList(Data, Size);
    } catch (EFileListTruncated&) {
        if (Fits) Broken("a list that holds its records was refused");
        return 0;
    }
    if (!Fits) Broken("a list shorter than its count was read");
    if (Entries.size() != size_t(Count > 0 ? Count : 0)) Broken("not as many records as the count says");
    for (size_t I = 0; I < Entries.size(); ++I) {
        const uint8_t* R = Data + 4 + I * FileListRecordSize;
        const TFileListEntry& E = Entries[I];
        int32_t S;
        std::memcpy(&S, R, 4);
        if (E.Size != S) Broken("a size read from elsewhere");
        double D;
        std::memcpy(&D, R + 8, 8);
        if (std::memcmp(&D, &E.Date, 8) != 0) Broken("a date read from elsewhere");
        if (E.Name.size() > 40 || E.Name.find('\0') != std::string::npos) Broken("a name past its field");
        if (E.Name.compare(0, E.Name.size(), reinterpret_cast<const char*>(R + 16), E.Name.size()) != 0)
            Broken("a name read from elsewhere");
        if (E.Version.size() > 20 || E.Version.find('\0') != std::string::npos) Broken("a version past its field");
    }
    return 0;
}
