// The shell-folder and Office folder specifiers: the registration order of
// all 35 specifier classes, each shell folder against what Wine's shell gives
// on every Windows family (other families in copies of this program that
// Wine runs as another Windows version), and the Office folders with the
// class registration and the user's settings in registry roots redirected to
// keys of this test.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <cstdlib>
#include "cmp_TPathSpecifier.h"
#include "model_support.h"
#include "routines_API.h"
#include "specifiers_Office.h"
#include "specifiers_windows.h"

namespace {

const char* const TestKey = "Software\\KitTests\\model_test_specifiers_shell";

void DeleteTree(HKEY Root, const String& Key) {
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_ALL_ACCESS, &H) != ERROR_SUCCESS) return;
    char Name[256];
    for (;;) {
        DWORD Size = sizeof(Name);
        if (RegEnumKeyExA(H, 0, Name, &Size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DeleteTree(H, Name);
    }
    RegCloseKey(H);
    RegDeleteKeyA(Root, Key.c_str());
}

void SetString(HKEY Root, const String& Key, const char* Name, const String& Value) {
    HKEY H;
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    RegSetValueExA(H, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
    RegCloseKey(H);
}

void SetNumber(HKEY Root, const String& Key, const char* Name, DWORD Value) {
    HKEY H;
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    RegSetValueExA(H, Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
    RegCloseKey(H);
}

String NoSlash(String S) {
    if (!S.empty() && S.back() == '\\') S.pop_back();
    return S;
}

String WindowsDir() {
    char B[MAX_PATH];
    GetWindowsDirectoryA(B, sizeof(B));
    return B;
}

String TempDir() {
    char B[MAX_PATH];
    GetTempPathA(sizeof(B), B);
    return B;   // with its backslash
}

// --- registration -------------------------------------------------------------
// The 35 classes in registration order, with the captions of those of the
// shell-folder and Office modules (the standard ones have theirs tested with
// their module).
const struct {
    const char* Name;
    const char* Description;
    const char* Short;
} Registered[] = {
    {"psBDEDLL"},
    {"psCommonFiles"},
    {"psContainerArchiveFile"},
    {"psContainerDestDir"},
    {"psDesktopMenu"},
    {"psInstallSource"},
    {"psMainInstall"},
    {"psProgramFiles"},
    {"psProgramMenu"},
    {"psStartMenu"},
    {"psStartupMenu"},
    {"psSystem"},
    {"psMainArchiveFile"},
    {"psWindow"},
    {"psPrinters", "virtual folder containing installed printers", "Installed Printers"},
    {"psRecent", "Recently Used Documents", "Recently Used"},
    {"psSendTo", "Send To Menu", "Send To"},
    {"psStartup", "User Startup", "Startup"},
    {"psControlPanel", "Control Panel", "Control Panel"},
    {"psFavorites", "Favorites", "Favorites"},
    {"psBitBucket", "Recycle bin", "Recycle bin"},
    {"psCookies", "Cookies", "Cookies"},
    {"psCommonAltStartup", "Alternate Startup folder for (All Users profile)", "Common Alternate Startup folder"},
    {"psCommonStartup", "Common Startup directory", "Common Startup"},
    {"psCommonDesktopDirectory", "Common Desktop Directory", "Common Desktop"},
    {"psCommonFavorites", "Common Favorites", "Common Favorites"},
    {"psCommonPrograms", "Common Programs", "Common Programs"},
    {"psCommonStartMenu", "Common Start Menu", "Common Start Menu"},
    {"psQuickLaunchMenu", "Path of the Quick Launch Toolbar Menu", "Quick Launch Toolbar menu"},
    {"psOfficeUserTemplates", "Path to the MS Office User Templates directory", "User Templates"},
    {"psOfficeWorkgroupTemplates", "Path to the MS Office Workgroup Templates directory", "Workgroup Templates"},
    {"psOfficeClipartDirectory", "Path to the MS Office Clipart directory", "Office Clipart dir"},
    {"psOfficeStartupDirectory", "Path to the MS Office Startup directory", "Office Startup dir"},
    {"psOfficeToolsDirectory", "Path to the MS Office Tools directory", "Office Tools dir"},
    {"psOfficeFavoritesDirectory", "Path to the MS Office Favorites directory", "Office Favorites dir"},
};

TEST(SpecifierRegistration, AllThirtyFiveInTheProjectsOrder) {
    ASSERT_EQ(PathSpecifierClassList->GetCount(), 35);
    TObjectPtr<TTestRoot> Owner(New<TTestRoot>(nullptr));
    StandardPathSpecList->CreateMissingSpecifiers(Owner.get());
    ASSERT_EQ(Owner->GetComponentCount(), 35);
    for (int I = 0; I < 35; ++I) {
        auto* S = static_cast<TCustomPathSpecifier*>(Owner->GetComponent(I));
        EXPECT_EQ(S->GetName(), Registered[I].Name);
        EXPECT_EQ(S->DefaultName, Registered[I].Name);
        EXPECT_TRUE(IsSpecifierOf(S, PathSpecifierClassList->Items(I))) << Registered[I].Name;
        EXPECT_EQ(StandardPathSpecList->Items(I), S);
        // the class name is "Tps" and the default name without "ps"
        EXPECT_EQ(String(S->ClassName()), "Tps" + String(Registered[I].Name + 2));
        if (!Registered[I].Description) continue;
        EXPECT_EQ(S->GetDescription(), Registered[I].Description);
        EXPECT_EQ(S->GetShortDescription(), Registered[I].Short);
        EXPECT_EQ(S->GetObjectDescription(Owner.get()), Registered[I].Description);
        // the object's short caption is its long one, as in the base
        EXPECT_EQ(S->GetObjectShortDescription(Owner.get()), Registered[I].Description);
        EXPECT_NO_THROW(S->CheckObject(Owner.get()));   // any object may use them
    }
}

TEST(SpecifierRegistration, StoredProjectNamesEveryClass) {
    // A stored project holds the 35 by class name; loading it creates them
    // all, so that the automatic creation finds nothing missing.
    String Text = "object Root: TTestRoot\n";
    for (const auto& R : Registered) Text += String("  object ") + R.Name + ": Tps" + (R.Name + 2) + "\n  end\n";
    Text += "end\n";
    TObjectPtr<TTestRoot> Root(New<TTestRoot>(nullptr));
    ReadRootComponent(Root.get(), Text);
    ASSERT_EQ(Root->GetComponentCount(), 35);
    StandardPathSpecList->CreateMissingSpecifiers(Root.get());
    EXPECT_EQ(Root->GetComponentCount(), 35);
    EXPECT_EQ(Root->GetComponent(34)->GetName(), "psOfficeFavoritesDirectory");
}

// --- shell folders ---------------------------------------------------------
// The shell's own answer for a folder, read here to compare with.
String ShellFolder(int CSIDL) {
    LPITEMIDLIST Items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL, &Items)) || !Items) return "";
    char Buffer[MAX_PATH + 1] = {};
    String Result = SHGetPathFromIDListA(Items, Buffer) ? Buffer : "";
    CoTaskMemFree(Items);
    return Result;
}

constexpr int Undefined = -1, Empty = -2, QuickLaunch = -3;

// What each shell-folder specifier gives on the NT family, the 95 family and
// any other version: a CSIDL, or a fixed result.
struct TFamilyRow {
    const char* Name;
    int NT, Win95, Neither;
};
const TFamilyRow FamilyTable[] = {
    {"psPrinters", CSIDL_PRINTERS, Undefined, Undefined},
    {"psRecent", CSIDL_RECENT, Undefined, Undefined},
    {"psSendTo", CSIDL_SENDTO, Empty, Empty},
    {"psStartup", CSIDL_STARTUP, Empty, Empty},
    {"psControlPanel", CSIDL_CONTROLS, Empty, Empty},
    {"psFavorites", CSIDL_FAVORITES, Undefined, Undefined},
    {"psBitBucket", CSIDL_BITBUCKET, Empty, Empty},
    {"psCookies", CSIDL_COOKIES, Empty, Empty},
    {"psCommonAltStartup", CSIDL_COMMON_ALTSTARTUP, CSIDL_ALTSTARTUP, Empty},
    {"psCommonStartup", CSIDL_COMMON_STARTUP, CSIDL_STARTUP, Empty},
    {"psCommonDesktopDirectory", CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, Undefined},
    {"psCommonFavorites", CSIDL_COMMON_FAVORITES, CSIDL_FAVORITES, Empty},
    {"psCommonPrograms", CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, Empty},
    {"psCommonStartMenu", CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU, Empty},
    {"psQuickLaunchMenu", QuickLaunch, QuickLaunch, QuickLaunch},
};

String ExpectedFolder(int What) {
    switch (What) {
    case Undefined:
        return "undefined";
    case Empty:
        return "";
    case QuickLaunch:
        return NoSlash(ShellFolder(CSIDL_APPDATA)) + "\\Microsoft\\Internet Explorer\\Quick Launch";
    default:
        return ShellFolder(What);
    }
}

// Checks every shell-folder specifier against the column of the running
// Windows version, which must be Version.
void CheckShellFolders(TOSVerType Version) {
    ASSERT_EQ(GetOSVersion(), Version);
    const bool NT = Version == oswinNT || Version == oswin2K || Version == oswinXP;
    const bool Win95 = Version == oswin95 || Version == oswin98 || Version == oswinME;
    TObjectPtr<TTestRoot> Owner(New<TTestRoot>(nullptr));
    StandardPathSpecList->CreateMissingSpecifiers(Owner.get());
    for (const TFamilyRow& R : FamilyTable) {
        auto* S = dynamic_cast<TCustomPathSpecifier*>(Owner->FindComponent(R.Name));
        ASSERT_NE(S, nullptr) << R.Name;
        const String Got = S->GetPath(Owner.get());   // the shell may create the folder: ask it first
        EXPECT_EQ(Got, ExpectedFolder(NT ? R.NT : Win95 ? R.Win95 : R.Neither)) << R.Name << " on " << int(Version);
        EXPECT_EQ(S->GetPath(nullptr), Got) << R.Name;   // the object plays no part
    }
}

TEST(ShellFolders, TheRunningVersionGivesItsColumn) { CheckShellFolders(oswinXP); }

TEST(ShellFolders, FoldersWithAPathAreTheShellsFileSystemFolders) {
    // The folders that have a place on disk come as the shell's folder-path
    // lookup gives them, so the comparisons above are not of empty texts.
    const int Folders[] = {CSIDL_RECENT,           CSIDL_SENDTO,           CSIDL_STARTUP,
                           CSIDL_FAVORITES,        CSIDL_COOKIES,          CSIDL_COMMON_STARTUP,
                           CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_FAVORITES, CSIDL_COMMON_PROGRAMS,
                           CSIDL_COMMON_STARTMENU, CSIDL_APPDATA,          CSIDL_DESKTOPDIRECTORY,
                           CSIDL_PROGRAMS,         CSIDL_STARTMENU};
    for (int CSIDL : Folders) {
        const String Got = GetSpecialFolderPath(CSIDL);
        char Path[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK) << CSIDL;
        EXPECT_EQ(Got, Path) << CSIDL;
        EXPECT_NE(Got, "") << CSIDL;
    }
    EXPECT_EQ(GetSpecialFolderPath(0x7fff), "");   // a folder the shell does not know
}

// Runs in a copy of this program that Wine runs as another Windows version;
// KIT_SHELL_FAMILY names the version it must see.
TEST(ShellFolders, DISABLED_FamilyChild) {
    const char* Expected = std::getenv("KIT_SHELL_FAMILY");
    ASSERT_NE(Expected, nullptr);
    CheckShellFolders(TOSVerType(std::atoi(Expected)));
}

TEST(ShellFolders, EveryFamilyGivesItsColumn) {
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, sizeof(Self)), 0u);
    const struct { const char* WineVersion; TOSVerType Version; } Versions[] = {
        {"nt40", oswinNT},   {"win2k", oswin2K},      {"win95", oswin98},          {"win98", oswin98},
        {"winme", oswinME},  {"win31", os31win32},    {"nt351", oswinNT351},       {"win7", osUnidentified},
    };
    for (const auto& V : Versions) {
        const String ExeName = String("model_test_specifiers_shell_") + V.WineVersion + ".exe";
        const String Copy = TempDir() + ExeName;
        const String AppKey = "Software\\Wine\\AppDefaults\\" + ExeName;
        ASSERT_TRUE(CopyFileA(Self, Copy.c_str(), FALSE)) << Copy;
        SetString(HKEY_CURRENT_USER, AppKey, "Version", V.WineVersion);
        SetEnvironmentVariableA("KIT_SHELL_FAMILY", std::to_string(int(V.Version)).c_str());
        String Command = "\"" + Copy + "\" --gtest_also_run_disabled_tests --gtest_filter=ShellFolders.DISABLED_FamilyChild";
        STARTUPINFOA SI{};
        SI.cb = sizeof(SI);
        PROCESS_INFORMATION PI{};
        DWORD Exit = 99;
        if (CreateProcessA(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &SI, &PI)) {
            WaitForSingleObject(PI.hProcess, 120000);
            GetExitCodeProcess(PI.hProcess, &Exit);
            CloseHandle(PI.hThread);
            CloseHandle(PI.hProcess);
        }
        SetEnvironmentVariableA("KIT_SHELL_FAMILY", nullptr);
        DeleteTree(HKEY_CURRENT_USER, AppKey);
        DeleteFileA(Copy.c_str());
        EXPECT_EQ(Exit, 0u) << V.WineVersion;
    }
}

// --- registry roots of this test ---------------------------------------------
// The classes root, the user's and the machine's settings redirected to keys
// of this test, so that Word can be present, absent or odd without touching
// the prefix's own settings.
struct RedirectedRoots : ::testing::Test {
    void SetUp() override {
        Redirect(HKEY_CLASSES_ROOT, "cr", Classes);
        Redirect(HKEY_CURRENT_USER, "cu", User);
        Redirect(HKEY_LOCAL_MACHINE, "lm", Machine);
        Owner = New<TTestRoot>(nullptr);
        StandardPathSpecList->CreateMissingSpecifiers(Owner);
        // an existing server program, and the program-files folder
        Server = TempDir() + "model_test_specifiers_shell_word.exe";
        HANDLE H = CreateFileA(Server.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        CloseHandle(H);
        SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "D:\\Progs");
    }
    void TearDown() override {
        if (Owner) Owner->Free();
        for (HKEY Root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegOverridePredefKey(Root, nullptr);
        for (HKEY K : {Classes, User, Machine}) RegCloseKey(K);
        DeleteTree(HKEY_CURRENT_USER, TestKey);
        DeleteFileA(Server.c_str());
    }
    void Redirect(HKEY Root, const char* Sub, HKEY& Target) {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (String(TestKey) + "\\" + Sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &Target, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(Root, Target), ERROR_SUCCESS);
    }
    // Word's class registration: the versioned ProgID and its server program.
    void RegisterWord(const String& CurVer, const String& ServerPath) {
        SetString(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", "", CurVer);
        SetString(HKEY_CLASSES_ROOT, CurVer + "\\protocol\\StdFileEditing\\server", "", ServerPath);
    }
    String Path(const char* Name) {
        return dynamic_cast<TCustomPathSpecifier*>(Owner->FindComponent(Name))->GetPath(Owner);
    }
    // The five Word-dependent folders, in the order of the module's classes.
    std::vector<String> WordFolders() {
        return {Path("psOfficeUserTemplates"), Path("psOfficeWorkgroupTemplates"), Path("psOfficeClipartDirectory"),
                Path("psOfficeStartupDirectory"), Path("psOfficeToolsDirectory")};
    }
    static std::vector<String> DefaultFolders() {
        return {"D:\\Progs\\Microsoft Office\\Templates", "D:\\Progs\\Microsoft Office\\Templates",
                "D:\\Progs\\Microsoft Office\\Clipart", "D:\\Progs\\Microsoft Office\\Office\\Startup",
                "D:\\Progs\\Microsoft Office\\Office"};
    }
    HKEY Classes = nullptr, User = nullptr, Machine = nullptr;
    TTestRoot* Owner = nullptr;
    String Server;
};

TEST_F(RedirectedRoots, WithoutWordTheDefaultFoldersApply) {
    EXPECT_EQ(GetWordVersion(), -1);
    EXPECT_EQ(GetOfficeFileNewKey("LocalTemplates"), "");
    EXPECT_EQ(GetWordOptionsKey(), "");
    EXPECT_EQ(WordFolders(), DefaultFolders());
    // settings of a Word that is not registered are not read
    SetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\8.0\\Word\\Options", "TOOLS-PATH", "C:\\Tools");
    EXPECT_EQ(WordFolders(), DefaultFolders());
    // the program-files folder is asked each time, with one backslash between
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "E:\\Apps\\");
    EXPECT_EQ(Path("psOfficeClipartDirectory"), "E:\\Apps\\Microsoft Office\\Clipart");
}

TEST_F(RedirectedRoots, WordVersionFromTheClassRegistration) {
    const String Missing = TempDir() + "model_test_specifiers_shell_none.exe";
    const struct { const char* CurVer; String ServerPath; int Version; } Table[] = {
        {"Word.Document.8", Server, 8},
        {"Word.Document.9", Server, 9},
        {"Word.Document.19", Server, 19},
        {"Word.Document.20", Server, 20},    // registered, but selects no settings
        {"Word.Document.6", Server, 6},
        {"Word.Document.08", Server, 8},
        {"Word.Document", Server, -1},       // no second dot
        {"Word", Server, -1},
        {"", Server, -1},
        {"Word.Document.x", Server, -1},     // not a whole number
        {"Word.Document.8.1", Server, -1},
        {"Word.Document.8", Missing, -1},    // the server program is not there
        {"Word.Document.8", Server + " /n", -1},   // a path followed by arguments
        {"Word.Document.8", "", -1},
    };
    for (const auto& R : Table) {
        DeleteTree(HKEY_CLASSES_ROOT, "Word.Document");
        if (*R.CurVer) RegisterWord(R.CurVer, R.ServerPath);
        else SetString(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", "", "");
        EXPECT_EQ(GetOfficeVersion("Word.Document"), R.Version) << R.CurVer << " " << R.ServerPath;
        EXPECT_EQ(GetWordVersion(), R.Version) << R.CurVer;
        if (*R.CurVer) DeleteTree(HKEY_CLASSES_ROOT, R.CurVer);
    }
    // the versioned registration without its server key, and values of another type
    SetString(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", "", "Word.Document.8");
    EXPECT_EQ(GetWordVersion(), -1);
    SetNumber(HKEY_CLASSES_ROOT, "Word.Document.8\\protocol\\StdFileEditing\\server", "", 1);
    EXPECT_EQ(GetWordVersion(), -1);
    SetNumber(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", "", 8);
    EXPECT_EQ(GetWordVersion(), -1);
    // another class's registration is read the same way
    RegisterWord("Word.Document.8", Server);
    SetString(HKEY_CLASSES_ROOT, "Excel.Sheet\\CurVer", "", "Excel.Sheet.11");
    SetString(HKEY_CLASSES_ROOT, "Excel.Sheet.11\\protocol\\StdFileEditing\\server", "", Server);
    EXPECT_EQ(GetOfficeVersion("Excel.Sheet"), 11);
    EXPECT_EQ(GetOfficeVersion("Nothing.Here"), -1);
}

TEST_F(RedirectedRoots, SettingsOfEachVersion) {
    // Every version's settings are present under both families of keys,
    // each value ending with a backslash; the version picks one family.
    for (int V = 6; V <= 20; ++V) {
        const String Ver = std::to_string(V) + ".0";
        for (const char* Family : {"Mso", "Pol"}) {
            const String Base = String(Family) == "Mso" ? "Software\\Microsoft\\Office\\" + Ver
                                                        : "Software\\Policies\\Microsoft\\Office\\" + Ver;
            const String Folder = "C:\\" + String(Family) + std::to_string(V) + "\\";
            SetString(HKEY_CURRENT_USER, Base + "\\Common\\FileNew\\LocalTemplates", "", Folder + "User\\");
            SetString(HKEY_CURRENT_USER, Base + "\\Common\\FileNew\\SharedTemplates", "", Folder + "Group\\");
            SetString(HKEY_CURRENT_USER, Base + "\\Word\\Options", "PICTURE-PATH", Folder + "Clip\\");
            SetString(HKEY_CURRENT_USER, Base + "\\Word\\Options", "STARTUP-PATH", Folder + "Start\\");
            SetString(HKEY_CURRENT_USER, Base + "\\Word\\Options", "TOOLS-PATH", Folder + "Tools\\");
        }
    }
    const struct { int Version; const char* Family; const char* KeyBase; } Table[] = {
        {6, nullptr, nullptr},
        {7, "Mso", "\\Software\\Microsoft\\Office\\7.0\\"},
        {8, "Mso", "\\Software\\Microsoft\\Office\\8.0\\"},
        {9, "Pol", "\\Software\\Policies\\Microsoft\\Office\\9.0\\"},
        {12, "Pol", "\\Software\\Policies\\Microsoft\\Office\\12.0\\"},
        {19, "Pol", "\\Software\\Policies\\Microsoft\\Office\\19.0\\"},
        {20, nullptr, nullptr},
    };
    for (const auto& R : Table) {
        RegisterWord("Word.Document." + std::to_string(R.Version), Server);
        ASSERT_EQ(GetWordVersion(), R.Version);
        if (!R.Family) {
            EXPECT_EQ(GetOfficeFileNewKey("LocalTemplates"), "") << R.Version;
            EXPECT_EQ(GetWordOptionsKey(), "") << R.Version;
            EXPECT_EQ(WordFolders(), DefaultFolders()) << R.Version;
            continue;
        }
        EXPECT_EQ(GetOfficeFileNewKey("LocalTemplates"), R.KeyBase + String("Common\\FileNew\\LocalTemplates"));
        EXPECT_EQ(GetWordOptionsKey(), R.KeyBase + String("Word\\Options"));
        const String Folder = "C:\\" + String(R.Family) + std::to_string(R.Version) + "\\";
        EXPECT_EQ(WordFolders(), (std::vector<String>{Folder + "User", Folder + "Group", Folder + "Clip",
                                                      Folder + "Start", Folder + "Tools"}))
            << R.Version;
    }
}

TEST_F(RedirectedRoots, MissingSettingsFallBack) {
    RegisterWord("Word.Document.9", Server);
    const String FileNew = "Software\\Policies\\Microsoft\\Office\\9.0\\Common\\FileNew\\";
    // nothing set: the defaults
    EXPECT_EQ(WordFolders(), DefaultFolders());
    // the workgroup folder follows the user-templates folder, set or defaulted
    SetString(HKEY_CURRENT_USER, FileNew + "LocalTemplates", "", "C:\\Tpl\\");
    EXPECT_EQ(Path("psOfficeUserTemplates"), "C:\\Tpl");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "C:\\Tpl");
    SetString(HKEY_CURRENT_USER, FileNew + "SharedTemplates", "Other", "C:\\NotTheUnnamedValue");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "C:\\Tpl");
    // the user folder loses one backslash as read, and the workgroup folder,
    // which takes it as its default, one more
    SetString(HKEY_CURRENT_USER, FileNew + "LocalTemplates", "", "C:\\Tpl\\\\");
    EXPECT_EQ(Path("psOfficeUserTemplates"), "C:\\Tpl\\");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "C:\\Tpl");
    SetString(HKEY_CURRENT_USER, FileNew + "SharedTemplates", "", "\\\\server\\share\\Tpl");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "\\\\server\\share\\Tpl");
    DeleteTree(HKEY_CURRENT_USER, FileNew + "LocalTemplates");
    EXPECT_EQ(Path("psOfficeUserTemplates"), "D:\\Progs\\Microsoft Office\\Templates");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "\\\\server\\share\\Tpl");
    DeleteTree(HKEY_CURRENT_USER, FileNew + "SharedTemplates");
    EXPECT_EQ(Path("psOfficeWorkgroupTemplates"), "D:\\Progs\\Microsoft Office\\Templates");
    // an options key with only some values: each missing one defaults on its own
    SetString(HKEY_CURRENT_USER, "Software\\Policies\\Microsoft\\Office\\9.0\\Word\\Options", "STARTUP-PATH",
              "C:\\Start");
    EXPECT_EQ(Path("psOfficeStartupDirectory"), "C:\\Start");
    EXPECT_EQ(Path("psOfficeClipartDirectory"), "D:\\Progs\\Microsoft Office\\Clipart");
    EXPECT_EQ(Path("psOfficeToolsDirectory"), "D:\\Progs\\Microsoft Office\\Office");
    // a value of another type counts as missing
    SetNumber(HKEY_CURRENT_USER, "Software\\Policies\\Microsoft\\Office\\9.0\\Word\\Options", "TOOLS-PATH", 3);
    EXPECT_EQ(Path("psOfficeToolsDirectory"), "D:\\Progs\\Microsoft Office\\Office");
}

TEST_F(RedirectedRoots, OfficeFavoritesIsTheUsersFavoritesFolder) {
    const String ShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    EXPECT_EQ(Path("psOfficeFavoritesDirectory"), NoSlash(WindowsDir()) + "\\Favorites");
    SetString(HKEY_CURRENT_USER, ShellFolders, "Favorites", "C:\\Fav\\");
    EXPECT_EQ(Path("psOfficeFavoritesDirectory"), "C:\\Fav");
    RegisterWord("Word.Document.9", Server);   // whatever Word is there
    EXPECT_EQ(Path("psOfficeFavoritesDirectory"), "C:\\Fav");
}

TEST_F(RedirectedRoots, QuickLaunchFollowsTheApplicationDataFolder) {
    // The shell takes the user's folders from the redirected user root.
    const String UserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const String AppData = TempDir() + "model_test_specifiers_shell_appdata";
    ASSERT_TRUE(CreateDirectoryA(AppData.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    SetString(HKEY_CURRENT_USER, UserShellFolders, "AppData", AppData + "\\");
    EXPECT_EQ(Path("psQuickLaunchMenu"), AppData + "\\Microsoft\\Internet Explorer\\Quick Launch");
    RemoveDirectoryA(AppData.c_str());
    SetString(HKEY_CURRENT_USER, UserShellFolders, "AppData", AppData + "\\missing");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), "");
    EXPECT_EQ(Path("psQuickLaunchMenu"), "undefined");
}

}  // namespace
