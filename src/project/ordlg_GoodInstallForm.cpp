#include "ordlg_GoodInstallForm.h"

#include "uPageUtils.h"

TGoodInstallForm::TGoodInstallForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmAfterGoodInstall));
    SetOrder(10);
}

void TGoodInstallForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

void TGoodInstallForm::PreparePage() {
    ShowFinishButtons(this, BackBtn, ProceedBtn, FinishBtn);
    if (!FocusWhenShowing(this, ProceedBtn)) FocusWhenShowing(this, FinishBtn);
}

KIT_REGISTER_CLASS(TGoodInstallForm) {
    using F = TGoodInstallForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("FinishBtn", &F::FinishBtn);
    R.Field("Label1", &F::Label1);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
}

TBIFEntry* GoodInstallFormEntry = nullptr;

void StartGoodInstallFormModule() { GoodInstallFormEntry = RegisterInstallForm(TGoodInstallForm::StaticClass(), nullptr, 0); }
