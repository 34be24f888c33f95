// A small driver for the windows of another running program: it finds a
// top-level window by caption, reads what its controls show (texts, states,
// list items) and acts on them the way a user would (clicks, typing, keys).
// Everything goes through window messages, so the driven program may run in
// another process. Every wait has a time limit in milliseconds.
//
// Labels of our class library are drawn by their parent; each one keeps a
// zero-size "Static" window at its place that holds its caption and follows
// its visible and enabled state, so ListControls finds a label's text (with
// its '&' prefixes) like any other control's.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace windriver {

struct ControlInfo {
    HWND Handle = nullptr;
    HWND Parent = nullptr;
    std::string ClassName;
    std::string Text;
    int Id = 0;
    bool Enabled = false;
    bool Visible = false;
    bool Checked = false;   // buttons, check boxes and radio buttons only
};

// Polls Condition every few milliseconds (pumping this thread's messages)
// until it holds or TimeoutMs has passed; answers whether it held.
bool WaitUntil(const std::function<bool()>& Condition, DWORD TimeoutMs);

// A visible top-level window whose caption equals Caption (or contains it
// when Partial), of the process ProcessId when that is not 0. Waits up to
// TimeoutMs for it to appear; nullptr when it does not.
HWND FindTopWindow(const std::string& Caption, DWORD TimeoutMs = 5000, DWORD ProcessId = 0,
                   bool Partial = false);
// Waits until Window no longer exists or is hidden.
bool WaitWindowGone(HWND Window, DWORD TimeoutMs = 5000);
// Waits until no visible top-level window with this caption exists.
bool WaitCaptionGone(const std::string& Caption, DWORD TimeoutMs = 5000, DWORD ProcessId = 0);

// All descendant windows of Window, in z-order, depth first.
std::vector<ControlInfo> ListControls(HWND Window);
ControlInfo Describe(HWND Control);

// The first descendant whose text equals Text (with '&' prefixes ignored when
// the control's text has them), optionally of the given window class
// (compared without case). Waits up to TimeoutMs. nullptr when none.
HWND FindControl(HWND Window, const std::string& Text, const std::string& ClassName = "",
                 DWORD TimeoutMs = 2000);
// The Index-th (0-based) descendant of ClassName.
HWND FindControlByClass(HWND Window, const std::string& ClassName, int Index = 0);
HWND FindControlById(HWND Window, int Id);

std::string GetText(HWND Control);          // WM_GETTEXT
bool IsEnabled(HWND Control);
bool IsVisible(HWND Control);
bool IsChecked(HWND Control);               // BM_GETCHECK
// Items of a list box, a combo box, or the tabs of a tab control.
std::vector<std::string> GetListItems(HWND Control);
int GetListIndex(HWND Control);             // the selected item or tab, -1 when none
void SelectListIndex(HWND Control, int Index);   // as a click on the item: the owner is told

// Position and range of a progress bar.
struct ProgressInfo {
    int Position = 0, Min = 0, Max = 0;
};
ProgressInfo GetProgress(HWND Control);

// Clicks a button as the mouse would (BM_CLICK). The message is posted, so a
// button that opens a modal window does not block the driver.
void Click(HWND Button);
// Replaces an edit's text (WM_SETTEXT), as a paste over the whole text.
void SetText(HWND Edit, const std::string& Text);
// Types Text into a control character by character (WM_CHAR), after putting
// the caret at the end.
void TypeText(HWND Edit, const std::string& Text);
// Presses and releases a virtual key at the window that has the keyboard
// focus in Window's thread (Window itself when none has). With Alt, as the
// keyboard sends it while Alt is held: Alt goes down, the key goes down and
// up as a system key (the program's own message loop makes the character of
// a letter from it, WM_SYSCHAR, as it does WM_CHAR without Alt), Alt goes up.
void PressKey(HWND Window, UINT VirtualKey, bool Alt = false);
// The window that has the keyboard focus in Window's thread.
HWND FocusedWindow(HWND Window);
// Waits until Want has the keyboard focus in Window's thread. Programs that
// share the display take the activation from one another at any time, and a
// program that is not active has no focus at all: Window's top-level window
// is brought back to the front whenever it has lost it.
bool WaitForFocus(HWND Window, HWND Want, DWORD TimeoutMs);

// Waits until the target's thread has processed the messages posted so far.
bool Settle(HWND Window, DWORD TimeoutMs = 2000);

// Under Wine with no window manager on the display, hiding a top-level
// window of a program whose windows Wine leaves to a window manager waits
// two seconds. This sets (On) or removes the per-program setting of Wine
// that makes it handle the windows of the program ExeName ("x.exe") itself;
// it takes effect for processes started afterwards, and Windows ignores it.
bool SetWindowsLeftToWine(const std::string& ExeName, bool On);

// What a shell link (".LNK") file holds, read back through the shell-link
// object: its target, arguments and working folder; Ok False when the file
// cannot be loaded.
struct LinkInfo {
    bool Ok = false;
    std::string Target, Arguments, WorkingDir;
};
LinkInfo ReadShellLink(const std::string& LnkFile);

// Key names for the command line: "enter", "esc", "tab", "space", "f1"...,
// a single letter or digit; 0 when unknown. "alt+" before a name (for
// example "alt+b") sets Alt.
UINT KeyFromName(const std::string& Name, bool* Alt = nullptr);

}  // namespace windriver
