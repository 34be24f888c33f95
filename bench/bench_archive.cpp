// Archive benchmark: adds every file of a folder to an archive with
// THnwlCompress.Compress at colMax, one file per call as a build does,
// extracts every entry again into a temporary folder and checks the bytes,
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

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmp_THnwlCompress.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TSourceFile {
    std::string Path;      // full path, the archive entry's key
    std::string Relative;  // below the source folder
    Bytes Data;
};

double Seconds() {
    static LARGE_INTEGER Freq = [] {
        LARGE_INTEGER F;
        QueryPerformanceFrequency(&F);
        return F;
    }();
    LARGE_INTEGER T;
    QueryPerformanceCounter(&T);
    return static_cast<double>(T.QuadPart) / static_cast<double>(Freq.QuadPart);
}

bool ReadWhole(const std::string& Path, Bytes& Data) {
    HANDLE H = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD Size = GetFileSize(H, nullptr), N = 0;
    Data.resize(Size);
    bool Ok = Size == 0 || (ReadFile(H, Data.data(), Size, &N, nullptr) && N == Size);
    CloseHandle(H);
    return Ok;
}

bool WriteWhole(const std::string& Path, const Bytes& Data) {
    HANDLE H = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD N = 0;
    bool Ok = Data.empty() || (WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &N, nullptr) && N == Data.size());
    CloseHandle(H);
    return Ok;
}

void ListFiles(const std::string& Root, const std::string& Rel, std::vector<TSourceFile>& Out) {
    WIN32_FIND_DATAA F;
    std::string Dir = Rel.empty() ? Root : Root + "\\" + Rel;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> Subs;
    do {
        std::string N = F.cFileName;
        if (N == "." || N == "..") continue;
        std::string R = Rel.empty() ? N : Rel + "\\" + N;
        if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Subs.push_back(R);
        else
            Out.push_back({Root + "\\" + R, R, {}});
    } while (FindNextFileA(H, &F));
    FindClose(H);
    for (const std::string& S : Subs) ListFiles(Root, S, Out);
}

void RemoveTree(const std::string& Dir) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H != INVALID_HANDLE_VALUE) {
        do {
            std::string N = F.cFileName;
            if (N == "." || N == "..") continue;
            std::string P = Dir + "\\" + N;
            if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(P);
            else
                DeleteFileA(P.c_str());
        } while (FindNextFileA(H, &F));
        FindClose(H);
    }
    RemoveDirectoryA(Dir.c_str());
}

// A few hundred files of 0 bytes to 1.5 MB: program-like binaries with
// repeated structures, random (incompressible) data, text, and zero runs.
void Generate(const std::string& Dir, int Count) {
    CreateDirectoryA(Dir.c_str(), nullptr);
    CreateDirectoryA((Dir + "\\sub").c_str(), nullptr);
    static const char* const Words[] = {"install ", "archive ", "volume ", "header ", "the ",  "of ",   "setup ",
                                        "file ",    "version ", "folder ", "disk ",   "copy ", "\r\n", "and "};
    uint32_t X = 20261218;
    auto Next = [&] { return X = X * 1103515245u + 12345u; };
    for (int I = 0; I < Count; ++I) {
        // Sizes spread from tiny to large, most of them small.
        uint32_t R = Next() >> 8;
        size_t Size = (I % 50 == 0) ? 0 : static_cast<size_t>(R % 1000 < 700 ? R % 40000 : R % 1000 < 950 ? R % 300000 : R % 1500000);
        Bytes D;
        D.reserve(Size);
        int Kind = I % 4;
        while (D.size() < Size) {
            switch (Kind) {
                case 0:  // text
                    for (const char* P = Words[(Next() >> 16) % 14]; *P && D.size() < Size; ++P) D.push_back(uint8_t(*P));
                    break;
                case 1:  // random
                    D.push_back(static_cast<uint8_t>(Next() >> 24));
                    break;
                case 2: {  // program-like: records with small varying fields
                    uint32_t V = Next();
                    uint8_t Rec[16] = {0x55, 0x8B, 0xEC, 0x83, uint8_t(V >> 24), 0, 0, 0xE8,
                                       uint8_t(V >> 16), uint8_t(V >> 8), 0xFF, 0xFF, 0x5D, 0xC3, 0x90, 0x90};
                    for (uint8_t B : Rec)
                        if (D.size() < Size) D.push_back(B);
                    break;
                }
                default:  // mixed: zero runs and random bytes
                    if ((Next() >> 20) % 3 == 0)
                        D.insert(D.end(), std::min<size_t>(512, Size - D.size()), 0);
                    else
                        D.push_back(static_cast<uint8_t>(Next() >> 24));
            }
        }
        char Name[64];
        std::snprintf(Name, sizeof Name, "%sfile%03d.%s", I % 5 == 4 ? "sub\\" : "", I,
                      Kind == 0 ? "txt" : Kind == 1 ? "bin" : Kind == 2 ? "dll" : "dat");
        WriteWhole(Dir + "\\" + Name, D);
    }
}

// Raw zlib with the archive's parameters: each file's bytes (already in
// memory) are deflated through a 64 KB output buffer, and every full buffer
// and the rest are written to one file of streams; Ends[i] is where stream
// i ends in it.
double RawDeflate(const std::vector<TSourceFile>& Files, const std::string& StreamFile, std::vector<int64_t>& Ends) {
    Ends.assign(Files.size(), 0);
    std::vector<uint8_t> Out(65536);
    double T0 = Seconds();
    HANDLE H = CreateFileA(StreamFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    int64_t Pos = 0;
    auto Flush = [&](size_t N) {
        DWORD W = 0;
        WriteFile(H, Out.data(), static_cast<DWORD>(N), &W, nullptr);
        Pos += W;
    };
    for (size_t I = 0; I < Files.size(); ++I) {
        const Bytes& In = Files[I].Data;
        z_stream Z{};
        deflateInit2(&Z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        Z.next_out = Out.data();
        Z.avail_out = static_cast<uInt>(Out.size());
        for (size_t P = 0; P < In.size(); P += 65536) {
            Z.next_in = const_cast<Bytef*>(In.data() + P);
            Z.avail_in = static_cast<uInt>(std::min<size_t>(65536, In.size() - P));
            while (Z.avail_in > 0) {
                deflate(&Z, Z_NO_FLUSH);
                if (Z.avail_out == 0) {
                    Flush(Out.size());
                    Z.next_out = Out.data();
                    Z.avail_out = static_cast<uInt>(Out.size());
                }
            }
        }
        while (deflate(&Z, Z_FINISH) != Z_STREAM_END && Z.avail_out == 0) {
            Flush(Out.size());
            Z.next_out = Out.data();
            Z.avail_out = static_cast<uInt>(Out.size());
        }
        Flush(Out.size() - Z.avail_out);
        deflateEnd(&Z);
        Ends[I] = Pos;
    }
    CloseHandle(H);
    return Seconds() - T0;
}

// Raw inflate of those streams: input read from the stream file in blocks
// of at most 64 KB (never past the stream's end), output in 4 KB blocks,
// each written to the stream's own new file.
double RawInflateAndWrite(const std::vector<TSourceFile>& Files, const std::string& StreamFile,
                          const std::vector<int64_t>& Ends, const std::string& Dir) {
    RemoveTree(Dir);
    CreateDirectoryA(Dir.c_str(), nullptr);
    std::vector<uint8_t> In(65536), Block(4096);
    double T0 = Seconds();
    HANDLE Src = CreateFileA(StreamFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    int64_t Pos = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "\\raw%zu", I);
        HANDLE H = CreateFileA((Dir + Name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        z_stream Z{};
        inflateInit(&Z);
        bool End = false;
        while (!End) {
            Z.next_out = Block.data();
            Z.avail_out = static_cast<uInt>(Block.size());
            while (Z.avail_out > 0) {
                if (Z.avail_in == 0) {
                    DWORD N = 0, Want = static_cast<DWORD>(std::min<int64_t>(65536, Ends[I] - Pos));
                    if (Want) ReadFile(Src, In.data(), Want, &N, nullptr);
                    if (N == 0) break;
                    Pos += N;
                    Z.next_in = In.data();
                    Z.avail_in = N;
                }
                if (inflate(&Z, Z_NO_FLUSH) == Z_STREAM_END) {
                    End = true;
                    break;
                }
            }
            DWORD Have = static_cast<DWORD>(Block.size() - Z.avail_out), W = 0;
            if (Have) WriteFile(H, Block.data(), Have, &W, nullptr);
            if (Have == 0) break;
        }
        inflateEnd(&Z);
        CloseHandle(H);
    }
    CloseHandle(Src);
    return Seconds() - T0;
}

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
    int Repeat = 3, GenerateCount = 300;
    for (int I = 3; I + 1 < argc; I += 2) {
        std::string A = argv[I];
        if (A == "--repeat") Repeat = std::max(1, std::atoi(argv[I + 1]));
        else if (A == "--generate") GenerateCount = std::max(1, std::atoi(argv[I + 1]));
        else return Usage();
    }

    std::vector<TSourceFile> Files;
    ListFiles(Source, "", Files);
    if (Files.empty()) {
        std::printf("generating %d files in %s\n", GenerateCount, Source.c_str());
        Generate(Source, GenerateCount);
        ListFiles(Source, "", Files);
    }
    if (Files.empty()) {
        std::fprintf(stderr, "no files in %s\n", Source.c_str());
        return 1;
    }
    int64_t Total = 0;
    for (TSourceFile& F : Files) {
        if (!ReadWhole(F.Path, F.Data)) {
            std::fprintf(stderr, "cannot read %s\n", F.Path.c_str());
            return 1;
        }
        Total += static_cast<int64_t>(F.Data.size());
    }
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
            if (R == 0) {
                for (size_t I = 0; I < Files.size(); ++I) {
                    Bytes Back;
                    if (!ReadWhole(Out + "\\" + TargetName(I), Back) || Back != Files[I].Data) {
                        std::fprintf(stderr, "MISMATCH: %s\n", Files[I].Path.c_str());
                        ++Mismatches;
                    }
                }
            }

            std::vector<int64_t> Ends;
            std::string StreamFile = Work + "\\raw.z";
            Deflate = std::min(Deflate, RawDeflate(Files, StreamFile, Ends));
            Inflate = std::min(Inflate, RawInflateAndWrite(Files, StreamFile, Ends, Work + "\\raw"));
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
