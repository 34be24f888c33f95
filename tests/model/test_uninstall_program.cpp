// The kit's uninstall program, end to end: a product installed by the
// model's own install operations from a real archive (files, a help file, a
// counted shared library, a self-registering server, a type library, the
// uninstall program and shortcuts in a start-menu folder), then removed by
// the command its Add/Remove Programs entry holds, the confirmation answered
// through the window driver, and everything checked from outside. Also a
// file held open by another program, which goes at the restart (on both
// Windows families), an entry without the kit's log, and the command line.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>

#include "UninstallText.h"
#include "WinDriver.h"
#include "cmp_TInstallShellLink.h"
#include "cmp_TUninstallEXE.h"
#include "fileops_support.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"

using namespace fileops;

namespace {

const char* const Product = "Kit Uninstall Test Product";
// The message boxes are found by this window title, which is "Uninstall " followed by the product
// name without its trailing blank.
const char* const Title = "Uninstall Kit Uninstall Test Product";
const char* const LinkFolder = "\\Kit Uninstall Test";
const char* const HelpName = "KITUNTEST.HLP";
const char* const ServerName = "kitun_server.dll";
const char* const TypesName = "kitun_types.tlb";
const char* const ProgramServerName = "kitun_server.exe";
// The type library's identity, and where its registration lives.
const GUID TypesGuid = {0x6b1f0c2e, 0x4a5d, 0x4c1e, {0x9a, 0x11, 0x52, 0x7e, 0x0d, 0x3c, 0x44, 0x19}};
// The braces hold TypesGuid in its registry spelling. Change both together: WriteTypeLibrary
// stores the one, and the checks and the cleanup look for the other.
const char* const TypesKey = "TypeLib\\{6B1F0C2E-4A5D-4C1E-9A11-527E0D3C4419}";

// Writes a type library that holds nothing but its name and identity.
bool WriteTypeLibrary(const String& Path) {
    std::wstring Wide(Path.begin(), Path.end());
    ICreateTypeLib2* Lib = nullptr;
    if (FAILED(CreateTypeLib2(SYS_WIN32, Wide.c_str(), &Lib))) return false;
    // The chain stops at the first call that fails. Saving comes last because it writes the file
    // with the identity, version and name set before it.
    const bool Done = SUCCEEDED(Lib->SetGuid(TypesGuid)) && SUCCEEDED(Lib->SetVersion(1, 0)) &&
                      SUCCEEDED(Lib->SetName(const_cast<LPOLESTR>(L"KitUninstallTestTypes"))) &&
                      SUCCEEDED(Lib->SaveAllChanges());
    // Reached after success and failure alike, so the interface is released on both ways out.
    Lib->Release();
    return Done;
}

// The product's key keeps the blank at the end of the product name; the
// entry's command passes the name without it.
String ProductKey() { return String(UninstallBase) + Product + " "; }
const char* const SharedDLLs = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char* const HelpKey = "\\SOFTWARE\\Microsoft\\Windows\\Help";

// The paths used here come with and without a leading backslash, but RegOpenKeyEx wants none. The
// comparison adds 1 to the pointer when there is one, so "\SOFTWARE\X" opens as "SOFTWARE\X" and
// "TypeLib\X" stays as it is.
bool KeyExists(HKEY Root, const String& Path) {
    HKEY K;
    if (RegOpenKeyExA(Root, Path.c_str() + (Path[0] == '\\'), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
    RegCloseKey(K);
    return true;
}

bool ValueExists(HKEY Root, const String& Key, const String& Name) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str() + (Key[0] == '\\'), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
    // With no buffers given, the query reports just whether the value exists, whatever its type or
    // size.
    const bool Found = RegQueryValueExA(K, Name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(K);
    return Found;
}

// A missing key or value is passed over silently, which lets Cleanup run on a machine where
// nothing was installed.
void DeleteValue(HKEY Root, const String& Key, const String& Name) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str() + (Key[0] == '\\'), 0, KEY_ALL_ACCESS, &K) != ERROR_SUCCESS) return;
    RegDeleteValueA(K, Name.c_str());
    RegCloseKey(K);
}

// Deletes depth first, because RegDeleteKey on the NT family refuses a key that still has subkeys.
// The path must come without a leading backslash, as TypesKey does.
void DeleteKeyTreeOf(HKEY Root, const String& Key) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_ALL_ACCESS, &K) != ERROR_SUCCESS) return;
    char Name[256];
    for (;;) {
        // Set again in each round, because RegEnumKeyEx replaces the buffer size with the length
        // of the name it returned.
        DWORD Size = sizeof Name;
        // Index 0 is asked for every time: deleting a subkey moves the next one down to 0, so a
        // rising index would skip keys.
        if (RegEnumKeyExA(K, 0, Name, &Size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DeleteKeyTreeOf(K, Name);
    }
    RegCloseKey(K);
    RegDeleteKeyA(Root, Key.c_str());
}

// A missing value counts as 0. The -1 is the fallback for a value that exists but cannot be read
// as a number, so the two cases stay apart in a failed check.
int SharedCount(const String& Path) {
    return ValueExists(HKEY_LOCAL_MACHINE, SharedDLLs, Path) ? ReadRegistryInteger(rrLocalMachine, SharedDLLs, Path, -1)
                                                             : 0;
}

// True for folders as well as files; the tests use it for both.
bool Exists(const String& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The command a ".LNK" shortcut starts: its target in quotes and its arguments.
String ShortcutCommand(const String& FileName) {
    // Needs COM set up on this thread, which ComEnvironment does before the first test. Any
    // failure gives an empty command.
    IShellLinkA* Link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&Link))))
        return "";
    IPersistFile* File = nullptr;
    String Command;
    WCHAR Wide[MAX_PATH];
    // IPersistFile takes wide paths, while the rest of the file works with ANSI ones.
    MultiByteToWideChar(CP_ACP, 0, FileName.c_str(), -1, Wide, MAX_PATH);
    if (SUCCEEDED(Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File))) &&
        SUCCEEDED(File->Load(Wide, STGM_READ))) {
        char Path[MAX_PATH] = {}, Arguments[MAX_PATH] = {};
        // The raw path is the target as stored in the shortcut, without environment variables
        // being expanded.
        Link->GetPath(Path, MAX_PATH, nullptr, SLGP_RAWPATH);
        Link->GetArguments(Arguments, MAX_PATH);
        Command = "\"" + String(Path) + "\" " + Arguments;
    }
    // File is still null when QueryInterface failed, so it is tested before the release; Link is
    // valid from here on.
    if (File) File->Release();
    Link->Release();
    return Command;
}

// A run of the uninstall program with the given command line.
struct TRun {
    // Takes the command line by value because CreateProcess needs a writable buffer.
    explicit TRun(std::string CommandLine) {
        STARTUPINFOA Startup{};
        Startup.cb = sizeof Startup;
        Started = CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                                 &Process) != 0;
    }
    ~TRun() {
        if (!Started) return;
        // A zero wait just asks whether the program has ended. If a test stopped before answering
        // the box, the program is ended here, so that it does not stay open into the next test.
        if (WaitForSingleObject(Process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(Process.hProcess, 99);
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    }
    // The program's message box, its text, and the answer given by a click.
    HWND Box(DWORD TimeoutMs = 20000) { return windriver::FindTopWindow(Title, TimeoutMs, Process.dwProcessId); }
    static std::string Text(HWND Box) {
        std::string Text;
        for (const windriver::ControlInfo& C : windriver::ListControls(Box))
            if (_stricmp(C.ClassName.c_str(), "Static") == 0) Text += C.Text;
        return Text;
    }
    // Returns what the box said before the click. When the box or the button is missing, the
    // returned text says so, and the caller's comparison then shows the cause in its failure
    // message.
    std::string Answer(const char* Button) {
        HWND B = Box();
        if (!B) return "<no box>";
        // Read before the click, since the controls are gone once the box closes.
        const std::string Said = Text(B);
        HWND Control = windriver::FindControl(B, Button, "Button");
        if (!Control) return "<no button " + std::string(Button) + "> " + Said;
        windriver::Click(Control);
        // The confirmation and the closing message share one title. Without this wait, the next
        // Answer could find the old box again and look in it for a button it does not have.
        windriver::WaitWindowGone(B, 10000);
        return Said;
    }
    DWORD ExitCode(DWORD TimeoutMs = 30000) {
        // 1000 means the program did not end in time and 999 that its code could not be read. Both
        // lie outside the codes the tests expect: 0 for removed, 1 for not installed and 2 for
        // declined.
        if (WaitForSingleObject(Process.hProcess, TimeoutMs) != WAIT_OBJECT_0) return 1000;
        DWORD Code = 999;
        GetExitCodeProcess(Process.hProcess, &Code);
        return Code;
    }
    PROCESS_INFORMATION Process{};
    bool Started = false;
};

// Another Windows program holds a file open without sharing.
struct THeldFile {
    explicit THeldFile(const String& Path) {
        // Both events exist before the helper starts, because it gets their names on its command
        // line. They are manual-reset and begin unset, so a signal stays visible until the handle
        // is closed.
        Done = CreateEventA(nullptr, TRUE, FALSE, "KitUninstallProgramDone");
        Ready = CreateEventA(nullptr, TRUE, FALSE, "KitUninstallProgramReady");
        String Command =
            "\"" + Fixture("holdfile.exe") + "\" \"" + Path + "\" KitUninstallProgramDone KitUninstallProgramReady";
        STARTUPINFOA Startup{};
        Startup.cb = sizeof(Startup);
        Started =
            CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process);
        // From here on, Started means that the helper has reported ready, not merely that it was
        // launched. A test must check it before relying on the file being in use.
        if (Started) Started = WaitForSingleObject(Ready, 20000) == WAIT_OBJECT_0;
    }
    // Can be called twice. The handles are zeroed after the first call, so the destructor's call
    // just sets the event again. Waiting for the helper to end makes sure the file is really
    // closed on return.
    void Release() {
        SetEvent(Done);
        if (Process.hProcess) {
            WaitForSingleObject(Process.hProcess, 20000);
            CloseHandle(Process.hProcess);
            CloseHandle(Process.hThread);
            Process = {};
        }
    }
    ~THeldFile() {
        Release();
        CloseHandle(Done);
        CloseHandle(Ready);
    }
    HANDLE Done, Ready;
    PROCESS_INFORMATION Process{};
    bool Started = false;
};

// The restart of Windows, as far as the uninstall program's work waits for
// it: wineboot -r carries out what was left for the restart.
void Restart() {
    STARTUPINFOA Si = {sizeof Si};
    PROCESS_INFORMATION Pi;
    // An array and not a pointer to a literal, because CreateProcess may write into the command
    // line.
    char Line[] = "wineboot.exe -r";
    // A failed ASSERT leaves this function but not the test, so the callers wrap Restart in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(CreateProcessA(nullptr, Line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi));
    WaitForSingleObject(Pi.hProcess, 60000);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
}

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { OleInitialize(nullptr); }
};
// Registered while statics are initialised, before the tests run. The framework takes ownership of
// the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const Com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// Holds just the objects that are loaded from text; InstallProduct creates the directories, files
// and links in code. The group's DestDir must match LinkFolder, from which the checks build the
// start-menu path.
const char* const ProjectText =
    "  object Install: TRecInstall\n  end\n"
    "  object MainFolder: TMainLinkGroup\n    Container = Install\n    DestDir = '\\Kit Uninstall Test'\n  end\n"
    "  object psObjectLink: TpsObjectLink\n  end\n";

class UninstallProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        UniqueIDTable.Clear();
        // Set after clearing, so the test starts with an empty table that is already marked as
        // rebuilt.
        UniqueIDTable.Rebuilt = true;
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Work = RemoveBackslash(Temp) + "\\kit_uninstall_program";
        // The product sits two levels deep, Top and then App, so the removal has nested folders to
        // clear. Shared lies under Work, outside both, because it must outlive the product.
        Top = GetProgramFilesDir() + "\\Kit Uninstall Test";
        App = Top + "\\Quill 5";
        Links = GetProgramsMenuDir() + LinkFolder;
        Shared = Work + "\\common\\kitun_shared.dll";
        // Removes what an earlier broken run may have left. It must follow the path assignments
        // above, since it deletes by them, and come before the source folders are made, since it
        // removes Work.
        Cleanup();
        ForceDirectories(Work + "\\src");
        ForceDirectories(Work + "\\common");
    }
    void TearDown() override {
        // InstallProduct frees the tree itself and sets this to null, so there is something to
        // free here just when the install stopped partway.
        if (Root) Root->Free();
        Root = nullptr;
        UniqueIDTable.Clear();
        Cleanup();
    }
    // SharedDLLs and the help key belong to the whole machine, so single values are deleted there;
    // whole trees go where the key or folder is the test's own.
    void Cleanup() {
        DeleteRegistryKeyTree(rrLocalMachine, ProductKey());
        DeleteRegistryKeyTree(rrLocalMachine, String(UninstallBase) + "Kit Uninstall Test Other");
        for (const String& P : {Shared, App + "\\own.dll"}) DeleteValue(HKEY_LOCAL_MACHINE, SharedDLLs, P);
        DeleteValue(HKEY_LOCAL_MACHINE, HelpKey, HelpName);
        DeleteValue(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ServerName);
        DeleteValue(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ProgramServerName);
        DeleteKeyTreeOf(HKEY_CLASSES_ROOT, TypesKey);
        RemoveTree(Work);
        RemoveTree(Top);
        RemoveTree(Links);
    }

    // A file of the product from src\Name, installed into Folder.
    TInstallFile* AddFile(TInstallDirectory* D, const String& Name, const String& Folder,
                          const std::string& Text = "") {
        const String Source = Work + "\\src\\" + Name;
        // A source that exists already, such as a copied server, is kept unless a text is given.
        // Otherwise a file is made that reads "contents of " and its name, the text ExpectRemoved
        // looks for in the shared library.
        if (!Text.empty() || !Exists(Source)) WriteText(Source, Text.empty() ? "contents of " + Name : Text);
        TInstallFile* F = New<TInstallFile>(Root);
        // One counter serves directories, files and links, so names never repeat within the
        // project: the first directory is D1, its first file F2, the next F3.
        F->SetName(String("F").append(IntToStr(++Files)));
        F->SetContainer(D);
        F->SetIncludeFromDir(Work + "\\src");
        F->SetFileName(Name);
        F->SetFileType(iftNormal);
        // With no destination type, DestDir stands for the full folder path instead of being added
        // to the container's.
        F->SetDestDirType(nullptr);
        F->SetDestDir(Folder);
        F->SetArchiveFileType(nullptr);
        F->SetArchiveFile(Work + "\\files.1");
        // The archive entry is stored under the object's own id, which ties the packed data to the
        // file object that will unpack it.
        AddToArchive(Work + "\\files.1", Source, F->GetUniqueID(), Files == 1 ? lzcOverwrite : lzcOnlyAdd);
        return F;
    }
    TInstallDirectory* AddDirectory(const String& Folder) {
        TInstallDirectory* D = New<TInstallDirectory>(Root);
        D->SetName(String("D").append(IntToStr(++Files)));
        D->SetContainer(Install);
        D->SetDestDirType(nullptr);
        D->SetDestDir(Folder);
        return D;
    }
    TInstallMainLink* AddLink(TCustomInstallFile* Target) {
        TInstallMainLink* L = New<TInstallMainLink>(Root);
        L->SetName(String("L").append(IntToStr(++Files)));
        // The shortcut gets no file name here. It takes it from the target, which is why the
        // checks look for quill.lnk and uninstall.lnk.
        L->SetObjectLink(Target);
        return L;
    }

    // Installs the product the way the install run does: its directories
    // with their files (each writing its registrations and its line of the
    // uninstall log), the uninstall program's entry, then the passes over
    // link groups and shortcuts.
    void InstallProduct() {
        const String Server = Fixture("regok.dll");
        // These sources must be in place before the AddFile calls, which would otherwise create
        // text files under the same names.
        ASSERT_TRUE(CopyFileA(Server.c_str(), (Work + "\\src\\" + ServerName).c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(UNINSTALL_PROGRAM, (Work + "\\src\\uninstall.exe").c_str(), FALSE));
        ASSERT_TRUE(WriteTypeLibrary(Work + "\\src\\" + TypesName));
        ASSERT_TRUE(CopyFileA(Fixture("regexe.exe").c_str(), (Work + "\\src\\" + ProgramServerName).c_str(), FALSE));
        // another product counts the shared library already
        WriteRegistryInteger(rrLocalMachine, SharedDLLs, Shared, 1);

        Root = LoadProject(ProjectText);
        Install = Find<TRecInstall>(Root, "Install");
        // The trailing blank matches ProductKey. The shortcut passes it on, while the entry's
        // command drops it.
        Install->ProductName = String(Product) + " ";
        Install->Running = true;
        TInstallDirectory* Main = AddDirectory(App);
        Program = AddFile(Main, "quill.exe", App);
        AddFile(Main, "Readme.wri", App);
        AddFile(Main, HelpName, App);   // registered with the help system by its extension
        AddFile(Main, "own.dll", App)->SetUpdateDLLCounter(true);
        TInstallFile* Server2 = AddFile(Main, ServerName, App);
        Server2->SetActiveX(true);
        AddFile(Main, TypesName, App)->SetActiveX(true);
        AddFile(Main, ProgramServerName, App)->SetActiveX(true);
        TInstallDirectory* Common = AddDirectory(Work + "\\common");
        AddFile(Common, "kitun_shared.dll", Work + "\\common")->SetUpdateDLLCounter(true);
        TInstallDirectory* Misc = AddDirectory(App + "\\Uninstall");
        // Built by hand because AddFile creates plain install files. Its class writes the
        // Add/Remove Programs entry, and its folder is processed last, after those of the other
        // files.
        TUninstallEXE* Exe = New<TUninstallEXE>(Root);
        Exe->SetName("ifUninstallEXE");
        Exe->SetContainer(Misc);
        Exe->SetIncludeFromDir(Work + "\\src");
        Exe->SetFileName("uninstall.exe");
        Exe->SetDestDirType(nullptr);
        Exe->SetDestDir(App + "\\Uninstall");
        Exe->SetArchiveFileType(nullptr);
        Exe->SetArchiveFile(Work + "\\files.1");
        Exe->SetNet(false);
        AddToArchive(Work + "\\files.1", Work + "\\src\\uninstall.exe", Exe->GetUniqueID(), lzcOnlyAdd);
        AddLink(Program);
        AddLink(Exe);
        Install->SetCurrentInstallType(itFull);   // reaches every object of the install
        Install->FDone = true;                    // its objects follow it

        for (TInstallDirectory* D : {Main, Common, Misc}) D->Process();
        // Two full passes, groups first, since the shortcuts are placed in the folder that the
        // group makes.
        for (int Type : {rtShellLinkGroup, rtShellLink})
            for (int I = 0; I < InstallContainerList->GetCount(); ++I) {
                TInstallContainer* C = InstallContainerList->Items(I);
                if (C->RegisteredType() == Type) C->Process();
            }
        // The stand-in install records the programs it is asked to start
        // for their registration; they run here as the launcher would run them.
        for (const std::string& Launch : Install->Launched) {
            // A record reads folder|program|arguments. For "C:\W|C:\W\a.exe|/x", A is 4 and B is
            // 15, so the program is the 10 characters from position 5 and the line becomes
            // "C:\W\a.exe" /x with the path in quotes.
            const size_t A = Launch.find('|'), B = Launch.find('|', A + 1);
            std::string Line = "\"" + Launch.substr(A + 1, B - A - 1) + "\" " + Launch.substr(B + 1);
            STARTUPINFOA Si = {};
            Si.cb = sizeof Si;
            PROCESS_INFORMATION Pi;
            ASSERT_TRUE(CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       Launch.substr(0, A).c_str(), &Si, &Pi))
                << Line;
            WaitForSingleObject(Pi.hProcess, 10000);
            CloseHandle(Pi.hThread);
            CloseHandle(Pi.hProcess);
        }
        // The install's objects are gone before any uninstall starts, so the removal has just the
        // registry and the disk to work from. Install and Program must not be used after this.
        Root->Free();
        Root = nullptr;

        // what the install left
        ASSERT_TRUE(Exists(App + "\\Uninstall\\uninstall.exe"));
        ASSERT_TRUE(Exists(Links + "\\quill.lnk"));
        ASSERT_TRUE(Exists(Links + "\\uninstall.lnk"));
        // The help system's value is named after the help file and holds the folder it lies in.
        ASSERT_EQ(ReadRegistryString(rrLocalMachine, HelpKey, HelpName, ""), App);
        // One count from the other product and one from this install. The uninstall must take back
        // its own and leave 1.
        ASSERT_EQ(SharedCount(Shared), 2);
        ASSERT_EQ(SharedCount(App + "\\own.dll"), 1);
        ASSERT_TRUE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ServerName));
        ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, TypesKey));
        // the install does not wait for a registering program to end
        ASSERT_TRUE(windriver::WaitUntil(
            [] { return ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ProgramServerName); }, 10000));
        // Read from the registry, not put together here, so the tests start exactly what the entry
        // holds.
        Command = ReadRegistryString(rrLocalMachine, ProductKey(), "UninstallString", "");
        ASSERT_EQ(Command, "\"" + App + "\\Uninstall\\uninstall.exe\" " + Product);
    }

    // Nothing of the product is left, but the shared library with its
    // other product's count.
    void ExpectRemoved() {
        // The uninstall program is not in this list, because it can disappear only after it has
        // ended; ExpectSelfRemoved waits for that.
        for (const char* Name :
             {"quill.exe", "Readme.wri", "own.dll", HelpName, ServerName, TypesName, ProgramServerName})
            EXPECT_FALSE(Exists(App + "\\" + Name)) << Name;
        EXPECT_FALSE(Exists(Links)) << "the start-menu folder";
        // The folder above must survive: this catches a removal that climbs one level too far.
        EXPECT_TRUE(Exists(GetProgramsMenuDir()));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProductKey()));
        EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, HelpName));
        EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, SharedDLLs, App + "\\own.dll"));
        EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ServerName)) << "still registered";
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, TypesKey)) << "the type library is still registered";
        EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ProgramServerName))
            << "the program is still registered";
        EXPECT_EQ(SharedCount(Shared), 1);
        EXPECT_EQ(ReadText(Shared), "contents of kitun_shared.dll");
    }

    // The program removes itself and its folders once it has ended.
    void ExpectSelfRemoved() {
        // Polled, because the deletion happens after the process has ended and its exit code says
        // nothing about when. Top can vanish only once everything below it is gone, so one check
        // covers all the folders.
        EXPECT_TRUE(windriver::WaitUntil([&] { return !Exists(Top); }, 20000))
            << "left: " << (Exists(App + "\\Uninstall\\uninstall.exe") ? "uninstall.exe" : "folders");
        EXPECT_TRUE(Exists(GetProgramFilesDir()));
    }

    String Work, Top, App, Links, Shared, Command;
    TTestRoot* Root = nullptr;
    TRecInstall* Install = nullptr;
    TInstallFile* Program = nullptr;
    int Files = 0;
};

TEST_F(UninstallProgram, RemovesTheProductAfterOneConfirmation) {
    InstallProduct();
    // An ASSERT that fails inside InstallProduct returns from that function alone, so the test has
    // to stop itself.
    if (HasFatalFailure()) return;
    {
        // The block ends this run before the next begins, so two copies of the program are never
        // open together.
        TRun Declined(Command);
        ASSERT_TRUE(Declined.Started);
        EXPECT_EQ(Declined.Answer("No"),
                  "Do you want to remove Kit Uninstall Test Product and all of its components from this computer?");
        // Declining has its own exit code, and the checks after it show that files, shortcuts and
        // the log are untouched, which the second run depends on.
        EXPECT_EQ(Declined.ExitCode(), 2u);
        EXPECT_TRUE(Exists(App + "\\quill.exe"));
        EXPECT_TRUE(Exists(Links + "\\quill.lnk"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProductKey() + "\\Files"));
    }
    {
        TRun Run(Command);
        ASSERT_TRUE(Run.Started);
        // The question was compared in the declined run, so here the returned text is ignored.
        Run.Answer("Yes");
        EXPECT_EQ(Run.Answer("OK"), "Kit Uninstall Test Product has been removed from this computer.");
        EXPECT_EQ(Run.ExitCode(), 0u);
        // the files go before the program ends
        EXPECT_FALSE(Exists(App + "\\quill.exe"));
    }
    ExpectRemoved();
    ExpectSelfRemoved();

    // A second uninstall finds nothing; the name may come quoted.
    TRun Again("\"" + String(UNINSTALL_PROGRAM) + "\" \"" + Product + "\"");
    // This run starts the built program itself, since the installed copy has just removed itself.
    ASSERT_TRUE(Again.Started);
    EXPECT_EQ(Again.Answer("OK"),
              "Kit Uninstall Test Product is not installed on this computer: its uninstall information was not "
              "found. Nothing has been removed.");
    EXPECT_EQ(Again.ExitCode(), 1u);
    EXPECT_TRUE(Exists(UNINSTALL_PROGRAM)) << "a program outside the product's folder stays";
}

TEST_F(UninstallProgram, AFileInUseGoesAtTheRestartAfterAStartFromTheShortcut) {
    InstallProduct();
    if (HasFatalFailure()) return;
    // Taken before the uninstall starts, so the program meets a file it cannot delete.
    THeldFile Held(App + "\\quill.exe");
    ASSERT_TRUE(Held.Started);
    {
        // started by its shortcut, which passes the product name as the install has it
        const String ByShortcut = ShortcutCommand(Links + "\\uninstall.lnk");
        // Compared without regard to case, since a shortcut may store its path in other letters.
        // The blank at the end comes from the product name and must not keep the program from
        // finding the key.
        EXPECT_TRUE(SameText(ByShortcut, "\"" + App + "\\Uninstall\\uninstall.exe\" " + Product + " ")) << ByShortcut;
        TRun Run(ByShortcut);
        ASSERT_TRUE(Run.Started);
        Run.Answer("Yes");
        EXPECT_EQ(Run.Answer("OK"), "Kit Uninstall Test Product has been removed from this computer.\n\nThese files "
                                    "are in use; they will be removed when Windows restarts:\n" +
                                        App + "\\quill.exe");
        // A file left for the restart still counts as a success.
        EXPECT_EQ(Run.ExitCode(), 0u);
    }
    // The Uninstall folder can go at once, but App has to stay while quill.exe is in it.
    EXPECT_TRUE(windriver::WaitUntil([&] { return !Exists(App + "\\Uninstall"); }, 20000));
    Held.Release();
    // The file is free now and still there, which shows that its removal waits for the restart and
    // not for the other program to let go.
    EXPECT_TRUE(Exists(App + "\\quill.exe"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProductKey()));

    ASSERT_NO_FATAL_FAILURE(Restart());
    ExpectRemoved();
    EXPECT_FALSE(Exists(App + "\\quill.exe"));
    EXPECT_FALSE(Exists(Top)) << "the folders go after the file at the restart";
}

// On the 95 family a file in use is deleted at the restart through a line
// of WININIT.INI, and its folders by a batch file that the machine's RunOnce
// key starts. Wine reports that family to the uninstall program alone
// through its per-program version setting.
TEST_F(UninstallProgram, OnThe95FamilyAFileInUseGoesThroughWininit) {
    InstallProduct();
    if (HasFatalFailure()) return;
    const char* const AppKey = "Software\\Wine\\AppDefaults\\uninstall.exe";
    WriteRegistryString(rrCurrentUser, AppKey, "Version", "win98");
    // A destructor puts the setting back on every way out of the test, including the skip and
    // failed ASSERTs. Left behind, it would change how later runs of uninstall.exe see Windows.
    struct TRestore {
        const char* Key;
        ~TRestore() { DeleteRegistryKeyTree(rrCurrentUser, Key); }
    } Restore{AppKey};
    char Windows[MAX_PATH];
    GetWindowsDirectoryA(Windows, MAX_PATH);
    const String Wininit = RemoveBackslash(Windows) + "\\WININIT.INI";
    // The file is compared and deleted further down, so the test steps aside if one exists
    // already.
    if (Exists(Wininit)) GTEST_SKIP() << Wininit << " holds another program's work for the restart";
    const String Backup = ChangeFileExt(Wininit, ".BAK");   // the restart leaves the processed file so
    // Remembered so that the end of the test deletes a backup made by this restart but keeps one
    // that was there before.
    const bool HadBackup = Exists(Backup);

    THeldFile Held(App + "\\quill.exe");
    ASSERT_TRUE(Held.Started);
    // Asked for while the file still exists, because a short name can be looked up only for a file
    // on disk. WININIT.INI is expected to hold this form.
    const String Short = ShortPathOf(App + "\\quill.exe");
    {
        TRun Run(Command);
        ASSERT_TRUE(Run.Started);
        Run.Answer("Yes");
        EXPECT_NE(Run.Answer("OK").find("will be removed when Windows restarts:\n" + App + "\\quill.exe"),
                  std::string::npos);
        EXPECT_EQ(Run.ExitCode(), 0u);
    }
    // In the [rename] section the new name stands on the left, and NUL there means that the file
    // on the right is deleted.
    EXPECT_NE(ReadText(Wininit).find("[rename]\r\nNUL=" + Short + "\r\n"), std::string::npos) << ReadText(Wininit);
    Held.Release();

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FALSE(Exists(App + "\\quill.exe"));
    ExpectRemoved();
    // the folders go at the logon after it, through the machine's RunOnce key
    EXPECT_TRUE(windriver::WaitUntil([&] { return !Exists(Top); }, 20000)) << "the folders stay";
    DeleteFileA(Wininit.c_str());
    if (!HadBackup) DeleteFileA(Backup.c_str());
}

TEST_F(UninstallProgram, AnEntryWithoutLogIsLeftAlone) {
    // Another program's entry of that name, without the kit's log.
    const String Other = String(UninstallBase) + "Kit Uninstall Test Other";
    // DisplayName and UninstallString alone make a normal entry. With no Files key below it, the
    // program has nothing to tell it what to remove.
    WriteRegistryString(rrLocalMachine, Other, "DisplayName", "Kit Uninstall Test Other");
    WriteRegistryString(rrLocalMachine, Other, "UninstallString", "other.exe");
    TRun Run("\"" + String(UNINSTALL_PROGRAM) + "\" Kit Uninstall Test Other");
    ASSERT_TRUE(Run.Started);
    // The title carries the other product's name, so TRun::Box, which looks for Title, cannot find
    // this window.
    HWND Box = windriver::FindTopWindow("Uninstall Kit Uninstall Test Other", 20000, Run.Process.dwProcessId);
    ASSERT_NE(Box, nullptr);
    EXPECT_NE(TRun::Text(Box).find("Kit Uninstall Test Other is not installed"), std::string::npos);
    windriver::Click(windriver::FindControl(Box, "OK", "Button"));
    EXPECT_EQ(Run.ExitCode(), 1u);
    // The entry must still be there with its command unchanged, as it belongs to another program.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Other, "UninstallString", ""), "other.exe");
}

struct CommandLineCase {
    const char* Line;
    const char* Product;
};

TEST(UninstallCommandLine, ProductNameQuotedOrNot) {
    // Blanks around the name are cut whether they stand inside or outside the quotes, so " Spaced
    // " gives Spaced. A single quote mark with no partner is kept as the name, and a line with no
    // name gives an empty text.
    const CommandLineCase Cases[] = {
        {"\"C:\\Program Files\\P\\uninstall.exe\" Tovak Quillon 5", "Tovak Quillon 5"},
        {"C:\\P\\uninstall.exe Tovak Quillon 5  ", "Tovak Quillon 5"},
        {"uninstall.exe \"Tovak Quillon 5\"", "Tovak Quillon 5"},
        {"\"C:\\P\\uninstall.exe\"\t\" Spaced \" ", "Spaced"},
        {"\"C:\\P\\uninstall.exe\"", ""},
        {"uninstall.exe", ""},
        {"uninstall.exe \"", "\""},
    };
    for (const CommandLineCase& C : Cases) EXPECT_EQ(uninstall::ProductFromCommandLine(C.Line), C.Product) << C.Line;
    // A quoted program path runs to the closing quote, blanks included; an unquoted one ends at
    // the first blank.
    EXPECT_EQ(uninstall::ProgramOf("\"C:\\A B\\uninstall.exe\" Name"), "C:\\A B\\uninstall.exe");
    EXPECT_EQ(uninstall::ProgramOf("C:\\AB\\uninstall.exe Name"), "C:\\AB\\uninstall.exe");
}

TEST(UninstallCommandLine, LogEntriesAndBatchPaths) {
    using uninstall::TRegistration;
    // The number after the last semicolon picks the kind. "C:\P\a;b.dll;7" has a number with no
    // kind, so it counts as None and its whole text stays the path, as checked below.
    const std::pair<const char*, TRegistration> Entries[] = {
        {"C:\\P\\a.ocx;0", TRegistration::Library},
        {"C:\\P\\a.exe;1", TRegistration::Program},
        {"C:\\P\\a.tlb;2", TRegistration::TypeLibrary},
        {"C:\\P\\a;b.dll;7", TRegistration::None},
        {"C:\\P\\a.dll", TRegistration::None},
    };
    for (const auto& [Value, Kind] : Entries) EXPECT_EQ(uninstall::ActiveXEntry(Value).Kind, Kind) << Value;
    EXPECT_EQ(uninstall::ActiveXEntry("C:\\P\\a.tlb;2").Path, "C:\\P\\a.tlb");
    EXPECT_EQ(uninstall::ActiveXEntry("C:\\P\\a;b.dll;7").Path, "C:\\P\\a;b.dll;7");
    // The flag decides what the bare name means: 0 when true, no match (-1) when false. A number
    // after it is returned as such, letter case does not matter, and other trailing text gives -1.
    EXPECT_EQ(uninstall::NumberAfter("Files", "Files", true), 0);
    EXPECT_EQ(uninstall::NumberAfter("files12", "Files", true), 12);
    EXPECT_EQ(uninstall::NumberAfter("FilesX", "Files", true), -1);
    EXPECT_EQ(uninstall::NumberAfter("File", "File", false), -1);
    // A batch file reads % as the start of a variable, so a percent sign in a path is doubled, and
    // the quotes keep the blanks together.
    EXPECT_EQ(uninstall::BatchPath("C:\\100% Tools\\u.exe"), "\"C:\\100%% Tools\\u.exe\"");
}

}  // namespace
