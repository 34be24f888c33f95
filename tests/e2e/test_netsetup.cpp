// The sample product installed from net distributions, as a user installs
// it: setup.exe started in its own folder, the wizard worked through the
// window driver, the net archives fetched from an HTTP or FTP server that
// this program runs on a loopback address, and the results read from
// outside the program. run-e2e-net.sh builds a web distribution (every file
// over HTTP) and a traditional-net one (the program module and the readme
// over FTP, the rest in files.1) and starts this program in a Wine prefix of
// its own. The install checks what it fetches against the digests that came
// with setup.exe: an archive changed on the server is refused.
#include "../archive/netlocation_servers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <memory>

#include "WinDriver.h"
#include "e2e_support.h"
#include "sample_product.h"

using namespace windriver;
using namespace e2e;
using namespace sample;

namespace {

// Where each file of the project goes, below the destination, where the
// build took it from, below the sample tree, and whether the traditional-net
// build puts it into a net archive.
struct ProductFile {
    const char* Installed;
    const char* Source;
    bool NetInTraditionalNet;
};
const ProductFile kFiles[] = {
    {"VQUILLON.NLM", "ADMIN\\quillon\\bin\\VQUILLON.NLM", true},
    {"vquillon.exe", "ADMIN\\quillon\\bin\\vquillon.exe", false},
    {"Vquillon.312", "ADMIN\\quillon\\bin\\Vquillon.312", false},
    {"Readme.wri", "ADMIN\\quillon\\install\\data\\Readme.wri", true},
    {"VQUILLON.HLP", "ADMIN\\quillon\\bin\\VQUILLON.HLP", false},
    {"vquillon.GID", "ADMIN\\quillon\\bin\\vquillon.GID", false},
    {"vquillon.cnt", "ADMIN\\quillon\\bin\\vquillon.cnt", false},
    {"Uninstall\\uninstall.exe", "ADMIN\\quillon\\install\\data\\uninstall.exe", false},
};

// One of the two builds and the server that carries its net archives.
struct Variant {
    const char* Name;
    const char* TreeVariable;
    bool Ftp;
    bool Web;
};
const Variant kWebHttp = {"web over HTTP", "E2E_NET_WEB_TREE", false, true};
const Variant kNetFtp = {"traditional-net over FTP", "E2E_NET_TNET_TREE", true, false};

class NetSetup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // an install with its wizard outlives the servers' usual minute
        loopback::ServerLifetime = std::chrono::seconds(600);
    }

    void SetUp() override {
        Host = Env("E2E_NET_HOST");
        if (Host.empty() || Env(kWebHttp.TreeVariable).empty())
            GTEST_SKIP() << "no net distributions: run this program through run-e2e-net.sh";
        Clean();
        Dest = "C:\\E2E Net\\Quillon " + Name();
        MenuFolder = "Quillon E2E Net " + Name();
    }

    void TearDown() override {
        EndRun();
        Clean();
    }

    // Ends the processes of a run and the server that it fetched from.
    void EndRun() {
        EndAll();
        Http.reset();
        Ftp.reset();
    }

    std::string Name() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // What an earlier run left: installed files, shortcuts, the product's
    // registry entries, records, the loader's temporary folders and the
    // downloaded copies of the archives.
    void Clean() {
        EndAll();
        RemoveTree("C:\\E2E Net");
        RemoveTree(ProgramFiles() + "\\Tovak");
        for (const std::string& F : FoldersOf(ProgramsMenu()))
            if (F.rfind("Quillon E2E Net", 0) == 0 || F == "Tovak Quillon 5") RemoveTree(ProgramsMenu() + "\\" + F);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OBX");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.HLP");
        DeleteValue(HKEY_LOCAL_MACHINE, kHelpKey, "VQUILLON.CNT");
        RemoveKitTraces();
        for (const std::string& F : DownloadedCopies(true)) DeleteFileA((TempFolder() + "\\" + F).c_str());
    }

    // The archives' local copies in the temporary folder ("bat....1"), with
    // Reservations the empty files that reserved their names.
    static std::set<std::string> DownloadedCopies(bool Reservations = false) {
        std::set<std::string> Out;
        WIN32_FIND_DATAA D;
        HANDLE H = FindFirstFileA((TempFolder() + "\\bat*").c_str(), &D);
        if (H == INVALID_HANDLE_VALUE) return Out;
        do {
            const std::string N = D.cFileName;
            const std::string Ext = UpperCase(N.substr(N.find_last_of('.') == std::string::npos ? N.size() : N.find_last_of('.')));
            if (Ext == ".1" || (Reservations && Ext == ".TMP")) Out.insert(N);
        } while (FindNextFileA(H, &D));
        FindClose(H);
        return Out;
    }

    void EndAll() {
        EndStarted(Started);
        Install = nullptr;
        InstallPid = 0;
        EndProcesses({"setup.exe", "Install.exe"});
    }

    // --- the distribution and its server ---------------------------------
    std::string Tree(const Variant& V) const { return WinPath(Env(V.TreeVariable)); }
    std::string Dist(const Variant& V) const { return Tree(V) + "\\ADMIN\\quillon\\build"; }
    // The folder of the net archives and the file list, as the build laid it out.
    std::string NetRoot(const Variant& V) const {
        return Dist(V) + "\\" + Host + (V.Ftp ? "\\FTP Root directory" : "\\HTTP Root directory");
    }

    // The archives and the file list that the build put into the net root
    // folder, by name.
    std::map<std::string, std::string> Published(const Variant& V) const {
        std::map<std::string, std::string> Out;
        for (const std::string& F : FilesUnder(NetRoot(V))) Out[F] = Bytes(NetRoot(V) + "\\" + F);
        return Out;
    }

    // Serves Files from the server's root folder. Cut: the name of a file
    // whose transfer the server breaks off halfway (over HTTP with Stall:
    // falls silent there).
    void Serve(const Variant& V, const std::map<std::string, std::string>& Files, const std::string& Cut = "",
               bool Stall = false) {
        if (V.Ftp) {
            if (!Ftp) Ftp = std::make_unique<loopback::TFtpServer>(Host);
            ASSERT_TRUE(Ftp->Listening()) << "no FTP server on " << Host;
            for (const auto& [N, B] : Files) Ftp->File("/", N, loopback::TFtpFile{B, N == Cut ? int(B.size() / 2) : -1});
        } else {
            if (!Http) Http = std::make_unique<loopback::THttpServer>(Host);
            ASSERT_TRUE(Http->Listening()) << "no HTTP server on " << Host;
            for (const auto& [N, B] : Files) {
                loopback::THttpReply R{"200 OK", B};
                if (N == Cut) (Stall ? R.StallAfter : R.DropAfter) = int(B.size() / 2);
                Http->Reply("/" + N, R);
            }
        }
    }

    // --- the user's side ---------------------------------------------------
    HANDLE Keep(HANDLE H) {
        if (H) Started.push_back(H);
        return H;
    }

    bool FindInstall(DWORD TimeoutMs = 30000) {
        InstallPid = FindChild(LoaderPid, "Install.exe", TimeoutMs);
        if (!InstallPid) return false;
        Install = Keep(OpenToWatch(InstallPid));
        return Install != nullptr;
    }

    HWND Page(const char* Caption, DWORD TimeoutMs = 30000) { return FindTopWindow(Caption, TimeoutMs, InstallPid); }

    // The captions of the install program's visible windows, for a failure's message.
    struct TWindowWalk {
        DWORD Pid;
        std::string Out;
    };
    static BOOL CALLBACK OneWindow(HWND H, LPARAM P) {
        auto* W = reinterpret_cast<TWindowWalk*>(P);
        DWORD Pid = 0;
        GetWindowThreadProcessId(H, &Pid);
        char Caption[256] = "";
        if (Pid == W->Pid && IsWindowVisible(H) && GetWindowTextA(H, Caption, sizeof Caption) > 0)
            W->Out += std::string(W->Out.empty() ? "" : ", ") + "\"" + Caption + "\"";
        return TRUE;
    }
    std::string WindowsShown() const {
        TWindowWalk W{InstallPid, ""};
        EnumWindows(OneWindow, reinterpret_cast<LPARAM>(&W));
        return W.Out.empty() ? "none" : W.Out;
    }

    // Starts setup.exe of the variant from its folder and works through the
    // wizard up to Next on the start-menu page; Skipped when the program has
    // no install run.
    void StartAndWalk(const Variant& V, BoxWatcher& Boxes, bool& Skipped) {
        Skipped = false;
        InstallPid = 0;
        ASSERT_NE(Keep(Start("\"" + Dist(V) + "\\setup.exe\"", Dist(V), &LoaderPid)), nullptr);
        ASSERT_TRUE(FindInstall()) << "the loader started no install program";
        Boxes.SetPid(InstallPid);
        HWND W = nullptr, Bad = nullptr;
        WaitUntil([&] {
            W = Page(kLicence, 0);
            Bad = Page(kBad, 0);
            for (const std::string& T : Boxes.Texts())
                if (T.find(kNotYet) != std::string::npos) Skipped = true;
            return W != nullptr || Bad != nullptr || Skipped;
        }, 60000);
        if (Skipped) return;
        if (Bad) {   // failed before the wizard: the reason follows the page
            PressButton(Bad, "Finish");
            Boxes.WaitFor(1, 20000);
            FAIL() << "the install failed before the wizard; boxes: " << Join(Boxes.Texts());
        }
        ASSERT_NE(W, nullptr) << "no licence page; boxes: " << Join(Boxes.Texts());
        ASSERT_TRUE(PressButton(W, "Accept >"));
        ASSERT_EQ(Page(kDestination, 10000), W);
        HWND Edit = FindControlByClass(W, "Edit", 0);
        ASSERT_NE(Edit, nullptr);
        SetText(Edit, Dest);
        Settle(W);
        ASSERT_TRUE(PressButton(W, "Next >"));
        ASSERT_EQ(Page(kStartMenu, 10000), W);
        Edit = FindControlByClass(W, "Edit", 0);
        ASSERT_NE(Edit, nullptr);
        SetText(Edit, MenuFolder);
        Settle(W);
        ASSERT_TRUE(PressButton(W, "Next >"));
    }

    // A whole install that succeeds, to the end of the program.
    void InstallAll(const Variant& V) {
        BoxWatcher Boxes;
        bool Skipped = false;
        ASSERT_NO_FATAL_FAILURE(StartAndWalk(V, Boxes, Skipped));
        if (Skipped) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
        HWND Done = nullptr, Bad = nullptr;
        WaitUntil([&] {
            Done = Page(kGood, 0);
            Bad = Page(kBad, 0);
            return Done || Bad;
        }, 120000);
        if (Bad) {   // the reason follows the page
            PressButton(Bad, "Finish");
            Boxes.WaitFor(1, 20000);
            FAIL() << "the install failed; boxes: " << Join(Boxes.Texts());
        }
        ASSERT_NE(Done, nullptr) << "no success page; boxes: " << Join(Boxes.Texts()) << "; windows: " << WindowsShown();
        ASSERT_TRUE(PressButton(Done, "Finish"));
        EXPECT_EQ(WaitExit(Install, 60000), 0);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{});
    }

    // An install that fails: the failed-install page, then the box with the
    // reason, which is returned.
    std::string InstallFails(const Variant& V) {
        BoxWatcher Boxes;
        bool Skipped = false;
        StartAndWalk(V, Boxes, Skipped);
        if (Skipped || ::testing::Test::HasFatalFailure()) return "";
        HWND Bad = Page(kBad, 120000);
        EXPECT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts()) << "; windows: "
                                << WindowsShown();
        if (!Bad) return "";
        EXPECT_EQ(Page(kGood, 0), nullptr);
        EXPECT_TRUE(PressButton(Bad, "Finish"));
        EXPECT_TRUE(Boxes.WaitFor(1, 20000)) << "no message box with the reason";
        EXPECT_EQ(WaitExit(Install, 30000), 1) << "the program does not end with the status of a failed install";
        const std::vector<std::string> Texts = Boxes.Texts();
        return Texts.empty() ? "" : Texts[0];
    }

    // The copies that the per-setup record names ("LocalFile" of each
    // downloaded object), by file name.
    static std::set<std::string> RecordedCopies() {
        std::set<std::string> Out;
        for (const std::string& R : SubKeys(HKEY_LOCAL_MACHINE, kRecords))
            for (const std::string& O : SubKeys(HKEY_LOCAL_MACHINE, kRecords + "\\" + R))
                if (auto L = RegString(HKEY_LOCAL_MACHINE, kRecords + "\\" + R + "\\" + O, "LocalFile"))
                    Out.insert(L->substr(L->find_last_of('\\') + 1));
        return Out;
    }

    std::string Source(const Variant& V, const ProductFile& F) const { return Tree(V) + "\\" + F.Source; }

    void ExpectInstalled(const Variant& V) {
        for (const ProductFile& F : kFiles) {
            const std::string P = Dest + "\\" + F.Installed;
            ASSERT_TRUE(FileExists(P)) << P;
            EXPECT_TRUE(Bytes(P) == Bytes(Source(V, F))) << P << " differs from " << Source(V, F);
        }
        EXPECT_EQ(FilesUnder(Dest).size(), std::size(kFiles)) << "more files than the project's";
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
        EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, kRecords), std::vector<std::string>{}) << "the record stays";
        EXPECT_EQ(DownloadedCopies(true), std::set<std::string>{}) << "downloaded copies or empty files stay";
    }

    // Files of the directory "Directory" (all but the uninstall program),
    // which come from its net archive in the web build.
    void ExpectNoneOfTheArchive(const Variant& V) {
        for (const ProductFile& F : kFiles) {
            if (std::string(F.Installed) == "Uninstall\\uninstall.exe") continue;
            if (!V.Web && !F.NetInTraditionalNet) continue;
            EXPECT_FALSE(FileExists(Dest + "\\" + F.Installed)) << F.Installed << " is installed from a refused archive";
        }
    }

    std::string Host, Dest, MenuFolder;
    std::unique_ptr<loopback::THttpServer> Http;
    std::unique_ptr<loopback::TFtpServer> Ftp;
    std::vector<HANDLE> Started;
    DWORD LoaderPid = 0, InstallPid = 0;
    HANDLE Install = nullptr;
};

}  // namespace

// 1. Each build installs from its server, every file byte for byte; the
// files came over the net (the server was asked for the archives).
TEST_F(NetSetup, InstallsFromTheServer) {
    for (const Variant* V : {&kWebHttp, &kNetFtp}) {
        SCOPED_TRACE(V->Name);
        Clean();
        const std::map<std::string, std::string> Files = Published(*V);
        ASSERT_TRUE(Files.count("filelist.lst")) << "no file list in " << NetRoot(*V);
        ASSERT_TRUE(Files.count("Directory.1")) << "no net archive of the directory in " << NetRoot(*V);
        ASSERT_NO_FATAL_FAILURE(Serve(*V, Files));
        ASSERT_NO_FATAL_FAILURE(InstallAll(*V));
        ExpectInstalled(*V);
        if (V->Ftp) {
            bool Fetched = false;
            for (const std::string& C : Ftp->Commands()) Fetched = Fetched || C == "RETR Directory.1";
            EXPECT_TRUE(Fetched) << "the archive did not come over FTP";
        } else {
            bool Fetched = false;
            for (const std::string& L : Http->RequestLines()) Fetched = Fetched || L.rfind("GET /Directory.1 ", 0) == 0;
            EXPECT_TRUE(Fetched) << "the archive did not come over HTTP";
        }
        EndRun();
    }
}

// 2. An archive changed on the server after the build is refused: the
// failed-install page, the message naming the object, nothing of the
// archive installed, no copy of it kept.
TEST_F(NetSetup, AnArchiveChangedOnTheServerIsRefused) {
    for (const Variant* V : {&kWebHttp, &kNetFtp}) {
        SCOPED_TRACE(V->Name);
        Clean();
        std::map<std::string, std::string> Files = Published(*V);
        ASSERT_TRUE(Files.count("Directory.1"));
        std::string& Archive = Files["Directory.1"];
        Archive[Archive.size() / 2] = static_cast<char>(Archive[Archive.size() / 2] ^ 0x5A);
        ASSERT_NO_FATAL_FAILURE(Serve(*V, Files));
        const std::string Why = InstallFails(*V);
        if (::testing::Test::HasFatalFailure() || IsSkipped()) return;
        EXPECT_NE(Why.find("Directory could not install itself because its downloaded archive Directory.1 does not "
                           "match the digest that the distribution gives for it"),
                  std::string::npos)
            << Why;
        ExpectNoneOfTheArchive(*V);
        // what stays was checked and is recorded for the next run; the refused copy is gone
        EXPECT_EQ(DownloadedCopies(), RecordedCopies());
        EndRun();
    }
}

// 3. The server breaks off in the middle of the large archive: the failed-
// install page with the net error, no partial copy; a second run, with the
// server whole again, completes.
TEST_F(NetSetup, ABrokenTransferFailsAndASecondRunCompletes) {
    for (const Variant* V : {&kWebHttp, &kNetFtp}) {
        SCOPED_TRACE(V->Name);
        Clean();
        const std::map<std::string, std::string> Files = Published(*V);
        ASSERT_NO_FATAL_FAILURE(Serve(*V, Files, "Directory.1"));
        const std::string Why = InstallFails(*V);
        if (::testing::Test::HasFatalFailure() || IsSkipped()) return;
        // Over HTTP the cut shows as the net error; WinInet takes the FTP data
        // connection's end for the end of the file, and the check refuses
        // the short copy.
        const bool NetError = Why.find("Could not read from file Directory.1 on the server") != std::string::npos &&
                              Why.find("Server " + Host) != std::string::npos;
        const bool Refused = Why.find("Directory could not install itself because its downloaded archive Directory.1 "
                                      "does not match the digest") != std::string::npos;
        if (V->Ftp) {
            EXPECT_TRUE(NetError || Refused) << Why;
        } else {
            EXPECT_TRUE(NetError) << "no net error: " << Why;
        }
        ExpectNoneOfTheArchive(*V);
        EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, kRecords).size(), 1u) << "the record is removed after a failure";
        EXPECT_EQ(DownloadedCopies(), RecordedCopies()) << "a partial copy stays";

        ASSERT_NO_FATAL_FAILURE(Serve(*V, Files));
        InstallAll(*V);
        if (V->Ftp) for (const std::string& C : Ftp->Commands()) std::cout << "ftp: " << C << "\n";
        ASSERT_FALSE(HasFatalFailure());
        ExpectInstalled(*V);
        EndRun();
    }
}

// 4. A copy that a failed run kept and that was changed before the next
// run (another build's archive of the same name, here bytes changed) is
// not used: the next run fetches the archive again, installs the right
// bytes and leaves neither copies nor the empty files that reserve names.
TEST_F(NetSetup, AKeptCopyThatWasChangedIsFetchedAgain) {
    const Variant& V = kWebHttp;
    Clean();
    std::map<std::string, std::string> Files = Published(V);
    ASSERT_TRUE(Files.count("Directory.1") && Files.count("idMiscellaneous.1"));
    // The first run fails on one archive after the other is kept.
    std::string Missing;
    for (const char* Name : {"idMiscellaneous.1", "Directory.1"}) {
        SCOPED_TRACE(Name);
        std::map<std::string, std::string> Partial = Files;
        Partial.erase(Name);
        ASSERT_NO_FATAL_FAILURE(Serve(V, Partial));
        Http->Reply(std::string("/") + Name, loopback::THttpReply{"404 Not Found", "404 Not Found"});
        const std::string Why = InstallFails(V);
        if (::testing::Test::HasFatalFailure() || IsSkipped()) return;
        EXPECT_NE(Why.find(std::string("Could not find the file ") + Name + " on the server"), std::string::npos) << Why;
        EndRun();
        if (!RecordedCopies().empty()) {
            Missing = Name;
            break;
        }
        Clean();
    }
    ASSERT_FALSE(Missing.empty()) << "no run kept a copy";
    const std::set<std::string> Kept = RecordedCopies();
    EXPECT_EQ(DownloadedCopies(true), Kept) << "a failed run leaves more than its checked copies";
    for (const std::string& C : Kept) {
        const std::string P = TempFolder() + "\\" + C;
        std::string B = Bytes(P);
        ASSERT_FALSE(B.empty());
        B[B.size() / 2] = static_cast<char>(B[B.size() / 2] ^ 0x5A);
        FILE* F = std::fopen(P.c_str(), "wb");
        ASSERT_NE(F, nullptr);
        std::fwrite(B.data(), 1, B.size(), F);
        std::fclose(F);
    }
    ASSERT_NO_FATAL_FAILURE(Serve(V, Files));
    ASSERT_NO_FATAL_FAILURE(InstallAll(V));
    ExpectInstalled(V);
    size_t Asked = 0;
    for (const std::string& L : Http->RequestLines())
        for (const auto& [N, B] : Files)
            if (N != Missing && N != "filelist.lst" && L.rfind("GET /" + N + " ", 0) == 0) ++Asked;
    EXPECT_EQ(Asked, Kept.size()) << "the changed copy was used";
}

// 5. The server falls silent in the middle of the large archive while the
// copy form shows its progress: Cancel ends the install at once as a
// cancel (the failed-install page without a message), not when the wait
// of 30 s is over; the record and every copy are gone.
TEST_F(NetSetup, CancelDuringAStalledTransferActsAtOnce) {
    const Variant& V = kWebHttp;
    Clean();
    struct TStallLimit {
        std::chrono::seconds Saved = loopback::StallLimit;
        ~TStallLimit() { loopback::StallLimit = Saved; }
    } Limit;
    loopback::StallLimit = std::chrono::seconds(60);   // longer than the install's wait
    ASSERT_NO_FATAL_FAILURE(Serve(V, Published(V), "Directory.1", true));
    BoxWatcher Boxes;
    bool Skipped = false;
    ASSERT_NO_FATAL_FAILURE(StartAndWalk(V, Boxes, Skipped));
    if (Skipped) GTEST_SKIP() << "the program has no install run yet (\"" << kNotYet << "\")";
    HWND Copy = Page("Copying installation files", 30000);
    ASSERT_NE(Copy, nullptr) << "no copy form; windows: " << WindowsShown();
    // The transfer has stopped: a moment of silence, then Cancel.
    Sleep(1500);
    HWND Cancel = FindControl(Copy, "Cancel", "Button");
    ASSERT_NE(Cancel, nullptr);
    const DWORD Pressed = GetTickCount();
    Click(Cancel);
    HWND Bad = Page(kBad, 20000);
    const DWORD Took = GetTickCount() - Pressed;
    ASSERT_NE(Bad, nullptr) << "no failed-install page; boxes: " << Join(Boxes.Texts()) << "; windows: "
                            << WindowsShown();
    std::cout << "failed-install page " << Took << " ms after Cancel\n";
    EXPECT_LT(Took, 5000u) << "the Cancel waited for the server";
    ASSERT_TRUE(PressButton(Bad, "Finish"));
    EXPECT_EQ(WaitExit(Install, 30000), 2) << "the program does not end with the status of a Cancel";
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{}) << "a failure, not a cancel";
    ExpectNoneOfTheArchive(V);
    EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, kRecords), std::vector<std::string>{}) << "the record stays after Cancel";
    EXPECT_EQ(DownloadedCopies(true), std::set<std::string>{}) << "copies or empty files stay";
}
