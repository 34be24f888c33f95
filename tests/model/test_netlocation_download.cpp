// File-related objects fetch their archives through a net install location
// from a loopback HTTP server of the test's own: the checked copy is
// recorded, a cancelled, failed or refused download leaves no copy behind,
// and the digests come from the list beside the program.
#include "../archive/netlocation_servers.h"

#include <filesystem>

#include "Forms.h"
#include "cmp_TInstallContainerNet.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_THnwlRegistry.h"
#include "model_support.h"
#include "routines_Registry.h"
#include "routines_API.h"
#include "routines_Strings.h"
#include "routines_crypto.h"
#include "uNetDigestList.h"

using loopback::THttpReply;
using loopback::THttpServer;

namespace {

// The tests' own key. InstallRegKey is set to it, so the records of the copies land below it and
// deleting this one tree removes them.
const char* const RecordKey = "\\Software\\model_test_netlocation_download";

// Reads in binary mode, so bytes compare exactly. A file that can't be opened gives an empty
// string, the same as an empty file; callers compare with a body that isn't empty.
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

// Loads a small project with an install, a directory object and a net location whose host is the
// loopback server. Neither the object nor the install refers to the location yet; each test links
// them as it needs. The download's state lives in globals, which SetUp and TearDown reset around
// each test.
class NetDownload : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        DownloadAborted = false;
        InstallRegKey = RecordKey;
        NetArchiveDigests->Clear();
        NetArchiveDigestsRead = true;   // filled by the tests themselves unless they read the list
        Root = LoadProject("  object Install1: TTestInstall\n  end\n"
                           "  object model_netdl_dir: TInstallDirectory\n    Container = Install1\n  end\n"
                           "  object Web: TNetInstallLocation\n  end\n");
        Install = Find<TTestInstall>(Root, "Install1");
        Dir = Find<TInstallDirectory>(Root, "model_netdl_dir");
        Web = Find<TNetInstallLocation>(Root, "Web");
        // Server is a member and so is constructed before SetUp runs; its host is known here.
        Web->GetLoginInformation()->Hostname = Server.Host();
        // Notes the local file name before the transfer. After a failure FLocalArchivePath is
        // empty, so this is how a test learns which file must be gone, and how TearDown finds what
        // to delete.
        Web->OnBeforeDownload = [this](TObject*) { Copies.push_back(Web->GetLocalFileName()); };
        // Logs one line for a received block: archive name, bytes in the block, bytes so far, full
        // size.
        Dir->OnDataReceived = [this](TObject* Sender, const String& Name, int Bytes, int Total, int Size,
                                     const void*) {
            EXPECT_EQ(Sender, Dir);
            Log().push_back(Name + " " + std::to_string(Bytes) + " " + std::to_string(Total) + " " +
                            std::to_string(Size));
            // With AbortAtBlock at 0 the blocks aren't even counted. Otherwise the flag is raised
            // when the block of that number arrives, so 2 cancels during the second block.
            if (AbortAtBlock && ++Blocks == AbortAtBlock) DownloadAborted = true;
        };
    }
    void TearDown() override {
        // Root is null if loading the project failed in SetUp, and TearDown runs even then if
        // SetUp stopped at a fatal assertion.
        if (Root) Root->Free();
        // The copies and the empty files that reserved their names.
        for (const String& C : Copies) {
            // Many of these files are already gone, which is the point of several tests; remove()
            // just returns false for a missing file.
            std::filesystem::remove(C.c_str());
            std::filesystem::remove(ChangeFileExt(C, ".tmp").c_str());
        }
        DownloadAborted = false;
        NetArchiveDigests->Clear();
        NetArchiveDigestsRead = false;
        DeleteRegistryKeyTree(rrLocalMachine, RecordKey);
        InstallRegKey.clear();
    }
    // Serves Body under the archive's name. Pass false for WithDigest when the test supplies the
    // digests itself, through the string list or a list file.
    void Offer(const String& Body, bool WithDigest = true) {
        Server.Reply("/model_netdl_dir.1", THttpReply{"200 OK", Body});
        if (WithDigest) NetArchiveDigests->Add("model_netdl_dir.1=" + DigestToHex(SHA1Digest(Body)));
    }
    // The path recorded for the archive, or "" when there is no record; the tests rely on "" to
    // show that nothing was recorded.
    String Recorded() { return ReadRegistryString(rrLocalMachine, Dir->LocalFileKey(), "LocalFile", ""); }

    THttpServer Server;
    // TearDown frees Root alone. Install, Dir and Web are found in its tree and must not be used
    // after that.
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
    // The casts give both elements one type, without which the loop's list could not be deduced.
    // The first pass sets the location on the object, the second only on the install, where the
    // object must find it.
    for (TComponent* Own : {static_cast<TComponent*>(Web), static_cast<TComponent*>(nullptr)}) {
        SCOPED_TRACE(Own ? "own location" : "the install's location");
        // Without dropping both the record and the path, the second pass would take the first
        // pass's copy and download nothing.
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
        // 20000 bytes arrive as 8192 + 8192 + 3616, and the running total ends at the full size.
        EXPECT_EQ(Log(), (std::vector<std::string>{"model_netdl_dir.1 8192 8192 20000",
                                                   "model_netdl_dir.1 8192 16384 20000",
                                                   "model_netdl_dir.1 3616 20000 20000"}));
        EXPECT_FALSE(Web->FProgressHook);   // the hook belongs to the download only
        // A later download takes the recorded copy without asking the server.
        const size_t Requests = Server.RequestLines().size();
        // With the path in memory cleared, the registry record is all that still leads to the
        // copy.
        Dir->FLocalArchivePath.clear();
        Dir->DownloadArchive();
        EXPECT_EQ(Dir->FLocalArchivePath, Copy);
        EXPECT_EQ(Server.RequestLines().size(), Requests);
        std::filesystem::remove(Copy);
    }
}

// A copy recorded by an earlier start is used only while its digest holds:
// one that was changed or replaced since (another build's archive of the
// same name, say) is deleted and the archive fetched again; none leaves an
// empty file beside it.
TEST_F(NetDownload, ARecordedCopyIsCheckedEachTimeItIsUsed) {
    const String Body(20000, 'r');
    Offer(Body);
    Dir->SetNetLocation(Web);
    Dir->DownloadArchive();
    const String First = Dir->FLocalArchivePath;
    ASSERT_EQ(Recorded(), First);
    EXPECT_FALSE(FileExists(ChangeFileExt(First, ".tmp"))) << "an empty file reserves the copy's name";
    struct Case {
        const char* Why;
        String Content;
    };
    const Case Cases[] = {
        {"another build's archive", String(20000, 'o')},
        {"one byte changed", String(9999, 'r') + "R" + String(10000, 'r')},
        {"cut short", String(12000, 'r')},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        const String Kept = Recorded();
        ASSERT_TRUE(FileExists(Kept));
        {
            FILE* F = std::fopen(Kept.c_str(), "wb");
            ASSERT_TRUE(F);
            std::fwrite(C.Content.data(), 1, C.Content.size(), F);
            std::fclose(F);
        }
        // A new start: the object knows only the record.
        Dir->FLocalArchivePath.clear();
        Dir->FCheckedArchivePath.clear();
        const size_t Requests = Server.RequestLines().size();
        Dir->DownloadArchive();
        EXPECT_EQ(Server.RequestLines().size(), Requests + 1) << "the changed copy was used";
        EXPECT_FALSE(FileExists(Kept));
        EXPECT_EQ(ReadFileText(Dir->FLocalArchivePath), Body);
        EXPECT_EQ(Recorded(), Dir->FLocalArchivePath);
        EXPECT_FALSE(FileExists(ChangeFileExt(Dir->FLocalArchivePath, ".tmp")));
    }
    // Within one run a copy is checked once.
    const size_t Requests = Server.RequestLines().size();
    Dir->DownloadArchive();
    EXPECT_EQ(Server.RequestLines().size(), Requests);
    std::filesystem::remove(Dir->FLocalArchivePath.c_str());
}

// A copy that fails its check while the server cannot give the archive: the
// copy is gone, its record counts no more, and the server's error passes on.
TEST_F(NetDownload, ARefusedRecordedCopyIsNotKeptWhenTheServerFails) {
    Server.Reply("/model_netdl_dir.1", THttpReply{"404 Not Found", "404 Not Found"});
    NetArchiveDigests->Add("model_netdl_dir.1=" + DigestToHex(SHA1Digest("the archive")));
    const String Copy = ChangeFileExt(CreateTempFileName(true), ".1");
    Copies.push_back(Copy);
    {
        FILE* F = std::fopen(Copy.c_str(), "wb");
        ASSERT_TRUE(F);
        std::fputs("not the archive", F);
        std::fclose(F);
    }
    Dir->SetNetLocation(Web);
    Dir->StoreLocalFile(Copy);
    EXPECT_THROW(Dir->DownloadArchive(), ENIL_FileNotFound);
    EXPECT_FALSE(FileExists(Copy));
    EXPECT_FALSE(FileExists(ChangeFileExt(Copy, ".tmp"))) << "the reservation of an earlier run stays";
    EXPECT_FALSE(Dir->IsArchiveAvailable());
    EXPECT_EQ(Dir->FLocalArchivePath, "");
}

TEST_F(NetDownload, ACancelledDownloadLeavesNoCopy) {
    // At 8192 bytes a block this body takes four blocks, so cancelling at the second one leaves a
    // partial file of the kind that must be deleted.
    Offer(String(30000, 'b'));
    Dir->SetNetLocation(Web);
    for (int At : {0, 2}) {   // 0: cancelled before the download starts
        SCOPED_TRACE(At);
        AbortAtBlock = At;
        Blocks = 0;
        // For 0 the block counter is off, so the flag itself is raised beforehand.
        DownloadAborted = At == 0;
        const size_t Before = Copies.size();
        EXPECT_THROW(Dir->DownloadArchive(), EAIUserAbort);
        // The file name is chosen, and the hook called, even when the cancel came before the
        // start; hence one more entry in both passes.
        ASSERT_EQ(Copies.size(), Before + 1);
        EXPECT_FALSE(FileExists(Copies.back()));
        EXPECT_EQ(Dir->FLocalArchivePath, "");
        EXPECT_EQ(Recorded(), "");
        EXPECT_FALSE(Web->FProgressHook);
        DownloadAborted = false;
    }
}

TEST_F(NetDownload, ACopyThatFailsItsCheckIsRefused) {
    const String Mismatch =
        "model_netdl_dir could not install itself because its downloaded archive model_netdl_dir.1 does not match the "
        "digest that the distribution gives for it";
    const String NoDigest =
        "model_netdl_dir could not install itself because the distribution gives no digest for its downloaded archive "
        "model_netdl_dir.1";
    struct Case {
        const char* Digests;
        // Refers to one of the two strings above, which must outlive the table.
        const String& Message;
        const char* Why;
    };
    const String Body = "archive bytes";
    // An entry for another archive counts as no digest at all, while an unusable value under the
    // right name counts as a mismatch.
    const Case Cases[] = {
        {"", NoDigest, "no digest"},
        {"other.1=0000000000000000000000000000000000000000", NoDigest, "digest of another archive"},
        {"model_netdl_dir.1=0000000000000000000000000000000000000000", Mismatch, "another digest"},
        {"model_netdl_dir.1=ABC", Mismatch, "a short digest"},
    };
    Offer(Body, false);
    Dir->SetNetLocation(Web);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        // Replaces the whole list, so no entry of an earlier case remains.
        NetArchiveDigests->SetText(C.Digests);
        const size_t Before = Copies.size();
        EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }), C.Message);
        // The download did start: the refusal comes from the check of the fetched copy, which is
        // then deleted.
        ASSERT_EQ(Copies.size(), Before + 1);
        EXPECT_FALSE(FileExists(Copies.back()));
        EXPECT_EQ(Dir->FLocalArchivePath, "");
        EXPECT_EQ(Recorded(), "");
    }
    // Digits compare without regard to case.
    NetArchiveDigests->SetText("MODEL_NETDL_DIR.1=" + LowerCase(DigestToHex(SHA1Digest(Body))));
    // The entry's name is in upper case too, so the lookup of the archive must ignore case as
    // well.
    Dir->DownloadArchive();
    EXPECT_EQ(ReadFileText(Dir->FLocalArchivePath), Body);
    std::filesystem::remove(Dir->FLocalArchivePath);
}

// SetUp links no location, so the first call finds none. The later messages differ by where the
// location was found, on the object or on the install.
TEST_F(NetDownload, FailuresBeforeAndDuringTheDownload) {
    // No location, an empty login on the object's own and on the install's location.
    EXPECT_EQ(MessageOf<Exception>([&] { Dir->DownloadArchive(); }),
              "Could not find a net install location for model_netdl_dir");
    // A host name of blanks alone counts as not filled in.
    Web->GetLoginInformation()->Hostname = "  ";
    Dir->SetNetLocation(Web);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because the TNetLocation component's properties, in the "
              "NetLocation property, have not been filled in");
    // The object's own location has to go first, so that the one on the install is used.
    Dir->SetNetLocation(nullptr);
    Install->SetNetLocation(Web);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because the LoginInformation property of the TInstall "
              "component has not been properly filled in");
}

// A download that ends in an error leaves neither its partial copy nor the
// file that reserved its name, and no record; the location's error passes on
// (a transfer cut short without an error fails its check instead).
TEST_F(NetDownload, AFailedDownloadLeavesNoCopy) {
    const String Body(30000, 'c');
    // The digest is that of the whole body, so a copy cut short can't match it.
    NetArchiveDigests->Add("model_netdl_dir.1=" + DigestToHex(SHA1Digest(Body)));
    Dir->SetNetLocation(Web);
    const struct {
        THttpReply Reply;
        const char* Why;
    } Cases[] = {
        {THttpReply{"404 Not Found", "404 Not Found"}, "the server lacks the archive"},
        {THttpReply{"200 OK", Body, true, 10000, false, true}, "the connection is reset mid-transfer"},
        {THttpReply{"200 OK", Body, true, 10000, false, false}, "the server closes mid-transfer"},
        {THttpReply{"200 OK", Body, true, -1, true}, "the connection is reset at once"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Why);
        Server.Reply("/model_netdl_dir.1", C.Reply);
        const size_t Before = Copies.size();
        // Two outcomes are allowed, so MessageOf with its single type won't do: either the digest
        // check refuses a short copy, or the location raises its own error.
        try {
            Dir->DownloadArchive();
            // Records the failure without leaving the test, so the checks below still run for this
            // case.
            ADD_FAILURE() << "the download succeeded";
        } catch (IEFileRelated& E) {
            EXPECT_EQ(E.Message, "model_netdl_dir could not install itself because its downloaded archive "
                                 "model_netdl_dir.1 does not match the digest that the distribution gives for it");
        } catch (Exception& E) {
            // An exception of another kind fails the test and shows its message.
            EXPECT_NE(dynamic_cast<ENIL*>(&E), nullptr) << E.Message;
        }
        ASSERT_EQ(Copies.size(), Before + 1);
        EXPECT_FALSE(FileExists(Copies.back()));
        // The file that reserves the name has the copy's name with the extension ".tmp".
        EXPECT_FALSE(FileExists(ChangeFileExt(Copies.back(), ".tmp")));
        EXPECT_EQ(Dir->FLocalArchivePath, "");
        EXPECT_FALSE(Dir->IsArchiveAvailable());
        EXPECT_EQ(Recorded(), "");
        EXPECT_FALSE(Web->FProgressHook);
    }
    // The server is back: the next download gets the archive.
    Offer(Body, false);
    // The digest added at the start still holds, which is why the offer adds none. Had a failed
    // attempt left a record or a path, this call could take that instead of downloading.
    Dir->DownloadArchive();
    EXPECT_EQ(ReadFileText(Dir->FLocalArchivePath), Body);
    EXPECT_EQ(Recorded(), Dir->FLocalArchivePath);
    std::filesystem::remove(Dir->FLocalArchivePath);
}

// The digests that the build put beside the program (the loader takes the
// list out of "setup.1" there) are read before the first download.
class NetDigestsBesideProgram : public NetDownload {
protected:
    // The base class marks the digests as read, so the flag must be lowered after its SetUp; only
    // then does a download look for the list file.
    void SetUp() override {
        NetDownload::SetUp();
        NetArchiveDigestsRead = false;
        List = AddBackslash(ExtractFilePath(Application->GetExeName())) + NetDigestListName;
        // A list left by an interrupted run would otherwise be read by the test that needs none to
        // be there.
        std::filesystem::remove(List.c_str());
        Dir->SetNetLocation(Web);
    }
    void TearDown() override {
        // The base TearDown lowers the read flag again, so a list left here could be picked up by
        // a later download in the same program.
        std::filesystem::remove(List.c_str());
        NetDownload::TearDown();
    }
    // Binary mode keeps the CR LF line ends as given. The assertion leaves only this method when
    // the file can't be created; the calling test goes on.
    void WriteList(const std::string& Text) {
        FILE* F = std::fopen(List.c_str(), "wb");
        ASSERT_TRUE(F);
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
    String List;
};

TEST_F(NetDigestsBesideProgram, TheListIsReadBeforeTheFirstDownload) {
    const String Body(12000, 'd');
    const String Digest = DigestToHex(SHA1Digest(Body));
    // The entry for "other.1" shows that the whole list is loaded and not just the line for the
    // wanted archive.
    WriteList(FormatNetDigestList({{"other.1", DigestToHex(SHA1Digest("x"))}, {"model_netdl_dir.1", Digest}}));
    Offer(Body, false);
    Dir->DownloadArchive();
    EXPECT_TRUE(NetArchiveDigestsRead);
    // The file has the digest first and the name after two blanks; in memory each line is
    // "name=digest", in the file's order.
    EXPECT_EQ(NetArchiveDigests->GetText(), "other.1=" + DigestToHex(SHA1Digest("x")) + "\r\nmodel_netdl_dir.1=" + Digest + "\r\n");
    EXPECT_EQ(ReadFileText(Dir->FLocalArchivePath), Body);
    EXPECT_EQ(Recorded(), Dir->FLocalArchivePath);
    std::filesystem::remove(Dir->FLocalArchivePath);
}

TEST_F(NetDigestsBesideProgram, AnArchiveChangedOnTheServerIsRefused) {
    const String Built(12000, 'e');
    WriteList(FormatNetDigestList({{"model_netdl_dir.1", DigestToHex(SHA1Digest(Built))}}));
    String Changed = Built;
    // One byte of 12000 differs and the length stays the same, so only the digest can tell the two
    // archives apart.
    Changed[5000] = 'E';
    Offer(Changed, false);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because its downloaded archive model_netdl_dir.1 does not "
              "match the digest that the distribution gives for it");
    ASSERT_FALSE(Copies.empty());
    EXPECT_FALSE(FileExists(Copies.back()));
    EXPECT_EQ(Recorded(), "");
}

TEST_F(NetDigestsBesideProgram, WithoutAListNoArchiveIsTaken) {
    Offer("archive bytes", false);
    EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
              "model_netdl_dir could not install itself because the distribution gives no digest for its downloaded "
              "archive model_netdl_dir.1");
    // A missing list is no error in itself: it counts as read, with no digests. The refusal comes
    // later, for the single archive, after it was fetched.
    EXPECT_TRUE(NetArchiveDigestsRead);
    ASSERT_FALSE(Copies.empty());
    EXPECT_FALSE(FileExists(Copies.back()));
    EXPECT_EQ(Recorded(), "");
}

TEST_F(NetDigestsBesideProgram, ADamagedListStopsBeforeAnythingIsFetched) {
    Offer("archive bytes", false);
    // Written by hand with a single blank, since FormatNetDigestList puts two. The digest is the
    // right one for the offered body, so it is the form of the line alone that stops the download.
    WriteList(DigestToHex(SHA1Digest("archive bytes")) + " model_netdl_dir.1\r\n");
    for (int Try = 0; Try < 2; ++Try) {   // the list stays unread: a second download fails the same way
        SCOPED_TRACE(Try);
        EXPECT_EQ(MessageOf<IEFileRelated>([&] { Dir->DownloadArchive(); }),
                  "The list of the net archives' digests " + List +
                      " is damaged (line 1: its digest is not followed by two blanks)");
        // While the flag stays down the next download reads the file again; raised here, it would
        // turn the second error into a missing digest.
        EXPECT_FALSE(NetArchiveDigestsRead);
    }
    // The list is read before a file name is chosen and before the server is asked, so neither the
    // hook nor the server has seen anything.
    EXPECT_TRUE(Copies.empty());
    EXPECT_TRUE(Server.RequestLines().empty());
    EXPECT_EQ(Dir->FLocalArchivePath, "");
}

TEST_F(NetDownload, NetRootFolderIsNamedAfterTheLocationsLogin) {
    // Neither the object nor the install has a location at this point, so there is no login to
    // name the folder after.
    EXPECT_THROW(Dir->NetRootFolder(), IEFileRel_NoNetLocation);
    Dir->SetNetLocation(Web);
    TLoginInformation* L = Web->GetLoginInformation();
    L->Hostname = "www.example.test";
    // Without a directory in the login, the folder below the host is named after the protocol.
    EXPECT_EQ(Dir->NetRootFolder(), "www.example.test\\HTTP Root directory");
    L->Protocol = ipFTP;
    // The slash becomes "-", so a nested directory on the server still gives one folder below the
    // host.
    L->Directory = "pub/setup";
    EXPECT_EQ(Dir->NetRootFolder(), "www.example.test\\pub-setup");
}
