/*
 * Holds the steps that the wizard pages share: SetUpPage for their creation handlers, and the
 * button and focus helpers for PreparePage.
 */
#include "uPageUtils.h"

#include "uInstMain.h"

void SetUpPage(TBaseInstallForm* Page, TImage* ThemeBitmap) {
    Page->SetColor(WizardPageColor);
    // Only panels placed directly on the page are coloured; a panel inside another panel is not
    // reached.
    for (int I = 0; I < Page->GetControlCount(); ++I)
        if (auto* P = dynamic_cast<TPanel*>(Page->GetControl(I))) P->SetColor(WizardPageColor);
    if (ThemeBitmap && ThemeBitmap->GetPicture()->GetBitmap()->Empty())
        Page->LoadThemeBitmap(ThemeBitmap->GetPicture());
}

bool FocusWhenShowing(TBaseInstallForm* Page, TWinControl* Control) {
    if (!Control || !Control->GetVisible() || !Page->GetVisible() || !Control->CanFocus()) return false;
    Control->SetFocus();
    return true;
}

void ShowFinishButtons(TBaseInstallForm* Page, TButton* BackBtn, TButton* ProceedBtn, TButton* FinishBtn) {
    BackBtn->SetVisible(!Page->IsFirstPage());
    ProceedBtn->SetVisible(!Page->IsLastPage());
    // Finish is read off Next, so Next has to be set first. In a wizard of one page, Back and Next
    // are both hidden and Finish shows.
    FinishBtn->SetVisible(!ProceedBtn->GetVisible());
}
