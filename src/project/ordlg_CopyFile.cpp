#include "ordlg_CopyFile.h"

TCopyFileForm::TCopyFileForm(TComponent* AOwner) : TBaseDuringCopyForm(AOwner) {
    SetDM(FindDialogManager(dmDuringCopyFiles));
}

void TCopyFileForm::UpdateStatus(TFileStatusParameter* FileStatus, TDownloadStatusParameter* DownloadStatus) {
    if (FileStatus) {
        TransferBitmap->SetVisible(false);
        ProgressBar2->SetPosition(FileStatus->TotalPercent);
        ProgressBar1->SetPosition(FileStatus->FilePercent);
        lblCopyingFile->SetCaption(FileStatus->FileName);
    } else if (DownloadStatus) {
        TransferBitmap->SetVisible(true);
        TransferBitmap->BringToFront();
        ProgressBar1->SetPosition(DownloadStatus->Percent);
        lblCopyingFile->SetCaption(DownloadStatus->FileName);
    }
    // The operation keeps the thread busy: show the values now.
    Repaint();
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
