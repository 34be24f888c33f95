// What every wizard page of the project does the same way: its colour and
// theme picture when it is made, its buttons, and the focus when it shows.
#pragma once
#include "Buttons.h"
#include "ExtCtrls.h"
#include "dlgcmp_TBaseDlg.h"

// The page takes WizardPageColor (so do its panels); an empty ThemeBitmap
// gets the install's dialog picture.
void SetUpPage(TBaseInstallForm* Page, TImage* ThemeBitmap);
// Focuses Control when it and the page are showing; answers whether it did.
bool FocusWhenShowing(TBaseInstallForm* Page, TWinControl* Control);
// The buttons of a page that ends a wizard: Back unless the page is the
// first, Next unless it is the last, Finish exactly when Next is hidden.
void ShowFinishButtons(TBaseInstallForm* Page, TButton* BackBtn, TButton* ProceedBtn, TButton* FinishBtn);
