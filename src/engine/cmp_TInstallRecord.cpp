// The per-setup record under HKEY_LOCAL_MACHINE, the unfinished business
// kept in it over a restart, the RunOnce value that starts the completion
// after the restart, the completion itself, and the ends of an install
// that the run and the completion share.
#include <windows.h>
#include <cmath>
#include <memory>
#include "Forms.h"
#include "Registry.h"
#include "Streams.h"
#include "cmp_TInstall.h"
#include "cmp_TInstallContainerNet.h"
#include "cmp_TProgramLauncher.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_PathText.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

namespace {

const char* const SInstallRoot = "\\SOFTWARE\\OBX\\Install";
const char* const SKitRoot = "\\Software\\Harnwell";
const char* const SNoRecord = "The TInstall could not either write or read unfinished business from the registry";
// The cleanup batch file tries this often, about once a second, to erase
// the program that has started it.
const int CleanupTries = 30;

// Whether the component lives in a library rather than in the program.
bool InLibrary() {
    HMODULE Module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&TCustomInstall::GetModulePath), &Module);
    return Module && Module != GetModuleHandleA(nullptr);
}

String ExeName() { return Application ? Application->GetExeName() : TCustomInstall::GetModulePath(); }

// The program file whose size and date identify the record.
String ProgramFile() { return InLibrary() ? TCustomInstall::GetModulePath() : ExeName(); }

std::unique_ptr<TRegistry> MachineRegistry() {
    auto R = std::make_unique<TRegistry>();
    R->SetRootKey(HKEY_LOCAL_MACHINE);
    return R;
}

void WriteDate(TRegistry& R, const String& Name, TDateTime Value) { R.WriteBinaryData(Name, &Value, sizeof Value); }

bool ReadDate(TRegistry& R, const String& Name, TDateTime& Value) {
    if (R.GetDataType(Name) != rdBinary || R.GetDataSize(Name) != int32_t(sizeof Value)) return false;
    return R.ReadBinaryData(Name, &Value, sizeof Value) == int32_t(sizeof Value);
}

void RequireRecord() {
    if (InstallRegKey.empty()) throw IEInstall(SNoRecord);
}

}  // namespace

// ---------------------------------------------------------------------------
// The record
String TCustomInstall::FindInstallEntry(bool Create) {
    int32_t FileSize = 0;
    TDateTime FileDate = 0;
    const String File = ProgramFile();
    try {
        TFileStream Stream(File, fmOpenRead | fmShareDenyNone);
        FileSize = static_cast<int32_t>(Stream.GetSize());
        FILETIME Write, Local;
        WORD DosDate = 0, DosTime = 0;
        if (!GetFileTime(reinterpret_cast<HANDLE>(Stream.GetHandle()), nullptr, nullptr, &Write) ||
            !FileTimeToLocalFileTime(&Write, &Local) || !FileTimeToDosDateTime(&Local, &DosDate, &DosTime))
            return String();
        FileDate = FileDateToDateTime(int32_t((uint32_t(DosDate) << 16) | DosTime));
    } catch (Exception&) {
        return String();   // a program file that cannot be read identifies no record
    }

    auto R = MachineRegistry();
    try {
        if (!R->OpenKey(SInstallRoot, true)) return String();
    } catch (Exception&) {
        return String();
    }
    TObjectPtr<TStringList> Names(New<TStringList>());
    R->GetKeyNames(Names.get());
    R->CloseKey();

    for (int I = 0; I < Names->GetCount(); ++I) {
        const String Key = String(SInstallRoot) + "\\" + Names->Get(I);
        auto Sub = MachineRegistry();
        try {
            if (!Sub->OpenKey(Key, false)) continue;
            const TRegDataType PathType = Sub->GetDataType("Path");
            if (PathType != rdString && PathType != rdExpandString) continue;
            TDateTime Date = 0;
            if (!ReadDate(*Sub, "CreationDate", Date)) continue;
            if (Sub->GetDataType("Size") != rdInteger) continue;
            const int32_t Size = Sub->ReadInteger("Size");
            if (!(std::fabs(Date - FileDate) < 1e-7) || Size != FileSize) continue;
        } catch (Exception&) {
            continue;
        }
        try {
            WriteDate(*Sub, "LastRunDate", InstallStartTime);
            Sub->WriteString("Path", File);
        } catch (Exception&) {
            return String();
        }
        return Key;
    }
    if (!Create) return String();

    int N = 0;
    for (;; ++N) {
        const String Name = Format("Install%d", {N});
        bool Taken = false;
        for (int I = 0; I < Names->GetCount() && !Taken; ++I) Taken = SameText(Names->Get(I), Name);
        if (!Taken) break;
    }
    const String Key = String(SInstallRoot) + "\\" + Format("Install%d", {N});
    auto New = MachineRegistry();
    try {
        if (!New->OpenKey(Key, true)) return String();
        New->WriteString("Path", File);
        WriteDate(*New, "LastRunDate", InstallStartTime);
        WriteDate(*New, "CreationDate", FileDate);
        New->WriteInteger("Size", FileSize);
        String SelfExtract;
        if (GetSwitchValue('e', SelfExtract)) New->WriteString("SelfExtract", AddBackslash(FSourceDir) + SelfExtract);
    } catch (Exception&) {
        return String();
    }
    return Key;
}

void TCustomInstall::RemoveInstallEntry() {
    if (InstallRegKey.empty()) return;
    try {
        auto R = MachineRegistry();
        if (!R->OpenKey(InstallRegKey, false)) return;
        TObjectPtr<TStringList> Names(New<TStringList>());
        R->GetKeyNames(Names.get());
        R->CloseKey();
        for (int I = 0; I < Names->GetCount(); ++I) {
            const String Sub = InstallRegKey + "\\" + Names->Get(I);
            const String Local = Trim(ReadRegistryString(rrLocalMachine, Sub, "LocalFile", ""));
            if (!Local.empty()) DiscardLocalCopy(Local);
            DeleteRegistryKeyTree(rrLocalMachine, Sub);
        }
        DeleteRegistryKeyTree(rrLocalMachine, InstallRegKey);
        // The parent goes when it is left empty; the kit's own key is looked
        // at only when the parent could be opened.
        for (const char* Parent : {SInstallRoot, SKitRoot}) {
            auto P = MachineRegistry();
            if (!P->OpenKey(Parent, false)) break;
            const bool Empty = !P->HasSubKeys();
            P->CloseKey();
            if (Empty) P->DeleteKey(Parent);
        }
    } catch (Exception&) {
        // what cannot be removed stays
    }
}

// ---------------------------------------------------------------------------
// Unfinished business
void TCustomInstall::AddUnfinished(const String& Name, int Kind) {
    RequireRecord();
    ++FUnfinishedCount;
    ForgetRecordNames();
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\Unfinished", Name, IntToStr(Kind));
}

void TCustomInstall::ReadUnfinished(TStrings* List) {
    List->Clear();
    RequireRecord();
    auto R = MachineRegistry();
    if (!R->OpenKeyReadOnly(InstallRegKey + "\\Unfinished")) return;
    R->GetValueNames(List);
    for (int I = 0; I < List->GetCount(); ++I) {
        String Value;
        try {
            Value = R->ReadString(List->Get(I));
        } catch (Exception&) {
            Value = String();   // a value of another type reads as no kind
        }
        List->Put(I, List->Get(I) + ";" + Value);
    }
}

void TCustomInstall::ClearUnfinished() {
    RequireRecord();
    DeleteRegistryKeyTree(rrLocalMachine, InstallRegKey + "\\Unfinished");
}

// ---------------------------------------------------------------------------
// The language over a restart
void TCustomInstall::SaveLanguage() {
    // Without a record there is nowhere to keep it.
    if (!GlobalTranslator || InstallRegKey.empty()) return;
    WriteRegistryInteger(rrLocalMachine, InstallRegKey, "Language",
                         static_cast<int32_t>(GlobalTranslator->GetTranslateIntoLanguage()));
}

THnwlLanguage TCustomInstall::LoadLanguage() {
    const THnwlLanguage Default = GlobalTranslator ? GlobalTranslator->GetTranslateIntoLanguage() : hlUser;
    if (InstallRegKey.empty()) return Default;
    try {
        return static_cast<THnwlLanguage>(
            ReadRegistryInteger(rrLocalMachine, InstallRegKey, "Language", static_cast<int32_t>(Default)));
    } catch (...) {
        return Default;
    }
}

// ---------------------------------------------------------------------------
// The destination over a restart
//
// "DestDir" holds the install's DestDir, "DestDirType" the component name of
// its DestDirType (empty when the destination is a whole path of its own).
// The completion reads the project again, which holds the default
// destination; the pair read back from the record replaces it. A record
// without the pair (written by an older run), or with a value of another
// type or a specifier that is not on the project, leaves the project's.
namespace {
const char* const SDestDirValue = "DestDir";
const char* const SDestDirTypeValue = "DestDirType";

// The specifier of that name, preferring the install's own form.
TCustomPathSpecifier* FindSpecifierByName(const String& Name, TComponent* Owner) {
    TCustomPathSpecifier* Found = nullptr;
    for (int I = 0; PathSpecifierList && I < PathSpecifierList->GetCount(); ++I) {
        TCustomPathSpecifier* S = PathSpecifierList->Items(I);
        if (!S || !SameText(S->GetName(), Name)) continue;
        if (S->GetOwner() == Owner) return S;
        if (!Found) Found = S;
    }
    return Found;
}
}  // namespace

void TCustomInstall::SaveDestination() {
    if (InstallRegKey.empty()) return;
    TCustomPathSpecifier* Type = GetDestDirType();
    if (Type && Type->GetName().empty()) {
        // A specifier without a name cannot be found again: the completion
        // keeps the project's destination, not a stale one.
        auto R = MachineRegistry();
        if (R->OpenKey(InstallRegKey, false)) {
            R->DeleteValue(SDestDirValue);
            R->DeleteValue(SDestDirTypeValue);
        }
        return;
    }
    WriteRegistryString(rrLocalMachine, InstallRegKey, SDestDirTypeValue, Type ? Type->GetName() : String());
    WriteRegistryString(rrLocalMachine, InstallRegKey, SDestDirValue, GetDestDir());
}

void TCustomInstall::LoadDestination() {
    if (InstallRegKey.empty()) return;
    String Dir, TypeName;
    try {
        auto R = MachineRegistry();
        if (!R->OpenKeyReadOnly(InstallRegKey)) return;
        if (R->GetDataType(SDestDirValue) != rdString || R->GetDataType(SDestDirTypeValue) != rdString) return;
        Dir = R->ReadString(SDestDirValue);
        TypeName = Trim(R->ReadString(SDestDirTypeValue));
    } catch (Exception&) {
        return;
    }
    TCustomPathSpecifier* Type = nullptr;
    if (!TypeName.empty()) {
        Type = FindSpecifierByName(TypeName, GetOwner());
        if (!Type) return;
    }
    try {
        SetDestDirType(Type);   // a specifier that does not suit the install raises first
    } catch (Exception&) {
        return;
    }
    SetDestDir(Dir);
}

// ---------------------------------------------------------------------------
// The restart
String TCustomInstall::GetSetupFilePath() {
    if (InLibrary()) return GetModulePath();
    if (FSwitches.Contains(swSelfExtract)) return GetArchivePath();
    if (FUseLoadingProgram) {
        const std::vector<String> Args = SplitCommandLine(InstallCommandLineSource());
        return AddBackslash(FSourceDir) + (Args.size() >= 2 ? Args[1] : String());
    }
    return ExeName();
}

void TCustomInstall::RegisterRunOnce() {
    const String Setup = GetSetupFilePath();
    String Command = "\"" + ExeName() + "\" -r";
    if (FSwitches.Contains(swSelfExtract)) Command += " \"-e" + ExtractFileName(Setup) + "\"";
    Command += " \"-s" + RemoveBackslash(ExtractFilePath(Setup)) + "\"";
    if (FSwitches.Contains(swCleanup)) Command += " -c";
    if (!AddRunOnceEntry("HarnwellUnfinished", Command, true))
        throw IEInstall("Cannot register the install to be run on reboot in the RunOnce key in the registry");
}

void TCustomInstall::FinishAfterReboot() {
    FRunning = true;
    InstallRegKey = FindInstallEntry(false);
    // Without the record there is no work of this setup to complete; the
    // unfinished-business list would only report that it cannot be read.
    if (InstallRegKey.empty())
        throw IEInstall(
            "Cannot complete the installation after the restart: no record of this setup program was found in the "
            "registry");
    if (GlobalTranslator) GlobalTranslator->SetTranslateIntoLanguage(LoadLanguage());
    LoadDestination();
    TObjectPtr<TStringList> List(New<TStringList>());
    ReadUnfinished(List.get());
    ClearUnfinished();
    for (int I = 0; I < List->GetCount(); ++I) {
        const String Entry = List->Get(I);
        const String Name = GetListItem(Entry, 1, ';');
        int Kind = 0;
        if (!TryStrToInt(GetListItem(Entry, 2, ';'), Kind))
            throw IEInstall("There is an invalid entry for the unfinished install list %s", {Entry});
        if (Kind == 1) {
            DeleteFile(Name);
        } else if (Kind == 0) {
            for (int J = 0; InstallContainerList && J < InstallContainerList->GetCount(); ++J) {
                TInstallContainer* Obj = InstallContainerList->Items(J);
                if (SameText(Obj->GetName(), Name)) Obj->FinishAfterReboot();
            }
        }
    }
    EndGoodInstall();
}

// ---------------------------------------------------------------------------
// The ends that the run and the completion share
void TCustomInstall::EndGoodInstall() {
    NotifyGoodInstall();
    CleanupLoadingCopy();
    RemoveInstallEntry();
    if (FRunAutomatic) Shutdown();
    RunFilesAfterInstall();
    FRunning = false;
    ExitCode = ExitInstallCompleted;
}

void TCustomInstall::CleanupLoadingCopy() {
    if (!FUseLoadingProgram || FSwitches.Contains(swDebug) || !FSwitches.Contains(swCleanup) || ::IsDesigning(this))
        return;
    bool Continue = true;
    if (OnBeforeCleanup) OnBeforeCleanup(this, Continue);
    if (!Continue) return;
    const String Dir = GetProgramDir();
    TSearchRec F;
    if (FindFirst(AddBackslash(Dir) + "*.*", faAnyFile, F) == 0) {
        do {
            if (F.Name != "." && F.Name != "..") DeleteFile(AddBackslash(Dir) + F.Name);
        } while (FindNext(F) == 0);
        FindClose(F);
    }
    RemoveDir(Dir);
    if (InLibrary()) return;
    // The empty file that reserves the temporary name goes once the batch
    // file beside it has been written (or could not be).
    const String Reserved = CreateTempFileName(true);
    FCleanupBatchFile = ChangeFileExt(Reserved, ".bat");
    try {
        // Each path in its short form: the command processor splits its
        // arguments at blanks, and "RMDIR /S /Q C:\My Temp\x" would remove
        // "C:\My" with everything under it.
        TObjectPtr<TStringList> Lines(New<TStringList>());
        // The batch file starts while the program is still ending: until
        // its file can be erased, the batch file tries again (for a while),
        // and only then takes the folder away.
        const TOSVerType OS = GetOSVersion();
        for (const std::string& Line :
             EraseWhenFreeLines(BatchPathOf(ExeName()), OS == oswin95 || OS == oswin98 || OS == oswinME,
                                CleanupTries))
            Lines->Add(Line);
        Lines->Add("DELTREE /Y " + BatchPathOf(RemoveBackslash(Dir)));
        // The command interpreter of the NT family has no DELTREE: there
        // the folder goes with RMDIR (which the older one refuses instead).
        Lines->Add("RMDIR /S /Q " + BatchPathOf(RemoveBackslash(Dir)));
        Lines->Add("ERASE " + BatchPathOf(ChangeFileExt(FCleanupBatchFile, ".PIF")));
        Lines->Add("ERASE " + BatchPathOf(FCleanupBatchFile));
        Lines->SaveToFile(FCleanupBatchFile);
    } catch (...) {
        DeleteFile(Reserved);
        throw;
    }
    DeleteFile(Reserved);
    FCleanupBatchPending = true;
}

void TCustomInstall::RunFilesAfterInstall() {
    const bool AfterRestart = FSwitches.Contains(swAfterReboot);
    TObjectPtr<TProgramLauncher> Launcher(New<TProgramLauncher>(nullptr));
    for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
        TCustomInstallFile* File = InstallFileList->Items(I);
        auto Qualifies = [&] {
            return File->GetRunAfterInstall() && File->GetInclude() &&
                   (!AfterRestart || File->GetOS().Contains(GetOSVersion()));
        };
        if (!Qualifies()) continue;
        bool DefaultAction = true;
        if (OnBeforeRunFile) OnBeforeRunFile(this, File, DefaultAction);
        // The handler may have taken the file out of the run.
        if (!DefaultAction || !Qualifies()) continue;
        try {
            Launcher->FileName = File->DestPath();
            Launcher->ShowMode = smNormal;
            Launcher->Parameters = File->GetRunParameters();
            Launcher->Launch();
        } catch (Exception& E) {
            if (!AfterRestart) throw;
            if (Application) Application->ShowException(E);
        }
    }
}
