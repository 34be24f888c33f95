// The transfer of a self-extracting setup onto floppy disks (the f switch):
// the loader part as "setup.exe" with a plain record, "setup.1" whole, and
// "files.1" split over as many disks as it needs.
#include <windows.h>
#include <memory>
#include <vector>
#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Streams.h"
#include "cmp_TInstall.h"
#include "exceptions_Harnwell.h"
#include "routines_Strings.h"

namespace {

// Handles waiting window messages, so the window stays alive during long copies.
void Pump() {
    if (Application) Application->ProcessMessages();
}

}  // namespace

void TCustomInstall::TransferToFloppies(const String& Drive) {
    if (Screen) Screen->SetCursor(crHourGlass);
    Pump();
    try {
        if (!FSwitches.Contains(swSelfExtract))
            throw IEInstall(
                "Sorry... You can only transfer this installation to floppies through the self-extracting file. Usage "
                "example: setup.exe *TODISK");
        const String SourcePath = GetArchivePath();
        TSelfExtractInfo Info;
        ReadSelfExtractInfo(SourcePath, Info);
        PostStatusMessage("Transferring this installation to floppies. Please wait...");
        try {
            TFileStream Source(SourcePath, fmOpenRead | fmShareDenyNone);
            std::vector<char> Buffer(8192);

            const String SetupExe = AddBackslash(Drive) + "setup.exe";
            // A drive that is not there, or holds no disk, is not a full one.
            if (!DirectoryExists(AddBackslash(Drive)))
                throw IEInstall("Cannot create setup.exe on the A drive. The A drive is missing or holds no disk");
            {
                int64_t Copied = 0;
                try {
                    TFileStream Target(SetupExe, fmCreate);
                    Source.Seek(0, soBeginning);
                    while (Copied < Info.SetupStart) {
                        const int32_t Want = int32_t(std::min<int64_t>(Info.SetupStart - Copied, int64_t(Buffer.size())));
                        const int32_t Got = Source.Read(Buffer.data(), Want);
                        if (Got <= 0) break;
                        const int32_t Put = Target.Write(Buffer.data(), Got);
                        Copied += std::max(Put, 0);
                        if (Put != Got) break;
                        Pump();
                    }
                } catch (EStreamError&) {
                }
                if (Copied < Info.SetupStart)
                    throw IEInstall("Cannot create setup.exe on the A drive. Probably not enough room");
            }
            AppendNotSelfExtractRecord(SetupExe);

            {
                const char* const SNoRoom = "Cannot create setup.1 on the A drive. Probably not enough room";
                std::unique_ptr<TFileStream> Target;
                try {
                    Target = std::make_unique<TFileStream>(AddBackslash(Drive) + "setup.1", fmCreate);
                } catch (EStreamError&) {
                    throw IEInstall(SNoRoom);
                }
                Source.Seek(Info.SetupStart, soBeginning);
                while (Source.GetPosition() <= Info.SetupEnd) {
                    if (BuildAborted) throw EUserAbortInstall("Creating Install Aborted!");
                    const int64_t Left = int64_t(Info.SetupEnd) - Source.GetPosition() + 1;
                    const int32_t Want = int32_t(std::min<int64_t>(Left, int64_t(Buffer.size())));
                    const int32_t Got = Source.Read(Buffer.data(), Want);
                    if (Got <= 0) throw IEInstall(SNoRoom);   // the setup file ends early
                    if (Target->Write(Buffer.data(), Got) != Got) throw IEInstall(SNoRoom);
                    Pump();
                }
            }

            struct TEvents {
                ~TEvents() {
                    if (SharedCompressor) {
                        SharedCompressor->OnNewDisk = nullptr;
                        SharedCompressor->OnStatus = nullptr;
                    }
                }
            } ClearEvents;
            SharedCompressor->OnNewDisk = [this](THnwlCompress* C, int Disk, String& Path) {
                TransferNewDiskHandler(C, Disk, Path);
            };
            SharedCompressor->OnStatus = [this](THnwlCompress* C, const TlzhFileStats& S) {
                TransferStatusHandler(C, S);
            };
            SharedCompressor->SetOffset(Info.FilesStart);
            SharedCompressor->SetCompressedFile(SourcePath);
            SharedCompressor->SplitToDisks(Drive, "files.1");
        } catch (...) {
            EndStatusMessage();
            throw;
        }
        EndStatusMessage();
    } catch (Exception& E) {
        if (Application) Application->MessageBox(E.Message, Application->GetTitle(), MB_OK | MB_ICONERROR);
        ExitCode = 1;
    }
    // The loader's copy of this program goes whichever way the transfer
    // ended, as at the end of an install; what cannot be removed stays.
    try {
        CleanupLoadingCopy();
    } catch (Exception&) {
    }
    if (Screen) Screen->SetCursor(crDefault);
    Pump();
    if (Application) Application->Terminate();
}

// Asks for the next disk with the normal cursor, then puts the previous one back, also when the
// dialog raises. Any answer but OK raises an error, which is how the user stops the split.
void TCustomInstall::TransferNewDiskHandler(THnwlCompress*, int DiskNumber, String&) {
    const TCursor Saved = Screen ? Screen->GetCursor() : crDefault;
    if (Screen) Screen->SetCursor(crDefault);
    int Answer;
    try {
        Answer = MessageDlg(Format("Please insert disk %d", {DiskNumber}), mtConfirmation, mbOKCancel);
    } catch (...) {
        if (Screen) Screen->SetCursor(Saved);
        throw;
    }
    if (Screen) Screen->SetCursor(Saved);
    if (Answer != mrOk) throw IEInstall("Aborted by user");
}

// Passes the compressor's progress on to the component's event, then lets the window repaint.
void TCustomInstall::TransferStatusHandler(THnwlCompress* Sender, const TlzhFileStats& FileStats) {
    if (OnTransferStatus) OnTransferStatus(Sender, FileStats);
    Pump();
}
