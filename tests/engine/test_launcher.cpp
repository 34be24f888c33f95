// The program launcher: show modes, arguments and the error texts by code,
// with a small program of the test's own.
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include "cmp_TProgramLauncher.h"
#include "engine_test_support.h"
#include "exceptions_Harnwell.h"
#include "routines_Strings.h"

namespace {

// The probe's path as Windows sees it (the build folder lies on drive Z:).
String ProbePath() {
    // An absolute Unix path gets the drive in front, then every slash is turned: "/b/probe.exe"
    // becomes "Z:/b/probe.exe" and then "Z:\b\probe.exe". A path with another beginning only has
    // its slashes turned.
    String P = LAUNCH_PROBE;
    if (!P.empty() && P[0] == '/') P = "Z:" + P;
    for (char& C : P)
        if (C == '/') C = '\\';
    return P;
}

String OutFile() {
    char Dir[MAX_PATH];
    GetTempPathA(sizeof(Dir), Dir);
    // GetTempPathA ends its result with a backslash, so the name is appended without one.
    return String(Dir) + "engine_test_launcher.out";
}

// Launches the probe (or a copy of it) and returns what it wrote.
String RunProbe(TProgramLauncher* L, const String& Program = ProbePath()) {
    const String Out = OutFile();
    DeleteFileA(Out.c_str());
    SetEnvironmentVariableA("KIT_PROBE_OUT", Out.c_str());
    L->FileName = Program;
    L->Launch();
    // The launcher does not wait for the end of the program.
    String Text;
    for (int I = 0; I < 200 && Text.find("argc=") == String::npos; ++I) {
        Sleep(50);
        std::ifstream F(Out);
        std::stringstream S;
        S << F.rdbuf();
        Text = S.str();
    }
    Sleep(100);
    std::ifstream F(Out);
    std::stringstream S;
    S << F.rdbuf();
    DeleteFileA(Out.c_str());
    return S.str();
}

TEST(ProgramLauncher, InitialValues) {
    TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
    EXPECT_EQ(L->Action, "Open");
    EXPECT_EQ(L->FileName, "");
    EXPECT_EQ(L->Parameters, "");
    EXPECT_EQ(L->ShowMode, smNormal);
    EXPECT_EQ(L->StartDir, "");
    EXPECT_EQ(L->Timeout, -1);
    EXPECT_TRUE(L->Wait);
}

TEST(ProgramLauncher, ShowModesReachTheProgram) {
    const struct { TplShowMode Mode; int Show; } Table[] = {
        {smNormal, SW_SHOWNORMAL}, {smMaximized, SW_SHOWMAXIMIZED}, {smMinimized, SW_SHOWMINIMIZED}, {smHide, SW_HIDE}};
    for (const auto& R : Table) {
        TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
        L->ShowMode = R.Mode;
        const String Out = RunProbe(L.get());
        // The newline closes the number: without it "show=1" would also match a report of
        // "show=10".
        EXPECT_NE(Out.find("show=" + std::to_string(R.Show) + "\n"), String::npos) << GetEnumName(R.Mode) << ": " << Out;
    }
}

TEST(ProgramLauncher, ParametersAreTheProgramsArguments) {
    // The count leaves out the program's own name, so empty parameters give 0. Quotes group words
    // and are gone on arrival: "two three" is one argument.
    const struct { const char* Parameters; const char* Expected; } Table[] = {
        {"/Q:A", "argc=1\narg=/Q:A\n"},
        {"", "argc=0\n"},
        {"one \"two three\"", "argc=2\narg=one\narg=two three\n"},
    };
    for (const auto& R : Table) {
        TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
        L->Parameters = R.Parameters;
        const String Out = RunProbe(L.get());
        // Searched for rather than compared, because the report begins with its "show=" line.
        EXPECT_NE(Out.find(R.Expected), String::npos) << "[" << R.Parameters << "] gave " << Out;
    }
}

// A program in a folder whose name holds what the command processor reads
// specially starts with its arguments whole: the launcher starts a program
// itself, and a batch file through the command processor, which gets the
// batch file's path in quotes. (A batch file in a folder whose name holds a
// pair of "%" around the name of a variable, "%OS%", is beyond it: the
// command processor replaces the variable in its command line, and has no
// way to write a "%" there otherwise. The kit starts its own batch files by
// their names from their folders for that reason.)
TEST(ProgramLauncher, ProgramsInFoldersOfTheProcessorsCharactersGetTheirArguments) {
    const String Root = enginetest::TempDir("engine_test_launcher_folders");
    enginetest::RemoveTree(Root);
    const struct {
        const char* Folder;
        bool Batch;
    } Rows[] = {
        {"Rel Test", false}, {"R&D (1)", false}, {"100% a;b,c ^!", false}, {"a%OS%b", false},
        {"Rel Test", true},  {"R&D (1)", true},  {"100% a;b,c ^!", true},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(String(R.Folder) + (R.Batch ? ", a batch file" : ""));
        const String Folder = Root + "\\" + R.Folder;
        ASSERT_TRUE(ForceDirectories(Folder));
        const String Program = Folder + "\\probe.exe";
        ASSERT_TRUE(CopyFileA(ProbePath().c_str(), Program.c_str(), FALSE));
        TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
        L->Parameters = "one \"two three\"";
        const String Batch = Folder + "\\start.bat";
        if (R.Batch) enginetest::Write(Batch, "@" + BatchArgument(Program, true) + " %*\r\n");
        String Out = RunProbe(L.get(), R.Batch ? Batch : Program);
        std::erase(Out, '\r');
        EXPECT_NE(Out.find("argc=2\narg=one\narg=two three\n"), String::npos) << Out;
    }
    enginetest::RemoveTree(Root);
}

TEST(ProgramLauncher, MissingProgramFailsWithFileNotFound) {
    TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
    // Here the folder itself is missing, which gives code 3. The second half names a missing file
    // in the temporary folder, which exists, and gets code 2.
    L->FileName = "C:\\no such folder here\\nothing.exe";
    try {
        L->Launch();
        FAIL() << "no exception";
    } catch (EProgramLauncherFailed& E) {
        EXPECT_EQ(E.ErrorCode, 3);
        EXPECT_EQ(E.Message, "Path not found");
    }
    char Dir[MAX_PATH];
    GetTempPathA(sizeof(Dir), Dir);
    L->FileName = String(Dir) + "engine_test_launcher_missing.exe";
    try {
        L->Launch();
        FAIL() << "no exception";
    } catch (EProgramLauncherFailed& E) {
        EXPECT_EQ(E.ErrorCode, 2);
        EXPECT_EQ(E.Message, "File not found");
    }
}

TEST(ProgramLauncher, ErrorTextsByCode) {
    // Several codes share one text, and codes without a text of their own, such as 1, 4 and 193,
    // give "Unknown error".
    const struct { uint32_t Code; const char* Text; } Table[] = {
        {0, "Out of memory"}, {8, "Out of memory"}, {2, "File not found"}, {3, "Path not found"},
        {5, "Sharing violation"}, {6, "Library/Segment error"}, {10, "Incorrect version of windows"},
        {11, "Invalid file"}, {12, "Invalid DOS version"}, {13, "Invalid DOS version"},
        {14, "File type has no association"}, {31, "File type has no association"},
        {15, "Cannot load a Real-mode application"}, {16, "Invalid attempt to launch second instance"},
        {19, "Cannot load a compressed executable file"}, {20, "Invalid dynamic link library"},
        {21, "Application requires Win32"}, {1, "Unknown error"}, {4, "Unknown error"}, {193, "Unknown error"},
    };
    TObjectPtr<TProgramLauncher> L(New<TProgramLauncher>(nullptr));
    for (const auto& R : Table) {
        try {
            L->RaiseLaunchError(R.Code);
        } catch (EProgramLauncherFailed& E) {
            EXPECT_EQ(E.Message, R.Text) << R.Code;
            // The exception keeps the exact code even where the text is shared: 12 and 13 read the
            // same but stay distinguishable.
            EXPECT_EQ(E.ErrorCode, int32_t(R.Code));
        }
    }
}

// A self-registering program of an installed file is started by the
// install component's launcher: hidden, with its one argument, and its
// failures carry the launcher's texts.
struct SelfRegisteringProgram : enginetest::InstallOnForm {};

TEST_F(SelfRegisteringProgram, IsStartedHiddenThroughTheLauncher) {
    const String Dest = enginetest::TempDir("engine_test_launcher_dest");
    enginetest::RemoveTree(Dest);
    CreateDirectoryA(Dest.c_str(), nullptr);
    Load("", "  object Dir1: TInstallDirectory\n    Container = Install1\n  end\n");
    auto* F = New<TInstallFile>(Form);
    F->SetName("Server");
    F->SetContainer(dynamic_cast<TInstallContainer*>(Form->FindComponent("Dir1")));
    F->SetFileName("server.exe");
    F->SetDestDirType(nullptr);
    F->SetDestDir(Dest);
    F->SetActiveX(true);
    // The probe takes the place of the installed server, so registering the file starts a program
    // that reports how it was started.
    ASSERT_TRUE(CopyFileA(enginetest::Probe().c_str(), F->DestPath().c_str(), FALSE));

    const String Out = OutFile();
    DeleteFileA(Out.c_str());
    SetEnvironmentVariableA("KIT_PROBE_OUT", Out.c_str());
    F->RegisterActiveX();
    String Text;
    // Waits for the complete last line, newline included, so no further pause is needed before the
    // comparison.
    for (int I = 0; I < 200 && Text.find("arg=/REGSERVER\n") == String::npos; ++I) {
        Sleep(50);
        Text = enginetest::Bytes(Out);
        // Must happen inside the loop: with "\r\n" line ends the condition above would never find
        // its "\n" right after the argument.
        std::erase(Text, '\r');
    }
    EXPECT_EQ(Text, "show=" + std::to_string(SW_HIDE) + "\nargc=1\narg=/REGSERVER\n");

    // Not a program: the launcher's text for the error, with its code.
    enginetest::Write(F->DestPath(), "not a program");
    try {
        F->RegisterActiveX();
        // Unlike FAIL, this does not leave the function, so the files below are still removed.
        ADD_FAILURE() << "no exception";
    } catch (EProgramLauncherFailed& E) {
        // The code is whatever the system reports for such a file, so the test fixes only that
        // text and code belong together.
        EXPECT_EQ(E.Message, TProgramLauncher::LaunchErrorText(uint32_t(E.ErrorCode))) << E.ErrorCode;
        EXPECT_NE(E.ErrorCode, 0);
    }
    DeleteFileA(Out.c_str());
    enginetest::RemoveTree(Dest);
}

}  // namespace
