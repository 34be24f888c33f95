// Archive benchmark: adds every file of a folder to an archive with
// THnwlCompress.Compress at colMax, one file per call as a build does,
// extracts every entry again (one per call, the archive held open as an
// install stage holds it) into a temporary folder and checks the bytes,
// and times raw zlib on the same bytes with the same parameters (deflate at
// level 9, window bits 15, memory level 8, default strategy, 64 KB output
// buffer; inflate with 64 KB input and 4 KB output blocks, each block
// written to its file). Prints each figure and its ratio to raw zlib and
// keeps the archive it wrote.
//
//   archive_bench SOURCE-FOLDER ARCHIVE [--repeat N] [--generate COUNT]
//
// A missing or empty SOURCE-FOLDER is first filled with COUNT generated
// files (default 300: text, binary and mixed, some compressible).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cmp_THnwlCompress.h"

namespace {

using namespace benchsupport;

std::string TargetName(size_t I) {
    char N[32];
    std::snprintf(N, sizeof N, "x%zu", I);
    return N;
}

int Usage() {
    std::fprintf(stderr, "usage: archive_bench SOURCE-FOLDER ARCHIVE [--repeat N] [--generate COUNT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string Source = argv[1], Archive = argv[2];
    while (!Source.empty() && (Source.back() == '\\' || Source.back() == '/')) Source.pop_back();
    TFlags Flags;
    if (!ParseFlags(argc, argv, 3, Flags)) return Usage();
    const int Repeat = Flags.Repeat;

    std::vector<TSourceFile> Files;
    int64_t Total = 0;
    if (!LoadSource(Source, Flags.GenerateCount, Files, Total)) return 1;
    char Tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, Tmp);
    std::string Work = std::string(Tmp) + "archive_bench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(Work.c_str(), nullptr);

    THnwlCompress* C = New<THnwlCompress>(nullptr);
    TStringList* List = New<TStringList>();
    double Add = 1e300, Extract = 1e300, Deflate = 1e300, Inflate = 1e300;
    int Mismatches = 0;
    try {
        for (int R = 0; R < Repeat; ++R) {
            // Adding: one file per call, colMax, as the build does.
            C->SetCompressionLevel(colMax);
            C->SetCompressedFile(Archive);
            double T0 = Seconds();
            for (size_t I = 0; I < Files.size(); ++I) {
                List->Clear();
                List->Add(Files[I].Path);
                C->SetFilesToProcess(List);
                C->Compress(I == 0 ? lzcOverwrite : lzcOnlyAdd, static_cast<int>(I % 2000));
            }
            Add = std::min(Add, Seconds() - T0);

            // Extracting: one entry per call into a fresh folder, as the install does.
            std::string Out = Work + "\\extract";
            RemoveTree(Out);
            CreateDirectoryA(Out.c_str(), nullptr);
            C->SetCompressedFile(Archive);
            C->SetOffset(0);
            C->SetOverwrite(owAlways);
            C->HoldArchive(true);   // as an install stage holds it
            T0 = Seconds();
            for (size_t I = 0; I < Files.size(); ++I) {
                List->Clear();
                List->Add(Files[I].Path);
                C->SetFilesToProcess(List);
                C->SetExtractDirectory(Out);
                C->TargetFileName = TargetName(I);
                C->Extract();
            }
            Extract = std::min(Extract, Seconds() - T0);
            C->HoldArchive(false);
            if (R == 0) {
                for (size_t I = 0; I < Files.size(); ++I) {
                    Bytes Back;
                    if (!ReadWhole(Out + "\\" + TargetName(I), Back) || Back != Files[I].Data) {
                        std::fprintf(stderr, "MISMATCH: %s\n", Files[I].Path.c_str());
                        ++Mismatches;
                    }
                }
            }

            std::vector<TStreamRange> Streams;
            std::string StreamFile = Work + "\\raw.z";
            Deflate = std::min(Deflate, RawDeflate(Files, StreamFile, Streams));
            std::string Raw = Work + "\\raw";
            RemoveTree(Raw);
            CreateDirectoryA(Raw.c_str(), nullptr);
            std::vector<std::string> Targets;
            for (size_t I = 0; I < Files.size(); ++I) Targets.push_back(Raw + "\\" + TargetName(I));
            Inflate = std::min(Inflate, RawInflateAndWrite(StreamFile, Streams, Targets));
        }
    } catch (Exception& E) {
        std::fprintf(stderr, "error: %s\n", E.Message.c_str());
        RemoveTree(Work);
        return 1;
    }
    List->Free();
    C->Free();
    RemoveTree(Work);

    Bytes ArchiveBytes;
    ReadWhole(Archive, ArchiveBytes);
    std::printf("files: %zu, bytes: %lld, archive: %zu bytes (%.1f%%), best of %d runs\n", Files.size(),
                static_cast<long long>(Total), ArchiveBytes.size(),
                Total ? 100.0 * static_cast<double>(ArchiveBytes.size()) / static_cast<double>(Total) : 0.0, Repeat);
    std::printf("%-46s %8.3f s\n", "raw deflate (level 9, 64 KB out buffer, written)", Deflate);
    std::printf("%-46s %8.3f s   ratio %.3f (target 1.05)\n", "Compress, colMax, one file per call", Add, Add / Deflate);
    std::printf("%-46s %8.3f s\n", "raw inflate + write (64 KB reads, 4 KB writes)", Inflate);
    std::printf("%-46s %8.3f s   ratio %.3f (target 1.10)\n", "Extract, one entry per call", Extract, Extract / Inflate);
    std::printf("verify: %s\n", Mismatches ? "MISMATCHES" : "all files identical");
    return Mismatches ? 1 : 0;
}
