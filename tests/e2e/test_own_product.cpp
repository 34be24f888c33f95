// An install author's own product: the project's stored form changed as the
// README tells (another name, maker, folder, six files of which one in a
// data folder, start-menu folder, shortcuts and licence page), built with
// Install.exe -b, installed from its setup.exe
// with the wizard's proposals, and removed through its Add/Remove Programs
// command. run-e2e-own.sh makes and builds it and starts this program in a
// Wine prefix of its own; the results are read from outside the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "WinDriver.h"
#include "e2e_checks.h"
#include "e2e_support.h"
#include "sample_product.h"

using namespace windriver;
using namespace e2e;
using sample::kDestination;
using sample::kGood;
using sample::kHelpKey;
using sample::kLicence;
using sample::kStartMenu;

namespace {

const std::string kProduct = "Merrow Lantern 2.1";
const std::string kArpKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kProduct;
const std::string kFolder = "\\Merrow\\Lantern 2";   // below the program-files folder
const std::string kMenu = "Merrow Lantern 2";
const char* const kFiles[] = {"LANTERN.DAT", "lantern.exe", "lantern.dll", "ReadMe.txt", "LANTERN.HLP",
                              "data\\lantern.map"};

const Shortcut kLinks[] = {
    {"uninstall.lnk", "Uninstall\\uninstall.exe", true},
    {"Lantern.lnk", "lantern.exe", false},
    {"Lantern ReadMe.lnk", "ReadMe.txt", false},
};

std::string WindowsFolder() {
    char Buffer[MAX_PATH];
    const UINT N = GetWindowsDirectoryA(Buffer, MAX_PATH);
    return std::string(Buffer, N);
}

class OwnProduct : public ::testing::Test {
protected:
    void SetUp() override {
        Dist = WinPath(Env("E2E_OWN_DIST"));
        Files = WinPath(Env("E2E_OWN_FILES"));
        SetupFiles = WinPath(Env("E2E_OWN_SETUP_FILES"));
        if (Env("E2E_OWN_DIST").empty() || !FileExists(Dist + "\\setup.exe"))
            GTEST_SKIP() << "no distributables of the own product: run this program through run-e2e-own.sh";
        Dest = ProgramFiles() + kFolder;
        Clean();
    }

    void TearDown() override { Clean(); }

    void Clean() {
        EndStarted(Started);
        EndProcesses({"setup.exe", "Install.exe", "uninstall.exe"});
        RemoveTree(ProgramFiles() + "\\Merrow");
        RemoveTree(ProgramsMenu() + "\\" + kMenu);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OBX");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "LANTERN.HLP");
        RemoveKitTraces();
    }

    HANDLE Keep(HANDLE H) {
        if (H) Started.push_back(H);
        return H;
    }

    // setup.exe started from the build folder; the wizard's proposals for
    // the destination and the start-menu folder taken as they are.
    void InstallWithProposals() {
        DWORD LoaderPid = 0;
        ASSERT_NE(Keep(Start("\"" + Dist + "\\setup.exe\"", Dist, &LoaderPid)), nullptr);
        const DWORD InstallPid = FindChild(LoaderPid, "Install.exe", 30000);
        ASSERT_NE(InstallPid, 0u) << "the loader started no install program";
        HANDLE Install = Keep(OpenToWatch(InstallPid));
        BoxWatcher Boxes(InstallPid);
        HWND W = WaitForWindowOrBox(kLicence, InstallPid, Boxes, 30000);
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        bool OwnLicence = false, OwnVersion = false, OwnLine = false;
        for (const ControlInfo& C : ListControls(W)) {
            OwnLicence = OwnLicence || C.Text.find("Licence of " + kProduct) != std::string::npos;
            OwnVersion = OwnVersion || C.Text == "v2.1";
            OwnLine = OwnLine || C.Text == "By clicking on Accept below, you agree to the licence of " + kProduct + ".";
            EXPECT_EQ(C.Text.find("v5.0"), std::string::npos) << "the licence page shows the sample's version";
        }
        EXPECT_TRUE(OwnLicence) << "the licence page does not show the product's licence";
        EXPECT_TRUE(OwnVersion) << "the licence page does not show the product's version";
        EXPECT_TRUE(OwnLine) << "the licence page does not show the product's line about its button";
        ASSERT_TRUE(PressButton(W, "Accept >"));

        ASSERT_EQ(FindTopWindow(kDestination, 10000, InstallPid), W);
        Settle(W);
        EXPECT_EQ(UpperCase(GetText(FindControlByClass(W, "Edit", 0))), UpperCase(Dest));
        ASSERT_TRUE(PressButton(W, "Next >"));
        ASSERT_EQ(FindTopWindow(kStartMenu, 10000, InstallPid), W);
        Settle(W);
        EXPECT_EQ(GetText(FindControlByClass(W, "Edit", 0)), kMenu);
        ASSERT_TRUE(PressButton(W, "Next >"));

        HWND Done = FindTopWindow(kGood, 120000, InstallPid);
        ASSERT_NE(Done, nullptr) << "no success page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(Done, "Finish"));
        EXPECT_EQ(WaitExit(Install, 60000), 0);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
    }

    std::string Dist, Files, SetupFiles, Dest;
    std::vector<HANDLE> Started;
};

// The six files (one in the data folder) and the kit's uninstall program
// at the product's own place, byte for byte as the author's; none of the sample's files; the
// shortcuts in the product's start-menu folder; the Add/Remove Programs
// entry with the product's information; the help file registered.
TEST_F(OwnProduct, InstallsItsFilesShortcutsAndEntry) {
    ASSERT_NO_FATAL_FAILURE(InstallWithProposals());

    std::set<std::string> Want;
    for (const char* F : kFiles) {
        Want.insert(F);
        EXPECT_TRUE(Bytes(Dest + "\\" + F) == Bytes(Files + "\\" + F)) << F << " differs from the author's";
    }
    Want.insert("Uninstall\\uninstall.exe");
    EXPECT_TRUE(Bytes(Dest + "\\Uninstall\\uninstall.exe") == Bytes(SetupFiles + "\\uninstall.exe"));
    EXPECT_EQ(FilesUnder(Dest), Want);
    EXPECT_FALSE(DirExists(ProgramFiles() + "\\Tovak")) << "the sample's folder was made";

    const std::string Menu = ProgramsMenu() + "\\" + kMenu;
    ExpectShortcuts(Menu, Dest, kLinks, kProduct);
    EXPECT_FALSE(DirExists(ProgramsMenu() + "\\Tovak Quillon 5")) << "the sample's start-menu folder was made";

    const std::map<std::string, std::string> Entry = {
        {"DisplayName", kProduct},
        {"UninstallString", "\"" + Dest + "\\Uninstall\\uninstall.exe\" " + kProduct},
        {"Contact", "Merrow Instruments"},
        {"DisplayIcon", Dest + "\\lantern.exe"},
        {"DisplayVersion", "2.10"},
        {"HelpLink", "http://www.example.com/lantern/help"},
        {"Publisher", "Merrow Instruments"},
        {"ProductID", "ML-2"},
        {"Readme", Dest + "\\ReadMe.txt"},
        {"URLInfoAbout", "http://www.example.com/lantern"},
        {"URLUpdateInfo", "http://www.example.com/lantern/new"},
    };
    EXPECT_EQ(RegValues(HKEY_LOCAL_MACHINE, kArpKey), Entry);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "LANTERN.HLP"), Dest);
}

// The entry's command, started as Windows starts it and answered Yes,
// takes the product away: its files, folders, shortcuts, help value and key.
TEST_F(OwnProduct, ItsAddRemoveCommandRemovesIt) {
    ASSERT_NO_FATAL_FAILURE(InstallWithProposals());
    const std::optional<std::string> Command = RegString(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString");
    ASSERT_TRUE(Command.has_value()) << "the entry has no UninstallString";

    DWORD Pid = 0;
    HANDLE Uninstall = Keep(Start(*Command, WindowsFolder(), &Pid));
    ASSERT_NE(Uninstall, nullptr) << *Command;
    const std::string Title = "Uninstall " + kProduct;
    HWND Question = FindTopWindow(Title, 30000, Pid);
    ASSERT_NE(Question, nullptr) << "the uninstall program asked nothing";
    ASSERT_TRUE(PressButton(Question, "Yes"));
    ASSERT_TRUE(WaitWindowGone(Question, 10000));
    HWND Result = FindTopWindow(Title, 60000, Pid);
    ASSERT_NE(Result, nullptr) << "no closing message";
    ASSERT_TRUE(PressButton(Result, "OK"));
    EXPECT_EQ(WaitExit(Uninstall, 30000), 0);

    // its own program and the folders above it go once it has ended
    WaitUntil([&] { return !DirExists(ProgramFiles() + "\\Merrow"); }, 60000);
    const std::set<std::string> Left = FilesUnder(Dest);
    EXPECT_FALSE(DirExists(ProgramFiles() + "\\Merrow")) << "left: " << Join({Left.begin(), Left.end()});
    EXPECT_FALSE(DirExists(ProgramsMenu() + "\\" + kMenu)) << "the start-menu folder is left";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "LANTERN.HLP"), std::nullopt);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kArpKey)) << "the product's key is left";
}

}  // namespace
