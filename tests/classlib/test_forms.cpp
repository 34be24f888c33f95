// Drives the forms fixture program (a separate process) through the window
// driver, as a user would: read what it shows, type, click, press keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "WinDriver.h"

using namespace windriver;

namespace {

const char* const kMainCaption = "Forms Fixture Main";
const char* const kModalCaption = "Modal Dialog";

// The fixture's windows are left to Wine, so that hiding one does not wait
// for a window manager (see SetWindowsLeftToWine).
class FixtureWindowsLeftToWine : public ::testing::Environment {
public:
    void SetUp() override { SetWindowsLeftToWine("classlib_forms_fixture.exe", true); }
    void TearDown() override { SetWindowsLeftToWine("classlib_forms_fixture.exe", false); }
};
const auto* const kLeftToWine = ::testing::AddGlobalTestEnvironment(new FixtureWindowsLeftToWine);

std::string FixturePath() {
    char Buf[MAX_PATH];
    GetModuleFileNameA(nullptr, Buf, MAX_PATH);
    std::string P = Buf;
    return P.substr(0, P.find_last_of("\\/") + 1) + "classlib_forms_fixture.exe";
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { Start(""); }
    void Start(const char* Road, bool WaitForMain = true) {
        SetEnvironmentVariableA("FIXTURE_ROAD", Road);
        std::string Rtf = std::string(std::getenv("KIT_TEST_DATA") ? std::getenv("KIT_TEST_DATA") : ".") +
                          "/fixtures/forms_fixture.rtf";
        SetEnvironmentVariableA("FIXTURE_RTF", Rtf.c_str());
        STARTUPINFOA SI{};
        SI.cb = sizeof SI;
        std::string Cmd = FixturePath();
        Cmd.insert(Cmd.begin(), '"');
        Cmd.push_back('"');
        ASSERT_TRUE(CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &SI, &Proc));
        if (!WaitForMain) return;
        Main = FindTopWindow(kMainCaption, 20000, Proc.dwProcessId);
        ASSERT_NE(Main, nullptr) << "the fixture's main form did not appear";
        Status = FindControl(Main, "Ready", "Static");
        ASSERT_NE(Status, nullptr);
    }
    void TearDown() override { Stop(); }
    void Stop() {
        if (!Proc.hProcess) return;
        if (WaitForSingleObject(Proc.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Proc.hProcess, 99);
        WaitForSingleObject(Proc.hProcess, 10000);
        CloseHandle(Proc.hProcess);
        CloseHandle(Proc.hThread);
        Proc = {};
    }
    HWND Control(const std::string& Text, const std::string& Class = "") {
        HWND W = FindControl(Main, Text, Class);
        EXPECT_NE(W, nullptr) << "no control \"" << Text << "\"";
        return W;
    }
    // Waits for the status label to read Expected; answers what it reads.
    std::string StatusBecomes(const std::string& Expected) {
        WaitUntil([&] { return GetText(Status) == Expected; }, 5000);
        return GetText(Status);
    }
    DWORD ExitCode(DWORD TimeoutMs = 10000) {
        if (WaitForSingleObject(Proc.hProcess, TimeoutMs) != WAIT_OBJECT_0) return 0xFFFFFFFF;
        DWORD Code = 0;
        GetExitCodeProcess(Proc.hProcess, &Code);
        return Code;
    }
    PROCESS_INFORMATION Proc{};
    HWND Main = nullptr;
    HWND Status = nullptr;
};

}  // namespace

TEST_F(Fixture, StoredFormShowsEveryControlWithItsState) {
    struct Row {
        const char* Class;
        const char* Text;
        bool Visible, Enabled, Checked;
    } const Rows[] = {
        {"TPanel", "Top panel", true, true, false},
        {"TPanel", "Hidden panel", false, true, false},
        {"Static", "&Name:", true, true, false},     // a label, through its text window
        {"Static", "Ghost", false, true, false},     // an invisible label
        {"Static", "Inside the group", true, true, false},
        {"Edit", "initial", true, true, false},
        {"Button", "&Open modal", true, true, false},
        {"Button", "Disabled", true, false, false},
        {"Button", "&Close", true, true, false},     // a bitmap button
        {"Button", "Group", true, true, false},
        {"Button", "Choice", true, true, false},
        {"Button", "Alpha", true, true, false},
        {"Button", "Beta", true, true, true},        // the radio group's ItemIndex
        {"Button", "Gamma", true, true, false},
        {"RichEdit20A", "Licence of the fixture.\r\nSecond line.", true, true, false},
    };
    auto All = ListControls(Main);
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Text);
        auto It = std::find_if(All.begin(), All.end(), [&](const ControlInfo& C) {
            return C.Text == R.Text && _stricmp(C.ClassName.c_str(), R.Class) == 0;
        });
        ASSERT_NE(It, All.end());
        EXPECT_EQ(It->Visible, R.Visible);
        EXPECT_EQ(It->Enabled, R.Enabled);
        EXPECT_EQ(It->Checked, R.Checked);
    }
    HWND List = FindControlByClass(Main, "ListBox");
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(GetListItems(List), (std::vector<std::string>{"apple", "fig", "pear"}));   // sorted
    EXPECT_EQ(GetListIndex(List), -1);
    HWND Progress = FindControlByClass(Main, "msctls_progress32");
    ASSERT_NE(Progress, nullptr);
    EXPECT_EQ(GetProgress(Progress).Position, 40);
    EXPECT_EQ(GetProgress(Progress).Max, 100);
    HWND Tabs = FindControlByClass(Main, "SysTabControl32");
    ASSERT_NE(Tabs, nullptr);
    EXPECT_EQ(GetListItems(Tabs), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(GetListIndex(Tabs), 1);

    // The top panel is aligned over the whole client width; the hidden one
    // takes no room, and the bottom panel sits on the bottom edge.
    RECT Client, Top, Bottom;
    GetClientRect(Main, &Client);
    HWND TopPanel = Control("Top panel", "TPanel");
    GetWindowRect(TopPanel, &Top);
    MapWindowPoints(nullptr, Main, reinterpret_cast<POINT*>(&Top), 2);
    EXPECT_EQ(Top.left, 0);
    EXPECT_EQ(Top.top, 0);
    EXPECT_EQ(Top.right, 560);
    EXPECT_EQ(Client.right, 560);
    EXPECT_EQ(Client.bottom, 420);
    HWND BottomPanel = GetParent(Control("&Close", "Button"));
    GetWindowRect(BottomPanel, &Bottom);
    MapWindowPoints(nullptr, Main, reinterpret_cast<POINT*>(&Bottom), 2);
    EXPECT_EQ(Bottom.top, 380);
    EXPECT_EQ(Bottom.bottom, 420);
}

TEST_F(Fixture, TypingIntoTheEditFiresItsChangeEvent) {
    HWND Edit = Control("initial", "Edit");
    TypeText(Edit, "xy");
    EXPECT_EQ(StatusBecomes("Changed: initialxy"), "Changed: initialxy");
    SetText(Edit, "replaced");
    EXPECT_EQ(StatusBecomes("Changed: replaced"), "Changed: replaced");
}

TEST_F(Fixture, ModalFormEndsWithTheResultOfTheButtonOrKey) {
    struct Row {
        const char* Button;   // clicked, or nullptr: Key is pressed
        UINT Key;
        int Result;
        bool Alt = false;     // Key is pressed with Alt
    } const Rows[] = {
        {"OK", 0, 1},          // mrOk of a bkOK bitmap button
        {"Cancel", 0, 2},      // mrCancel of bkCancel
        {"&Retry", 0, 4},      // a plain button's ModalResult
        {nullptr, VK_RETURN, 1},   // Enter: the default button
        {nullptr, VK_ESCAPE, 2},   // Esc: the cancel button
        {nullptr, 'R', 4, true},   // Alt+R, typed in the edit: "&Retry"
    };
    HWND Open = Control("&Open modal", "Button");
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Button ? R.Button : R.Alt ? "Alt+R" : R.Key == VK_RETURN ? "Enter" : "Esc");
        Click(Open);
        HWND Modal = FindTopWindow(kModalCaption, 5000, Proc.dwProcessId);
        ASSERT_NE(Modal, nullptr);
        EXPECT_FALSE(IsWindowEnabled(Main));   // the rest of the program waits
        // The focus starts on the first control in tab order.
        HWND Edit = FindControlByClass(Modal, "Edit");
        ASSERT_TRUE(WaitForFocus(Modal, Edit, 5000));
        if (R.Button) Click(FindControl(Modal, R.Button, "Button"));
        else PressKey(Edit, R.Key, R.Alt);
        EXPECT_TRUE(WaitWindowGone(Modal, 5000));
        std::string Expected = "Modal result: " + std::to_string(R.Result) + " closes: 1";
        EXPECT_EQ(StatusBecomes(Expected), Expected);
        EXPECT_TRUE(IsWindowEnabled(Main));
    }
}

TEST_F(Fixture, ExceptionInAClickHandlerIsShownAndTheProgramGoesOn) {
    Click(Control("Raise", "Button"));
    HWND Box = FindTopWindow("Forms Fixture", 5000, Proc.dwProcessId);   // the application's title
    ASSERT_NE(Box, nullptr);
    EXPECT_NE(FindControl(Box, "Deliberate failure", "", 3000), nullptr);
    Click(FindControl(Box, "OK", "Button"));
    EXPECT_TRUE(WaitWindowGone(Box, 5000));
    Click(Control("Next choice", "Button"));
    EXPECT_EQ(StatusBecomes("Choice: 2"), "Choice: 2");
}

TEST_F(Fixture, RadioGroupReportsChoicesByUserAndByCode) {
    Click(Control("Next choice", "Button"));   // ItemIndex set by code
    EXPECT_EQ(StatusBecomes("Choice: 2"), "Choice: 2");
    EXPECT_TRUE(IsChecked(Control("Gamma", "Button")));
    EXPECT_FALSE(IsChecked(Control("Beta", "Button")));
    Click(Control("Alpha", "Button"));         // a user's click
    EXPECT_EQ(StatusBecomes("Choice: 0"), "Choice: 0");
    EXPECT_TRUE(IsChecked(Control("Alpha", "Button")));
    EXPECT_FALSE(IsChecked(Control("Gamma", "Button")));
}

TEST_F(Fixture, ListBoxSelectionClicks) {
    HWND List = FindControlByClass(Main, "ListBox");
    SelectListIndex(List, 1);
    EXPECT_EQ(StatusBecomes("Fruit: fig"), "Fruit: fig");
    EXPECT_EQ(GetListIndex(List), 1);
}

TEST_F(Fixture, TabMovesTheFocusInTabOrderSkippingDisabledControls) {
    // The first control in tab order has the focus when the form shows.
    HWND Current = Control("&Close", "Button");
    ASSERT_TRUE(WaitForFocus(Main, Current, 5000));
    const char* const Order[] = {"initial", "&Open modal", "Raise", "Beta", "Next choice"};
    for (const char* Next : Order) {
        SCOPED_TRACE(Next);
        // The key goes to the control that has the focus, also when another
        // program on the display has just taken the activation.
        PressKey(Current, VK_TAB);
        HWND Want = Control(Next);
        ASSERT_TRUE(WaitForFocus(Main, Want, 5000)) << "focus is on \"" << GetText(FocusedWindow(Main)) << "\"";
        Current = Want;
    }
}

// Alt+letter acts on the control whose caption underlines the letter: a
// button is clicked (and focused), a label focuses the control it names (its
// FocusControl, or else the next one), a group box its checked radio button,
// a radio button is chosen. A disabled or hidden button's letter does
// nothing, and "&&" underlines nothing; two buttons with one letter take the
// focus in turn and neither is clicked. The rows follow one another; only a
// click changes the status, so a row that should do nothing is checked by
// the status that the next rows still read.
TEST_F(Fixture, AltLettersClickOrFocusTheControlThatUnderlinesThem) {
    ASSERT_TRUE(WaitForFocus(Main, Control("&Close", "Button"), 5000));
    struct Row {
        char Key;
        const char* Focus;    // the control with the focus afterwards
        const char* Status;
    } const Rows[] = {
        {'N', "initial", "Ready"},                      // "&Name:" and its FocusControl
        {'T', "town", "Ready"},                         // "&Town:", the edit after it
        {'S', "&Save", "Clicked: SaveButton"},          // not "&&Sauce"
        {'U', "&Save", "Clicked: SaveButton"},          // "&Unavailable" is disabled
        {'I', "&Save", "Clicked: SaveButton"},          // "&Invisible" is hidden
        {'D', "&Duplicate 1", "Clicked: SaveButton"},   // two buttons: focus only
        {'D', "&Duplicate 2", "Clicked: SaveButton"},
        {'D', "&Duplicate 1", "Clicked: SaveButton"},   // round to the first
        {'Z', "S&mall", "Clicked: SaveButton"},         // "Si&ze": its checked radio button
        {'L', "&Large", "Size: 1"},
        {'M', "S&mall", "Size: 0"},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(std::string("Alt+") + R.Key);
        PressKey(Main, static_cast<UINT>(R.Key), true);
        HWND Want = Control(R.Focus);
        ASSERT_TRUE(WaitForFocus(Main, Want, 5000)) << "focus is on \"" << GetText(FocusedWindow(Main)) << "\"";
        EXPECT_EQ(StatusBecomes(R.Status), R.Status);
    }
    EXPECT_TRUE(IsChecked(Control("S&mall", "Button")));
    EXPECT_FALSE(IsChecked(Control("&Large", "Button")));
}

// Without Alt a letter is a mnemonic while the focus is on a control that
// takes no characters (a button), and is typed where the focus takes them
// (an edit: its change event tells the text).
TEST_F(Fixture, APlainLetterIsAMnemonicOnAButtonAndTypedIntoAnEdit) {
    ASSERT_TRUE(WaitForFocus(Main, Control("&Close", "Button"), 5000));
    PressKey(Main, 'S');
    ASSERT_TRUE(WaitForFocus(Main, Control("&Save", "Button"), 5000));
    EXPECT_EQ(StatusBecomes("Clicked: SaveButton"), "Clicked: SaveButton");
    PressKey(Main, 'N', true);
    HWND Edit = Control("initial", "Edit");
    ASSERT_TRUE(WaitForFocus(Main, Edit, 5000));
    PressKey(Main, 'S');   // the whole text was selected on entering the edit
    EXPECT_EQ(StatusBecomes("Changed: s"), "Changed: s");
    EXPECT_EQ(FocusedWindow(Main), Edit);
    EXPECT_EQ(GetText(Edit), "s");
}

TEST_F(Fixture, TerminateEndsTheModalLoopWithCancelAndTheProgram) {
    Click(Control("&Open modal", "Button"));
    HWND Modal = FindTopWindow(kModalCaption, 5000, Proc.dwProcessId);
    ASSERT_NE(Modal, nullptr);
    Click(FindControl(Modal, "&Quit app", "Button"));
    EXPECT_EQ(ExitCode(), 2u);   // the fixture exits with the last modal result, mrCancel
}

TEST_F(Fixture, ClosingTheMainFormEndsTheProgram) {
    Click(Control("&Close", "Button"));
    EXPECT_EQ(ExitCode(), 0u);
}

TEST_F(Fixture, TerminateAskedWhileTheMainFormIsMadeStillShowsItOnce) {
    Stop();
    Start("terminate", false);
    EXPECT_EQ(ExitCode(), 1u);   // the main form was activated once, then the program ended
}

TEST_F(Fixture, AnExceptionLeavingTheMainFormsCreationIsShownAndEndsTheProgram) {
    Stop();
    Start("fail", false);
    HWND Box = FindTopWindow("Forms Fixture", 20000, Proc.dwProcessId);
    ASSERT_NE(Box, nullptr);
    EXPECT_NE(FindControl(Box, "The main form cannot be made", "", 3000), nullptr);
    EXPECT_EQ(FindTopWindow(kMainCaption, 0, Proc.dwProcessId), nullptr);
    Click(FindControl(Box, "OK", "Button"));
    EXPECT_EQ(ExitCode(), 0u);
}
