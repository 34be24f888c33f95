// The setup program itself, run as a user runs it and driven through the
// window driver: without the Novell client it warns and ends without
// installing; with the client's library beside it, it goes on to the install.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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
    // With ErrorFile the program's standard error stream goes into that file
    // of its folder; otherwise it has none.
    void Start(const std::string& Name, bool WithClient, const std::string& Args = "",
               const std::function<void()>& Prepare = nullptr, const char* ErrorFile = nullptr) {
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
        HANDLE Err = INVALID_HANDLE_VALUE;
        if (ErrorFile) {
            SECURITY_ATTRIBUTES SA{sizeof SA, nullptr, TRUE};
            Err = CreateFileA((Dir + "\\" + ErrorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &SA, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(Err, INVALID_HANDLE_VALUE);
            SI.dwFlags = STARTF_USESTDHANDLES;
            SI.hStdError = Err;
        }
        std::string Cmd = "\"" + Dir + "\\Install.exe\" " + Args;
        const BOOL Started =
            CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, ErrorFile != nullptr, 0, nullptr, Dir.c_str(), &SI, &Proc);
        if (Err != INVALID_HANDLE_VALUE) CloseHandle(Err);
        ASSERT_TRUE(Started);
    }
    // Replaces the stored project of the copy of the program by Change's
    // version of it (through the fixture that swaps a program's resource).
    void SwapForm(const std::function<void(std::string&)>& Change) {
#ifdef SET_FORM_EXE
        const std::string Exe = Dir + "\\Install.exe";
        HMODULE M = LoadLibraryExA(Exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(M, nullptr);
        HRSRC Res = FindResourceA(M, "TMAINFORM", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
        ASSERT_NE(Res, nullptr);
        std::string Text(static_cast<const char*>(LockResource(LoadResource(M, Res))), SizeofResource(M, Res));
        FreeLibrary(M);
        ASSERT_NO_FATAL_FAILURE(Change(Text));
        ASSERT_TRUE(WriteFileText(Dir + "\\form.txt", Text));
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
#else
        (void)Change;
        FAIL() << "the fixture that swaps a program's stored form is not built here";
#endif
    }
    // BUILD.INF naming the folder Out of the copy's folder, made empty.
    void WriteBuildInf() {
        ASSERT_TRUE(CreateDirectoryA((Dir + "\\Out").c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(Dir + "\\BUILD.INF", Dir + "\\Out\r\n"));
    }
    static bool WriteFileText(const std::string& File, const std::string& Text) {
        HANDLE F = CreateFileA(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (F == INVALID_HANDLE_VALUE) return false;
        DWORD Done = 0;
        const bool Ok = WriteFile(F, Text.data(), DWORD(Text.size()), &Done, nullptr) && Done == Text.size();
        CloseHandle(F);
        return Ok;
    }
    static std::string ReadFileText(const std::string& File) {
        HANDLE F = CreateFileA(File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
        if (F == INVALID_HANDLE_VALUE) return "(none)";
        std::string Text;
        char Buf[4096];
        DWORD Got = 0;
        while (ReadFile(F, Buf, sizeof Buf, &Got, nullptr) && Got > 0) Text.append(Buf, Got);
        CloseHandle(F);
        return Text;
    }
    // The text of a message box.
    static std::string BoxText(HWND Box) {
        std::string Text;
        for (const ControlInfo& C : ListControls(Box))
            if (_stricmp(C.ClassName.c_str(), "Static") == 0 && !C.Text.empty()) Text = C.Text;
        return Text;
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
        for (const char* F : {"\\Install.exe", "\\CALWIN32.DLL", "\\BUILD.INF", "\\form.txt", "\\stderr.txt", "\\License.rtf",
                              "\\Out\\setup.exe", "\\Out\\setup.1", "\\Out\\files.1"})
            DeleteFileA((Dir + F).c_str());
        RemoveDirectoryA((Dir + "\\Out").c_str());
        RemoveDirectoryA(Dir.c_str());
    }
    // Answers the error box Box; the program then ends with status 1,
    // having written no set, and the next start may follow.
    void EndsAfterTheBoxWithStatus1(HWND Box) {
        HWND Ok = FindControl(Box, "OK", "Button");
        ASSERT_NE(Ok, nullptr);
        Click(Ok);
        EXPECT_EQ(ExitCode(20000), 1);
        EXPECT_EQ(GetFileAttributesA((Dir + "\\Out\\setup.exe").c_str()), INVALID_FILE_ATTRIBUTES);
        TearDown();
        Proc = PROCESS_INFORMATION{};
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
    EXPECT_EQ(BoxText(Box), kWarning);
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
    // the program ends by itself; no further box (an install would show
    // one), and its status says that nothing was installed
    EXPECT_EQ(ExitCode(20000), 1);
}

// Started as the loader starts its temporary copy (-c), the program that
// ends at the warning removes that copy too: its folder, the program and the
// files beside it.
TEST_F(Program, WithoutTheNovellClientTheLoadersCopyGoesToo) {
    const std::string Copy = TempDir("noclientcopy");
    Start("noclientcopy", false, "\"-s" + Copy + "\" -c", [&] {
        ASSERT_TRUE(WriteFileText(Copy + "\\License.rtf", "{\\rtf1 licence}"));
    });
    HWND Box = FindTopWindow("Warning", 30000, Proc.dwProcessId);
    ASSERT_NE(Box, nullptr) << "no warning";
    HWND Ok = FindControl(Box, "OK", "Button");
    ASSERT_NE(Ok, nullptr);
    Click(Ok);
    EXPECT_EQ(ExitCode(20000), 1);
    EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(Copy.c_str()) == INVALID_FILE_ATTRIBUTES; }, 40000))
        << Copy << " stays";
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
            ASSERT_NO_FATAL_FAILURE(SwapForm([](std::string& Text) {
                const size_t Start = Text.find("\n  object IFShFolder_Exe:");
                ASSERT_NE(Start, std::string::npos);
                const size_t End = Text.find("\n  end", Start);
                ASSERT_NE(End, std::string::npos);
                Text = Text.substr(0, Start) + Text.substr(End + 6);
            }));
            ASSERT_NO_FATAL_FAILURE(WriteBuildInf());   // a build folder for the build road
        };
        ASSERT_NO_FATAL_FAILURE(Start("noredistributable", true, Args, Prepare));
        HWND Box = FindTopWindow("Installation of Tovak Quillon for NetWare", 30000, Proc.dwProcessId);
        ASSERT_NE(Box, nullptr) << "no error shown";
        EXPECT_NE(FindControl(Box, kMissing, "Static"), nullptr);
        EXPECT_EQ(MainFormOf(Proc.dwProcessId, 0), nullptr);
        ASSERT_NO_FATAL_FAILURE(EndsAfterTheBoxWithStatus1(Box));
    }
#endif
}

// A build started by a script that has no display for the box: its error
// is also on the program's standard error stream, the same text, while the
// box waits. A mistake in the stored project names the form's resource and
// the program as well as the line. Other roads write nothing there.
TEST_F(Program, AFailedBuildAlsoWritesItsMessageToStandardError) {
    const std::string Title = "Installation of Tovak Quillon for NetWare";
    enum TCase { cNoBuildInf, cMisspeltProperty, cNotABuild };
    const struct {
        const char* Name;
        TCase Case;
        const char* Args;
    } Rows[] = {
        {"without BUILD.INF", cNoBuildInf, "-b"},
        {"a misspelt property", cMisspeltProperty, "-b"},
        {"a malformed argument on the install road", cNotABuild, "-x"},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Name);
#ifndef SET_FORM_EXE
        if (R.Case == cMisspeltProperty) GTEST_SKIP() << "the fixture that swaps a program's stored form is not built here";
#endif
        int Line = 0;
        auto Prepare = [&] {
            if (R.Case != cMisspeltProperty) return;
            ASSERT_NO_FATAL_FAILURE(SwapForm([&](std::string& Text) {
                const size_t At = Text.find("    DestName = ");
                ASSERT_NE(At, std::string::npos);
                Text.replace(At + 4, 8, "DestNmae");
                Line = 1 + int(std::count(Text.begin(), Text.begin() + At, '\n'));
            }));
            ASSERT_NO_FATAL_FAILURE(WriteBuildInf());
        };
        ASSERT_NO_FATAL_FAILURE(Start("stderr", true, R.Args, Prepare, "stderr.txt"));
        std::string Want;
        switch (R.Case) {
            case cNoBuildInf:
                Want = "Need to have a BUILD.INF file in this directory with the first line specifying the build "
                       "directory";
                break;
            case cMisspeltProperty:
                Want = "Line " + std::to_string(Line) + ": Property DestNmae does not exist (stored form TMAINFORM in " +
                       Dir + "\\Install.exe)";
                break;
            case cNotABuild:
                Want = "Invalid parameter <-x>. Valid command line parameters are: -b (Build), -d (Debug), -f "
                       "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot)";
                break;
        }
        HWND Box = FindTopWindow(Title, 30000, Proc.dwProcessId);
        ASSERT_NE(Box, nullptr) << "no error shown";
        EXPECT_EQ(BoxText(Box), Want);
        // already there while the box waits
        EXPECT_EQ(ReadFileText(Dir + "\\stderr.txt"), R.Case == cNotABuild ? std::string() : Want + "\r\n");
        ASSERT_NO_FATAL_FAILURE(EndsAfterTheBoxWithStatus1(Box));
    }
}

}  // namespace
