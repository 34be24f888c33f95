/*
 * Registers wizard page classes and shows them when the install reports its progress. StatusNotify
 * of a dialog manager picks the reaction by status code and ManagerType: a modal wizard, the forms
 * shown during copying, or the change-disk form. A dialog component can also run its own form
 * through Execute. CurrentDialogManager is set just while a wizard or change-disk form is up, and
 * TWizardScope clears it and frees the form even when an exception leaves the function. A user's
 * abort travels as mrAbort from the page to the window and from there as EAIUserAbort to the
 * caller.
 */
#include "dlgcmp_TBaseDlg.h"

#include <algorithm>

#include "cmp_TInstall.h"
#include "cmp_TNetInstallLocation.h"
#include "exceptions_Harnwell.h"

TBIFList* BIFList = nullptr;
TDCFList* DCFList = nullptr;
TUIFList* UIFList = nullptr;
TList* ChangeDiskFormList = nullptr;
TDialogManager* CurrentDialogManager = nullptr;

namespace {

// The one current install as the engine knows it, or nullptr.
TCustomInstall* CurrentCustomInstall() { return dynamic_cast<TCustomInstall*>(CurrentInstall); }

bool AskUserAbort() {
    TCustomInstall* I = CurrentCustomInstall();
    // With no current install there is nobody to ask, and the abort counts as confirmed.
    return I ? I->QueryUserAbort() : true;
}

template <class L>
void CreateRegistry(L*& List) {
    // An existing list is kept. Static objects in other source files may register forms before
    // WizardRegistries is constructed, so the register functions create their list themselves and
    // the constructor must not replace it.
    if (!List) List = New<L>();
}

// Frees the entries of List from the front, then the list.
template <class E, class L>
void FreeOwningRegistry(L*& List) {
    if (!List) return;
    while (List->GetCount() > 0) {
        auto* Entry = static_cast<E*>(List->Get(0));
        // The entry leaves the list before it is freed, so the list does not hold a dead pointer
        // while the entry's destructor runs.
        List->Delete(0);
        if (Entry) Entry->Free();
    }
    FreeAndNil(List);
}

// The module's start-up and shut-down.
struct TWizardRegistries {
    TWizardRegistries() {
        CurrentDialogManager = nullptr;
        CreateRegistry(BIFList);
        CreateRegistry(UIFList);
        CreateRegistry(DCFList);
        CreateRegistry(ChangeDiskFormList);
    }
    ~TWizardRegistries() {
        try {
            if (DCFList) DCFList->Clear();   // the registering modules free their entries
            FreeAndNil(DCFList);
            FreeOwningRegistry<TBIFEntry>(BIFList);
            FreeOwningRegistry<TBIFEntry>(UIFList);
            // The catch below is needed because an exception that leaves a destructor ends the
            // program.
            FreeOwningRegistry<TBIFEntry>(ChangeDiskFormList);
        } catch (...) {
        }
        CurrentDialogManager = nullptr;
    }
} WizardRegistries;

// Clears CurrentDialogManager and frees the form on every way out.
struct TWizardScope {
    // A reference to the caller's pointer, not a copy: ShowWizard creates the scope while the
    // pointer is still null and the window assigned later is freed all the same. The pointer must
    // be declared before the scope so that it outlives it.
    TCustomForm*& Form;
    ~TWizardScope() {
        CurrentDialogManager = nullptr;
        TCustomForm* F = Form;
        // Cleared before Free, so that code running during the form's destruction no longer finds
        // it through the caller's pointer.
        Form = nullptr;
        if (F) F->Free();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Registries
TBIFEntry* RegisterInstallForm(TFormClass FormClass, TCustomBaseInstallDlg* Dialog, int Tag) {
    // Dialog may be null; BuildPages then goes by the DM of the page itself. Duplicates are not
    // filtered, so registering a class twice can give two pages. The list owns the entry returned
    // here and frees it at shut-down.
    CreateRegistry(BIFList);
    TBIFEntry* E = New<TBIFEntry>();
    E->FormClass = FormClass;
    E->Dialog = Dialog;
    E->Tag = Tag;
    BIFList->Add(E);
    return E;
}

TDCFEntry* RegisterDuringCopyForm(TFormClass FormClass, TCustomBaseInstallDlg* Dialog, int Tag) {
    // Unlike the entries of BIFList, those added here are not freed by this module, so the caller
    // has to keep the returned pointer and free it.
    CreateRegistry(DCFList);
    TDCFEntry* E = New<TDCFEntry>();
    E->FormClass = FormClass;
    E->Dialog = Dialog;
    E->Tag = Tag;
    DCFList->Add(E);
    return E;
}

int InstallFormCount() { return BIFList ? BIFList->GetCount() : 0; }

TBIFEntry* GetInstallFormEntry(int Index) {
    // A missing list, an index outside 0 to count - 1 and an empty slot each raise an exception,
    // so callers may use the result without a null test.
    if (!BIFList) throw Exception(TranslateKitText("The BIFList is NIL"));
    if (Index < 0 || Index >= BIFList->GetCount())
        throw Exception(TranslateKitText("%d is an invalid index in the BIFList"), {Index});
    auto* E = static_cast<TBIFEntry*>(BIFList->Get(Index));
    if (!E) throw Exception(TranslateKitText("The %d 'th entry in the BIFList is NIL"), {Index});
    return E;
}

TDialogManager* FindDialogManager(TManagerType ManagerType) {
    if (!InstallContainerList || !CurrentInstall) return nullptr;
    for (int I = 0; I < InstallContainerList->GetCount(); ++I) {
        auto* M = dynamic_cast<TDialogManager*>(InstallContainerList->Items(I));
        // The first manager of the wanted type that belongs to the current install wins; managers
        // of other installs in the same list are passed over.
        if (M && M->ManagerType == ManagerType &&
            M->GetContainer() == static_cast<TInstallContainer*>(CurrentInstall))
            return M;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TBaseHarnwellForm
TBaseHarnwellForm::TBaseHarnwellForm(TComponent* AOwner) : TForm(AOwner) {}

TBaseHarnwellForm::~TBaseHarnwellForm() {
    // Takes effect only if BeforeDestruction has not run, since that method clears FListed.
    if (FListed && WizardFormList) WizardFormList->Remove(this);
}

void TBaseHarnwellForm::AfterConstruction() {
    inherited::AfterConstruction();
    GetFont()->SetCharset(0);
    if (WizardFormList) {
        WizardFormList->Add(this);
        // Remembers that the form was really added; without a WizardFormList there is nothing to
        // remove later.
        FListed = true;
    }
}

void TBaseHarnwellForm::BeforeDestruction() {
    if (FListed && WizardFormList) WizardFormList->Remove(this);
    FListed = false;
    inherited::BeforeDestruction();
}

void TBaseHarnwellForm::Translate() {
    // Fonts and texts are switched separately, and UseFixedLanguage picks FixedLanguage for both.
    // The value returned by the text translation is kept in CurrentLanguage and is the starting
    // language of the next call.
    if (ApplyLanguageFonts) {
        if (UseFixedLanguage)
            ApplyFormFontsIn(FixedLanguage, this, false);
        else
            ApplyFormFonts(this, false);
    }
    if (TranslateTexts) {
        if (UseFixedLanguage)
            CurrentLanguage = TranslateFormInto(CurrentLanguage, FixedLanguage, this);
        else
            CurrentLanguage = TranslateForm(CurrentLanguage, this);
    }
    // Pending messages are handled here, so event handlers can run before Translate returns.
    if (Application) Application->ProcessMessages();
}

// ---------------------------------------------------------------------------
// TBaseInstallForm
void TBaseInstallForm::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // A page owned by a form becomes a child window of that form. One owned by Application, as in
    // ShowChangeDisk, skips this and stays a window of its own that can be shown modally.
    if (auto* Owner = dynamic_cast<TCustomForm*>(GetOwner())) {
        Params.WndParent = Owner->GetHandle();
        // The style is replaced and not extended, which drops caption and border. WS_CLIPSIBLINGS
        // keeps the pages, which lie on top of each other, from drawing over one another.
        Params.Style = 0x40000000L /* WS_CHILD */ | 0x04000000L /* WS_CLIPSIBLINGS */;
        Params.X = 0;
        Params.Y = 0;
    }
}

void TBaseInstallForm::Loaded() {
    inherited::Loaded();
    if (auto* Owner = dynamic_cast<TCustomForm*>(GetOwner())) {
        // These settings come after the inherited call so that they override what the page's
        // stored form says. The page stays hidden until BuildPages calls Show, and the bounds set
        // here are provisional: BuildPages fits the page to DisplayPanel.
        FVisible = false;
        SetPosition(poDefault);
        SetBorderIcons(TBorderIcons());
        SetBorderStyle(bsNone);
        HandleNeeded();
        SetBounds(0, 0, Owner->GetClientWidth(), Owner->GetHeight());
    }
}

void TBaseInstallForm::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Works together with SetDM and SetDC, which ask for the notice: without it a page would keep
    // a pointer to a manager or dialog already freed.
    if (AComponent == FDM) FDM = nullptr;
    if (AComponent == FDC) FDC = nullptr;
}

void TBaseInstallForm::SetDM(TDialogManager* Value) {
    if (Value == FDM) return;
    // The old manager is told to stop notifying before the new one is linked, so that just the
    // current one reports its end to this page.
    if (FDM) FDM->RemoveFreeNotification(this);
    FDM = Value;
    if (FDM) FDM->FreeNotification(this);
}

void TBaseInstallForm::SetDC(TCustomBaseInstallDlg* Value) {
    if (Value == FDC) return;
    if (FDC) FDC->RemoveFreeNotification(this);
    FDC = Value;
    if (FDC) FDC->FreeNotification(this);
}

bool TBaseInstallForm::IsFirstPage() {
    TBaseFormContainer* W = Wizard();
    // A page without a wizard window is neither first nor last, and its NextPage and PreviousPage
    // do nothing.
    return W ? W->IsFirstPage() : false;
}

bool TBaseInstallForm::IsLastPage() {
    TBaseFormContainer* W = Wizard();
    return W ? W->IsLastPage() : false;
}

void TBaseInstallForm::NextPage() {
    if (TBaseFormContainer* W = Wizard()) W->NextPage();
}

void TBaseInstallForm::PreviousPage() {
    if (TBaseFormContainer* W = Wizard()) W->PreviousPage();
}

void TBaseInstallForm::ActivatePage() {
    if (!dynamic_cast<TCustomForm*>(GetOwner())) return;
    // The contents are brought up to date before the page comes to the front, so the user does not
    // see the old state first.
    PreparePage();
    BringToFront();
}

void TBaseInstallForm::AbortWizard() {
    if (TBaseFormContainer* W = Wizard())
        W->SetModalResult(mrAbort);
    else
        SetModalResult(mrAbort);
}

void TBaseInstallForm::CancelWizard() {
    // If the user declines, nothing changes and the page stays open.
    if (AskUserAbort()) AbortWizard();
}

void TBaseInstallForm::LoadThemeBitmap(TPicture* Picture) {
    TCustomInstall* I = CurrentCustomInstall();
    if (Picture && I) Picture->Assign(I->GetDialogThemeBitmap());
}

// ---------------------------------------------------------------------------
// TBaseDuringCopyForm
void TBaseDuringCopyForm::CancelCopy() {
    if (AskUserAbort()) {
        if (SharedCompressor) SharedCompressor->SetAbort(true);
        DownloadAborted = true;
    }
    SetModalResult(mrAbort);
}

void TBaseDuringCopyForm::SetDM(TDialogManager* Value) {
    if (Value == FDM) return;
    if (FDM) FDM->RemoveFreeNotification(this);
    FDM = Value;
    if (FDM) FDM->FreeNotification(this);
}

void TBaseDuringCopyForm::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDM) FDM = nullptr;
}

// ---------------------------------------------------------------------------
// TDialogManager
TDialogManager::TDialogManager(TComponent* AOwner) : TInstallObject(AOwner) {
    FInstallWithContainer = false;
    FDuringCopyForms = New<TBaseDuringCopyFormList>();
    FDialogs = New<TList>();
}

TDialogManager::~TDialogManager() {
    // Only the lists are freed: the forms and dialogs in them belong to others.
    FreeAndNil(FDuringCopyForms);
    FreeAndNil(FDialogs);
}

void TDialogManager::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The component may be in either list or in neither; Remove compares pointers and ignores one
    // it does not find.
    if (FDuringCopyForms) FDuringCopyForms->Remove(AComponent);
    if (FDialogs) FDialogs->Remove(AComponent);
}

void TDialogManager::ContainerDestroying(TInstallContainer* Container) {
    inherited::ContainerDestroying(Container);
    if (auto* D = dynamic_cast<TCustomBaseInstallDlg*>(Container)) RemoveDialog(D);
}

void TDialogManager::StatusNotify(TObject* Sender, int Code, TObject* PO) {
    inherited::StatusNotify(Sender, Code, PO);
    struct TRow {
        int Code;
        TManagerType Type;
    };
    static const TRow Wizards[] = {
        {scBeforeInstall, dmBeforeInstall},   {scAfterGoodInstall, dmAfterGoodInstall},
        {scAfterBadInstall, dmAfterBadInstall}, {scRegistration, dmRegistration},
        {scReboot, dmReboot},
    };
    // Code and type must both match, so a manager answers just the one event of its kind. A
    // dmAfterGoodInstall manager that receives scReboot finds no row and does nothing.
    for (const TRow& R : Wizards)
        if (R.Code == Code && R.Type == ManagerType) {
            ShowWizard();
            return;
        }
    if (ManagerType == dmDuringCopyFiles) {
        if (Code == scFileStatus || Code == scDownloadStatus) {
            // Both progress codes need a parameter object of their own class; a null or wrong
            // object raises an exception and is not passed on to the forms.
            if (!PO) throw IException("%s got a nil PO parameter", {GetName()});
            if (Code == scFileStatus) {
                auto* F = dynamic_cast<TFileStatusParameter*>(PO);
                if (!F)
                    throw IException("The PO object passed to %s is not a TFileStatusParameter object",
                                     {GetName()});
                UpdateDuringCopyForms(F, nullptr);
            } else {
                auto* D = dynamic_cast<TDownloadStatusParameter*>(PO);
                if (!D)
                    throw IException("The PO object passed to %s is not a TDownloadStatusParameter object",
                                     {GetName()});
                UpdateDuringCopyForms(nullptr, D);
            }
        } else if (Code == scOperationFinished) {
            // The end of the operation is the signal that takes the progress forms off the screen;
            // they are opened by the first progress report, not by a start code.
            CloseDuringCopyForms();
        }
        return;
    }
    if (Code == scChangeDisk && ManagerType == dmChangeDisk) ShowChangeDisk(PO);
}

void TDialogManager::ShowWizard() {
    TCustomForm* Window = nullptr;
    // BuildPages throws without this, and it compares each candidate's manager with it.
    CurrentDialogManager = this;
    TWizardScope Scope{Window};
    auto* W = New<TBaseFormContainer>(Application);
    Window = W;
    // The stored form asks for poScreenCenter, which would override the placement made below when
    // the window is shown.
    W->SetPosition(poDesigned);
    W->SetHeight(Height);
    W->SetWidth(Width);
    // Comes after the height and width because PlaceForm calculates with the window's present
    // size.
    W->PlaceForm(Position, RelativeLeftOffset, RelativeTopOffset);
    // With no pages to show the wizard is passed over without a word, and the scope frees the
    // unused window.
    if (W->BuildPages() == 0) return;
    if (W->ShowModal() == mrAbort) throw EAIUserAbort();
    if (Application) {
        if (TCustomForm* Main = Application->GetMainForm()) Main->Repaint();
        Application->ProcessMessages();
    }
}

void TDialogManager::ShowChangeDisk(TObject* PO) {
    if (!ChangeDiskFormList || ChangeDiskFormList->GetCount() == 0) return;
    // Only the first registered form is considered; if its DM is another manager, nothing is
    // shown.
    auto* Entry = static_cast<TBIFEntry*>(ChangeDiskFormList->Get(0));
    if (!Entry || !Entry->FormClass) return;
    TCustomForm* Form = nullptr;
    TComponent* Made = Entry->FormClass->NewComponent(Application);
    CurrentDialogManager = this;
    Form = dynamic_cast<TCustomForm*>(Made);
    TWizardScope Scope{Form};
    if (!Form) {
        // The scope holds a null pointer in this case, so the object has to be freed by hand.
        Made->Free();
        return;
    }
    auto* Page = dynamic_cast<TBaseInstallForm*>(Form);
    if (!Page || Page->GetDM() != this) return;
    if (!PO) throw Exception(TranslateKitText("The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form"));
    auto* L = dynamic_cast<TList*>(PO);
    if (!L) throw Exception(TranslateKitText("TChangeDiskDlg--PO is not a TList object"));
    if (L->GetCount() < 2) throw Exception(TranslateKitText("TChangeDiskDlg--Not engouh parameters for status event"));
    // PO has to be a TList with the file at index 0 and the disk parameter at index 1. Both must
    // have been added as TObject pointers, since the untyped item is cast straight back to TObject
    // before its class is checked.
    auto* File = dynamic_cast<TCustomInstallFile*>(static_cast<TObject*>(L->Get(0)));
    if (!File) throw Exception("TChangeDiskDlg says bad first parameter");
    auto* Disk = dynamic_cast<TDiskParameter*>(static_cast<TObject*>(L->Get(1)));
    if (!Disk) throw Exception("TChangeDiskDlg says bad second parameter");
    File->SetTag(1);
    // Handed over before PreparePage, so that the form can already use it there; Translate follows
    // and so also covers texts that PreparePage sets.
    if (auto* Receiver = dynamic_cast<TBaseChangeDiskForm*>(Form)) Receiver->DiskParameter = Disk;
    Page->PreparePage();
    Page->Translate();
    if (Form->ShowModal() == mrAbort) throw EAIUserAbort();
}

void TDialogManager::AddDialog(TCustomBaseInstallDlg* Dialog) {
    if (!Dialog) throw Exception(TranslateKitText("Cannot add a NIL Dialog to the Dialog Manager %s"), {GetName()});
    FDialogs->Add(Dialog);
    // Makes the dialog report its end to this manager, whose Notification then takes it out of
    // FDialogs.
    Dialog->FreeNotification(this);
}

void TDialogManager::RemoveDialog(TCustomBaseInstallDlg* Dialog) {
    if (!Dialog) return;
    FDialogs->Remove(Dialog);
}

void TDialogManager::UpdateDuringCopyForms(TFileStatusParameter* FileStatus,
                                           TDownloadStatusParameter* DownloadStatus) {
    // The forms are created on the first report. If none belongs to this manager the list stays
    // empty and the next report tries again. One of the two parameters is null, depending on the
    // kind of report.
    if (FDuringCopyForms->GetCount() == 0) ShowDuringCopyForms();
    for (int I = 0; I < FDuringCopyForms->GetCount(); ++I)
        static_cast<TBaseDuringCopyForm*>(FDuringCopyForms->Get(I))->UpdateStatus(FileStatus, DownloadStatus);
}

void TDialogManager::ShowDuringCopyForms() {
    if (!DCFList) return;
    for (int I = 0; I < DCFList->GetCount(); ++I) {
        auto* Entry = static_cast<TDCFEntry*>(DCFList->Get(I));
        if (!Entry || !Entry->FormClass) continue;
        TComponent* Made = Entry->FormClass->NewComponent(Application);
        auto* Form = dynamic_cast<TBaseDuringCopyForm*>(Made);
        // A form's manager is known only once its stored properties have been read, so each
        // candidate is created first and freed again if it belongs to another manager.
        if (!Form || Form->GetDM() != this) {
            Made->Free();
            continue;
        }
        if (TCustomBaseInstallDlg* Dialog = Entry->Dialog) {
            Dialog->Form = Form;
            // The form gets its place before Show, so it does not appear elsewhere and then jump.
            Dialog->PlaceForm();
        }
        try {
            Form->PreparePage();
            Form->Translate();
            Form->Show();
        } catch (...) {
            // The form is not in FDuringCopyForms yet, so nobody else would free it. It is added
            // only after Show has succeeded, and UpdateStatus is therefore not called on a form
            // whose preparation failed.
            Form->Free();
            throw;
        }
        FDuringCopyForms->Add(Form);
        Form->FreeNotification(this);
    }
}

void TDialogManager::CloseDuringCopyForms() {
    while (FDuringCopyForms->GetCount() > 0) {
        auto* Form = static_cast<TBaseDuringCopyForm*>(FDuringCopyForms->Get(0));
        // Each form leaves the list before it is closed, so the loop ends even if Close leaves the
        // object alive, and a later operation starts with new forms.
        FDuringCopyForms->Delete(0);
        Form->RemoveFreeNotification(this);
        Form->Close();
    }
}

// ---------------------------------------------------------------------------
// TCustomBaseInstallDlg
TCustomBaseInstallDlg::TCustomBaseInstallDlg(TComponent* AOwner) : TInstallObject(AOwner) {
    FInstallWithContainer = false;
    FInstallTypes = AllInstallTypes;
    FPicture = New<TPicture>();
}

TCustomBaseInstallDlg::~TCustomBaseInstallDlg() { FreeAndNil(FPicture); }

void TCustomBaseInstallDlg::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FDialogManager) FDialogManager = nullptr;
    // Also protects ShowDialog: if the form is freed while it is up, Form becomes null, and the
    // scope, which refers to this same field, does not free it a second time.
    if (AComponent == Form) Form = nullptr;
}

void TCustomBaseInstallDlg::ContainerDestroying(TInstallContainer* Container) {
    inherited::ContainerDestroying(Container);
    if (Container && Container == FDialogManager) FDialogManager = nullptr;
}

void TCustomBaseInstallDlg::SetDialogManager(TDialogManager* Value) {
    if (Value == FDialogManager) return;
    // The new manager is joined before the old one is left, so an exception here leaves the old
    // link intact. AddDialog makes the manager hear of this dialog's end; the FreeNotification
    // below does the same in the other direction.
    if (Value) Value->AddDialog(this);
    if (FDialogManager) {
        FDialogManager->RemoveDialog(this);
        FDialogManager->RemoveFreeNotification(this);
    }
    FDialogManager = Value;
    if (Value) Value->FreeNotification(this);
}

// The contents are assigned and the pointer is not stored: FPicture stays this object's own, which
// is why the destructor can free it.
void TCustomBaseInstallDlg::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TCustomBaseInstallDlg::TranslateDialog() {
    // Does for a form of whatever class what TBaseHarnwellForm::Translate does for its own, but
    // without handling pending messages.
    if (!Form) return;
    if (ApplyLanguageFonts) {
        if (UseFixedLanguage)
            ApplyFormFontsIn(FixedLanguage, Form, false);
        else
            ApplyFormFonts(Form, false);
    }
    if (TranslateTexts) {
        if (UseFixedLanguage)
            CurrentLanguage = TranslateFormInto(CurrentLanguage, FixedLanguage, Form);
        else
            CurrentLanguage = TranslateForm(CurrentLanguage, Form);
    }
}

void TCustomBaseInstallDlg::AssignDialogProperties() {
    if (!Form)
        throw Exception(TranslateKitText("Cannot AssignDialogProperties for %s because the Dialog is Nil"),
                        {GetName()});
    // The language settings are copied to the form so that its own later Translate follows them. A
    // form of another class has no such fields and is only translated.
    if (auto* F = dynamic_cast<TBaseHarnwellForm*>(Form)) {
        F->ApplyLanguageFonts = ApplyLanguageFonts;
        F->TranslateTexts = TranslateTexts;
        F->UseFixedLanguage = UseFixedLanguage;
        F->FixedLanguage = FixedLanguage;
        F->InstallContainer = GetContainer();
    }
    if (auto* P = dynamic_cast<TBaseInstallForm*>(Form)) P->SetDC(this);
    TranslateDialog();
}

bool TCustomBaseInstallDlg::Execute() {
    bool Result = false;
    try {
        if (OnBeforeExecute) OnBeforeExecute(this);
        Result = ShowDialog();
    } catch (EAbort&) {
        // An EAbort from the event or the dialog gives false, and OnAfterExecute is then not
        // called. Other exceptions go on to the caller.
        return false;
    }
    if (Application) Application->ProcessMessages();
    try {
        if (OnAfterExecute) OnAfterExecute(this);
    } catch (EAbort&) {
    }
    return Result;
}

bool TCustomBaseInstallDlg::ShowDialog() {
    // A dialog that may not be shown, or has no form class, counts as passed, so the caller goes
    // on as if the user had confirmed it.
    if (!CanShow()) return true;
    TFormClass Class = DialogClass();
    if (!Class) return true;
    TComponent* Made = Class->NewComponent(Application);
    Form = dynamic_cast<TCustomForm*>(Made);
    if (!Form) {
        Made->Free();
        return true;
    }
    Form->FreeNotification(this);
    // Bound to the field Form itself, so after this method Form is null again whichever way it
    // ends.
    TWizardScope Scope{Form};
    AssignDialogProperties();
    // Stricter than ShowWizard: here every result other than mrOk is an abort, not just mrAbort.
    if (Form->ShowModal() != mrOk) throw EAIUserAbort();
    return true;
}

void TCustomBaseInstallDlg::CalcPlacement(int ScreenHeight, int ScreenWidth, int& ALeft, int& ATop, int& AWidth,
                                          int& AHeight) {
    AWidth = Width;
    AHeight = Height;
    // Halves are rounded here, while TBaseFormContainer::PlaceForm truncates, so a centred dialog
    // can lie one pixel away from a wizard of the same size. Mind the parameter order: this method
    // takes the screen height first, CalcDialogPlacement the width.
    CalcDialogPlacement(Position, RelativeLeftOffset, RelativeTopOffset, Width, Height, ScreenWidth, ScreenHeight,
                        DialogCaptionHeight(), true, ALeft, ATop);
}

void TCustomBaseInstallDlg::PlaceForm() {
    if (!Form || !Screen) return;
    int L, T, W, H;
    CalcPlacement(Screen->GetHeight(), Screen->GetWidth(), L, T, W, H);
    Form->SetBounds(L, T, W, H);
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TBaseHarnwellForm) {}

KIT_REGISTER_CLASS(TBaseInstallForm) {
    using T = TBaseInstallForm;
    R.Prop("DC", &T::GetDC, &T::SetDC);
    // DM set in a page's stored form is what BuildPages goes by when the page was registered
    // without a dialog.
    R.Prop("DM", &T::GetDM, &T::SetDM);
    R.Prop("Order", &T::GetOrder, &T::SetOrder, 0);
}

KIT_REGISTER_CLASS(TBaseChangeDiskForm) {}

KIT_REGISTER_CLASS(TBaseDuringCopyForm) {
    using T = TBaseDuringCopyForm;
    R.Prop("DM", &T::GetDM, &T::SetDM);
}

KIT_REGISTER_CLASS(TBIFEntry) {}
KIT_REGISTER_CLASS(TDCFEntry) {}
KIT_REGISTER_CLASS(TBIFList) {}
KIT_REGISTER_CLASS(TDCFList) {}
KIT_REGISTER_CLASS(TUIFList) {}
KIT_REGISTER_CLASS(TBaseDuringCopyFormList) {}

KIT_REGISTER_CLASS(TDialogManager) {
    using T = TDialogManager;
    R.Prop("Container", &T::GetContainer, &T::SetContainer);
    // The default height and width equal the size that FormCreate gives the wizard window;
    // ShowWizard replaces that size with these properties.
    R.Prop("Height", &T::Height, 395);
    R.Prop("ManagerType", &T::ManagerType, dmBeforeInstall);
    R.Prop("Position", &T::Position, hdpCenter);
    R.Prop("RelativeLeftOffset", &T::RelativeLeftOffset).NoDefault();
    R.Prop("RelativeTopOffset", &T::RelativeTopOffset).NoDefault();
    R.Prop("Width", &T::Width, 478);
}

KIT_REGISTER_CLASS(TCustomBaseInstallDlg) {}
