// The kit's loader program at the head of the distributables that the build
// writes: run as "setup.exe" in a folder of its own, with a temporary folder
// of its own, and checked from outside - the files it takes out of setup.1,
// the command line of the program it starts (the probe program stands in
// for the install program), its messages and its exit status.
#include <cstring>
#include "WinDriver.h"
#include "engine_test_support.h"
#include "routines_Registry.h"

using namespace enginetest;

namespace {

String WindowsPath(String P) {
    if (!P.empty() && P[0] == '/') P = "Z:" + P;
    for (char& C : P)
        if (C == '/') C = '\\';
    return P;
}

std::vector<String> FilesIn(const String& Dir) {
    std::vector<String> Names;
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return Names;
    do {
        const String N = F.cFileName;
        if (N != "." && N != "..") Names.push_back(N);
    } while (FindNextFileA(H, &F));
    FindClose(H);
    std::sort(Names.begin(), Names.end());
    return Names;
}

// What one start of the loader did.
struct TRun {
    DWORD ExitCode = 99;
    String Box;                   // the text of its message box, answered with OK
    std::string Report;           // what the probe wrote: its arguments
    std::vector<String> Folders;  // the temporary folders it left
};

}  // namespace

struct LoaderTest : InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        HarnwellInfo::SearchPathKey = "\\Software\\engine_test_loader\\Library";
        HarnwellInfo::RootDirKey = "\\Software\\engine_test_loader";
        Base = TempDir("engine_test_loader");
        RemoveTree(Base);
        CreateDirectoryA(Base.c_str(), nullptr);
        for (const char* D : {"\\Kit", "\\Source", "\\Out", "\\Tmp", "\\Disk"})
            CreateDirectoryA((Base + D).c_str(), nullptr);
        Write(Base + "\\Kit\\H32V52.TXT", "kit");
        Loader = WindowsPath(LOADER_PROGRAM);
        ASSERT_TRUE(CopyFileA(Loader.c_str(), (Base + "\\Kit\\HarnwellLoadProgram.exe").c_str(), FALSE));
        // some KB that deflate cannot shrink much: several blocks to inflate
        std::string Licence = "{\\rtf1 licence ";
        for (uint32_t I = 0, X = 1; I < 9000; ++I, X = X * 1103515245u + 12345u) Licence += char('a' + (X >> 16) % 26);
        Write(Base + "\\Source\\License.rtf", Licence + "}");
        Write(Base + "\\Source\\product.txt", std::string(5000, 'p'));
        WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Base + "\\Kit");
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        DeleteRegistryKeyTree(rrCurrentUser, "\\Software\\engine_test_loader");
        RemoveTree(Base + "\\Tmp");
        RemoveTree(Base);
    }
    // The distributables of a project with the licence as presetup file and
    // the probe as the install program.
    void BuildSetup() {
        Load("    PresetupFiles.Strings = (\n      '" + Base + "\\Source\\License.rtf')\n",
             "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n"
             "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
             "    UniqueID = 3\n  end\n");
        Install()->Build(Probe(), Out(), true);
    }
    String Out() const { return Base + "\\Out"; }
    String Tmp() const { return Base + "\\Tmp"; }
    // The disks' form of the setup: the loader with a plain record, and the
    // given setup.1 beside it.
    String PlainSetup(const std::string& Setup1) {
        const String Exe = Base + "\\Disk\\setup.exe";
        Write(Exe, Bytes(Loader));
        TCustomInstall::AppendNotSelfExtractRecord(Exe);
        Write(Base + "\\Disk\\setup.1", Setup1);
        return Exe;
    }

    // Starts Setup with Args and a temporary folder TempFolder, answers its
    // message box, and waits for it and for the probe it may start.
    TRun RunLoader(const String& Setup, const String& Args = "", const String& TempFolder = "") {
        TRun R;
        for (const String& F : FilesIn(Tmp())) RemoveTree(Tmp() + "\\" + F);
        const String Report = Base + "\\probe.txt";
        DeleteFileA(Report.c_str());
        const String Temp = TempFolder.empty() ? Tmp() : TempFolder;
        SetEnvironmentVariableA("TMP", Temp.c_str());
        SetEnvironmentVariableA("TEMP", Temp.c_str());
        SetEnvironmentVariableA("KIT_PROBE_OUT", Report.c_str());
        STARTUPINFOA Si = {sizeof Si};
        PROCESS_INFORMATION Pi;
        std::string Line = "\"" + Setup + "\"" + Args;
        const BOOL Started = CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi);
        SetEnvironmentVariableA("KIT_PROBE_OUT", nullptr);
        SetEnvironmentVariableA("TMP", Temp0.c_str());
        SetEnvironmentVariableA("TEMP", Temp0.c_str());
        EXPECT_TRUE(Started) << Setup;
        if (!Started) return R;
        for (int I = 0; I < 400 && WaitForSingleObject(Pi.hProcess, 50) == WAIT_TIMEOUT; ++I) {
            HWND Box = windriver::FindTopWindow("Setup", 0, Pi.dwProcessId);
            if (!Box) continue;
            char Text[2048] = {};
            GetDlgItemTextA(Box, 0xFFFF, Text, sizeof Text);
            R.Box = Text;
            PostMessageA(Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        if (WaitForSingleObject(Pi.hProcess, 0) == WAIT_TIMEOUT) {
            ADD_FAILURE() << "the loader did not end: " << Setup;
            TerminateProcess(Pi.hProcess, 98);
            WaitForSingleObject(Pi.hProcess, 5000);
        }
        GetExitCodeProcess(Pi.hProcess, &R.ExitCode);
        CloseHandle(Pi.hThread);
        CloseHandle(Pi.hProcess);
        if (R.ExitCode == 0) {
            // The probe writes its report once it runs.
            for (int I = 0; I < 400 && Bytes(Report).find("argc") == std::string::npos; ++I) Sleep(25);
            Sleep(100);
        }
        for (char C : Bytes(Report))
            if (C != '\r') R.Report += C;
        if (const size_t At = R.Report.find("argc"); At != std::string::npos) R.Report = R.Report.substr(At);
        R.Folders = FilesIn(Temp);
        return R;
    }
    String Base, Loader;
    String Temp0 = TempDir("");
};

// --- what it takes out and what it starts ---------------------------------
TEST_F(LoaderTest, EveryEntryOfSetup1BesideTheProgramAndItsCommandLine) {
    BuildSetup();
    const String Disk = Base + "\\Disk";
    const String Bare = Base + "\\Bare";
    CreateDirectoryA(Bare.c_str(), nullptr);
    const struct { String Setup; const char* Args; std::string Expected; } Rows[] = {
        // the self-extracting setup, with and without the floppy request
        {Out() + "\\setup.exe", "", "argc=3\narg=-s" + Out() + "\narg=-esetup.exe\narg=-c\n"},
        {Out() + "\\setup.exe", " *todisk", "argc=4\narg=-s" + Out() + "\narg=-esetup.exe\narg=-c\narg=-f\n"},
        // the disks' form: setup.1 beside the loader, which has a plain record
        {PlainSetup(Bytes(Out() + "\\setup.1")), " *TODISK", "argc=3\narg=-s" + Disk + "\narg=-c\narg=-f\n"},
        // the loader as the kit ships it, without any record
        {Bare + "\\setup.exe", "", "argc=2\narg=-s" + Bare + "\narg=-c\n"},
    };
    ASSERT_TRUE(CopyFileA(Loader.c_str(), (Bare + "\\setup.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((Out() + "\\setup.1").c_str(), (Bare + "\\setup.1").c_str(), FALSE));
    for (const auto& R : Rows) {
        const TRun Run = RunLoader(R.Setup, R.Args);
        EXPECT_EQ(Run.ExitCode, 0u) << R.Setup << R.Args;
        EXPECT_EQ(Run.Box, "") << R.Setup << R.Args;
        EXPECT_EQ(Run.Report, R.Expected) << R.Setup << R.Args;
        ASSERT_EQ(Run.Folders.size(), 1u) << R.Setup << R.Args;
        EXPECT_EQ(Run.Folders[0].substr(0, 6), "hsetup");
        const String Folder = Tmp() + "\\" + Run.Folders[0];
        EXPECT_EQ(FilesIn(Folder), (std::vector<String>{"License.rtf", "launch_probe.exe"}));
        EXPECT_EQ(Bytes(Folder + "\\launch_probe.exe"), Bytes(Probe()));
        EXPECT_EQ(Bytes(Folder + "\\License.rtf"), Bytes(Base + "\\Source\\License.rtf"));
        // with the archived date: the source's, to the two seconds of a DOS date
        EXPECT_EQ(FileAge(Folder + "\\License.rtf"), FileAge(Base + "\\Source\\License.rtf"));
        EXPECT_EQ(FileAge(Folder + "\\launch_probe.exe"), FileAge(Probe()));
    }
}

// --- a damaged setup -------------------------------------------------------
TEST_F(LoaderTest, DamagedSelfExtractingSetupIsRefusedBeforeAnythingIsTakenOut) {
    BuildSetup();
    const std::string Exe = Bytes(Out() + "\\setup.exe");
    TSelfExtractInfo Info;
    std::memcpy(&Info, Exe.data() + Exe.size() - 96, sizeof Info);
    auto Flip = [&](size_t At) {
        std::string B = Exe;
        B[At] = char(B[At] ^ 0x20);
        return B;
    };
    const struct { const char* What; std::string Bytes; } Rows[] = {
        {"a byte of setup.1", Flip(size_t(Info.SetupStart) + 200)},
        {"a byte of files.1", Flip(size_t(Info.FilesEnd) - 3)},
        {"a byte of the record", Flip(Exe.size() - 96 + 18)},
        {"a byte of the signature", Flip(Exe.size() - 96 + 3)},
        {"a digit of the checksum", Flip(Exe.size() - 1)},
        {"the last byte cut off", Exe.substr(0, Exe.size() - 1)},
        {"record and checksum cut off", Exe.substr(0, Exe.size() - 96)},
        {"cut inside setup.1", Exe.substr(0, size_t(Info.SetupStart) + 100)},
        {"a plain record behind the archives",
         Exe.substr(0, Exe.size() - 96) + std::string("\x0eNOTSELFEXTRACT\0", 16) + std::string(40, '\0')},
    };
    const String Setup = Out() + "\\setup.exe";
    for (const auto& R : Rows) {
        Write(Setup, R.Bytes);
        const TRun Run = RunLoader(Setup);
        EXPECT_EQ(Run.ExitCode, 2u) << R.What;
        EXPECT_EQ(Run.Box, "The setup file " + Setup +
                               " is damaged: it is not the file that was built.\n\n"
                               "Please fetch the setup file again and start the new copy.")
            << R.What;
        EXPECT_EQ(Run.Folders, std::vector<String>{}) << R.What;
        EXPECT_EQ(Run.Report, "") << R.What;
    }
}

// --- failures while taking the files out -----------------------------------
TEST_F(LoaderTest, TemporaryFolderThatCannotBeMadeIsNamedWithTheReason) {
    BuildSetup();
    const String Missing = Base + "\\Missing\\Deeper";
    const TRun Run = RunLoader(Out() + "\\setup.exe", "", Missing);
    EXPECT_EQ(Run.ExitCode, 3u);
    const String Head = "Cannot create the temporary folder " + Missing + "\\hsetup";
    EXPECT_EQ(Run.Box.substr(0, Head.size()), Head) << Run.Box;
    const size_t Reason = Run.Box.find(":\n");
    ASSERT_NE(Reason, String::npos) << Run.Box;
    EXPECT_GT(Run.Box.size(), Reason + 2) << "no reason given: " << Run.Box;
    EXPECT_EQ(Run.Report, "");
    EXPECT_FALSE(DirectoryExists(Base + "\\Missing"));
}

// An archive beside a plain loader has no checksum: stored sizes that lie
// and data that ends early are found while inflating, and what was taken out
// goes away again.
TEST_F(LoaderTest, EntriesWhoseStoredFormLiesAreErrorsAndNothingStaysBehind) {
    BuildSetup();
    const std::string Setup1 = Bytes(Out() + "\\setup.1");
    // the second entry, the licence, follows the first one's data
    int32_t FirstNext;
    std::memcpy(&FirstNext, Setup1.data() + 5 + 128, 4);
    auto WithInt = [&](size_t At, int32_t V) {
        std::string B = Setup1;
        std::memcpy(B.data() + At, &V, 4);
        return B;
    };
    int32_t LicenceSize, LicenceEnd;
    std::memcpy(&LicenceSize, Setup1.data() + FirstNext + 132, 4);
    std::memcpy(&LicenceEnd, Setup1.data() + FirstNext + 20, 4);
    const String Name = Base + "\\Source\\License.rtf";
    const String Archive = Base + "\\Disk\\setup.1";
    const String Take = "Cannot take the file " + Name + " out of the setup archive " + Archive + ":\n";
    const String Read = "Cannot read the setup archive " + Archive + ":\n";
    const struct { const char* What; std::string Bytes; String Box; } Rows[] = {
        {"stored size too small", WithInt(size_t(FirstNext) + 132, LicenceSize - 1),
         Take + "its data gives more bytes than its stored size"},
        {"stored size too large", WithInt(size_t(FirstNext) + 132, LicenceSize + 1),
         Take + "its data ends before its stored size"},
        {"data range ends inside the stream", WithInt(size_t(FirstNext) + 20, LicenceEnd - 20),
         Take + "its data ends before its stored size"},
        {"data range past the archive", WithInt(size_t(FirstNext) + 20, int32_t(Setup1.size())),
         Read + "the entry " + Name + ": its data lies outside the archive"},
        {"header past the archive", WithInt(5 + 128, int32_t(Setup1.size()) - 100),
         Read + "its header lies outside the archive"},
        {"more entries than room", WithInt(0, 1000), Read + "the archive counts more entries than it has room for"},
        {"no entry", WithInt(0, 0), "The setup archive " + Archive + " holds no install program"},
        {"cut short", Setup1.substr(0, Setup1.size() - 10),
         Read + "the entry " + Name + ": its data lies outside the archive"},
    };
    for (const auto& R : Rows) {
        const TRun Run = RunLoader(PlainSetup(R.Bytes));
        EXPECT_EQ(Run.ExitCode, 4u) << R.What;
        EXPECT_EQ(Run.Box, R.Box) << R.What;
        EXPECT_EQ(Run.Folders, std::vector<String>{}) << R.What;
        EXPECT_EQ(Run.Report, "") << R.What;
    }
    // without setup.1 beside it
    DeleteFileA(Archive.c_str());
    const TRun Run = RunLoader(Base + "\\Disk\\setup.exe");
    EXPECT_EQ(Run.ExitCode, 4u);
    const String Head = "Cannot open the setup archive " + Archive + ":\n";
    EXPECT_EQ(Run.Box.substr(0, Head.size()), Head) << Run.Box;
    EXPECT_GT(Run.Box.size(), Head.size()) << "no reason given";
}

// setup.1 beside the loader carries no checksum: an entry's stored name may
// be anything. Only its file-name part is used, inside the temporary folder;
// a name that leaves no file, or names a device, is refused before anything
// is written.
TEST_F(LoaderTest, HostileEntryNamesStayInsideTheTemporaryFolderOrAreRefused) {
    BuildSetup();
    const std::string Setup1 = Bytes(Out() + "\\setup.1");
    int32_t SecondAt;
    std::memcpy(&SecondAt, Setup1.data() + 5 + 128, 4);
    const String Long = std::string(96, 'P') + ".exe";
    const struct { int Entry; std::string Name; std::vector<String> Files; } Rows[] = {
        {0, "../../E.exe", {"E.exe", "License.rtf"}},
        {0, "..\\..\\E.exe", {"E.exe", "License.rtf"}},
        {0, "sub/..\\up/../E.exe", {"E.exe", "License.rtf"}},
        {0, "C:E.exe", {"E.exe", "License.rtf"}},
        {0, "\\\\server\\share\\E.exe", {"E.exe", "License.rtf"}},
        {0, "E.exe. . ", {"E.exe", "License.rtf"}},
        {0, Long, {"License.rtf", Long}},
        {1, "../../License.rtf", {"License.rtf", "launch_probe.exe"}},
        {0, "..", {}},
        {0, "sub/..", {}},
        {0, "C:", {}},
        {0, "CON", {}},
        {1, "NUL.txt", {}},
        {1, "lpt1", {}},
        {0, "a\x01.exe", {}},
    };
    const String Archive = Base + "\\Disk\\setup.1";
    for (const auto& R : Rows) {
        std::string B = Setup1;
        const size_t Field = (R.Entry == 0 ? 5 : size_t(SecondAt)) + 24;
        B[Field] = char(R.Name.size());
        std::memset(B.data() + Field + 1, 0, 100);
        std::memcpy(B.data() + Field + 1, R.Name.data(), R.Name.size());
        const TRun Run = RunLoader(PlainSetup(B));
        for (const String& P : {Base + "\\E.exe", Base + "\\..\\E.exe", Tmp() + "\\E.exe", Base + "\\License.rtf"})
            EXPECT_FALSE(FileExists(P)) << R.Name << ": " << P;
        if (R.Files.empty()) {
            EXPECT_EQ(Run.ExitCode, 4u) << R.Name;
            EXPECT_EQ(Run.Box, "Cannot read the setup archive " + Archive + ":\nthe entry " + R.Name +
                                   ": its name is not the name of a file")
                << R.Name;
            EXPECT_EQ(Run.Folders, std::vector<String>{}) << R.Name;
            EXPECT_EQ(Run.Report, "") << R.Name;
            continue;
        }
        EXPECT_EQ(Run.ExitCode, 0u) << R.Name;
        EXPECT_EQ(Run.Box, "") << R.Name;
        EXPECT_EQ(Run.Report, "argc=2\narg=-s" + Base + "\\Disk\narg=-c\n") << R.Name;
        ASSERT_EQ(Run.Folders.size(), 1u) << R.Name;
        const String Folder = Tmp() + "\\" + Run.Folders[0];
        EXPECT_EQ(FilesIn(Folder), R.Files) << R.Name;
        EXPECT_EQ(Bytes(Folder + "\\" + (R.Entry == 0 ? R.Files[R.Files[0] == "License.rtf" ? 1 : 0] : "launch_probe.exe")),
                  Bytes(Probe()))
            << R.Name;
        EXPECT_EQ(Bytes(Folder + "\\License.rtf"), Bytes(Base + "\\Source\\License.rtf")) << R.Name;
    }
    // A name that the system refuses: the program, written already, goes
    // away again with the folder.
    std::string B = Setup1;
    std::memcpy(B.data() + SecondAt + 24, "\x07" "a?b.txt", 8);
    const TRun Run = RunLoader(PlainSetup(B));
    EXPECT_EQ(Run.ExitCode, 4u);
    const String Head = "Cannot create the file " + Tmp() + "\\hsetup";
    EXPECT_EQ(Run.Box.substr(0, Head.size()), Head) << Run.Box;
    const size_t Reason = Run.Box.find("\\a?b.txt:\n");
    ASSERT_NE(Reason, String::npos) << Run.Box;
    EXPECT_GT(Run.Box.size(), Reason + 10) << "no reason given: " << Run.Box;
    EXPECT_EQ(Run.Folders, std::vector<String>{});
    EXPECT_EQ(Run.Report, "");
}
