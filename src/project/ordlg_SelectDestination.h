// The destination page: shows and edits the install's destination folder.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TSelectDestinationForm : public TBaseInstallForm {
    KIT_CLASS(TSelectDestinationForm, TBaseInstallForm)
public:
    // Finds its dialog manager and takes its place in the wizard.
    explicit TSelectDestinationForm(TComponent* AOwner);
    void PreparePage() override;
    bool SkipPage() override { return false; }
    // Goes on, but not with a typed destination that is not a full path:
    // that one is refused with a message, and the page stays.
    void NextPage() override;

    // --- published components and handlers ---
    TPanel* BottomPanel = nullptr;
    TBevel* Bevel1 = nullptr;
    TTranslateBitBtn* BackBtn = nullptr;
    TTranslateBitBtn* ProceedBtn = nullptr;
    TPanel* LeftPanel = nullptr;
    TImage* ThemeBitmap = nullptr;
    TPanel* TextPanel = nullptr;
    TTranslateBitBtn* CancelBtn = nullptr;
    TTranslateLabel* lblText1 = nullptr;
    TTranslateLabel* lblText2 = nullptr;
    TTranslateLabel* lblText3 = nullptr;
    TGroupBox* gbDirectory = nullptr;
    TEdit* edDestDir = nullptr;
    TTranslateBitBtn* BrowseBtn = nullptr;
    // The typed text becomes the whole destination.
    void edDestDirChange(TObject* Sender);
    // Picks the destination with the folder browser.
    void BrowseBtnClick(TObject* Sender);
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }

private:
    bool FFilling = false;   // PreparePage is writing the controls
    bool FTyped = false;     // the destination is the edit's text
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* SelectDestinationFormEntry;
void StartSelectDestinationFormModule();
