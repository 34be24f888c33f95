// The product installed from the self-extracting setup.exe that the build
// wrote, as a user installs it: setup.exe started in its own folder, the
// wizard worked through the window driver, and the results read from
// outside the program (files byte for byte, registry values, shortcut
// targets). run-e2e.sh builds the distributables and starts this program in
// a Wine prefix of its own, where the Novell client's library is installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include "WinDriver.h"
#include "e2e_checks.h"
#include "e2e_support.h"
#include "sample_product.h"

using namespace windriver;
using namespace e2e;
using namespace sample;

namespace {

const std::string kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const std::string kSession = "System\\CurrentControlSet\\Control\\Session Manager";

const char* const kCopying = "Copying installation files";
const char* const kReboot = "Reboot windows";

// A button of a window found without asking the window's thread, which is
// busy while it copies: the caption that Windows keeps for every window.
BOOL CALLBACK FindButtonProc(HWND W, LPARAM P) {
    auto* Want = reinterpret_cast<std::pair<const char*, HWND>*>(P);
    char Class[32] = "", Text[64] = "";
    GetClassNameA(W, Class, sizeof Class);
    GetWindowTextA(W, Text, sizeof Text);
    if (_stricmp(Class, "Button") == 0 && strcmp(Text, Want->first) == 0) {
        Want->second = W;
        return FALSE;
    }
    return TRUE;
}
HWND ButtonOf(HWND Window, const char* Caption) {
    std::pair<const char*, HWND> Want{Caption, nullptr};
    EnumChildWindows(Window, FindButtonProc, reinterpret_cast<LPARAM>(&Want));
    return Want.second;
}

// The size of a file, asked without reading it; 0 when there is none.
uint64_t SizeOf(const std::string& Path) {
    WIN32_FILE_ATTRIBUTE_DATA A;
    if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &A)) return 0;
    return uint64_t(A.nFileSizeHigh) << 32 | A.nFileSizeLow;
}

class Setup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dist = WinPath(Env("E2E_DIST"));
        Tree = WinPath(Env("E2E_TREE"));
    }

    void SetUp() override {
        if (Env("E2E_DIST").empty() || !FileExists(Dist + "\\setup.exe"))
            GTEST_SKIP() << "no distributables: run this program through run-e2e.sh";
        Clean();
        TempBefore = FoldersOf(TempFolder());
        Dest = "C:\\E2E Apps\\Quillon " + Name();
        MenuFolder = "Quillon E2E " + Name();
    }

    void TearDown() override {
        EndAll();
        if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
        Held = INVALID_HANDLE_VALUE;
        Clean();
    }

    std::string Name() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // What an earlier run left in the prefix: installed files, shortcuts,
    // the product's registry entries, records, restart work and the
    // loader's temporary folders.
    void Clean() {
        EndAll();
        RemoveTree("C:\\E2E Apps");
        RemoveTree(ProgramFiles() + "\\Tovak");
        for (const std::string& F : FoldersOf(ProgramsMenu()))
            if (F.rfind("Quillon E2E", 0) == 0 || F == "Tovak Quillon 5") RemoveTree(ProgramsMenu() + "\\" + F);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OBX");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.HLP");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.CNT");
        DeleteValue(HKEY_LOCAL_MACHINE, kSession, "PendingFileRenameOperations");
        RemoveKitTraces();
    }

    void EndAll() {
        EndStarted(Started);
        Install = nullptr;
        InstallPid = 0;
        EndProcesses({"setup.exe", "Install.exe"});
    }

    HANDLE Keep(HANDLE H) {
        if (H) Started.push_back(H);
        return H;
    }

    // Starts setup.exe (or another file of the setup folder) as a user
    // does, from its own folder; the loader's process.
    HANDLE StartSetup(const std::string& Folder, const std::string& Exe = "setup.exe") {
        return Keep(Start("\"" + Folder + "\\" + Exe + "\"", Folder, &LoaderPid));
    }

    // The install program that the loader started.
    bool FindInstall(DWORD TimeoutMs = 30000) {
        InstallPid = FindChild(LoaderPid, "Install.exe", TimeoutMs);
        if (!InstallPid) return false;
        Install = Keep(OpenToWatch(InstallPid));
        return Install != nullptr;
    }

    // The wizard window once it shows the page Caption.
    HWND Page(const char* Caption, DWORD TimeoutMs = 30000) {
        return FindTopWindow(Caption, TimeoutMs, InstallPid);
    }

    // Starts the setup and waits for the licence page. Skips the test when
    // the program has no install run yet.
    HWND StartToLicence(BoxWatcher& Boxes) {
        if (!StartSetup(Dist)) return nullptr;
        if (!FindInstall()) return nullptr;
        Boxes.SetPid(InstallPid);
        HWND W = nullptr;
        WaitUntil([&] {
            W = Page(kLicence, 0);
            for (const std::string& T : Boxes.Texts())
                if (T.find(kNotYet) != std::string::npos) return true;
            return W != nullptr;
        }, 30000);
        return W;
    }

    bool NotYet(BoxWatcher& Boxes) {
        for (const std::string& T : Boxes.Texts())
            if (T.find(kNotYet) != std::string::npos) return true;
        return false;
    }

    // From the licence page through the destination and start-menu pages,
    // with the test's destination and start-menu folder typed in, to the
    // moment Next is pressed on the start-menu page.
    void WalkWizard(HWND W, const std::string& Destination, const std::string& Folder) {
        ASSERT_TRUE(PressButton(W, "Accept >"));
        ASSERT_EQ(Page(kDestination, 10000), W);
        HWND Edit = FindControlByClass(W, "Edit", 0);
        ASSERT_NE(Edit, nullptr);
        SetText(Edit, Destination);
        Settle(W);
        ASSERT_EQ(GetText(Edit), Destination);
        ASSERT_TRUE(PressButton(W, "Next >"));
        ASSERT_EQ(Page(kStartMenu, 10000), W);
        Edit = FindControlByClass(W, "Edit", 0);
        ASSERT_NE(Edit, nullptr);
        SetText(Edit, Folder);
        Settle(W);
        ASSERT_TRUE(PressButton(W, "Next >"));
    }

    // A whole install, from start to the exit of the program.
    void InstallAll(const std::string& Destination, const std::string& Folder) {
        BoxWatcher Boxes;
        HWND W = StartToLicence(Boxes);
        if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Destination, Folder));
        HWND Done = Page(kGood, 120000);
        ASSERT_NE(Done, nullptr) << "no success page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Done, "Finish"));
        EXPECT_EQ(WaitExit(Install, 60000), 0);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
    }

    // The loader's temporary folders that are still there.
    std::set<std::string> NewTempFolders() {
        std::set<std::string> Out;
        for (const std::string& F : FoldersOf(TempFolder()))
            if (!TempBefore.count(F)) Out.insert(F);
        return Out;
    }

    std::string Source(const ProductFile& F) const { return Tree + "\\" + F.Source; }

    std::vector<std::string> RecordKeys() { return SubKeys(HKEY_LOCAL_MACHINE, kRecords); }

    // Every file of the project at its place, byte for byte as its source.
    void ExpectInstalled(const std::string& Destination) {
        for (const ProductFile& F : kFiles) {
            const std::string P = Destination + "\\" + F.Installed;
            ASSERT_TRUE(FileExists(P)) << P;
            EXPECT_TRUE(Bytes(P) == Bytes(Source(F))) << P << " differs from " << Source(F);
        }
        EXPECT_EQ(FilesUnder(Destination).size(), std::size(kFiles)) << "more files than the project's";
    }

    void ExpectShortcuts(const std::string& Destination, const std::string& Folder) {
        e2e::ExpectShortcuts(ProgramsMenu() + "\\" + Folder, Destination, kLinks, kProduct);
    }

    void ExpectAddRemoveEntry(const std::string& Destination) {
        const std::map<std::string, std::string> Want = {
            {"DisplayName", kProduct},
            {"UninstallString", "\"" + Destination + "\\Uninstall\\uninstall.exe\" " + kProduct},
            {"Contact", "Tovak Software"},
            {"DisplayIcon", Destination + "\\vquillon.exe"},
            {"DisplayVersion", "5.00"},
            {"HelpLink", "http://www.example.com/quillon/support"},
            {"Publisher", "Tovak Software"},
            {"ProductID", "Tovak Quillon  5"},
            {"Readme", Destination + "\\Readme.wri"},
            {"URLInfoAbout", "http://www.example.com/quillon"},
            {"URLUpdateInfo", "http://www.example.com/quillon/updates"},
        };
        std::map<std::string, std::string> Got = RegValues(HKEY_LOCAL_MACHINE, kArpKey);
        EXPECT_EQ(Got, Want);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.HLP"), Destination);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.CNT"), Destination);
    }

    // The uninstall log: Times entries of each installed file (all but the
    // uninstall program, which has the Add/Remove Programs entry instead)
    // and of each shortcut.
    void ExpectUninstallLog(const std::string& Destination, const std::string& Folder, int Times = 1) {
        std::multiset<std::string> Want, Got;
        for (int I = 0; I < Times; ++I) {
            for (const ProductFile& F : kFiles)
                if (std::string(F.Installed) != "Uninstall\\uninstall.exe")
                    Want.insert(UpperCase(Destination + "\\" + F.Installed));
            for (const Shortcut& S : kLinks) Want.insert(UpperCase(ProgramsMenu() + "\\" + Folder + "\\" + S.Link));
        }
        const std::string Files = kArpKey + "\\Files";
        const std::map<std::string, std::string> V = RegValues(HKEY_LOCAL_MACHINE, Files);
        ASSERT_TRUE(V.count("Entries")) << "no uninstall log";
        const int N = std::atoi(V.at("Entries").c_str());
        EXPECT_EQ(N, static_cast<int>(Want.size()));
        for (int I = 1; I <= N; ++I) {
            auto It = V.find("File" + std::to_string(I));
            ASSERT_NE(It, V.end()) << "File" << I;
            Got.insert(UpperCase(It->second));
        }
        EXPECT_EQ(Got, Want);
        EXPECT_EQ(V.size(), static_cast<size_t>(N) + 1) << "values beyond the entries";
        EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, kArpKey), std::vector<std::string>{"Files"});
    }

    // Nothing presented as installed: no shortcut, no entry in Add/Remove
    // Programs (the uninstall log below its key holds what was written).
    void ExpectNotPresented() {
        EXPECT_FALSE(DirExists(ProgramsMenu() + "\\" + MenuFolder));
        EXPECT_FALSE(DirExists(ProgramsMenu() + "\\Tovak Quillon 5"));
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "DisplayName"), std::nullopt);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString"), std::nullopt);
    }

    // Nothing of the product at all: no file at the destinations, no
    // shortcut, no Add/Remove Programs entry or uninstall log.
    void ExpectNothingInstalled() {
        EXPECT_EQ(FilesUnder(Dest), std::set<std::string>{});
        EXPECT_EQ(FilesUnder(ProgramFiles() + "\\Tovak"), std::set<std::string>{});
        ExpectNotPresented();
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
    }

    // Waits, bounded, until the loader's temporary folder is gone.
    bool TempFolderGone(DWORD TimeoutMs = 15000) {
        return WaitUntil([&] { return NewTempFolders().empty(); }, TimeoutMs);
    }

    static inline std::string Dist, Tree;
    std::string Dest, MenuFolder;
    std::set<std::string> TempBefore;
    std::vector<HANDLE> Started;
    DWORD LoaderPid = 0, InstallPid = 0;
    HANDLE Install = nullptr;
    HANDLE Held = INVALID_HANDLE_VALUE;
};

// 1. The whole install into a chosen folder with a chosen start-menu folder.
TEST_F(Setup, FullInstallIntoChosenFolders) {
    ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
    if (IsSkipped()) return;
    ExpectInstalled(Dest);
    ExpectShortcuts(Dest, MenuFolder);
    ExpectAddRemoveEntry(Dest);
    ExpectUninstallLog(Dest, MenuFolder);
    EXPECT_EQ(RecordKeys(), std::vector<std::string>{}) << "the per-setup record stays after success";
    EXPECT_FALSE(DirExists(ProgramsMenu() + "\\Tovak Quillon 5")) << "the project's own start-menu folder was made";
    EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays: " << *NewTempFolders().begin();
}

// 2. Cancel on each page of the wizard before the copy.
TEST_F(Setup, CancelOnEachPageBeforeTheCopy) {
    const char* const Pages[] = {kLicence, kDestination, kStartMenu};
    for (const char* At : Pages) {
        SCOPED_TRACE(At);
        Clean();
        BoxWatcher Boxes;
        HWND W = StartToLicence(Boxes);
        if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        // the record of this run exists while the wizard asks
        EXPECT_EQ(RecordKeys().size(), 1u);
        if (At != kLicence) {
            ASSERT_TRUE(PressButton(W, "Accept >"));
            ASSERT_NE(Page(kDestination, 10000), nullptr);
            SetText(FindControlByClass(W, "Edit", 0), Dest);
            Settle(W);
        }
        if (At == kStartMenu) {
            ASSERT_TRUE(PressButton(W, "Next >"));
            ASSERT_NE(Page(kStartMenu, 10000), nullptr);
        }
        ASSERT_TRUE(PressButton(W, "Cancel"));
        HWND Bad = Page(kBad, 20000);
        ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
        EXPECT_EQ(Page(kCopying, 0), nullptr);
        ASSERT_TRUE(PressButton(Bad, "Finish"));
        EXPECT_EQ(WaitExit(Install, 30000), 2) << "the program does not end with the status of a Cancel";
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
        ExpectNothingInstalled();
        EXPECT_EQ(RecordKeys(), std::vector<std::string>{}) << "the record stays after Cancel";
        EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays";
        EndAll();
    }
}

// 2a. The user's temporary folder has blanks in its path (the long form of
// "Local Settings\Temp"), and beside it stand folders named like the pieces
// that a blank cuts from that path. After a Cancel the batch file that the
// program leaves behind removes the loader's copy and then itself; the
// folders named like the pieces stay with what they hold.
TEST_F(Setup, TemporaryFolderWithBlanksGoesAndFoldersNamedLikeItsPiecesStay) {
    const std::string Root = "C:\\E2E Blank Temp", Temp = Root + "\\Local Settings\\Temp";
    const std::vector<std::string> Decoys = {"C:\\E2E", Root + "\\Local"};
    struct TTempVariables {
        explicit TTempVariables(const std::string& Folder) {
            for (const char* V : {"TMP", "TEMP"}) {
                char Old[MAX_PATH * 2];
                const DWORD N = GetEnvironmentVariableA(V, Old, sizeof Old);
                Saved.emplace_back(V, N > 0 && N < sizeof Old ? std::optional<std::string>(Old) : std::nullopt);
                SetEnvironmentVariableA(V, Folder.c_str());
            }
        }
        ~TTempVariables() {
            for (const auto& [V, Old] : Saved) SetEnvironmentVariableA(V.c_str(), Old ? Old->c_str() : nullptr);
        }
        std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
    };
    auto CleanFolders = [&] {
        RemoveTree(Root);
        for (const std::string& D : Decoys) RemoveTree(D);
    };
    CleanFolders();
    ASSERT_TRUE(CreateDirectoryA(Root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((Root + "\\Local Settings").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Temp.c_str(), nullptr));
    for (const std::string& D : Decoys) {
        ASSERT_TRUE(CreateDirectoryA(D.c_str(), nullptr)) << D;
        ASSERT_TRUE(WriteBytes(D + "\\keep.txt", "decoy")) << D;
    }
    {
        TTempVariables Variables(Temp);
        ASSERT_EQ(TempFolder(), Temp);
        TempBefore = FoldersOf(Temp);
        BoxWatcher Boxes;
        HWND W = StartToLicence(Boxes);
        if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        EXPECT_EQ(NewTempFolders().size(), 1u) << "the loader's copy is not in the temporary folder";
        ASSERT_TRUE(PressButton(W, "Cancel"));
        HWND Bad = Page(kBad, 20000);
        ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Bad, "Finish"));
        EXPECT_EQ(WaitExit(Install, 30000), 2) << "the program does not end with the status of a Cancel";
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
        EXPECT_TRUE(TempFolderGone()) << "the loader's copy stays: " << Temp << "\\" << *NewTempFolders().begin();
        // the batch file has gone as well
        EXPECT_TRUE(WaitUntil([&] { return FilesUnder(Temp).empty(); }, 15000))
            << "left in the temporary folder: " << *FilesUnder(Temp).begin();
        for (const std::string& D : Decoys) EXPECT_EQ(Bytes(D + "\\keep.txt"), "decoy") << D << " was removed";
        EXPECT_TRUE(DirExists(Root + "\\Local Settings\\Temp"));
    }
    EndAll();
    CleanFolders();
}

// 2b. The batch file that removes the loader's copy starts while the
// program is still ending, and its file may be held a while longer (here
// by this test, for some seconds after the program has ended): the batch
// file waits until the file can be erased, and then the copy goes whole,
// the batch file with it.
TEST_F(Setup, TheLoadersCopyGoesOnceItsProgramCanBeErased) {
    BoxWatcher Boxes;
    HWND W = StartToLicence(Boxes);
    if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
    ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
    const std::set<std::string> Copies = NewTempFolders();
    ASSERT_EQ(Copies.size(), 1u) << "the loader's copy is not in the temporary folder";
    const std::string Exe = TempFolder() + "\\" + *Copies.begin() + "\\Install.exe";
    // the files of the temporary folder itself, where the batch file goes
    auto OwnFiles = [] {
        std::set<std::string> Out;
        for (const std::string& F : FilesUnder(TempFolder()))
            if (F.find('\\') == std::string::npos) Out.insert(F);
        return Out;
    };
    const std::set<std::string> FilesBefore = OwnFiles();
    Held = CreateFileA(Exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Held, INVALID_HANDLE_VALUE) << "cannot hold " << Exe;
    ASSERT_TRUE(PressButton(W, "Cancel"));
    HWND Bad = Page(kBad, 20000);
    ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
    ASSERT_TRUE(PressButton(Bad, "Finish"));
    EXPECT_GE(WaitExit(Install, 30000), 0) << "the program does not end";
    Sleep(4000);
    EXPECT_TRUE(FileExists(Exe));
    CloseHandle(Held);
    Held = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(TempFolderGone(20000)) << "the loader's copy stays: " << *NewTempFolders().begin();
    EXPECT_TRUE(WaitUntil([&] { return OwnFiles() == FilesBefore; }, 15000))
        << "a file is left in the temporary folder";
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
    EndAll();
}

// 3. Cancel while the files are copied: the copy stops at once (one file is
// large enough to be caught while it is extracted); the failed-install page
// follows and nothing shows as installed. What was copied before stays at
// the destination with its uninstall-log entries; of the large file, when
// it was being written, nothing is left, under its name or another.
TEST_F(Setup, CancelDuringTheCopy) {
    const std::string Large = Dest + "\\" + kFiles[0].Installed;
    const size_t LargeSize = SizeOf(Source(kFiles[0]));   // asked now: the click must not wait for it
    BoxWatcher Boxes;
    HWND W = StartToLicence(Boxes);
    if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
    ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
    ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Dest, MenuFolder));
    const DWORD Next = GetTickCount();
    HWND Copy = Page(kCopying, 30000);
    ASSERT_NE(Copy, nullptr) << "no copy form";
    std::cout << "copy form " << GetTickCount() - Next << " ms after Next, at " << FilesUnder(Dest).size()
              << " files\n";
    HWND Cancel = ButtonOf(Copy, "Cancel");
    ASSERT_NE(Cancel, nullptr);
    // Cancel as soon as the copy form shows: the copy of these files takes
    // a fraction of a second, so the click is not timed to one file.
    Click(Cancel);
    const DWORD Pressed = GetTickCount();
    std::cout << "Cancel pressed at " << FilesUnder(Dest).size() << " files\n";
    HWND Bad = Page(kBad, 30000);
    if (!Bad && Page(kGood, 0))
        GTEST_SKIP() << "the copy ended before the program took the Cancel: the case cannot be made here";
    ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
    std::cout << "failed-install page " << GetTickCount() - Pressed << " ms after Cancel\n";
    EXPECT_EQ(Page(kGood, 0), nullptr);
    ASSERT_TRUE(PressButton(Bad, "Finish"));
    EXPECT_EQ(WaitExit(Install, 30000), 2) << "the program does not end with the status of a Cancel";
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});

    // the copy stopped: the files copied before the Cancel are whole and
    // logged, no file is there in part or under another name, the
    // uninstall program (the last file) was not reached
    int Whole = 0;
    std::set<std::string> Names;
    for (const ProductFile& F : kFiles) Names.insert(UpperCase(F.Installed));
    for (const std::string& P : FilesUnder(Dest)) EXPECT_TRUE(Names.count(UpperCase(P))) << "left: " << P;
    for (const ProductFile& F : kFiles) {
        const std::string P = Dest + "\\" + F.Installed;
        if (!FileExists(P)) continue;
        EXPECT_TRUE(&F != &kFiles[0] || SizeOf(P) == LargeSize) << "the large file is there in part";
        EXPECT_TRUE(Bytes(P) == Bytes(Source(F))) << P;
        ++Whole;
    }
    std::cout << "left at the destination: " << Whole << " whole files"
              << (FileExists(Large) ? "" : ", nothing of the large one") << "\n";
    if (Whole == int(std::size(kFiles)))
        GTEST_SKIP() << "every file was copied before the program took the Cancel: the case cannot be made here";
    EXPECT_FALSE(FileExists(Dest + "\\Uninstall\\uninstall.exe"));
    ExpectNotPresented();
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey + "\\Files", "Entries").value_or("0"), std::to_string(Whole));
    EXPECT_EQ(RecordKeys(), std::vector<std::string>{});
    EXPECT_TRUE(TempFolderGone());
}

// 4. A file of the product held open by another program when the same
// setup installs again: its replacement waits for the restart.
class SetupInUse : public Setup {
protected:
    // Installs once, changes the installed program file (so that its
    // replacement shows) and holds it open, then installs again up to the
    // restart page.
    void ToRestartPage(BoxWatcher& Boxes, HWND& W) {
        ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
        if (IsSkipped()) return;
        EndAll();
        Held = INVALID_HANDLE_VALUE;
        const std::string Exe = Dest + "\\vquillon.exe";
        ASSERT_TRUE(WriteBytes(Exe, "an older build of the program\r\n"));
        Held = CreateFileA(Exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
        TempBefore = FoldersOf(TempFolder());
        W = StartToLicence(Boxes);
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Dest, MenuFolder));
        W = Page(kReboot, 120000);
        ASSERT_NE(W, nullptr) << "no restart page; boxes: " << Join(Boxes.Texts());
        // the new file waits under a temporary name beside the old one
        EXPECT_EQ(Bytes(Dest + "\\vquillon.1"), Bytes(Tree + "\\ADMIN\\quillon\\bin\\vquillon.exe"));
        EXPECT_EQ(Bytes(Exe), "an older build of the program\r\n");
        RunOnce = RegValues(HKEY_CURRENT_USER, kRunOnce);
        ASSERT_EQ(RunOnce.count("HarnwellUnfinished"), 1u) << "no RunOnce value";
        EXPECT_NE(RunOnce["HarnwellUnfinished"].find("\" -r"), std::string::npos) << RunOnce["HarnwellUnfinished"];
        EXPECT_EQ(RecordKeys().size(), 1u);
        EXPECT_EQ(Page(kGood, 0), nullptr);
    }
    void RestartAccepted();
    std::map<std::string, std::string> RunOnce;
};

TEST_F(SetupInUse, RestartDeclined) {
    BoxWatcher Boxes;
    HWND W = nullptr;
    ASSERT_NO_FATAL_FAILURE(ToRestartPage(Boxes, W));
    if (IsSkipped()) return;
    HWND No = FindControl(W, "No, I would not like to reboot windows", "Button");
    ASSERT_NE(No, nullptr);
    Click(No);
    Settle(W);
    ASSERT_TRUE(PressButton(W, "Finish"));
    EXPECT_EQ(WaitExit(Install, 30000), 3) << "the program does not end waiting for the restart";
    EXPECT_EQ(Page(kGood, 0), nullptr);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(RecordKeys().size(), 1u) << "the record is kept for the completion after the restart";
    EXPECT_EQ(RegValues(HKEY_CURRENT_USER, kRunOnce), RunOnce);
}

// The restart accepted: Windows restarts, and the next logon completes the
// install. Into the project's own folder, and into one the user chose.
TEST_F(SetupInUse, RestartAcceptedIntoTheProjectsFolder) {
    Dest = ProgramFiles() + "\\Tovak\\Quillon 5";
    RestartAccepted();
}

TEST_F(SetupInUse, RestartAcceptedIntoAChosenFolder) { RestartAccepted(); }

void SetupInUse::RestartAccepted() {
    BoxWatcher Boxes;
    HWND W = nullptr;
    ASSERT_NO_FATAL_FAILURE(ToRestartPage(Boxes, W));
    if (IsSkipped()) return;
    HWND Yes = FindControl(W, "Yes, I would like to reboot windows", "Button");
    ASSERT_NE(Yes, nullptr);
    EXPECT_TRUE(IsChecked(Yes));
    ASSERT_TRUE(PressButton(W, "Finish"));
    // Windows is asked to restart, which under Wine ends the session's
    // programs; the program must not say that the restart failed
    EXPECT_GE(WaitExit(Install, 60000), 0) << "the program does not end";
    for (const std::string& T : Boxes.Texts()) ADD_FAILURE() << "box: " << T;
    EXPECT_EQ(Page(kGood, 0), nullptr);

    // the restart: the program that held the file has ended, Windows
    // performs the pending renames
    CloseHandle(Held);
    Held = INVALID_HANDLE_VALUE;
    DWORD Pid = 0;
    HANDLE Boot = Keep(Start("wineboot.exe -r", "", &Pid));
    ASSERT_NE(Boot, nullptr);
    ASSERT_GE(WaitExit(Boot, 120000), 0) << "wineboot -r did not end";
    EXPECT_EQ(Bytes(Dest + "\\vquillon.exe"), Bytes(Tree + "\\ADMIN\\quillon\\bin\\vquillon.exe"))
        << "the held file was not replaced";
    EXPECT_FALSE(FileExists(Dest + "\\vquillon.1"));

    // the next logon runs the current user's RunOnce values, which Wine's
    // restart leaves alone
    std::map<std::string, std::string> Values = RegValues(HKEY_CURRENT_USER, kRunOnce);
    ASSERT_EQ(Values.count("HarnwellUnfinished"), 1u) << "the RunOnce value is gone before the logon";
    const std::string Command = Values["HarnwellUnfinished"];
    DeleteValue(HKEY_CURRENT_USER, kRunOnce, "HarnwellUnfinished");
    BoxWatcher After;
    HANDLE Finish = Keep(Start(Command, "", &InstallPid));
    ASSERT_NE(Finish, nullptr) << Command;
    After.SetPid(InstallPid);
    HWND Done = Page(kGood, 60000);
    ASSERT_NE(Done, nullptr) << "no success page after the restart; boxes: " << Join(After.Texts());
    ASSERT_TRUE(PressButton(Done, "Finish"));
    EXPECT_EQ(WaitExit(Finish, 60000), 0);
    EXPECT_EQ(After.Texts(), std::vector<std::string>{});
    EXPECT_EQ(RecordKeys(), std::vector<std::string>{}) << "the record stays after the completion";
    ExpectInstalled(Dest);
    EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays after the completion";
}

// 5. A destination where nothing can be written: the failed-install page,
// then the reason in a message box; the record stays.
TEST_F(Setup, DestinationThatCannotBeWritten) {
    const std::string Full = Env("E2E_FULL_DISK"), ReadOnly = Env("E2E_READONLY_DIR");
    if (Full.empty() && ReadOnly.empty())
        GTEST_SKIP() << "neither a small disk (tmpfs, needs root) nor a read-only folder (needs a user "
                        "other than root) could be made here";
    const std::string Target = WinPath(Full.empty() ? ReadOnly : Full) + "\\Quillon";
    BoxWatcher Boxes;
    HWND W = StartToLicence(Boxes);
    if (NotYet(Boxes)) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
    ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
    ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Target, MenuFolder));
    HWND Bad = Page(kBad, 60000);
    ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{}) << "a box before the failed-install page";
    ASSERT_TRUE(PressButton(Bad, "Finish"));
    ASSERT_TRUE(Boxes.WaitFor(1, 20000)) << "no message box with the reason";
    const std::string Why = Boxes.Texts()[0];
    if (!Full.empty()) {
        EXPECT_NE(Why.find("disk is full"), std::string::npos) << Why;
    } else {
        EXPECT_FALSE(Why.empty());
    }
    std::cout << "the reason shown: " << Why << "\n";
    EXPECT_EQ(WaitExit(Install, 30000), 1) << "the program does not end with the status of a failed install";
    EXPECT_EQ(Page(kGood, 0), nullptr);
    ExpectNotPresented();
    EXPECT_EQ(RecordKeys().size(), 1u) << "the record is removed after a failure";
    EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays after the failure";
    RemoveTree(Target);
}

// 6. A damaged setup.exe is refused by the loader before anything is
// extracted or started.
struct Damage {
    const char* Name;
    std::function<void(std::string&)> Apply;
};

TEST_F(Setup, DamagedSetupIsRefused) {
    const Damage Cases[] = {
        {"one byte changed", [](std::string& B) { B[B.size() / 2] ^= 0x5A; }},
        {"truncated", [](std::string& B) { B.resize(B.size() * 2 / 3); }},
    };
    const std::string Good = Bytes(Dist + "\\setup.exe");
    for (const Damage& D : Cases) {
        SCOPED_TRACE(D.Name);
        Clean();
        const std::string Folder = "C:\\E2E Apps\\damaged";
        RemoveTree(Folder);
        CreateDirectoryA("C:\\E2E Apps", nullptr);
        ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
        std::string B = Good;
        D.Apply(B);
        ASSERT_TRUE(WriteBytes(Folder + "\\setup.exe", B));
        TempBefore = FoldersOf(TempFolder());
        HANDLE Loader = StartSetup(Folder);
        ASSERT_NE(Loader, nullptr);
        BoxWatcher Boxes(LoaderPid);
        ASSERT_TRUE(Boxes.WaitFor(1, 30000)) << "the loader gave no message";
        const std::string Why = Boxes.Texts()[0];
        std::cout << D.Name << ": " << Why << "\n";
        EXPECT_NE(Why.find("is damaged"), std::string::npos) << Why;
        EXPECT_GT(WaitExit(Loader, 20000), 0) << "the loader does not end with a failure";
        for (const ProcInfo& P : Processes()) EXPECT_NE(_stricmp(P.Exe.c_str(), "Install.exe"), 0) << "started";
        EXPECT_EQ(NewTempFolders(), std::set<std::string>{}) << "something was extracted";
        EXPECT_EQ(FilesUnder(Folder), std::set<std::string>{"setup.exe"});
        ExpectNothingInstalled();
        EXPECT_EQ(RecordKeys(), std::vector<std::string>{});
        EndAll();
    }
}

// 7. The same setup once more over the installed product: every file of the
// project has the rule "always", so changed files are replaced, and the
// result is again the whole product; the uninstall log grows by the second
// run's entries.
TEST_F(Setup, SecondRunOverAnInstalledProduct) {
    ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
    if (IsSkipped()) return;
    EndAll();
    for (const ProductFile& F : kFiles) ASSERT_TRUE(WriteBytes(Dest + "\\" + F.Installed, "changed since\r\n"));
    DeleteFileA((ProgramsMenu() + "\\" + MenuFolder + "\\Readme.lnk").c_str());
    TempBefore = FoldersOf(TempFolder());
    ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
    ExpectInstalled(Dest);
    ExpectShortcuts(Dest, MenuFolder);
    ExpectAddRemoveEntry(Dest);
    ExpectUninstallLog(Dest, MenuFolder, 2);
    EXPECT_EQ(RecordKeys(), std::vector<std::string>{});
    EXPECT_TRUE(TempFolderGone());
}

}  // namespace

namespace {

// The archive entry whose stored name ends in Name, as [first, last] data
// byte of files.1; {0, 0} when there is none.
std::pair<int32_t, int32_t> EntryData(const std::string& Archive, const std::string& Name) {
    auto At = [&](size_t P) {
        int32_t V = 0;
        if (P + 4 <= Archive.size()) memcpy(&V, Archive.data() + P, 4);
        return V;
    };
    const int32_t Count = At(0);
    size_t Pos = 5;
    for (int32_t I = 0; I < Count && Pos + 176 <= Archive.size(); ++I) {
        const std::string Stored(Archive.data() + Pos + 25, std::min<size_t>(uint8_t(Archive[Pos + 24]), 100));
        if (Stored.size() >= Name.size() && UpperCase(Stored.substr(Stored.size() - Name.size())) == UpperCase(Name))
            return {At(Pos + 136), At(Pos + 20)};
        Pos = size_t(At(Pos + 128));
    }
    return {0, 0};
}

}  // namespace

// 8. An update over the installed product that is cancelled while the files
// are copied, then one from a set whose files.1 holds a damaged entry: each
// installed file is either as it was or the new one whole, nothing else is
// left at the destination, the damaged run names the file and keeps its
// record, the loader's temporary copy goes both times, and the next install
// completes.
TEST_F(Setup, CancelledAndFailedUpdatesKeepTheInstalledProduct) {
    ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
    if (IsSkipped()) return;
    EndAll();
    const std::string Old = "an older build of this file\r\n";
    for (const ProductFile& F : kFiles) ASSERT_TRUE(WriteBytes(Dest + "\\" + F.Installed, Old));
    std::set<std::string> Installed;
    for (const ProductFile& F : kFiles) Installed.insert(UpperCase(F.Installed));
    // every file old or new and whole, and no other file
    auto ExpectOldOrNew = [&](const char* When) {
        SCOPED_TRACE(When);
        std::set<std::string> Seen;
        for (const std::string& P : FilesUnder(Dest)) Seen.insert(UpperCase(P));
        EXPECT_EQ(Seen, Installed);
        int New = 0;
        for (const ProductFile& F : kFiles) {
            const std::string Got = Bytes(Dest + "\\" + F.Installed);
            if (Got == Old) continue;
            EXPECT_TRUE(Got == Bytes(Source(F))) << F.Installed << " is neither the old file nor the new one";
            ++New;
        }
        std::cout << When << ": " << New << " of " << std::size(kFiles) << " files replaced\n";
    };

    // the update cancelled while it copies
    {
        TempBefore = FoldersOf(TempFolder());
        BoxWatcher Boxes;
        HWND W = StartToLicence(Boxes);
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Dest, MenuFolder));
        HWND Copy = Page(kCopying, 30000);
        ASSERT_NE(Copy, nullptr) << "no copy form";
        HWND Cancel = ButtonOf(Copy, "Cancel");
        ASSERT_NE(Cancel, nullptr);
        // Cancel while the large file is being written: a file that is not
        // the project's stands at the destination, or the large file is
        // there in part
        const std::string Large = Dest + "\\" + kFiles[0].Installed;
        const uint64_t LargeSize = SizeOf(Source(kFiles[0]));
        const bool Writing = WaitUntil([&] {
            for (const std::string& P : FilesUnder(Dest))
                if (!Installed.count(UpperCase(P))) return true;
            const uint64_t N = SizeOf(Large);
            return N != Old.size() && N < LargeSize;
        }, 30000);
        Click(Cancel);
        std::cout << "Cancel pressed " << (Writing ? "while the large file is written" : "(the large file was not seen)")
                  << ", " << SizeOf(Large) << " bytes of it in place\n";
        HWND Bad = Page(kBad, 30000);
        if (!Bad && Page(kGood, 0))
            GTEST_SKIP() << "the copy ended before the program took the Cancel: the case cannot be made here";
        ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Bad, "Finish"));
        EXPECT_EQ(WaitExit(Install, 30000), 2) << "the program does not end with the status of a Cancel";
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
        ExpectOldOrNew("after the Cancel");
        EXPECT_TRUE(Bytes(Dest + "\\" + kFiles[0].Installed) == Old) << "the large file was not being copied";
        EXPECT_EQ(RecordKeys(), std::vector<std::string>{});
        EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays after the Cancel";
        EndAll();
    }

    // a set of disks (the loader, setup.1, files.1) whose files.1 holds an
    // entry with a wrong check value: the whole file is inflated before the
    // damage shows
    {
        const std::string Set = "C:\\E2E Apps\\damaged set";
        RemoveTree(Set);
        ASSERT_TRUE(CreateDirectoryA(Set.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA((Tree + "\\kit\\HarnwellLoadProgram.exe").c_str(), (Set + "\\setup.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((Dist + "\\setup.1").c_str(), (Set + "\\setup.1").c_str(), FALSE));
        std::string Files = Bytes(Dist + "\\files.1");
        const auto [First, Last] = EntryData(Files, "\\Readme.wri");
        ASSERT_GT(Last, First) << "files.1 holds no Readme.wri";
        Files[size_t(Last)] ^= 0x5A;
        ASSERT_TRUE(WriteBytes(Set + "\\files.1", Files));
        for (const ProductFile& F : kFiles) ASSERT_TRUE(WriteBytes(Dest + "\\" + F.Installed, Old));
        TempBefore = FoldersOf(TempFolder());
        BoxWatcher Boxes;
        ASSERT_TRUE(StartSetup(Set));
        ASSERT_TRUE(FindInstall()) << "the loader started no install program; boxes: " << Join(Boxes.Texts());
        Boxes.SetPid(InstallPid);
        HWND W = Page(kLicence, 30000);
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_NO_FATAL_FAILURE(WalkWizard(W, Dest, MenuFolder));
        HWND Bad = Page(kBad, 120000);
        ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Bad, "Finish"));
        ASSERT_TRUE(Boxes.WaitFor(1, 20000)) << "no message box with the reason";
        const std::string Why = Boxes.Texts()[0];
        std::cout << "the reason shown: " << Why << "\n";
        EXPECT_NE(Why.find("Readme.wri cannot be decompressed"), std::string::npos) << Why;
        EXPECT_NE(Why.find(Set + "\\files.1 is damaged. The setup's files are damaged"), std::string::npos) << Why;
        EXPECT_EQ(WaitExit(Install, 30000), 1) << "the program does not end with the status of a failed install";
        ExpectOldOrNew("after the damaged entry");
        EXPECT_TRUE(Bytes(Dest + "\\Readme.wri") == Old) << "Readme.wri was changed";
        EXPECT_EQ(RecordKeys().size(), 1u) << "the record is removed after a failure";
        EXPECT_TRUE(TempFolderGone()) << "the loader's temporary folder stays after the failure";
        EndAll();
        RemoveTree(Set);
    }

    // the next install completes
    TempBefore = FoldersOf(TempFolder());
    ASSERT_NO_FATAL_FAILURE(InstallAll(Dest, MenuFolder));
    ExpectInstalled(Dest);
    EXPECT_TRUE(TempFolderGone());
}
