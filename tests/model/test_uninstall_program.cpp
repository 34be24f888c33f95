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
#include <functional>
#include <tuple>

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
        UniqueIDTable.Rebuilt = true;
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Work = RemoveBackslash(Temp) + "\\kit_uninstall_program";
        Top = GetProgramFilesDir() + "\\Kit Uninstall Test";
        App = Top + "\\Quill 5";
        Links = GetProgramsMenuDir() + LinkFolder;
        Shared = Work + "\\common\\kitun_shared.dll";
        Cleanup();
        ForceDirectories(Work + "\\src");
        ForceDirectories(Work + "\\common");
    }
    void TearDown() override {
        if (Root) Root->Free();
        Root = nullptr;
        UniqueIDTable.Clear();
        Cleanup();
    }
    void Cleanup() {
        DeleteRegistryKeyTree(rrLocalMachine, ProductKey());
        DeleteRegistryKeyTree(rrLocalMachine, String(UninstallBase) + "Kit Uninstall Test Other");
        for (const String& P : {Shared, App + "\\own.dll", Work + "\\common\\kitun_system.dll"})
            DeleteValue(HKEY_LOCAL_MACHINE, SharedDLLs, P);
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
        ASSERT_TRUE(CopyFileA(Server.c_str(), (Work + "\\src\\" + ServerName).c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(UNINSTALL_PROGRAM, (Work + "\\src\\uninstall.exe").c_str(), FALSE));
        ASSERT_TRUE(WriteTypeLibrary(Work + "\\src\\" + TypesName));
        ASSERT_TRUE(CopyFileA(Fixture("regexe.exe").c_str(), (Work + "\\src\\" + ProgramServerName).c_str(), FALSE));
        // another product counts the shared library already
        WriteRegistryInteger(rrLocalMachine, SharedDLLs, Shared, 1);

        Root = LoadProject(ProjectText);
        Install = Find<TRecInstall>(Root, "Install");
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
        if (Extra) Extra(Main, Common);
        TInstallDirectory* Misc = AddDirectory(App + "\\Uninstall");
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
        for (int Type : {rtShellLinkGroup, rtShellLink})
            for (int I = 0; I < InstallContainerList->GetCount(); ++I) {
                TInstallContainer* C = InstallContainerList->Items(I);
                if (C->RegisteredType() == Type) C->Process();
            }
        // The stand-in install records the programs it is asked to start
        // for their registration; they run here as the launcher would run them.
        for (const std::string& Launch : Install->Launched) {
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
        Root->Free();
        Root = nullptr;

        // what the install left
        ASSERT_TRUE(Exists(App + "\\Uninstall\\uninstall.exe"));
        ASSERT_TRUE(Exists(Links + "\\quill.lnk"));
        ASSERT_TRUE(Exists(Links + "\\uninstall.lnk"));
        ASSERT_EQ(ReadRegistryString(rrLocalMachine, HelpKey, HelpName, ""), App);
        ASSERT_EQ(SharedCount(Shared), 2);
        ASSERT_EQ(SharedCount(App + "\\own.dll"), 1);
        ASSERT_TRUE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ServerName));
        ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, TypesKey));
        // the install does not wait for a registering program to end
        ASSERT_TRUE(windriver::WaitUntil(
            [] { return ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", ProgramServerName); }, 10000));
        Command = ReadRegistryString(rrLocalMachine, ProductKey(), "UninstallString", "");
        ASSERT_EQ(Command, "\"" + App + "\\Uninstall\\uninstall.exe\" " + Product);
    }

    // The entry's command with its question answered Yes: the program says
    // that the product has gone, and ends with 0.
    void RemoveConfirmed() {
        TRun Run(Command);
        ASSERT_TRUE(Run.Started);
        Run.Answer("Yes");
        EXPECT_EQ(Run.Answer("OK"), "Kit Uninstall Test Product has been removed from this computer.");
        EXPECT_EQ(Run.ExitCode(), 0u);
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
    // more files of the product, added to its main and its common directory
    std::function<void(TInstallDirectory*, TInstallDirectory*)> Extra;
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

// The batch file that removes the program after its end lies in the
// temporary folder, whose path may hold what the command processor reads
// as the end of a command ("R&D", which keeps its "&" in its short name),
// as a variable ("%OS%") or otherwise: the program, its folders and the
// batch file go all the same.
TEST_F(UninstallProgram, RemovesItselfWhateverTheTemporaryFolderIsCalled) {
    InstallProduct();
    if (HasFatalFailure()) return;
    const String Temp = Work + "\\Rel Test\\R&D\\100%OS% (1), a;b ^!\\Temp";
    ASSERT_TRUE(ForceDirectories(Temp));
    struct TTempVariables {
        explicit TTempVariables(const String& Folder) {
            for (const char* V : {"TMP", "TEMP"}) {
                char Old[MAX_PATH * 2];
                const DWORD N = GetEnvironmentVariableA(V, Old, sizeof Old);
                Saved.emplace_back(V, N > 0 && N < sizeof Old ? String(Old, N) : String());
                SetEnvironmentVariableA(V, Folder.c_str());
            }
        }
        ~TTempVariables() {
            for (const auto& [V, Old] : Saved) SetEnvironmentVariableA(V.c_str(), Old.empty() ? nullptr : Old.c_str());
        }
        std::vector<std::pair<String, String>> Saved;
    };
    {
        TTempVariables Variables(Temp);
        ASSERT_NO_FATAL_FAILURE(RemoveConfirmed());
    }
    ExpectRemoved();
    ExpectSelfRemoved();
    // the batch file has gone too
    auto FirstFile = [&] {
        WIN32_FIND_DATAA F;
        HANDLE H = FindFirstFileA((Temp + "\\*").c_str(), &F);
        String Found;
        for (bool More = H != INVALID_HANDLE_VALUE; More && Found.empty(); More = FindNextFileA(H, &F))
            if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Found = F.cFileName;
        if (H != INVALID_HANDLE_VALUE) FindClose(H);
        return Found;
    };
    EXPECT_TRUE(windriver::WaitUntil([&] { return FirstFile().empty(); }, 20000)) << "left: " << FirstFile();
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

// A file that was at its place before the install and that the install
// kept by its overwrite rule (here a newer library of the machine's) is
// not the product's: the uninstall leaves it as it was.
TEST_F(UninstallProgram, AFileTheInstallKeptStaysAsItWas) {
    const String System = Work + "\\common\\kitun_system.dll";
    const std::string Newer = "the machine's newer library\r\n\x01\x02";
    Extra = [&](TInstallDirectory*, TInstallDirectory* Common) {
        WriteText(Work + "\\src\\kitun_system.dll", "the product's older library");
        FileSetDate(Work + "\\src\\kitun_system.dll", FixtureAge(14));
        WriteText(System, Newer);
        FileSetDate(System, FixtureAge(20));
        TInstallFile* F = AddFile(Common, "kitun_system.dll", Work + "\\common");
        F->SetOverwriteMode(owDate);
        F->SetUpdateDLLCounter(true);   // the product counts it, as one that uses it
    };
    InstallProduct();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ReadText(System), Newer) << "the install wrote over the newer file";
    ASSERT_EQ(SharedCount(System), 1);
    ASSERT_NO_FATAL_FAILURE(RemoveConfirmed());
    ExpectRemoved();
    ExpectSelfRemoved();
    EXPECT_EQ(ReadText(System), Newer);
    EXPECT_EQ(FileAge(System), FixtureAge(20));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, SharedDLLs, System)) << "the product's count stays";
}

// A product's log written as the install writes it, for the program's rules.
class UninstallLog : public ::testing::Test {
protected:
    void SetUp() override {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Work = RemoveBackslash(Temp) + "\\kit_uninstall_log";
        Key = String(UninstallBase) + Name;
        DeleteRegistryKeyTree(rrLocalMachine, Key);
        RemoveTree(Work);
        ForceDirectories(Work);
    }
    void TearDown() override {
        DeleteRegistryKeyTree(rrLocalMachine, Key);
        RemoveTree(Work);
    }
    // The values of a list of the log, File1, File2, ... and its count.
    void WriteList(const String& Sub, const std::vector<String>& Values) {
        HKEY K;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (Key.substr(1) + "\\" + Sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &K, nullptr),
                  ERROR_SUCCESS);
        for (size_t I = 0; I < Values.size(); ++I) {
            const std::string Name = "File" + std::to_string(I + 1);
            RegSetValueExA(K, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Values[I].c_str()),
                           static_cast<DWORD>(Values[I].size() + 1));
        }
        const std::string Count = std::to_string(Values.size());
        RegSetValueExA(K, "Entries", 0, REG_SZ, reinterpret_cast<const BYTE*>(Count.c_str()),
                       static_cast<DWORD>(Count.size() + 1));
        RegCloseKey(K);
        WriteRegistryString(rrLocalMachine, Key, "UninstallString",
                            "\"" + Work + "\\Uninstall\\uninstall.exe\" " + Name);
    }
    // Runs the uninstall program on the log: its closing message and exit status.
    void Uninstall(std::string& Said, DWORD& Exit) {
        TRun Run("\"" + String(UNINSTALL_PROGRAM) + "\" " + Name);
        ASSERT_TRUE(Run.Started);
        HWND Question = windriver::FindTopWindow(std::string("Uninstall ") + Name, 20000, Run.Process.dwProcessId);
        ASSERT_NE(Question, nullptr);
        windriver::Click(windriver::FindControl(Question, "Yes", "Button"));
        windriver::WaitWindowGone(Question, 10000);
        HWND Closing = windriver::FindTopWindow(std::string("Uninstall ") + Name, 60000, Run.Process.dwProcessId);
        ASSERT_NE(Closing, nullptr);
        Said = TRun::Text(Closing);
        windriver::Click(windriver::FindControl(Closing, "OK", "Button"));
        Exit = Run.ExitCode();
    }
    const char* const Name = "Kit Uninstall Test Log";
    String Work, Key;
};

// The marks of kept files: a file stays when every entry of it is marked
// (each install kept it), and goes when one is not (an install of the
// product wrote it, the first one or a later one). A kept server keeps its
// registration.
TEST_F(UninstallLog, AFileGoesOnlyWhenAnInstallWroteIt) {
    struct Case {
        const char* Name;
        std::vector<const char*> Entries;   // "p" the file's entry, "*" its mark
        bool Stays;
    };
    const Case Cases[] = {
        {"written", {"p"}, false},
        {"kept", {"p", "*"}, true},
        {"written, then kept by a second install", {"p", "p", "*"}, false},
        {"kept by both installs", {"p", "*", "p", "*"}, true},
        {"kept, then written by a second install", {"p", "*", "p"}, false},
    };
    std::vector<String> Values;
    std::vector<std::pair<const Case*, String>> Files;
    int N = 0;
    for (const Case& C : Cases) {
        const String Folder = Work + "\\case" + IntToStr(++N);
        ForceDirectories(Folder);
        const String File = Folder + "\\file.txt";
        WriteText(File, C.Name);
        Files.emplace_back(&C, File);
        for (const char* E : C.Entries) Values.push_back(String(E) == "*" ? "*" + File : File);
    }
    WriteList("Files", Values);
    // a kept server, registered, and one that the install wrote
    ForceDirectories(Work + "\\servers");
    const String KeptServer = Work + "\\servers\\kitun_kept.dll", OwnServer = Work + "\\servers\\kitun_own.dll";
    for (const String& S : {KeptServer, OwnServer}) {
        ASSERT_TRUE(CopyFileA(Fixture("regok.dll").c_str(), S.c_str(), FALSE));
        HMODULE M = LoadLibraryA(S.c_str());
        ASSERT_NE(M, nullptr);
        auto Register = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(M, "DllRegisterServer")));
        ASSERT_NE(Register, nullptr);
        ASSERT_EQ(Register(), S_OK);
        FreeLibrary(M);
    }
    WriteList("ActiveX", {KeptServer + ";0", "*" + KeptServer + ";0", OwnServer + ";0"});
    struct TRestore {
        ~TRestore() { DeleteRegistryKeyTree(rrCurrentUser, "\\Software\\KitTestRegServer"); }
    } Restore;

    std::string Said;
    DWORD Exit = 0;
    ASSERT_NO_FATAL_FAILURE(Uninstall(Said, Exit));
    for (const auto& [C, File] : Files) {
        EXPECT_EQ(Exists(File), C->Stays) << C->Name;
        if (C->Stays) {
            EXPECT_EQ(ReadText(File), C->Name);
        }
    }
    EXPECT_TRUE(Exists(KeptServer));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", "kitun_kept.dll")) << "unregistered";
    EXPECT_FALSE(Exists(OwnServer));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, "Software\\KitTestRegServer", "kitun_own.dll"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Key));
    // the folders of the removed files went; the one that holds the kept
    // files stays, and the message says so
    for (const auto& [C, File] : Files) EXPECT_EQ(Exists(ExtractFileDir(File)), C->Stays) << C->Name;
    EXPECT_EQ(Said, std::string(Name) + " has been removed from this computer, except for what is listed below.\n\n"
                                        "These folders hold other files and "
                                        "have been left in place:\n" +
                        Work + "\\servers\n" + Work);
    EXPECT_EQ(Exit, 3u);
}

// A folder goes only when the program has removed something in it and that
// left it empty: a folder that was empty already, or that holds files the
// log does not name, stays (listed when it holds such files), and a folder
// under Windows stays even when the program emptied it.
TEST_F(UninstallLog, OnlyTheFoldersItEmptiedGo) {
    char Buffer[MAX_PATH];
    GetWindowsDirectoryA(Buffer, MAX_PATH);
    const String Windows = RemoveBackslash(Buffer);
    // the system's folders that a damaged log may name, made where missing
    std::vector<String> SystemFolders;
    for (const char* Sub : {"temp", "help", "logs", "system32\\spool\\printers", "system32\\tasks"})
        SystemFolders.push_back(Windows + "\\" + Sub);
    // Whatever the program does, the folders are as they were afterwards.
    struct TRestore {
        std::vector<String> Made, Had;
        ~TRestore() {
            for (auto F = Made.rbegin(); F != Made.rend(); ++F) RemoveTree(*F);
            for (const String& F : Had) ForceDirectories(F);
        }
    } Restore;
    for (const String& F : SystemFolders)
        if (Exists(F)) {
            Restore.Had.push_back(F);
        } else {
            ASSERT_TRUE(ForceDirectories(F)) << F;
            Restore.Made.push_back(F);
        }
    const String EmptyUnderWindows = Windows + "\\temp\\kitun_empty";
    const String EmptiedUnderWindows = Windows + "\\kitun_emptied";
    Restore.Made.push_back(EmptyUnderWindows);
    Restore.Made.push_back(EmptiedUnderWindows);
    ASSERT_TRUE(ForceDirectories(EmptyUnderWindows));
    ASSERT_TRUE(ForceDirectories(EmptiedUnderWindows));
    WriteText(EmptiedUnderWindows + "\\gone.txt", "the product's");

    const String WasEmpty = Work + "\\was empty", Product = Work + "\\product", Mixed = Work + "\\mixed",
                 Nested = Work + "\\nested";
    for (const String& F : {WasEmpty, Product + "\\sub", Mixed, Nested + "\\sub"}) ForceDirectories(F);
    WriteText(Product + "\\a.txt", "a");
    WriteText(Product + "\\sub\\b.txt", "b");
    WriteText(Mixed + "\\c.txt", "c");
    WriteText(Mixed + "\\user's own.txt", "not the product's");
    WriteText(Nested + "\\sub\\d.txt", "d");
    WriteText(Nested + "\\user's own.txt", "not the product's");
    std::vector<String> Values;
    for (const String& F : SystemFolders) Values.push_back(F + "\\kitun_missing.tmp");
    for (const String& F : {EmptyUnderWindows, WasEmpty}) Values.push_back(F + "\\kitun_missing.tmp");
    for (const String& F : {EmptiedUnderWindows + "\\gone.txt", Product + "\\a.txt", Product + "\\sub\\b.txt",
                            Mixed + "\\c.txt", Nested + "\\sub\\d.txt"})
        Values.push_back(F);
    WriteList("Files", Values);

    std::string Said;
    DWORD Exit = 0;
    ASSERT_NO_FATAL_FAILURE(Uninstall(Said, Exit));
    for (const String& F : SystemFolders) EXPECT_TRUE(Exists(F)) << F;
    for (const String& F : {EmptyUnderWindows, EmptiedUnderWindows, WasEmpty, Mixed, Nested})
        EXPECT_TRUE(Exists(F)) << F;
    EXPECT_FALSE(Exists(EmptiedUnderWindows + "\\gone.txt"));
    EXPECT_FALSE(Exists(Product)) << "the folders it emptied stay";
    EXPECT_FALSE(Exists(Nested + "\\sub"));
    EXPECT_FALSE(Exists(Mixed + "\\c.txt"));
    EXPECT_EQ(ReadText(Mixed + "\\user's own.txt"), "not the product's");
    EXPECT_EQ(Said, std::string(Name) + " has been removed from this computer, except for what is listed below.\n\n"
                                        "These folders hold other files and "
                                        "have been left in place:\n" +
                        Mixed + "\n" + Nested + "\n" + Work);
    EXPECT_EQ(Exit, 3u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Key));
}

// A log that names the system's folders in other spellings than the
// system's own (upper case, short, with "." and ".." parts, "/", doubled
// separators, trailing dots and blanks, the "\\?\" prefix): the files it
// names go, but each folder is the protected folder it names, so none of
// them is removed or even tried, and nothing is listed. A folder under
// Windows that held only such files stays as well.
TEST_F(UninstallLog, EachSpellingOfAProtectedFolderIsThatFolder) {
    char Buffer[MAX_PATH];
    auto Env = [&](const char* Name) {
        const DWORD N = GetEnvironmentVariableA(Name, Buffer, MAX_PATH);
        return N > 0 && N < MAX_PATH ? RemoveBackslash(String(Buffer, N)) : String();
    };
    GetWindowsDirectoryA(Buffer, MAX_PATH);
    const String Windows = RemoveBackslash(Buffer);
    GetSystemDirectoryA(Buffer, MAX_PATH);
    const String System = RemoveBackslash(Buffer);
    GetTempPathA(MAX_PATH, Buffer);
    const String Temp = RemoveBackslash(Buffer), Profile = Env("USERPROFILE");
    const String UnderWindows = Windows + "\\kitun_spelled";
    struct TRestore {
        String Made;
        ~TRestore() { RemoveTree(Made); }
    } Restore{UnderWindows};
    ASSERT_TRUE(ForceDirectories(UnderWindows));
    std::vector<String> Folders = {Windows.substr(0, 3), Windows, System, GetProgramFilesDir(), GetCommonFilesDir(),
                                   Temp, Profile, ExtractFileDir(Profile), Env("APPDATA"), UnderWindows};
    std::erase(Folders, String());
    auto Replaced = [](String S, char From, const String& To) {
        String Out;
        for (char C : S) Out += C == From ? To : String(1, C);
        return Out;
    };
    std::vector<String> Values, Probes;
    for (const String& F : Folders) {
        const String Root = F.substr(0, 3), Rest = F.substr(3);
        std::vector<String> Spellings = {
            UpperCase(F),
            LowerCase(F) + "\\.\\",
            Replaced(F, '\\', "/"),
            Root + "UProbe\\..\\" + Rest,
            Replaced(F, '\\', "\\\\"),
            Root + Replaced(Rest, '\\', ". \\") + (Rest.empty() ? "" : ".."),
            "\\\\?\\" + F,
        };
        if (const String Short = ShortPathOf(F); !Short.empty() && !SameText(Short, F)) Spellings.push_back(Short);
        for (const String& S : Spellings) {
            const String Name = "kitun_probe" + IntToStr(int(Probes.size())) + ".tmp";
            Probes.push_back(AddBackslash(F) + Name);
            WriteText(Probes.back(), "probe");
            Values.push_back(S + "\\" + Name);
        }
    }
    WriteList("Files", Values);

    std::string Said;
    DWORD Exit = 0;
    ASSERT_NO_FATAL_FAILURE(Uninstall(Said, Exit));
    for (size_t I = 0; I < Probes.size(); ++I) EXPECT_FALSE(Exists(Probes[I])) << Values[I];
    for (const String& F : Folders) EXPECT_TRUE(Exists(F)) << F;
    EXPECT_EQ(Said, std::string(Name) + " has been removed from this computer.");
    EXPECT_EQ(Exit, 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Key));
}

// An entry that is not a full path would name a file wherever the program
// runs: it is left alone and listed; the rest goes.
TEST_F(UninstallLog, AnEntryThatIsNotAFullPathIsLeftAlone) {
    char Buffer[MAX_PATH];
    GetTempPathA(MAX_PATH, Buffer);
    const String Temp = RemoveBackslash(Buffer);   // where the program runs
    const String Drive = Temp.substr(0, 2);
    ForceDirectories(Temp + "\\kitun_dir");
    // each entry, and the file that it would name there
    const std::pair<String, String> Entries[] = {
        {"kitun_relative.tmp", Temp + "\\kitun_relative.tmp"},
        {"kitun_dir\\kitun_sub.tmp", Temp + "\\kitun_dir\\kitun_sub.tmp"},
        {"..\\kitun_up.tmp", ExtractFileDir(Temp) + "\\kitun_up.tmp"},
        {"\\kitun_rooted.tmp", Drive + "\\kitun_rooted.tmp"},
        {Drive + "kitun_drive.tmp", Temp + "\\kitun_drive.tmp"},
    };
    struct TRestore {
        std::vector<String> Files;
        ~TRestore() {
            for (const String& F : Files) DeleteFileA(F.c_str());
        }
    } Restore;
    std::vector<String> Values;
    String Listed;
    for (const auto& [Entry, File] : Entries) {
        WriteText(File, "not the product's");
        Restore.Files.push_back(File);
        Values.push_back(Entry);
        Listed += "\n" + Entry;
    }
    Values.push_back(Work + "\\real.txt");
    WriteText(Work + "\\real.txt", "the product's");

    WriteList("Files", Values);
    std::string Said;
    DWORD Exit = 0;
    ASSERT_NO_FATAL_FAILURE(Uninstall(Said, Exit));
    RemoveDirectoryA((Temp + "\\kitun_dir").c_str());
    for (const auto& [Entry, File] : Entries) EXPECT_EQ(ReadText(File), "not the product's") << Entry;
    EXPECT_FALSE(Exists(Work)) << "the product's file and folder stay";
    EXPECT_EQ(Said, std::string(Name) + " has been removed from this computer, except for what is listed below.\n\n"
                                        "These entries of its uninstall information are not full paths and have been "
                                        "left alone:" +
                        Listed);
    EXPECT_EQ(Exit, 3u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Key));
}

// A log of thousands of entries, most of them files in one folder, the
// others files that are no longer there: everything goes.
TEST_F(UninstallLog, AThousandsOfEntriesLogIsRemovedWhole) {
    const int Real = 3000, Missing = 2000;
    const String Many = Work + "\\many";
    ForceDirectories(Many);
    std::vector<String> Values;
    for (int I = 0; I < Real; ++I) {
        Values.push_back(Many + "\\file" + IntToStr(I) + ".dat");
        WriteText(Values.back(), "x");
    }
    for (int I = 0; I < Missing; ++I) Values.push_back(Many + "\\gone" + IntToStr(I % 10) + "\\file" + IntToStr(I) + ".dat");
    WriteList("Files", Values);
    std::string Said;
    DWORD Exit = 0;
    ASSERT_NO_FATAL_FAILURE(Uninstall(Said, Exit));
    EXPECT_EQ(Said, std::string(Name) + " has been removed from this computer.");
    EXPECT_EQ(Exit, 0u);
    int Left = 0;
    for (int I = 0; I < Real; ++I) Left += Exists(Values[static_cast<size_t>(I)]);
    EXPECT_EQ(Left, 0);
    EXPECT_FALSE(Exists(Many));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Key));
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

TEST(UninstallCommandLine, KeptMarks) {
    const std::tuple<const char*, bool, const char*> Cases[] = {
        {"*C:\\P\\a.dll", true, "C:\\P\\a.dll"},
        {"*C:\\P\\a.ocx;0", true, "C:\\P\\a.ocx;0"},   // a server's, with its kind after the path
        {"C:\\P\\a.dll", false, ""},
        {"*", false, ""},
        {"", false, ""},
    };
    for (const auto& [Value, Marked, Path] : Cases) {
        std::string Got;
        EXPECT_EQ(uninstall::KeptMark(Value, Got), Marked) << Value;
        if (Marked) {
            EXPECT_EQ(Got, Path) << Value;
        }
    }
}

}  // namespace
