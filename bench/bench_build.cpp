// Build benchmark: what the install author waits for while -b runs. For
// each payload it makes an install of every file (one group, a directory
// per source folder, a file object per file) and times
//   1. raw deflate of every file (level 9, window bits 15, memory level 8,
//      default strategy, 64 KB output buffer, written to one file), on one
//      thread,
//   2. the install component's own build of files.1 (its Compress with the
//      options of a traditional build, as -b runs it),
//   3. the whole build of the distributables (Build, as -b runs it: setup.1
//      with a 4 KB program, the loader copied, files.1, setup.exe with its
//      self-extract record and checksum),
//   4. the same whole build on one thread,
//   5. Install.exe -b as a whole process: a copy of the setup program whose
//      project is the sample's (its files replaced by stand-ins of 4 KB)
//      with the payload's directories and files added,
// and prints each time, best of N runs, the ratios 2/1, 3/1 and 3/4, the
// cost per file above raw deflate and what the whole process takes above
// the build in the benchmark's own process, with each payload's targets;
// last, the time that the setup program alone takes to go into setup.1 (one
// entry: one thread), which every -b spends where the benchmark's own
// builds take the 4 KB program. Builds 2, 3 and 5 use the build's threads
// (HARNWELL_BUILD_THREADS, else one per core). The payloads: the files of
// SOURCE-FOLDER (generated as the other benchmarks do when it is missing or
// empty), 300 mixed files of 81 MB in 10 folders, 1000 files of 4 KB in one
// folder and 10,000 files of 4 KB in 100 folders (the last three generated
// beside SOURCE-FOLDER when missing, with the kit's folder and the install
// program that the whole build takes). Every build of a payload must give
// the same bytes whatever its threads: the digests of files.1, setup.1 and
// setup.exe are printed, and a run whose builds differ (or whose -b fails)
// exits with 1.
//
//   build_bench SOURCE-FOLDER [--repeat N] [--generate COUNT]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
#include "../tests/thread_support.h"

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
    double Deflate = 1e300, Archives = 1e300, Build = 1e300, OneThread = 1e300, Process = 1e300;
    std::string Files1, Setup1, SetupExe;   // digests of the first build
    bool Same = true;                       // every build gave the same bytes
    bool ProcessBuilt = true;               // every -b ended with status 0 and a setup.exe
    bool SmallFiles = false;                // its target is the cost per file, not the ratios
};

// The setup program as Windows names it.
std::string SetupProgram() {
    std::string Program = INSTALL_PROGRAM;
    if (!Program.empty() && Program[0] == '/') Program = "Z:" + Program;
    for (char& C : Program)
        if (C == '/') C = '\\';
    return Program;
}

// The setup program alone deflated into an archive, as -b's setup.1 begins:
// one entry, so one thread, whatever the build's threads. Best of Repeat.
double SetupProgramAlone(const std::string& Work, int Repeat) {
    double Best = 1e300;
    for (int R = 0; R < Repeat; ++R) {
        TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
        K->SetCompressedFile(Work + "\\program.1");
        K->GetFilesToProcess()->Add(SetupProgram());
        const double T0 = Seconds();
        K->Compress(lzcOverwrite, 0);
        Best = std::min(Best, Seconds() - T0);
    }
    DeleteFileA((Work + "\\program.1").c_str());
    return Best;
}

BOOL CALLBACK OneLanguage(HMODULE, LPCSTR, LPCSTR, WORD Language, LONG_PTR List) {
    try {
        reinterpret_cast<std::vector<WORD>*>(List)->push_back(Language);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// A copy of the setup program whose project is the sample's, with its files
// replaced by stand-ins and the payload's directories and files added to its
// group, ready for -b: BUILD.INF names Work\procout. Empty on failure.
std::string MakeProcessSetup(const std::string& Work, const std::string& Source, const std::vector<TSourceFile>& Files) {
    HRSRC R = FindResourceA(nullptr, "TMAINFORM", reinterpret_cast<LPCSTR>(RT_RCDATA));
    HGLOBAL G = R ? LoadResource(nullptr, R) : nullptr;
    if (!G) return "";
    std::string Form(static_cast<const char*>(LockResource(G)), SizeofResource(nullptr, R));
    const std::string Sample = Work + "\\sample";
    CreateDirectoryA(Sample.c_str(), nullptr);
    for (const char* Folder : {"Z:\\ADMIN\\quillon\\install\\data", "Z:\\ADMIN\\quillon\\bin"})
        for (size_t At = Form.find(Folder); At != std::string::npos; At = Form.find(Folder, At + Sample.size()))
            Form.replace(At, std::strlen(Folder), Sample);
    // A stand-in of 4 KB for every file of the sample and every file before
    // setup that it names there.
    auto StandIn = [&](const std::string& Name) {
        Bytes D;
        while (D.size() < 4096) D.insert(D.end(), Name.begin(), Name.end());
        WriteWhole(Sample + "\\" + Name, D);
    };
    for (size_t At = Form.find("FileName = '"); At != std::string::npos; At = Form.find("FileName = '", At + 1)) {
        const size_t From = At + 12, To = Form.find('\'', From);
        StandIn(Form.substr(From, To - From));
    }
    const std::string Quoted = "'" + Sample + "\\";
    for (size_t At = Form.find(Quoted); At != std::string::npos; At = Form.find(Quoted, At + 1)) {
        const size_t From = At + Quoted.size(), To = Form.find('\'', From);
        if (Form.find('\\', From) > To) StandIn(Form.substr(From, To - From));
    }
    const size_t End = Form.rfind("end");
    if (End == std::string::npos) return "";
    Form.insert(End, PayloadObjects("Group", Source, Files, false, 100));

    const std::string Setup = Work + "\\setup", Exe = Setup + "\\Install.exe";
    CreateDirectoryA(Setup.c_str(), nullptr);
    if (!CopyFileA(SetupProgram().c_str(), Exe.c_str(), FALSE)) return "";
    std::vector<WORD> Languages;
    if (HMODULE M = LoadLibraryExA(Exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceLanguagesA(M, reinterpret_cast<LPCSTR>(RT_RCDATA), "TMAINFORM", OneLanguage,
                               reinterpret_cast<LONG_PTR>(&Languages));
        FreeLibrary(M);
    }
    HANDLE U = Languages.empty() ? nullptr : BeginUpdateResourceA(Exe.c_str(), FALSE);
    if (!U) return "";
    for (WORD L : Languages)
        UpdateResourceA(U, reinterpret_cast<LPCSTR>(RT_RCDATA), "TMAINFORM", L, Form.data(), static_cast<DWORD>(Form.size()));
    if (!EndUpdateResourceA(U, FALSE)) return "";
    const std::string Inf = Work + "\\procout\r\n";
    WriteWhole(Setup + "\\BUILD.INF", Bytes(Inf.begin(), Inf.end()));
    return Exe;
}

// Runs Exe -b and waits for its end (at most ten minutes): the seconds taken,
// or a negative number when it did not end with status 0 and a setup.exe.
double RunProcessBuild(const std::string& Exe, const std::string& Out) {
    RemoveTree(Out);
    std::string Line = "\"" + Exe + "\" -b";
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION P{};
    const double T0 = Seconds();
    if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &P)) return -1;
    DWORD Code = 1;
    if (WaitForSingleObject(P.hProcess, 600000) != WAIT_OBJECT_0) TerminateProcess(P.hProcess, 99);
    const double Taken = Seconds() - T0;
    GetExitCodeProcess(P.hProcess, &Code);
    CloseHandle(P.hThread);
    CloseHandle(P.hProcess);
    return Code == 0 && FileExists(Out + "\\setup.exe") ? Taken : -1;
}

// Builds the payload's install Repeat times into Work, timing raw deflate,
// the install component's build of files.1, the whole build with the
// build's threads and with one, and -b as a whole process.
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

            // The whole build, into an empty folder, with the build's
            // threads and with one: the same bytes.
            for (bool One : {false, true}) {
                RemoveTree(Out);
                std::optional<testthreads::TBuildThreads> Threads;
                if (One) Threads.emplace("1");
                T0 = Seconds();
                Install->Build(Program, Out, true);
                double& Best = One ? Row.OneThread : Row.Build;
                Best = std::min(Best, Seconds() - T0);
                const std::string F1 = DigestOf(Out + "\\files.1"), S1 = DigestOf(Out + "\\setup.1"),
                                  Exe = DigestOf(Out + "\\setup.exe");
                if (Row.Files1.empty()) {
                    Row.Files1 = F1;
                    Row.Setup1 = S1;
                    Row.SetupExe = Exe;
                }
                if (F1 != Row.Files1 || S1 != Row.Setup1 || Exe != Row.SetupExe || ArchivesDigest != Row.Files1)
                    Row.Same = false;
            }
        }
        RemoveTree(Out);
        // -b as a whole process.
        const std::string Exe = MakeProcessSetup(Work, Source, Files);
        for (int R = 0; R < Repeat; ++R) {
            const double T = Exe.empty() ? -1 : RunProcessBuild(Exe, Work + "\\procout");
            if (T < 0) Row.ProcessBuilt = false;
            if (T >= 0) Row.Process = std::min(Row.Process, T);
        }
        RemoveTree(Work + "\\procout");
        RemoveTree(Work + "\\setup");
        RemoveTree(Work + "\\sample");
    } catch (Exception& E) {
        std::fprintf(stderr, "error (%s): %s\n", Row.Name.c_str(), E.Message.c_str());
        Ok = false;
    }
    Form->Free();
    return Ok;
}

// The files of Dir, made first by Make when there are not Count of them.
bool LoadGenerated(const std::string& Dir, int Count, const char* What, const std::function<void()>& Make,
                   std::vector<TSourceFile>& Files) {
    Files.clear();
    ListFiles(Dir, "", Files);
    if (Files.size() != static_cast<size_t>(Count)) {
        std::printf("generating %d %s in %s\n", Count, What, Dir.c_str());
        RemoveTree(Dir);
        Make();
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
    std::vector<TSourceFile> Mixed, Flat, Folders;
    const std::string MixedDir = Beside + "\\build-300mixed", FlatDir = Beside + "\\build-1000x4k",
                      FoldersDir = Beside + "\\build-10000x4k";
    if (!LoadGenerated(MixedDir, 300, "mixed files", [&] { Generate(MixedDir, 300, 3, 10); }, Mixed) ||
        !LoadGenerated(FlatDir, 1000, "files of 4 KB", [&] { GenerateSmall(FlatDir, 1000, 1000, 4096); }, Flat) ||
        !LoadGenerated(FoldersDir, 10000, "files of 4 KB", [&] { GenerateSmall(FoldersDir, 10000, 100, 4096); }, Folders))
        return 1;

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
    // -b finds the kit through the settings key of the setup program; what
    // that key held before is put back at the end.
    const String ProcessKey = HarnwellInfo::SearchPathKey;
    const String Before = ReadRegistryString(rrCurrentUser, ProcessKey, "Search Path", "");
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
    WriteRegistryString(rrCurrentUser, ProcessKey, "Search Path", Kit);

    TRow Rows[4];
    Rows[0].Name = "payload (" + std::to_string(Large.size()) + " files)";
    Rows[1].Name = "300 mixed, 10 folders";
    Rows[2].Name = "1000 x 4 KB, one folder";
    Rows[3].Name = "10000 x 4 KB, 100 folders";
    Rows[2].SmallFiles = Rows[3].SmallFiles = true;
    bool Ok = RunPayload(Rows[0], Source, Large, Work, Program, Flags.Repeat) &&
              RunPayload(Rows[1], MixedDir, Mixed, Work, Program, Flags.Repeat) &&
              RunPayload(Rows[2], FlatDir, Flat, Work, Program, Flags.Repeat) &&
              RunPayload(Rows[3], FoldersDir, Folders, Work, Program, Flags.Repeat);
    const double Alone = SetupProgramAlone(Work, Flags.Repeat);
    DeleteRegistryKeyTree(rrCurrentUser, Key);
    if (Before.empty())
        DeleteRegistryKeyTree(rrCurrentUser, ProcessKey);
    else
        WriteRegistryString(rrCurrentUser, ProcessKey, "Search Path", Before);
    RemoveTree(Work);
    if (!Ok) return 1;

    std::printf("best of %d runs, %d threads; 1 raw deflate, 2 the install component's build of files.1, 3 the whole "
                "build, 4 the whole build on one thread, 5 -b as a whole process\n",
                Flags.Repeat, THnwlCompress::BuildThreads());
    bool Same = true;
    for (const TRow& R : Rows) {
        const double PerFile = 1e3 / static_cast<double>(R.Files);
        std::printf("%-30s %6zu files %10lld bytes\n", R.Name.c_str(), R.Files, static_cast<long long>(R.Bytes));
        // The payloads of mixed sizes have targets for the whole build's
        // ratios (to raw deflate, to the build on one thread), those of small
        // files one for its cost per file above raw; -b one for its time
        // above the build in this process.
        std::printf("  1 %8.3f s   2 %8.3f s   3 %8.3f s   4 %8.3f s   5 %8.3f s\n", R.Deflate, R.Archives, R.Build,
                    R.OneThread, R.ProcessBuilt ? R.Process : -1.0);
        std::printf("  ratio 2/1 %.3f  3/1 %.3f%s  3/4 %.3f%s  5-3 %+.3f s (target 0.3)\n", R.Archives / R.Deflate,
                    R.Build / R.Deflate, R.SmallFiles ? "" : " (target 1.15)", R.Build / R.OneThread,
                    R.SmallFiles ? "" : " (target 0.35)", R.Process - R.Build);
        std::printf("  per file: raw %.3f ms, build of files.1 %+.3f ms, whole build %+.3f ms%s, on one thread %+.3f ms\n",
                    R.Deflate * PerFile, (R.Archives - R.Deflate) * PerFile, (R.Build - R.Deflate) * PerFile,
                    R.SmallFiles ? " (target 0.2)" : "", (R.OneThread - R.Deflate) * PerFile);
        std::printf("  files.1 %s  setup.1 %s  setup.exe %s%s%s\n", R.Files1.c_str(), R.Setup1.c_str(),
                    R.SetupExe.c_str(), R.Same ? "" : "  BUILDS DIFFER", R.ProcessBuilt ? "" : "  -b FAILED");
        Same = Same && R.Same && R.ProcessBuilt;
    }
    std::printf("the setup program alone into setup.1, part of every 5-3: %.3f s\n", Alone);
    return Same ? 0 : 1;
}
