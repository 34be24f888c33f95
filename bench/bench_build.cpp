// Build benchmark: what the install author waits for while -b runs. For
// each payload it makes an install of every file (one group, a directory
// per source folder, a file object per file) and times
//   1. raw deflate of every file (level 9, window bits 15, memory level 8,
//      default strategy, 64 KB output buffer, written to one file),
//   2. the install component's own build of files.1 (its Compress with the
//      options of a traditional build, as -b runs it),
//   3. the whole build of the distributables (Build, as -b runs it: setup.1
//      with a 4 KB program, the loader copied, files.1, setup.exe with its
//      self-extract record and checksum),
// and prints each time, best of N runs, the ratios 2/1 and 3/1 and the cost
// per file above raw deflate. The payloads: the files of SOURCE-FOLDER
// (generated as the other benchmarks do when it is missing or empty), 1000
// files of 4 KB in one folder and 10,000 files of 4 KB in 100 folders
// (generated beside SOURCE-FOLDER when missing, with the kit's folder and
// the install program that the whole build takes). Every build of a payload
// must give the same bytes: the digests of files.1 and setup.exe are
// printed, and a run whose builds differ exits with 1.
//
//   build_bench SOURCE-FOLDER [--repeat N] [--generate COUNT]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Forms.h"
#include "StoredForm.h"
#include "bench_project.h"
#include "bench_support.h"
#include "cmp_TInstall.h"
#include "cmp_TPathSpecifier.h"
#include "ordlg_Pages.h"
#include "routines_Registry.h"
#include "routines_crypto.h"

namespace {

using namespace benchsupport;

int Usage() {
    std::fprintf(stderr, "usage: build_bench SOURCE-FOLDER [--repeat N] [--generate COUNT]\n");
    return 2;
}

// Count files of Size bytes, PerFolder to a folder ("d00", "d01", ... below
// Dir; directly in Dir when PerFolder is Count): text with some binary
// records, compressible as a product's small files are, always the same bytes.
void GenerateSmall(const std::string& Dir, int Count, int PerFolder, size_t Size) {
    CreateDirectoryA(Dir.c_str(), nullptr);
    static const char* const Words[] = {"install ", "archive ", "volume ", "header ", "the ", "of ",   "setup ",
                                        "file ",    "version ", "folder ", "disk ",   "copy ", "\r\n", "and "};
    uint32_t X = 4096u + static_cast<uint32_t>(Count);
    auto Next = [&] { return X = X * 1103515245u + 12345u; };
    for (int I = 0; I < Count; ++I) {
        std::string Folder = Dir;
        if (PerFolder < Count) {
            char Sub[16];
            std::snprintf(Sub, sizeof Sub, "\\d%02d", I / PerFolder);
            Folder += Sub;
            if (I % PerFolder == 0) CreateDirectoryA(Folder.c_str(), nullptr);
        }
        Bytes D;
        D.reserve(Size);
        while (D.size() < Size) {
            if ((Next() >> 20) % 8 == 0)
                for (int K = 0; K < 8 && D.size() < Size; ++K) D.push_back(static_cast<uint8_t>(Next() >> 24));
            else
                for (const char* P = Words[(Next() >> 16) % 14]; *P && D.size() < Size; ++P) D.push_back(uint8_t(*P));
        }
        char Name[32];
        std::snprintf(Name, sizeof Name, "\\f%05d.txt", I);
        WriteWhole(Folder + Name, D);
    }
}

std::string DigestOf(const std::string& Path) {
    Bytes B;
    if (!ReadWhole(Path, B)) return "(missing)";
    return DigestToHex(SHA1Digest(std::string(B.begin(), B.end())));
}

struct TRow {
    std::string Name;
    size_t Files = 0;
    int64_t Bytes = 0;
    double Deflate = 1e300, Archives = 1e300, Build = 1e300;
    std::string Files1, SetupExe;   // digests of the first build
    bool Same = true;               // every build gave the same bytes
    bool SmallFiles = false;        // its target is the cost per file, not the ratio
};

// Builds the payload's install Repeat times into Work, timing raw deflate,
// the install component's build of files.1 and the whole build.
bool RunPayload(TRow& Row, const std::string& Source, const std::vector<TSourceFile>& Files, const std::string& Work,
                const String& Program, int Repeat) {
    Row.Files = Files.size();
    Row.Bytes = 0;
    for (const TSourceFile& F : Files) Row.Bytes += static_cast<int64_t>(F.Data.size());
    TForm* Form = New<TForm>(Application);
    Form->SetName("BuildBenchForm");
    bool Ok = true;
    try {
        ReadRootComponent(Form, ProjectForm({"BuildBenchForm", "Build benchmark"}, Source, Files));
        auto* Install = dynamic_cast<TInstall*>(Form->FindComponent("Install1"));
        if (!Install) throw Exception("the install component was not read");
        const std::string Out = Work + "\\build";
        for (int R = 0; R < Repeat; ++R) {
            std::vector<TStreamRange> Streams;
            Row.Deflate = std::min(Row.Deflate, RawDeflate(Files, Work + "\\raw.z", Streams));
            DeleteFileA((Work + "\\raw.z").c_str());

            // The install component's build of files.1, as Build runs it.
            RemoveTree(Out);
            const String Files1 = Out + "\\files.1";
            TCustomPathSpecifier* SavedType = Install->GetArchiveFileType();
            const String SavedFile = Install->GetArchiveFile();
            Install->SetArchiveFileType(nullptr);
            Install->SetArchiveFile(Files1);
            double T0 = Seconds();
            Install->Compress(TCompressOptions{coRelocateArchives, coReserved, coForceNetFilesLocal, coIncludeExcluded});
            Row.Archives = std::min(Row.Archives, Seconds() - T0);
            Install->SetArchiveFileType(SavedType);
            Install->SetArchiveFile(SavedFile);
            const std::string ArchivesDigest = DigestOf(Files1);

            // The whole build, into an empty folder.
            RemoveTree(Out);
            T0 = Seconds();
            Install->Build(Program, Out, true);
            Row.Build = std::min(Row.Build, Seconds() - T0);
            const std::string F1 = DigestOf(Out + "\\files.1"), Exe = DigestOf(Out + "\\setup.exe");
            if (R == 0) {
                Row.Files1 = F1;
                Row.SetupExe = Exe;
            }
            if (F1 != Row.Files1 || Exe != Row.SetupExe || ArchivesDigest != Row.Files1) Row.Same = false;
        }
        RemoveTree(Out);
    } catch (Exception& E) {
        std::fprintf(stderr, "error (%s): %s\n", Row.Name.c_str(), E.Message.c_str());
        Ok = false;
    }
    Form->Free();
    return Ok;
}

bool LoadSmall(const std::string& Dir, int Count, int PerFolder, std::vector<TSourceFile>& Files) {
    Files.clear();
    ListFiles(Dir, "", Files);
    if (Files.size() != static_cast<size_t>(Count)) {
        std::printf("generating %d files of 4 KB in %s\n", Count, Dir.c_str());
        RemoveTree(Dir);
        GenerateSmall(Dir, Count, PerFolder, 4096);
        Files.clear();
        ListFiles(Dir, "", Files);
    }
    for (TSourceFile& F : Files)
        if (!ReadWhole(F.Path, F.Data)) {
            std::fprintf(stderr, "cannot read %s\n", F.Path.c_str());
            return false;
        }
    return !Files.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string Source = argv[1];
    while (!Source.empty() && (Source.back() == '\\' || Source.back() == '/')) Source.pop_back();
    TFlags Flags;
    if (!ParseFlags(argc, argv, 2, Flags)) return Usage();
    if (!PageModulesStarted) return 1;

    std::vector<TSourceFile> Large;
    int64_t Total = 0;
    if (!LoadSource(Source, Flags.GenerateCount, Large, Total)) return 1;
    const size_t Cut = Source.find_last_of('\\');
    const std::string Beside = Cut == std::string::npos ? std::string(".") : Source.substr(0, Cut);
    std::vector<TSourceFile> Flat, Folders;
    if (!LoadSmall(Beside + "\\build-1000x4k", 1000, 1000, Flat)) return 1;
    if (!LoadSmall(Beside + "\\build-10000x4k", 10000, 100, Folders)) return 1;

    char Tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, Tmp);
    const std::string Work = std::string(Tmp) + "build_bench_" + std::to_string(GetCurrentProcessId());
    RemoveTree(Work);
    CreateDirectoryA(Work.c_str(), nullptr);
    // The program's command line as the install component reads it when
    // the project loads: the folder of the distributables, no build switch
    // (the benchmark runs the build itself).
    const String CommandLine = "setup.exe \"-s" + Work + "\"";
    InstallCommandLineSource = [CommandLine] { return CommandLine; };
    Application->Initialize();

    // The kit's folder with its loader, found through the benchmark's own
    // settings key, and a 4 KB install program for setup.1; made once beside
    // the payloads, so that the builds of two runs can be compared.
    const String Key = "\\Software\\build_bench_" + std::to_string(GetCurrentProcessId());
    HarnwellInfo::SearchPathKey = Key + "\\Library";
    HarnwellInfo::RootDirKey = Key;
    const std::string Kit = Beside + "\\build-kit";
    const std::string Program = Kit + "\\program.exe";
    if (!FileExists(Program)) {
        CreateDirectoryA(Kit.c_str(), nullptr);
        WriteWhole(Kit + "\\H32V52.TXT", Bytes{'k', 'i', 't'});
        Bytes Loader(64 * 1024);
        for (size_t I = 0; I < Loader.size(); ++I) Loader[I] = static_cast<uint8_t>((I * 7) ^ (I >> 9));
        WriteWhole(Kit + "\\HarnwellLoadProgram.exe", Loader);
        WriteWhole(Program, Bytes(Flat.front().Data));
    }
    WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Kit);

    TRow Rows[3];
    Rows[0].Name = "payload (" + std::to_string(Large.size()) + " files)";
    Rows[1].Name = "1000 x 4 KB, one folder";
    Rows[2].Name = "10000 x 4 KB, 100 folders";
    Rows[1].SmallFiles = Rows[2].SmallFiles = true;
    bool Ok = RunPayload(Rows[0], Source, Large, Work, Program, Flags.Repeat) &&
              RunPayload(Rows[1], Beside + "\\build-1000x4k", Flat, Work, Program, Flags.Repeat) &&
              RunPayload(Rows[2], Beside + "\\build-10000x4k", Folders, Work, Program, Flags.Repeat);
    DeleteRegistryKeyTree(rrCurrentUser, Key);
    RemoveTree(Work);
    if (!Ok) return 1;

    std::printf("best of %d runs; 1 raw deflate, 2 the install component's build of files.1, 3 the whole build\n",
                Flags.Repeat);
    bool Same = true;
    for (const TRow& R : Rows) {
        const double PerFile = 1e3 / static_cast<double>(R.Files);
        std::printf("%-30s %6zu files %10lld bytes\n", R.Name.c_str(), R.Files, static_cast<long long>(R.Bytes));
        // The payload of mixed sizes has a target for the whole build's
        // ratio to raw deflate, the payloads of small files one for its cost
        // per file above raw.
        std::printf("  1 %8.3f s   2 %8.3f s   3 %8.3f s   ratio 2/1 %.3f  3/1 %.3f%s\n", R.Deflate, R.Archives,
                    R.Build, R.Archives / R.Deflate, R.Build / R.Deflate, R.SmallFiles ? "" : " (target 1.15)");
        std::printf("  per file: raw %.3f ms, build of files.1 +%.3f ms, whole build +%.3f ms%s\n",
                    R.Deflate * PerFile, (R.Archives - R.Deflate) * PerFile, (R.Build - R.Deflate) * PerFile,
                    R.SmallFiles ? " (target 0.5)" : "");
        std::printf("  files.1 %s  setup.exe %s%s\n", R.Files1.c_str(), R.SetupExe.c_str(),
                    R.Same ? "" : "  BUILDS DIFFER");
        Same = Same && R.Same;
    }
    return Same ? 0 : 1;
}
