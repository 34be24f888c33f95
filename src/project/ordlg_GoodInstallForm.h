// The page after a successful install.
#pragma once
#include "uFinishPage.h"

class TGoodInstallForm : public TFinishPageForm {
    KIT_CLASS(TGoodInstallForm, TFinishPageForm)
public:
    explicit TGoodInstallForm(TComponent* AOwner) : TFinishPageForm(AOwner, dmAfterGoodInstall) {}

    TTranslateLabel* Label1 = nullptr;
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* GoodInstallFormEntry;
void StartGoodInstallFormModule();
