// The page after a successful install.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TGoodInstallForm : public TBaseInstallForm {
    KIT_CLASS(TGoodInstallForm, TBaseInstallForm)
public:
    // Finds its dialog manager and takes its place in the wizard.
    explicit TGoodInstallForm(TComponent* AOwner);
    void PreparePage() override;
    bool SkipPage() override { return false; }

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
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* GoodInstallFormEntry;
void StartGoodInstallFormModule();
