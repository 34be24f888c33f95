#include <gtest/gtest.h>
#include <windows.h>
#include "Classes.h"
#include "TypInfo.h"
#include "exceptions_Harnwell.h"
#include "routines_Components.h"
#include "routines_API.h"
#include "routines_PathText.h"
#include "routines_Strings.h"
#include "routines_win2k.h"
#include "uInstallUtils.h"

namespace {

// --- Windows-version classification ----------------------------------------

struct VersionCase {
    // Platform holds the Win32 platform id: 0 for Win32s, 1 for the Windows 95 line and 2 for the
    // NT line.
    uint32_t Platform, Major, Minor;
    TOSVerType Expected;
};

// The rows also cover values beyond the known versions: major 6 or 10 on platform 2, and the
// unknown platform 3, must give osUnidentified and not the nearest known system.
const VersionCase Versions[] = {
    {0, 3, 10, os31win32},
    {1, 4, 0, oswin98},   // Windows 95 is classified with 98
    {1, 4, 10, oswin98},
    {1, 4, 90, oswinME},
    {2, 3, 51, oswinNT351},
    {2, 4, 0, oswinNT},
    {2, 5, 0, oswin2K},
    {2, 5, 1, oswinXP},
    {2, 5, 2, oswinXP},
    {2, 6, 0, osUnidentified},
    {2, 10, 0, osUnidentified},
    {3, 5, 1, osUnidentified},
};

TEST(OSVersion, ClassificationTable) {
    for (const auto& C : Versions) {
        SCOPED_TRACE(testing::Message() << C.Platform << " " << C.Major << "." << C.Minor);
        EXPECT_EQ(ClassifyOSVersion(C.Platform, C.Major, C.Minor), C.Expected);
    }
}

TEST(OSVersion, RunningPrefixIsXPAndInTheNTFamily) {
    // Depends on the machine: it passes only where Windows reports itself as XP, which covers 5.1
    // and 5.2 in the table above.
    EXPECT_EQ(GetOSVersion(), oswinXP);
    EXPECT_TRUE(IsWindowsNT());
    // An exact comparison, so it also pins that oswinNT351 is outside the set although it is
    // classified from platform 2.
    EXPECT_EQ(NTFamilyOSes, (OSSet{oswinNT, oswin2K, oswinXP}));
    EXPECT_TRUE(NTFamilyOSes.Contains(GetOSVersion()));
    EXPECT_FALSE(NTFamilyOSes.Contains(oswin98));
}

// --- text and path -----------------------------------------------------------

TEST(Paths, Backslashes) {
    // Only the end of the text matters. Adding does nothing to an empty text or one that already
    // ends in a backslash, and removing takes off a single backslash, so two at the end become
    // one.
    const struct { const char *In, *Add, *Remove; } Cases[] = {
        {"", "", ""},
        {"C:\\", "C:\\", "C:"},
        {"C:\\Dir", "C:\\Dir\\", "C:\\Dir"},
        {"C:\\Dir\\\\", "C:\\Dir\\\\", "C:\\Dir\\"},
        {"\\", "\\", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.In);
        EXPECT_EQ(AddBackslash(C.In), C.Add);
        EXPECT_EQ(RemoveBackslash(C.In), C.Remove);
    }
}

TEST(Lists, CountAndItems) {
    // A separator ends an item and does not open another one: "a;b;" has 2 items, ";" has one
    // empty item and "" has none. An empty item between two separators still counts.
    const struct { const char* Text; int Count; std::vector<String> Items; } Cases[] = {
        {"a;b;c", 3, {"a", "b", "c"}},
        {"a;;b", 3, {"a", "", "b"}},
        {"a;b", 2, {"a", "b"}},
        {"a;b;", 2, {"a", "b"}},
        {";", 1, {""}},
        {"", 0, {}},
        {"single", 1, {"single"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(CountListItems(C.Text, ';'), C.Count);
        // Item numbers start at 1, hence the + 1 on the zero-based index.
        for (size_t i = 0; i < C.Items.size(); ++i) EXPECT_EQ(GetListItem(C.Text, int(i) + 1, ';'), C.Items[i]);
    }
    // Numbers out of range do not fail: past the end gives an empty text, and 0 or less gives the
    // first item.
    EXPECT_EQ(GetListItem("a;b", 5, ';'), "");
    EXPECT_EQ(GetListItem("a;b", 0, ';'), "a");
    EXPECT_EQ(GetListItem("a;b", -3, ';'), "a");
    EXPECT_EQ(GetListItem("a;b;", 3, ';'), "");
    EXPECT_EQ(GetListItem("x,y", 2, ','), "y");
    EXPECT_EQ(CountListItems("x,y", ';'), 1);
}

TEST(Lists, SplitListReplacesTheListContents) {
    TObjectPtr<TStringList> L(New<TStringList>());
    // This entry must be gone after the split, which shows that the list is replaced and not
    // appended to.
    L->Add("stale");
    SplitList("a;;b;", ';', L.get());
    ASSERT_EQ(L->GetCount(), 3);
    EXPECT_EQ(L->Get(0), "a");
    EXPECT_EQ(L->Get(1), "");
    EXPECT_EQ(L->Get(2), "b");
    // An empty text leaves an empty list, not a list with one empty item, in line with a count of
    // 0.
    SplitList("", ';', L.get());
    EXPECT_EQ(L->GetCount(), 0);
}

TEST(Paths, TextAfterColon) {
    // The cut is at the first colon, so later colons stay in the result. A text with no colon,
    // such as a UNC path, comes back whole.
    EXPECT_EQ(TextAfterColon("C:\\Dir\\File.txt"), "\\Dir\\File.txt");
    EXPECT_EQ(TextAfterColon("a:b:c"), "b:c");
    EXPECT_EQ(TextAfterColon("C:"), "");
    EXPECT_EQ(TextAfterColon("\\\\server\\share\\f"), "\\\\server\\share\\f");
}

TEST(FileNames, MakeValidFileName) {
    // A slash turns into a dash while the other forbidden characters are dropped, so "a/b:c*d"
    // keeps its 4 letters and gains one dash.
    EXPECT_EQ(MakeValidFileName("a/b:c*d"), "a-bcd");
    EXPECT_EQ(MakeValidFileName("\"*:;<>?\\|"), "");
    EXPECT_EQ(MakeValidFileName("Tovak Quillon 5.00"), "Tovak Quillon 5.00");
    // The length 5 is given explicitly for the raw bytes. The control character and the byte above
    // 127 both pass through; only the slash changes.
    EXPECT_EQ(MakeValidFileName(String("x\x01\xe9/y", 5)), String("x\x01\xe9-y", 5));
    EXPECT_EQ(MakeValidFileName(""), "");
}

// A path as one argument of a batch line: "%" doubled; quoted when asked or
// when a character would end the argument or the command.
TEST(FileNames, BatchArgument) {
    const struct { const char* Path; bool Quote; const char* Argument; } Rows[] = {
        {"C:\\PROGRA~1\\TOVAK\\X.EXE", false, "C:\\PROGRA~1\\TOVAK\\X.EXE"},
        {"C:\\PROGRA~1\\X.EXE", true, "\"C:\\PROGRA~1\\X.EXE\""},
        {"C:\\My Temp\\x", false, "\"C:\\My Temp\\x\""},
        {"C:\\a\tb", false, "\"C:\\a\tb\""},
        {"C:\\A&B", false, "\"C:\\A&B\""},   // "&" would start another command
        {"C:\\A|B", false, "\"C:\\A|B\""},
        {"C:\\A>B", false, "\"C:\\A>B\""},
        {"C:\\A<B", false, "\"C:\\A<B\""},
        {"C:\\A^B", false, "\"C:\\A^B\""},
        {"C:\\A(1)", false, "\"C:\\A(1)\""},
        {"C:\\A,B", false, "\"C:\\A,B\""},
        {"C:\\A;B", false, "\"C:\\A;B\""},
        {"C:\\A=B", false, "\"C:\\A=B\""},
        {"C:\\100%\\%TEMP%", false, "C:\\100%%\\%%TEMP%%"},   // no variable is read
        {"C:\\100% sure", false, "\"C:\\100%% sure\""},
        {"C:\\A~1!$#@'`{}-_.X", false, "C:\\A~1!$#@'`{}-_.X"},
        {"", true, "\"\""},
    };
    for (const auto& R : Rows) EXPECT_EQ(BatchArgument(R.Path, R.Quote), R.Argument) << R.Path;
}

// A path as one argument of a command line: quoted where a character would
// end it; "%" as it stands.
TEST(FileNames, CommandArgument) {
    const struct { const char* Path; const char* Argument; } Rows[] = {
        {"C:\\PROGRA~1\\X.BAT", "C:\\PROGRA~1\\X.BAT"},
        {"C:\\REL_~QT2\\R&D\\TEMP\\BAT1.BAT", "\"C:\\REL_~QT2\\R&D\\TEMP\\BAT1.BAT\""},
        {"C:\\My Temp\\x.bat", "\"C:\\My Temp\\x.bat\""},
        {"C:\\A(1)\\x.bat", "\"C:\\A(1)\\x.bat\""},
        {"C:\\A^B,C;D\\x.bat", "\"C:\\A^B,C;D\\x.bat\""},
        {"C:\\100%\\x.bat", "C:\\100%\\x.bat"},
        {"C:\\100% R&D\\x.bat", "\"C:\\100% R&D\\x.bat\""},
        {"C:\\Hey!\\x.bat", "C:\\Hey!\\x.bat"},
    };
    for (const auto& R : Rows) EXPECT_EQ(CommandArgument(R.Path), R.Argument) << R.Path;
}

// The full, plain form of a path, and what is not a full path.
TEST(Paths, PlainPath) {
    const struct { const char* Path; const char* Plain; } Rows[] = {
        {"C:\\Program Files\\Tovak", "C:\\Program Files\\Tovak"},
        {"C:/Rel Slash/x/../Q\\vquillon.cnt", "C:\\Rel Slash\\Q\\vquillon.cnt"},
        {"C:\\UProbe\\..\\windows\\help\\probe.hlp", "C:\\windows\\help\\probe.hlp"},
        {"C:/windows\\system32\\tasks\\probe.job", "C:\\windows\\system32\\tasks\\probe.job"},
        {"c:\\windows\\.\\help\\", "c:\\windows\\help"},
        {"C:\\\\windows\\\\help", "C:\\windows\\help"},
        {"C:\\windows. \\help..\\x.hlp. ", "C:\\windows\\help\\x.hlp"},
        {"C:\\a\\...\\b\\ \\c", "C:\\a\\b\\c"},
        {"C:\\..\\..\\windows", "C:\\windows"},   // no part above the root
        {"C:\\x\\..", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\ lead\\..x\\.y", "C:\\ lead\\..x\\.y"},   // names of their own
        {"\\\\?\\C:\\windows\\help", "C:\\windows\\help"},
        {"\\\\.\\C:\\windows\\..\\x", "C:\\x"},
        {"//?/c:/x", "c:\\x"},
        {"\\\\Server\\Share\\Apps\\..\\..\\Q", "\\\\Server\\Share\\Q"},   // not above the share
        {"\\\\Server\\Share", "\\\\Server\\Share"},
        {"\\\\Server\\Share.\\x\\", "\\\\Server\\Share\\x"},
        {"\\\\?\\UNC\\Server\\Share\\x", "\\\\Server\\Share\\x"},
        // not full paths
        {"", nullptr},
        {"Q", nullptr},
        {"Rel\\Q", nullptr},
        {"..\\windows\\help\\x", nullptr},
        {"\\windows\\help", nullptr},
        {"C:windows", nullptr},
        {"C:", nullptr},
        {" C:\\x", nullptr},
        {"1:\\x", nullptr},
        {"\\\\Server", nullptr},
        {"\\\\Server\\", nullptr},
        {"\\\\Server\\..\\x", nullptr},
        {"\\\\\\Server\\Share", nullptr},
        {"\\\\.\\PIPE\\x", nullptr},
        {"\\\\?\\Volume{1}\\x", nullptr},
        {"\\\\?\\C:", nullptr},
    };
    for (const auto& R : Rows) {
        std::string Plain = "stale";
        EXPECT_EQ(PlainPath(R.Path, Plain), R.Plain != nullptr) << R.Path;
        EXPECT_EQ(Plain, R.Plain ? R.Plain : "") << R.Path;
        // the plain form is its own plain form
        std::string Again;
        if (R.Plain) {
            EXPECT_TRUE(PlainPath(Plain, Again) && Again == Plain) << R.Path;
        }
    }
}

// The lines that wait for a program's file to be free: the same loop for
// both command processors, each with its own way to wait a second.
TEST(FileNames, EraseWhenFreeLines) {
    const std::vector<std::string> Loop = {
        "SET HNWLTRY=",
        ":HNWLTRY",
        "ERASE C:\\PROGRA~1\\X.EXE",
        "IF NOT EXIST C:\\PROGRA~1\\X.EXE GOTO HNWLDONE",
        "",
        "SET HNWLTRY=%HNWLTRY%.",
        "IF NOT \"%HNWLTRY%\"==\"...\" GOTO HNWLTRY",
        ":HNWLDONE",
        "SET HNWLTRY=",
    };
    for (const bool Family95 : {false, true}) {
        std::vector<std::string> Want = Loop;
        Want[4] = Family95 ? "CHOICE /C:Y /T:Y,1 >NUL" : "PING -n 2 127.0.0.1 >NUL";
        EXPECT_EQ(EraseWhenFreeLines("C:\\PROGRA~1\\X.EXE", Family95, 3), Want) << Family95;
    }
    EXPECT_EQ(EraseWhenFreeLines("X", false, 0)[6], "IF NOT \"%HNWLTRY%\"==\".\" GOTO HNWLTRY");
}

// --- platform tests ------------------------------------------------------------

TEST(Platform, LibraryLoadableRestoresErrorMode) {
    // SetErrorMode returns the mode it replaces. A known mode is set here, and the last call of
    // the test both restores the saved mode and shows that the probes left the known one in place.
    const UINT Saved = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_TRUE(IsLibraryLoadable("kernel32.dll"));
    EXPECT_TRUE(IsLibraryLoadable("SHFOLDER.DLL"));
    EXPECT_FALSE(IsLibraryLoadable("CALWIN32.DLL"));
    EXPECT_FALSE(IsLibraryLoadable(""));
    EXPECT_EQ(SetErrorMode(Saved), UINT(SEM_FAILCRITICALERRORS));
}

// GetTempPathA ends its result with a backslash, so callers append a file name directly.
String TempDir() {
    char Buf[MAX_PATH];
    GetTempPathA(sizeof(Buf), Buf);
    return Buf;
}

// True for folders as well as files, which the short path test relies on.
bool Exists(const String& Name) { return GetFileAttributesA(Name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Inside this namespace the plain name WriteFile finds this helper, so the Win32 function needs
// the :: prefix. A failed ASSERT leaves only the helper; the calling test goes on.
void WriteFile(const String& Name, const String& Data) {
    HANDLE H = CreateFileA(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    DWORD Done = 0;
    ::WriteFile(H, Data.data(), DWORD(Data.size()), &Done, nullptr);
    CloseHandle(H);
}

// Returns at most 256 bytes. The "<missing>" marker keeps a file that cannot be opened apart from
// an empty one, whose result is "".
String ReadFile(const String& Name) {
    HANDLE H = CreateFileA(Name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (H == INVALID_HANDLE_VALUE) return "<missing>";
    char Buf[256];
    DWORD Done = 0;
    ::ReadFile(H, Buf, sizeof(Buf), &Done, nullptr);
    CloseHandle(H);
    return String(Buf, Done);
}

TEST(Platform, ShortPathOfExistingAndMissing) {
    // The spaces and the length make this name invalid as an 8.3 name, so the short form has to
    // differ from it.
    const String Dir = TempDir() + "fnd routines long folder name";
    CreateDirectoryA(Dir.c_str(), nullptr);
    const String Short = ShortPathOf(Dir);
    ASSERT_FALSE(Short.empty());
    EXPECT_EQ(Short.find(' '), String::npos);
    // The difference is the length of the last path part; 12 is 8 characters of name, a dot and 3
    // of extension.
    EXPECT_LE(Short.size() - Short.rfind('\\') - 1, 12u);
    EXPECT_TRUE(Exists(Short));
    RemoveDirectoryA(Dir.c_str());
    EXPECT_EQ(ShortPathOf(Dir), "");
}

// A path for a batch line names the same file or folder in one argument:
// the short form of what exists; the short folder and the own name of what
// does not exist yet, or of the target of a move; in quotes where there is
// no short form at all.
TEST(Platform, BatchPathOf) {
    const String Dir = TempDir() + "fnd routines batch folder";
    CreateDirectoryA(Dir.c_str(), nullptr);
    WriteFile(Dir + "\\long file name.txt", "x");
    const String ShortDir = ShortPathOf(Dir);
    ASSERT_FALSE(ShortDir.empty());
    ASSERT_EQ(ShortDir.find(' '), String::npos);
    const String ShortFile = ShortPathOf(Dir + "\\long file name.txt");
    ASSERT_FALSE(ShortFile.empty());
    const struct { String Path; bool NewName; String Argument; } Rows[] = {
        {Dir, false, ShortDir},
        {Dir + "\\long file name.txt", false, ShortFile},
        {Dir + "\\long file name.txt", true, "\"" + ShortDir + "\\long file name.txt\""},
        {Dir + "\\new.1", false, ShortDir + "\\new.1"},
        {Dir + "\\new file.1", false, "\"" + ShortDir + "\\new file.1\""},
        {Dir + "\\gone\\x y", false, "\"" + Dir + "\\gone\\x y\""},
        {Dir + "\\gone\\x", false, "\"" + Dir + "\\gone\\x\""},
    };
    for (const auto& R : Rows) {
        EXPECT_EQ(BatchPathOf(R.Path, R.NewName), R.Argument) << R.Path;
        // what exists is found again through the argument
        if (!R.NewName && Exists(R.Path)) {
            EXPECT_TRUE(Exists(R.Argument)) << R.Argument;
        }
    }
    DeleteFileA((Dir + "\\long file name.txt").c_str());
    RemoveDirectoryA(Dir.c_str());
}

TEST(Platform, TempFileNames) {
    // With false only the name is returned and no file remains; with true, below, an empty file is
    // left for the caller to delete.
    const String Gone = CreateTempFileName(false);
    ASSERT_FALSE(Gone.empty());
    EXPECT_FALSE(Exists(Gone));
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(Gone.rfind(TempDir(), 0), 0u);
    EXPECT_EQ(Gone.compare(TempDir().size(), 3, "bat"), 0);

    const String Kept = CreateTempFileName(true);
    EXPECT_NE(Kept, Gone);
    ASSERT_TRUE(Exists(Kept));
    EXPECT_EQ(ReadFile(Kept), "");
    DeleteFileA(Kept.c_str());
}

TEST(Platform, TempFileNameFailsWithoutTemporaryFolder) {
    // The flags remember whether each variable existed, because restoring an absent one means
    // deleting it again.
    char Tmp[MAX_PATH] = "", Temp[MAX_PATH] = "";
    const bool HadTmp = GetEnvironmentVariableA("TMP", Tmp, sizeof(Tmp)) > 0;
    const bool HadTemp = GetEnvironmentVariableA("TEMP", Temp, sizeof(Temp)) > 0;
    // Both are redirected, since Windows tries TMP first and then TEMP when it looks for the
    // temporary folder.
    SetEnvironmentVariableA("TMP", "C:\\fnd_routines_no_such_folder");
    SetEnvironmentVariableA("TEMP", "C:\\fnd_routines_no_such_folder");
    try {
        CreateTempFileName(true);
        ADD_FAILURE() << "no exception";
    } catch (EAPIRoutines& E) {
        EXPECT_EQ(E.Message, "Cannot create a temporary file");
    }
    // Passing nullptr deletes the variable. The call after the restore shows that the earlier
    // failure does not persist.
    SetEnvironmentVariableA("TMP", HadTmp ? Tmp : nullptr);
    SetEnvironmentVariableA("TEMP", HadTemp ? Temp : nullptr);
    EXPECT_FALSE(CreateTempFileName(false).empty());
}

TEST(Platform, WindowsFolders) {
    const String Win = GetWindowsDir(), Sys = GetSystemDir();
    EXPECT_NE(GetFileAttributesA(Win.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA(Sys.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Compares only the first Win.size() characters of Sys, so it asks whether the system folder
    // lies under the Windows folder, ignoring case.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Sys.c_str(), int(Win.size()), Win.c_str(), -1), CSTR_EQUAL);
    EXPECT_NE(Win.back(), '\\');
}

// --- hard links ---------------------------------------------------------------

TEST(HardLinks, LinkSharesTheFile) {
    const String Existing = TempDir() + "fnd_routines_link_src.txt";
    const String Link = TempDir() + "fnd_routines_link_new.txt";
    // A link left by an interrupted run would make the new link fail, because the link name must
    // not exist yet.
    DeleteFileA(Link.c_str());
    WriteFile(Existing, "first");
    bool Success = false;
    MakeHardLink(Link, Existing, nullptr, Success);
    EXPECT_TRUE(Success);
    WriteFile(Existing, "second");   // truncates in place: the link sees it
    EXPECT_EQ(ReadFile(Link), "second");

    // A missing source fails without raising.
    MakeHardLink(TempDir() + "fnd_routines_link_none2.txt", TempDir() + "fnd_routines_link_none.txt", nullptr, Success);
    EXPECT_FALSE(Success);
    DeleteFileA(Link.c_str());
    DeleteFileA(Existing.c_str());
}

TEST(HardLinks, MissingLibraryOrEntryPointRaises) {
    bool Success = true;
    // The library or entry point lookup fails before any linking, so "a" and "b" need not exist.
    // These two failures raise, unlike a source file that does not exist, which only clears
    // Success.
    const struct { const char *Lib, *Proc, *Msg; } Cases[] = {
        {"fnd_no_such_library.dll", "CreateHardLinkA", "Could not create hardlink for from unloadable Kernel32"},
        {"kernel32.dll", "fndNoSuchEntryPoint", "Could not create hardlink for Kernel32"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Lib);
        try {
            MakeHardLinkThrough(C.Lib, C.Proc, "a", "b", nullptr, Success);
            ADD_FAILURE() << "no exception";
        } catch (IEInstallHardLink& E) {
            EXPECT_EQ(E.Message, C.Msg);
        }
    }
}

}  // namespace

// --- component naming ------------------------------------------------------------

// Stand-ins for the install-file class family, registered under the names
// that the naming rule looks for.
class TCustomInstallFile : public TComponent {
    KIT_CLASS(TCustomInstallFile, TComponent)
public:
    using TComponent::TComponent;
};
class TInstallFile : public TCustomInstallFile {
    KIT_CLASS(TInstallFile, TCustomInstallFile)
public:
    using TCustomInstallFile::TCustomInstallFile;
};

// A registration body lists published properties; these two add none, since only the class names
// count here.
KIT_REGISTER_CLASS(TCustomInstallFile) {}
KIT_REGISTER_CLASS(TInstallFile) {}

namespace {

TEST(ComponentNames, OtherComponentsCountFromTheBase) {
    TObjectPtr<TComponent> Owner(New<TComponent>(nullptr));
    auto* First = New<TComponent>(Owner.get());
    SetUniqueComponentName(First, "MyComp");
    EXPECT_EQ(First->GetName(), "MyComp");
    auto* Second = New<TComponent>(Owner.get());
    SetUniqueComponentName(Second, "MyComp");
    EXPECT_EQ(Second->GetName(), "MyComp1");
    auto* Third = New<TComponent>(Owner.get());
    // "mycomp" clashes with MyComp and "mycomp1" with MyComp1, so the first free number is 2. The
    // new name keeps the letter case of the base it was given.
    SetUniqueComponentName(Third, "mycomp");   // names compare ignoring case
    EXPECT_EQ(Third->GetName(), "mycomp2");
    // A base that can never be a name fails instead of searching forever.
    auto* Bad = New<TComponent>(Owner.get());
    EXPECT_THROW(SetUniqueComponentName(Bad, "my comp"), EComponentError);
    // The failed attempt leaves the component unnamed, not half renamed.
    EXPECT_EQ(Bad->GetName(), "");
}

TEST(ComponentNames, FileComponentsAreNamedAfterTheirFile) {
    TObjectPtr<TComponent> Owner(New<TComponent>(nullptr));
    // The rows share one owner and build on each other, so their order matters: the three
    // Readme.wri rows get no number, then 1, then 2. The rule puts IF in front, turns the dot into
    // an underscore and drops characters a name cannot hold, so "a-b.c+d" gives IFab_cd. A file
    // without an extension still gets the underscore.
    const struct { const char *Base, *Name; } Cases[] = {
        {"Readme.wri", "IFReadme_wri"},
        {"Readme.wri", "IFReadme_wri1"},
        {"Readme.wri", "IFReadme_wri2"},
        {"Tovak Quillon.exe", "IFTovakQuillon_exe"},
        {"a-b.c+d", "IFab_cd"},
        {"README", "IFREADME_"},
        {"setup.1", "IFsetup_1"},
    };
    for (const auto& C : Cases) {
        auto* F = New<TInstallFile>(Owner.get());
        SetUniqueComponentName(F, C.Base);
        EXPECT_EQ(F->GetName(), C.Name) << C.Base;
    }
    // A plain component with a file-like base follows the other rule.
    auto* Plain = New<TComponent>(Owner.get());
    // The base is used as it stands, without another IF. The file components above already hold it
    // plain and with 1 and 2, so 3 is next.
    SetUniqueComponentName(Plain, "IFReadme_wri");
    EXPECT_EQ(Plain->GetName(), "IFReadme_wri3");
}

}  // namespace
