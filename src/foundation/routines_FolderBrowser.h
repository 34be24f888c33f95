// The folder browser: the shell's own browse-for-folder dialog with two
// controls of ours inside it, a button that creates a new folder and an edit
// line that shows the selected path and takes a typed one. It belongs with
// the file-system routines (routines_FileSystem), whose texts it borrows from
// Windows' libraries; it lives in a module of its own because it needs the
// class library's controls.
//
// The shell dialog is not our window: its controls are found by their window
// classes when it starts, ours are placed by their positions, and we talk to
// it only by the shell's browse messages. Since the dialog's window procedure,
// not ours, gets the command notifications of our controls, the button acts
// on the release of the left mouse button over it and the edit on the release
// of a key.
#pragma once
#include <windows.h>

#include <functional>

#include "StdCtrls.h"

class TOpenFolderDialog;

using TOFDAllowEvent = std::function<void(TObject* Sender, bool& Allow)>;

// The create-folder button of one showing of the dialog.
class TOFDCreateButton : public TButton {
    KIT_CLASS(TOFDCreateButton, TButton)
public:
    explicit TOFDCreateButton(TOpenFolderDialog* ADialog);
    // The inherited click, then the create-folder action.
    void Click() override;

protected:
    void WndProc(TMessage& Message) override;

private:
    TOpenFolderDialog* FDialog;
};

// The path edit of one showing of the dialog.
class TOFDPathEdit : public TEdit {
    KIT_CLASS(TOFDPathEdit, TEdit)
public:
    explicit TOFDPathEdit(TOpenFolderDialog* ADialog);

protected:
    void WndProc(TMessage& Message) override;

private:
    TOpenFolderDialog* FDialog;
};

class TOpenFolderDialog : public TComponent {
    KIT_CLASS(TOpenFolderDialog, TComponent)
public:
    explicit TOpenFolderDialog(TComponent* AOwner);
    ~TOpenFolderDialog() override;

    // Shows the browser on Folder; true with Folder set to the chosen folder,
    // false when the user cancelled. After the create-folder button the
    // browser opens again on the new folder; the last showing answers.
    bool Execute();
    // The callback given to the shell dialog; Data is the component.
    static int CALLBACK BrowseCallback(HWND Window, UINT Message, LPARAM Param, LPARAM Data);

    // Before Execute: the folder to open on; after a true answer: the folder chosen.
    String Folder;
    bool ShowCreateButton = true;
    // Add the path edit, and take the chosen folder from it.
    bool ShowPathEdit = true;
    // Asked before the create-folder button acts.
    TOFDAllowEvent OnBeforeCreateFolder;

    // The controls of the current showing (nullptr before the first).
    TOFDCreateButton* GetCreateButton() const { return FCreateButton; }
    TOFDPathEdit* GetPathEdit() const { return FPathEdit; }
    // The path now selected in the tree or typed in the edit.
    const String& GetPath() const { return FPath; }

private:
    friend class TOFDCreateButton;
    friend class TOFDPathEdit;
    struct TRectI {
        long Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    void SetUp();
    void FindControls();
    static BOOL CALLBACK FoundControl(HWND W, LPARAM Data);
    void SelectFolder();
    void SelectionChanged(void* Item);
    void PathEditKeyUp();
    void FollowOkButton();
    void CreateFolder();
    void FreeControls();
    TRectI DialogRect(HWND Control) const;

    TOFDCreateButton* FCreateButton = nullptr;
    String FPath;
    bool FFolderCreated = false;
    bool FSelecting = false;
    TOFDPathEdit* FPathEdit = nullptr;
    bool FEditSelecting = false;
    HWND FDialogWindow = nullptr;
    HWND FOkButton = nullptr;
    TRectI FOkRect;
    HWND FCancelButton = nullptr;
    TRectI FCancelRect;
    HWND FTree = nullptr;
    TRectI FTreeRect;
    int FButtonCount = 0;
};
