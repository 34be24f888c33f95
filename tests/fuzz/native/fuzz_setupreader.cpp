// The loader's reading path: what its own file is, the entries of
// "setup.1" and the inflation of each of them. The first byte of an input
// chooses the form: even, the rest is the loader's whole file as it is;
// odd, the rest is "setup.1", which the target wraps into a self-extracting
// setup with a sound record and checksum, so that the archive itself is
// reached. Invariants beyond "no crash": an entry is written under a plain
// file name only, never gets more bytes than its header declares, and a
// success gives exactly that many.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "routines_crypto.h"
#include "uSetupReader.h"

namespace {

class TBytes : public SetupReader::TSource {
public:
    explicit TBytes(std::vector<uint8_t> Data) : FData(std::move(Data)) {}
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    int32_t ReadAt(int64_t Pos, void* Buffer, int32_t Count) override {
        if (Pos < 0 || Count < 0) return -1;
        if (Pos >= Size()) return 0;
        const int64_t N = std::min<int64_t>(Count, Size() - Pos);
        std::memcpy(Buffer, FData.data() + Pos, static_cast<size_t>(N));
        return static_cast<int32_t>(N);
    }

private:
    std::vector<uint8_t> FData;
};

class TCounter : public SetupReader::TSink {
public:
    explicit TCounter(int64_t Limit) : FLimit(Limit) {}
    bool Write(const void*, int32_t Count) override {
        if (Count < 0) std::abort();
        Written += Count;
        if (Written > FLimit) std::abort();   // more than the header declares
        return true;
    }
    int64_t Written = 0;

private:
    int64_t FLimit;
};

class TInflateAll : public SetupReader::TEntryVisitor {
public:
    TInflateAll(SetupReader::TSource& Source, int64_t Start) : FSource(Source), FStart(Start) {}
    bool Visit(const SetupReader::TEntry& Entry) override {
        const char* Name = Entry.FileName;
        if (!*Name || std::strpbrk(Name, "\\/:") || !std::strcmp(Name, ".") || !std::strcmp(Name, ".."))
            std::abort();   // a name that would not stay inside the folder
        if (Entry.Header.FileSize < 0) std::abort();
        TCounter Sink(Entry.Header.FileSize);
        if (SetupReader::InflateEntry(FSource, FStart, Entry, Sink) == SetupReader::TError::None &&
            Sink.Written != Entry.Header.FileSize)
            std::abort();
        return true;
    }

private:
    SetupReader::TSource& FSource;
    int64_t FStart;
};

// "setup.1" followed by a self-extract record that places it at the start
// and by the checksum of all of it.
std::vector<uint8_t> SelfExtracting(const uint8_t* Data, size_t Size) {
    std::vector<uint8_t> File(Data, Data + Size);
    TSelfExtractInfo Info;
    std::memset(&Info, 0, sizeof Info);
    std::memcpy(Info.Signature, SelfExtractLayout::SelfExtracting, SelfExtractLayout::SignatureCompared);
    Info.SetupStart = 0;
    Info.SetupEnd = static_cast<int32_t>(Size) - 1;
    const uint8_t* R = reinterpret_cast<const uint8_t*>(&Info);
    File.insert(File.end(), R, R + sizeof Info);
    TSHA0 Hash;
    Hash.Update(File.data(), File.size());
    TSHA0Digest Digest;
    Hash.Final(Digest);
    static const char Hex[] = "0123456789ABCDEF";
    for (uint8_t B : Digest) {
        File.push_back(static_cast<uint8_t>(Hex[B >> 4]));
        File.push_back(static_cast<uint8_t>(Hex[B & 15]));
    }
    return File;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const bool Wrap = Data[0] & 1;
    TBytes File(Wrap ? SelfExtracting(Data + 1, Size - 1) : std::vector<uint8_t>(Data + 1, Data + Size));
    TSelfExtractInfo Info;
    const SetupReader::TSetupKind Kind = SetupReader::InspectSetupFile(File, Info);
    if (Wrap && Size > 1 && Kind != SetupReader::TSetupKind::SelfExtracting) std::abort();
    if (Kind != SetupReader::TSetupKind::SelfExtracting) return 0;
    if (Info.SetupStart < 0 || Info.SetupEnd < Info.SetupStart || Info.SetupEnd >= File.Size()) std::abort();
    const int64_t Start = Info.SetupStart, End = int64_t(Info.SetupEnd) + 1;
    TInflateAll Visitor(File, Start);
    SetupReader::TEntry Entry;
    int32_t Count = 0;
    SetupReader::ReadEntries(File, Start, End, &Visitor, Entry, Count);
    return 0;
}
