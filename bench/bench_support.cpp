/*
 * Finds or makes a benchmark's source files, holds them in memory and times plain zlib and file
 * calls on them. LoadSource lists a folder, fills it with generated files if the listing is empty,
 * lists it again and reads each file's data. RawDeflate takes that list and produces one file of
 * streams with the range of each; RawInflateAndWrite needs both, so it runs after RawDeflate. The
 * generators pass one 32-bit random state from file to file, so the content of a file depends on
 * all the files made before it.
 */
#include "bench_support.h"

#include <windows.h>

#include <zlib.h>

#include "../tests/tree_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace benchsupport {

double Seconds() {
    // The counter's frequency is fixed while the system runs, so it is asked for once, at the
    // first call.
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
    // An empty file succeeds without a read; for others a short read counts as a failure.
    bool Ok = Size == 0 || (ReadFile(H, Data.data(), Size, &N, nullptr) && N == Size);
    CloseHandle(H);
    return Ok;
}

bool WriteWhole(const std::string& Path, const Bytes& Data) {
    HANDLE H = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD N = 0;
    // Empty data succeeds without a write, since the opening has already made or cut the file to
    // zero length.
    bool Ok = Data.empty() || (WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &N, nullptr) && N == Data.size());
    CloseHandle(H);
    return Ok;
}

// Appends to Out without clearing it, and adds nothing when the folder cannot be searched. Callers
// start with an empty Rel; the recursion passes paths relative to Root.
void ListFiles(const std::string& Root, const std::string& Rel, std::vector<TSourceFile>& Out) {
    WIN32_FIND_DATAA F;
    std::string Dir = Rel.empty() ? Root : Root + "\\" + Rel;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return;
    // Subfolders are kept until the search is closed, so the recursion holds one search handle
    // open at a time, however deep the tree.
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

void RemoveTree(const std::string& Dir) { testtree::RemoveTree(Dir); }

namespace {

// Content picks a word with a modulus of 14, the length of this table: the two must change
// together.
const char* const Words[] = {"install ", "archive ", "volume ", "header ", "the ",  "of ",   "setup ",
                             "file ",    "version ", "folder ", "disk ",   "copy ", "\r\n", "and "};

// Size bytes of one of four kinds: text, random, program-like records with
// small varying fields, zero runs with random bytes.
Bytes Content(int Kind, size_t Size, uint32_t& X) {
    // A linear congruential step whose product wraps at 32 bits. X is the caller's, so the
    // sequence runs on into the next file. The low bits of such a generator repeat after short
    // periods, hence the shifts wherever a draw is used.
    auto Next = [&] { return X = X * 1103515245u + 12345u; };
    Bytes D;
    D.reserve(Size);
    while (D.size() < Size) {
        switch (Kind) {
            case 0:
                for (const char* P = Words[(Next() >> 16) % 14]; *P && D.size() < Size; ++P) D.push_back(uint8_t(*P));
                break;
            case 1:
                D.push_back(static_cast<uint8_t>(Next() >> 24));
                break;
            case 2: {
                uint32_t V = Next();
                uint8_t Rec[16] = {0x55, 0x8B, 0xEC, 0x83, uint8_t(V >> 24), 0, 0, 0xE8,
                                   uint8_t(V >> 16), uint8_t(V >> 8), 0xFF, 0xFF, 0x5D, 0xC3, 0x90, 0x90};
                // The last record is cut where Size falls: a size of 20 gives one whole record and
                // 4 bytes of the next.
                for (uint8_t B : Rec)
                    if (D.size() < Size) D.push_back(B);
                break;
            }
            default:
                // One draw in three, on average, gives a run of up to 512 zeros and the others a
                // single random byte, so zeros make up nearly all of a large file.
                if ((Next() >> 20) % 3 == 0)
                    D.insert(D.end(), std::min<size_t>(512, Size - D.size()), 0);
                else
                    D.push_back(static_cast<uint8_t>(Next() >> 24));
        }
    }
    return D;
}

const char* KindExtension(int Kind) { return Kind == 0 ? "txt" : Kind == 1 ? "bin" : Kind == 2 ? "dll" : "dat"; }

}  // namespace

void Generate(const std::string& Dir, int Count, int Scale, int Folders) {
    CreateDirectoryA(Dir.c_str(), nullptr);
    if (Folders > 0)
        for (int F = 0; F < Folders; ++F) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "\\dir%02d", F);
            CreateDirectoryA((Dir + Name).c_str(), nullptr);
        }
    else
        CreateDirectoryA((Dir + "\\sub").c_str(), nullptr);
    // The seed is fixed: changing it, or the number or order of the draws below, changes the
    // payload and makes timings incomparable with earlier ones.
    uint32_t X = 20261218;
    auto Next = [&] { return X = X * 1103515245u + 12345u; };
    for (int I = 0; I < Count; ++I) {
        // Sizes spread from tiny to large, most of them small.
        uint32_t R = Next() >> 8;
        // Every fiftieth file, from file 0 on, is empty. Otherwise the last three digits of R
        // choose the range: R = 1234567 ends in 567, below 700, so the size is 1234567 % 40000 =
        // 34567 bytes, or 69134 with a Scale of 2.
        size_t Size = (I % 50 == 0) ? 0 : static_cast<size_t>(R % 1000 < 700 ? R % 40000 : R % 1000 < 950 ? R % 300000 : R % 1500000);
        Size *= static_cast<size_t>(std::max(1, Scale));
        int Kind = I % 4;
        Bytes D = Content(Kind, Size, X);
        char Name[64];
        // With 3 folders, file 7 becomes dir01\file007.dat; with none, file 4 becomes
        // sub\file004.txt and file 7 stays in Dir itself.
        if (Folders > 0)
            std::snprintf(Name, sizeof Name, "dir%02d\\file%03d.%s", I % Folders, I, KindExtension(Kind));
        else
            std::snprintf(Name, sizeof Name, "%sfile%03d.%s", I % 5 == 4 ? "sub\\" : "", I, KindExtension(Kind));
        WriteWhole(Dir + "\\" + Name, D);
    }
}

void GenerateUniform(const std::string& Dir, int Count, int Size, int Folders) {
    CreateDirectoryA(Dir.c_str(), nullptr);
    // The folders must exist before the files are written, because WriteWhole does not make them.
    // With 3 folders, file 5 is dir002\f00005.bin.
    for (int F = 0; F < Folders; ++F) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "\\dir%03d", F);
        CreateDirectoryA((Dir + Name).c_str(), nullptr);
    }
    uint32_t X = 20270102;
    for (int I = 0; I < Count; ++I) {
        const int Kind = I % 4;
        Bytes D = Content(Kind, static_cast<size_t>(std::max(0, Size)), X);
        char Name[64];
        if (Folders > 0)
            std::snprintf(Name, sizeof Name, "dir%03d\\f%05d.%s", I % Folders, I, KindExtension(Kind));
        else
            std::snprintf(Name, sizeof Name, "f%05d.%s", I, KindExtension(Kind));
        WriteWhole(Dir + "\\" + Name, D);
    }
}

// Reads name and value pairs from index First on. A name without a value or an unknown name gives
// false, and flags set before it keep their new values. Text that is no number counts as 0 and is
// then raised to the flag's minimum, so "--files x" asks for one file.
bool ParseFlags(int argc, char** argv, int First, TFlags& Flags) {
    for (int I = First; I < argc; I += 2) {
        std::string A = argv[I];
        if (I + 1 >= argc) return false;
        if (A == "--repeat")
            Flags.Repeat = std::max(1, std::atoi(argv[I + 1]));
        else if (A == "--generate")
            Flags.GenerateCount = std::max(1, std::atoi(argv[I + 1]));
        else if (A == "--scale")
            Flags.Scale = std::max(1, std::atoi(argv[I + 1]));
        else if (A == "--files")
            Flags.Files = std::max(1, std::atoi(argv[I + 1]));
        else if (A == "--size")
            Flags.Size = std::max(0, std::atoi(argv[I + 1]));
        else if (A == "--folders")
            Flags.Folders = std::max(0, std::atoi(argv[I + 1]));
        else
            return false;
    }
    return true;
}

bool LoadSource(const std::string& Source, int GenerateCount, std::vector<TSourceFile>& Files, int64_t& Total) {
    // The other flags keep their defaults; with Files at 0 that means the mixed payload at Scale
    // 1.
    TFlags Flags;
    Flags.GenerateCount = GenerateCount;
    return LoadSource(Source, Flags, Files, Total);
}

bool LoadSource(const std::string& Source, const TFlags& Flags, std::vector<TSourceFile>& Files, int64_t& Total) {
    Files.clear();
    ListFiles(Source, "", Files);
    // Files already there are used as they are: a different count, size or scale has no effect
    // until the folder is emptied.
    if (Files.empty()) {
        if (Flags.Files > 0) {
            std::printf("generating %d files of %d bytes in %s%s\n", Flags.Files, Flags.Size, Source.c_str(),
                        Flags.Folders > 0 ? (", " + std::to_string(Flags.Folders) + " folders").c_str() : "");
            GenerateUniform(Source, Flags.Files, Flags.Size, Flags.Folders);
        } else {
            std::printf("generating %d files in %s\n", Flags.GenerateCount, Source.c_str());
            Generate(Source, Flags.GenerateCount, Flags.Scale);
        }
        ListFiles(Source, "", Files);
    }
    if (Files.empty()) {
        std::fprintf(stderr, "no files in %s\n", Source.c_str());
        return false;
    }
    // Total is set only once there are files; when a read fails, it holds the sum of the files
    // read before.
    Total = 0;
    for (TSourceFile& F : Files) {
        if (!ReadWhole(F.Path, F.Data)) {
            std::fprintf(stderr, "cannot read %s\n", F.Path.c_str());
            return false;
        }
        Total += static_cast<int64_t>(F.Data.size());
    }
    return true;
}

double RawDeflate(const std::vector<TSourceFile>& Files, const std::string& StreamFile,
                  std::vector<TStreamRange>& Streams) {
    Streams.assign(Files.size(), {});
    std::vector<uint8_t> Out(65536);
    double T0 = Seconds();
    HANDLE H = CreateFileA(StreamFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    int64_t Pos = 0;
    auto Flush = [&](size_t N) {
        DWORD W = 0;
        WriteFile(H, Out.data(), static_cast<DWORD>(N), &W, nullptr);
        // Pos advances by the bytes really written, and the stream ranges are taken from it.
        Pos += W;
    };
    for (size_t I = 0; I < Files.size(); ++I) {
        const Bytes& In = Files[I].Data;
        Streams[I].First = Pos;
        z_stream Z{};
        deflateInit2(&Z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        Z.next_out = Out.data();
        Z.avail_out = static_cast<uInt>(Out.size());
        for (size_t P = 0; P < In.size(); P += 65536) {
            Z.next_in = const_cast<Bytef*>(In.data() + P);
            Z.avail_in = static_cast<uInt>(std::min<size_t>(65536, In.size() - P));
            // One call may leave input over when the output buffer fills. The buffer is flushed as
            // soon as it is full, because deflate can do nothing without output room.
            while (Z.avail_in > 0) {
                deflate(&Z, Z_NO_FLUSH);
                if (Z.avail_out == 0) {
                    Flush(Out.size());
                    Z.next_out = Out.data();
                    Z.avail_out = static_cast<uInt>(Out.size());
                }
            }
        }
        // While finishing, a full buffer means more output is waiting: it is flushed and the call
        // repeated. The rest, after the end mark, is written below.
        while (deflate(&Z, Z_FINISH) != Z_STREAM_END && Z.avail_out == 0) {
            Flush(Out.size());
            Z.next_out = Out.data();
            Z.avail_out = static_cast<uInt>(Out.size());
        }
        Flush(Out.size() - Z.avail_out);
        deflateEnd(&Z);
        // Last is inclusive: streams of 100 and 50 bytes get 0 to 99 and 100 to 149. An empty file
        // still has a stream of a few bytes.
        Streams[I].Last = Pos - 1;
    }
    CloseHandle(H);
    return Seconds() - T0;
}

double RawInflateAndWrite(const std::string& StreamFile, const std::vector<TStreamRange>& Streams,
                          const std::vector<std::string>& Targets, const std::vector<std::string>& Folders) {
    std::vector<uint8_t> In(65536), Block(4096);
    double T0 = Seconds();
    // CreateDirectoryA makes one level only, so a parent must come before its subfolders in the
    // list.
    for (const std::string& F : Folders) CreateDirectoryA(F.c_str(), nullptr);
    HANDLE Src = CreateFileA(StreamFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // No stream starts at -1, so the first one always sets the file position. Streams lying end to
    // end, as RawDeflate writes them, then need no further seek.
    int64_t Pos = -1;
    for (size_t I = 0; I < Streams.size(); ++I) {
        const TStreamRange& S = Streams[I];
        if (Pos != S.First) {
            LARGE_INTEGER To;
            To.QuadPart = S.First;
            SetFilePointerEx(Src, To, nullptr, FILE_BEGIN);
            Pos = S.First;
        }
        // Targets must have at least as many entries as Streams, and their folders must exist by
        // now.
        HANDLE H = CreateFileA(Targets[I].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        z_stream Z{};
        inflateInit(&Z);
        bool End = false;
        while (!End) {
            Z.next_out = Block.data();
            Z.avail_out = static_cast<uInt>(Block.size());
            while (Z.avail_out > 0) {
                if (Z.avail_in == 0) {
                    // Reading stops at the stream's last byte: 100000 bytes are read as 65536 and
                    // 34464, after which Want is 0. This also leaves Pos at the start of the next
                    // stream.
                    DWORD N = 0, Want = static_cast<DWORD>(std::min<int64_t>(65536, S.Last + 1 - Pos));
                    if (Want) ReadFile(Src, In.data(), Want, &N, nullptr);
                    // Input that runs out before the end mark leaves End false. What was inflated
                    // is still written, and the next pass, which yields nothing, ends the outer
                    // loop.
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
            // The last block is usually partly filled, so only the bytes inflate produced are
            // written; an empty entry writes none and its file stays empty.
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

}  // namespace benchsupport
