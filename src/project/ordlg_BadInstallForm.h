// The page after a failed install.
#pragma once
#include "uFinishPage.h"

class TBadInstallForm : public TFinishPageForm {
    KIT_CLASS(TBadInstallForm, TFinishPageForm)
public:
    explicit TBadInstallForm(TComponent* AOwner) : TFinishPageForm(AOwner, dmAfterBadInstall) {}

    TTranslateLabel* TopLabel = nullptr;
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* BadInstallFormEntry;
void StartBadInstallFormModule();
