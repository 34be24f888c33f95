// The copy-progress form: the file being copied or downloaded, its progress
// and the total progress, and Cancel.
#pragma once
#include <chrono>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TCopyFileForm : public TBaseDuringCopyForm {
    KIT_CLASS(TCopyFileForm, TBaseDuringCopyForm)
public:
    // Finds the during-copy dialog manager.
    explicit TCopyFileForm(TComponent* AOwner);
    // A file's progress shows both bars; a download shows the transfer icon
    // and moves the first bar only. The form shows the values at once, but
    // at most once per ShowInterval (except when the icon changes); until
    // then it keeps the latest.
    void UpdateStatus(TFileStatusParameter* FileStatus, TDownloadStatusParameter* DownloadStatus) override;
    static const std::chrono::milliseconds ShowInterval;

    // --- published components and handlers ---
    TPanel* LeftPanel = nullptr;
    TImage* UnZipImage = nullptr;
    TImage* TransferBitmap = nullptr;
    TPanel* RightPanel = nullptr;
    TTranslateBitBtn* CancelBtn = nullptr;
    TPanel* MiddlePanel = nullptr;
    TTranslateLabel* lblCopyFileHeader = nullptr;
    TPanel* FilePanel = nullptr;
    TLabel* lblCopyingFile = nullptr;
    TTranslateLabel* lblFileProgress = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TTranslateLabel* lblTotalProgress = nullptr;
    TProgressBar* ProgressBar2 = nullptr;
    void CancelBtnClick(TObject* Sender) { CancelCopy(); }

private:
    void ShowValues();
    bool FShown = false;
    std::chrono::steady_clock::time_point FShownAt;
    bool FShowTransfer = false;
    int FFilePosition = 0;
    int FTotalPosition = 0;
    String FFileName;
};

// The entry this module registered at start-up; freed when it shuts down
// (ordlg_Pages starts and stops the modules).
extern TDCFEntry* CopyFileFormEntry;
void StartCopyFileFormModule();
void StopCopyFileFormModule();
