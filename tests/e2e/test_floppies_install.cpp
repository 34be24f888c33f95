// The sample setup copied onto 1440k floppies with "setup.exe *TODISK" and
// installed from them, as a user does it: drive A: is a set of small tmpfs
// disks that run-e2e.sh mounts (root only) and points the drive at, changed
// when the test asks for another disk; every disk prompt is answered through
// the window driver once the disk asked for is in. The results are read
// from outside the program: the disks, the installed files byte for byte,
// the shortcuts and the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "WinDriver.h"
#include "e2e_checks.h"
#include "e2e_support.h"
#include "sample_product.h"

using namespace windriver;
using namespace e2e;
using namespace sample;

namespace {

// The disks: DIR\d1, DIR\d2, ... and the request file DIR\want that the
// wrapper's watcher answers by pointing drive A: at that disk.
std::string FloppyRoot() {
    const std::string Root = Env("E2E_FLOPPY");
    if (Root.empty()) return "";
    const std::string R = WinPath(Root);
    return FileExists(R + "\\ready") ? R : "";
}
std::string Disk(int N) { return FloppyRoot() + "\\d" + std::to_string(N); }
int DiskCount() { return std::atoi(Env("E2E_FLOPPY_COUNT").c_str()); }

// Puts disk N into drive A: and waits, bounded, until it is there.
bool InsertDisk(int N) {
    const std::string Want = FloppyRoot() + "\\want";
    if (!WriteBytes(Want, std::to_string(N))) return false;
    return WaitUntil([&] { return !FileExists(Want); }, 10000);
}

int64_t FreeOn(const std::string& Dir) {
    ULARGE_INTEGER Free, Total, TotalFree;
    if (!GetDiskFreeSpaceExA((Dir + "\\").c_str(), &Free, &Total, &TotalFree)) return -1;
    return static_cast<int64_t>(Free.QuadPart);
}

// Answers the message boxes of every other process: a disk prompt ("Please
// insert disk N" of the transfer, "Please insert disk #N" of the install)
// with OK once disk N is in drive A: (or with Cancel, leaving the disk as
// it is, when Refuse), any other box with OK. Keeps the texts in the order
// shown.
class DiskChanger {
public:
    explicit DiskChanger(bool Refuse = false) : FRefuse(Refuse), FThread([this] { Run(); }) {}
    ~DiskChanger() {
        FStop = true;
        FThread.join();
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> L(FLock);
        return FTexts;
    }

private:
    struct Search {
        const std::set<HWND>* Seen;
        HWND Found;
    };
    static BOOL CALLBACK FindBox(HWND W, LPARAM P) {
        auto* S = reinterpret_cast<Search*>(P);
        DWORD Pid = 0;
        GetWindowThreadProcessId(W, &Pid);
        char Class[32] = {};
        GetClassNameA(W, Class, sizeof Class);
        if (Pid != GetCurrentProcessId() && IsWindowVisible(W) && !strcmp(Class, "#32770") &&
            GetDlgItem(W, 0xFFFF) && !S->Seen->count(W)) {
            S->Found = W;
            return FALSE;
        }
        return TRUE;
    }
    void Run() {
        std::set<HWND> Seen;
        while (!FStop) {
            Search S{&Seen, nullptr};
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&S));
            if (!S.Found) {
                Sleep(20);
                continue;
            }
            Seen.insert(S.Found);
            const std::string Text = GetText(GetDlgItem(S.Found, 0xFFFF));
            int N = 0;
            const bool Prompt = std::sscanf(Text.c_str(), "Please insert disk #%d", &N) == 1 ||
                                std::sscanf(Text.c_str(), "Please insert disk %d", &N) == 1;
            if (Prompt && !FRefuse) {
                if (!InsertDisk(N)) {
                    std::lock_guard<std::mutex> L(FLock);
                    FTexts.push_back("(disk " + std::to_string(N) + " could not be put in)");
                }
            }
            {
                std::lock_guard<std::mutex> L(FLock);
                FTexts.push_back(Text);
            }
            if (HWND B = FindControl(S.Found, Prompt && FRefuse ? "Cancel" : "OK", "Button", 2000)) Click(B);
            WaitWindowGone(S.Found, 5000);
        }
    }

    const bool FRefuse;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::vector<std::string> FTexts;
    std::thread FThread;
};

std::vector<std::string> Prompts(const char* Form, int From, int To) {
    std::vector<std::string> Out;
    char Buf[64];
    for (int N = From; N <= To; ++N) {
        std::snprintf(Buf, sizeof Buf, Form, N);
        Out.push_back(Buf);
    }
    return Out;
}

class Floppies : public ::testing::Test {
protected:
    void SetUp() override {
        Dist = WinPath(Env("E2E_DIST"));
        Tree = WinPath(Env("E2E_TREE"));
        if (Env("E2E_DIST").empty() || !FileExists(Dist + "\\setup.exe"))
            GTEST_SKIP() << "no distributables: run this program through run-e2e.sh";
        if (FloppyRoot().empty())
            GTEST_SKIP() << "no drive A: with changeable 1440k disks: run-e2e.sh mounts them (tmpfs) only as root";
        Clean();
        ASSERT_TRUE(InsertDisk(1));
    }
    void TearDown() override {
        EndAll();
        if (!FloppyRoot().empty()) InsertDisk(1);
        Clean();
    }
    void Clean() {
        EndAll();
        RemoveTree(Dest);
        RemoveTree(ProgramsMenu() + "\\" + Menu);
        RemoveTree(ProgramsMenu() + "\\Tovak Quillon 5");
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OBX");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.HLP");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.CNT");
    }
    void EndAll() {
        EndStarted(Started);
        EndProcesses({"setup.exe", "Install.exe"});
    }

    // Starts Exe in Folder as a user does, with Args; then the install
    // program that the loader started, or nullptr.
    HANDLE StartProgram(const std::string& Folder, const std::string& Args, DWORD* InstallPid) {
        DWORD LoaderPid = 0;
        HANDLE Loader = Start("\"" + Folder + "\\setup.exe\"" + Args, Folder, &LoaderPid);
        if (!Loader) return nullptr;
        Started.push_back(Loader);
        *InstallPid = FindChild(LoaderPid, "Install.exe", 30000);
        if (!*InstallPid) return nullptr;
        HANDLE H = OpenToWatch(*InstallPid);
        if (H) Started.push_back(H);
        return H;
    }


    // The transfer onto empty disks, as "setup.exe *TODISK" in the folder of
    // the distributables; the number of volumes written to Volumes (0 when
    // it failed) and the texts of the boxes to TransferBoxes. The disks keep
    // it for the install tests that follow (the install writes nothing to
    // them), so it runs once per test program unless Again.
    void Transfer(bool Again = false) {
        if (Volumes && !Again) return;
        Volumes = 0;
        TransferBoxes.clear();
        for (int N = 1; N <= DiskCount(); ++N)
            for (const std::string& F : FilesUnder(Disk(N))) DeleteFileA((Disk(N) + "\\" + F).c_str());
        ASSERT_TRUE(InsertDisk(1));
        DiskChanger Changer;
        DWORD Pid = 0;
        const std::set<std::string> TempBefore = FoldersOf(TempFolder());
        HANDLE Install = StartProgram(Dist, " *TODISK", &Pid);
        ASSERT_NE(Install, nullptr) << "the loader started no install program";
        const long Rc = WaitExit(Install, 300000);
        TransferBoxes = Changer.Texts();
        ASSERT_EQ(Rc, 0) << "the transfer did not end well; boxes: " << Join(TransferBoxes);
        // the loader's copy of the setup program goes, as after an install
        std::set<std::string> Left;
        EXPECT_TRUE(WaitUntil([&] {
            Left.clear();
            for (const std::string& F : FoldersOf(TempFolder()))
                if (!TempBefore.count(F)) Left.insert(F);
            return Left.empty();
        }, 15000)) << "the loader's temporary folder stays: " << (Left.empty() ? "" : *Left.begin());
        // disk 2 up to the last, then disk 1 again for the final headers
        const int V = int(TransferBoxes.size());
        std::vector<std::string> Want = Prompts("Please insert disk %d", 2, V);
        Want.push_back("Please insert disk 1");
        ASSERT_EQ(TransferBoxes, Want);
        Volumes = V;
        std::cout << "transfer: " << Volumes << " disks\n";
    }

    // Starts A:\setup.exe as a user does and walks the wizard with the
    // test's destination and start-menu folder up to the copy.
    void StartInstallFromDisk1(DiskChanger& Changer, DWORD* Pid, HANDLE* Install) {
        ASSERT_TRUE(InsertDisk(1));
        *Install = StartProgram("A:\\", "", Pid);
        ASSERT_NE(*Install, nullptr) << "the loader on disk 1 started no install program; boxes: "
                                     << Join(Changer.Texts());
        HWND W = FindTopWindow(kLicence, 30000, *Pid);
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Changer.Texts());
        ASSERT_TRUE(PressButton(W, "Accept >"));
        ASSERT_EQ(FindTopWindow(kDestination, 10000, *Pid), W);
        SetText(FindControlByClass(W, "Edit", 0), Dest);
        ASSERT_TRUE(PressButton(W, "Next >"));
        ASSERT_EQ(FindTopWindow(kStartMenu, 10000, *Pid), W);
        SetText(FindControlByClass(W, "Edit", 0), Menu);
        ASSERT_TRUE(PressButton(W, "Next >"));
    }

    static inline int Volumes = 0;
    static inline std::vector<std::string> TransferBoxes;
    std::string Dist, Tree;
    const std::string Dest = "C:\\E2E Apps\\Quillon from floppies";
    const std::string Menu = "Quillon E2E floppies";
    std::vector<HANDLE> Started;
};

// The transfer fills disk 1 with the loader, setup.1 and the start of
// files.1, and asks for the rest disk by disk; the volumes hold the archive.
TEST_F(Floppies, TransferFillsDiskOneAndAsksForTheRest) {
    const std::string Exe = Bytes(Dist + "\\setup.exe");
    const std::string Setup1 = Bytes(Dist + "\\setup.1");
    const std::string Files1 = Bytes(Dist + "\\files.1");
    const std::string Loader = Bytes(Env("E2E_LOADER").empty() ? "" : WinPath(Env("E2E_LOADER")));
    ASSERT_FALSE(Loader.empty()) << "the loader is not known (E2E_LOADER)";
    ASSERT_EQ(Exe.compare(0, Loader.size(), Loader), 0) << "setup.exe does not start with the loader";
    for (int N = 1; N <= DiskCount(); ++N)
        for (const std::string& F : FilesUnder(Disk(N))) DeleteFileA((Disk(N) + "\\" + F).c_str());
    const int64_t DiskSize = FreeOn(Disk(1));
    const int64_t Head = int64_t(Loader.size() + 56 + Setup1.size());
    ASSERT_LT(Head, DiskSize) << "the loader and setup.1 do not fit on one 1440k disk";
    ASSERT_GT(Head + int64_t(Files1.size()), DiskSize)
        << "files.1 would fit on disk 1: the test needs the larger product file";
    // the volumes this needs: disk 1's room after setup.exe and setup.1, then whole disks
    const int Needed = 1 + int((int64_t(Files1.size()) - (DiskSize - Head) + DiskSize - 1) / DiskSize);
    ASSERT_LE(Needed, DiskCount()) << "the wrapper mounted too few disks";

    ASSERT_NO_FATAL_FAILURE(Transfer(true));
    EXPECT_GE(Volumes, Needed);
    EXPECT_LE(Volumes, Needed + 1);
    // disk 1: the loader with a plain record, setup.1 whole, and the first
    // volume filling the rest of the disk
    const std::string OnDisk = Bytes(Disk(1) + "\\setup.exe");
    ASSERT_EQ(OnDisk.size(), Loader.size() + 56);
    EXPECT_TRUE(OnDisk.compare(0, Loader.size(), Loader) == 0);
    EXPECT_EQ(OnDisk.substr(Loader.size(), 16), std::string("\x0eNOTSELFEXTRACT\0", 16));
    EXPECT_TRUE(Bytes(Disk(1) + "\\setup.1") == Setup1) << "setup.1 on disk 1 is not the build's";
    size_t Total = 0;
    for (int N = 1; N <= Volumes; ++N) {
        const std::string V = "files." + std::to_string(N);
        EXPECT_EQ(FilesUnder(Disk(N)), N == 1 ? (std::set<std::string>{"setup.exe", "setup.1", V})
                                              : std::set<std::string>{V})
            << "disk " << N;
        Total += Bytes(Disk(N) + "\\" + V).size();
        if (N < Volumes) {
            EXPECT_LT(FreeOn(Disk(N)), 16 * 1024) << "disk " << N << " was not filled";
        }
    }
    // the volumes hold the whole archive (its header block written with the
    // spanned layout)
    EXPECT_GE(Total, Files1.size());
    EXPECT_LT(Total, Files1.size() + 64 * 1024);
    if (Volumes < DiskCount()) {
        EXPECT_EQ(FilesUnder(Disk(Volumes + 1)), std::set<std::string>{});
    }
}

// From the disks: the loader on disk 1 takes the install program out of
// setup.1 beside it, the install asks for each further volume of files.1
// through its new-disk prompt, and the product is installed as from the
// self-extracting setup.
TEST_F(Floppies, InstallFromTheDisks) {
    ASSERT_NO_FATAL_FAILURE(Transfer());
    {
        DiskChanger Changer;
        DWORD Pid = 0;
        HANDLE Install = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartInstallFromDisk1(Changer, &Pid, &Install));
        HWND Done = FindTopWindow(kGood, 300000, Pid);
        ASSERT_NE(Done, nullptr) << "no success page; boxes: " << Join(Changer.Texts());
        ASSERT_TRUE(PressButton(Done, "Finish"));
        EXPECT_EQ(WaitExit(Install, 60000), 0);
        // every further volume asked for once, in order
        EXPECT_EQ(Changer.Texts(), Prompts("Please insert disk #%d", 2, Volumes));
    }
    for (const auto& F : kFiles) {
        const std::string P = Dest + "\\" + F.Installed;
        ASSERT_TRUE(FileExists(P)) << P;
        EXPECT_TRUE(Bytes(P) == Bytes(Tree + "\\" + F.Source)) << P << " differs from its source";
    }
    EXPECT_EQ(FilesUnder(Dest).size(), std::size(kFiles)) << "more files than the project's";
    const std::string Links = ProgramsMenu() + "\\" + Menu;
    ExpectShortcuts(Links, Dest, kLinks, kProduct);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "DisplayName"), kProduct);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString"),
              "\"" + Dest + "\\Uninstall\\uninstall.exe\" " + kProduct);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.HLP"), Dest);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.CNT"), Dest);
    // the install wrote nothing to the disks
    EXPECT_EQ(FilesUnder(Disk(1)), (std::set<std::string>{"setup.exe", "setup.1", "files.1"}));
}

// Cancel at the install's first disk prompt ends the install: the
// failed-install page follows, and nothing shows as installed.
TEST_F(Floppies, CancelAtTheInstallsDiskPrompt) {
    ASSERT_NO_FATAL_FAILURE(Transfer());
    DiskChanger Changer(true);
    DWORD Pid = 0;
    HANDLE Install = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartInstallFromDisk1(Changer, &Pid, &Install));
    HWND Bad = FindTopWindow(kBad, 120000, Pid);
    ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Changer.Texts());
    EXPECT_EQ(FindTopWindow(kGood, 0, Pid), nullptr);
    ASSERT_TRUE(PressButton(Bad, "Finish"));
    EXPECT_EQ(WaitExit(Install, 60000), 2) << "the program does not end with the status of a Cancel";
    // asked once; the Cancel ends the install as the user's abort, with no
    // error about the archive
    EXPECT_EQ(Changer.Texts(), std::vector<std::string>{"Please insert disk #2"});
    EXPECT_FALSE(DirExists(ProgramsMenu() + "\\" + Menu)) << "shortcuts made after Cancel";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "DisplayName"), std::nullopt);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString"), std::nullopt);
    // the file that spans the disks is not there whole
    const std::string Big = Dest + "\\VQUILLON.NLM";
    EXPECT_FALSE(FileExists(Big) && Bytes(Big) == Bytes(Tree + "\\ADMIN\\quillon\\bin\\VQUILLON.NLM"));
}

}  // namespace
