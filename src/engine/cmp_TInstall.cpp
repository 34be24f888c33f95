#include "cmp_TInstall.h"

#include <windows.h>
#include <cstring>
#include <vector>
#include "Forms.h"
#include "Graphics.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_TProgramLauncher.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"
#include "routines_Components.h"
#include "routines_Strings.h"

// A letter's position here is cast to TInstallSwitch and also indexes the array of values, so the
// string, the enumeration and the eight slots must change together.
const char* const InstallSwitchLetters = "bfderscn";

// This is the raw command line with the program's own name in front. A replacement must supply
// that first item too, because SplitCommandLine drops it unseen.
TCommandLineSource InstallCommandLineSource = [] { return String(GetCommandLineA()); };

namespace {

const char* const SInvalidParameter =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f (Transfer to floppies), "
    "-e (Called by self-extractor), -r (After reboot)";

// Whether the application has been asked to terminate: the request is a
// quit message waiting in the thread's queue until the loop reads it.
bool TerminateRequested() {
    if (Application && Application->GetTerminated()) return true;
    // PM_NOREMOVE leaves the quit message in the queue. Taking it out here would keep the message
    // loop from ever ending.
    MSG Msg;
    return PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The command line
std::vector<String> SplitCommandLine(const String& CommandLine) {
    // Given setup.exe -d "-sC:\My Build", the result is the two items -d and -sC:\My Build: the
    // quotes hold the blank inside the item and are not copied.
    std::vector<String> Items;
    const char* P = CommandLine.c_str();
    for (;;) {
        for (;;) {
            while (*P && static_cast<unsigned char>(*P) <= ' ') ++P;
            // Skipping a pair of quotes can uncover more blanks or another pair, so the outer loop
            // repeats until neither is left. An empty quoted argument therefore yields no item.
            if (P[0] == '"' && P[1] == '"')
                P += 2;
            else
                break;
        }
        if (!*P) break;
        String Item;
        // The cast matters where char is signed: letters above 127 would compare as negative and
        // split a file name like blanks do. The terminating zero also fails this test and ends the
        // item.
        while (static_cast<unsigned char>(*P) > ' ') {
            // Quotes may open in the middle of an item, so -s"C:\My Build" gives the same text as
            // quotes around the whole argument.
            if (*P == '"') {
                ++P;
                while (*P && *P != '"') Item += *P++;
                // An unclosed quote takes the rest of the line. The test keeps P on the
                // terminating zero instead of stepping past it.
                if (*P) ++P;
            } else {
                Item += *P++;
            }
        }
        Items.push_back(Item);
    }
    if (!Items.empty()) Items.erase(Items.begin());   // the program itself
    return Items;
}

void ParseInstallArguments(const std::vector<String>& Arguments, TInstallSwitches& Switches,
                           TParameterContentArray& Values) {
    Switches = TInstallSwitches();
    Values.fill(String());
    for (const String& Arg : Arguments) {
        if (Arg.size() < 2 || (Arg[0] != '-' && Arg[0] != '*')) throw IException(SInvalidParameter, {Arg});
        char Letter = Arg[1];
        if (Letter >= 'A' && Letter <= 'Z') Letter = char(Letter - 'A' + 'a');
        const char* Found = std::strchr(InstallSwitchLetters, Letter);
        if (!Found || Letter == '\0') {
            if (Arg[0] == '-') throw IException(SInvalidParameter, {Arg});
            continue;   // "*TODISK" and the like
        }
        const int Index = static_cast<int>(Found - InstallSwitchLetters);
        // After "*" a switch without a value stands alone: "*FOO" is a word
        // like "*TODISK", not the floppy switch.
        if (Arg[0] == '*' && Arg.size() > 2 && Index != swSelfExtract && Index != swSourceDir) continue;
        Switches.Include(static_cast<TInstallSwitch>(Index));
        Values[Index] = Arg.substr(2);
    }
}

bool AsksForBuild(const std::vector<String>& Arguments) {
    for (const String& Arg : Arguments) {
        TInstallSwitches Switches;
        TParameterContentArray Values;
        try {
            ParseInstallArguments({Arg}, Switches, Values);
        } catch (IException&) {
            continue;
        }
        if (Switches.Contains(swBuild)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Construction and destruction
TCustomInstall::TCustomInstall(TComponent* AOwner) : TInstallRoot(AOwner) {
    FInstallTypes = TInstallTypeSet{itFull};
    FSwitches = TInstallSwitches();
    FSwitchValues.fill(String());
    if (CurrentInstall)
        throw IEInstall("The TInstall component does not currently support the use of 2 TInstall components in the "
                        "same project");
    if (!dynamic_cast<TCustomForm*>(AOwner))
        throw IEInstall("The owner of the TInstall component must be of class TCustomForm or TForm");
    FSavedOnActivate = nullptr;
    FFiresAfterInstallObjects = false;

    FBuildInfo = New<TBuildInfo>();
    FPasswordInfo = New<TPasswordInfo>(this);
    FInformation = New<TInstallInformation>();
    FRegistrationInformation = New<TRegistrationInformation>();
    FWin2KExtendedInformation = New<TControlPanelExtensionInformation>();
    FDialogThemeBitmap = New<TPicture>();
    FPresetupFiles = New<TStringList>();
    HINSTANCE Program = GetModuleHandleA(nullptr);
    if (FindResourceA(Program, "INSTALLTHEME1", MAKEINTRESOURCEA(2) /* RT_BITMAP */)) {
        try {
            FDialogThemeBitmap->GetBitmap()->LoadFromResourceName(Program, "INSTALLTHEME1");
        } catch (Exception&) {
            FDialogThemeBitmap->Clear();   // an unreadable theme leaves the pages without it
        }
    }

    FAutoMaximizeWindow = true;
    FHideMainForm = false;
    FDistributeType = dtTraditional;
    FNoUninstall = false;
    FReboot = false;
    FRunAutomatic = true;
    FUseLoadingProgram = true;
    FDestDir = "\\MyApplication";
    FDescription = "TInstall component";
    // The two specifiers are looked up among the standard ones; a form
    // without them cannot hold an install.
    FDestDirType = StandardPathSpecList->FindByClass<TpsProgramFiles>();
    FArchiveFileType = StandardPathSpecList->FindByClass<TpsMainArchiveFile>();
    FArchiveFile.clear();
    CurrentInstall = this;
    ForgetPathValues();   // the main install's destination is this one's now

    if (::IsDesigning(AOwner)) {
        bool HasTranslator = false;
        for (int I = 0; I < AOwner->GetComponentCount(); ++I)
            if (dynamic_cast<TTranslator*>(AOwner->GetComponent(I))) HasTranslator = true;
        if (!HasTranslator) {
            FDesignTranslator = New<TTranslator>(AOwner);
            SetUniqueComponentName(FDesignTranslator, "MainTranslator");
        }
    } else if (Application) {
        Application->OnException = [this](TObject* Sender, Exception& E) { HandleException(Sender, E); };
        FOwnsExceptionHandler = true;
    }
}

TCustomInstall::~TCustomInstall() {
    // The comparison protects another component that may have claimed the global since
    // BeforeDestruction released it.
    if (CurrentInstall == this) CurrentInstall = nullptr;
    FreeAndNil(FBuildInfo);
    FreeAndNil(FPasswordInfo);
    FreeAndNil(FInformation);
    FreeAndNil(FRegistrationInformation);
    FreeAndNil(FWin2KExtendedInformation);
    FreeAndNil(FDialogThemeBitmap);
    FreeAndNil(FPresetupFiles);
}

void TCustomInstall::BeforeDestruction() {
    if (OnDestroying) OnDestroying(this);
    // The hook refers to this component: a form that outlives it gets its
    // own handler back, or none when it had none.
    if (!::IsDesigning(this) && FMainForm && !FMainForm->IsDestroying() && FHookInstalled &&
        dynamic_cast<TForm*>(FMainForm))
        FMainForm->OnActivate = FSavedOnActivate;
    FHookInstalled = false;
    if (CurrentInstall == this) CurrentInstall = nullptr;
    // The handler captures this component: it must not outlive it.
    if (FOwnsExceptionHandler && Application) Application->OnException = nullptr;
    FOwnsExceptionHandler = false;
    if (FCleanupBatchPending) {
        FCleanupBatchPending = false;
        // The program is ending: a batch file that cannot be started leaves
        // the copy behind, and nothing is left to report it to.
        try {
            // The batch file removes the program's folder, which the loader
            // made this program's current folder: neither the ending program
            // nor the batch file may keep it as theirs. From its own folder
            // it is started by its name alone: nothing of the temporary
            // folder's path ("&", "%PATH%", ...) reaches the command line,
            // which the command processor reads as a command of its own.
            const bool InItsFolder = SetCurrentDir(ExtractFilePath(FCleanupBatchFile));
            TObjectPtr<TProgramLauncher> Launcher(New<TProgramLauncher>(nullptr));
            Launcher->FileName = InItsFolder ? ".\\" + ExtractFileName(FCleanupBatchFile) : FCleanupBatchFile;
            Launcher->ShowMode = smHide;
            Launcher->Parameters.clear();
            Launcher->Launch();
        } catch (Exception&) {
        }
    }
    SetMainForm(nullptr);
    inherited::BeforeDestruction();
}

void TCustomInstall::LaunchProgram(const String& FileName, const String& Parameters) {
    TObjectPtr<TProgramLauncher> Launcher(New<TProgramLauncher>(nullptr));
    Launcher->FileName = FileName;
    Launcher->Parameters = Parameters;
    Launcher->ShowMode = smHide;
    Launcher->Launch();
}

// A main form other than the owner can be destroyed first, so its free notification is requested
// and Notification then clears the pointer. The owner needs none, since it destroys this component
// along with itself. Returning early on the same form avoids registering twice.
void TCustomInstall::SetMainForm(TCustomForm* Form) {
    if (FMainForm == Form) return;
    if (FMainForm && FMainForm != GetOwner()) FMainForm->RemoveFreeNotification(this);
    FMainForm = Form;
    if (FMainForm && FMainForm != GetOwner()) FMainForm->FreeNotification(this);
}

// ---------------------------------------------------------------------------
// Loading and the choice of road
void TCustomInstall::Loaded() {
    inherited::Loaded();
    // The stored list is read into the owned one directly; it drops its
    // blank lines like a list given to the setter.
    for (int I = FPresetupFiles->GetCount() - 1; I >= 0; --I)
        if (Trim(FPresetupFiles->Get(I)).empty()) FPresetupFiles->Delete(I);
    if (!::IsDesigning(this)) {
        ParseCommandLine();
        if (FSwitches.Contains(swDebug) &&
            (!FSwitches.Contains(swSourceDir) || Trim(FSwitchValues[swSourceDir]).empty()))
            throw IEInstall(
                "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d \"-sC:\\My "
                "Build\"");
    }
    FSourceDir = FSwitches.Contains(swSourceDir) ? FSwitchValues[swSourceDir] : GetProgramDir();
    InstallRegKey = FindInstallEntry(false);
    String Local;
    if (ReadLocalFile(Local)) FLocalArchivePath = Local;

    TCustomForm* Main = Application ? Application->GetMainForm() : nullptr;
    if (!Main) Main = dynamic_cast<TCustomForm*>(GetOwner());
    if (!Main && FRunAutomatic)
        throw IEInstall(
            "Application.MainForm is undefined and the TInstall is not on a form. Therefore, therefore the TInstall "
            "can't run the installation automatically");
    SetMainForm(Main);

    if (FInstallTypes.Contains(itDefault))
        SetCurrentInstallType(itDefault);
    else if (FInstallTypes.Contains(itCompact))
        SetCurrentInstallType(itCompact);
    else
        SetCurrentInstallType(itFull);

    if (::IsDesigning(this)) {
        FreeAndNil(FDesignTranslator);
        return;
    }

    // The build, the transfer and the completion after a restart run here,
    // inside the reading of the project; they work on the whole project, so
    // the components stored after the install finish their loading first.
    if (FSwitches.Contains(swBuild) || FSwitches.Contains(swFloppies) || FSwitches.Contains(swAfterReboot))
        FinishOwnersLoading();
    if (FSwitches.Contains(swBuild)) {
        BuildFromBuildInf();
        if (Application) Application->Terminate();
    } else if (FSwitches.Contains(swFloppies)) {
        TransferToFloppies("a:");
        if (Application) Application->Terminate();
    } else if (FSwitches.Contains(swAfterReboot)) {
        FinishAfterReboot();
    } else {
        // Not installed until the run completes: also when the project's own
        // handler ends the program at the first activation, before the run.
        ExitCode = ExitInstallFailed;
        if (FMainForm && dynamic_cast<TForm*>(FMainForm)) {
            FSavedOnActivate = FMainForm->OnActivate;
            FMainForm->OnActivate = [this](TObject* Sender) { FormActivateHook(Sender); };
            FHookInstalled = true;
        }
        if (FHideMainForm && FMainForm) {
            FMainForm->SetLeft(-2 * FMainForm->GetWidth());
            FMainForm->SetTop(-2 * FMainForm->GetHeight());
        }
    }
}

void TCustomInstall::FinishOwnersLoading() {
    TComponent* Owner = GetOwner();
    if (!Owner) return;
    std::vector<TComponent*> Stored;
    for (int I = 0; I < Owner->GetComponentCount(); ++I) Stored.push_back(Owner->GetComponent(I));
    for (TComponent* C : Stored) {
        // A Loaded may free or make components: only those still owned go on.
        if (Owner->Owns(C) && C != this) C->FinishLoading();
    }
}

void TCustomInstall::ParseCommandLine() {
    FSwitches = TInstallSwitches();
    FSwitchValues.fill(String());
    ParseInstallArguments(SplitCommandLine(InstallCommandLineSource()), FSwitches, FSwitchValues);
}

bool TCustomInstall::GetSwitchValue(char Letter, String& Value) const {
    // The letter must be lower case here, unlike on the command line. When false is returned,
    // Value keeps what the caller had in it; true with an empty Value means the switch was given
    // without one.
    const char* Found = Letter ? std::strchr(InstallSwitchLetters, Letter) : nullptr;
    if (!Found) return false;
    const int Index = static_cast<int>(Found - InstallSwitchLetters);
    if (!FSwitches.Contains(static_cast<TInstallSwitch>(Index))) return false;
    Value = FSwitchValues[Index];
    return true;
}

void TCustomInstall::FormActivateHook(TObject* Sender) {
    // A box shown by the project's handler activates the form again when it
    // goes away, before the handler has returned: that activation is not a
    // first one.
    if (FStarted || FInActivateHook) return;
    if (FSavedOnActivate) {
        FInActivateHook = true;
        try {
            FSavedOnActivate(GetOwner());
        } catch (...) {
            FInActivateHook = false;
            throw;
        }
        FInActivateHook = false;
    }
    FStarted = true;
    if (TerminateRequested()) {
        // The project's handler ended the program before the install: the
        // loader's copy goes all the same.
        CleanupLoadingCopy();
        return;
    }
    if (FMainForm && FAutoMaximizeWindow) {
        FMainForm->SetWindowState(wsMaximized);
        FMainForm->Refresh();
    }
    if (!FRunAutomatic) return;
    if (FMainForm && !(GetOwner() && GetOwner()->IsDestroying()) && FSavedOnActivate &&
        dynamic_cast<TForm*>(FMainForm))
        {
        FMainForm->OnActivate = FSavedOnActivate;
        FHookInstalled = false;
    }
    Process();
}

String TCustomInstall::GetModulePath() {
    HMODULE Module = nullptr;
    // The address of this very function identifies the module it is linked into, which may be a
    // library and not the program. The reference count is left unchanged, so there is no handle to
    // release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&TCustomInstall::GetModulePath), &Module);
    char Path[263];
    const DWORD N = GetModuleFileNameA(Module, Path, 262);
    // The returned length builds the string, so a failed call, which returns 0, gives an empty
    // path.
    return String(Path, N);
}

String TCustomInstall::GetProgramDir() const {
    HMODULE Module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&TCustomInstall::GetModulePath), &Module);
    // A null module name stands for the program's executable; any other module holding this code
    // means it runs from a library, and the library's folder counts then. For C:\Setup\install.exe
    // the result is C:\Setup.
    const bool IsLibrary = Module && Module != GetModuleHandleA(nullptr);
    const String File = (IsLibrary || !Application) ? GetModulePath() : Application->GetExeName();
    return RemoveBackslash(ExtractFilePath(File));
}

// ---------------------------------------------------------------------------
// Setters
void TCustomInstall::SetAutoMaximizeWindow(bool Value) {
    FAutoMaximizeWindow = Value;
    // Maximizing and hiding exclude each other, and the one switched on last wins. While the form
    // is being read the rule rests, so the order of the stored properties cannot change their
    // values.
    if (Value && !IsLoading()) FHideMainForm = false;
}

void TCustomInstall::SetHideMainForm(bool Value) {
    FHideMainForm = Value;
    if (Value && !IsLoading()) FAutoMaximizeWindow = false;
}

// The setters copy the contents into the owned object, so pointers handed out by the getters stay
// valid and the caller keeps its own object.
void TCustomInstall::SetBuildInfo(TBuildInfo* Value) { FBuildInfo->Assign(Value); }
void TCustomInstall::SetPasswordInfo(TPasswordInfo* Value) { FPasswordInfo->Assign(Value); }
void TCustomInstall::SetDialogThemeBitmap(TPicture* Value) { FDialogThemeBitmap->Assign(Value); }

void TCustomInstall::SetPresetupFiles(TStrings* Value) {
    if (!Value) {
        FPresetupFiles->Clear();
        return;
    }
    // Deleting from the end keeps the indexes still to be visited valid. The blank lines also
    // disappear from the caller's list, because the deletion happens before the copy.
    for (int I = Value->GetCount() - 1; I >= 0; --I)
        if (Trim(Value->Get(I)).empty()) Value->Delete(I);
    FPresetupFiles->Assign(Value);
}

void TCustomInstall::SetUseLoadingProgram(bool Value) {
    FUseLoadingProgram = Value;
    // Switching the loading program on resets the archive's place to the main archive file with no
    // name of its own. During reading this is skipped, so it does not overwrite stored archive
    // settings.
    if (Value && !IsLoading()) {
        SetArchiveFileType(StandardPathSpecList->FindByClass<TpsMainArchiveFile>());
        SetArchiveFile(String());
    }
}

void TCustomInstall::SetDistributeType(TDistributeType Value) {
    // The checks wait until reading is over, since the net location may be read after this
    // property.
    if (!IsLoading()) {
        if (!::IsDesigning(this)) throw IEInstall("DistributeType can only be set at design-time");
        if (Value != dtTraditional && !GetNetLocation())
            throw IEInstallNetLocNil(
                "Must assign a net location via the NetLocation property before you can set the distribute type");
    }
    FDistributeType = Value;
}

void TCustomInstall::SetNetLocation(TComponent* Value) {
    inherited::SetNetLocation(Value);
    // The install's location serves every file-related object without one.
    InstallNetLocation = dynamic_cast<TCustomNetInstallLocation*>(Value);
    // The field is set directly because SetDistributeType would throw in a running program.
    // Without a location no type but the traditional one may remain.
    if (!Value) FDistributeType = dtTraditional;
}

void TCustomInstall::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Going through the setter also clears the global location and resets the distribution type,
    // so neither refers to the object being removed.
    if (AComponent == GetNetLocation()) SetNetLocation(nullptr);
    // The pointer is dropped without SetMainForm, which would call RemoveFreeNotification on a
    // form that is already going away.
    if (AComponent == FMainForm) FMainForm = nullptr;
}

// ---------------------------------------------------------------------------
// The ends of a run, its passes and its exception handler
void TCustomInstall::NotifyGoodInstall() {
    if (OnBeforeNotifyGoodInstall) OnBeforeNotifyGoodInstall(this);
    // The first broadcast finishes before the second starts, so work done on scAfterGoodInstall
    // can count on the first message having been sent through.
    Broadcast(this, scGoodInstall, nullptr);
    Broadcast(this, scAfterGoodInstall, nullptr);
    if (OnAfterNotifyGoodInstall) OnAfterNotifyGoodInstall(this);
}

void TCustomInstall::NotifyBadInstall() {
    if (OnBeforeNotifyBadInstall) OnBeforeNotifyBadInstall(this);
    Broadcast(this, scBadInstall, nullptr);
    Broadcast(this, scAfterBadInstall, nullptr);
    if (OnAfterNotifyBadInstall) OnAfterNotifyBadInstall(this);
}

void TCustomInstall::Shutdown() {
    // The answer starts as true, so a project without a handler, or one whose handler leaves it
    // alone, ends the program.
    bool QuitOut = true;
    if (OnBeforeShutdown) OnBeforeShutdown(this, QuitOut);
    if (QuitOut && Application) Application->Terminate();
}

bool TCustomInstall::QueryUserAbort() {
    bool QuitOut = true;
    if (OnUserAbort) OnUserAbort(this, QuitOut);
    return QuitOut;
}

void TCustomInstall::InstallObjectsOfOrder(int Order, const String& Text) {
    const int Count = InstallContainerList ? InstallContainerList->GetCount() : 0;
    bool Posted = false;
    try {
        // The count is taken once, so objects appended during the pass wait for a later one. The
        // second test keeps the index in range when processing removes objects.
        for (int I = 0; I < Count && I < InstallContainerList->GetCount(); ++I) {
            TInstallContainer* Obj = InstallContainerList->Items(I);
            if (Obj->RegisteredType() != Order) continue;
            // The text appears with the first object of this type, so a pass that finds none shows
            // nothing.
            if (!Posted && !Trim(Text).empty()) {
                PostStatusMessage(Text);
                Posted = true;
            }
            Obj->Process();
        }
    } catch (...) {
        // A posted message is ended on this path too; otherwise it would stay after a failed pass.
        if (Posted) EndStatusMessage();
        throw;
    }
    if (Posted) EndStatusMessage();
}

void TCustomInstall::HandleException(TObject* Sender, Exception& E) {
    if (!FRunning) {
        if (Application) Application->ShowException(E);
        return;
    }
    FRunning = false;
    FAborted = true;
    const bool Cancelled = dynamic_cast<EAIUserAbort*>(&E) != nullptr;
    ExitCode = Cancelled ? ExitInstallCancelled : ExitInstallFailed;
    try {
        if (Cancelled) {
            NotifyBadInstall();
            CleanupLoadingCopy();
            RemoveInstallEntry();
            if (FRunAutomatic) Shutdown();
        } else {
            // The loader's copy goes as after a user abort; the record stays.
            NotifyBadInstall();
            if (Application) Application->ShowException(E);
            CleanupLoadingCopy();
            Shutdown();
        }
    } catch (...) {
        if (FRunAutomatic && Application) Application->Terminate();
    }
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TCustomInstall) {}

KIT_REGISTER_CLASS(TInstall) {
    using C = TCustomInstall;
    // Where a default is given as the last argument it equals the value set by the constructor,
    // here true; the two must be changed together.
    R.Prop("AutoMaximizeWindow", &C::GetAutoMaximizeWindow, &C::SetAutoMaximizeWindow, true);
    R.Prop("BuildInfo", &C::GetBuildInfo, &C::SetBuildInfo);
    R.Prop("DestDir", &C::GetDestDir, &C::SetDestDir).NoDefault();
    R.Prop("DestDirType", &C::GetDestDirType, &C::SetDestDirType);
    R.Prop("DialogThemeBitmap", &C::GetDialogThemeBitmap, &C::SetDialogThemeBitmap);
    R.Prop("DistributeType", &C::GetDistributeType, &C::SetDistributeType, dtTraditional);
    R.Prop("HideMainForm", &C::GetHideMainForm, &C::SetHideMainForm);
    R.Prop("Information", &C::GetInformation, &C::SetInformation);
    R.Prop("win2KExtendedInformation", &C::GetWin2KExtendedInformation, &C::SetWin2KExtendedInformation);
    R.Prop("InstallTypes", &C::GetInstallTypes, &C::SetInstallTypes, TInstallTypeSet{itFull});
    R.Prop("NetLocation", &C::GetNetLocation, &C::SetNetLocation);
    R.Prop("NoUninstall", &C::GetNoUninstall, &C::SetNoUninstall, false);
    R.Prop("PresetupFiles", &C::GetPresetupFiles, &C::SetPresetupFiles);
    R.Prop("Reboot", &C::GetReboot, &C::SetReboot);
    R.Prop("RunAutomatic", &C::GetRunAutomatic, &C::SetRunAutomatic, true);
    R.Prop("UseLoadingProgram", &C::GetUseLoadingProgram, &C::SetUseLoadingProgram);
    R.Prop("PasswordInfo", &C::GetPasswordInfo, &C::SetPasswordInfo);

    // Events are registered by their member alone, without getter or setter. Those the class lists
    // as unpublished have no entry here and are assigned from code.
    R.Prop("OnAfterInitialized", &C::OnAfterInitialized);
    R.Prop("OnAfterInstallObjects", &C::OnAfterInstallObjects);
    R.Prop("OnAfterNotifyBadInstall", &C::OnAfterNotifyBadInstall);
    R.Prop("OnBeforeNotifyBadInstall", &C::OnBeforeNotifyBadInstall);
    R.Prop("OnAfterNotifyGoodInstall", &C::OnAfterNotifyGoodInstall);
    R.Prop("OnBeforeNotifyGoodInstall", &C::OnBeforeNotifyGoodInstall);
    R.Prop("OnAfterReadArchiveInfo", &C::OnAfterReadArchiveInfo);
    R.Prop("OnBeforeReadArchiveInfo", &C::OnBeforeReadArchiveInfo);
    R.Prop("OnBeforeInstallObjects", &C::OnBeforeInstallObjects);
    R.Prop("OnBeforeReboot", &C::OnBeforeReboot);
    R.Prop("OnBeforeRunFile", &C::OnBeforeRunFile);
    R.Prop("OnBeforeShutdown", &C::OnBeforeShutdown);
    R.Prop("OnBeforeCleanup", &C::OnBeforeCleanup);
    R.Prop("OnFailedReboot", &C::OnFailedReboot);
    R.Prop("OnNewDisk", &C::OnNewDisk);
    R.Prop("OnReplacing", &C::OnReplacing);
    R.Prop("OnStatus", &C::OnStatus);
    R.Prop("OnUserAbort", &C::OnUserAbort);
}
