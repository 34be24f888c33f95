// File-related objects fetch their archives through a net install location
// from a loopback HTTP server of the test's own: the checked copy is
// recorded, a cancelled or refused download leaves no copy behind.
#include "../archive/netlocation_servers.h"

#include <filesystem>

#include "cmp_TInstallContainerNet.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_THnwlRegistry.h"
#include "model_support.h"
#include "routines_Registry.h"
#include "routines_crypto.h"

using loopback::THttpReply;
using loopback::THttpServer;

namespace {

const char* const RecordKey = "\\Software\\model_test_netlocation_download";

String ReadFileText(const String& Path) {
    String S;
    if (FILE* F = std::fopen(Path.c_str(), "rb")) {
        char Buf[4096];
        size_t N;
        while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) S.append(Buf, N);
        std::fclose(F);
    }
    return S;
}

class NetDownload : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        DownloadAborted = false;
        InstallRegKey = RecordKey;
        NetArchiveDigests->Clear();
        Root = LoadProject("  object Install1: TTestInstall\n  end\n"
                           "  object model_netdl_dir: TInstallDirectory\n    Container = Install1\n  end\n"
                           "  object Web: TNetInstallLocation\n  end\n");
        Install = Find<TTestInstall>(Root, "Install1");
        Dir = Find<TInstallDirectory>(Root, "model_netdl_dir");
        Web = Find<TNetInstallLocation>(Root, "Web");
        Web->GetLoginInformation()->Hostname = Server.Host();
        Web->OnBeforeDownload = [this](TObject*) { Copies.push_back(Web->GetLocalFileName()); };
        Dir->OnDataReceived = [this](TObject* Sender, const String& Name, int Bytes, int Total, int Size,
                                     const void*) {
            EXPECT_EQ(Sender, Dir);
            Log().push_back(Name + " " + std::to_string(Bytes) + " " + std::to_string(Total) + " " +
                            std::to_string(Size));
            if (AbortAtBlock && ++Blocks == AbortAtBlock) DownloadAborted = true;
        };
    }
    void TearDown() override {
        if (Root) Root->Free();
        // The copies and the empty files that reserved their names.
        for (const String& C : Copies) {
            std::filesystem::remove(C.c_str());
            std::filesystem::remove(ChangeFileExt(C, ".tmp").c_str());
        }
        DownloadAborted = false;
        NetArchiveDigests->Clear();
        DeleteRegistryKeyTree(rrLocalMachine, RecordKey);
        InstallRegKey.clear();
    }
    void Offer(const String& Body, bool WithDigest = true) {
        Server.Reply("/model_netdl_dir.1", THttpReply{"200 OK", Body});
        if (WithDigest) NetArchiveDigests->Add("model_netdl_dir.1=" + DigestToHex(SHA1Digest(Body)));
    }
    String Recorded() { return ReadRegistryString(rrLocalMachine, Dir->LocalFileKey(), "LocalFile", ""); }

    THttpServer Server;
    TTestRoot* Root = nullptr;
    TTestInstall* Install = nullptr;
    TInstallDirectory* Dir = nullptr;
    TNetInstallLocation* Web = nullptr;
    int AbortAtBlock = 0, Blocks = 0;
    std::vector<String> Copies;   // local files of the downloads
};

}  // namespace

TEST_F(NetDownload, ACheckedCopyIsRecordedAndUsedAgain) {
    const String Body(20000, 'a');
    Offer(Body);
    for (TComponent* Own : {static_cast<TComponent*>(Web), static_cast<TComponent*>(nullptr)}) {
        SCOPED_TRACE(Own ? "own location" : "the install's location");
        DeleteRegistryKeyTree(rrLocalMachine, RecordKey);
        Dir->FLocalArchivePath.clear();
        Dir->SetNetLocation(Own);
        Install->SetNetLocation(Own ? nullptr : Web);
        Log().clear();
        Dir->DownloadArchive();
        const String Copy = Dir->FLocalArchivePath;
        EXPECT_EQ(ExtractFileExt(Copy), ".1");
        EXPECT_EQ(ReadFileText(Copy), Body);
        EXPECT_EQ(Recorded(), Copy);
        EXPECT_EQ(Log(), (std::vector<std::string>{"model_netdl_dir.1 8192 8192 20000",
                                                   "model_netdl_dir.1 8192 16384 20000",
                                                   "model_netdl_dir.1 3616 20000 20000"}));
        EXPECT_FALSE(Web->FProgressHook);   // the hook belongs to the download only
        // A later download takes the recorded copy without asking the server.
        const size_t Requests = Server.RequestLines().size();
        Dir->FLocalArchivePath.clear();
        Dir->DownloadArchive();
        EXPECT_EQ(Dir->FLocalArchivePath, Copy);
        EXPECT_EQ(Server.RequestLines().size(), Requests);
        std::filesystem::remove(Copy);
    }
}

TEST_F(NetDownload, ACancelledDownloadLeavesNoCopy) {
    Offer(String(30000, 'b'));
    Dir->SetNetLocation(Web);
    for (int At : {0, 2}) {   // 0: cancelled before the download starts
        SCOPED_TRACE(At);
        AbortAtBlock = At;
        Blocks = 0;
        DownloadAborted = At == 0;
        const size_t Before = Copies.size();
        EXPECT_THROW(Dir->DownloadArchive(), EAIUserAbort);
        ASSERT_EQ(Copies.size(), Before + 1);
        EXPECT_FALSE(FileExists(Copies.back()));
        EXPECT_EQ(Dir->FLocalArchivePath, "");
        EXPECT_EQ(Recorded(), "");
        EXPECT_FALSE(Web->FProgressHook);
        DownloadAborted = false;
    }
}

TEST_F(NetDownload, ACopyThatFailsItsCheckIsRefused) {
    struct Case {
        const char* Digests;
        const char* Why;
    };
    const String Body = "archive bytes";
    const Case Cases[] = {
        {"", "no digest"},
        {"other.1=0000000000000000000000000000000000000000", "digest of another archive"},
        {"model_netdl_dir.1=0000000000000000000000000000000000000000", "another digest"},
        {"model_netdl_dir.1=ABC", "a short digest"},
    };
    Offer(Body, false);
    Dir->SetNetLocation(Web);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        NetArchiveDigests->SetText(C.Digests);
        const size_t Before = Copies.size();
        EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
                  "model_netdl_dir could not install itself because its downloaded archive model_netdl_dir.1 does not "
                  "match the digest that the distribution gives for it");
        ASSERT_EQ(Copies.size(), Before + 1);
        EXPECT_FALSE(FileExists(Copies.back()));
        EXPECT_EQ(Dir->FLocalArchivePath, "");
        EXPECT_EQ(Recorded(), "");
    }
    // Digits compare without regard to case.
    NetArchiveDigests->SetText("MODEL_NETDL_DIR.1=" + LowerCase(DigestToHex(SHA1Digest(Body))));
    Dir->DownloadArchive();
    EXPECT_EQ(ReadFileText(Dir->FLocalArchivePath), Body);
    std::filesystem::remove(Dir->FLocalArchivePath);
}

TEST_F(NetDownload, FailuresBeforeAndDuringTheDownload) {
    // No location, an empty login on the object's own and on the install's location.
    EXPECT_EQ(MessageOf<Exception>([&] { Dir->DownloadArchive(); }),
              "Could not find a net install location for model_netdl_dir");
    Web->GetLoginInformation()->Hostname = "  ";
    Dir->SetNetLocation(Web);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because the TNetLocation component's properties, in the "
              "NetLocation property, have not been filled in");
    Dir->SetNetLocation(nullptr);
    Install->SetNetLocation(Web);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because the LoginInformation property of the TInstall "
              "component has not been properly filled in");
    // A failed download keeps its partial copy unrecorded; the location's error passes on.
    Web->GetLoginInformation()->Hostname = Server.Host();
    EXPECT_THROW(Dir->DownloadArchive(), ENIL_FileNotFound);
    EXPECT_TRUE(FileExists(Dir->FLocalArchivePath));
    EXPECT_EQ(Recorded(), "");
    EXPECT_FALSE(Web->FProgressHook);
    std::filesystem::remove(Dir->FLocalArchivePath);
}

TEST_F(NetDownload, NetRootFolderIsNamedAfterTheLocationsLogin) {
    EXPECT_THROW(Dir->NetRootFolder(), IEFileRel_NoNetLocation);
    Dir->SetNetLocation(Web);
    TLoginInformation* L = Web->GetLoginInformation();
    L->Hostname = "www.example.test";
    EXPECT_EQ(Dir->NetRootFolder(), "www.example.test\\HTTP Root directory");
    L->Protocol = ipFTP;
    L->Directory = "pub/setup";
    EXPECT_EQ(Dir->NetRootFolder(), "www.example.test\\pub-setup");
}
