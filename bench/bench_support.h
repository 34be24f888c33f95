// Pieces shared by the benchmarks: the clock, whole-file reads and writes,
// folder listing and removal, the generated payload, the command-line flags
// and raw zlib with the archive's parameters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace benchsupport {

using Bytes = std::vector<uint8_t>;

struct TSourceFile {
    std::string Path;      // full path, the archive entry's key
    std::string Relative;  // below the source folder
    Bytes Data;
};

// A byte range of one zlib stream in a file: First to Last, both included.
struct TStreamRange {
    int64_t First = 0;
    int64_t Last = -1;
};

double Seconds();
bool ReadWhole(const std::string& Path, Bytes& Data);
bool WriteWhole(const std::string& Path, const Bytes& Data);
// Every file below Root (recursively), folders after the files of their parent.
void ListFiles(const std::string& Root, const std::string& Rel, std::vector<TSourceFile>& Out);
void RemoveTree(const std::string& Dir);
// COUNT files of 0 bytes to 1.5 MB (times Scale) in Dir and Dir\sub (or,
// with Folders, spread in turn over Folders subfolders "dir00", "dir01"...):
// program-like binaries, random data, text and zero runs, always the same
// bytes.
void Generate(const std::string& Dir, int Count, int Scale = 1, int Folders = 0);
// Count files of Size bytes each, of the same four kinds, in Dir itself
// (Folders 0) or spread in turn over Folders subfolders "dir000", "dir001"...
void GenerateUniform(const std::string& Dir, int Count, int Size, int Folders);

// The flags both benchmarks take after their positional arguments:
// --repeat N (best of N runs, default 3), --generate COUNT (default 300) and
// --scale K (the mixed sizes times K, default 1) for the mixed payload, or
// --files N with --size S (default 4096) and --folders F (default 0: all in
// the folder itself) for one of N files of S bytes.
struct TFlags {
    int Repeat = 3;
    int GenerateCount = 300;
    int Scale = 1;
    int Files = 0;
    int Size = 4096;
    int Folders = 0;
};
bool ParseFlags(int argc, char** argv, int First, TFlags& Flags);

// Lists Source, first generating COUNT files when it is missing or empty,
// and reads every file; false (with a message) when there is nothing to use.
bool LoadSource(const std::string& Source, int GenerateCount, std::vector<TSourceFile>& Files, int64_t& Total);
// The same, generating the payload that Flags asks for.
bool LoadSource(const std::string& Source, const TFlags& Flags, std::vector<TSourceFile>& Files, int64_t& Total);

// Deflate of each file (level 9, window bits 15, memory level 8, default
// strategy, 64 KB output buffer) into one file of streams; Streams[i] is
// where stream i lies in it. Returns the seconds taken.
double RawDeflate(const std::vector<TSourceFile>& Files, const std::string& StreamFile,
                  std::vector<TStreamRange>& Streams);

// Inflate of the streams of StreamFile: input read in blocks of at most
// 64 KB (never past the stream's end), output in 4 KB blocks, each written
// to the stream's own new file Targets[i]; the Folders are made first, in
// their order, within the time. Returns the seconds taken.
double RawInflateAndWrite(const std::string& StreamFile, const std::vector<TStreamRange>& Streams,
                          const std::vector<std::string>& Targets, const std::vector<std::string>& Folders = {});

}  // namespace benchsupport
