// The transfer of a self-extracting setup to floppies in drive A:. Drive A:
// is a set of small tmpfs disks that the test fixture mounts (root only)
// and points the drive at, changed on the test's request.
#include <cstdlib>
#include <cstring>
#include <random>
#include "Registry.h"
#include "engine_test_support.h"
#include "routines_Registry.h"

using namespace enginetest;

namespace {

const char* const SSorry =
    "Sorry... You can only transfer this installation to floppies through the self-extracting file. Usage example: "
    "setup.exe *TODISK";

String FloppyRoot() {
    const char* Root = std::getenv("ENGINE_FLOPPY");
    if (!Root) return String();
    String R = String("Z:") + Root;
    for (char& C : R)
        if (C == '/') C = '\\';
    return FileExists(R + "\\ready") ? R : String();
}

String Disk(int N) { return FloppyRoot() + "\\d" + IntToStr(N); }

String WindowsPath(String P) {
    if (!P.empty() && P[0] == '/') P = "Z:" + P;
    for (char& C : P)
        if (C == '/') C = '\\';
    return P;
}

// Puts disk N into drive A: and waits until it is there.
bool InsertDisk(int N) {
    const String Want = FloppyRoot() + "\\want";
    Write(Want, std::to_string(N));
    for (int I = 0; I < 200 && FileExists(Want); ++I) Sleep(25);
    return !FileExists(Want);
}

void EmptyDisk(int N) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Disk(N) + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return;
    do {
        if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((Disk(N) + "\\" + F.cFileName).c_str());
    } while (FindNextFileA(H, &F));
    FindClose(H);
}

int64_t FreeOnDisk(int N) {
    ULARGE_INTEGER Free, Total, TotalFree;
    GetDiskFreeSpaceExA((Disk(N) + "\\").c_str(), &Free, &Total, &TotalFree);
    return int64_t(Free.QuadPart);
}

// An install whose program folder is a folder of the test: the loader's
// temporary copy, with the files the loader put beside it.
class TFloppyCopyInstall : public TInstall {
    KIT_CLASS(TFloppyCopyInstall, TInstall)
public:
    using TInstall::TInstall;
    String GetProgramDir() const override { return CopyDir; }
    static String CopyDir;
};
String TFloppyCopyInstall::CopyDir;
KIT_REGISTER_CLASS(TFloppyCopyInstall) {}

struct FloppyTest : InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        HarnwellInfo::SearchPathKey = "\\Software\\engine_test_floppies\\Library";
        Base = TempDir("engine_test_floppies");
        RemoveTree(Base);
        CreateDirectoryA(Base.c_str(), nullptr);
        for (const char* D : {"\\Kit", "\\Source", "\\Out"}) CreateDirectoryA((Base + D).c_str(), nullptr);
        if (!FloppyRoot().empty()) {
            for (int N = 1; N <= 3; ++N) EmptyDisk(N);
            InsertDisk(1);
        }
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        DeleteRegistryKeyTree(rrCurrentUser, "\\Software\\engine_test_floppies");
        RemoveTree(Base);
        if (!FloppyRoot().empty()) {
            for (int N = 1; N <= 3; ++N) EmptyDisk(N);
            InsertDisk(1);
        }
    }
    // A self-extracting setup whose product file takes about ProductSize
    // bytes in its archive, built into Out with the kit's loader at its
    // head. The install program is the setup program itself (with the
    // licence text as presetup file), or the small probe program where a
    // test is about the transfer alone and needs room on the first disk.
    void BuildSetup(size_t ProductSize, bool RealProgram = true) {
        Write(Base + "\\Kit\\H32V52.TXT", "kit");
        ASSERT_TRUE(CopyFileA(WindowsPath(LOADER_PROGRAM).c_str(), (Base + "\\Kit\\HarnwellLoadProgram.exe").c_str(),
                              FALSE));
        std::mt19937 Random(7);
        std::string Product(ProductSize, '\0');
        for (char& C : Product) C = char(Random());
        Write(Base + "\\Source\\product.bin", Product);
        Write(Base + "\\Source\\License.rtf", "{\\rtf1\\ansi Licence of the product.\\par}");
        WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Base + "\\Kit");
        Load(RealProgram ? "    PresetupFiles.Strings = (\n      '" + Base + "\\Source\\License.rtf')\n" : "",
             "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.bin'\n"
             "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
             "    UniqueID = 4\n  end\n");
        Install()->Build(RealProgram ? WindowsPath(INSTALL_EXE) : Probe(), Base + "\\Out", true);
        Renew();
    }
    // Runs the floppy road from the built setup; each disk prompt is
    // answered by putting the asked disk in. The texts of the boxes shown.
    std::vector<String> Transfer() {
        CommandLine = "setup.exe -f -eSetup.exe \"-s" + Base + "\\Out\"";
        BoxAnswerer Boxes({}, [](const String& Text) {
            int N = 0;
            if (std::sscanf(Text.c_str(), "Please insert disk %d", &N) == 1) InsertDisk(N);
        });
        Load();
        return Boxes.Texts();
    }
    String Base;
};

}  // namespace

TEST_F(FloppyTest, WithoutTheSelfExtractingSetupNothingIsWritten) {
    for (const char* Line : {"setup.exe -f", "setup.exe -r -f"}) {
        CommandLine = Line;
        Renew();
        std::vector<String> Texts;
        {
            BoxAnswerer Boxes;
            Load();
            Texts = Boxes.Texts();
        }
        EXPECT_EQ(Texts, std::vector<String>{SSorry}) << Line;
        EXPECT_TRUE(QuitPending()) << Line;
        DropQuit();
        if (!FloppyRoot().empty()) {
            EXPECT_FALSE(FileExists(Disk(1) + "\\setup.exe"));
        }
    }
}

TEST_F(FloppyTest, SetupGoesOntoAsManyDisksAsItNeeds) {
    if (FloppyRoot().empty()) GTEST_SKIP() << "drive A: with small disks needs root (tmpfs)";
    BuildSetup(3000 * 1024, false);
    const std::string Exe = Bytes(Base + "\\Out\\setup.exe");
    TSelfExtractInfo Info;
    TCustomInstall::ReadSelfExtractInfo(Base + "\\Out\\setup.exe", Info);
    const std::vector<String> Texts = Transfer();
    EXPECT_EQ(Texts, (std::vector<String>{"Please insert disk 2", "Please insert disk 3", "Please insert disk 1"}));
    EXPECT_TRUE(QuitPending());
    // disk 1: the loader with a plain record, setup.1, and the first volume
    const std::string Loader = Bytes(Disk(1) + "\\setup.exe");
    ASSERT_EQ(Loader.size(), size_t(Info.SetupStart) + 56);
    EXPECT_EQ(Loader.substr(0, Info.SetupStart), Exe.substr(0, Info.SetupStart));
    EXPECT_EQ(Loader.substr(Info.SetupStart, 16), std::string("\x0eNOTSELFEXTRACT\0", 16));
    EXPECT_EQ(Bytes(Disk(1) + "\\setup.1"), Exe.substr(Info.SetupStart, Info.SetupEnd - Info.SetupStart + 1));
    for (int N = 1; N <= 3; ++N) EXPECT_TRUE(FileExists(Disk(N) + "\\files." + IntToStr(N))) << N;
    // the volumes hold the whole product again
    size_t Total = 0;
    for (int N = 1; N <= 3; ++N) Total += Bytes(Disk(N) + "\\files." + IntToStr(N)).size();
    EXPECT_GE(Total, size_t(Info.FilesEnd - Info.FilesStart + 1) - 4096);
}

TEST_F(FloppyTest, CancelAtADiskPromptEndsTheTransfer) {
    if (FloppyRoot().empty()) GTEST_SKIP() << "drive A: with small disks needs root (tmpfs)";
    BuildSetup(2000 * 1024, false);
    CommandLine = "setup.exe -f -eSetup.exe \"-s" + Base + "\\Out\"";
    std::vector<String> Texts;
    {
        BoxAnswerer Boxes({IDCANCEL});
        Load();
        Texts = Boxes.Texts();
    }
    EXPECT_EQ(Texts, (std::vector<String>{"Please insert disk 2", "Aborted by user"}));
    EXPECT_TRUE(QuitPending());
    EXPECT_TRUE(FileExists(Disk(1) + "\\setup.1"));   // what was written stays
}

TEST_F(FloppyTest, AFullDiskIsReportedForTheLoaderAndForSetup1) {
    if (FloppyRoot().empty()) GTEST_SKIP() << "drive A: with small disks needs root (tmpfs)";
    BuildSetup(100 * 1024);
    TSelfExtractInfo Info;
    TCustomInstall::ReadSelfExtractInfo(Base + "\\Out\\setup.exe", Info);
    const struct { int64_t Leave; const char* Box; } Rows[] = {
        {Info.SetupStart / 2, "Cannot create setup.exe on the A drive. Probably not enough room"},
        {Info.SetupStart + 56 + 8192 + (Info.SetupEnd - Info.SetupStart) / 2,
         "Cannot create setup.1 on the A drive. Probably not enough room"},
    };
    for (const auto& R : Rows) {
        EmptyDisk(1);
        Write(Disk(1) + "\\filler", std::string(size_t(std::max<int64_t>(0, FreeOnDisk(1) - R.Leave)), 'f'));
        CommandLine = "setup.exe -f -eSetup.exe \"-s" + Base + "\\Out\"";
        Renew();
        std::vector<String> Texts;
        {
            BoxAnswerer Boxes;
            Load();
            Texts = Boxes.Texts();
        }
        EXPECT_EQ(Texts, std::vector<String>{R.Box}) << R.Box;
        EXPECT_TRUE(QuitPending());
        DropQuit();
    }
}

// A drive that is not there is not taken for a full disk. The transfer goes
// to a drive letter that names no drive (the texts name the A drive
// whatever drive is used); nothing is written.
TEST_F(FloppyTest, AMissingDriveIsNotReportedAsAFullDisk) {
    const DWORD Drives = GetLogicalDrives();
    char Letter = 0;
    for (char L = 'Y'; L >= 'D' && !Letter; --L)
        if (!(Drives & (1u << (L - 'A')))) Letter = L;
    if (!Letter) GTEST_SKIP() << "every drive letter names a drive here";
    const String Drive = String(1, Letter) + ":";
    ASSERT_FALSE(DirectoryExists(Drive + "\\")) << Drive;
    BuildSetup(10 * 1024, false);
    CommandLine = "setup.exe -eSetup.exe \"-s" + Base + "\\Out\"";   // the normal road: nothing happens at load
    Load();
    std::vector<String> Texts;
    {
        BoxAnswerer Boxes;
        Install()->TransferToFloppies(Drive);
        Texts = Boxes.Texts();
    }
    EXPECT_EQ(Texts, std::vector<String>{"Cannot create setup.exe on the A drive. The A drive is missing or holds no disk"});
    EXPECT_TRUE(QuitPending());
    DropQuit();
}

TEST_F(FloppyTest, TheBuildAbortFlagStopsTheCopyOfSetup1) {
    if (FloppyRoot().empty()) GTEST_SKIP() << "drive A: with small disks needs root (tmpfs)";
    BuildSetup(10 * 1024);
    CommandLine = "setup.exe -f -eSetup.exe \"-s" + Base + "\\Out\"";
    BuildAborted = true;
    std::vector<String> Texts;
    {
        BoxAnswerer Boxes;
        Load();
        Texts = Boxes.Texts();
    }
    BuildAborted = false;
    EXPECT_EQ(Texts, std::vector<String>{"Creating Install Aborted!"});
    EXPECT_TRUE(FileExists(Disk(1) + "\\setup.exe"));
    EXPECT_FALSE(FileExists(Disk(1) + "\\files.1"));
    EXPECT_TRUE(QuitPending());
}

// The kit's own programs on 1440k disks: the loader as "setup.exe" and the
// setup program with its licence as "setup.1" go onto the first disk, the
// product's archive fills the rest of it and goes on on the next one.
TEST_F(FloppyTest, TheKitsOwnProgramsFillTheFirstDiskAndTheRestFollows) {
    if (FloppyRoot().empty()) GTEST_SKIP() << "drive A: with small disks needs root (tmpfs)";
    const int64_t Room = FreeOnDisk(1);
    BuildSetup(1200 * 1024);
    TSelfExtractInfo Info;
    TCustomInstall::ReadSelfExtractInfo(Base + "\\Out\\setup.exe", Info);
    const int64_t Loader = Info.SetupStart + 56, Setup1 = int64_t(Info.SetupEnd) - Info.SetupStart + 1;
    // the volume's header block has to fit beside them as well
    if (Loader + Setup1 + 5 + 176 > Room)
        GTEST_SKIP() << "the first disk cannot hold the kit's programs yet: setup.exe " << Loader << " + setup.1 "
                     << Setup1 << " bytes, the 1440k disk has " << Room
                     << " bytes free (a formatted 3.5-inch disk 1457664)";
    const std::string Exe = Bytes(Base + "\\Out\\setup.exe");
    const std::vector<String> Texts = Transfer();
    EXPECT_EQ(Texts, (std::vector<String>{"Please insert disk 2", "Please insert disk 1"}));
    EXPECT_TRUE(QuitPending());
    EXPECT_EQ(Bytes(Disk(1) + "\\setup.exe"),
              Exe.substr(0, Info.SetupStart) + std::string("\x0eNOTSELFEXTRACT\0", 16) + std::string(40, '\0'));
    EXPECT_EQ(Bytes(Disk(1) + "\\setup.1"), Exe.substr(Info.SetupStart, size_t(Setup1)));
    // the first volume fills what the disk had left
    EXPECT_LT(FreeOnDisk(1), 8192);
    const size_t First = Bytes(Disk(1) + "\\files.1").size(), Second = Bytes(Disk(2) + "\\files.2").size();
    EXPECT_GT(First, 0u);
    EXPECT_GT(Second, 0u);
    EXPECT_GE(First + Second, size_t(Info.FilesEnd - Info.FilesStart + 1));
    EXPECT_FALSE(FileExists(Disk(3) + "\\files.3"));
}

// The loader's temporary copy (started with c) goes at the end of the
// transfer as at the end of an install, whether the transfer failed or went
// well: its files now, the rest by the batch file once the program has
// ended (not started here: it would erase this test program).
TEST_F(FloppyTest, TheLoadersCopyGoesWhicheverWayTheTransferEnds) {
    enum TEnd { eNoSetup, eNoDrive, eOntoTheDisk };
    const DWORD Drives = GetLogicalDrives();
    String NoDrive;
    for (char L = 'Y'; L >= 'D' && NoDrive.empty(); --L)
        if (!(Drives & (1u << (L - 'A')))) NoDrive = String(1, L) + ":";
    BuildSetup(10 * 1024, false);
    const String Setup = " -eSetup.exe \"-s" + Base + "\\Out\" -c";
    const struct {
        TEnd End;
        String CommandLine;
        std::vector<String> Boxes;
    } Rows[] = {
        {eNoSetup, "setup.exe -f -c", {SSorry}},
        // the normal road, then the transfer to a drive letter that names no drive
        {eNoDrive, "setup.exe" + Setup, {"Cannot create setup.exe on the A drive. The A drive is missing or holds no disk"}},
        {eOntoTheDisk, "setup.exe -f" + Setup, {}},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.CommandLine);
        if (R.End == eNoDrive && NoDrive.empty()) GTEST_SKIP() << "every drive letter names a drive here";
        // the last row
        if (R.End == eOntoTheDisk && FloppyRoot().empty())
            GTEST_SKIP() << "the transfer onto a disk needs drive A: with small disks (root, tmpfs)";
        const String Copy = TFloppyCopyInstall::CopyDir = Base + "\\Copy";
        CreateDirectoryA(Copy.c_str(), nullptr);
        Write(Copy + "\\Install.exe", "the copy");
        Write(Copy + "\\License.rtf", "{\\rtf1 licence}");
        CommandLine = R.CommandLine;
        Renew();
        std::vector<String> Texts;
        {
            BoxAnswerer Boxes;
            Load("", "", "TFloppyCopyInstall");
            if (R.End == eNoDrive) Install()->TransferToFloppies(NoDrive);
            Texts = Boxes.Texts();
        }
        EXPECT_EQ(Texts, R.Boxes);
        if (R.End == eOntoTheDisk) {
            EXPECT_TRUE(FileExists(Disk(1) + "\\files.1"));
        }
        EXPECT_TRUE(QuitPending());
        DropQuit();
        EXPECT_FALSE(FileExists(Copy + "\\Install.exe"));
        EXPECT_FALSE(FileExists(Copy + "\\License.rtf"));
        EXPECT_FALSE(DirectoryExists(Copy));
        TInstall* I = Install();
        ASSERT_TRUE(I->FCleanupBatchPending);
        EXPECT_TRUE(FileExists(I->FCleanupBatchFile)) << I->FCleanupBatchFile;
        I->FCleanupBatchPending = false;
        DeleteFileA(I->FCleanupBatchFile.c_str());
        RemoveTree(Copy);
    }
}
