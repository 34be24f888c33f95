#include "ordlg_CopyFile.h"

const std::chrono::milliseconds TCopyFileForm::ShowInterval{100};

TCopyFileForm::TCopyFileForm(TComponent* AOwner) : TBaseDuringCopyForm(AOwner) {
    SetDM(FindDialogManager(dmDuringCopyFiles));
}

void TCopyFileForm::UpdateStatus(TFileStatusParameter* FileStatus, TDownloadStatusParameter* DownloadStatus) {
    if (!FShown) {
        FShowTransfer = TransferBitmap->GetVisible();
        FFilePosition = ProgressBar1->GetPosition();
        FTotalPosition = ProgressBar2->GetPosition();
        FFileName = lblCopyingFile->GetCaption();
    }
    if (FileStatus) {
        FShowTransfer = false;
        FFilePosition = FileStatus->FilePercent;
        FTotalPosition = FileStatus->TotalPercent;
        FFileName = FileStatus->FileName;
    } else if (DownloadStatus) {
        FShowTransfer = true;
        FFilePosition = DownloadStatus->Percent;
        FFileName = DownloadStatus->FileName;
    }
    // A progress point comes with every 4 KB of a file, and painting the
    // bars costs more than copying the block: the values are shown at the
    // first point, when the icon changes, and then at the first point after
    // each ShowInterval; the points in between only keep the latest values.
    const auto Now = std::chrono::steady_clock::now();
    if (FShown && FShowTransfer == TransferBitmap->GetVisible() && Now - FShownAt < ShowInterval) return;
    FShown = true;
    FShownAt = Now;
    ShowValues();
}

void TCopyFileForm::ShowValues() {
    const bool Transfer = TransferBitmap->GetVisible();
    TransferBitmap->SetVisible(FShowTransfer);
    if (FShowTransfer) TransferBitmap->BringToFront();
    ProgressBar2->SetPosition(FTotalPosition);
    ProgressBar1->SetPosition(FFilePosition);
    lblCopyingFile->SetCaption(FFileName);
    // The operation keeps the thread busy: show the values now. The bars
    // paint themselves; the rest of the form only when the icon changed.
    if (Transfer != FShowTransfer)
        Repaint();
    else
        Update();
}

KIT_REGISTER_CLASS(TCopyFileForm) {
    using F = TCopyFileForm;
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("UnZipImage", &F::UnZipImage);
    R.Field("TransferBitmap", &F::TransferBitmap);
    R.Field("RightPanel", &F::RightPanel);
    R.Field("CancelBtn", &F::CancelBtn);
    R.Field("MiddlePanel", &F::MiddlePanel);
    R.Field("lblCopyFileHeader", &F::lblCopyFileHeader);
    R.Field("FilePanel", &F::FilePanel);
    R.Field("lblCopyingFile", &F::lblCopyingFile);
    R.Field("lblFileProgress", &F::lblFileProgress);
    R.Field("ProgressBar1", &F::ProgressBar1);
    R.Field("lblTotalProgress", &F::lblTotalProgress);
    R.Field("ProgressBar2", &F::ProgressBar2);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
}

TDCFEntry* CopyFileFormEntry = nullptr;

void StartCopyFileFormModule() {
    CopyFileFormEntry = RegisterDuringCopyForm(TCopyFileForm::StaticClass(), nullptr, 0);
}

// The registry does not own the entry: the module frees it.
void StopCopyFileFormModule() {
    if (DCFList) DCFList->Remove(CopyFileFormEntry);
    FreeAndNil(CopyFileFormEntry);
}
