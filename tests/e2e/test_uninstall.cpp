// The product installed from setup.exe and removed again as Windows removes
// it: the command of its Add/Remove Programs entry read from the registry
// and started as it stands, the uninstall program's question answered
// through the window driver, and what is left checked from outside the
// program (files, folders, shortcuts, registry values). run-e2e.sh builds
// the distributables and starts this program in the end-to-end prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iostream>

#include "WinDriver.h"
#include "e2e_support.h"
#include "sample_product.h"

using namespace windriver;
using namespace e2e;
using sample::kArpKey;
using sample::kDestination;
using sample::kGood;
using sample::kHelpKey;
using sample::kLicence;
using sample::kNotYet;
using sample::kProduct;
using sample::kStartMenu;

namespace {

const std::string kBoxTitle = "Uninstall " + kProduct;
const std::string kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const std::string kSession = "System\\CurrentControlSet\\Control\\Session Manager";
const std::string kRecords = "SOFTWARE\\OBX";
// the files that the project registers with the help system
const char* const kHelpValues[] = {"VQUILLON.HLP", "VQUILLON.CNT"};


// The uninstall program's exit status: 0 removed, 1 not installed, 2 declined.
const long kRemoved = 0, kNotInstalled = 1, kDeclined = 2;


std::string WindowsFolder() {
    char Buffer[MAX_PATH];
    const UINT N = GetWindowsDirectoryA(Buffer, MAX_PATH);
    return std::string(Buffer, N);
}

// The folder of this test program, where the build puts its helpers.
std::string OwnFolder() {
    char Buffer[MAX_PATH];
    const DWORD N = GetModuleFileNameA(nullptr, Buffer, MAX_PATH);
    return FolderOf(std::string(Buffer, N));
}

// Whether another process holds Path so that it cannot be deleted.
bool HeldByOthers(const std::string& Path) {
    HANDLE F = CreateFileA(Path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (F != INVALID_HANDLE_VALUE) {
        CloseHandle(F);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// A message box of the uninstall program: its text, and the window to answer.
struct Box {
    HWND Window = nullptr;
    std::string Text;
};

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        Dist = WinPath(Env("E2E_DIST"));
        if (Env("E2E_DIST").empty() || !FileExists(Dist + "\\setup.exe"))
            GTEST_SKIP() << "no distributables: run this program through run-e2e.sh";
        Base = "C:\\E2E Uninstall";
        Dest = Typed = Base + "\\Quillon " + Name();
        MenuFolder = "Quillon E2E Uninstall " + Name();
        Clean();
    }

    void TearDown() override { Clean(); }

    std::string Name() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    void Clean() {
        EndAll();
        RemoveTree(Base);
        RemoveTree(ProgramsMenu() + "\\" + MenuFolder);
        if (!Spare.empty()) DeleteFileA(Spare.c_str());
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kRecords);
        for (const char* V : kHelpValues) DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, V);
        for (HKEY Root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            for (const auto& [N, V] : RegValues(Root, kRunOnce))
                if (N.rfind("Harnwell", 0) == 0) DeleteValue(Root, kRunOnce, N);
        DeleteValue(HKEY_LOCAL_MACHINE, kSession, "PendingFileRenameOperations");
    }

    void EndAll() {
        EndStarted(Started);
        EndProcesses({"setup.exe", "Install.exe", "uninstall.exe", "e2e_holdfile.exe"});
    }

    HANDLE Keep(HANDLE H) {
        if (H) Started.push_back(H);
        return H;
    }


    // The whole install from setup.exe, into the test's folder and
    // start-menu folder, to the end of the install program.
    void InstallProduct() {
        DWORD LoaderPid = 0;
        ASSERT_NE(Keep(Start("\"" + Dist + "\\setup.exe\"", Dist, &LoaderPid)), nullptr);
        const DWORD InstallPid = FindChild(LoaderPid, "Install.exe", 30000);
        ASSERT_NE(InstallPid, 0u) << "the loader started no install program";
        HANDLE Install = Keep(OpenToWatch(InstallPid));
        BoxWatcher Boxes(InstallPid);
        HWND W = WaitForWindowOrBox(kLicence, InstallPid, Boxes, 30000);
        for (const std::string& T : Boxes.Texts())
            if (T.find(kNotYet) != std::string::npos) GTEST_SKIP() << "the program has no install run yet";
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(W, "Accept >"));
        ASSERT_EQ(FindTopWindow(kDestination, 10000, InstallPid), W);
        SetText(FindControlByClass(W, "Edit", 0), Typed);
        Settle(W);
        ASSERT_TRUE(PressButton(W, "Next >"));
        ASSERT_EQ(FindTopWindow(kStartMenu, 10000, InstallPid), W);
        SetText(FindControlByClass(W, "Edit", 0), MenuFolder);
        Settle(W);
        ASSERT_TRUE(PressButton(W, "Next >"));
        HWND Done = FindTopWindow(kGood, 120000, InstallPid);
        ASSERT_NE(Done, nullptr) << "no success page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Done, "Finish"));
        ASSERT_EQ(WaitExit(Install, 60000), 0);
        ASSERT_EQ(Boxes.Texts(), std::vector<std::string>{});
        // what the install made, as the uninstall will find it
        ASSERT_TRUE(FileExists(Dest + "\\Uninstall\\uninstall.exe"));
        ASSERT_TRUE(DirExists(ProgramsMenu() + "\\" + MenuFolder));
        Logged = LoggedPaths();
        ASSERT_FALSE(Logged.empty()) << "no uninstall log";
    }

    // Every path of the uninstall log: the "File<n>" values of its lists.
    std::vector<std::string> LoggedPaths() {
        std::vector<std::string> Out;
        for (const std::string& Sub : SubKeys(HKEY_LOCAL_MACHINE, kArpKey))
            for (const auto& [N, V] : RegValues(HKEY_LOCAL_MACHINE, kArpKey + "\\" + Sub))
                if (N.rfind("File", 0) == 0) Out.push_back(V.substr(0, V.find(';')));
        return Out;
    }

    // Starts Command as Add/Remove Programs starts an entry's command: the
    // command line as it stands, from the Windows folder.
    HANDLE StartCommand(const std::string& Command) {
        Pid = 0;
        return Keep(Start(Command, WindowsFolder(), &Pid));
    }

    // The product's command in Add/Remove Programs, started.
    HANDLE StartFromEntry() {
        const std::optional<std::string> Command = RegString(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString");
        EXPECT_TRUE(Command.has_value()) << "the entry has no UninstallString";
        if (!Command) return nullptr;
        EXPECT_EQ(*Command, "\"" + Dest + "\\Uninstall\\uninstall.exe\" " + kProduct);
        return StartCommand(*Command);
    }

    // The next box of the uninstall program.
    Box NextBox(DWORD TimeoutMs = 30000) {
        Box B;
        B.Window = FindTopWindow(kBoxTitle, TimeoutMs, Pid);
        if (B.Window) {
            char Text[4096] = {};
            GetDlgItemTextA(B.Window, 0xFFFF, Text, sizeof Text);
            B.Text = Text;
        }
        return B;
    }

    // Answers a box with Button and waits until it has gone.
    static void Answer(const Box& B, const char* Button) {
        ASSERT_TRUE(PressButton(B.Window, Button)) << "no button " << Button << " in [" << B.Text << "]";
        EXPECT_TRUE(WaitWindowGone(B.Window, 10000)) << "the box stays: " << B.Text;
    }

    // The question, answered Yes, and the closing message, read and
    // answered OK.
    void ConfirmAndRead(Box& Result) {
        Box Question = NextBox();
        ASSERT_NE(Question.Window, nullptr) << "the uninstall program asked nothing";
        EXPECT_NE(Question.Text.find("Do you want to remove " + kProduct), std::string::npos) << Question.Text;
        ASSERT_NO_FATAL_FAILURE(Answer(Question, "Yes"));
        Result = NextBox(60000);
        ASSERT_NE(Result.Window, nullptr) << "no closing message";
        ASSERT_NE(Result.Window, Question.Window);
        EXPECT_EQ(FindControl(Result.Window, "No", "Button", 0), nullptr) << "asked a second time: " << Result.Text;
        ASSERT_NO_FATAL_FAILURE(Answer(Result, "OK"));
    }

    // The product's uninstall program, where the install put it, is gone
    // with its folder once it has ended (a batch file removes it).
    bool UninstallFolderGone() {
        return WaitUntil([&] { return !DirExists(Dest + "\\Uninstall"); }, 60000);
    }

    // Nothing of the product is left: no file of the log, none at the
    // destination, no folder, no shortcut or start-menu folder, no help
    // value, no key.
    void ExpectGone() {
        // the batch file removes the emptied folders above its own one by one
        WaitUntil([&] { return !DirExists(Base); }, 15000);
        for (const std::string& P : Logged) EXPECT_FALSE(FileExists(P)) << "left: " << P;
        EXPECT_EQ(FilesUnder(Dest), std::set<std::string>{});
        EXPECT_FALSE(DirExists(Dest)) << "the product's folder is left";
        EXPECT_FALSE(DirExists(Base)) << "the folder that the install made above it is left";
        EXPECT_FALSE(DirExists(ProgramsMenu() + "\\" + MenuFolder)) << "the start-menu folder is left";
        for (const char* V : kHelpValues)
            EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, V), std::nullopt) << "help value " << V;
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kArpKey)) << "the product's key is left";
        for (const std::string& K : SubKeys(HKEY_LOCAL_MACHINE, kUninstallRoot))
            EXPECT_EQ(UpperCase(K).find("QUILLON"), std::string::npos) << "an entry is left: " << K;
    }

    // A copy of the installed uninstall program outside the product, to
    // start it once more after the product has gone.
    void KeepSpareCopy() {
        Spare = TempFolder() + "\\e2e-uninstall-spare.exe";
        ASSERT_TRUE(CopyFileA((Dest + "\\Uninstall\\uninstall.exe").c_str(), Spare.c_str(), FALSE));
    }

    std::string Dist, Base, Dest, MenuFolder, Spare;
    std::string Typed;   // the destination as it is typed on its page
    std::vector<std::string> Logged;
    std::vector<HANDLE> Started;
    DWORD Pid = 0;
};

// 1. Install, then remove through the Add/Remove Programs command: a No
// keeps everything; a Yes, given once, takes everything away. A second
// uninstall then says that the product is not installed and removes
// nothing.
TEST_F(Uninstall, ThroughAddRemoveProgramsLeavesNothing) {
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    if (IsSkipped()) return;
    KeepSpareCopy();

    {
        SCOPED_TRACE("declined");
        HANDLE U = StartFromEntry();
        ASSERT_NE(U, nullptr);
        Box Question = NextBox();
        ASSERT_NE(Question.Window, nullptr) << "the uninstall program asked nothing";
        ASSERT_NO_FATAL_FAILURE(Answer(Question, "No"));
        EXPECT_EQ(WaitExit(U, 30000), kDeclined);
        EXPECT_EQ(LoggedPaths(), Logged);
        for (const std::string& P : Logged) EXPECT_TRUE(FileExists(P)) << "removed after No: " << P;
        EXPECT_TRUE(FileExists(Dest + "\\Uninstall\\uninstall.exe"));
    }

    HANDLE U = StartFromEntry();
    ASSERT_NE(U, nullptr);
    Box Result;
    ASSERT_NO_FATAL_FAILURE(ConfirmAndRead(Result));
    std::cout << "the uninstall program says: " << Result.Text << "\n";
    EXPECT_EQ(Result.Text, kProduct + " has been removed from this computer.");
    EXPECT_EQ(WaitExit(U, 30000), kRemoved);
    EXPECT_TRUE(UninstallFolderGone()) << "the uninstall program's folder stays";
    ExpectGone();
    for (const auto& [N, V] : RegValues(HKEY_LOCAL_MACHINE, kRunOnce))
        EXPECT_NE(N.rfind("Harnwell", 0), 0u) << "work left for a restart: " << V;

    SCOPED_TRACE("second uninstall");
    HANDLE Again = StartCommand("\"" + Spare + "\" " + kProduct);
    ASSERT_NE(Again, nullptr);
    Box NotInstalled = NextBox();
    ASSERT_NE(NotInstalled.Window, nullptr) << "the second uninstall said nothing";
    EXPECT_NE(NotInstalled.Text.find(kProduct + " is not installed"), std::string::npos) << NotInstalled.Text;
    EXPECT_EQ(FindControl(NotInstalled.Window, "Yes", "Button", 0), nullptr) << "it asks to remove";
    ASSERT_NO_FATAL_FAILURE(Answer(NotInstalled, "OK"));
    EXPECT_EQ(WaitExit(Again, 30000), kNotInstalled);
    EXPECT_TRUE(FileExists(Spare)) << "the program removed a copy that is not the product's";
}

// 1a. The destination typed in another spelling ("/", a ".." part, a
// trailing backslash): the install uses and logs it in its plain form, and
// the uninstall removes the product from there, leaving nothing.
TEST_F(Uninstall, ADestinationTypedAnotherWayIsInstalledAndRemovedInItsPlainForm) {
    Typed = Base + "/x/../Quillon " + Name() + "\\";
    std::replace(Typed.begin(), Typed.end(), '\\', '/');
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    if (IsSkipped()) return;
    for (const std::string& P : Logged)
        if (P.rfind(ProgramsMenu(), 0) != 0) {
            EXPECT_EQ(P.rfind(Dest + "\\", 0), 0u) << "logged: " << P;
        }
    EXPECT_FALSE(DirExists(Base + "\\x"));
    HANDLE U = StartFromEntry();
    ASSERT_NE(U, nullptr);
    Box Result;
    ASSERT_NO_FATAL_FAILURE(ConfirmAndRead(Result));
    EXPECT_EQ(Result.Text, kProduct + " has been removed from this computer.");
    EXPECT_EQ(WaitExit(U, 30000), kRemoved);
    EXPECT_TRUE(UninstallFolderGone()) << "the uninstall program's folder stays";
    ExpectGone();
}

// 2. A file of the product held open by another program: the uninstall
// reports it, removes the rest, and the file and its folders go at the
// restart.
TEST_F(Uninstall, AFileHeldOpenGoesAtTheRestart) {
    const std::string Holder = OwnFolder() + "\\e2e_holdfile.exe";
    if (!FileExists(Holder)) GTEST_SKIP() << Holder << " is missing: the helper that holds a file was not built";
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
    if (IsSkipped()) return;
    const std::string Held = Dest + "\\vquillon.exe";
    DWORD HolderPid = 0;
    HANDLE Hold = Keep(Start("\"" + Holder + "\" \"" + Held + "\" 300", "", &HolderPid));
    ASSERT_NE(Hold, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HeldByOthers(Held) || WaitForSingleObject(Hold, 0) == WAIT_OBJECT_0; },
                          10000));
    ASSERT_TRUE(HeldByOthers(Held)) << "the helper does not hold " << Held;

    HANDLE U = StartFromEntry();
    ASSERT_NE(U, nullptr);
    Box Result;
    ASSERT_NO_FATAL_FAILURE(ConfirmAndRead(Result));
    std::cout << "the uninstall program says: " << Result.Text << "\n";
    EXPECT_NE(Result.Text.find("in use; they will be removed when Windows restarts:\n" + Held), std::string::npos)
        << Result.Text;
    EXPECT_EQ(Result.Text.find("could not be removed"), std::string::npos) << Result.Text;
    EXPECT_EQ(WaitExit(U, 30000), kRemoved);
    EXPECT_TRUE(UninstallFolderGone()) << "the uninstall program's folder stays";

    // before the restart: only the held file (and the folders that hold
    // it) is left; the entry has gone, so the product is no longer listed
    EXPECT_TRUE(FileExists(Held));
    EXPECT_EQ(FilesUnder(Dest), std::set<std::string>{"vquillon.exe"});
    for (const std::string& P : Logged)
        if (UpperCase(P) != UpperCase(Held)) {
            EXPECT_FALSE(FileExists(P)) << "left: " << P;
        }
    EXPECT_FALSE(DirExists(ProgramsMenu() + "\\" + MenuFolder));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
    for (const char* V : kHelpValues) EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, V), std::nullopt) << V;

    // the restart: the program that held the file ends, Windows performs
    // the pending deletions
    TerminateProcess(Hold, 0);
    WaitForSingleObject(Hold, 5000);
    DWORD BootPid = 0;
    HANDLE Boot = Keep(Start("wineboot.exe -r", "", &BootPid));
    ASSERT_NE(Boot, nullptr);
    ASSERT_GE(WaitExit(Boot, 120000), 0) << "wineboot -r did not end";
    ExpectGone();
}

}  // namespace
