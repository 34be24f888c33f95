// The wizard window as a user drives it: a program of the tests' own (a
// separate process) shows three pages from stored forms; the test reads
// what the window shows and presses Next, Back and Cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "WinDriver.h"

using namespace windriver;

namespace {

const char* const kMain = "Wizard Fixture";

class FixtureWindowsLeftToWine : public ::testing::Environment {
public:
    void SetUp() override { SetWindowsLeftToWine("wizard_fixture.exe", true); }
    void TearDown() override { SetWindowsLeftToWine("wizard_fixture.exe", false); }
};
const auto* const kLeftToWine = ::testing::AddGlobalTestEnvironment(new FixtureWindowsLeftToWine);

std::string FixturePath() {
    char Buf[MAX_PATH];
    GetModuleFileNameA(nullptr, Buf, MAX_PATH);
    std::string P = Buf;
    return P.substr(0, P.find_last_of("\\/") + 1) + "wizard_fixture.exe";
}

class Wizard : public ::testing::Test {
protected:
    void Start(bool RefuseAbort) {
        SetEnvironmentVariableA("FIXTURE_REFUSE_ABORT", RefuseAbort ? "1" : "0");
        STARTUPINFOA SI{};
        SI.cb = sizeof SI;
        std::string Cmd = "\"" + FixturePath() + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &SI, &Proc));
        Main = FindTopWindow(kMain, 20000, Proc.dwProcessId);
        ASSERT_NE(Main, nullptr) << "the fixture's main form did not appear";
        Status = FindControl(Main, "Ready", "Static");
        ASSERT_NE(Status, nullptr);
        Click(FindControl(Main, "Start wizard", "Button"));
        Window = FindTopWindow("Welcome", 10000, Proc.dwProcessId);
        ASSERT_NE(Window, nullptr) << "the wizard did not open on its first page";
    }
    void TearDown() override {
        if (!Proc.hProcess) return;
        if (Main && IsWindow(Main)) {
            Click(FindControl(Main, "Close", "Button"));
            WaitForSingleObject(Proc.hProcess, 10000);
        }
        if (WaitForSingleObject(Proc.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Proc.hProcess, 99);
        CloseHandle(Proc.hProcess);
        CloseHandle(Proc.hThread);
    }
    // The page in front: the topmost of the window's child windows that is
    // a page (the pages are stacked over the whole client area).
    HWND FrontPage() {
        for (HWND C = GetWindow(Window, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT)) {
            char Class[64] = {};
            GetClassNameA(C, Class, sizeof Class);
            if (IsWindowVisible(C) && std::string(Class).find("Page") != std::string::npos) return C;
        }
        return nullptr;
    }
    // The visible button of the page in front with this text.
    HWND Button(const std::string& Text) {
        for (const ControlInfo& C : ListControls(FrontPage()))
            if (C.Visible && _stricmp(C.ClassName.c_str(), "Button") == 0 && C.Text == Text) return C.Handle;
        return nullptr;
    }
    bool HasVisibleText(const std::string& Text) {
        for (const ControlInfo& C : ListControls(FrontPage()))
            if (C.Visible && C.Text == Text) return true;
        return false;
    }
    // Presses a button of the front page and waits for the window's caption.
    void Press(const std::string& Text, const std::string& ThenCaption) {
        HWND B = Button(Text);
        ASSERT_NE(B, nullptr) << "no visible button " << Text;
        Click(B);
        Settle(Window);
        EXPECT_TRUE(WaitUntil([&] { return GetText(Window) == ThenCaption; }, 5000))
            << "caption " << GetText(Window) << " after " << Text;
    }
    std::string StatusBecomes(const std::string& Want) {
        WaitUntil([&] { return GetText(Status) == Want; }, 5000);
        return GetText(Status);
    }
    PROCESS_INFORMATION Proc{};
    HWND Main = nullptr, Status = nullptr, Window = nullptr;
};

}  // namespace

TEST_F(Wizard, NextAndBackWalkThePagesInTheirOrderAndNextPastTheLastEnds) {
    Start(false);
    // The window is sized by its manager and holds the page over its client area.
    RECT R;
    GetWindowRect(Window, &R);
    EXPECT_EQ(R.right - R.left, 478);
    EXPECT_EQ(R.bottom - R.top, 395);
    EXPECT_TRUE(HasVisibleText("Welcome to the test wizard."));
    EXPECT_EQ(Button("< Back"), nullptr);   // the first page hides Back
    EXPECT_TRUE(HasVisibleText("Shown 1 times"));

    Press("Next >", "Choose a folder");
    EXPECT_TRUE(HasVisibleText("The folder would be chosen here."));
    EXPECT_FALSE(HasVisibleText("Welcome to the test wizard."));
    Press("< Back", "Welcome");
    EXPECT_TRUE(HasVisibleText("Shown 2 times"));   // prepared again each time it shows
    Press("Next >", "Choose a folder");
    Press("Next >", "Ready to install");
    ASSERT_NE(Button("Finish"), nullptr);   // the last page
    Click(Button("Finish"));
    EXPECT_TRUE(WaitWindowGone(Window, 5000));
    EXPECT_EQ(StatusBecomes("Finished, asked 0"), "Finished, asked 0");
}

TEST_F(Wizard, CancelRaisesTheUserAbort) {
    Start(false);
    Press("Next >", "Choose a folder");
    Click(Button("Cancel"));
    EXPECT_TRUE(WaitWindowGone(Window, 5000));
    EXPECT_EQ(StatusBecomes("Aborted, asked 1"), "Aborted, asked 1");
}

TEST_F(Wizard, RefusedCancelAndClosingTheWindowLeaveThePageOpen) {
    Start(true);
    Click(Button("Cancel"));
    Settle(Window);
    PressKey(Window, VK_ESCAPE);   // the cancel button of the page
    Settle(Window);
    PostMessageA(Window, WM_CLOSE, 0, 0);   // what Alt+F4 sends
    Settle(Window);
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(Window));
    EXPECT_EQ(GetText(Window), "Welcome");
    EXPECT_EQ(GetText(Status), "Ready");
    Press("Next >", "Choose a folder");
    Press("Next >", "Ready to install");
    Click(Button("Finish"));
    EXPECT_TRUE(WaitWindowGone(Window, 5000));
    EXPECT_EQ(StatusBecomes("Finished, asked 2"), "Finished, asked 2");
}
