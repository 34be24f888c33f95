#include "routines_FolderBrowser.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "Dialogs.h"
#include "routines_FileSystem.h"
#include "routines_Strings.h"

namespace {
// The placement of our controls when the dialog's own cannot be found.
// Asks the create-folder button to follow the OK button's state again.
constexpr unsigned FollowOkMessage = WM_APP + 0x0F1D;
// Asks for Folder to be selected again once the dialog has started.
constexpr unsigned SelectAgainMessage = WM_APP + 0x0F1E;

constexpr long DefaultLeft = 20, DefaultTop = 230, DefaultRight = 140, DefaultBottom = 253;

// The start of a window's class name, compared without case.
bool ClassBegins(HWND W, const char* Prefix) {
    char Name[64] = "";
    GetClassNameA(W, Name, sizeof Name);
    return _strnicmp(Name, Prefix, std::strlen(Prefix)) == 0;
}

void SendSelection(HWND Dialog, const String& Path) {
    SendMessageA(Dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(Path.c_str()));
}
}  // namespace

// ---------------------------------------------------------------------------
TOFDCreateButton::TOFDCreateButton(TOpenFolderDialog* ADialog) : TButton(nullptr), FDialog(ADialog) {
    FControlState.Include(csClicked);
}

void TOFDCreateButton::Click() {
    inherited::Click();
    // Marked again whatever the action does, so that the next release of
    // the mouse button clicks the button again.
    struct TMarkAgain {
        TControlState& State;
        ~TMarkAgain() { State.Include(csClicked); }
    } Mark{FControlState};
    FDialog->CreateFolder();
}

void TOFDCreateButton::WndProc(TMessage& Message) {
    if (Message.Msg == FollowOkMessage) {
        FDialog->FollowOkButton();
        return;
    }
    if (Message.Msg == SelectAgainMessage) {
        FDialog->SelectFolder();
        return;
    }
    inherited::WndProc(Message);
}

TOFDPathEdit::TOFDPathEdit(TOpenFolderDialog* ADialog) : TEdit(nullptr), FDialog(ADialog) {}

void TOFDPathEdit::WndProc(TMessage& Message) {
    inherited::WndProc(Message);
    if (Message.Msg != WM_KEYUP || !FHandle) return;
    // The dialog, not this control, hears of the edit's changes: the
    // window's text is taken over here.
    const int Len = GetWindowTextLengthA(FHandle);
    String Text(static_cast<size_t>(Len), '\0');
    if (Len > 0) Text.resize(static_cast<size_t>(GetWindowTextA(FHandle, Text.data(), Len + 1)));
    FText = Text;
    FDialog->PathEditKeyUp();
}

// ---------------------------------------------------------------------------
TOpenFolderDialog::TOpenFolderDialog(TComponent* AOwner) : TComponent(AOwner) {}

TOpenFolderDialog::~TOpenFolderDialog() { FreeControls(); }

void TOpenFolderDialog::FreeControls() {
    // The windows went with the shell dialog; only the objects are left.
    FreeAndNil(FCreateButton);
    FreeAndNil(FPathEdit);
}

bool TOpenFolderDialog::Execute() {
    FFolderCreated = false;
    FreeControls();
    FOkButton = FCancelButton = FTree = nullptr;
    FDialogWindow = nullptr;

    const String Title = TOFDResourceStrings::BrowseTitle();
    BROWSEINFOA Info{};
    Info.hwndOwner = GetActiveWindow();
    Info.pidlRoot = nullptr;
    Info.lpszTitle = Title.c_str();
    Info.ulFlags = BIF_RETURNONLYFSDIRS;
    Info.lpfn = &TOpenFolderDialog::BrowseCallback;
    Info.lParam = reinterpret_cast<LPARAM>(this);
    LPITEMIDLIST Item = SHBrowseForFolderA(&Info);
    FDialogWindow = nullptr;

    bool Result = false;
    if (Item) {
        String ItemPath;
        char Buf[MAX_PATH + 1] = "";
        if (SHGetPathFromIDListA(Item, Buf)) ItemPath = Buf;
        CoTaskMemFree(Item);
        if (ShowPathEdit) {
            ForceDirectories(FPath);   // an empty path raises; another failure is passed over
            Folder = FPath;
        } else {
            Folder = ItemPath;
        }
        Result = true;
    }
    if (FFolderCreated) {
        Folder = FPath;
        return Execute();
    }
    return Result;
}

int CALLBACK TOpenFolderDialog::BrowseCallback(HWND Window, UINT Message, LPARAM Param, LPARAM Data) {
    auto* Self = reinterpret_cast<TOpenFolderDialog*>(Data);
    if (!Self) return 0;
    GuardCallback(Self, [&] {
        Self->FDialogWindow = Window;
        if (Message == BFFM_INITIALIZED) Self->SetUp();
        else if (Message == BFFM_SELCHANGED) Self->SelectionChanged(reinterpret_cast<void*>(Param));
    });
    return 0;
}

TOpenFolderDialog::TRectI TOpenFolderDialog::DialogRect(HWND Control) const {
    RECT R{};
    GetWindowRect(Control, &R);
    MapWindowPoints(nullptr, FDialogWindow, reinterpret_cast<POINT*>(&R), 2);
    return TRectI{R.left, R.top, R.right, R.bottom};
}

BOOL CALLBACK TOpenFolderDialog::FoundControl(HWND W, LPARAM L) {
    auto* Self = reinterpret_cast<TOpenFolderDialog*>(L);
    if (ClassBegins(W, "SYSTREE")) {
        Self->FTree = W;
    } else if (ClassBegins(W, "BUTTON")) {
        ++Self->FButtonCount;
        if (Self->FButtonCount == 1) Self->FOkButton = W;
        else if (Self->FButtonCount == 2) Self->FCancelButton = W;
    }
    return TRUE;
}

void TOpenFolderDialog::FindControls() {
    FButtonCount = 0;
    FTree = FOkButton = FCancelButton = nullptr;
    EnumChildWindows(FDialogWindow, &FoundControl, reinterpret_cast<LPARAM>(this));
    if (FTree) FTreeRect = DialogRect(FTree);
    if (FOkButton) FOkRect = DialogRect(FOkButton);
    if (FCancelButton) FCancelRect = DialogRect(FCancelButton);
}

void TOpenFolderDialog::SetUp() {
    FindControls();
    if (ShowCreateButton) {
        TRectI R{DefaultLeft, DefaultTop, DefaultRight, DefaultBottom};
        if (FOkButton && FCancelButton) {
            // One button spacing left of the OK button, on its line.
            R.Left = FTree ? FTreeRect.Left : 0;
            R.Top = FOkRect.Top;
            R.Right = FOkRect.Right - (FCancelRect.Left - FOkRect.Left);
            R.Bottom = FOkRect.Bottom;
        }
        FCreateButton = New<TOFDCreateButton>(this);
        FCreateButton->SetParentWindow(FDialogWindow);
        FCreateButton->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
        FCreateButton->SetCaption(TOFDResourceStrings::NewFolderCaption());
        FCreateButton->HandleNeeded();
    }
    if (ShowPathEdit) {
        FPathEdit = New<TOFDPathEdit>(this);
        FPathEdit->SetParentWindow(FDialogWindow);
        const long Gap = FOkButton && FTree ? FOkRect.Top - FTreeRect.Bottom : 8;
        if (FTree) {
            FTreeRect.Bottom -= FPathEdit->GetHeight() + Gap;
            MoveWindow(FTree, FTreeRect.Left, FTreeRect.Top, FTreeRect.Right - FTreeRect.Left,
                       FTreeRect.Bottom - FTreeRect.Top, FALSE);
        }
        TRectI R{DefaultLeft, DefaultTop, DefaultRight, DefaultBottom};
        if (FOkButton && FTree) {
            R.Left = FTreeRect.Left;
            R.Top = FTreeRect.Bottom + Gap;
            R.Right = FTreeRect.Right;
        }
        FPathEdit->SetBounds(R.Left, R.Top, R.Right - R.Left, FPathEdit->GetHeight());
        FPathEdit->HandleNeeded();
    }
    // The selection stays visible while the edit has the focus.
    if (FTree) SetWindowLongA(FTree, GWL_STYLE, GetWindowLongA(FTree, GWL_STYLE) | TVS_SHOWSELALWAYS);
    SelectFolder();
    // Some shells go on filling their tree after telling us that the dialog
    // has started, and may lose that selection: select once more when the
    // start is over.
    if (FCreateButton && FCreateButton->HandleAllocated())
        PostMessageA(FCreateButton->GetHandle(), SelectAgainMessage, 0, 0);
}

void TOpenFolderDialog::SelectFolder() {
    if (!FDialogWindow) return;
    FSelecting = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } Clear{FSelecting};
    if (Folder.empty()) return;
    String Path = NearestExistingDir(Folder);
    // A drive root reads as the drive, a colon and a backslash.
    Path = Path.size() > 3 ? RemoveBackslash(Path) : AddBackslash(Path);
    SendSelection(FDialogWindow, Path);
}

void TOpenFolderDialog::SelectionChanged(void* Item) {
    char Buf[MAX_PATH + 1] = "";
    FPath = Item && SHGetPathFromIDListA(static_cast<LPCITEMIDLIST>(Item), Buf) ? String(Buf) : String();
    if (FPathEdit && !FEditSelecting) FPathEdit->SetText(FPath);
    FollowOkButton();
    // Some shells enable or disable OK only after telling us of the new
    // selection: look again once the notification is over.
    if (FCreateButton && FCreateButton->HandleAllocated())
        PostMessageA(FCreateButton->GetHandle(), FollowOkMessage, 0, 0);
}

void TOpenFolderDialog::FollowOkButton() {
    if (FOkButton && FCreateButton) FCreateButton->SetVisible(IsWindowEnabled(FOkButton) != FALSE);
}

void TOpenFolderDialog::PathEditKeyUp() {
    if (FSelecting) return;
    FEditSelecting = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } Clear{FEditSelecting};
    const String Typed = FPathEdit->GetText();
    SendSelection(FDialogWindow, Typed);
    // A typed path that does not exist yet stays as typed.
    FPath = Typed;
}

void TOpenFolderDialog::CreateFolder() {
    bool Allow = true;
    if (OnBeforeCreateFolder) OnBeforeCreateFolder(FCreateButton, Allow);
    if (!Allow) return;
    if (!FPathEdit || DirectoryExists(FPathEdit->GetText())) {
        String Name;
        if (!InputQuery(TOFDResourceStrings::NewFolderCaption(), TOFDResourceStrings::NewFolderPrompt(), Name))
            return;
        FPath = AddBackslash(FPath) + Name;
    }
    ForceDirectories(FPath);
    FFolderCreated = true;
    // Ends the shell dialog; Execute opens it again on the new folder.
    if (FOkButton) SendMessageA(FOkButton, BM_CLICK, 0, 0);
}

KIT_REGISTER_CLASS(TOFDCreateButton) {}
KIT_REGISTER_CLASS(TOFDPathEdit) {}
KIT_REGISTER_CLASS(TOpenFolderDialog) {}
