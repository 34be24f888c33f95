/*
 * Asks whether the machine restarts after the install and keeps the answer in the install's Reboot
 * setting. PreparePage loads the setting into the radio group, and RGClick writes the user's
 * choice back, with FFilling telling the two apart. StartRebootFormModule hands the page class to
 * the wizard.
 */
#include "ordlg_Reboot.h"

#include "cmp_TInstall.h"
#include "uPageUtils.h"

TRebootForm::TRebootForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmReboot));
    SetOrder(10);
}

void TRebootForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

namespace {
// The cast gives null both when there is no current install and when it is not a TCustomInstall,
// so callers test the result before using it.
TCustomInstall* Install() { return dynamic_cast<TCustomInstall*>(CurrentInstall); }
}

void TRebootForm::PreparePage() {
    ShowFinishButtons(this, BackBtn, ProceedBtn, FinishBtn);
    FocusWhenShowing(this, ProceedBtn);
    FFilling = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } Clear{FFilling};
    // The group starts at "no" (index 1) and moves to "yes" (index 0) only if the install already
    // asks for a restart. FFilling matters here: a click handled during this line would store
    // false before GetReboot is read below.
    RG->SetItemIndex(1);
    if (Install() && Install()->GetReboot()) RG->SetItemIndex(0);
}

void TRebootForm::RGClick(TObject* Sender) {
    if (FFilling || !Install()) return;
    Install()->SetReboot(RG->GetItemIndex() == 0);
}

KIT_REGISTER_CLASS(TRebootForm) {
    using F = TRebootForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("FinishBtn", &F::FinishBtn);
    R.Field("Label1", &F::Label1);
    R.Field("RG", &F::RG);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
    R.Method("RGClick", &F::RGClick);
}

TBIFEntry* RebootFormEntry = nullptr;

void StartRebootFormModule() { RebootFormEntry = RegisterInstallForm(TRebootForm::StaticClass(), nullptr, 0); }
