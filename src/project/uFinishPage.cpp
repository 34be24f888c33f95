/*
 * Gives the closing pages of a wizard their shared behaviour: a derived page passes its manager
 * kind to the constructor and inherits the colours, buttons and focus.
 */
#include "uFinishPage.h"

#include "uPageUtils.h"

TFinishPageForm::TFinishPageForm(TComponent* AOwner, TManagerType Kind) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(Kind));
    SetOrder(10);
}

void TFinishPageForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

void TFinishPageForm::PreparePage() {
    ShowFinishButtons(this, BackBtn, ProceedBtn, FinishBtn);
    // The buttons must be set first, because focus depends on visibility. On the last page Next is
    // hidden, the first call answers false, and Finish gets the focus.
    if (!FocusWhenShowing(this, ProceedBtn)) FocusWhenShowing(this, FinishBtn);
}

KIT_REGISTER_CLASS(TFinishPageForm) {
    using F = TFinishPageForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("FinishBtn", &F::FinishBtn);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
}
