#include "ordlg_BadInstallForm.h"

#include "uPageUtils.h"

TBadInstallForm::TBadInstallForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmAfterBadInstall));
    SetOrder(10);
}

void TBadInstallForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

void TBadInstallForm::PreparePage() {
    ShowFinishButtons(this, BackBtn, ProceedBtn, FinishBtn);
    if (!FocusWhenShowing(this, ProceedBtn)) FocusWhenShowing(this, FinishBtn);
}

KIT_REGISTER_CLASS(TBadInstallForm) {
    using F = TBadInstallForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("FinishBtn", &F::FinishBtn);
    R.Field("TopLabel", &F::TopLabel);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
}

TBIFEntry* BadInstallFormEntry = nullptr;

void StartBadInstallFormModule() { BadInstallFormEntry = RegisterInstallForm(TBadInstallForm::StaticClass(), nullptr, 0); }
