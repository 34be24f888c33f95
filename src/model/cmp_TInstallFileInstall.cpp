// The install step of one file object: the copy decision, clearing the way
// for the new file (a file in use is replaced at the next restart), the
// extraction with its progress, new-disk requests and user abort, the
// registrations that follow and the file's entry in the uninstall log.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Classes.h"
#include "Dialogs.h"
#include "IniFiles.h"
#include "cmp_THnwlRegistry.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TInstallFilePlatform.h"
#include "cmp_TTranslator.h"
#include "routines_API.h"
#include "routines_FileSystem.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

namespace {

const char* const SBlankDestination =
    "Cannot compress,copy, or install the following file because it's destination directory is blank. File is :%s";
const char* const SBlankArchive =
    "Cannot either compress or decompress the following file because it's archive file property is blank. File is "
    ":%s";
// AfterInstall writes one value here for a help file: the value's name is the file name in upper
// case, its data the folder without the closing backslash.
const char* const HelpKey = "\\SOFTWARE\\Microsoft\\Windows\\Help";

// Runs Fn when the scope ends, whichever way.
template <class F>
struct TFinally {
    // Destructors are noexcept by default, so an exception leaving Fn would end the program. Give
    // it only work that cannot raise; the finishing steps of ExtractFile can raise, which is why
    // they don't belong in here.
    F Fn;
    ~TFinally() { Fn(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

// Without a container the event is dropped. An exception raised by a handler passes through to the
// caller, and InstallObjects relies on this for its skip and keep-old-file answers.
void Inform(TInstallContainer* Container, TObject* Sender, int Code, TObject* PO) {
    if (Container) Container->DoInformationEventControl(Sender, Code, PO);
}

// A list [File, Parameter] of the status and new-disk codes.
TList* NewPairList(TCustomInstallFile* File, TObject* Parameter) {
    // Receivers find their items by position, the file at 0 and the parameter at 1. The list holds
    // bare pointers: the callers own both list and parameter and free them on return, so a
    // receiver must not keep either.
    TList* L = New<TList>();
    L->Add(static_cast<TObject*>(File));
    L->Add(Parameter);
    return L;
}

// The kind digit of an ActiveX entry of the uninstall log.
String ActiveXKind(const String& FileName) {
    // "Ctl.ocx" gives "0", "Srv.exe" gives "1" and "Types.tlb" gives "2". The split matches the
    // one in RegisterActiveX; a new kind has to be added to both.
    const String Ext = UpperCase(ExtractFileExt(FileName));
    if (Ext == ".TLB") return "2";
    if (Ext == ".EXE") return "1";
    return "0";
}

// The folders that the running install stage made, each with the names
// (upper case) of the files it wrote or began to write there. Nothing else
// was there when the stage made the folder.
struct TMadeFolders {
    std::map<String, std::set<String>> Folders;
    static String Key(const String& Text) { return AnsiUpperCase(Text); }
    bool KnowsAbsent(const String& Folder, const String& Name) const {
        auto It = Folders.find(Key(RemoveBackslash(ExpandFileName(Folder))));
        return It != Folders.end() && !It->second.count(Key(Name));
    }
};
TMadeFolders MadeFolders;
int StageDepth = 0;

}  // namespace

// ---------------------------------------------------------------------------
// The install step
void TCustomInstallFile::InstallObjects() {
    FReplacePending = false;
    FReplacedPath.clear();
    FKept = false;
    try {
        Inform(FContainer, this, icBeforeInstallFile, this);
        if (OnBeforeInstall) OnBeforeInstall(this);
    } catch (EAbort&) {
        FKept = true;
        Inform(FContainer, this, icInstallSkipped, this);
        return;
    }
    if (Trim(GetDestination()).empty()) throw IECustomInstallFile(SBlankDestination, {GetName()});
    // The file goes into its folder under a file name, never along a path
    // out of it: nothing below (the overwrite decision, the replacement,
    // the registrations) may act on a name that the extraction would refuse.
    if (!Trim(FDestName).empty()) THnwlCompress::TargetName(FDestName, SourcePath(), GetArchivePath(), true);

    FCopyFile = false;
    // A file that is not there yet is always copied (the asking rule still
    // asks): comparing versions with a missing file would find them equal.
    // Only the rules that compare with the file there look for it: owAlways
    // replaces and owAsk asks whatever is there (a look for a name that is
    // not there reads the whole folder on some systems).
    const String Dest = DestPath();
    const bool Compares = FOverwriteMode != owAlways && FOverwriteMode != owAsk;
    const uint8_t Decision = (Compares && !FileExists(Dest))
                                 ? ovrReplace
                                 : TVersionResource::CompareWithExisting(FVersion, Dest, FDate, FOverwriteMode);
    switch (Decision) {
    case ovrError:
    case ovrReplace: FCopyFile = true; break;
    case ovrAsk:
        FCopyFile = MessageDlg(Format("Copy This File %s?", {FFileName}), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) ==
                    mrYes;
        break;
    default: break;
    }

    if (FCopyFile) {
        try {
            PrepareReplace();
        } catch (EAbort&) {
            FCopyFile = false;
        }
    }

    if (!FCopyFile) {
        FKept = true;
        Inform(FContainer, this, icFileNotCopied, this);
        AfterInstall();
        if (OnAfterInstall) OnAfterInstall(this);
        Inform(FContainer, this, icFileInstalled, this);
        inherited::InstallObjects();
        return;
    }

    String Local;
    if (ReadLocalFile(Local)) FLocalArchivePath = Local;
    const TDistributeType Distribution = ::GetDistributeType();
    THnwlCompress* K = nullptr;
    if (Distribution != dtTraditional && (FNet || Distribution == dtWeb)) {
        // A copy known from an earlier start is checked before it is used.
        if (NeedsOwnArchive())
            DownloadArchive();
        else if (auto* FC = dynamic_cast<TFileContainer*>(FContainer); FC && !FC->HasCheckedArchive())
            FC->DownloadArchive();
    } else if (CurrentInstall && SharedCompressor && SameText(GetArchivePath(), CurrentInstall->GetArchivePath())) {
        K = SharedCompressor;
    }
    if (K) {
        ExtractFile(K);
        return;
    }
    TObjectPtr<THnwlCompress> Own(New<THnwlCompress>(nullptr));
    ExtractFile(Own.get());
}

void TCustomInstallFile::PrepareReplace() {
    if (OnReplacing) OnReplacing(this);
    Broadcast(this, scReplacing, this);
    Inform(FContainer, this, icReplacing, this);
    FCopyFile = true;

    // A file that can be replaced stays until the new one, written whole
    // beside it, takes its place: a copy that fails or is cancelled leaves
    // it as it was. In a folder that this stage made, a name it has not
    // written is not there (looking for a name that is not there reads the
    // whole folder on some systems).
    const String Dest = DestPath();
    if (MadeFolders.KnowsAbsent(GetDestination(), FDestName)) return;
    if (!FileExists(Dest) || FileCanBeReplaced(Dest)) return;

    // In use or protected: the new file goes under a temporary name that
    // replaces the old one at the next restart.
    FReplacePending = true;
    FReplacedPath = Dest;
    const String Folder = AddBackslash(GetDestination());
    String TempName;
    for (int N = 1;; ++N) {
        TempName = ChangeFileExt(FDestName, "." + IntToStr(N));
        if (!FileExists(Folder + TempName)) break;
    }
    const String Temp = Folder + TempName;
    SetDestName(TempName);

    const String ShortDest = ShortPathOf(Dest);
    const String ShortTemp = ExtractFilePath(ShortDest) + TempName;

    const TOSVerType OS = GetOSVersion();
    if (OS == oswin95 || OS == oswin98 || OS == oswinME) {
        TIniFile Ini(AddBackslash(GetWindowsDir()) + "WININIT.INI");
        Ini.WriteString("Rename", ShortDest, ShortTemp);
        if (CurrentInstall) CurrentInstall->SetReboot(true);
        return;
    }
    if (CurrentInstall) CurrentInstall->SetReboot(true);
    if (MoveFileAtRestart(Temp, Dest) || !CurrentInstall) return;

    // The platform refused: a batch file does the replacement at the next logon.
    const String Bat = ChangeFileExt(CreateTempFileName(false), ".bat");
    TObjectPtr<TStringList> Lines(New<TStringList>());
    // The new file does not exist yet, so it has no short name; the move
    // names the target by its own name, which the erased file's short name
    // would not give back. A name with a blank goes in quotes.
    Lines->Add("erase " + BatchPathOf(Dest));
    Lines->Add("move " + BatchPathOf(Temp) + " " + BatchPathOf(Dest, true));
    Lines->SaveToFile(Bat);
    CurrentInstall->AddUnfinished(Bat, 1);
    // The value is a command line: the batch goes by its short name, so that
    // no blank of the temporary folder's path splits it, in quotes when a
    // character of it would end the command.
    if (!AddRunOnceEntry("HarnwellBatFile", CommandPathOf(Bat), true))
        throw IECustomInstallFile(
            "%s cannot register a routine in the register to move the files after the computer is reboot",
            {GetName()});
}

void TCustomInstallFile::ExtractFile(THnwlCompress* K) {
    FState = ifsInstall;
    // On every way out: the handlers that belong to this file are taken
    // back, an abort reaches the shared component, and the helpers learn
    // that the operation has ended.
    auto Finish = [&] {
        K->OnNewDisk = nullptr;
        K->OnStatus = nullptr;
        if (K->GetAbort() && SharedCompressor) SharedCompressor->SetAbort(true);
        try {
            Broadcast(this, scOperationFinished, nullptr);
        } catch (...) {
            K->SetAbort(true);
            FState = ifsNone;
            throw;
        }
        FState = ifsNone;
    };
    try {
        const String Destination = GetDestination();
        bool KnownAbsent = false;
        if (StageDepth > 0) {
            // The folder and those of its parents that are missing are made
            // now: nothing is in them but what this stage writes.
            const String Folder = RemoveBackslash(ExpandFileName(Destination));
            auto It = MadeFolders.Folders.find(TMadeFolders::Key(Folder));
            std::vector<String> Missing;
            for (String P = Folder; It == MadeFolders.Folders.end() && !P.empty() && !DirectoryExists(P);) {
                Missing.push_back(P);
                const String Up = RemoveBackslash(ExtractFileDir(P));
                if (Up.size() >= P.size()) break;
                P = Up;
            }
            if (!Missing.empty()) ForceDirectories(Destination);
            for (const String& M : Missing) MadeFolders.Folders.emplace(TMadeFolders::Key(M), std::set<String>());
            if (!Missing.empty()) It = MadeFolders.Folders.find(TMadeFolders::Key(Folder));
            if (It != MadeFolders.Folders.end()) KnownAbsent = It->second.insert(TMadeFolders::Key(FDestName)).second;
        } else {
            ForceDirectories(Destination);
        }
        const String A = GetArchivePath();
        if (Trim(A).empty()) throw IECustomInstallFile(SBlankArchive, {FFileName});

        K->SetCompressedFile(A);
        K->SetExtractDirectory(Destination);
        K->TargetFileName = FDestName;
        K->TargetKnownAbsent = KnownAbsent;
        K->SetOverwrite(FOverwriteMode);
        K->OnAborted = [this](TObject* Sender) { Aborted(Sender); };
        K->OnNewDisk = [this](THnwlCompress* C, int Disk, String& Path) { NewDisk(C, Disk, Path); };
        // A private component learns of the copy form's Cancel, which sets
        // the shared component's Abort, at its progress points: it stops at
        // its next block, as the shared one does.
        K->OnStatus = [this, K](THnwlCompress* C, const TlzhFileStats& S) {
            RelayStatus(C, S);
            if (K != SharedCompressor && SharedCompressor && SharedCompressor->GetAbort()) K->SetAbort(true);
        };
        K->GetFilesToProcess()->Clear();
        K->GetFilesToProcess()->Add(SourcePath());
        K->Extract();

        AfterInstall();
        if (OnAfterInstall) OnAfterInstall(this);
        Inform(FContainer, this, icFileInstalled, this);
        inherited::InstallObjects();
    } catch (...) {
        // The error of the extraction goes on, not one of the finishing steps.
        try {
            Finish();
        } catch (...) {
        }
        throw;
    }
    Finish();
}

// While installing, a downloaded archive comes first: the file's own (remembered path, then
// recorded path), then the container's. Otherwise, and in other states, the inherited path holds.
String TCustomInstallFile::GetArchivePath() {
    const TDistributeType Distribution = ::GetDistributeType();
    if ((Distribution == dtWeb || (Distribution != dtTraditional && FNet)) && FState == ifsInstall) {
        if (NeedsOwnArchive() && IsArchiveAvailable()) {
            if (!Trim(FLocalArchivePath).empty()) return FLocalArchivePath;
            String Recorded;
            if (ReadLocalFile(Recorded)) return Recorded;
        }
        if (auto* FC = dynamic_cast<TFileContainer*>(FContainer); FC && FC->IsArchiveAvailable())
            return FC->DownloadedArchivePath();
    }
    return inherited::GetArchivePath();
}

// ---------------------------------------------------------------------------
// Handlers of the archive component
void TCustomInstallFile::NewDisk(THnwlCompress* K, int DiskNumber, String& Path) {
    // The tag serves as the answer flag for this request: a receiver that leaves it nonzero has
    // dealt with the disk change, and the message box below is not shown. An assigned OnNewDisk
    // also suppresses the box.
    SetTag(0);
    TFinally ClearTag{[this] { SetTag(0); }};
    TObjectPtr<TDiskParameter> P(New<TDiskParameter>());
    P->NewDisk = DiskNumber;
    P->Path = RemoveBackslash(ExtractFilePath(GetArchivePath()));
    TObjectPtr<TList> L(NewPairList(this, P.get()));

    if (OnNewDisk) {
        String X = P->Path;
        OnNewDisk(this, DiskNumber, X);
        // The handler's answer goes into P before the broadcast, so later receivers see it and may
        // change it again; P->Path is read back only at the end.
        P->Path = X;
    }
    Broadcast(this, scChangeDisk, L.get());
    Inform(FContainer, this, icNewDisk, L.get());
    if (!OnNewDisk && GetTag() == 0) {
        const int Answer = MessageDlg(Format(TranslateKitText("Please insert disk #%d"), {DiskNumber}), mtInformation,
                                      mbOKCancel);
        K->SetAbort(Answer == mrCancel);
    }
    Path = P->Path;
    // Takes off a backslash that is still there, so "A:\" becomes "A:".
    if (!Path.empty() && Path.back() == '\\') Path.pop_back();
    if (PathSpecifierList)
        for (int I = 0; I < PathSpecifierList->GetCount(); ++I)
            if (auto* Main = dynamic_cast<TpsMainArchiveFile*>(PathSpecifierList->Items(I))) {
                // The first main-archive specifier takes over the new folder, so that paths built
                // from it lead to the disk just inserted.
                Main->ArchiveDirectory = Path;
                break;
            }
}

void TCustomInstallFile::RelayStatus(THnwlCompress* K, const TlzhFileStats& S) {
    // A progress point comes with every 4 KB: the parameter and its pair
    // list are made once and filled anew for each point. A point relayed
    // while another is still on its way up (from a handler) gets its own.
    TObjectPtr<TFileStatusParameter> OwnParameter;
    TObjectPtr<TList> OwnPair;
    TFileStatusParameter* P;
    TList* L;
    if (FRelaying) {
        OwnParameter.reset(New<TFileStatusParameter>());
        OwnPair.reset(NewPairList(this, OwnParameter.get()));
        P = OwnParameter.get();
        L = OwnPair.get();
    } else {
        if (!FRelayParameter) FRelayParameter.reset(New<TFileStatusParameter>());
        if (!FRelayPair) FRelayPair.reset(NewPairList(this, FRelayParameter.get()));
        P = FRelayParameter.get();
        L = FRelayPair.get();
        // As NewPairList makes it, should a receiver have changed it.
        void* const File = static_cast<TObject*>(this);
        if (L->GetCount() != 2 || L->Get(0) != File || L->Get(1) != static_cast<TObject*>(P)) {
            L->Clear();
            L->Add(File);
            L->Add(static_cast<TObject*>(P));
        }
    }
    struct TBusy {
        bool& Flag;
        bool Was;
        ~TBusy() { Flag = Was; }
    } Busy{FRelaying, FRelaying};
    FRelaying = true;
    P->FileBytesDone = S.FileBytesDone;
    P->FilePercent = S.FilePercent;
    P->FileName = FFileName;
    P->Stats = S;
    P->TotalBytesDone = S.TotalBytesDone;
    P->TotalPercent = S.TotalPercent;
    if (OnStatus) OnStatus(this, S.FilePercent, S.TotalPercent);
    Broadcast(this, scFileStatus, P);
    switch (FState) {
    case ifsInstall: Inform(FContainer, this, icInstallStatus, L); break;
    case ifsCompress: Inform(FContainer, this, icCompressStatus, L); break;
    case ifsCopying: Inform(FContainer, this, icCopyStatus, L); break;
    default: break;
    }
}

// Turns the component's abort into an exception. When it reaches ExtractFile, the finishing steps
// run there and it goes on to the caller.
void TCustomInstallFile::Aborted(TObject* Sender) {
    throw EAIUserAbort();
}

// ---------------------------------------------------------------------------
// Registrations
void TCustomInstallFile::AfterInstall() {
    if (FRegisterAsHelp)
        WriteRegistryString(rrLocalMachine, HelpKey, AnsiUpperCase(FDestName), RemoveBackslash(GetDestination()));
    if (FUpdateDLLCounter) AddSharedDLLRef();
    if (FReplacePending && CurrentInstall) {
        // The ActiveX registration and the attributes wait for the restart.
        CurrentInstall->AddUnfinished(GetName(), 0);
        return;
    }
    if (!FActiveX) return;
    try {
        RegisterActiveX();
    } catch (Exception&) {
        // Unless errors are to be raised, the install goes on and the file is noted for later. The
        // IndexOf test keeps a file that fails twice from being listed twice.
        if (RaiseActiveXErrors) throw;
        if (FailedActiveXList && FailedActiveXList->IndexOf(this) < 0) FailedActiveXList->Add(this);
    }
}

void TCustomInstallFile::RegisterActiveX() {
    // The kind comes from FFileName, as in the uninstall log, because FDestName may carry a
    // numbered temporary extension. Extensions other than .EXE and .TLB, such as .OCX, are treated
    // as a DLL.
    const String Ext = UpperCase(ExtractFileExt(FFileName));
    if (Ext == ".EXE")
        RegisterExe();
    else if (Ext == ".TLB")
        RegisterTypeLib();
    else
        RegisterDll();
}

String TCustomInstallFile::RegistrationTarget() {
    const String Path = DestPath();
    if (Trim(AddBackslash(GetDestination()) + FDestName).empty() || !FileExists(Path))
        throw IECustomInstallFile(SBlankDestination, {GetName()});
    return Path;
}

void TCustomInstallFile::FinishAfterReboot() {
    // Errors are raised here rather than collected as in AfterInstall, and the attributes are set
    // only once the registration has succeeded.
    if (FActiveX) RegisterActiveX();
    SetFileAttributesFromSet(DestPath(), FInstallAttributes);
}

// ---------------------------------------------------------------------------
// The uninstall log
namespace {

// The subkey that took the last entry while an install stage runs: its
// name, the open key and the count written into it.
struct TUninstallLogHold {
    String Key;
    std::unique_ptr<ThnwlRegistry> Reg;
    int32_t Count = 0;
    void Drop() {
        Key.clear();
        Reg.reset();
        Count = 0;
    }
};
TUninstallLogHold LogHold;

}  // namespace

void HoldInstallStage(bool Hold) {
    HoldRecordNames(Hold);
    if (Hold) {
        ++StageDepth;
    } else if (StageDepth > 0 && --StageDepth == 0) {
        LogHold.Drop();
        MadeFolders.Folders.clear();
    }
}

void AddUninstallFileEntry(const String& Key, const String& Path) {
    // Every installed file comes here: the subkey is opened once for the
    // reading of the count and both writes; while a stage holds the log it
    // stays open, and the count known, from one file to the next.
    const String Base = AddBackslash(Key) + "Files";
    std::unique_ptr<ThnwlRegistry> Reg;
    String S;
    int32_t N = 0;
    auto CannotWrite = [&](const String& Ident, const String& Value) {
        return EIRCannotWriteValue("Cannot install into registry. Key: %s Ident: %s Value %s", {S, Ident, Value});
    };
    auto Write = [&](const String& Ident, const String& Value) {
        try {
            Reg->WriteString(Ident, Value);
        } catch (...) {
            throw CannotWrite(Ident, Value);
        }
    };
    bool Held = false;
    for (int K = 0;; ++K) {
        S = K == 0 ? Base : Base + IntToStr(K);
        try {
            Held = LogHold.Reg && SameText(LogHold.Key, S);
            if (Held) {
                Reg = std::move(LogHold.Reg);
                N = LogHold.Count + 1;
                LogHold.Drop();
            } else {
                Reg = std::make_unique<ThnwlRegistry>();
                SetRegistryRoot(*Reg, rrLocalMachine);
                if (!Reg->OpenKey(S, true)) throw CannotWrite("File1", Path);
                String Count = "0";
                try {
                    if (!Reg->ReadShortString("Entries", Count))
                        Count = Reg->ValueExists("Entries") ? Reg->ReadString("Entries") : String("0");
                } catch (...) {
                    Count = "0";
                }
                N = StrToInt(Count) + 1;
            }
            Write("File" + IntToStr(N), Path);
            break;
        } catch (Exception&) {
            // The key kept open may be gone: that subkey is opened afresh.
            if (Held) {
                --K;
                continue;
            }
            if (K + 1 >= UninstallFilesKeyTries) throw;
        }
    }
    Write("Entries", IntToStr(N));
    if (StageDepth > 0) {
        LogHold.Key = S;
        LogHold.Reg = std::move(Reg);
        LogHold.Count = N;
    }
}

void TCustomInstallFile::WriteUninstallInfo(const String& Key) {
    // A file written under a temporary name is logged by that name, and by
    // the name it has after the restart, which the uninstall then finds.
    std::vector<String> Paths{DestPath()};
    if (FReplacePending && !FReplacedPath.empty() && !SameText(FReplacedPath, Paths[0]))
        Paths.push_back(FReplacedPath);
    // A file that the install found there and kept is not the product's to
    // remove: its path after a "*" (which no path holds) follows its entry.
    // An entry of the same file from an install that did write it outweighs
    // the mark at the uninstall.
    if (FKept) Paths.push_back("*" + Paths[0]);
    for (const String& Path : Paths) {
        if (!FActiveX) {
            AddUninstallFileEntry(Key, Path);
            continue;
        }
        const String S = AddBackslash(Key) + "ActiveX";
        const int32_t N = StrToInt(ReadRegistryString(rrLocalMachine, S, "Entries", "0")) + 1;
        WriteRegistryString(rrLocalMachine, S, "File" + IntToStr(N), Path + ";" + ActiveXKind(FFileName));
        WriteRegistryString(rrLocalMachine, S, "Entries", IntToStr(N));
    }
}
