// The build of the distributables (the b switch): "setup.1" with the install
// program and the presetup files, the product's archive "files.1" (and the
// net archives with "filelist.lst"), and the self-extracting "setup.exe":
// the kit's loader followed by both archives, the self-extract record and
// the checksum. For a net distribution "setup.1" also carries the list of
// the net archives' digests, against which the install checks what it
// downloads. Also the lookup of the kit's folder and the record routines
// that the run and the floppy transfer read back.
#include <windows.h>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "Forms.h"
#include "Streams.h"
#include "cmp_TInstall.h"
#include "cmp_TInstallContainerNet.h"
#include "exceptions_Harnwell.h"
#include "routines_Registry.h"
#include "routines_Strings.h"
#include "uArchiveLayout.h"
#include "uFileCheckSum.h"
#include "uNetDigestList.h"

// The development environment's settings: its library search path and the
// root folder that its two root macros stand for.
String HarnwellInfo::SearchPathKey = "\\Software\\QORN\\Workbench\\5.0\\Library";
// This key is read from the local machine branch, while the search path key above is read from the
// current user's.
String HarnwellInfo::RootDirKey = "\\Software\\QORN\\Workbench\\5.0";

namespace {

// Each macro carries its closing parenthesis, so the short one cannot match inside the long one
// and their order here does not matter.
const char* const RootMacros[] = {"$(WBROOT)", "$(WBR)"};

const char* const SNoKitPath = "Cannot find the the Harnwell directory on the VCL library search path";

// Builds a record with all its offsets zero. The signature is stored as a length byte, 14,
// followed by the characters without a terminator, so a signature passed in must be exactly 14
// characters long, as "SELFEXTRACTING" and "NOTSELFEXTRACT" are. The memset also clears any
// padding, because the structure is written to the file byte for byte.
TSelfExtractInfo EmptyRecord(const char* Signature) {
    TSelfExtractInfo Info;
    std::memset(&Info, 0, sizeof Info);
    Info.Signature[0] = 14;
    std::memcpy(Info.Signature + 1, Signature, 14);
    return Info;
}

// The longest path that the ANSI file functions take (MAX_PATH without its
// terminating zero).
const size_t MaxBuildDirLength = 259;

// The bare message in a box (and, for a build that a script started, on
// the standard error stream: TApplication::SetEchoErrors).
void ShowBare(Exception& E) {
    if (Application) Application->ShowException(E);
}

// Whether File is one of Install's own: its containers lead up to it.
bool BelongsTo(const TCustomInstallFile* File, const TInstallContainer* Install) {
    // As many steps as there are install objects: a hand-made loop of
    // containers ends too.
    int Steps = InstallContainerList ? InstallContainerList->GetCount() : 0;
    for (const TInstallContainer* C = File->GetContainer(); C && Steps-- >= 0;) {
        if (C == Install) return true;
        const auto* Object = dynamic_cast<const TInstallObject*>(C);
        C = Object ? Object->GetContainer() : nullptr;
    }
    return false;
}

// A name that Windows opens as a device (COM1, NUL.txt, ...) or that leaves
// no file: the build would open the device in the file's place, and wait
// on a port for good.
bool IsFileName(const String& Name) {
    String File;
    return ArchiveLayout::EntryFileName(Name, File);
}

// Compresses the file at Path into the setup archive through a temporary
// file object, as the install program and the presetup files go in.
void AddToSetupArchive(const String& Archive, const String& Path, TlzhCommand Command, bool Presetup) {
    TObjectPtr<TCustomInstallFile> File(New<TCustomInstallFile>(nullptr));
    if (Presetup) File->SetNet(false);
    File->SetIncludeFromDir(RemoveBackslash(ExtractFilePath(Path)));
    File->SetFileName(ExtractFileName(Path));
    File->SetAddToArchive(Command);
    // No path specifier is set, since Archive already carries its folder.
    File->SetArchiveFileType(nullptr);
    File->SetArchiveFile(Archive);
    File->Compress();
}

// The digest list of the net archives that the containers' build has just
// written (each archive once, in the order of the files that went into it),
// put into the build folder and, for a setup started by the loader, added to
// "setup.1": the loader takes it out beside the install program with the
// other entries, and setup.exe's checksum covers it. Without the loader the
// install program runs from the build folder and finds it there.
void AddNetDigestList(const String& Dir, const String& Setup1, bool ToSetupArchive) {
    std::vector<TNetDigestEntry> Entries;
    std::set<String> Seen;
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        const TCustomInstallFile* File = InstallFileList->Items(I);
        // Takes only files whose marks show a net archive written in this build. Compress clears
        // these marks and the archive name beforehand, so values left from an earlier build cannot
        // get in here.
        if (File->FNetMark != 1 || File->FBuildMark != 2 || Trim(File->FBuildArchive).empty()) continue;
        // Windows file names ignore case, so the path is compared in upper case: files packed into
        // "Data.1" and "DATA.1" of one folder give a single entry.
        if (!Seen.insert(UpperCase(File->FBuildArchive)).second) continue;
        // The entry holds the archive's bare name, while the digest is taken from the file at its
        // full path.
        Entries.push_back({ExtractFileName(File->FBuildArchive), NetArchiveDigestOf(File->FBuildArchive)});
    }
    const String List = AddBackslash(Dir) + NetDigestListName;
    const String Text = FormatNetDigestList(Entries);
    {
        // The block closes the stream before the list is compressed below. The file is written
        // even when no net archive qualified, and then lists none.
        TFileStream Stream(List, fmCreate);
        Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    }
    if (ToSetupArchive) AddToSetupArchive(Setup1, List, lzcOnlyAdd, true);
}

}  // namespace

// ---------------------------------------------------------------------------
void HarnwellInfo::GetKitDirectory(bool RaiseIfMissing, String& Folder) {
    // Emptied first, so a caller that passes false for RaiseIfMissing recognises a failed lookup
    // by an empty Folder.
    Folder.clear();
    const String Path = ReadRegistryString(rrCurrentUser, SearchPathKey, "Search Path", "");
    if (Trim(Path).empty()) {
        if (RaiseIfMissing) throw IENoHarnwellPath(SNoKitPath);
        return;
    }
    TObjectPtr<TStringList> Entries(New<TStringList>());
    SplitList(Path, ';', Entries.get());
    const String Root = ReadRegistryString(rrLocalMachine, RootDirKey, "RootDir", "");
    for (int I = 0; I < Entries->GetCount(); ++I) {
        String Entry = Entries->Get(I);
        // Expands each macro wherever it occurs: with the root "C:\WB", "$(WBR)\Lib" becomes
        // "C:\WB\Lib". The search goes on behind the inserted root, so a root that itself
        // contained a macro could not keep the loop running forever.
        for (const char* Macro : RootMacros)
            for (size_t At = Entry.find(Macro); At != String::npos; At = Entry.find(Macro, At + Root.size()))
                Entry.replace(At, std::strlen(Macro), Root);
        // The marker file decides, not the folder's name, and the first entry that holds it wins.
        if (FileExists(AddBackslash(Entry) + "H32V52.TXT")) {
            Folder = RemoveBackslash(Entry);
            return;
        }
    }
    if (RaiseIfMissing) throw IENoHarnwellPath(SNoKitPath);
}

// ---------------------------------------------------------------------------
// The self-extract record
void TCustomInstall::ReadSelfExtractInfo(const String& FileName, TSelfExtractInfo& Info) {
    std::memset(&Info, 0, sizeof Info);
    const char* const SCannotRead =
        "Could not read the extraction info from the archive file %s when trying to find the correct offset into the "
        "self extracting file";
    try {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
        const int64_t Size = Stream.GetSize();
        // The record is looked for at a fixed 96 bytes before the end of the file, so a change to
        // the length of anything written from the record onwards has to keep this number in step.
        // A shorter file cannot hold it.
        if (Size < 96) throw IEInstall(SCannotRead, {FileName});
        Stream.Seek(Size - 96, soBeginning);
        if (Stream.Read(&Info, sizeof Info) != int32_t(sizeof Info)) throw IEInstall(SCannotRead, {FileName});
    } catch (IEInstall&) {
        // A short read may have filled part of Info; it is cleared so that a caller that catches
        // the error finds no half-read offsets.
        std::memset(&Info, 0, sizeof Info);
        throw;
    } catch (Exception&) {
        throw IEInstall(SCannotRead, {FileName});
    }
}

// Ends a setup program whose archives lie beside it with a record without offsets. The file must
// already exist. An exception while writing and a short write both leave Written different from
// the record's size, so both end in the one error below.
void TCustomInstall::AppendNotSelfExtractRecord(const String& FileName) {
    const TSelfExtractInfo Info = EmptyRecord("NOTSELFEXTRACT");
    int32_t Written = 0;
    try {
        TFileStream Stream(FileName, fmOpenReadWrite | fmShareDenyWrite);
        Stream.Seek(0, soEnd);
        Written = Stream.Write(&Info, sizeof Info);
    } catch (Exception&) {
        Written = 0;
    }
    if (Written != int32_t(sizeof Info)) throw IEInstall("Cannot add the self-extract info header to %s", {FileName});
}

// Appends the archives and then the record to a setup.exe that must already hold the loader.
// Positions count from the start of the file and the ends are inclusive: with a loader of 50000
// bytes, a setup.1 of 20000 and a files.1 of 30000, the record holds 50000 to 69999 and 70000 to
// 99999, and itself starts at 100000.
void TCustomInstall::AppendSelfExtractor(const String& SetupExe, const String& Setup1, const String& Files1) {
    if (OnBeforeCreateSelfExtractor) OnBeforeCreateSelfExtractor(this);
    TSelfExtractInfo Info = EmptyRecord("SELFEXTRACTING");
    {
        TFileStream Target(SetupExe, fmOpenReadWrite | fmShareDenyWrite);
        Target.Seek(0, soEnd);
        // Copies one file to the current end of Target and reports the first and last position it
        // takes there.
        auto Append = [&](const String& Source, int32_t& Start, int32_t& End) {
            const char* const SCannotLoad = "Cannot create the self-extracting exe because %s could not be loaded onto %s";
            Start = static_cast<int32_t>(Target.GetPosition());
            int64_t Copied = 0, Size = 0;
            try {
                TFileStream From(Source, fmOpenRead | fmShareDenyWrite);
                Size = From.GetSize();
                std::vector<char> Buffer(65536);
                for (;;) {
                    const int32_t Got = From.Read(Buffer.data(), int32_t(Buffer.size()));
                    if (Got <= 0) break;
                    const int32_t Put = Target.Write(Buffer.data(), Got);
                    Copied += Put;
                    // A short write only ends the loop; the comparison of Copied with Size after
                    // it turns that into the error.
                    if (Put != Got) break;
                    if (Application) Application->ProcessMessages();
                }
            } catch (Exception&) {
                throw IEInstall(SCannotLoad, {Source, SetupExe});
            }
            if (Copied < Size) throw IEInstall(SCannotLoad, {Source, SetupExe});
            // One less than the position after the copy, so End names the last byte itself. The
            // floppy transfer relies on this when it reads up to and including SetupEnd.
            End = static_cast<int32_t>(Target.GetPosition() - 1);
        };
        Append(Setup1, Info.SetupStart, Info.SetupEnd);
        // If there is no files.1, both of its offsets keep the zeros from EmptyRecord.
        if (FileExists(Files1)) Append(Files1, Info.FilesStart, Info.FilesEnd);
        // Written last, because the offsets are known only after both copies.
        Target.WriteBuffer(&Info, sizeof Info);
    }
    // Raised after the block has closed setup.exe, so a handler can open the file.
    if (OnAfterCreateSelfExtractor) OnAfterCreateSelfExtractor(this);
}

// ---------------------------------------------------------------------------
// The archives
void TCustomInstall::CreateSetupArchive(const String& Dir, const String& ExeName) {
    if (Trim(ExeName).empty()) throw IEInstall("Cannot create setup file. Executable is blank");
    // Raised before the check for the executable, so a handler can still put the file in place.
    if (OnBeforeCreateSetupArchive) OnBeforeCreateSetupArchive(this);
    if (!FileExists(ExeName)) throw IEInstall("TInstall: Cannot find the executable file %s", {ExeName});
    const String Archive = AddBackslash(Dir) + "setup.1";
    // The install program goes in first and with the overwrite command, so the archive starts
    // anew; the presetup files and later the digest list are then added to it.
    AddToSetupArchive(Archive, ExeName, lzcOverwrite, false);
    for (int I = 0; I < FPresetupFiles->GetCount(); ++I)
        AddToSetupArchive(Archive, FPresetupFiles->Get(I), lzcOnlyAdd, true);
    if (OnAfterCreateSetupArchive) OnAfterCreateSetupArchive(this);
}

// Puts in place what the user will start. With the loader this is setup.1 and a copy of the loader
// named setup.exe; without it, the install program is copied under its own name. Build calls this
// before the archives are made, because the digest list is added to setup.1 and the record to
// setup.exe.
void TCustomInstall::PrepareSetupProgram(const String& Dir, const String& ExeName) {
    if (FUseLoadingProgram) {
        try {
            CreateSetupArchive(Dir, ExeName);
        } catch (EhcDiskFull&) {
            // Only a full disk gets this text; other errors from the archive pass on unchanged.
            throw IEInstall(
                "The disk that you have specified has been determined to be either too full or is corrupt while trying "
                "to copy the SETUP.1 archive file. You should probably clear all files off of the drive. Minimally, you "
                "should leave enough space on the drive for the SETUP.1 archive file.");
        }
        String Kit;
        try {
            HarnwellInfo::GetKitDirectory(true, Kit);
        } catch (Exception&) {
            throw IEInstall(
                "The HKEY_LOCAL_MACHINE | %s key in the registry is either missing or points to an invalid OBX directory",
                {String("\\Software\\QORN\\H32V52")});
        }
        const String Loader = AddBackslash(Kit) + "HarnwellLoadProgram.exe";
        if (!FileExists(Loader)) throw IEInstall("The loader program %s was not found", {Loader});
        const String Target = AddBackslash(Dir) + "setup.exe";
        // FALSE lets the copy replace an existing setup.exe. Each build thus starts from the bare
        // loader; otherwise the archives and record would be appended behind those of the last
        // build.
        if (!CopyFileA(Loader.c_str(), Target.c_str(), FALSE))
            throw IEInstall("Cannot copy the loading program from %s to %s", {Loader, Target});
    } else {
        if (OnBeforeCopyInstallProgram) OnBeforeCopyInstallProgram(this);
        ForceDirectories(RemoveBackslash(Dir));
        const String Target = AddBackslash(Dir) + ExtractFileName(ExeName);
        if (!CopyFileA(ExeName.c_str(), Target.c_str(), FALSE))
            throw IEInstall("Cannot copy the installation application from %s to %s", {ExeName, Target});
        if (OnAfterCopyInstallProgram) OnAfterCopyInstallProgram(this);
    }
}

// Clears the build marks of all files before the inherited build runs. WriteFileList and
// AddNetDigestList read them afterwards, and a mark from an earlier build would list a file that
// this one did not pack.
void TCustomInstall::Compress(TCompressOptions Options) {
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        InstallFileList->Items(I)->FBuildMark = 0;
        InstallFileList->Items(I)->FNetMark = 0;
        InstallFileList->Items(I)->FBuildArchive.clear();
    }
    inherited::Compress(Options);
}

void TCustomInstall::WriteFileList() {
    // Build has pointed the archive at files.1 by now, so the list goes into the net root folder
    // inside the build folder.
    const String Folder = AddBackslash(ExtractFilePath(GetArchivePath())) + NetRootFolder();
    ForceDirectories(RemoveBackslash(Folder));
    TFileStream Stream(AddBackslash(Folder) + "filelist.lst", fmCreate);
    std::vector<TCustomInstallFile*> Files;
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        TCustomInstallFile* File = InstallFileList->Items(I);
        // Accepts both marks, whereas the digest list takes only files marked 2.
        if (File->FBuildMark == 1 || File->FBuildMark == 2) Files.push_back(File);
    }
    const int32_t Count = static_cast<int32_t>(Files.size());
    // The files are gathered first because their number precedes the records in the list, as a raw
    // 32-bit value.
    Stream.WriteBuffer(&Count, sizeof Count);
    for (TCustomInstallFile* File : Files) TCustomInstallFile::WriteFileListRecord(File, Stream);
}

// ---------------------------------------------------------------------------
// The build
void TCustomInstall::Build(const String& ExeName, const String& Dir, bool StandAlone) {
    if (StandAlone && !FUseLoadingProgram)
        throw IEInstall(
            "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is set to False");
    RefuseDeviceNames();
    // A build that fails once it has begun to write leaves no set that looks
    // finished: what it wrote and the rest of the set it was replacing are
    // removed, and its message says so. A failure before anything was
    // written leaves the folder as it was.
    TBuildArchiveLog Written;
    const std::vector<String>& Archives = Written.Paths;
    bool Writing = false;
    struct TLog {
        explicit TLog(TBuildArchiveLog* Log) : Saved(BuildArchiveLog) { BuildArchiveLog = Log; }
        ~TLog() { BuildArchiveLog = Saved; }
        TBuildArchiveLog* Saved;
    } Log(&Written);
    try {
        BuildSet(ExeName, Dir, StandAlone, Writing);
    } catch (Exception& E) {
        if (!Writing && Archives.empty()) throw;
        RemoveUnfinishedSet(Dir, Archives);
        E.Message += Format(
            " The build did not finish: what it had written was removed, and the build folder %s holds no set of "
            "distributables.",
            {RemoveBackslash(Dir)});
        throw;
    } catch (...) {
        if (Writing || !Archives.empty()) RemoveUnfinishedSet(Dir, Archives);
        throw;
    }
}

// Every file that the build reads, by the name it is read under, before
// anything is read or written.
void TCustomInstall::RefuseDeviceNames() {
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        const TCustomInstallFile* File = InstallFileList->Items(I);
        if (!BelongsTo(File, this) || IsFileName(File->GetFileName())) continue;
        throw IEInstall("Cannot build the file <%s> of %s: <%s> is not the name of a file",
                        {File->SourcePath(), File->GetName(), File->GetFileName()});
    }
    for (int I = 0; I < FPresetupFiles->GetCount(); ++I) {
        const String Path = FPresetupFiles->Get(I);
        if (!IsFileName(Path))
            throw IEInstall("Cannot build the presetup file <%s>: <%s> is not the name of a file",
                            {Path, ExtractFileName(Path)});
    }
}

// The install finds a file's size, date and version in its archive by the
// file's id (its data by its name): two files of one archive with one id
// would each be given the same one's, and the overwrite rules would decide
// for the one on the other's date and version.
void TCustomInstall::RefuseSharedFileIDs() {
    std::map<std::pair<String, int32_t>, const TCustomInstallFile*> Seen;
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        const TCustomInstallFile* File = InstallFileList->Items(I);
        if (File->FBuildMark != 2 || Trim(File->FBuildArchive).empty()) continue;
        const auto Key = std::make_pair(UpperCase(ExpandFileName(File->FBuildArchive)), File->GetUniqueID());
        const auto [At, New] = Seen.emplace(Key, File);
        if (!New)
            throw IEInstall(
                "The files %s and %s of the archive %s have the same UniqueID %d. Each file of an archive needs an id "
                "of its own.",
                {At->second->GetName(), File->GetName(), File->FBuildArchive, File->GetUniqueID()});
    }
}

// The files of a set in the build folder Dir that a failed build leaves: the
// three of every set, the lists of a net build, and the archives it had
// begun to write below the folder.
void TCustomInstall::RemoveUnfinishedSet(const String& Dir, const std::vector<String>& Archives) {
    try {
        if (SharedCompressor) SharedCompressor->CloseHeldArchive();
        std::vector<String> Files = {AddBackslash(Dir) + "setup.exe", AddBackslash(Dir) + "setup.1",
                                     AddBackslash(Dir) + "files.1", AddBackslash(Dir) + NetDigestListName};
        if (FDistributeType != dtTraditional) {
            try {
                Files.push_back(AddBackslash(AddBackslash(Dir) + NetRootFolder()) + "filelist.lst");
            } catch (Exception&) {
            }
        }
        const String Below = UpperCase(AddBackslash(ExpandFileName(RemoveBackslash(Dir))));
        for (const String& A : Archives)
            if (UpperCase(ExpandFileName(A)).compare(0, Below.size(), Below) == 0) Files.push_back(A);
        for (const String& F : Files)
            if (FileExists(F)) DeleteFile(F);
    } catch (Exception&) {
        // what cannot be removed stays; the build's own error is reported
    }
}

void TCustomInstall::BuildSet(const String& ExeName, const String& Dir, bool StandAlone, bool& Writing) {
    const String SetupExe = AddBackslash(Dir) + "setup.exe";
    const String Setup1 = AddBackslash(Dir) + "setup.1";
    const String Files1 = AddBackslash(Dir) + "files.1";
    PrepareSetupProgram(Dir, ExeName);
    Writing = true;
    if (OnBeforeBuildArchives) OnBeforeBuildArchives(this);
    {
        TCustomPathSpecifier* SavedType = GetArchiveFileType();
        const String SavedFile = GetArchiveFile();
        const bool SavedTypeAssigned = FArchiveFileTypeAssigned;
        auto Restore = [&] {
            StoreArchive(SavedType, SavedFile);
            FArchiveFileTypeAssigned = SavedTypeAssigned;
        };
        try {
            StoreArchive(nullptr, Files1);
            switch (FDistributeType) {
                case dtTraditional:
                    Compress(TCompressOptions{coRelocateArchives, coReserved, coForceNetFilesLocal, coIncludeExcluded});
                    break;
                case dtWeb:
                    Compress(TCompressOptions{coRelocateArchives, coReserved, coForceFilesNet, coIncludeExcluded});
                    WriteFileList();
                    AddNetDigestList(Dir, Setup1, FUseLoadingProgram);
                    break;
                case dtTraditionalNet:
                    Compress(TCompressOptions{coRelocateArchives, coReserved, coIncludeExcluded});
                    WriteFileList();
                    AddNetDigestList(Dir, Setup1, FUseLoadingProgram);
                    break;
            }
        } catch (...) {
            Restore();
            throw;
        }
        Restore();
    }
    RefuseSharedFileIDs();
    if (OnAfterBuildArchives) OnAfterBuildArchives(this);
    if (StandAlone)
        AppendSelfExtractor(SetupExe, Setup1, Files1);
    else
        AppendNotSelfExtractRecord(SetupExe);
    if (FUseLoadingProgram) AppendFileChecksum(SetupExe, "");
}

void TCustomInstall::BuildFromBuildInf() {
    try {
        const String Exe = Application ? Application->GetExeName() : GetModulePath();
        const String Inf = ExtractFilePath(Exe) + "BUILD.INF";
        if (!FileExists(Inf))
            throw IEInstall(
                "Need to have a BUILD.INF file in this directory with the first line specifying the build directory");
        TObjectPtr<TStringList> Lines(New<TStringList>());
        Lines->LoadFromFile(Inf);
        if (Lines->GetCount() == 0)
            throw IEInstall("Must be 1 line in BUILD.INF. This line should specify the build directory");
        // A line longer than any path would come back, whole, in the message
        // of the first file that cannot be made in it; a blank one would
        // name the current folder, whatever it is.
        const String Dir = Lines->Get(0);
        if (Trim(Dir).empty())
            throw IEInstall("The first line of BUILD.INF is blank. It should specify the build directory");
        if (Dir.size() > MaxBuildDirLength)
            throw IEInstall(
                "The first line of BUILD.INF is %d characters long. It should specify the build directory, and a "
                "path has at most %d characters",
                {static_cast<int32_t>(Dir.size()), static_cast<int32_t>(MaxBuildDirLength)});
        Build(Exe, Dir, true);
    } catch (Exception& E) {
        ShowBare(E);
        ExitCode = 1;   // the build failed: the program says so with its status too
    }
    if (Application) Application->Terminate();
}
