// The start-menu page: the folder of the main link group under the Programs menu.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "cmp_TTranslateControls.h"
#include "dlgcmp_TBaseDlg.h"

class TSelectFolderForm : public TBaseInstallForm {
    KIT_CLASS(TSelectFolderForm, TBaseInstallForm)
public:
    // Finds its dialog manager and takes its place in the wizard.
    explicit TSelectFolderForm(TComponent* AOwner);
    void PreparePage() override;
    // Skipped when the project has no main link group.
    bool SkipPage() override { return InstallContainer == nullptr; }
    void PageLeaving() override {}
    // The last level of the link group's folder when it is under the
    // Programs menu; otherwise empty.
    String FolderName() const;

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
    TTranslateLabel* TopDescriptionLabel = nullptr;
    TTranslateLabel* Label3 = nullptr;
    TTranslateLabel* ProgramFolders = nullptr;
    TEdit* FolderEdit = nullptr;
    TTranslateLabel* Label4 = nullptr;
    TTranslateLabel* ExistingFolders = nullptr;
    TListBox* FolderListBox = nullptr;
    // The link group's folder becomes the edit's text under the Programs menu.
    void FolderEditChange(TObject* Sender);
    void FolderListBoxClick(TObject* Sender);
    // The spacer labels keep their heights.
    void FormResize(TObject* Sender);
    void FormCreate(TObject* Sender);
    void BackBtnClick(TObject* Sender) { PreviousPage(); }
    void ProceedBtnClick(TObject* Sender) { NextPage(); }
    void CancelBtnClick(TObject* Sender) { CancelWizard(); }
};

// The entry this module registered at start-up (ordlg_Pages starts the
// page modules in their order).
extern TBIFEntry* SelectFolderFormEntry;
void StartSelectFolderFormModule();
