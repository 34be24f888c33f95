// The registrations of installed files against the real registry and COM:
// the help key, shared-DLL counts, self-registering libraries (and their
// failures during a run), the work left for after a restart, and the
// uninstall log.
#include <windows.h>
#include <oleauto.h>

#include "fileops_support.h"
#include "ComObj.h"
#include "routines_API.h"

using namespace fileops;

namespace {

// The keys begin with a backslash, the form the registry helpers here are given. The raw Windows
// calls do not take it, so DeleteValue cuts it off.
const char* const HelpKey = "\\SOFTWARE\\Microsoft\\Windows\\Help";
const char* const SharedKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The regok.dll fixture leaves its mark here, under the current user: a value named after the
// library that holds the folder it was registered from.
const char* const MarkerKey = "\\Software\\KitTestRegServer";

// Works on the machine's real registry, so the keys are cleared both before and after each test.
// Clearing beforehand matters when an earlier run was cut short, because log entries are added
// after existing ones and old ones would shift the expected numbers.
class RegistrationTest : public FileOpsTest {
protected:
    const char* WorkName() const override { return "kit_registrations_test"; }
    void SetUp() override {
        FileOpsTest::SetUp();
        // UninstallBase followed by a product name. The Process test sets the install's
        // ProductName to this same text, so the entry it writes lands under the key that is
        // cleaned up here.
        LogKey = String(UninstallBase) + "Kit test registrations";
        DeleteRegistryKeyTree(rrLocalMachine, LogKey);
        DeleteRegistryKeyTree(rrCurrentUser, MarkerKey);
    }
    void TearDown() override {
        DeleteRegistryKeyTree(rrLocalMachine, LogKey);
        DeleteRegistryKeyTree(rrCurrentUser, MarkerKey);
        // One test turns this switch off, and it is shared, so it is put back for the tests that
        // follow.
        RaiseActiveXErrors = true;
        // The list may not exist yet, hence the check. It holds pointers to this test's files, so
        // it is emptied before the base class takes its environment down.
        if (FailedActiveXList) FailedActiveXList->Clear();
        FileOpsTest::TearDown();
    }
    // A file of Dir whose destination file already exists (a copy of From).
    TInstallFile* InstalledFile(const char* ObjName, const String& Name, const String& From = "") {
        TInstallFile* F = NewFile(ObjName, Name, Work + "\\files.1");
        // Without a source the destination gets the text "contents". Tests use that to see whether
        // an existing file was kept, and also as a file that is no valid library.
        if (From.empty())
            WriteText(Dst(Name), "contents");
        else
            CopyFileA(From.c_str(), Dst(Name).c_str(), FALSE);
        return F;
    }
    // Clears the specifier so that DestDir alone gives the folder and Dest can be a complete path.
    static void MakeActiveX(TInstallFile* F, const String& Dest) {
        F->SetActiveX(true);
        F->SetFileType(iftNormal);
        F->SetDestDirType(nullptr);
        F->SetDestDir(Dest);
    }
    // Returns "none" when the value is missing, which lets a test tell an absent value from an
    // empty one.
    String Marker(const String& Library) { return ReadRegistryString(rrCurrentUser, MarkerKey, Library, "none"); }
    String LogValue(const String& Sub, const String& Name) {
        return ReadRegistryString(rrLocalMachine, LogKey + "\\" + Sub, Name, "none");
    }
    String LogKey;
};

// Removes one value and leaves the key, because the help and shared-DLL keys belong to the whole
// system. A key that cannot be opened or a value that is not there is passed over silently. Key
// must begin with a backslash.
void DeleteValue(const String& Key, const String& Name) {
    HKEY H;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Key.substr(1).c_str(), 0, KEY_ALL_ACCESS, &H) == ERROR_SUCCESS) {
        RegDeleteValueA(H, Name.c_str());
        RegCloseKey(H);
    }
}

// ---------------------------------------------------------------------------
// A help file is registered under its name in upper case with its folder,
// also when the file already there is kept.
TEST_F(RegistrationTest, AKeptHelpFileIsRegisteredUnderItsNameInUpperCase) {
    // The new text differs from the "contents" already at the destination, so the later read shows
    // which of the two survived.
    WriteText(Src("kit_reghelp.hlp"), "new help");
    TInstallFile* F = InstalledFile("Help", "kit_reghelp.hlp");
    AddToArchive(Work + "\\files.1", Src("kit_reghelp.hlp"), F->GetUniqueID());
    // The test never sets this property; the file has it from being created with an .hlp name.
    ASSERT_TRUE(F->GetRegisterAsHelp());
    // Keeps the old file in place, so the registration cannot depend on a copy having been made.
    F->SetOverwriteMode(owNever);
    Dir->InstallObjects();
    const String Value = ReadRegistryString(rrLocalMachine, HelpKey, "KIT_REGHELP.HLP", "none");
    // The value is read, then deleted, and checked last, so a failed check does not leave it in
    // the system's help list.
    DeleteValue(HelpKey, "KIT_REGHELP.HLP");
    EXPECT_EQ(ReadText(Dst("kit_reghelp.hlp")), "contents");
    EXPECT_EQ(Value, Work + "\\dest");
}

// ---------------------------------------------------------------------------
// Shared-DLL counts: a count under the short name goes up there; otherwise
// the long name's count goes up or starts at 1.
struct SharedCase {
    const char* Name;
    int ShortBefore;   // -1: no value
    int LongBefore;
    int ShortAfter;
    int LongAfter;
};

class SharedDllCount : public RegistrationTest, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedDllCount, GoesUpUnderTheNameThatHoldsIt) {
    const SharedCase& C = GetParam();
    const String Folder = Work + "\\Shared Library Folder";
    ForceDirectories(Folder);
    TInstallFile* F = NewFile("Shared", "Shared Library.dll", Work + "\\files.1", Folder);
    // The file has to be there first, because Windows gives a short path only for something that
    // exists.
    WriteText(F->DestPath(), "library");
    const String Long = F->DestPath();
    const String Short = ShortPathOf(Long);
    ASSERT_FALSE(Short.empty());
    // A volume may be set not to create short names. The two paths would then be equal and the
    // cases could not be told apart, so the test stops here.
    ASSERT_NE(Short, Long);
    // A negative number in the case means that no value is written, and reading back with -1 as
    // the default uses the same convention.
    if (C.ShortBefore >= 0) WriteRegistryInteger(rrLocalMachine, SharedKey, Short, C.ShortBefore);
    if (C.LongBefore >= 0) WriteRegistryInteger(rrLocalMachine, SharedKey, Long, C.LongBefore);

    EXPECT_TRUE(F->AddSharedDLLRef());
    const int ShortAfter = ReadRegistryInteger(rrLocalMachine, SharedKey, Short, -1);
    const int LongAfter = ReadRegistryInteger(rrLocalMachine, SharedKey, Long, -1);
    DeleteValue(SharedKey, Short);
    DeleteValue(SharedKey, Long);
    EXPECT_EQ(ShortAfter, C.ShortAfter);
    EXPECT_EQ(LongAfter, C.LongAfter);
}

// A count of 3 under the short name becomes 4 and no long value appears. A count of 5 under the
// long name becomes 6. With neither present, the long name starts at 1 and the short one stays
// absent.
INSTANTIATE_TEST_SUITE_P(Counts, SharedDllCount,
                         ::testing::Values(SharedCase{"CountedUnderTheShortName", 3, -1, 4, -1},
                                           SharedCase{"CountedUnderTheLongName", -1, 5, -1, 6},
                                           SharedCase{"NotCounted", -1, -1, -1, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------
// Self-registering libraries
TEST_F(RegistrationTest, ALibraryIsRegisteredFromItsOwnFolder) {
    TInstallFile* F = InstalledFile("Server", "regok.dll", Fixture("regok.dll"));
    MakeActiveX(F, Work + "\\dest");
    const String Before = GetCurrentDir();
    F->RegisterActiveX();
    // The library notes the folder it ran in, so this value shows that the current directory was
    // switched to the file's folder for the call. The next check shows that it was switched back.
    EXPECT_EQ(Marker("regok.dll"), Work + "\\dest");
    EXPECT_EQ(GetCurrentDir(), Before);
}

// A program is handed to the install component's launcher with its one
// argument, from its own folder; without an install component nothing can
// start it.
TEST_F(RegistrationTest, AProgramIsStartedByTheInstallsLauncherWithItsArgument) {
    // The file holds plain text and could not run. That does no harm, since the test's install
    // component just notes what it is asked to launch.
    TInstallFile* F = InstalledFile("Exe", "server.exe");
    MakeActiveX(F, Work + "\\dest");
    const String Before = GetCurrentDir();
    F->RegisterActiveX();
    ASSERT_EQ(Install->Launched.size(), 1u);
    // The noted entry joins working folder, program and argument with bars.
    EXPECT_EQ(Install->Launched[0], Work + "\\dest|" + F->DestPath() + "|/REGSERVER");
    EXPECT_EQ(GetCurrentDir(), Before);

    // Takes the launcher away for the second attempt. It is put back afterwards because the
    // teardown and the check on the launch count still work with the install.
    CurrentInstall = nullptr;
    try {
        F->RegisterActiveX();
        ADD_FAILURE() << "no exception";
    } catch (EProgramLauncherFailed& E) {
        EXPECT_EQ(E.Message, "No program launcher to start " + F->DestPath());
    }
    CurrentInstall = Install;
    EXPECT_EQ(Install->Launched.size(), 1u);
}

// A type library made here through the platform's own writer of type
// libraries; its registration names its file and its help folder.
TEST_F(RegistrationTest, ATypeLibraryIsRegisteredWithItsHelpFolder) {
    // The same identifier in two forms, the structure for the type library writer and the text for
    // the registry key. They must be changed together, or the test looks under the wrong key and
    // leaves the real one behind.
    const GUID Id = {0x6b1f3a52, 0x4c2d, 0x4e8a, {0x9a, 0x10, 0x2f, 0x55, 0x71, 0x0c, 0x3e, 0x81}};
    const char* const IdText = "{6B1F3A52-4C2D-4E8A-9A10-2F55710C3E81}";
    TInstallFile* F = NewFile("Types", "kittypes.tlb", Work + "\\files.1");
    // The .tlb name alone already marks the file as ActiveX, before MakeActiveX is called.
    ASSERT_TRUE(F->GetActiveX());
    MakeActiveX(F, Work + "\\dest");
    const String Dest = F->DestPath();
    std::wstring Path(Dest.begin(), Dest.end());
    ICreateTypeLib2* Writer = nullptr;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN32, Path.c_str(), &Writer), S_OK);
    Writer->SetGuid(Id);
    Writer->SetName(const_cast<LPOLESTR>(L"KitTestTypes"));
    Writer->SetVersion(1, 0);
    Writer->SetLcid(0);
    Writer->SetHelpFileName(const_cast<LPOLESTR>(L"C:\\KitHelp\\types.hlp"));
    // The file appears on disk only with this call, so it must succeed before the registration can
    // be tried.
    ASSERT_EQ(Writer->SaveAllChanges(), S_OK);
    Writer->Release();

    F->RegisterActiveX();
    // The key follows from the values given to the writer: version 1.0, locale 0 and the win32
    // platform. The help folder lies beside the locale, directly under the version.
    const String Key = String("\\TypeLib\\") + IdText + "\\1.0";
    const String Registered = ReadRegistryString(rrClassesRoot, Key + "\\0\\win32", "", "none");
    const String HelpDir = ReadRegistryString(rrClassesRoot, Key + "\\HELPDIR", "", "none");
    // The whole registration is removed before the checks, so a failing one leaves nothing behind
    // in the system.
    DeleteRegistryKeyTree(rrClassesRoot, String("\\TypeLib\\") + IdText);
    EXPECT_TRUE(SameText(Registered, F->DestPath())) << Registered;
    // The folder is taken from the help file's path, C:\KitHelp\types.hlp. Case and a closing
    // backslash are ignored, since neither changes which folder is meant.
    EXPECT_TRUE(SameText(RemoveBackslash(HelpDir), "C:\\KitHelp")) << HelpDir;
}

TEST_F(RegistrationTest, ABrokenTypeLibraryRaisesTheOleError) {
    TInstallFile* F = InstalledFile("Types", "broken.tlb");
    MakeActiveX(F, Work + "\\dest");
    // The file holds plain text. For type libraries the system's OLE error comes through as it is
    // and is not turned into the file's own message as for a DLL.
    EXPECT_THROW(F->RegisterActiveX(), EOleSysError);
}

struct DllFailure {
    const char* Name;
    const char* Library;      // fixture copied to the destination, or "" for none
    const char* Expected;     // the message, %P standing for the path
};

class DllRegistrationFailure : public RegistrationTest, public ::testing::WithParamInterface<DllFailure> {};

TEST_P(DllRegistrationFailure, RaisesTheFilesMessage) {
    const DllFailure& C = GetParam();
    TInstallFile* F = NewFile("Server", "server.dll", Work + "\\files.1");
    MakeActiveX(F, Work + "\\dest");
    // An empty name copies nothing, which leaves the destination missing for that case.
    if (*C.Library) CopyFileA(Fixture(C.Library).c_str(), F->DestPath().c_str(), FALSE);
    std::string Expected = C.Expected;
    // Fills in the path wherever the mark occurs, which is why the path must not contain the mark
    // itself.
    for (size_t P; (P = Expected.find("%P")) != std::string::npos;) Expected.replace(P, 2, F->DestPath());
    const String Before = GetCurrentDir();
    std::string Message = MessageOf<IECustomInstallFile>([&] { F->RegisterActiveX(); });
    // the error code at the end differs between platforms
    if (Message.size() > Expected.size()) Message.resize(Expected.size());
    // Only a longer message is cut, so one that is too short still fails the comparison.
    EXPECT_EQ(Message, Expected);
    // The current directory must be restored on the failing paths too, not just after a successful
    // registration.
    EXPECT_EQ(GetCurrentDir(), Before);
}

// One case for each stage that can fail: no file at the destination, a library that loads but has
// no DllRegisterServer, and a function that returns an error, here 5. The second text stops where
// the system's error code would follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, DllRegistrationFailure,
    ::testing::Values(
        DllFailure{"Missing", "",
                   "Cannot compress,copy, or install the following file because it's destination directory is "
                   "blank. File is :Server"},
        DllFailure{"NoEntryPoint", "plainver.dll",
                   "Could not register the ActiveX component, %P, because the DllRegisterServer function could not "
                   "be found. The file component is Server. The following value is the value of the GetLastError "
                   "function: "},
        DllFailure{"Refused", "regfail.dll",
                   "Could not register the ActiveX component, %P, because the DllRegisterServer function returned a "
                   "value of 5. The file component is Server"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RegistrationTest, ANonLibraryDoesNotLoad) {
    TInstallFile* F = InstalledFile("Server", "server.dll");
    MakeActiveX(F, Work + "\\dest");
    const std::string Message = MessageOf<IECustomInstallFile>([&] { F->RegisterActiveX(); });
    // Tests just the beginning of the message: rfind from position 0 returns 0 on a match there.
    // The path appears twice in it.
    EXPECT_EQ(Message.rfind("Could not register the ActiveX component, " + F->DestPath() +
                                ", because the LoadLibrary(" + F->DestPath() + ") procedure returned a value of 0.",
                            0),
              0u)
        << Message;
}

// During a run a failed registration is remembered, and the retry raises.
TEST_F(RegistrationTest, DuringARunAFailedRegistrationIsRememberedForTheRetry) {
    TInstallFile* F = InstalledFile("Server", "server.dll", Fixture("plainver.dll"));
    MakeActiveX(F, Work + "\\dest");
    RaiseActiveXErrors = false;
    EXPECT_NO_THROW(F->AfterInstall());
    // The second failure of the same file must not add it to the list again, hence the count of 1
    // below.
    EXPECT_NO_THROW(F->AfterInstall());
    ASSERT_EQ(FailedActiveXList->GetCount(), 1);
    EXPECT_EQ(FailedActiveXList->Items(0), F);
    // The switch affects AfterInstall alone. A direct call to RegisterActiveX raises even while it
    // is off, and that is what lets a retry report the error.
    EXPECT_NE(MessageOf<IECustomInstallFile>([&] { F->RegisterActiveX(); }).find("could not be found"),
              std::string::npos);
    RaiseActiveXErrors = true;
    EXPECT_THROW(F->AfterInstall(), IECustomInstallFile);
}

// A file that waits for the restart is registered only then, with its attributes.
TEST_F(RegistrationTest, AReplacePendingServerWaitsForTheRestart) {
    TInstallFile* F = InstalledFile("Server", "regok.dll", Fixture("regok.dll"));
    MakeActiveX(F, Work + "\\dest");
    F->SetInstallAttributes(THnwlFileAttributesSet{hfaReadOnly});
    // Set by hand to stand for a destination that was in use and is replaced at the next restart.
    F->FReplacePending = true;
    F->AfterInstall();
    EXPECT_EQ(Install->Unfinished, std::vector<std::string>({"Server|0"}));
    EXPECT_EQ(Marker("regok.dll"), "none");
    // The read-only attribute is held back together with the registration; both are made up for by
    // FinishAfterReboot.
    EXPECT_FALSE(GetFileAttributesA(F->DestPath().c_str()) & FILE_ATTRIBUTE_READONLY);

    F->FinishAfterReboot();
    EXPECT_EQ(Marker("regok.dll"), Work + "\\dest");
    EXPECT_TRUE(GetFileAttributesA(F->DestPath().c_str()) & FILE_ATTRIBUTE_READONLY);
}

// ---------------------------------------------------------------------------
// The uninstall log
TEST_F(RegistrationTest, TheLogCountsPlainFilesAndServersApart) {
    TInstallFile* A = NewFile("A", "a.txt", Work + "\\files.1");
    TInstallFile* B = NewFile("B", "b.txt", Work + "\\files.1");
    TInstallFile* X = NewFile("X", "types.tlb", Work + "\\files.1");
    MakeActiveX(X, Work + "\\dest");
    // The server is written between the two plain files to show that the numbering is separate:
    // b.txt becomes File2 and not File3.
    for (TInstallFile* F : {A, X, B}) F->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "2");
    EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
    EXPECT_EQ(LogValue("Files", "File2"), Dst("b.txt"));
    EXPECT_EQ(LogValue("ActiveX", "Entries"), "1");
    // A server's entry carries its kind after a semicolon, here 2 for a type library. Plain files
    // have no such suffix.
    EXPECT_EQ(LogValue("ActiveX", "File1"), Dst("types.tlb") + ";2");
    // A second install of the product adds after the existing entries.
    A->WriteUninstallInfo(LogKey + "\\");
    // The closing backslash given with the key makes no difference, as the entry joins the same
    // list. A path that is already listed is written again as File3 and not recognised as a
    // repeat.
    EXPECT_EQ(LogValue("Files", "Entries"), "3");
    EXPECT_EQ(LogValue("Files", "File3"), Dst("a.txt"));
}

TEST_F(RegistrationTest, TheKindOfAServerFollowsItsExtension) {
    // The upper-case extension shows that case is ignored. Type libraries are 2, programs 1, and
    // both .ocx and .dll files 0.
    const std::vector<std::pair<const char*, const char*>> Cases = {
        {"types.TLB", "2"}, {"server.exe", "1"}, {"control.ocx", "0"}, {"library.dll", "0"}};
    int N = 0;
    for (const auto& [Name, Kind] : Cases) {
        TInstallFile* F = NewFile(("S" + std::to_string(N)).c_str(), Name, Work + "\\files.1");
        MakeActiveX(F, Work + "\\dest");
        F->WriteUninstallInfo(LogKey);
        // Raised before the check because the entries are numbered from 1 while the component
        // names start at S0.
        ++N;
        EXPECT_EQ(LogValue("ActiveX", "File" + std::to_string(N)), Dst(Name) + ";" + Kind) << Name;
    }
    EXPECT_EQ(LogValue("ActiveX", "Entries"), "4");
}

TEST_F(RegistrationTest, ACountThatIsNoNumberMovesTheEntryToTheNextSubkey) {
    // The unreadable count is left as it is and nothing is added beside it. The entry goes to a
    // key with a number added, Files1, whose own count starts at 1.
    WriteRegistryString(rrLocalMachine, LogKey + "\\Files", "Entries", "many");
    TInstallFile* A = NewFile("A", "a.txt", Work + "\\files.1");
    A->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "many");
    EXPECT_EQ(LogValue("Files1", "Entries"), "1");
    EXPECT_EQ(LogValue("Files1", "File1"), Dst("a.txt"));
}

// While a stage holds the log, its subkey stays open and its count known
// from one file to the next, and both values are written for every entry,
// so that what an interrupted install leaves names every file written; a
// subkey removed meanwhile is made afresh; after the stage the count is read
// from the registry again, as a second install finds it.
TEST_F(RegistrationTest, AStageKeepsTheLogOpenAndWritesEveryEntryAtOnce) {
    TInstallFile* A = NewFile("A", "a.txt", Work + "\\files.1");
    TInstallFile* B = NewFile("B", "b.txt", Work + "\\files.1");
    HoldInstallStage(true);
    A->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "1");
    EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
    B->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "2");
    EXPECT_EQ(LogValue("Files", "File2"), Dst("b.txt"));
    DeleteRegistryKeyTree(rrLocalMachine, LogKey);
    A->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "1");
    EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
    HoldInstallStage(false);
    WriteRegistryString(rrLocalMachine, LogKey + "\\Files", "Entries", "7");
    B->WriteUninstallInfo(LogKey);
    EXPECT_EQ(LogValue("Files", "Entries"), "8");
    EXPECT_EQ(LogValue("Files", "File8"), Dst("b.txt"));
}

// Process writes the entry of a file it reaches, copied or not.
TEST_F(RegistrationTest, ProcessLogsTheFileUnderTheProductsKey) {
    Install->ProductName = "Kit test registrations";
    WriteText(Src("a.txt"), "a");
    TInstallFile* F = InstalledFile("A", "a.txt");
    AddToArchive(Work + "\\files.1", Src("a.txt"), F->GetUniqueID());
    F->SetUninstall(true);
    // The destination file already exists, so this setting prevents the copy. The entry must be
    // written all the same, or the uninstaller would not know about the file.
    F->SetOverwriteMode(owNever);
    F->Process();
    EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
}

// A file that the install keeps (its rule, the user or a skipping handler)
// is logged with its entry and a mark after it, its path after a "*"; a
// file that the install writes has its entry alone. A second install that
// keeps the product's own file adds entry and mark after the first entry.
struct KeptCase {
    const char* Name;
    TOverwriteType Rule;
    bool Existing;   // a file lies at the destination before the install
    bool Skipped;    // the file's handler skips its install
    bool Marked;
};

TEST_F(RegistrationTest, AKeptFileIsMarkedAfterItsEntry) {
    const KeptCase Cases[] = {
        {"kept by the never rule", owNever, true, false, true},
        {"kept by the date rule", owDate, true, false, true},
        {"skipped by its handler", owAlways, true, true, true},
        {"written over by the always rule", owAlways, true, false, false},
        {"written where nothing was", owNever, false, false, false},
    };
    Install->ProductName = "Kit test registrations";
    WriteText(Src("a.txt"), "the product's a");
    FileSetDate(Src("a.txt"), FixtureAge());
    int N = 0;
    for (const KeptCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        DeleteRegistryKeyTree(rrLocalMachine, LogKey);
        DeleteFile(Dst("a.txt"));
        TInstallFile* F = NewFile(("K" + std::to_string(++N)).c_str(), "a.txt", Work + "\\files.1");
        AddToArchive(Work + "\\files.1", Src("a.txt"), F->GetUniqueID());
        if (C.Existing) {
            WriteText(Dst("a.txt"), "the machine's own a");
            FileSetDate(Dst("a.txt"), FixtureAge(20));   // newer than the archived file
        }
        F->SetUninstall(true);
        F->SetOverwriteMode(C.Rule);
        if (C.Skipped) F->OnBeforeInstall = [](TCustomInstallFile*) { throw EAbort(); };
        F->Process();
        EXPECT_EQ(ReadText(Dst("a.txt")), C.Marked ? "the machine's own a" : "the product's a");
        EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
        EXPECT_EQ(LogValue("Files", "File2"), C.Marked ? "*" + Dst("a.txt") : String("none"));
        EXPECT_EQ(LogValue("Files", "Entries"), C.Marked ? "2" : "1");
        F->Free();
    }

    // The product installed, then installed again over itself: the second
    // install keeps the product's own file by the rule and marks it after
    // the first install's entry, which the uninstall finds unmarked.
    DeleteRegistryKeyTree(rrLocalMachine, LogKey);
    DeleteFile(Dst("a.txt"));
    for (int Install = 1; Install <= 2; ++Install) {
        TInstallFile* F = NewFile(("Again" + std::to_string(Install)).c_str(), "a.txt", Work + "\\files.1");
        AddToArchive(Work + "\\files.1", Src("a.txt"), F->GetUniqueID());
        F->SetUninstall(true);
        F->SetOverwriteMode(owDate);
        F->Process();
        F->Free();
    }
    EXPECT_EQ(LogValue("Files", "Entries"), "3");
    EXPECT_EQ(LogValue("Files", "File1"), Dst("a.txt"));
    EXPECT_EQ(LogValue("Files", "File2"), Dst("a.txt"));
    EXPECT_EQ(LogValue("Files", "File3"), "*" + Dst("a.txt"));
}

// A kept server is marked in its own list, in the list's format.
TEST_F(RegistrationTest, AKeptServerIsMarkedInItsList) {
    Install->ProductName = "Kit test registrations";
    TInstallFile* F = InstalledFile("Server", "regok.dll", Fixture("regok.dll"));
    MakeActiveX(F, Work + "\\dest");
    ASSERT_TRUE(CopyFileA(Fixture("regok.dll").c_str(), Src("regok.dll").c_str(), FALSE));
    AddToArchive(Work + "\\files.1", Src("regok.dll"), F->GetUniqueID());
    F->SetUninstall(true);
    F->SetOverwriteMode(owNever);
    F->Process();
    EXPECT_EQ(LogValue("ActiveX", "Entries"), "2");
    EXPECT_EQ(LogValue("ActiveX", "File1"), Dst("regok.dll") + ";0");
    EXPECT_EQ(LogValue("ActiveX", "File2"), "*" + Dst("regok.dll") + ";0");
}

}  // namespace
