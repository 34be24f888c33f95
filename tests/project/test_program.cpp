// The setup program itself, run as a user runs it and driven through the
// window driver: without the Novell client it warns and ends without
// installing; with the client's library beside it, it goes on to the install.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "WinDriver.h"

using namespace windriver;

namespace {

const char* const kWarning =
    "In order to install Tovak Quillon you need to have Novell Client installed.\r"
    "The latest client software can be downloaded from:\r"
    "http://www.example.com/client";

std::string TempDir(const std::string& Name) {
    char Buf[MAX_PATH];
    GetTempPathA(MAX_PATH, Buf);
    return std::string(Buf) + "project_test_program_" + Name;
}

struct TMainSearch {
    DWORD Pid;
    HWND Found;
};

BOOL CALLBACK MainFormProc(HWND W, LPARAM L) {
    auto* S = reinterpret_cast<TMainSearch*>(L);
    char Class[64] = "";
    DWORD P = 0;
    GetWindowThreadProcessId(W, &P);
    GetClassNameA(W, Class, sizeof Class);
    if (P != S->Pid || !IsWindowVisible(W) || lstrcmpiA(Class, "TmainForm") != 0) return TRUE;
    S->Found = W;
    return FALSE;
}

// The visible main form of the process.
HWND MainFormOf(DWORD Pid, DWORD TimeoutMs) {
    TMainSearch S{Pid, nullptr};
    WaitUntil([&] {
        EnumWindows(MainFormProc, reinterpret_cast<LPARAM>(&S));
        return S.Found != nullptr;
    }, TimeoutMs);
    return S.Found;
}

// Runs a copy of the program from a folder of its own, with or without the
// stand-in client library beside it.
class Program : public ::testing::Test {
protected:
    // Wine handles the program's windows itself: the display has no window
    // manager to maximize the main form or to hide the message boxes.
    static void SetUpTestSuite() { SetWindowsLeftToWine("Install.exe", true); }
    static void TearDownTestSuite() { SetWindowsLeftToWine("Install.exe", false); }
    // Prepare, when given, changes the copy of the program before it starts.
    void Start(const std::string& Name, bool WithClient, const std::string& Args = "",
               const std::function<void()>& Prepare = nullptr) {
        Dir = TempDir(Name);
        Clean();
        ASSERT_TRUE(CreateDirectoryA(Dir.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA(INSTALL_EXE, (Dir + "\\Install.exe").c_str(), FALSE));
        if (WithClient) {
            ASSERT_TRUE(CopyFileA(CALWIN32_DLL, (Dir + "\\CALWIN32.DLL").c_str(), FALSE));
        }
        if (Prepare) {
            ASSERT_NO_FATAL_FAILURE(Prepare());
        }
        STARTUPINFOA SI{};
        SI.cb = sizeof SI;
        std::string Cmd = "\"" + Dir + "\\Install.exe\" " + Args;
        ASSERT_TRUE(CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, Dir.c_str(), &SI, &Proc));
    }
    void TearDown() override {
        if (Proc.hProcess) {
            if (WaitForSingleObject(Proc.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Proc.hProcess, 99);
            WaitForSingleObject(Proc.hProcess, 10000);
            CloseHandle(Proc.hProcess);
            CloseHandle(Proc.hThread);
        }
        Clean();
    }
    void Clean() {
        if (Dir.empty()) return;
        for (const char* F : {"\\Install.exe", "\\CALWIN32.DLL", "\\BUILD.INF", "\\form.txt", "\\Out\\setup.exe",
                              "\\Out\\setup.1", "\\Out\\files.1"})
            DeleteFileA((Dir + F).c_str());
        RemoveDirectoryA((Dir + "\\Out").c_str());
        RemoveDirectoryA(Dir.c_str());
    }
    // The exit code once the program has ended, or -1 when it goes on.
    long ExitCode(DWORD TimeoutMs) {
        if (WaitForSingleObject(Proc.hProcess, TimeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD Code = 0;
        GetExitCodeProcess(Proc.hProcess, &Code);
        return static_cast<long>(Code);
    }
    std::string Dir;
    PROCESS_INFORMATION Proc{};
};

TEST_F(Program, WithoutTheNovellClientWarnsAndEndsWithoutInstalling) {
    Start("noclient", false);
    HWND Box = FindTopWindow("Warning", 30000, Proc.dwProcessId);
    ASSERT_NE(Box, nullptr) << "no warning";
    std::string Text;
    for (const ControlInfo& C : ListControls(Box))
        if (_stricmp(C.ClassName.c_str(), "Static") == 0 && !C.Text.empty()) Text = C.Text;
    EXPECT_EQ(Text, kWarning);
    // the form shows as stored, not yet made to fill the screen
    HWND Main = MainFormOf(Proc.dwProcessId, 5000);
    ASSERT_NE(Main, nullptr);
    EXPECT_FALSE(IsZoomed(Main));
    RECT R;
    GetClientRect(Main, &R);
    EXPECT_EQ(R.right, 691);
    EXPECT_EQ(R.bottom, 515);

    HWND Ok = FindControl(Box, "OK", "Button");
    ASSERT_NE(Ok, nullptr);
    Click(Ok);
    // the program ends by itself; no further box (an install would show one)
    EXPECT_EQ(ExitCode(20000), 0);
}

TEST_F(Program, WithTheNovellClientGoesOnToTheInstall) {
    Start("client", true);
    HWND Main = MainFormOf(Proc.dwProcessId, 30000);
    ASSERT_NE(Main, nullptr);
    // the install component takes over: the form is maximized for the run
    EXPECT_TRUE(WaitUntil([&] { return IsZoomed(Main) != FALSE; }, 20000));
    EXPECT_EQ(FindTopWindow("Warning", 1000, Proc.dwProcessId), nullptr);
    EXPECT_EQ(ExitCode(0), -1);
}

// A start that fails while the main form is made shows the error and ends
// with status 1.
TEST_F(Program, AFailedStartShowsTheErrorAndEndsWithStatus1) {
    Start("badarg", true, "-x");
    HWND Box = FindTopWindow("Installation of Tovak Quillon for NetWare", 30000, Proc.dwProcessId);
    ASSERT_NE(Box, nullptr) << "no error shown";
    EXPECT_NE(FindControl(Box,
                          "Invalid parameter <-x>. Valid command line parameters are: -b (Build), -d (Debug), "
                          "-f (Transfer to floppies), -e (Called by self-extractor), -r (After reboot)",
                          "Static"),
              nullptr);
    EXPECT_EQ(MainFormOf(Proc.dwProcessId, 0), nullptr);
    HWND Ok = FindControl(Box, "OK", "Button");
    ASSERT_NE(Ok, nullptr);
    Click(Ok);
    EXPECT_EQ(ExitCode(20000), 1);
}

// A build that fails shows its error, and the program ends with status 1.
TEST_F(Program, AFailedBuildShowsItsErrorAndEndsWithStatus1) {
    Start("nobuildinf", true, "-b");
    HWND Box = FindTopWindow("Installation of Tovak Quillon for NetWare", 30000, Proc.dwProcessId);
    ASSERT_NE(Box, nullptr) << "no error shown";
    EXPECT_NE(FindControl(Box,
                          "Need to have a BUILD.INF file in this directory with the first line specifying the build "
                          "directory",
                          "Static"),
              nullptr);
    HWND Ok = FindControl(Box, "OK", "Button");
    ASSERT_NE(Ok, nullptr);
    Click(Ok);
    EXPECT_EQ(ExitCode(20000), 1);
}

// The copy's stored project, taken from the program itself, without the
// redistributable's file object that the main form's creation handler uses:
// the program names the missing component in its error box and ends with
// status 1, on the build road before anything is written and on the normal
// road before any install.
TEST_F(Program, AStoredProjectWithoutAComponentTheFormUsesIsRefusedByName) {
    const char* const kMissing =
        "The project's stored form has no component IFShFolder_Exe of class TInstallFile, which the main form uses "
        "when it is created";
#ifndef SET_FORM_EXE
    GTEST_SKIP() << "the fixture that swaps a program's stored form is not built here";
#else
    for (const char* Args : {"-b", ""}) {
        SCOPED_TRACE(Args);
        auto Prepare = [&] {
            const std::string Exe = Dir + "\\Install.exe";
            HMODULE M = LoadLibraryExA(Exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(M, nullptr);
            HRSRC Res = FindResourceA(M, "TMAINFORM", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
            ASSERT_NE(Res, nullptr);
            std::string Text(static_cast<const char*>(LockResource(LoadResource(M, Res))), SizeofResource(M, Res));
            FreeLibrary(M);
            const size_t Start = Text.find("\n  object IFShFolder_Exe:");
            ASSERT_NE(Start, std::string::npos);
            const size_t End = Text.find("\n  end", Start);
            ASSERT_NE(End, std::string::npos);
            Text = Text.substr(0, Start) + Text.substr(End + 6);
            HANDLE F = CreateFileA((Dir + "\\form.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(F, INVALID_HANDLE_VALUE);
            DWORD Done = 0;
            WriteFile(F, Text.data(), DWORD(Text.size()), &Done, nullptr);
            CloseHandle(F);
            std::string Cmd = "\"" SET_FORM_EXE "\" \"" + Exe + "\" TMAINFORM \"" + Dir + "\\form.txt\"";
            STARTUPINFOA SI{};
            SI.cb = sizeof SI;
            PROCESS_INFORMATION P{};
            ASSERT_TRUE(CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &SI, &P)) << Cmd;
            DWORD Code = 99;
            if (WaitForSingleObject(P.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(P.hProcess, 98);
            GetExitCodeProcess(P.hProcess, &Code);
            CloseHandle(P.hThread);
            CloseHandle(P.hProcess);
            ASSERT_EQ(Code, 0u) << "the stored project could not be swapped";
            // a build folder for the build road
            ASSERT_TRUE(CreateDirectoryA((Dir + "\\Out").c_str(), nullptr));
            F = CreateFileA((Dir + "\\BUILD.INF").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(F, INVALID_HANDLE_VALUE);
            const std::string Line = Dir + "\\Out\r\n";
            WriteFile(F, Line.data(), DWORD(Line.size()), &Done, nullptr);
            CloseHandle(F);
        };
        ASSERT_NO_FATAL_FAILURE(Start("noredistributable", true, Args, Prepare));
        HWND Box = FindTopWindow("Installation of Tovak Quillon for NetWare", 30000, Proc.dwProcessId);
        ASSERT_NE(Box, nullptr) << "no error shown";
        EXPECT_NE(FindControl(Box, kMissing, "Static"), nullptr);
        EXPECT_EQ(MainFormOf(Proc.dwProcessId, 0), nullptr);
        HWND Ok = FindControl(Box, "OK", "Button");
        ASSERT_NE(Ok, nullptr);
        Click(Ok);
        EXPECT_EQ(ExitCode(20000), 1);
        EXPECT_EQ(GetFileAttributesA((Dir + "\\Out\\setup.exe").c_str()), INVALID_FILE_ATTRIBUTES);
        TearDown();
        Proc = PROCESS_INFORMATION{};
    }
#endif
}

}  // namespace
