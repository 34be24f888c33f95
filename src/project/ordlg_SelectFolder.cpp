/*
 * Lets the user name the Programs menu folder that receives the main link group's shortcuts. The
 * edit is the hub: PreparePage fills it from the link group or the list, a click in the list
 * copies a name into it, and FolderEditChange stores its text in the link group. No filling flag
 * is used here, so a default name put in by PreparePage is stored just like a typed one.
 */
#include "ordlg_SelectFolder.h"

#include "cmp_TInstallShellLink.h"
#include "cmp_TPathSpecifier.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"
#include "routines_Strings.h"
#include "specifiers_windows.h"
#include "uPageUtils.h"

// Fills List with the folder names of the user's Programs menu, on the
// Windows versions that have one.
void ListProgramMenuFolders(TStrings* List);

TSelectFolderForm::TSelectFolderForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmBeforeInstall));
    SetOrder(60);
    // SkipPage tests this pointer, so a null MainLinkGroup at this moment makes the wizard pass
    // over the page.
    InstallContainer = MainLinkGroup;
}

void TSelectFolderForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

String TSelectFolderForm::FolderName() const {
    // A link group placed anywhere but under the Programs menu gives an empty name, which makes
    // PreparePage fall back on the list.
    if (!InstallContainer || !dynamic_cast<TpsProgramMenu*>(InstallContainer->GetDestDirType())) return String();
    const String& Dir = InstallContainer->GetDestDir();
    const auto Slash = Dir.rfind('\\');
    // With "\Games" the last backslash is at 0 and the result is "Games"; a folder without a
    // backslash is returned whole.
    return Slash == String::npos ? Dir : Dir.substr(Slash + 1);
}

void TSelectFolderForm::PreparePage() {
    BackBtn->SetVisible(!IsFirstPage());
    ListProgramMenuFolders(FolderListBox->GetItems());
    // Each change of the edit writes the folder back into the link group.
    FolderEdit->SetText(FolderName());
    // The list has to be filled before this point, since its first entry is the default when the
    // link group offers no name. With an empty list the edit stays blank.
    if (FolderEdit->GetText().empty() && FolderListBox->GetItems()->GetCount() > 0)
        FolderEdit->SetText(FolderListBox->GetItems()->Get(0));
    FocusWhenShowing(this, ProceedBtn);
}

void TSelectFolderForm::FolderEditChange(TObject* Sender) {
    if (!InstallContainer) return;
    InstallContainer->SetDestDirType(StandardPathSpecList->FindByClass<TpsProgramMenu>());
    // The leading backslash is the one FolderName strips, so "Games" is stored as "\Games" and
    // reads back as "Games".
    InstallContainer->SetDestDir("\\" + FolderEdit->GetText());
}

void TSelectFolderForm::FolderListBoxClick(TObject* Sender) {
    const int I = FolderListBox->GetItemIndex();
    // The index is negative when no entry is selected. Otherwise setting the edit passes the name
    // on through FolderEditChange.
    if (I >= 0) FolderEdit->SetText(FolderListBox->GetItems()->Get(I));
}

void TSelectFolderForm::FormResize(TObject* Sender) {
    Label1->SetHeight(18);
    Label3->SetHeight(8);
    Label4->SetHeight(8);
}

void ListProgramMenuFolders(TStrings* List) {
    // Clearing first keeps names from doubling when the page is shown again, and leaves the list
    // empty on the early returns below.
    List->Clear();
    switch (GetOSVersion()) {
        case oswin95: case oswinNT: case oswin2K: case oswin98: case oswinME: case oswinXP: break;
        default: return;
    }
    TSearchRec F;
    if (FindFirst(AddBackslash(GetProgramsMenuDir()) + "*.*", faAnyFile, F) != 0) return;
    do {
        // The search also yields plain files and the "." and ".." entries, which are not folders
        // to offer.
        if ((F.Attr & faDirectory) && F.Name != "." && F.Name != "..") List->Add(F.Name);
    } while (FindNext(F) == 0);
    FindClose(F);
}

KIT_REGISTER_CLASS(TSelectFolderForm) {
    using F = TSelectFolderForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("CancelBtn", &F::CancelBtn);
    R.Field("Label1", &F::Label1);
    R.Field("TopDescriptionLabel", &F::TopDescriptionLabel);
    R.Field("Label3", &F::Label3);
    R.Field("ProgramFolders", &F::ProgramFolders);
    R.Field("FolderEdit", &F::FolderEdit);
    R.Field("Label4", &F::Label4);
    R.Field("ExistingFolders", &F::ExistingFolders);
    R.Field("FolderListBox", &F::FolderListBox);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
    R.Method("FolderEditChange", &F::FolderEditChange);
    R.Method("FolderListBoxClick", &F::FolderListBoxClick);
    R.Method("FormResize", &F::FormResize);
}

TBIFEntry* SelectFolderFormEntry = nullptr;

void StartSelectFolderFormModule() { SelectFolderFormEntry = RegisterInstallForm(TSelectFolderForm::StaticClass(), nullptr, 0); }
