// The pages that end a wizard after the install, successful or failed: the
// same layout and buttons; each page adds its text and names its manager.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TFinishPageForm : public TBaseInstallForm {
    KIT_CLASS(TFinishPageForm, TBaseInstallForm)
public:
    // Finds the dialog manager of Kind and takes its place in its wizard.
    TFinishPageForm(TComponent* AOwner, TManagerType Kind);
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
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }
};
