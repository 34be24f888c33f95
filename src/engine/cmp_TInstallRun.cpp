// The install run: the record brought up to date, the archive information,
// the wizard before the install, the install's own objects, the retry of
// failed ActiveX registrations, the fixed passes over the other install
// objects, and then the restart of Windows or the successful end.
#include <windows.h>
#include <cstring>
#include <vector>
#include "Dialogs.h"
#include "Forms.h"
#include "Streams.h"
#include "cmp_TInstall.h"
#include "cmp_TInstallContainerNet.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_PathText.h"
#include "routines_Strings.h"
#include "uFileList.h"

namespace {

const char* const SNoLoaderPath =
    "The path of the loading program was not passed correctly. If you are running your install project in the IDE, "
    "then you need to add two command line parameters. In Run | Parameters | \"Run Parameters\", type in: -d "
    "\"-sBUILDPATH\" where BUILDPATH is the path into which you built the distributables. Example: -d \"-sC:\\My "
    "Build\".";

// The %s takes the path of the temporary copy, not the remote name. ReadRemoteFileList uses this
// text for a missing count, for too few bytes after it and for a failed parse.
const char* const SShortFileList = "Cannot read the remote list of files: %s";

// The passes after the install's own objects, in their fixed order.
const struct {
    // The rows run from top to bottom, not by number: 8000 comes before 4000, and 9052 before
    // 9050. Sorting the table would change the install order.
    int Order;
    const char* Text;
} InstallPasses[] = {
    {2750, "Installing ODBC drivers..."},
    {2875, "Installing ODBC sources..."},
    {3000, "Installing Borland Database Engine aliases..."},
    {7000, "Installing shell links..."},
    {8000, "Installing shell links..."},
    {4000, "Installing INI files..."},
    {8500, "Installing registry keys..."},
    {8700, ""},
    {9052, ""},
    {9050, ""},
    {9054, ""},
};

// A destination given as a whole path (the destination page's typed text)
// in its full, plain form, before anything is installed into it or logged
// under it: "C:/Apps/x/../Q\" becomes "C:\Apps\Q" (a drive's root "C:").
// What is not a full path stays as it was.
void UsePlainDestination(TCustomInstall* Install) {
    if (Install->GetDestDirType()) return;
    String Plain;
    if (PlainPath(Trim(Install->GetDestDir()), Plain)) Install->SetDestDir(RemoveBackslash(Plain));
}

// Windows NT and its successors refuse a restart through ExitWindowsEx unless this privilege is
// enabled in the process token, so RebootWindows calls this first on those systems and requests
// nothing when it returns false.
bool EnableShutdownPrivilege() {
    HANDLE Token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &Token)) return false;
    TOKEN_PRIVILEGES Privileges = {};
    bool Done = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &Privileges.Privileges[0].Luid) != 0;
    if (Done) {
        Privileges.PrivilegeCount = 1;
        Privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges succeeds also when it enabled nothing; the
        // last error tells.
        SetLastError(ERROR_SUCCESS);
        Done = AdjustTokenPrivileges(Token, FALSE, &Privileges, 0, nullptr, nullptr) != 0 &&
               GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(Token);
    return Done;
}

}  // namespace

// RebootWindows asks for the version, the privilege and the restart only through this table, so
// replacing an entry changes what it does without touching its logic.
TRestartCalls RestartCalls = {
    [] { return GetOSVersion(); },
    [] { return EnableShutdownPrivilege(); },
    [](unsigned Flags) { return ExitWindowsEx(Flags, 0) != 0; },
};

// ---------------------------------------------------------------------------
void TCustomInstall::Process() {
    FAborted = false;
    InstallStartTime = Now();
    RaiseActiveXErrors = false;
    if (FailedActiveXList) FailedActiveXList->Clear();
    FUnfinishedCount = 0;
    FCleanupBatchPending = false;
    FRunning = true;

    if (FUseLoadingProgram && !FSwitches.Contains(swSourceDir)) throw IEInstall(SNoLoaderPath);
    InstallRegKey = FindInstallEntry(true);
    ClearUnfinished();
    if (FSwitches.Contains(swSelfExtract)) ApplySelfExtractOffset();
    ReadInfoFromArchive();

    if (OnAfterInitialized) OnAfterInitialized(this);
    Broadcast(this, scInitialized, nullptr);
    Broadcast(this, scBeforeInstall, nullptr);
    if (FAborted) return;
    UsePlainDestination(this);

    auto AfterInstallObjects = [this] {
        if (OnAfterInstallObjects) OnAfterInstallObjects(this, SharedCompressor && SharedCompressor->GetAbort());
    };
    try {
        // Within the stage each path specifier's path is resolved once.
        TPathValuesHold Paths;
        inherited::Process();
        std::vector<TCustomInstallFile*> Failed;
        for (int I = 0; FailedActiveXList && I < FailedActiveXList->GetCount(); ++I)
            Failed.push_back(FailedActiveXList->Items(I));
        for (TCustomInstallFile* File : Failed) File->RegisterActiveX();
        for (const auto& Pass : InstallPasses) InstallObjectsOfOrder(Pass.Order, Pass.Text);
    } catch (...) {
        // The exception that ended the stage is the one reported.
        try {
            AfterInstallObjects();
        } catch (...) {
        }
        throw;
    }
    AfterInstallObjects();

    if (FUnfinishedCount > 0 || FReboot) RegisterRunOnce();
    const bool RestartWasPending = FReboot;
    if (FReboot) {
        SaveLanguage();
        SaveDestination();
        Broadcast(this, scReboot, nullptr);
        if (FReboot && OnBeforeReboot) OnBeforeReboot(this, FReboot);
        if (FReboot) {
            RebootWindows();
            if (Application) Application->Terminate();
        }
    }
    if (RestartWasPending) {
        // The record stays for the completion after the restart.
        ExitCode = ExitRestartPending;
        if (Application) Application->Terminate();
        return;
    }
    EndGoodInstall();
}

// ---------------------------------------------------------------------------
void TCustomInstall::ReadInfoFromArchive() {
    // The flag is set only after a complete reading, so later calls return at once, while a call
    // that failed can be repeated.
    if (FArchiveInfoRead) return;
    if (OnBeforeReadArchiveInfo) OnBeforeReadArchiveInfo(this);
    Broadcast(this, scBeforeReadArchiveInfo, nullptr);
    // The main form shows the hourglass, and the status text stands, until
    // the reading ends, also when it fails.
    const TCursor SavedCursor = FMainForm ? FMainForm->GetCursor() : crDefault;
    if (FMainForm) FMainForm->SetCursor(crHourGlass);
    try {
        PostStatusMessage("Reading file information...");
        try {
            inherited::ReadInfoFromArchive();
            if (FDistributeType != dtTraditional) {
                // The digests that every downloaded archive is checked
                // against come with the program, before anything is fetched.
                ReadNetArchiveDigests(GetProgramDir());
                ReadRemoteFileList();
            }
        } catch (...) {
            try {
                EndStatusMessage();
            } catch (...) {
                // the failure of the reading is the one reported
            }
            throw;
        }
        // This stands outside the inner try: if the call itself fails it is not repeated, and the
        // outer catch still restores the cursor.
        EndStatusMessage();
    } catch (...) {
        if (FMainForm) FMainForm->SetCursor(SavedCursor);
        throw;
    }
    if (FMainForm) FMainForm->SetCursor(SavedCursor);
    FArchiveInfoRead = true;
    if (OnAfterReadArchiveInfo) OnAfterReadArchiveInfo(this);
    Broadcast(this, scAfterReadArchiveInfo, nullptr);
}

void TCustomInstall::ReadRemoteFileList() {
    // The cast gives null both when no location is assigned and when the object is of another
    // class; both cases end in the same exception.
    auto* Location = dynamic_cast<TCustomNetInstallLocation*>(GetNetLocation());
    if (!Location)
        throw IEInstallNetLocNil(
            "Must assign a net location via the NetLocation property before you can set the distribute type");
    const String ListFile = CreateTempFileName(true);
    try {
        Location->DownloadFile("filelist.lst", ListFile);
        // Only the bytes that the count asks for are read, and only when the
        // file holds them: a damaged count takes no memory.
        std::vector<uint8_t> Data(4);
        {
            // The enclosing block closes the stream before DeleteFile is reached, on the exception
            // path too. Windows would refuse to delete a file still held open this way.
            TFileStream Stream(ListFile, fmOpenRead | fmShareDenyNone);
            if (Stream.Read(Data.data(), 4) != 4) throw IEInstall(SShortFileList, {ListFile});
            int32_t Count = 0;
            std::memcpy(&Count, Data.data(), 4);
            // The 64-bit arithmetic keeps a huge count from wrapping. A negative count is treated
            // as 0, so Needed is 4, Rest is 0 and ParseFileList returns no entries. With a count
            // of 3, Needed is 4 plus three records.
            const int64_t Needed = 4 + int64_t(Count > 0 ? Count : 0) * int64_t(FileListRecordSize);
            if (Needed > Stream.GetSize() || Needed > INT32_MAX) throw IEInstall(SShortFileList, {ListFile});
            Data.resize(static_cast<size_t>(Needed));
            const int32_t Rest = static_cast<int32_t>(Needed - 4);
            if (Rest > 0 && Stream.Read(Data.data() + 4, Rest) != Rest) throw IEInstall(SShortFileList, {ListFile});
        }
        std::vector<TFileListEntry> Entries;
        try {
            Entries = ParseFileList(Data.data(), Data.size());
        } catch (EFileListTruncated&) {
            throw IEInstall(SShortFileList, {ListFile});
        }
        for (const TFileListEntry& Entry : Entries) {
            // The first file whose name matches, ignoring case, takes the values and ends the
            // search. An entry without a match is skipped, and a later entry of the same name
            // overwrites the values of an earlier one.
            for (int I = 0; InstallFileList && I < InstallFileList->GetCount(); ++I) {
                TCustomInstallFile* File = InstallFileList->Items(I);
                if (!SameText(File->GetName(), Entry.Name)) continue;
                File->SetSize(Entry.Size);
                File->SetDate(Entry.Date);
                File->SetVersion(Entry.Version);
                break;
            }
        }
    } catch (...) {
        DeleteFile(ListFile);
        throw;
    }
    DeleteFile(ListFile);
}

// ---------------------------------------------------------------------------
void TCustomInstall::ApplySelfExtractOffset() {
    TSelfExtractInfo Info;
    ReadSelfExtractInfo(GetArchivePath(), Info);
    if (SharedCompressor) SharedCompressor->SetOffset(Info.FilesStart);
}

void TCustomInstall::RebootWindows() {
    bool Done = false;
    try {
        switch (RestartCalls.OSVersion()) {
            case oswin95:
            case oswin98:
            case oswinME:
                Done = RestartCalls.RequestRestart(EWX_REBOOT);
                break;
            case oswinNT:
            case oswin2K:
            case oswinXP:
                Done = RestartCalls.EnableShutdownPrivilege() && RestartCalls.RequestRestart(EWX_REBOOT);
                break;
            // An unlisted version counts as a failure: no restart is requested, and control goes
            // on to OnFailedReboot or the message.
            default:
                Done = false;
        }
    } catch (Exception&) {
        Done = false;   // a Windows that does not tell its version is not restarted
    }
    if (Done) return;
    if (OnFailedReboot)
        OnFailedReboot(this);
    else
        ShowMessage(TranslateKitText("Could not reboot windows. Please manually reboot windows."));
}
