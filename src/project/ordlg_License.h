// The licence page: the agreement from "License.rtf" beside the program, read-only.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TLicenseForm : public TBaseInstallForm {
    KIT_CLASS(TLicenseForm, TBaseInstallForm)
public:
    // Finds its dialog manager and takes its place in the wizard.
    explicit TLicenseForm(TComponent* AOwner);
    void PreparePage() override;
    bool SkipPage() override { return false; }
    // "License.rtf" in the program's own folder.
    static String LicenseFileName();

    // --- published components and handlers ---
    TPanel* BottomPanel = nullptr;
    TBevel* Bevel1 = nullptr;
    TTranslateBitBtn* BackBtn = nullptr;
    TTranslateBitBtn* ProceedBtn = nullptr;
    TPanel* LeftPanel = nullptr;
    TImage* ThemeBitmap = nullptr;
    TPanel* TextPanel = nullptr;
    TTranslateBitBtn* CancelBtn = nullptr;
    TTranslateLabel* Label1 = nullptr;
    TRichEditView* Agreement = nullptr;
    TTranslateLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* LicenseFormEntry;
void StartLicenseFormModule();
