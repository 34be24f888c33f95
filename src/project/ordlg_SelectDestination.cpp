#include "ordlg_SelectDestination.h"

#include <cctype>

#include "Dialogs.h"
#include "cmp_TPathSpecifier.h"
#include "cmp_TTranslator.h"
#include "routines_FolderBrowser.h"
#include "routines_PathText.h"
#include "routines_Strings.h"
#include "uPageUtils.h"

TSelectDestinationForm::TSelectDestinationForm(TComponent* AOwner) : TBaseInstallForm(AOwner) {
    SetDM(FindDialogManager(dmBeforeInstall));
    SetOrder(45);
    // The install is taken once, when the page is made, and all the handlers work on it; each of
    // them copes with null.
    InstallContainer = CurrentInstall;
}

void TSelectDestinationForm::FormCreate(TObject* Sender) { SetUpPage(this, ThemeBitmap); }

namespace {
// Clearing the flag in the destructor means that an exception while the controls are written
// cannot leave the page ignoring the user's typing.
struct TFilling {
    bool& Flag;
    explicit TFilling(bool& F) : Flag(F) { Flag = true; }
    ~TFilling() { Flag = false; }
};
}  // namespace

void TSelectDestinationForm::PreparePage() {
    {
        // Without the flag, writing the edit could reach edDestDirChange, and merely showing the
        // page would replace the destination type with fixed text.
        TFilling Filling(FFilling);
        BackBtn->SetVisible(!IsFirstPage());
        const String Dest = InstallContainer ? InstallContainer->GetDestination() : String();
        gbDirectory->SetVisible(!Dest.empty());
        edDestDir->SetText(Dest);
    }
    FocusWhenShowing(this, ProceedBtn);
}

void TSelectDestinationForm::edDestDirChange(TObject* Sender) {
    if (FFilling || !InstallContainer) return;
    // From now on the typed text is the whole destination.
    InstallContainer->SetDestDirType(nullptr);
    InstallContainer->SetDestDir(edDestDir->GetText());
    FTyped = true;
}

namespace {
const char* const SNotAFullPath =
    "Please type the full path of the directory to install into, beginning with a drive (such as C:\\) or a "
    "network share (such as \\\\Server\\Share), or click Browse and select a directory.";

// Whether a typed destination names its folder whatever the current folder
// is: a full path, or a drive alone for the drive's root (as the browser
// gives it). A blank one is left to the install, which refuses it.
bool NamesItsFolder(const String& Typed) {
    const String T = Trim(Typed);
    String Plain;
    return T.empty() || (T.size() == 2 && T[1] == ':' && std::isalpha(static_cast<unsigned char>(T[0]))) ||
           PlainPath(T, Plain);
}
}  // namespace

void TSelectDestinationForm::NextPage() {
    // A relative path would be taken from the folder the setup program runs
    // in, the loader's temporary copy, which goes at the end of the install.
    if (FTyped && InstallContainer && !NamesItsFolder(edDestDir->GetText())) {
        MessageDlg(TranslateKitText(SNotAFullPath), mtError, TMsgDlgButtons{mbOK});
        if (edDestDir->CanFocus()) edDestDir->SetFocus();
        return;
    }
    TBaseInstallForm::NextPage();
}

void TSelectDestinationForm::BrowseBtnClick(TObject* Sender) {
    if (!InstallContainer) return;
    TObjectPtr<TOpenFolderDialog> Dialog(New<TOpenFolderDialog>(nullptr));
    // This copy has to be declared before RemoveMade, which keeps a reference to it. It also holds
    // the folder the dialog opened on, so a different choice does not change which folder is taken
    // away.
    const String Dest = InstallContainer->GetDestination();
    // The browser opens on the destination, made for it when it is missing
    // (a blank one fails here) and taken away again afterwards.
    const bool Existed = !Trim(Dest).empty() && DirectoryExists(Dest);
    if (!Existed) ForceDirectories(Dest);
    struct TRemoveMade {
        bool Existed;
        const String& Dir;
        ~TRemoveMade() {
            if (!Existed) RemoveDir(Dir);   // only the folder itself, and only when empty
        }
    } RemoveMade{Existed, Dest};
    Dialog->Folder = Dest;
    // Cancelling leaves both the install and the edit as they were; RemoveMade still runs on that
    // path.
    if (Dialog->Execute()) {
        InstallContainer->SetDestDirType(nullptr);
        InstallContainer->SetDestDir(RemoveBackslash(Dialog->Folder));
        TFilling Filling(FFilling);
        edDestDir->SetText(InstallContainer->GetDestDir());
    }
}

KIT_REGISTER_CLASS(TSelectDestinationForm) {
    using F = TSelectDestinationForm;
    R.Field("BottomPanel", &F::BottomPanel);
    R.Field("Bevel1", &F::Bevel1);
    R.Field("BackBtn", &F::BackBtn);
    R.Field("ProceedBtn", &F::ProceedBtn);
    R.Field("LeftPanel", &F::LeftPanel);
    R.Field("ThemeBitmap", &F::ThemeBitmap);
    R.Field("TextPanel", &F::TextPanel);
    R.Field("CancelBtn", &F::CancelBtn);
    R.Field("lblText1", &F::lblText1);
    R.Field("lblText2", &F::lblText2);
    R.Field("lblText3", &F::lblText3);
    R.Field("gbDirectory", &F::gbDirectory);
    R.Field("edDestDir", &F::edDestDir);
    R.Field("BrowseBtn", &F::BrowseBtn);
    R.Method("FormCreate", &F::FormCreate);
    R.Method("BackBtnClick", &F::BackBtnClick);
    R.Method("ProceedBtnClick", &F::ProceedBtnClick);
    R.Method("CancelBtnClick", &F::CancelBtnClick);
    R.Method("edDestDirChange", &F::edDestDirChange);
    R.Method("BrowseBtnClick", &F::BrowseBtnClick);
}

TBIFEntry* SelectDestinationFormEntry = nullptr;

void StartSelectDestinationFormModule() { SelectDestinationFormEntry = RegisterInstallForm(TSelectDestinationForm::StaticClass(), nullptr, 0); }
