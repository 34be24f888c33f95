// The install component: the root of the install-object tree and the engine
// of the program. Exactly one exists, on the project's main form. When the
// stored form has been read, Loaded reads the command line and takes one of
// four roads: build of the distributables (-b), transfer to floppies (-f),
// completion after a restart (-r), or the normal install, which starts on
// the main form's first activation.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include "Classes.h"
#include "TypInfo.h"
#include "cmp_THnwlCompress.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TInstallInformation.h"
#include "cmp_TPathSpecifier.h"
#include "cmp_TTranslator.h"
#include "uSelfExtractLayout.h"

class TCustomForm;
class TPicture;
class TTranslator;
class TCustomInstall;

// Finds the kit's folder for the build: the first folder of the development
// environment's library search path that holds the marker file.
class HarnwellInfo {
public:
    // The registry places of the development environment's settings.
    static String SearchPathKey;   // under HKEY_CURRENT_USER, value "Search Path"
    static String RootDirKey;      // under HKEY_LOCAL_MACHINE, value "RootDir"
    // Folder := the kit's folder without trailing backslash, or empty;
    // IENoHarnwellPath when it is not found and RaiseIfMissing is set.
    static void GetKitDirectory(bool RaiseIfMissing, String& Folder);
};

// The command-line switches, in the order b, f, d, e, r, s, c, n.
KIT_ENUM(TInstallSwitch, swBuild, swFloppies, swDebug, swSelfExtract, swAfterReboot, swSourceDir, swCleanup,
         swDiscardUnfinished)
using TInstallSwitches = TSet<TInstallSwitch>;
// The value of each switch, indexed like the switches.
using TParameterContentArray = std::array<String, 8>;
// The switch letters, indexed like TInstallSwitch: "bfderscn".
extern const char* const InstallSwitchLetters;

// The program's arguments as the run-time library splits a command line:
// blanks (and control characters) separate arguments, double quotes group
// blanks into an argument and are dropped; leading pairs of quotes ("") of
// an argument are skipped. The first item, the program itself, is left out.
std::vector<String> SplitCommandLine(const String& CommandLine);

// Fills Switches and Values from the arguments. An argument shorter than two
// characters, one that begins with neither "-" nor "*", or one with another
// letter after "-" raises IException "Invalid parameter <...>. Valid command
// line parameters are: ..."; another letter after "*" is ignored, and so is
// a word after "*" (such as "*TODISK" or "*FOO") that begins with the letter
// of a switch without a value: after "*" only e and s take the rest of the
// argument. A later argument of the same letter replaces the earlier value.
void ParseInstallArguments(const std::vector<String>& Arguments, TInstallSwitches& Switches,
                           TParameterContentArray& Values);

// Whether one of the arguments, taken alone, asks for the build (the b
// switch), also when another argument is malformed.
bool AsksForBuild(const std::vector<String>& Arguments);

// The program's exit status (ExitCode) as the install road leaves it: 0 only
// when the install completed (also by the completion after a restart); the
// install waiting for a restart of Windows to complete; the user's Cancel;
// and any other end, a failure or a program that ended before its install
// ran (the project's check at the first activation). The build and the
// transfer to floppies end with 0, or with 1 when they failed.
inline constexpr int ExitInstallCompleted = 0;
inline constexpr int ExitInstallFailed = 1;
inline constexpr int ExitInstallCancelled = 2;
inline constexpr int ExitRestartPending = 3;

// Where the install component reads its command line: the program's own
// unless replaced (the tests give theirs).
using TCommandLineSource = std::function<String()>;
extern TCommandLineSource InstallCommandLineSource;

using TRebootWindowsEvent = std::function<void(TCustomInstall* Install, bool& Continue)>;
using TBeforeRunFileEvent =
    std::function<void(TCustomInstall* Install, TCustomInstallFile* FileToRun, bool& DefaultAction)>;
using TUserAbortEvent = std::function<void(TCustomInstall* Install, bool& QuitOut)>;
using TCleanupEvent = std::function<void(TCustomInstall* Install, bool& Continue)>;

// The platform calls behind the restart of Windows: the classification of
// the running Windows, enabling the shutdown privilege of the process, and
// the request to restart (ExitWindowsEx with the flags). Tests replace
// them, since a real restart request ends the session.
struct TRestartCalls {
    std::function<TOSVerType()> OSVersion;
    std::function<bool()> EnableShutdownPrivilege;
    std::function<bool(unsigned Flags)> RequestRestart;
};
extern TRestartCalls RestartCalls;

// ---------------------------------------------------------------------------
class TCustomInstall : public TInstallRoot, public TInstallSourceInfo {
    KIT_CLASS(TCustomInstall, TInstallRoot)
public:
    // Owner must be a form; a second install component is refused.
    explicit TCustomInstall(TComponent* AOwner);
    ~TCustomInstall() override;
    void BeforeDestruction() override;

    // --- added virtual operations ---
    virtual void RemoveInstallEntry();
    virtual void NotifyBadInstall();
    virtual void NotifyGoodInstall();
    // The per-setup record of this setup file, created when Create is set;
    // empty when there is none.
    virtual String FindInstallEntry(bool Create);
    // One pass of the run over the install objects of one registered type.
    virtual void InstallObjectsOfOrder(int Order, const String& Text);
    // Fills the switches and their values from the program's arguments.
    virtual void ParseCommandLine();
    virtual void RunFilesAfterInstall();
    virtual void SetAutoMaximizeWindow(bool Value);
    virtual void SetBuildInfo(TBuildInfo* Value);
    virtual void SetPasswordInfo(TPasswordInfo* Value);
    virtual void SetDialogThemeBitmap(TPicture* Value);
    virtual void SetDistributeType(TDistributeType Value);
    virtual void SetHideMainForm(bool Value);
    virtual void SetPresetupFiles(TStrings* Value);
    virtual void SetUseLoadingProgram(bool Value);
    virtual void RegisterRunOnce();
    // The application's exception handler.
    virtual void HandleException(TObject* Sender, Exception& E);
    // Builds the distributables into Dir from the install program ExeName.
    // A build that fails once it has begun to write removes the set from
    // Dir (RemoveUnfinishedSet) and says so after its own message.
    virtual void Build(const String& ExeName, const String& Dir, bool StandAlone);
    void BuildSet(const String& ExeName, const String& Dir, bool StandAlone, bool& Writing);
    void RemoveUnfinishedSet(const String& Dir, const std::vector<String>& Archives);
    // Refuses a file of the install or a presetup file whose name is not a
    // file's (a device such as COM1, NUL.txt): IEInstall naming it.
    void RefuseDeviceNames();
    // After the archives were built: refuses two files of one archive with
    // one UniqueID, IEInstall naming both.
    void RefuseSharedFileIDs();
    virtual void CleanupLoadingCopy();
    virtual void PrepareSetupProgram(const String& Dir, const String& ExeName);
    // "setup.1" in Dir: the install program, then the presetup files.
    virtual void CreateSetupArchive(const String& Dir, const String& ExeName);
    // "filelist.lst" of a net distribution, in the net root folder.
    virtual void WriteFileList();
    void AppendSelfExtractor(const String& SetupExe, const String& Setup1, const String& Files1);
    static void AppendNotSelfExtractRecord(const String& FileName);
    static void ReadSelfExtractInfo(const String& FileName, TSelfExtractInfo& Info);
    // The language of the global translator, kept in the record over a restart.
    virtual void SaveLanguage();
    virtual THnwlLanguage LoadLanguage();
    // The install's destination (folder and specifier), which the wizard
    // may have changed, kept in the record over a restart so that the
    // completion finds the files where they were put.
    virtual void SaveDestination();
    virtual void LoadDestination();
    // The setup program's file: the self-extracting setup, or the program.
    virtual String GetSetupFilePath();
    virtual void ReadUnfinished(TStrings* List);
    // Asked by the wizard pages' and the copy form's Cancel.
    virtual bool QueryUserAbort();
    virtual void ClearUnfinished();
    virtual void AddUnfinished(const String& Name, int Kind);

    // --- overrides ---
    void Process() override;            // the install run
    void FinishAfterReboot() override;  // the completion after a restart
    void SetNetLocation(TComponent* Value) override;
    void Compress(TCompressOptions Options) override;
    // Reads the archive information, once per program; for a net
    // distribution also the remote file list.
    void ReadInfoFromArchive() override;
    // The shared compressor reads "files.1" inside the self-extracting setup.
    virtual void ApplySelfExtractOffset();
    // Restarts Windows; a failure fires OnFailedReboot or shows a message.
    virtual void RebootWindows();
    bool HasUndownloadedNetFiles() override { return inherited::HasUndownloadedNetFiles(); }

    // The roads of Loaded.
    virtual void BuildFromBuildInf();
    virtual void TransferToFloppies(const String& Drive);
    // The shared compressor's events while the archive goes onto the disks.
    void TransferNewDiskHandler(THnwlCompress* Sender, int DiskNumber, String& Path);
    void TransferStatusHandler(THnwlCompress* Sender, const TlzhFileStats& FileStats);

    // The main form's activation handler on the normal road.
    void FormActivateHook(TObject* Sender);
    // Asks the application to terminate unless OnBeforeShutdown vetoes it.
    void Shutdown();
    // The program's folder without trailing backslash.
    virtual String GetProgramDir() const;
    // The full file name of the module that holds the component.
    static String GetModulePath();

    // --- TInstallRoot and TInstallSourceInfo ---
    bool GetRunning() const override { return FRunning; }
    TDistributeType GetDistributeType() const override { return FDistributeType; }
    String GetProductName() const override { return FInformation->ProductName; }
    String GetSourceDir() const override { return FSourceDir; }
    bool GetSwitchValue(char Letter, String& Value) const override;
    void LaunchProgram(const String& FileName, const String& Parameters) override;

    // --- properties ---
    bool GetAutoMaximizeWindow() const { return FAutoMaximizeWindow; }
    TBuildInfo* GetBuildInfo() const { return FBuildInfo; }
    TPicture* GetDialogThemeBitmap() const { return FDialogThemeBitmap; }
    bool GetHideMainForm() const { return FHideMainForm; }
    TInstallInformation* GetInformation() const { return FInformation; }
    void SetInformation(TInstallInformation* Value) { FInformation->Assign(Value); }
    TControlPanelExtensionInformation* GetWin2KExtendedInformation() const { return FWin2KExtendedInformation; }
    void SetWin2KExtendedInformation(TControlPanelExtensionInformation* Value) {
        FWin2KExtendedInformation->Assign(Value);
    }
    TRegistrationInformation* GetRegistrationInformation() const { return FRegistrationInformation; }
    bool GetNoUninstall() const { return FNoUninstall; }
    void SetNoUninstall(bool Value) { FNoUninstall = Value; }
    TStrings* GetPresetupFiles() const { return FPresetupFiles; }
    bool GetReboot() const { return FReboot; }
    void SetReboot(bool Value) { FReboot = Value; }
    bool GetRunAutomatic() const { return FRunAutomatic; }
    void SetRunAutomatic(bool Value) { FRunAutomatic = Value; }
    bool GetUseLoadingProgram() const { return FUseLoadingProgram; }
    TPasswordInfo* GetPasswordInfo() const { return FPasswordInfo; }
    TCustomForm* GetMainForm() const { return FMainForm; }

    // --- published events ---
    TNotifyEvent OnAfterInitialized;
    TNotifyEvent OnAfterNotifyBadInstall;
    TNotifyEvent OnBeforeNotifyBadInstall;
    TNotifyEvent OnAfterNotifyGoodInstall;
    TNotifyEvent OnBeforeNotifyGoodInstall;
    TNotifyEvent OnAfterReadArchiveInfo;
    TNotifyEvent OnBeforeReadArchiveInfo;
    TRebootWindowsEvent OnBeforeReboot;
    TBeforeRunFileEvent OnBeforeRunFile;
    TUserAbortEvent OnBeforeShutdown;
    TCleanupEvent OnBeforeCleanup;
    TNotifyEvent OnFailedReboot;
    TUserAbortEvent OnUserAbort;
    // --- unpublished events ---
    TNotifyEvent OnDestroying;
    TNotifyEvent OnBeforeCopyInstallProgram;
    TNotifyEvent OnAfterCopyInstallProgram;
    TNotifyEvent OnBeforeCreateSetupArchive;
    TNotifyEvent OnAfterCreateSetupArchive;
    TNotifyEvent OnBeforeBuildArchives;
    TNotifyEvent OnAfterBuildArchives;
    TNotifyEvent OnBeforeCreateSelfExtractor;
    TNotifyEvent OnAfterCreateSelfExtractor;
    TlzhFileStatsEvent OnTransferStatus;

    // --- state ---
    TInstallSwitches FSwitches;
    TParameterContentArray FSwitchValues;
    String FSourceDir;
    TCustomForm* FMainForm = nullptr;
    TNotifyEvent FSavedOnActivate;
    bool FStarted = false;
    bool FInActivateHook = false;   // the project's handler is running (a box it shows reactivates the form)
    bool FRunning = false;
    bool FAborted = false;
    int FUnfinishedCount = 0;
    String FCleanupBatchFile;
    bool FCleanupBatchPending = false;

protected:
    void Loaded() override;
    // Finishes the loading of the owner's other components still loading.
    void FinishOwnersLoading();
    void Notification(TComponent* AComponent, TOperation Operation) override;

    bool FAutoMaximizeWindow = true;
    TBuildInfo* FBuildInfo = nullptr;
    TPasswordInfo* FPasswordInfo = nullptr;
    TInstallInformation* FInformation = nullptr;
    TRegistrationInformation* FRegistrationInformation = nullptr;
    TControlPanelExtensionInformation* FWin2KExtendedInformation = nullptr;
    TPicture* FDialogThemeBitmap = nullptr;
    TStringList* FPresetupFiles = nullptr;
    TDistributeType FDistributeType = dtTraditional;
    bool FHideMainForm = false;
    bool FNoUninstall = false;
    bool FReboot = false;
    bool FRunAutomatic = true;
    bool FUseLoadingProgram = true;

private:
    void SetMainForm(TCustomForm* Form);
    // "filelist.lst" of a net distribution: the files take its sizes, dates
    // and versions.
    void ReadRemoteFileList();
    // The end of a run or of the completion after the restart that went
    // well: the good news, the loader's copy and the record gone, the
    // program closed when it runs unattended, the files to run started.
    void EndGoodInstall();
    bool FArchiveInfoRead = false;
    bool FOwnsExceptionHandler = false;
    bool FHookInstalled = false;   // FormActivateHook stands in the main form's OnActivate
    TTranslator* FDesignTranslator = nullptr;
};

// The class the project places on its form; it publishes the properties.
class TInstall : public TCustomInstall {
    KIT_CLASS(TInstall, TCustomInstall)
public:
    using TCustomInstall::TCustomInstall;
};
