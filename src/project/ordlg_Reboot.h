// The restart page: whether Windows is restarted after the install.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TRebootForm : public TBaseInstallForm {
    KIT_CLASS(TRebootForm, TBaseInstallForm)
public:
    // Finds its dialog manager and takes its place in the wizard.
    explicit TRebootForm(TComponent* AOwner);
    void PreparePage() override;
    bool SkipPage() override { return false; }
    void PageLeaving() override {}

    // --- published components and handlers ---
    TPanel* BottomPanel = nullptr;
    TBevel* Bevel1 = nullptr;
    TTranslateBitBtn* BackBtn = nullptr;
    TTranslateBitBtn* ProceedBtn = nullptr;
    TPanel* LeftPanel = nullptr;
    TImage* ThemeBitmap = nullptr;
    TPanel* TextPanel = nullptr;
    TTranslateBitBtn* FinishBtn = nullptr;
    TTranslateLabel* Label1 = nullptr;
    TRadioGroup* RG = nullptr;
    // The install's Reboot follows the answer chosen.
    void RGClick(TObject* Sender);
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }

private:
    bool FFilling = false;   // PreparePage is writing the controls
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* RebootFormEntry;
void StartRebootFormModule();
