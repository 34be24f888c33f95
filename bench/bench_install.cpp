// Install benchmark: what the user waits for while the product's files are
// copied. From a source folder it builds an install of every file (one
// group, a directory per source folder, a file object per file) and its
// files.1 with the install component's own build, then installs it into an
// empty destination through the install objects' own processing, with the
// copy-progress form of the during-copy dialog manager on the display, into
// the destinations the sample project gives its files (each file object in
// its folder object, in a group, in the install's folder under the
// program-files folder); it checks every byte and removes the destination
// again. On the same archive
// and files it times
//   1. raw inflate + write of every entry's stream, read from files.1,
//   2. THnwlCompress.Extract, one entry per call,
//   3. the whole install stage: the install component's run (its record,
//      the archive information, the tree of install objects with the
//      status protocol and the progress points, the registrations and the
//      uninstall log, the end of the run), also without the copy-progress
//      form and without the uninstall log, to tell what each costs,
//   4. CopyFileA of the extracted files to a second folder, one call each,
// and prints each time, best of N runs, the ratios 3/1, 3/2 and 2/1, and
// the costs per file; also, once, the time the project's stored form takes
// to be read (the install program's start) and to be freed (its end). Stages 1, 2 and 3 write the same tree: a folder per
// source folder, made within stage 1's and stage 3's time.
//
//   install_bench SOURCE-FOLDER [--repeat N] [--generate COUNT [--scale K]]
//                 [--files N [--size S] [--folders F]] [--label TEXT]
//
// A missing or empty SOURCE-FOLDER is first filled with COUNT generated
// files of mixed sizes (times K), or with N files of S bytes in the folder
// itself or spread over F folders. --label names the summary line "row".
// Exits with 1 when a file differs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Forms.h"
#include "StoredForm.h"
#include "bench_project.h"
#include "bench_support.h"
#include "cmp_THnwlCompress.h"
#include "cmp_TInstall.h"
#include "cmp_TPathSpecifier.h"
#include "dlgcmp_TBaseDlg.h"
#include "ordlg_CopyFile.h"
#include "ordlg_Pages.h"
#include "routines_Registry.h"

namespace {

using namespace benchsupport;

const char* const SUninstallKeyBase = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

int Usage() {
    std::fprintf(stderr,
                 "usage: install_bench SOURCE-FOLDER [--repeat N] [--generate COUNT [--scale K]]\n"
                 "                     [--files N [--size S] [--folders F]] [--label TEXT]\n");
    return 2;
}

// Compares every installed file with its source; the differing ones are named.
int Verify(const std::vector<TSourceFile>& Files, const std::string& Root, const char* What) {
    int Bad = 0;
    for (const TSourceFile& F : Files) {
        Bytes Back;
        if (!ReadWhole(Root + "\\" + F.Relative, Back) || Back != F.Data) {
            std::fprintf(stderr, "MISMATCH (%s): %s\n", What, F.Relative.c_str());
            ++Bad;
        }
    }
    return Bad;
}

void MakeFolders(const std::vector<TSourceFile>& Files, const std::string& Root) {
    CreateDirectoryA(Root.c_str(), nullptr);
    for (const TSourceFile& F : Files) {
        const String Folder = FolderOf(F.Relative);
        if (!Folder.empty()) CreateDirectoryA((Root + "\\" + Folder).c_str(), nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string Source = argv[1];
    while (!Source.empty() && (Source.back() == '\\' || Source.back() == '/')) Source.pop_back();
    // --label is this program's own; the rest are the shared flags.
    std::string Label = "install";
    std::vector<char*> Args(argv, argv + argc);
    for (size_t I = 2; I + 1 < Args.size();)
        if (std::string(Args[I]) == "--label") {
            Label = Args[I + 1];
            Args.erase(Args.begin() + static_cast<std::ptrdiff_t>(I), Args.begin() + static_cast<std::ptrdiff_t>(I) + 2);
        } else {
            I += 2;
        }
    TFlags Flags;
    if (!ParseFlags(static_cast<int>(Args.size()), Args.data(), 2, Flags)) return Usage();
    if (!PageModulesStarted) return 1;

    std::vector<TSourceFile> Files;
    int64_t Total = 0;
    if (!LoadSource(Source, Flags, Files, Total)) return 1;

    char Tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, Tmp);
    const std::string Work = std::string(Tmp) + "install_bench_" + std::to_string(GetCurrentProcessId());
    std::string Dest;
    const std::string Extracted = Work + "\\extract", Copied = Work + "\\copy",
                      Raw = Work + "\\raw", Archive = Work + "\\files.1";
    RemoveTree(Work);
    CreateDirectoryA(Work.c_str(), nullptr);
    const String Product = "Install benchmark " + std::to_string(GetCurrentProcessId());
    const String CommandLine = "setup.exe \"-s" + Work + "\"";
    InstallCommandLineSource = [CommandLine] { return CommandLine; };

    Application->Initialize();
    TForm* Form = New<TForm>(Application);
    Form->SetName("InstallBenchForm");
    double RawTime = 1e300, ExtractTime = 1e300, InstallTime = 1e300, CopyTime = 1e300, BuildTime = 0;
    double NoFormTime = 1e300, NoFormNoLogTime = 1e300, ReadTime = 0, FreeTime = 0, FormFixedTime = 1e300;
    int Mismatches = 0;
    size_t ArchiveSize = 0;
    try {
        // The text is made first: the install program reads it from its resource.
        const String Text = ProjectForm({"InstallBenchForm", Product, true}, Source, Files);
        double L0 = Seconds();
        ReadRootComponent(Form, Text);
        ReadTime = Seconds() - L0;
        auto* Install = dynamic_cast<TInstall*>(Form->FindComponent("Install1"));
        if (!Install) throw Exception("the install component was not read");
        // The destinations the sample project gives its files: each file in
        // its folder object, in the group, in the install's folder under
        // the program-files folder, resolved through their specifiers.
        if (!dynamic_cast<TpsProgramFiles*>(Install->GetDestDirType()))
            throw Exception("the install's destination is not under the program-files folder");
        Install->SetDestDir("\\" + Product + "\\");
        Dest = Install->GetDestination();

        // The build, as -b makes files.1.
        double T0 = Seconds();
        Install->Compress(TCompressOptions{coForceNetFilesLocal});
        BuildTime = Seconds() - T0;
        if (!FileExists(Archive)) throw Exception("the build wrote no " + Archive);
        Bytes ArchiveBytes;
        ReadWhole(Archive, ArchiveBytes);
        ArchiveSize = ArchiveBytes.size();

        // Where each entry's stream lies, and the entry's name, from the headers.
        std::vector<TStreamRange> Streams;
        std::vector<String> Entries;
        {
            TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
            K->SetCompressedFile(Archive);
            for (int I = 0; I < K->GetFileCount(); ++I) {
                TlzhFileStats S;
                K->GetFileStats(I, S);
                Streams.push_back({S.Header.DataStart, S.Header.DataEnd});
                Entries.push_back(S.FileName);
            }
        }
        if (Entries.size() != Files.size()) throw Exception("files.1 does not hold one entry per file");
        // The build's order is the tree's: put streams and entries in the order of the files.
        {
            std::vector<TStreamRange> ByFile(Files.size());
            std::vector<String> Named(Files.size());
            for (size_t I = 0; I < Files.size(); ++I) {
                size_t J = 0;
                while (J < Entries.size() && !SameText(Entries[J], Files[I].Path)) ++J;
                if (J == Entries.size()) throw Exception("files.1 holds no entry for " + Files[I].Path);
                ByFile[I] = Streams[J];
                Named[I] = Entries[J];
            }
            Streams.swap(ByFile);
            Entries.swap(Named);
        }
        std::vector<TCustomInstallFile*> FileObjects;
        for (size_t I = 0; I < Files.size(); ++I)
            if (auto* F = dynamic_cast<TCustomInstallFile*>(Form->FindComponent("File" + std::to_string(I))))
                FileObjects.push_back(F);
        if (FileObjects.size() != Files.size()) throw Exception("a file object was not read");
        // The floor writes the tree the install writes: the same folders,
        // the same names.
        std::vector<std::string> RawTargets, RawFolders{Raw};
        for (const TSourceFile& F : Files) {
            RawTargets.push_back(Raw + "\\" + F.Relative);
            const String Folder = FolderOf(F.Relative);
            if (!Folder.empty() && std::find(RawFolders.begin(), RawFolders.end(), Raw + "\\" + Folder) == RawFolders.end())
                RawFolders.push_back(Raw + "\\" + Folder);
        }

        THnwlCompress* K = New<THnwlCompress>(nullptr);
        TObjectPtr<THnwlCompress> OwnK(K);
        for (int R = 0; R < Flags.Repeat; ++R) {
            // 1. Raw inflate and write, into the same tree as the install.
            RemoveTree(Raw);
            RawTime = std::min(RawTime, RawInflateAndWrite(Archive, Streams, RawTargets, RawFolders));
            if (R == 0) Mismatches += Verify(Files, Raw, "raw");
            RemoveTree(Raw);

            // 2. Extract, one entry per call, into the same tree as the install.
            RemoveTree(Extracted);
            MakeFolders(Files, Extracted);
            K->SetCompressedFile(Archive);
            K->SetOffset(0);
            K->SetOverwrite(owAlways);
            K->HoldArchive(true);   // as an install stage holds it
            T0 = Seconds();
            for (size_t I = 0; I < Files.size(); ++I) {
                const String Folder = FolderOf(Files[I].Relative);
                K->GetFilesToProcess()->Clear();
                K->GetFilesToProcess()->Add(Entries[I]);
                K->SetExtractDirectory(Folder.empty() ? Extracted : Extracted + "\\" + Folder);
                K->TargetFileName = NameOf(Files[I].Relative);
                K->Extract();
            }
            ExtractTime = std::min(ExtractTime, Seconds() - T0);
            K->HoldArchive(false);
            if (R == 0) Mismatches += Verify(Files, Extracted, "Extract");

            // 3. The install stage, into an empty destination; then, to
            // tell what each part costs, without the copy-progress form
            // (its manager owning another kind of form) and without both
            // the form and the uninstall log.
            TDialogManager* M = FindDialogManager(dmDuringCopyFiles);
            if (!M) throw Exception("no during-copy dialog manager");
            auto InstallStage = [&](bool Form, bool Log) {
                RemoveTree(Dest);
                DeleteRegistryKeyTree(rrLocalMachine, SUninstallKeyBase + Product);
                if (SharedCompressor) SharedCompressor->SetAbort(false);
                M->ManagerType = Form ? dmDuringCopyFiles : dmReboot;
                for (TCustomInstallFile* F : FileObjects) F->SetUninstall(Log);
                double Start = Seconds();
                Install->Process();
                double Took = Seconds() - Start;
                // The run ends by asking the program to end: this one goes on.
                MSG Quit;
                while (PeekMessageA(&Quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                }
                M->ManagerType = dmDuringCopyFiles;
                for (TCustomInstallFile* F : FileObjects) F->SetUninstall(true);
                return Took;
            };
            // The form's cost that does not come with the entries: it is
            // made and shown at the first progress point and closed when
            // the operation ends, here with no entry in between.
            {
                TObjectPtr<TFileStatusParameter> First(New<TFileStatusParameter>());
                First->FileName = Files.front().Relative;
                const double F0 = Seconds();
                M->UpdateDuringCopyForms(First.get(), nullptr);
                M->CloseDuringCopyForms();
                FormFixedTime = std::min(FormFixedTime, Seconds() - F0);
            }
            // The stage that comes first after the extraction runs slower
            // (the system is still writing out what the stages before
            // wrote): an untimed stage goes first, and the three timed ones
            // take turns in the order, each keeping its best.
            InstallStage(false, false);
            auto WithForm = [&] {
                InstallTime = std::min(InstallTime, InstallStage(true, true));
                if (R != 0) return;
                Mismatches += Verify(Files, Dest, "install");
                const String Logged = ReadRegistryString(rrLocalMachine, SUninstallKeyBase + Product + "\\Files",
                                                         "Entries", "0");
                if (Logged != std::to_string(Files.size())) {
                    std::fprintf(stderr, "MISMATCH: the uninstall log holds %s files\n", Logged.c_str());
                    ++Mismatches;
                }
            };
            const std::function<void()> Stages[] = {
                WithForm,
                [&] { NoFormTime = std::min(NoFormTime, InstallStage(false, true)); },
                [&] { NoFormNoLogTime = std::min(NoFormNoLogTime, InstallStage(false, false)); },
            };
            for (int S = 0; S < 3; ++S) Stages[(S + R) % 3]();

            // 4. The platform's own copy of the extracted files.
            RemoveTree(Copied);
            MakeFolders(Files, Copied);
            T0 = Seconds();
            for (const TSourceFile& F : Files)
                if (!CopyFileA((Extracted + "\\" + F.Relative).c_str(), (Copied + "\\" + F.Relative).c_str(), FALSE))
                    ++Mismatches;
            CopyTime = std::min(CopyTime, Seconds() - T0);
            if (R == 0) Mismatches += Verify(Files, Copied, "CopyFileA");
            RemoveTree(Dest);
        }
    } catch (Exception& E) {
        std::fprintf(stderr, "error: %s\n", E.Message.c_str());
        Mismatches = -1;
    }
    const double F0 = Seconds();
    Form->Free();
    FreeTime = Seconds() - F0;
    DeleteRegistryKeyTree(rrLocalMachine, SUninstallKeyBase + Product);
    if (!Dest.empty()) RemoveTree(Dest);
    RemoveTree(Work);
    if (Mismatches < 0) return 1;

    std::printf("files: %zu, bytes: %lld, files.1: %zu bytes, built in %.3f s; best of %d runs\n", Files.size(),
                static_cast<long long>(Total), ArchiveSize, BuildTime, Flags.Repeat);
    // What the install program spends on the project itself, once a run:
    // reading its stored form at the start and freeing it at the end.
    std::printf("%-48s %8.3f s (%.0f us/file)\n", "0. the project's stored form read", ReadTime,
                ReadTime * 1e6 / static_cast<double>(Files.size()));
    std::printf("%-48s %8.3f s (%.0f us/file)\n", "   and freed", FreeTime,
                FreeTime * 1e6 / static_cast<double>(Files.size()));
    std::printf("%-48s %8.3f s\n", "1. raw inflate + write (64 KB reads, 4 KB writes)", RawTime);
    std::printf("%-48s %8.3f s\n", "2. Extract, one entry per call", ExtractTime);
    std::printf("%-48s %8.3f s\n", "3. install run (objects, status, form, log)", InstallTime);
    std::printf("%-48s %8.3f s\n", "   without the copy-progress form", NoFormTime);
    std::printf("%-48s %8.3f s\n", "   without the form and the uninstall log", NoFormNoLogTime);
    std::printf("%-48s %8.3f s\n", "4. CopyFileA of the extracted files", CopyTime);
    // The install stage's target: 1.30 x raw on payloads of mixed sizes,
    // 1.6 x on payloads of small files; the form's: a tenth of raw per entry.
    const double Target = Flags.Files > 0 ? 1.6 : 1.30;
    std::printf("ratio 3/1 %.3f (target %.2f)   3/2 %.3f   2/1 %.3f\n", InstallTime / RawTime, Target,
                InstallTime / ExtractTime, ExtractTime / RawTime);
    const double PerEntry = 1e6 / static_cast<double>(Files.size());
    // The form's target is for what comes with the entries: its whole cost
    // less the showing and closing that every run has once.
    const double FormPerEntry = (InstallTime - NoFormTime - FormFixedTime) * PerEntry;
    std::printf("per entry: raw %.0f us, Extract +%.0f, objects and status +%.0f, uninstall log +%.0f, form +%.0f "
                "(%.1f ms of it showing and closing the form once, +%.0f with the entries, target %.0f); "
                "CopyFileA %.0f us\n",
                RawTime * PerEntry, (ExtractTime - RawTime) * PerEntry, (NoFormNoLogTime - ExtractTime) * PerEntry,
                (NoFormTime - NoFormNoLogTime) * PerEntry, (InstallTime - NoFormTime) * PerEntry, FormFixedTime * 1e3,
                FormPerEntry, RawTime * PerEntry / 10, CopyTime * PerEntry);
    std::printf("row %s: %zu files, %.1f MB; raw %.3f s (%.0f us/file), install %.3f s (%.0f us/file, +%.0f above raw); "
                "3/1 %.3f (target %.2f) %s; form +%.0f us/file with the entries (target %.0f) %s, "
                "%.1f ms once\n",
                Label.c_str(), Files.size(), static_cast<double>(Total) / 1e6, RawTime, RawTime * PerEntry,
                InstallTime, InstallTime * PerEntry, (InstallTime - RawTime) * PerEntry, InstallTime / RawTime, Target,
                InstallTime / RawTime <= Target ? "met" : "MISSED", FormPerEntry, RawTime * PerEntry / 10,
                FormPerEntry <= RawTime * PerEntry / 10 ? "met" : "MISSED", FormFixedTime * 1e3);
    std::printf("verify: %s\n", Mismatches ? "MISMATCHES" : "all files identical");
    return Mismatches ? 1 : 0;
}
