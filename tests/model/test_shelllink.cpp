// Shortcuts and link groups: real ".LNK" files made through the shell-link
// object and read back through it, ".URL" files, the main link group's
// folder under the start menu's Programs folder, the uninstall log's file
// list, and the setters' derivations and refusals.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <fstream>

#include "ComObj.h"
#include "Forms.h"
#include "IniFiles.h"
#include "cmp_TInstallShellLink.h"
#include "cmp_TUninstallEXE.h"
#include "model_support.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

namespace fs = std::filesystem;

namespace {

// The product name, application folder and link folder are stated twice: here for the
// expectations, and as literals in ProjectText for the two folders. Change both places together,
// or the files are made in one folder while the tests look, and clean up, in another.
const char* const Product = "L ShellLink Test Product";
const char* const AppDir = "C:\\L_shelllink_app";
const char* const LinkFolder = "\\L ShellLink Test";

// The key in the local machine root under which the shortcut log is expected, in sub-keys "Files",
// "Files1" and so on. It is fixed to Product, so a test that gives the install another product
// name must handle that key itself.
String UninstallKey() {
    return String("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + Product;
}

// What a ".LNK" file holds, read through the shell-link object.
struct TLinkContents {
    String Path, Arguments, WorkingDir, Description, IconPath;
    // Start values that a real shortcut is unlikely to hold, so a field that was never read does
    // not pass for a stored zero.
    int IconIndex = -1;
    WORD HotKey = 0xFFFF;
};

// Loads the file into a fresh shell-link object and copies out each property. COM must already be
// initialised on this thread. Failures are recorded without ending the test: with no object the
// start values come back.
TLinkContents ReadLink(const String& FileName) {
    TLinkContents C;
    IShellLinkA* Link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&Link)),
              S_OK);
    if (!Link) return C;
    IPersistFile* File = nullptr;
    Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File));
    // IPersistFile takes wide names only, although the rest of the test works with ANSI strings.
    // The length -1 converts the terminating null as well.
    WCHAR Wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, FileName.c_str(), -1, Wide, MAX_PATH);
    EXPECT_EQ(File->Load(Wide, STGM_READ), S_OK) << FileName;
    char Buf[MAX_PATH] = {};
    // SLGP_RAWPATH asks for the path as stored, with environment variables left unexpanded, so the
    // comparison is with what was written.
    Link->GetPath(Buf, MAX_PATH, nullptr, SLGP_RAWPATH);
    C.Path = Buf;
    // The buffer is emptied before each further call; a getter that writes nothing then yields an
    // empty string and not the value of the property before it.
    Buf[0] = 0;
    Link->GetArguments(Buf, MAX_PATH);
    C.Arguments = Buf;
    Buf[0] = 0;
    Link->GetWorkingDirectory(Buf, MAX_PATH);
    C.WorkingDir = Buf;
    Buf[0] = 0;
    Link->GetDescription(Buf, MAX_PATH);
    C.Description = Buf;
    Buf[0] = 0;
    Link->GetIconLocation(Buf, MAX_PATH, &C.IconIndex);
    C.IconPath = Buf;
    Link->GetHotkey(&C.HotKey);
    File->Release();
    Link->Release();
    return C;
}

void Touch(const String& Path) {
    fs::create_directories(fs::path(ExtractFileDir(Path)));
    std::ofstream(Path) << "x";
}

// The passes of an install run over link groups and then shortcuts.
void RunLinkPasses() {
    // Groups must come first: processing a group creates the folder that its shortcuts are then
    // saved in. Within one type the order is that of InstallContainerList, which also decides the
    // numbering in the uninstall log.
    for (int Type : {rtShellLinkGroup, rtShellLink})
        for (int I = 0; I < InstallContainerList->GetCount(); ++I) {
            TInstallContainer* C = InstallContainerList->Items(I);
            if (C->RegisteredType() == Type) C->Process();
        }
}

// Registers the test's persistent COM use once for the program.
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { OleInitialize(nullptr); }
};
// The initialiser is what matters here, not the pointer: it registers the environment during
// static initialisation, before the tests run. Googletest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const Com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// One group with five shortcuts, each for a different path through the code: an installed file
// with parameters, the uninstall program with parameters that must be replaced, a target with
// Include = False, an internet address, and a plain location in a sub-folder that uses
// mtShellLinkInterface. The tests rely on the order of the objects and on the names given here.
const char* const ProjectText =
    "  object Install1: TTestInstall\n"
    "    DestDir = 'C:\\L_shelllink_app'\n"
    "  end\n"
    "  object idMisc: TInstallDirectory\n"
    "    Container = Install1\n    Description = 'Uninstall'\n    DestDir = '\\Uninstall'\n"
    "    DestDirType = psContainerDestDir\n"
    "  end\n"
    "  object ifUninstallEXE: TUninstallEXE\n"
    "    Container = idMisc\n    FileName = 'uninstall.exe'\n    DestName = 'uninstall.exe'\n"
    "    DestDirType = psContainerDestDir\n    Net = False\n    UniqueID = 0\n"
    "  end\n"
    "  object Bin: TInstallDirectory\n"
    "    Container = Install1\n    Description = 'bin'\n    DestDirType = psContainerDestDir\n"
    "  end\n"
    "  object Prog: TInstallFile\n"
    "    Container = Bin\n    FileName = 'prog.exe'\n    DestName = 'prog.exe'\n"
    "    DestDirType = psContainerDestDir\n    UniqueID = 1\n"
    "  end\n"
    "  object Left: TInstallFile\n"
    "    Container = Bin\n    FileName = 'left.exe'\n    DestName = 'left.exe'\n"
    "    DestDirType = psContainerDestDir\n    Include = False\n    UniqueID = 2\n"
    "  end\n"
    "  object MainFolder: TMainLinkGroup\n"
    "    Container = Install1\n    DestDir = '\\L ShellLink Test'\n"
    "  end\n"
    "  object psObjectLink: TpsObjectLink\n  end\n"
    "  object LinkProg: TInstallMainLink\n"
    "    HotKey = 1601\n    LinkName = 'Prog.LNK'\n    ObjectLink = Prog\n"
    "    ObjectLocationType = psObjectLink\n    Parameters = '-x \"%a\"'\n"
    "  end\n"
    "  object LinkUninstall: TInstallMainLink\n"
    "    HotKey = 0\n    LinkName = 'uninstall.lnk'\n    ObjectLink = ifUninstallEXE\n"
    "    ObjectLocationType = psObjectLink\n    Parameters = 'stale'\n"
    "  end\n"
    "  object LinkLeft: TInstallMainLink\n"
    "    HotKey = 0\n    LinkName = 'Left.lnk'\n    ObjectLink = Left\n    ObjectLocationType = psObjectLink\n"
    "  end\n"
    "  object LinkSite: TInstallMainLink\n"
    "    HotKey = 0\n    LinkName = 'Site.url'\n    ObjectLocation = 'http://example.com/a?b'\n"
    "  end\n"
    "  object LinkNotes: TInstallMainLink\n"
    "    HotKey = 0\n    DestDir = '\\Sub'\n    LinkName = 'Notes.lnk'\n"
    "    Method = mtShellLinkInterface\n    ObjectLocation = 'C:\\L_shelllink_app\\notes.txt\\'\n"
    "  end\n";

// Loads ProjectText anew for each test and works on the real registry and file system. Nothing is
// installed by loading alone; a test calls Installed first when it needs targets that count as
// present.
class ShellLinks : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        UniqueIDTable.Rebuilt = false;
        // Cleaning before the test matters as much as after it. Log entries are appended to an
        // existing count, so remains of a run that broke off would turn the expected "5" into a
        // higher number.
        Cleanup();
        Root = LoadProject(ProjectText);
        Install = Find<TTestInstall>(Root, "Install1");
        // Set before anything is processed, since the name decides the uninstall key that is
        // written and the argument of the uninstall shortcut.
        Install->ProductName = Product;
        Group = Find<TMainLinkGroup>(Root, "MainFolder");
    }
    void TearDown() override {
        // Freeing the root also empties the global group pointer and the shortcut lists, which the
        // next test, and the form test further down, expect to find empty. Root is null if loading
        // did not get that far.
        if (Root) Root->Free();
        Cleanup();
    }
    static void Cleanup() {
        DeleteRegistryKeyTree(rrLocalMachine, UninstallKey());
        // The overloads with an error code do not throw, so a folder that does not exist or cannot
        // be removed does not end the test.
        std::error_code E;
        fs::remove_all(fs::path(AppDir), E);
        fs::remove_all(fs::path(GetProgramsMenuDir() + LinkFolder), E);
    }
    // Marks the files and their containers as installed, as the run's
    // install step would, and starts the run.
    void Installed(std::initializer_list<const char*> Names) {
        Install->Running = true;
        Install->SetCurrentInstallType(itFull);
        Install->FDone = true;
        for (const char* Name : Names) {
            auto* F = Find<TCustomInstallFile>(Root, Name);
            F->FDone = true;
            // Files and their directories carry separate done flags, and both are set. The file is
            // reached through TInstallObject to get at its container, which may be null.
            if (auto* C = dynamic_cast<TInstallObject*>(F)->GetContainer()) C->FDone = true;
            Touch(F->DestPath());
        }
    }
    // The default type lets most tests write Link("LinkProg") without naming the class.
    template <class T = TInstallMainLink>
    T* Link(const char* Name) {
        return Find<T>(Root, Name);
    }
    TTestRoot* Root = nullptr;
    TTestInstall* Install = nullptr;
    TMainLinkGroup* Group = nullptr;
};

// Checks what loading adds to the stored text. MainFolder and the shortcuts state no DestDirType,
// yet they end up with the psProgramMenu and psContainerDestDir specifiers, neither of which is an
// object in the text.
TEST_F(ShellLinks, StoredProjectLoads) {
    EXPECT_EQ(MainLinkGroup, Group);
    EXPECT_EQ(Group->GetDestDirType(), Find<TpsProgramMenu>(Root, "psProgramMenu"));
    EXPECT_EQ(Group->GetDestination(), GetProgramsMenuDir() + LinkFolder);
    // The group lists its shortcuts in the reverse of their order in the project text.
    EXPECT_EQ(HelperNames(Group),
              (std::vector<std::string>{"LinkNotes", "LinkSite", "LinkLeft", "LinkUninstall", "LinkProg"}));
    EXPECT_EQ(MainLinkList->GetCount(), 5);
    EXPECT_EQ(ShellLinkList->GetCount(), 5);
    TInstallMainLink* P = Link("LinkProg");
    EXPECT_EQ(P->GetHotKey(), 1601);
    EXPECT_EQ(P->GetObjectLink(), Find<TInstallFile>(Root, "Prog"));
    EXPECT_EQ(P->GetDestDirType(), Find<TpsContainerDestDir>(Root, "psContainerDestDir"));
    // Bin has no DestDir of its own, so prog.exe lies directly in the application folder; idMisc
    // adds "\Uninstall" for the uninstall program below.
    EXPECT_EQ(P->GetTargetPath(), String(AppDir) + "\\prog.exe");
    EXPECT_EQ(Link("LinkUninstall")->GetTargetPath(), String(AppDir) + "\\Uninstall\\uninstall.exe");
    EXPECT_EQ(Link("LinkNotes")->GetTargetPath(), String(AppDir) + "\\notes.txt");
    // The file name is built from the group's folder, the shortcut's own DestDir "\Sub" and the
    // link name.
    EXPECT_EQ(Link("LinkNotes")->GetLinkFileName(), GetProgramsMenuDir() + LinkFolder + "\\Sub\\Notes.lnk");
    EXPECT_TRUE(Link("LinkSite")->IsInternetShortcut());
    EXPECT_FALSE(P->IsInternetShortcut());
    EXPECT_FALSE(Find<TUninstallEXE>(Root, "ifUninstallEXE")->GetNet());
}

TEST_F(ShellLinks, InstallMakesTheFilesAndLogsThem) {
    Installed({"Prog", "ifUninstallEXE"});
    RunLinkPasses();

    // The folder is the Programs folder of Wine's registry followed by the group's folder.
    const String Programs = ReadRegistryString(rrCurrentUser, ShellFoldersKey, "Programs", "");
    ASSERT_FALSE(Programs.empty());
    const String Folder = RemoveBackslash(Programs) + LinkFolder;
    EXPECT_TRUE(DirectoryExists(Folder));
    EXPECT_TRUE(Group->FDone);

    TLinkContents Prog = ReadLink(Folder + "\\Prog.LNK");
    // Paths are compared without regard to case, which carries no meaning in Windows file names.
    // Arguments are compared exactly.
    EXPECT_TRUE(SameText(Prog.Path, String(AppDir) + "\\prog.exe")) << Prog.Path;
    EXPECT_EQ(Prog.Arguments, "-x \"" + Folder + "\"");   // %a: the shortcut's own folder
    EXPECT_TRUE(SameText(Prog.WorkingDir, AppDir)) << Prog.WorkingDir;
    EXPECT_EQ(Prog.HotKey, 1601);
    // The project text sets neither a description nor an icon, and the file must then hold empty
    // strings for both.
    EXPECT_EQ(Prog.Description, "");
    EXPECT_EQ(Prog.IconPath, "");

    // The uninstall program gets the product name, whatever was stored.
    TLinkContents Un = ReadLink(Folder + "\\uninstall.lnk");
    EXPECT_TRUE(SameText(Un.Path, String(AppDir) + "\\Uninstall\\uninstall.exe")) << Un.Path;
    EXPECT_EQ(Un.Arguments, Product);
    // Processing changes the component as well as the file: the stored 'stale' is gone from
    // Parameters afterwards.
    EXPECT_EQ(Link("LinkUninstall")->GetParameters(), Product);

    // An excluded target gets no file.
    EXPECT_FALSE(FileExists(Folder + "\\Left.lnk"));

    // An internet shortcut is INI text with the location as given.
    TIniFile Url(Folder + "\\Site.url");
    EXPECT_EQ(Url.ReadString("InternetShortcut", "URL", "none"), "http://example.com/a?b");

    // A sub-folder of the group; a location without a specifier loses its trailing backslash.
    TLinkContents Notes = ReadLink(Folder + "\\Sub\\Notes.lnk");
    EXPECT_TRUE(SameText(Notes.Path, String(AppDir) + "\\notes.txt")) << Notes.Path;

    // Every shortcut is in the log, also the one that made no file.
    const String Files = UninstallKey() + "\\Files";
    // The count is stored as text and the values are numbered from 1, File1 to File5. They follow
    // the project text, the opposite of the order in which the group lists its shortcuts.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Files, "Entries", ""), "5");
    std::vector<String> Logged;
    for (int I = 1; I <= 5; ++I)
        Logged.push_back(ReadRegistryString(rrLocalMachine, Files, "File" + IntToStr(I), ""));
    std::vector<String> Expected;
    for (const char* N : {"LinkProg", "LinkUninstall", "LinkLeft", "LinkSite", "LinkNotes"})
        Expected.push_back(Link(N)->GetLinkFileName());
    EXPECT_EQ(Logged, Expected);
}

TEST_F(ShellLinks, UninstallShortcutPassesTheProductNameAsItIs) {
    // The name contains %a on purpose. In LinkProg's parameters %a becomes the shortcut's folder;
    // in the product name it must reach the uninstall program untouched, or that program would be
    // given the name of a different product.
    Install->ProductName = "L ShellLink 100%a Test";
    Installed({"ifUninstallEXE"});
    // The group goes first to create the folder, as in RunLinkPasses.
    Group->Process();
    TInstallMainLink* U = Link("LinkUninstall");
    U->Process();
    EXPECT_EQ(ReadLink(U->GetLinkFileName()).Arguments, "L ShellLink 100%a Test");
    // The log went under the changed product name, which Cleanup does not cover because
    // UninstallKey uses Product.
    DeleteRegistryKeyTree(rrLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                              Install->ProductName);
}

// Excluding the group is enough to stop everything below it. LinkProg is itself included and its
// target installed, yet it is not done, and no log key appears: "none" is the default that comes
// back for a missing value.
TEST_F(ShellLinks, ExcludedGroupSkipsItsShortcuts) {
    Installed({"Prog"});
    Group->SetInclude(false);
    RunLinkPasses();
    EXPECT_FALSE(DirectoryExists(GetProgramsMenuDir() + LinkFolder));
    EXPECT_FALSE(Link("LinkProg")->FDone);
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, UninstallKey() + "\\Files", "Entries", "none"), "none");
}

TEST_F(ShellLinks, BroadcastCodesProcessGroupsAndLinks) {
    Installed({"Prog"});
    // The two codes keep the passes apart. The first, sent from the install, handles groups and
    // leaves the shortcuts undone; the second, sent from the group, makes the shortcuts.
    Install->Broadcast(Install, scProcessLinkGroups, nullptr);
    EXPECT_TRUE(Group->FDone);
    EXPECT_FALSE(Link("LinkProg")->FDone);
    Group->Broadcast(Group, scProcessLinks, nullptr);
    EXPECT_TRUE(FileExists(Link("LinkProg")->GetLinkFileName()));
}

TEST_F(ShellLinks, LogGoesOnInTheNextFilesKey) {
    const String Key = UninstallKey();
    // "many" cannot be read as a count, so the "Files" key is left as it is and the log continues
    // in "Files1". That key has 2 entries, so the new one becomes File3 and the count 3.
    WriteRegistryString(rrLocalMachine, Key + "\\Files", "Entries", "many");
    WriteRegistryString(rrLocalMachine, Key + "\\Files1", "Entries", "2");
    Link("LinkProg")->WriteUninstallInfo(Key);
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key + "\\Files", "Entries", ""), "many");
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key + "\\Files1", "Entries", ""), "3");
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key + "\\Files1", "File3", ""), Link("LinkProg")->GetLinkFileName());
}

TEST_F(ShellLinks, FailuresOfTheInstallStep) {
    Installed({"Prog"});
    // A normal run comes first so that the folders exist. The failures below then come from the
    // changed names and not from a missing group folder.
    RunLinkPasses();
    TInstallMainLink* P = Link("LinkProg");

    // A name that does not fit the platform's path buffer is refused, not cut.
    P->SetLinkName(String(300, 'n') + ".lnk");
    // A search from position 0 that returns 0 means the message starts with this text; the part
    // after it is left open.
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { P->CreateShellLink(); }).rfind(
                  "The TCustomInstallShellLink LinkProg name could not be installed. The following error was reported ",
                  0),
              0u);
    EXPECT_FALSE(FileExists(P->GetLinkFileName()));

    // A failing call of the shell-link object is reported by its result code.
    TInstallMainLink* N = Link("LinkNotes");
    N->SetLinkName("Missing\\Notes.lnk");   // a folder named in the link name is not made
    // 0x80070003 is the result code for a path that was not found. Read as a signed 32-bit number
    // it is -2147024893, the form the message uses.
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { N->CreateShellLink(); }),
              "The TCustomInstallShellLink LinkNotes name could not be installed. The following error was reported " +
                  OleErrorText(int32_t(0x80070003)) + ". Error code -2147024893");

    // Two spaces count as blank. This check is seen through InstallObjects, the step above
    // CreateShellLink.
    P->SetLinkName("  ");
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { P->InstallObjects(); }),
              "The LinkName is blank for LinkProg and therefore could not be installed");

    TInstallMainLink* U = Link("LinkUninstall");
    // Installed marked only Prog, so the uninstall program is marked by hand. With CurrentInstall
    // null there is no product name to pass on, and the step must raise an exception.
    Find<TUninstallEXE>(Root, "ifUninstallEXE")->FDone = true;
    CurrentInstall = nullptr;
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { U->InstallObjects(); }),
              "LinkUninstall cannot perform operation because there is no TInstall component");
    // Put back before TearDown frees the project, so that the rest of the test's life runs with
    // the usual global state.
    CurrentInstall = Install;
}

// Runs in a copy of this program that Wine runs as a Windows version
// outside the six: the passes leave everything out (no object lists such a
// version in its OS), and a shortcut's own step makes only the files that do
// not depend on the version: internet shortcuts and the shell-link method.
TEST_F(ShellLinks, DISABLED_OldWindowsChild) {
    // Guards against a direct run under the normal version, where the expectations below would not
    // hold. The parent test starts this one by its full name and with disabled tests enabled.
    ASSERT_TRUE(GetOSVersion() == os31win32 || GetOSVersion() == oswinNT351);
    Installed({"Prog", "ifUninstallEXE"});
    RunLinkPasses();
    EXPECT_FALSE(Group->FDone);
    EXPECT_FALSE(DirectoryExists(Group->GetDestination()));

    // The pass left the group out, so its own step is called directly to create the folder for the
    // shortcuts below.
    Group->InstallObjects();
    // A shortcut that cannot be made on this version is skipped silently: LinkProg and
    // LinkUninstall leave no file but raise nothing either. LinkNotes gets its file because it
    // names mtShellLinkInterface.
    for (const char* Name : {"LinkProg", "LinkUninstall", "LinkSite", "LinkNotes"})
        EXPECT_NO_THROW(Link(Name)->InstallObjects()) << Name;
    EXPECT_FALSE(FileExists(Link("LinkProg")->GetLinkFileName()));
    EXPECT_FALSE(FileExists(Link("LinkUninstall")->GetLinkFileName()));
    EXPECT_TRUE(FileExists(Link("LinkSite")->GetLinkFileName()));
    EXPECT_TRUE(FileExists(Link("LinkNotes")->GetLinkFileName()));
}

// The Windows version applies to a whole process, so each one is tested in a child: a copy of this
// program runs the disabled test, and its exit code carries the result back.
TEST(ShellLinkVersions, OnlyTheShellLinkMethodWorksOnOldWindows) {
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, sizeof(Self)), 0u);
    char Temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(Temp), Temp), 0u);
    for (const char* Version : {"win31", "nt351"}) {
        // Wine looks up these settings by the name of the executable. A separate name for each
        // version gives the copy its own setting and leaves the running program alone.
        const String ExeName = String("model_test_shelllink_") + Version + ".exe";
        const String Copy = String(Temp) + ExeName;
        const String AppKey = "\\Software\\Wine\\AppDefaults\\" + ExeName;
        ASSERT_TRUE(CopyFileA(Self, Copy.c_str(), FALSE)) << Copy;
        // The version must be in the registry before the process starts.
        WriteRegistryString(rrCurrentUser, AppKey, "Version", Version);
        // The command line is a modifiable string because CreateProcess takes a non-const buffer.
        // The quotes keep a temporary folder with spaces in its name in one piece.
        String Command =
            "\"" + Copy + "\" --gtest_also_run_disabled_tests --gtest_filter=ShellLinks.DISABLED_OldWindowsChild";
        STARTUPINFOA SI{};
        SI.cb = sizeof(SI);
        PROCESS_INFORMATION PI{};
        // Stays 99, and so fails the check below, if the process cannot be started. A child still
        // running after the two minutes also yields a code other than 0.
        DWORD Exit = 99;
        if (CreateProcessA(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &SI, &PI)) {
            WaitForSingleObject(PI.hProcess, 120000);
            GetExitCodeProcess(PI.hProcess, &Exit);
            CloseHandle(PI.hThread);
            CloseHandle(PI.hProcess);
        }
        // The key and the copy are removed before the exit code is checked, so they go away for a
        // failed child too.
        DeleteRegistryKeyTree(rrCurrentUser, AppKey);
        DeleteFileA(Copy.c_str());
        EXPECT_EQ(Exit, 0u) << Version;
    }
}

// On a new form the first shortcut brings the object-link specifier.
TEST(ShellLinkForm, FirstShortcutMakesTheObjectLinkSpecifier) {
    // This test uses no fixture and needs the globals empty, which holds only if the tests before
    // it freed their projects.
    ASSERT_EQ(MainLinkGroup, nullptr);
    ASSERT_EQ(CurrentInstall, nullptr);
    TForm* Form = New<TForm>(Application);
    TMainLinkGroup* G = New<TMainLinkGroup>(Form);
    // With no install on the form there is no product name to use, so the group falls back to a
    // fixed folder name. Compare the last test, where a new group takes the product name.
    EXPECT_EQ(G->GetDestDir(), "\\MainFolderName");
    EXPECT_EQ(G->GetDestDirType(), Form->FindComponent("psProgramMenu"));
    EXPECT_EQ(Form->FindComponent("psObjectLink"), nullptr);
    TInstallMainLink* A = New<TInstallMainLink>(Form);
    auto* Spec = dynamic_cast<TpsObjectLink*>(Form->FindComponent("psObjectLink"));
    ASSERT_NE(Spec, nullptr);
    EXPECT_EQ(A->GetContainer(), G);
    EXPECT_EQ(A->GetDestDirType(), Form->FindComponent("psContainerDestDir"));
    const int Count = Form->GetComponentCount();
    New<TInstallMainLink>(Form);
    EXPECT_EQ(Form->GetComponentCount(), Count + 1);   // no second specifier
    // The form owns the group, the shortcuts and the specifiers; freeing it must also clear the
    // global pointer and list.
    Form->Free();
    EXPECT_EQ(MainLinkGroup, nullptr);
    EXPECT_EQ(ShellLinkList->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Setters outside loading.
struct TNameCase {
    const char *Previous, *Value, *Expected;
    bool ClearsObjectLink;
};

class LinkNames : public ShellLinks, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(LinkNames, AreCleanedAndGetAnExtension) {
    const TNameCase& C = GetParam();
    TInstallMainLink* P = Link("LinkProg");
    P->SetLinkName(C.Previous);
    ASSERT_NE(P->GetObjectLink(), nullptr);
    P->SetLinkName(C.Value);
    EXPECT_EQ(P->GetLinkName(), C.Expected);
    EXPECT_EQ(P->GetObjectLink() == nullptr, C.ClearsObjectLink);
    // The location type stays set in each case, even when an internet name has removed the object
    // link.
    EXPECT_NE(P->GetObjectLocationType(), nullptr);
}

// "Read?me.txt" becomes "Read_me.LNK": the forbidden character turns into an underscore and the
// foreign extension is replaced. The six forbidden characters after "a" give six underscores. An
// extension of lnk or url is kept in the case it was typed in, a blank name stays blank, and only
// the url name clears the object link.
INSTANTIATE_TEST_SUITE_P(, LinkNames,
                         ::testing::Values(TNameCase{"Readme.lnk", "Read?me.txt", "Read_me.LNK", false},
                                           TNameCase{"Prog.LNK", "Read?me.txt", "Read_me.LNK", false},
                                           TNameCase{"Prog.lnk", "a\"*/<>|.lnk", "a______.lnk", false},
                                           TNameCase{"Prog.lnk", "Home.Url", "Home.Url", true},
                                           TNameCase{"Prog.lnk", "Other.lNk", "Other.lNk", false},
                                           TNameCase{"Prog.lnk", "   ", "   ", false}));

struct TLocationCase {
    const char *LinkName, *Location, *Expected;
};

class LinkLocations : public ShellLinks, public ::testing::WithParamInterface<TLocationCase> {};

TEST_P(LinkLocations, NameTheShortcut) {
    const TLocationCase& C = GetParam();
    // LinkNotes has no object link, so it accepts a location. The name must be set before the
    // location, because setting the location is what derives a new name.
    TInstallMainLink* S = Link("LinkNotes");
    S->SetLinkName(C.LinkName);
    S->SetObjectLocation(C.Location);
    EXPECT_EQ(S->GetObjectLocation(), C.Location);
    EXPECT_EQ(S->GetLinkName(), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    , LinkLocations,
    ::testing::Values(TLocationCase{"", "see HTTP://www.example.com/a/b", "www.example.com/a/b.URL"},
                      TLocationCase{"", "ftp://files.example.com/pub", "files.example.com/pub.URL"},
                      TLocationCase{"", "C:\\Docs\\Read me.txt", "Read me.LNK"},
                      TLocationCase{" .lnk ", "C:\\Docs\\Guide.pdf", "Guide.LNK"},
                      TLocationCase{"Keep.lnk", "http://example.com", "Keep.lnk"}));

TEST_F(ShellLinks, ObjectLinkDerivesNameAndLocation) {
    TInstallMainLink* S = Link("LinkNotes");
    auto* Spec = Find<TpsObjectLink>(Root, "psObjectLink");
    S->SetObjectLink(Find<TInstallFile>(Root, "Prog"));
    // The stored name Notes.lnk is replaced without asking. A file gives its own name without the
    // extension, a directory its description 'bin', and the group, which has no description, its
    // component name.
    EXPECT_EQ(S->GetLinkName(), "prog.lnk");
    EXPECT_EQ(S->GetObjectLocationType(), Spec);
    EXPECT_EQ(S->GetObjectLocation(), "");
    S->SetObjectLocation("C:\\ignored.txt");   // an object link keeps no location
    EXPECT_EQ(S->GetObjectLocation(), "");
    S->SetObjectLink(Find<TInstallDirectory>(Root, "Bin"));
    EXPECT_EQ(S->GetLinkName(), "bin.lnk");
    EXPECT_EQ(S->GetTargetPath(), AppDir);
    S->SetObjectLink(Group);
    EXPECT_EQ(S->GetLinkName(), "MainFolder.lnk");
    // Removing the object link takes the specifier with it, since the specifier cannot resolve a
    // path without a link. For the same reason it cannot be assigned directly in this state.
    S->SetObjectLink(nullptr);
    EXPECT_EQ(S->GetObjectLocationType(), nullptr);

    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { S->SetObjectLocationType(Spec); }),
              "Cannot use ddObjectLink for LinkNotes unless you assign a value to ObjectLink");
    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { Spec->GetPath(Group); }),
              "MainFolder must be a TCustomInstallShellLink to use the psObjectLink path specifier");
    EXPECT_EQ(Spec->GetDescription(), "Path of the file or file group in the ObjectLink property");
}

TEST_F(ShellLinks, RefusedObjects) {
    EXPECT_EQ(MessageOf<IEShellLinkGroup>([&] { New<TMainLinkGroup>(Root); }),
              "You can only have one TMainLinkGroup component in your project");
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { Link("LinkProg")->SetContainer(Install); }),
              "The TMainLinkGroup component must be the Container for TInstallMainLink and TSubLinkGroup components");
    // The refused container leaves the old one in place.
    EXPECT_EQ(Link("LinkProg")->GetContainer(), Group);
    EXPECT_EQ(MessageOf<IEInstallShellLinkList>([&] { ShellLinkList->Add(nullptr); }),
              "Cannot add a blank entry to the shell link list");
    // The folder type stays the Programs folder's, also when the group moves.
    Group->SetDestDirType(Find<TpsSystem>(Root, "psSystem"));
    Group->SetContainer(Find<TInstallDirectory>(Root, "Bin"));
    EXPECT_EQ(Group->GetDestDirType(), Find<TpsProgramMenu>(Root, "psProgramMenu"));
    EXPECT_EQ(Group->GetDestDir(), LinkFolder);
    Link("LinkProg")->SetDestDirType(nullptr);
    EXPECT_EQ(Link("LinkProg")->GetDestDirType(), Find<TpsContainerDestDir>(Root, "psContainerDestDir"));
}

TEST_F(ShellLinks, DestroyingTargetsAndTheGroup) {
    // Freeing a target frees the shortcut that points to it, so five entries become four and
    // earlier pointers to LinkProg are no longer valid. Freeing the group then takes the remaining
    // shortcuts along.
    Find<TInstallFile>(Root, "Prog")->Free();
    EXPECT_EQ(Root->FindComponent("LinkProg"), nullptr);
    EXPECT_EQ(ShellLinkList->GetCount(), 4);
    Group->Free();
    EXPECT_EQ(MainLinkGroup, nullptr);
    EXPECT_EQ(ShellLinkList->GetCount(), 0);
    EXPECT_EQ(MainLinkList->GetCount(), 0);
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { New<TInstallMainLink>(Root); }),
              "To create a TInstallMainLink you must first have a TMainLinkGroup component in your project");
    // The constructor that failed must not leave its half-made object in the list.
    EXPECT_EQ(ShellLinkList->GetCount(), 0);
    // A new group takes the product name as its folder.
    TMainLinkGroup* G = New<TMainLinkGroup>(Root);
    EXPECT_EQ(G->GetDestDir(), String("\\") + Product);
    EXPECT_EQ(MainLinkGroup, G);
}

}  // namespace
