/*
 * Shows the licence agreement as a wizard page before the install. The constructor attaches the
 * page to its dialog manager, and PreparePage loads the text and sets up the buttons. The start
 * function registers the class, whose fields and handlers are listed by name.
 */
#include "ordlg_License.h"

#include "Forms.h"
#include "uPageUtils.h"

TLicenseForm::TLicenseForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmBeforeInstall));
    SetOrder(1);
}

void TLicenseForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

// Built from the program's path, so the current directory does not matter; ExtractFilePath keeps
// the final backslash.
String TLicenseForm::LicenseFileName() { return ExtractFilePath(Application->GetExeName()) + "License.rtf"; }

void TLicenseForm::PreparePage() {
    // A missing or unreadable file fails here with the file-open error.
    Agreement->LoadFromFile(LicenseFileName());
    // Hidden when no earlier page exists to go back to.
    BackBtn->SetVisible(!IsFirstPage());
    FocusWhenShowing(this, ProceedBtn);
}

KIT_REGISTER_CLASS(TLicenseForm) {
    using F = TLicenseForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("CancelBtn", &F::CancelBtn);
    R.Field("Label1", &F::Label1);
    R.Field("Agreement", &F::Agreement);
    R.Field("Label2", &F::Label2);
    R.Field("Label3", &F::Label3);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
}

TBIFEntry* LicenseFormEntry = nullptr;

void StartLicenseFormModule() { LicenseFormEntry = RegisterInstallForm(TLicenseForm::StaticClass(), nullptr, 0); }
