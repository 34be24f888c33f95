// The wizard machinery: the dialog managers that turn the install's status
// broadcasts into windows, the program-wide registries of page and progress
// form classes, and the base forms of the pages and progress forms.
//
// A dialog manager is an install object with the install component as its
// container. Its ManagerType says which wizard it owns; when the matching
// code reaches it, it builds a wizard window from every registered page
// class whose page names this manager as its DM, and shows it modally. A
// dmDuringCopyFiles manager opens the registered progress forms with the
// first progress code and hides them when the operation has finished.
//
// The page modules register their classes when they start:
//     BIFEntry = RegisterInstallForm(TLicenseForm::StaticClass(), nullptr, 0);
#pragma once
#include "Forms.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TTranslator.h"
#include "dlgcmp_TBaseContainer.h"

class TDialogManager;
class TCustomBaseInstallDlg;

// The wizard kinds; stored as a byte.
KIT_ENUM(TManagerType, dmBeforeInstall, dmAfterGoodInstall, dmAfterBadInstall, dmDuringCopyFiles, dmChangeDisk,
         dmReboot, dmRegistration, dmUninstall)

// ---------------------------------------------------------------------------
// TBaseHarnwellForm: the common base of every form of the wizard framework;
// it knows how to translate itself and which install object it works on.
class TBaseHarnwellForm : public TForm {
    KIT_CLASS(TBaseHarnwellForm, TForm)
public:
    // The stored form is read (and OnCreate runs) before the fields below get
    // their values; the form then joins WizardFormList.
    explicit TBaseHarnwellForm(TComponent* AOwner);
    ~TBaseHarnwellForm() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    virtual void Retranslate() { Translate(); }
    // Fills the controls from the current settings; each page has its own.
    virtual void PreparePage() {}
    // The language's fonts (when ApplyLanguageFonts) and texts (when
    // TranslateTexts), into FixedLanguage when UseFixedLanguage is set,
    // else into the translator's current language.
    virtual void Translate();

    bool ApplyLanguageFonts = true;
    bool TranslateTexts = true;
    TInstallContainer* InstallContainer = nullptr;
    THnwlLanguage CurrentLanguage = hlEnglish;
    bool UseFixedLanguage = false;
    THnwlLanguage FixedLanguage = hlUser;

protected:
    void Loaded() override { inherited::Loaded(); }

private:
    bool FListed = false;
};

// ---------------------------------------------------------------------------
// TBaseInstallForm: a wizard page. Inside a wizard window (its owner) it is a
// borderless child window; with another owner an ordinary form.
class TBaseInstallForm : public TBaseHarnwellForm {
    KIT_CLASS(TBaseInstallForm, TBaseHarnwellForm)
public:
    explicit TBaseInstallForm(TComponent* AOwner) : TBaseHarnwellForm(AOwner) {}

    virtual bool IsFirstPage();
    virtual bool IsLastPage();
    // Called before the wizard's tab control leaves the page.
    virtual void PageLeaving() {}
    // Ends the wizard with mrAbort without asking.
    virtual void AbortWizard();
    virtual void NextPage();
    virtual void PreviousPage();
    // PreparePage and bring the page to the front (only inside a form).
    virtual void ActivatePage();
    // A page that answers true is passed over.
    virtual bool SkipPage() { return false; }
    // AbortWizard when the current install's QueryUserAbort allows it.
    virtual void CancelWizard();
    // Picture takes a copy of the install's DialogThemeBitmap.
    void LoadThemeBitmap(TPicture* Picture);

    TCustomBaseInstallDlg* GetDC() const { return FDC; }
    void SetDC(TCustomBaseInstallDlg* Value);
    TDialogManager* GetDM() const { return FDM; }
    void SetDM(TDialogManager* Value);
    int GetOrder() const { return FOrder; }
    void SetOrder(int Value) { FOrder = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TBaseFormContainer* Wizard() const { return dynamic_cast<TBaseFormContainer*>(GetOwner()); }

    TCustomBaseInstallDlg* FDC = nullptr;
    TDialogManager* FDM = nullptr;
    int FOrder = 0;
};

// A change-disk form: a page that receives the disk request, whose Path it
// may change; mrAbort cancels the install.
class TBaseChangeDiskForm : public TBaseInstallForm {
    KIT_CLASS(TBaseChangeDiskForm, TBaseInstallForm)
public:
    explicit TBaseChangeDiskForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {}
    TDiskParameter* DiskParameter = nullptr;   // valid while the form is shown
};

// ---------------------------------------------------------------------------
// TBaseDuringCopyForm: a modeless progress form of a dmDuringCopyFiles manager.
class TBaseDuringCopyForm : public TBaseHarnwellForm {
    KIT_CLASS(TBaseDuringCopyForm, TBaseHarnwellForm)
public:
    explicit TBaseDuringCopyForm(TComponent* AOwner) : TBaseHarnwellForm(AOwner) {}

    // When QueryUserAbort allows it, sets the shared archive component's
    // Abort and the download-abort flag; the own modal result becomes
    // mrAbort in either case (which does not close a modeless form).
    virtual void CancelCopy();
    // Shows the values of exactly one of the two; nothing here.
    virtual void UpdateStatus(TFileStatusParameter* FileStatus, TDownloadStatusParameter* DownloadStatus) {}

    TDialogManager* GetDM() const { return FDM; }
    void SetDM(TDialogManager* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TDialogManager* FDM = nullptr;
};

// ---------------------------------------------------------------------------
// Registry entries: a form class, a dialog component that supplies its
// placement, order and translation settings (or nothing), and a tag.
class TBIFEntry : public TObject {
    KIT_CLASS(TBIFEntry, TObject)
public:
    TFormClass FormClass = nullptr;
    TCustomBaseInstallDlg* Dialog = nullptr;
    int Tag = 0;
};

class TDCFEntry : public TObject {
    KIT_CLASS(TDCFEntry, TObject)
public:
    TFormClass FormClass = nullptr;
    TCustomBaseInstallDlg* Dialog = nullptr;
    int Tag = 0;
};

// The registries are plain lists of entries.
class TBIFList : public TList {
    KIT_CLASS(TBIFList, TList)
};
class TDCFList : public TList {
    KIT_CLASS(TDCFList, TList)
};
class TUIFList : public TList {
    KIT_CLASS(TUIFList, TList)
};
// The open during-copy forms of a manager; the list does not own them.
class TBaseDuringCopyFormList : public TList {
    KIT_CLASS(TBaseDuringCopyFormList, TList)
};

extern TBIFList* BIFList;                 // page classes; owns its entries
extern TDCFList* DCFList;                 // progress form classes; the registering module frees its entry
extern TUIFList* UIFList;                 // uninstall form classes; owns its entries
extern TList* ChangeDiskFormList;         // change-disk form classes (TBIFEntry); owns its entries
extern TDialogManager* CurrentDialogManager;   // the manager whose window is being built or shown

// Appends a new entry (creating the list when it does not exist yet).
TBIFEntry* RegisterInstallForm(TFormClass FormClass, TCustomBaseInstallDlg* Dialog, int Tag);
TDCFEntry* RegisterDuringCopyForm(TFormClass FormClass, TCustomBaseInstallDlg* Dialog, int Tag);
// The number of BIFList's entries; 0 without the list.
int InstallFormCount();
// The entry at Index; Exception without the list, for a bad index or an empty slot.
TBIFEntry* GetInstallFormEntry(int Index);
// The first install object, in creation order, that is a dialog manager of
// that kind whose Container is the current install; nullptr when none.
TDialogManager* FindDialogManager(TManagerType ManagerType);

// ---------------------------------------------------------------------------
class TDialogManager : public TInstallObject {
    KIT_CLASS(TDialogManager, TInstallObject)
public:
    explicit TDialogManager(TComponent* AOwner);
    ~TDialogManager() override;

    void ContainerDestroying(TInstallContainer* Container) override;
    // Opens, updates or closes this manager's windows by code and kind; an
    // exception of a wizard (a user abort above all) reaches the sender.
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override;
    int RegisteredType() override { return rtDialog; }

    // Builds and shows the wizard window modally; mrAbort raises EAIUserAbort.
    virtual void ShowWizard();
    // The first registered change-disk form, modally, for [file, disk parameter].
    virtual void ShowChangeDisk(TObject* PO);
    virtual void AddDialog(TCustomBaseInstallDlg* Dialog);
    virtual void RemoveDialog(TCustomBaseInstallDlg* Dialog);

    void CloseDuringCopyForms();
    void ShowDuringCopyForms();
    void UpdateDuringCopyForms(TFileStatusParameter* FileStatus, TDownloadStatusParameter* DownloadStatus);

    TBaseDuringCopyFormList* GetDuringCopyForms() const { return FDuringCopyForms; }
    int DialogCount() const { return FDialogs->GetCount(); }

    // --- published ---
    int Height = 395;
    TManagerType ManagerType = dmBeforeInstall;
    THarnwellDialogPosition Position = hdpCenter;
    int RelativeLeftOffset = 0;
    int RelativeTopOffset = 0;
    int Width = 478;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TBaseDuringCopyFormList* FDuringCopyForms = nullptr;
    TList* FDialogs = nullptr;
};

// ---------------------------------------------------------------------------
// TCustomBaseInstallDlg: an install object that attaches one form to a
// dialog manager with its own placement, order and translation settings.
// Abstract: a descendant names the form class in DialogClass.
class TCustomBaseInstallDlg : public TInstallObject {
    KIT_CLASS(TCustomBaseInstallDlg, TInstallObject)
public:
    explicit TCustomBaseInstallDlg(TComponent* AOwner);
    ~TCustomBaseInstallDlg() override;

    void ContainerDestroying(TInstallContainer* Container) override;
    int RegisteredType() override { return rtDialog; }
    void Retranslate() override { TranslateDialog(); }

    // Attaches the component to the manager (and detaches it from the old one).
    virtual void SetDialogManager(TDialogManager* Value);
    virtual void SetPicture(TPicture* Value);
    virtual void TranslateDialog();
    // Hands the component's settings to Form; Exception without a form.
    virtual void AssignDialogProperties();
    // OnBeforeExecute, ShowDialog, pending messages, OnAfterExecute; an
    // EAbort of the before-event or ShowDialog answers false.
    virtual bool Execute();
    // Shows DialogClass modally; any result but mrOk raises EAIUserAbort.
    virtual bool ShowDialog();
    virtual TFormClass DialogClass() = 0;
    virtual bool CanShow() { return true; }
    // The placement of Position and the offsets for a Width x Height window
    // on a screen of ScreenWidth x ScreenHeight (the wizard window's table),
    // halves rounded to even.
    void CalcPlacement(int ScreenHeight, int ScreenWidth, int& ALeft, int& ATop, int& AWidth, int& AHeight);
    void PlaceForm();

    TDialogManager* GetDialogManager() const { return FDialogManager; }
    TPicture* GetPicture() const { return FPicture; }

    bool ApplyLanguageFonts = true;
    bool TranslateTexts = true;
    THnwlLanguage CurrentLanguage = hlEnglish;
    TCustomForm* Form = nullptr;
    int Height = 0;
    int Order = 0;
    bool UseFixedLanguage = false;
    THarnwellDialogPosition Position = hdpCenter;
    int RelativeLeftOffset = 0;
    int RelativeTopOffset = 0;
    THnwlLanguage FixedLanguage = hlUser;
    int Width = 0;
    TNotifyEvent OnAfterExecute;
    TNotifyEvent OnBeforeExecute;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TDialogManager* FDialogManager = nullptr;
    TPicture* FPicture = nullptr;
};
