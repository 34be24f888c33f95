// Net install locations against loopback HTTP and FTP servers of the test's
// own: downloads with progress, missing files, dropped connections, the
// abort flag, the error texts and the module's state.
#include "netlocation_servers.h"

#include <wininet.h>

#include <algorithm>

#include "archive_test_util.h"
#include "StoredForm.h"
#include "cmp_TNetInstallLocation.h"
#include "uHttpRedirect.h"

using namespace archive_test;
using loopback::TFtpFile;
using loopback::TFtpServer;
using loopback::THttpReply;
using loopback::THttpServer;

namespace {

// The range constructor copies byte for byte, so zero bytes inside a file survive and a mismatch
// past them still shows in a comparison.
std::string Text(const Bytes& B) { return std::string(B.begin(), B.end()); }

// One recorded progress call. Reports of OnProgress and of FProgressHook go into the same vector
// in order of arrival, and FromHook tells them apart, so the tests can also check how the two
// interleave.
struct TProgress {
    std::string FileName;
    // Bytes is the length of the block just read, Total the sum of the blocks so far including
    // this one, and Size the expected file size, which is 0 for an HTTP answer without a content
    // length.
    int32_t Bytes, Total, Size;
    bool FromHook;
};

// A location of the test with its progress and event log.
class NetTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DownloadAborted = false;
        Local = Path("local.1");
    }
    void TearDown() override {
        Loc.reset();
        DownloadAborted = false;
        NetWaitTimeout = SavedWaitTimeout;
        loopback::StallLimit = SavedStallLimit;
        TempDirTest::TearDown();
    }
    TNetInstallLocation* Make(const std::string& Host, TInternetProtocol Protocol, const std::string& Dir = "") {
        Loc.reset(New<TNetInstallLocation>(nullptr));
        Loc->SetName("NetLoc");
        TLoginInformation* L = Loc->GetLoginInformation();
        L->Hostname = Host;
        L->Protocol = Protocol;
        L->Directory = Dir;
        Loc->OnBeforeConnect = [this](TObject*) { Events.push_back("BeforeConnect"); };
        Loc->OnAfterConnect = [this](TObject*) { Events.push_back("AfterConnect"); };
        Loc->OnBeforeDownload = [this](TObject*) { Events.push_back("BeforeDownload"); };
        Loc->OnAfterDownload = [this](TObject*, bool Aborted) {
            Events.push_back(Aborted ? "AfterDownload aborted" : "AfterDownload");
        };
        Loc->OnProgress = [this](TObject* S, const String& F, int32_t B, int32_t T, int32_t Sz, const void*) {
            EXPECT_EQ(S, Loc.get());
            Progress.push_back({F, B, T, Sz, false});
        };
        Loc->FProgressHook = [this](TObject*, const String& F, int32_t B, int32_t T, int32_t Sz, const void*) {
            Progress.push_back({F, B, T, Sz, true});
        };
        return Loc.get();
    }
    // The reports of OnProgress only (the hook's follow each of them).
    std::vector<TProgress> Reports() const {
        std::vector<TProgress> R;
        for (size_t I = 0; I < Progress.size(); ++I) {
            EXPECT_EQ(Progress[I].FromHook, I % 2 == 1) << I;
            if (!Progress[I].FromHook) R.push_back(Progress[I]);
        }
        return R;
    }
    void ExpectWholeFileReported(const std::vector<TProgress>& R, size_t Size, int32_t ReportedSize,
                                 const std::string& Remote) {
        ASSERT_FALSE(R.empty());
        int32_t Sum = 0;
        for (const TProgress& P : R) {
            EXPECT_EQ(P.FileName, Remote);
            EXPECT_GT(P.Bytes, 0);
            EXPECT_LE(P.Bytes, 8192);
            Sum += P.Bytes;
            EXPECT_EQ(P.Total, Sum);
            EXPECT_EQ(P.Size, ReportedSize);
        }
        EXPECT_EQ(Sum, static_cast<int32_t>(Size));
    }

    TObjectPtr<TNetInstallLocation> Loc;
    const uint32_t SavedWaitTimeout = NetWaitTimeout;
    const std::chrono::seconds SavedStallLimit = loopback::StallLimit;
    std::vector<std::string> Events;
    std::vector<TProgress> Progress;
    std::string Local;
};

// Whether the client has closed N stalled connections of Server: it notices
// the close a moment after the location has given up.
bool GaveUp(const loopback::TServer& Server, int N) {
    for (int I = 0; I < 100 && Server.GaveUp() < N; ++I) Sleep(20);
    return Server.GaveUp() == N;
}

// Whether the client has closed at least N stalled connections of Server.
bool GaveUpAtLeast(const loopback::TServer& Server, int N) {
    for (int I = 0; I < 100 && Server.GaveUp() < N; ++I) Sleep(20);
    return Server.GaveUp() >= N;
}

// Raises DownloadAborted from the message processing of the location, as
// the copy form's Cancel does, once Ms have passed.
struct TCancelLater {
    explicit TCancelLater(UINT Ms) { Timer = SetTimer(nullptr, 0, Ms, &Fire); }
    ~TCancelLater() {
        if (Timer) KillTimer(nullptr, Timer);
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR Id, DWORD) {
        KillTimer(nullptr, Id);
        DownloadAborted = true;
    }
    UINT_PTR Timer = 0;
};

// "<message>. Error message <name>. Server <host>. Response from server <response>"
std::string Decorated(const std::string& Msg, const std::string& Name, const std::string& Host,
                      const std::string& Response) {
    // An empty response still leaves its label, so such a message ends in "Response from server "
    // with the trailing space. The comparisons with the whole message depend on that.
    return Msg + ". Error message " + Name + ". Server " + Host + ". Response from server " + Response;
}

}  // namespace

// ===========================================================================
// HTTP

class HttpLocation : public NetTest {
protected:
    // Serves Name from Body, falling silent after StallAfter bytes of it (0:
    // before the answer), and downloads it with Download; true when the
    // location closed the silent connection (the server did not end it).
    template <class F>
    bool StalledDownload(const std::string& Name, const std::string& Body, int StallAfter, F&& Download) {
        THttpReply R{"200 OK", Body};
        R.StallAfter = StallAfter;
        Server.Reply("/" + Name, R);
        DeleteFileA(Local.c_str());
        Events.clear();
        const int Before = Server.GaveUp();
        Download();
        return GaveUpAtLeast(Server, Before + 1);
    }
    // What came before the silence, in whole blocks.
    void ExpectTheStartOf(const std::string& Body, int StallAfter) {
        const Bytes Got = ReadBytes(Local);
        EXPECT_LE(Got.size(), size_t(StallAfter));
        EXPECT_EQ(Got, Bytes(Body.begin(), Body.begin() + Got.size()));
    }
    THttpServer Server;
};

TEST_F(HttpLocation, DownloadsWithProgressWithAndWithoutContentLength) {
    struct Case {
        size_t Size;
        bool ContentLength;
    };
    // The sizes sit around the block limit of 8192: a single byte, exactly one full block, one
    // byte more, and several blocks. The largest runs both with and without an announced length.
    const Case Cases[] = {{1, true}, {8192, true}, {8193, false}, {50000, true}, {50000, false}};
    ASSERT_TRUE(Server.Listening());
    // Make is called once, outside the loop, because the event check at the end expects all five
    // downloads to share one connection.
    Make(Server.Host(), ipHTTP);
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Size) + (C.ContentLength ? " with length" : " without length"));
        // N is raised while the name is built, so the first pass uses file0.1 and passes 1 to
        // Sample. A new name each time makes sure that the answer belongs to this case.
        const std::string Name = "file" + std::to_string(N++) + ".1";
        const Bytes Data = Sample(C.Size, N);
        Server.Reply("/" + Name, THttpReply{"200 OK", Text(Data), C.ContentLength});
        Progress.clear();
        Loc->DownloadFile(Name, Local);
        EXPECT_EQ(ReadBytes(Local), Data);
        // Without a content length the size is unknown and every report must carry 0, while Bytes
        // and Total still count up to the real size.
        ExpectWholeFileReported(Reports(), C.Size, C.ContentLength ? int32_t(C.Size) : 0, Name);
        EXPECT_EQ(Loc->GetRemoteName(), Name);
        EXPECT_EQ(Loc->GetLocalFileName(), Local);
    }
    // One connection for all downloads; every download has its pair of events.
    std::vector<std::string> Expected = {"BeforeConnect", "AfterConnect"};
    // Five cases add five pairs, so twelve events are expected in all. A second connect or a
    // missing after-download event changes the sequence and fails the comparison.
    for (size_t I = 0; I < std::size(Cases); ++I) {
        Expected.push_back("BeforeDownload");
        Expected.push_back("AfterDownload");
    }
    EXPECT_EQ(Events, Expected);
    EXPECT_EQ(CurrentNetLocation, Loc.get());
    // The request asks for everything and is sent as the location says.
    for (const std::string& H : Server.Heads()) EXPECT_NE(H.find("\r\nAccept: */*\r\n"), std::string::npos) << H;
}

TEST_F(HttpLocation, RequestPathsFollowTheLoginDirectory) {
    struct Case {
        const char* Directory;
        const char* Remote;
        const char* Request;
    };
    // The internet library puts a slash before a path without one.
    const Case Cases[] = {
        {"", "filelist.lst", "/filelist.lst"},
        {"files\\setup", "Group1.1", "/files/setup/Group1.1"},
        {"\\web\\files\\", "Group1.1", "/web/files/Group1.1"},
        {"/web", "filelist.lst", "/web/filelist.lst"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Directory);
        // The body repeats the path, so the downloaded file itself proves which of the registered
        // answers was served.
        Server.Reply(C.Request, THttpReply{"200 OK", std::string("data of ") + C.Request});
        Make(Server.Host(), ipHTTP, C.Directory);
        Loc->DownloadFile(C.Remote, Local);
        // The assertion guards the call of back() below, which is undefined on an empty vector.
        ASSERT_FALSE(Server.RequestLines().empty());
        EXPECT_EQ(Server.RequestLines().back(), std::string("GET ") + C.Request + " HTTP/1.1");
        EXPECT_EQ(Text(ReadBytes(Local)), std::string("data of ") + C.Request);
    }
}

TEST_F(HttpLocation, TheAnswersStatusTellsMissingFilesAndRefusals) {
    // The status decides, whatever the page says: 404 and 410 are a missing
    // file, any other status outside 200-299 is no file; an answer of 200
    // is the file, also when it begins with "404"; an empty file is missing.
    enum TOutcome { oSaved, oNotFound, oRefused };
    struct Case {
        THttpReply Reply;
        TOutcome Outcome;
    };
    const Case Cases[] = {
        {{"404 Not Found", "<html>404 Not Found</html>"}, oNotFound},
        {{"404 Not Found", "<html><body>This page has moved away.</body></html>"}, oNotFound},
        {{"410 Gone", "gone"}, oNotFound},
        {{"500 Internal Server Error", "<html><body>Internal server error</body></html>"}, oRefused},
        {{"500 Server Error", "<html><body>Internal server error, code 404</body></html>"}, oRefused},
        {{"403 Forbidden", ""}, oRefused},
        {{"200 OK", "Error 404: the page is gone"}, oSaved},
        {{"200 OK", std::string("\0" "404", 4)}, oSaved},
        {{"200 OK", ""}, oNotFound},
        {{"200 OK", "", false}, oNotFound},
    };
    Make(Server.Host(), ipHTTP);
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Reply.Status + ": " + C.Reply.Body);
        const std::string Name = "page" + std::to_string(N++) + ".1";
        Server.Reply("/" + Name, C.Reply);
        WriteBytes(Local, Bytes(100, 'x'));
        Progress.clear();
        if (C.Outcome == oSaved) {
            Loc->DownloadFile(Name, Local);
            EXPECT_EQ(Text(ReadBytes(Local)), C.Reply.Body);
            continue;
        }
        const std::string M = MessageOf([&] { Loc->DownloadFile(Name, Local); });
        const std::string Head = (C.Outcome == oNotFound ? "Could not find the file " : "Could not read from file ") +
                                 Name + " on the server. Error message ";
        EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
        EXPECT_NE(M.find(". Server " + Server.Host() + ". Response from server "), std::string::npos) << M;
        EXPECT_TRUE(Exists(Local));
        EXPECT_TRUE(ReadBytes(Local).empty());   // created, nothing written
        EXPECT_TRUE(Progress.empty());
    }
}

TEST_F(HttpLocation, RedirectionsAreFollowedAndTheirEndJudged) {
    // To a file, to a missing file, and a redirection that names nowhere.
    struct Case {
        const char* Name;
        const char* Target;   // nullptr: no Location header
        const char* Message;  // nullptr: the target's bytes are saved
    };
    const Case Cases[] = {
        {"moved.1", "/real.1", nullptr},
        {"away.1", "/missing.1", "Could not find the file away.1 on the server"},
        {"nowhere.1", nullptr, "Could not read from file nowhere.1 on the server"},
    };
    Server.Reply("/real.1", THttpReply{"200 OK", "the real file"});
    Make(Server.Host(), ipHTTP);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        THttpReply R{"302 Found", "<html>moved</html>"};
        if (C.Target) R.Headers = "Location: http://" + Server.Host() + C.Target + "\r\n";
        Server.Reply(std::string("/") + C.Name, R);
        DeleteFileA(Local.c_str());
        if (!C.Message) {
            Loc->DownloadFile(C.Name, Local);
            EXPECT_EQ(Text(ReadBytes(Local)), "the real file");
        } else {
            const std::string M = MessageOf([&] { Loc->DownloadFile(C.Name, Local); });
            const std::string Head = std::string(C.Message) + ". Error message ";
            EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
            EXPECT_TRUE(ReadBytes(Local).empty());
        }
        if (C.Target) {
            ASSERT_FALSE(Server.RequestLines().empty());
            EXPECT_EQ(Server.RequestLines().back(), std::string("GET ") + C.Target + " HTTP/1.1");
        }
    }
}

TEST_F(HttpLocation, LengthsBeyondThirtyTwoBitsAreKept) {
    // A server that announces 3,000,000,000 bytes and closes after a few:
    // the file is not complete, and the progress reports the largest size
    // their counts can carry.
    THttpReply R{"200 OK", "only the beginning", false, 18, false, false};
    R.Headers = "Content-Length: 3000000000\r\n";
    Server.Reply("/huge.1", R);
    Make(Server.Host(), ipHTTP);
    const std::string M = MessageOf([&] { Loc->DownloadFile("huge.1", Local); });
    const std::string Head = "Could not read from file huge.1 on the server. Error message ";
    EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
    for (const TProgress& P : Reports()) EXPECT_EQ(P.Size, INT32_MAX);
}

TEST_F(HttpLocation, ServerThatDropsTheConnectionFailsTheDownload) {
    // Reset before answering, reset in the middle, and an orderly close
    // before the announced length: none of them is a complete file.
    struct Case {
        const char* Name;
        THttpReply Reply;
        const char* Message;
        const char* ErrorName;
    };
    const std::string Body = Text(Sample(40000, 3));
    // ErrorName is set only where the library's error is predictable, and then the whole message
    // is compared. With nullptr the text is checked up to the words "Error message ".
    const Case Cases[] = {
        {"reset.1", {"200 OK", "", true, -1, true}, "Cannot send request for file reset.1 to the server",
         "ERROR_INTERNET_CONNECTION_ABORTED"},
        {"partial.1", {"200 OK", Body, true, 10000}, "Could not read from file partial.1 on the server", nullptr},
        {"short.1", {"200 OK", Body, true, 10000, false, false}, "Could not read from file short.1 on the server",
         nullptr},
    };
    Make(Server.Host(), ipHTTP);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Server.Reply(std::string("/") + C.Name, C.Reply);
        // The location is shared by all cases, so old events are dropped to make the last entry
        // belong to this download. From the second case on no connect events are expected, as the
        // connection is already open.
        Events.clear();
        const std::string M = MessageOf([&] { Loc->DownloadFile(C.Name, Local); });
        const std::string Head = std::string(C.Message) + ". Error message ";
        // A reset that races the request on a loaded machine may reach
        // WinInet only after it has taken the request as sent: the reading
        // then finds nothing, which is the missing-file failure.
        if (C.ErrorName && M.rfind(Format("Could not find the file %s on the server. ", {C.Name}), 0) == 0) continue;
        EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
        if (C.ErrorName) {
            EXPECT_EQ(M, Decorated(C.Message, C.ErrorName, Server.Host(), ""));
        }
        ASSERT_FALSE(Events.empty());
        EXPECT_EQ(Events.back(), "BeforeDownload");   // no after-download event
    }
    // The connection stays usable for the next download.
    Server.Reply("/after.1", THttpReply{"200 OK", "whole"});
    Loc->DownloadFile("after.1", Local);
    EXPECT_EQ(Text(ReadBytes(Local)), "whole");
}

TEST_F(HttpLocation, NoServerAtTheAddress) {
    std::string Host;   // an address of this program's own that nobody listens on
    // Listening on port 80 reserves a loopback address and fills in Host; closing the socket at
    // once leaves an address where a connection attempt is refused.
    closesocket(loopback::ListenOnLoopback(80, Host));
    Make(Host, ipHTTP);
    try {
        // For HTTP the library contacts the server only when the request is sent. The refusal
        // therefore surfaces as ENIL_HTTPSendRequest, whereas an FTP location already fails while
        // connecting.
        Loc->DownloadFile("x.1", Local);
        ADD_FAILURE() << "no error";
    } catch (ENIL_HTTPSendRequest& E) {
        EXPECT_EQ(E.Message, Decorated("Cannot send request for file x.1 to the server",
                                       "ERROR_INTERNET_CANNOT_CONNECT", Host, ""));
    }
    // The local file is created only after the request has succeeded, so this failure leaves
    // nothing behind.
    EXPECT_FALSE(Exists(Local));
}

TEST_F(HttpLocation, SilentServerFailsTheDownloadAfterTheWait) {
    // Silent before its answer, after the head and a few bytes, and after
    // the first blocks: the location gives each up after its wait (here
    // shortened), long before the server would end the connection itself.
    struct Case {
        const char* Name;
        int StallAfter;
        const char* Message;
    };
    const std::string Body = Text(Sample(40000, 6));
    const Case Cases[] = {
        {"silent.1", 0, "Cannot send request for file silent.1 to the server"},
        {"head.1", 100, "Could not read from file head.1 on the server"},
        {"blocks.1", 20000, "Could not read from file blocks.1 on the server"},
    };
    NetWaitTimeout = 1000;
    Make(Server.Host(), ipHTTP);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A server silent before its answer is asked again within the wait.
        std::string M;
        std::chrono::steady_clock::duration Waited{};
        const bool Closed = StalledDownload(C.Name, Body, C.StallAfter, [&] {
            const auto Start = loopback::Clock::now();
            M = MessageOf([&] { Loc->DownloadFile(C.Name, Local); });
            Waited = loopback::Clock::now() - Start;
        });
        const std::string Head = std::string(C.Message) + ". Error message ";
        EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
        EXPECT_TRUE(Closed) << "the server, not the location, ended the wait";
        EXPECT_GE(Waited, std::chrono::milliseconds(900)) << "the location gave up before its wait";
        if (C.StallAfter > 0) ExpectTheStartOf(Body, C.StallAfter);
        EXPECT_EQ(Events.back(), "BeforeDownload");
    }
    // The connection serves the next download, with the usual wait again: on
    // a loaded machine even a prompt server may take more than a second.
    NetWaitTimeout = SavedWaitTimeout;
    Server.Reply("/after.1", THttpReply{"200 OK", "whole"});
    Loc->DownloadFile("after.1", Local);
    EXPECT_EQ(Text(ReadBytes(Local)), "whole");
}

TEST_F(HttpLocation, AbortFlagStopsTheDownloadWithoutError) {
    const Bytes Data = Sample(30000, 9);
    Server.Reply("/big.1", THttpReply{"200 OK", Text(Data)});
    // 30000 bytes take four blocks of up to 8192, so stopping at block 1 or 2 is well before the
    // end.
    for (int AbortAt : {0, 1, 2}) {   // 0: raised before the download starts
        SCOPED_TRACE(AbortAt);
        Make(Server.Host(), ipHTTP);
        Events.clear();
        // The flag is raised before the call, so this case also shows that DownloadFile does not
        // clear it on entry. Whoever sets the flag has to reset it before the next download.
        DownloadAborted = AbortAt == 0;
        int Blocks = 0;
        // Replaces the recording hook of Make. When AbortAt is 0 the comparison never holds,
        // because Blocks is already 1 at the first call, and the flag set beforehand does the
        // stopping.
        Loc->FProgressHook = [&](TObject*, const String&, int32_t, int32_t, int32_t, const void*) {
            if (++Blocks == AbortAt) DownloadAborted = true;
        };
        Loc->DownloadFile("big.1", Local);
        // The flag is looked at after a block is reported and before it is written, so the
        // stopping block is lost. With AbortAt 2, two blocks are reported and one is written,
        // which leaves 8192 bytes; with 0 or 1 the file stays empty.
        const int Written = AbortAt == 0 ? 0 : AbortAt - 1;
        EXPECT_EQ(Blocks, AbortAt == 0 ? 1 : AbortAt);   // the stopping block is read and reported
        const Bytes Got = ReadBytes(Local);
        ASSERT_LE(Got.size(), Data.size());
        EXPECT_EQ(Got, Bytes(Data.begin(), Data.begin() + Got.size()));
        EXPECT_EQ(Got.size(), std::min<size_t>(Data.size(), 8192u * Written));
        EXPECT_LT(Got.size(), Data.size());
        // An abort is not an error: the after-download event still comes, with its argument true,
        // unlike after a failed download, where it is missing.
        EXPECT_EQ(Events.back(), "AfterDownload aborted");
        DownloadAborted = false;
    }
}

TEST_F(HttpLocation, CancelDuringASilentServerStopsTheDownloadAtOnce) {
    // The server falls silent before its answer, and in the middle of the
    // file; a Cancel a moment later stops the download as a cancel, long
    // before the wait of 30 s (or the server) would end it.
    const std::string Body = Text(Sample(40000, 8));
    struct Case {
        const char* Name;
        int StallAfter;
    };
    const Case Cases[] = {{"before.1", 0}, {"middle.1", 20000}};
    Make(Server.Host(), ipHTTP);
    ASSERT_EQ(NetWaitTimeout, 30000u);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::chrono::steady_clock::duration Waited{};
        const bool Closed = StalledDownload(C.Name, Body, C.StallAfter, [&] {
            const auto Start = loopback::Clock::now();
            TCancelLater Cancel(600);
            Loc->DownloadFile(C.Name, Local);
            Waited = loopback::Clock::now() - Start;
        });
        EXPECT_TRUE(DownloadAborted);
        EXPECT_EQ(Events.back(), "AfterDownload aborted");
        EXPECT_LT(Waited, std::chrono::milliseconds(3000));
        EXPECT_TRUE(Closed) << "the stalled connection stays open";
        ExpectTheStartOf(Body, C.StallAfter);
        DownloadAborted = false;
    }
}

TEST_F(HttpLocation, PausesShorterThanTheWaitLoseNothing) {
    // A server slow to answer, and one that pauses in the middle of the
    // file and in the middle of a block: the whole file, in blocks of 8 KB.
    const std::string Body = Text(Sample(40000, 10));
    struct Case {
        const char* Name;
        int PauseAfter;
        int PauseMs;
    };
    const Case Cases[] = {{"slow.1", 0, 600}, {"block.1", 8192, 900}, {"inside.1", 3000, 900}};
    Make(Server.Host(), ipHTTP);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        THttpReply R{"200 OK", Body};
        R.PauseAfter = C.PauseAfter;
        R.PauseMs = C.PauseMs;
        Server.Reply(std::string("/") + C.Name, R);
        Progress.clear();
        Loc->DownloadFile(C.Name, Local);
        EXPECT_EQ(Text(ReadBytes(Local)), Body);
        const std::vector<TProgress> Rep = Reports();
        ExpectWholeFileReported(Rep, Body.size(), int32_t(Body.size()), C.Name);
        for (size_t I = 0; I + 1 < Rep.size(); ++I) EXPECT_EQ(Rep[I].Bytes, 8192) << I;
    }
}

TEST_F(HttpLocation, RedirectionsEndAfterTwentyAndMayLeadToAnotherServer) {
    // A chain of 20 redirections ends at the file; one of 21, and a server
    // that sends the request back to itself, end with the send error naming
    // the file; a redirection to another server is followed there.
    THttpServer Other;
    ASSERT_TRUE(Other.Listening());
    Other.Reply("/elsewhere/real.1", THttpReply{"200 OK", "from the other server"});
    Server.Reply("/real.1", THttpReply{"200 OK", "the real file"});
    auto Chain = [&](const std::string& Name, int Length) {
        for (int I = 0; I < Length; ++I) {
            THttpReply R{"302 Found", ""};
            const std::string Next = I + 1 < Length ? Name + "-" + std::to_string(I + 1) : "real.1";
            R.Headers = "Location: " + Next + "\r\n";   // relative to the folder
            Server.Reply("/" + (I == 0 ? Name : Name + "-" + std::to_string(I)), R);
        }
    };
    Chain("twenty.1", 20);
    Chain("many.1", 21);
    THttpReply Loop{"302 Found", "<html>here</html>"};
    Loop.Headers = "Location: http://" + Server.Host() + "/loop.1\r\n";
    Server.Reply("/loop.1", Loop);
    THttpReply Away{"301 Moved Permanently", ""};
    Away.Headers = "Location: http://" + Other.Host() + "/elsewhere/real.1\r\n";
    Server.Reply("/away.1", Away);
    Make(Server.Host(), ipHTTP);

    Loc->DownloadFile("twenty.1", Local);
    EXPECT_EQ(Text(ReadBytes(Local)), "the real file");
    Loc->DownloadFile("away.1", Local);
    EXPECT_EQ(Text(ReadBytes(Local)), "from the other server");
    for (const char* Name : {"many.1", "loop.1"}) {
        SCOPED_TRACE(Name);
        DeleteFileA(Local.c_str());
        Events.clear();
        const size_t Asked = Server.RequestLines().size();
        const auto Start = loopback::Clock::now();
        const std::string M = MessageOf([&] { Loc->DownloadFile(Name, Local); });
        EXPECT_LT(loopback::Clock::now() - Start, std::chrono::seconds(10));
        const std::string Head = std::string("Cannot send request for file ") + Name + " to the server. Error message ";
        EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
        EXPECT_EQ(Server.RequestLines().size() - Asked, 21u);   // the first request and 20 redirections
        EXPECT_FALSE(Exists(Local));
        EXPECT_EQ(Events.back(), "BeforeDownload");
    }
}

// ===========================================================================
// FTP

class FtpLocation : public NetTest {
protected:
    TFtpServer Server;
};

TEST_F(FtpLocation, DownloadsWithProgressFromTheLoginDirectory) {
    // Blank, backslashed and slashed directories: each download changes to it.
    struct Case {
        const char* Directory;
        const char* ServerDir;
        size_t Size;
    };
    const Case Cases[] = {{"", "/", 100}, {"  ", "/", 8192}, {"files\\setup", "files/setup", 70000},
                          {"/web/files", "/web/files", 20000}};
    Make(Server.Host(), ipFTP);
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Directory);
        const std::string Name = N == 0 ? "filelist.lst" : "Group" + std::to_string(N) + ".1";
        const Bytes Data = Sample(C.Size, ++N);
        Server.File(C.ServerDir, Name, {Text(Data)});
        Loc->GetLoginInformation()->Directory = C.Directory;
        Progress.clear();
        Loc->DownloadFile(Name, Local);
        EXPECT_EQ(ReadBytes(Local), Data);
        // An FTP file reports no size.
        ExpectWholeFileReported(Reports(), C.Size, 0, Name);
        const auto Cmds = Server.Commands();
        ASSERT_GE(Cmds.size(), 2u);
        EXPECT_EQ(Cmds.back(), "RETR " + Name);
        EXPECT_NE(std::find(Cmds.begin(), Cmds.end(), std::string("CWD ") + C.ServerDir), Cmds.end());
    }
    // One anonymous login for all of them.
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_EQ(Server.Commands()[0], "USER anonymous");
    EXPECT_EQ(Events[0], "BeforeConnect");
    EXPECT_EQ(Events[1], "AfterConnect");
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "BeforeConnect"), 1);
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "AfterDownload"), static_cast<long>(std::size(Cases)));
}

TEST_F(FtpLocation, ServerThatSendsTheDataAfterItsReply) {
    // As most servers do: the reply first, the data a moment later, while
    // the location asks how much is there. Each download is whole, and the
    // connection serves the next one.
    Make(Server.Host(), ipFTP);
    int N = 0;
    for (size_t Size : {1u, 9000u, 30000u}) {
        SCOPED_TRACE(Size);
        const std::string Name = "late" + std::to_string(N++) + ".1";
        const Bytes Data = Sample(Size, N);
        TFtpFile F{Text(Data)};
        F.LateData = 100;
        Server.File("/", Name, F);
        Progress.clear();
        Loc->DownloadFile(Name, Local);
        EXPECT_EQ(ReadBytes(Local), Data);
        ExpectWholeFileReported(Reports(), Size, 0, Name);
    }
    EXPECT_EQ(Server.Connections(), 1);
}

TEST_F(FtpLocation, LogsInWithTheUsersNameAndPassword) {
    Server.RequireLogin("setupuser", "s3cret");
    Server.File("/", "a.1", {"contents"});
    Make(Server.Host(), ipFTP);
    // Anonymous is true by default, so it has to be cleared for the name and password to be used.
    // All three are set before DownloadFile, which makes the connection and logs in.
    Loc->GetLoginInformation()->Anonymous = false;
    Loc->GetLoginInformation()->Username = "setupuser";
    Loc->GetLoginInformation()->Password = "s3cret";
    Loc->DownloadFile("a.1", Local);
    EXPECT_EQ(Text(ReadBytes(Local)), "contents");
    const auto Cmds = Server.Commands();
    ASSERT_GE(Cmds.size(), 2u);
    EXPECT_EQ(Cmds[0], "USER setupuser");
    EXPECT_EQ(Cmds[1], "PASS s3cret");
}

TEST_F(FtpLocation, FailuresCarryTheServersResponse) {
    struct Case {
        const char* Directory;
        const char* Remote;
        const char* Message;
        const char* ErrorName;   // nullptr: not fixed by the library
        const char* Response;
        bool LocalCreated;
    };
    // The first two cases fail before the local file is opened, so none may appear; the last two
    // fail while reading, when it already exists. The exact reply of the server is expected only
    // for the first two.
    const Case Cases[] = {
        {"", "missing.1", "Cannot open file missing.1 on server", "ERROR_INTERNET_EXTENDED_ERROR",
         "550 missing.1: No such file or directory", false},
        {"nowhere", "x.1", "Cannot set directory on server to nowhere", "ERROR_INTERNET_EXTENDED_ERROR",
         "550 nowhere: No such directory", false},
        {"", "empty.1", "Could not find the file empty.1 on the server", nullptr, nullptr, true},
        {"", "drop.1", "Could not read from file drop.1 on the server", nullptr, nullptr, true},
    };
    Server.File("/", "empty.1", {""});
    Server.File("/", "drop.1", {Text(Sample(50000, 4)), 12000});
    Make(Server.Host(), ipFTP);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Remote);
        // Removes what an earlier case left, so that the existence check below speaks for this
        // case alone. On the first pass there is nothing to delete and the call's failure does not
        // matter.
        DeleteFileA(Local.c_str());
        Events.clear();
        // After the refused directory the next case goes back to a blank one, which is sent as
        // "/". A failed change of directory must not spoil the connection for later downloads.
        Loc->GetLoginInformation()->Directory = C.Directory;
        const std::string M = MessageOf([&] { Loc->DownloadFile(C.Remote, Local); });
        if (C.ErrorName) {
            EXPECT_EQ(M, Decorated(C.Message, C.ErrorName, Server.Host(), C.Response));
        } else {
            const std::string Head = std::string(C.Message) + ". Error message ";
            EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
            EXPECT_NE(M.find(". Server " + Server.Host() + ". Response from server "), std::string::npos) << M;
        }
        EXPECT_EQ(Exists(Local), C.LocalCreated);
        EXPECT_EQ(std::count(Events.begin(), Events.end(), "AfterDownload"), 0);
    }
}

TEST_F(FtpLocation, RefusedLoginAndMissingServerFailTheConnection) {
    Server.RefuseLogins();
    Make(Server.Host(), ipFTP);
    // FTP logs in as part of connecting, so a refused login is an ENIL_OpenService error and
    // neither AfterConnect nor any download event follows.
    try {
        Loc->DownloadFile("x.1", Local);
        ADD_FAILURE() << "no error";
    } catch (ENIL_OpenService& E) {
        EXPECT_EQ(E.Message, Decorated("Cannot connect to host " + Server.Host(), "ERROR_INTERNET_LOGIN_FAILURE",
                                       Server.Host(), "530 Login incorrect"));
    }
    EXPECT_EQ(Events, std::vector<std::string>{"BeforeConnect"});
    // The next download tries to connect again.
    EXPECT_THROW(Loc->DownloadFile("x.1", Local), ENIL_OpenService);
    // Each attempt opened its own connection: the failed first one was not kept as if it were
    // usable.
    EXPECT_EQ(Server.Connections(), 2);

    std::string Host;
    closesocket(loopback::ListenOnLoopback(21, Host));
    Make(Host, ipFTP);
    const std::string M = MessageOf([&] { Loc->DownloadFile("x.1", Local); });
    // The comparison stops after the host name, since the response text after a refused connection
    // is not fixed.
    const std::string Head = "Cannot connect to host " + Host + ". Error message ERROR_INTERNET_CANNOT_CONNECT. Server " + Host;
    EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
}

TEST_F(FtpLocation, SilentServerFailsTheDownloadAfterTheWait) {
    // A server that never greets, and a data connection that falls silent
    // after the first blocks. Where the internet library keeps a wait of
    // its own instead, the server ends the silence after a few seconds.
    loopback::StallLimit = std::chrono::seconds(4);
    TFtpServer Silent;
    Silent.Silent();
    const Bytes Data = Sample(60000, 7);
    TFtpFile F{Text(Data)};
    F.StallAfter = 20000;
    Server.File("/", "stall.1", F);
    struct Case {
        const char* What;
        TFtpServer& At;
        std::string Message;
        const char* LastEvent;
    };
    const Case Cases[] = {
        {"no greeting", Silent, "Cannot connect to host " + Silent.Host(), "BeforeConnect"},
        {"silent data connection", Server, "Could not read from file stall.1 on the server", "BeforeDownload"},
    };
    NetWaitTimeout = 1000;
    std::string Unbounded;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Make(C.At.Host(), ipFTP);
        const std::string M = MessageOf([&] { Loc->DownloadFile("stall.1", Local); });
        if (!GaveUp(C.At, 1)) {
            Unbounded += std::string(Unbounded.empty() ? "" : ", ") + C.What;
            continue;
        }
        const std::string Head = C.Message + ". Error message ";
        EXPECT_EQ(M.substr(0, Head.size()), Head) << M;
        EXPECT_EQ(Events.back(), C.LastEvent);
    }
    if (!Unbounded.empty()) GTEST_SKIP() << "this internet library does not bound its FTP waits by the options: " << Unbounded;
}

TEST_F(FtpLocation, AbortFlagStopsTheDownloadWithoutError) {
    const Bytes Data = Sample(40000, 5);
    Server.File("/", "big.1", {Text(Data)});
    Make(Server.Host(), ipFTP);
    int Blocks = 0;
    Loc->FProgressHook = [&](TObject*, const String&, int32_t, int32_t, int32_t, const void*) {
        // The flag goes up at the second block, so only the first is written. FTP blocks may be
        // shorter than 8192, which is why the size is checked only to be above zero and below the
        // whole.
        if (++Blocks == 2) DownloadAborted = true;
    };
    Loc->DownloadFile("big.1", Local);
    EXPECT_EQ(Blocks, 2);
    const Bytes Got = ReadBytes(Local);
    ASSERT_LT(Got.size(), Data.size());
    EXPECT_GT(Got.size(), 0u);
    EXPECT_EQ(Got, Bytes(Data.begin(), Data.begin() + Got.size()));
    EXPECT_EQ(Events.back(), "AfterDownload aborted");
    // The file handle was closed: the connection serves the next download.
    DownloadAborted = false;
    // The counting hook is still installed, but Blocks continues from 2 and never equals 2 again,
    // so this download runs to its end.
    Loc->DownloadFile("big.1", Local);
    EXPECT_EQ(ReadBytes(Local), Data);
}

// ===========================================================================
// Module state, settings and texts

TEST(NetLocationModule, LocationsJoinTheListAndLeaveTheGlobals) {
    ASSERT_NE(NetLocationList, nullptr);
    const int Before = NetLocationList->GetCount();
    TNetInstallLocation* A = New<TNetInstallLocation>(nullptr);
    TNetInstallLocation* B = New<TNetInstallLocation>(nullptr);
    EXPECT_EQ(NetLocationList->GetCount(), Before + 2);
    // New locations are appended, so the old count is the index of A and the next one that of B.
    EXPECT_EQ(NetLocationList->GetItems(Before), A);
    EXPECT_EQ(NetLocationList->GetItems(Before + 1), B);
    EXPECT_FALSE(A->GetWinInetLoaded());
    InstallNetLocation = A;
    CurrentNetLocation = A;
    // Freeing a location clears only globals that point to that very object. B leaves both alone;
    // freeing A sets both to null, so no dangling pointer remains.
    B->Free();
    EXPECT_EQ(InstallNetLocation, A);
    A->Free();
    EXPECT_EQ(InstallNetLocation, nullptr);
    EXPECT_EQ(CurrentNetLocation, nullptr);
    EXPECT_EQ(NetLocationList->GetCount(), Before);
    // A location owned by a form leaves with it.
    TObjectPtr<TComponent> Form(New<TComponent>(nullptr));
    // The returned pointer is not kept because the owner frees the location. Freeing it here as
    // well is not needed.
    New<TNetInstallLocation>(Form.get());
    EXPECT_EQ(NetLocationList->GetCount(), Before + 1);
    Form.reset();
    EXPECT_EQ(NetLocationList->GetCount(), Before);

    try {
        // A null entry is refused with an exception, and the count afterwards shows that the list
        // was left as it was.
        NetLocationList->Add(nullptr);
        ADD_FAILURE() << "no error";
    } catch (IENetList& E) {
        const std::string Head = "Cannot add a blank location to the global net location list. Error message ";
        EXPECT_EQ(E.Message.substr(0, Head.size()), Head);
    }
    EXPECT_EQ(NetLocationList->GetCount(), Before);
}

TEST(NetLocationModule, LoginSettingsAreCopiedAndJudged) {
    TObjectPtr<TLoginInformation> A(New<TLoginInformation>());
    EXPECT_TRUE(A->Anonymous);
    EXPECT_EQ(A->Protocol, ipHTTP);
    struct Case {
        bool Anonymous;
        const char* Host;
        const char* User;
        const char* Password;
        bool Has;
    };
    // An anonymous login counts as filled in only by its host, so a user and password beside a
    // blank host do not help. Otherwise any one of host, user and password is enough. Values made
    // only of spaces count as empty.
    const Case Cases[] = {
        {true, "", "", "", false},          {true, "  ", "user", "pw", false}, {true, "host", "", "", true},
        {false, "", "", "", false},         {false, " ", " ", " ", false},     {false, "", "user", "", true},
        {false, "", "", "pw", true},        {false, "host", "", "", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Host) + "/" + C.User + "/" + C.Password + (C.Anonymous ? " anonymous" : ""));
        A->Anonymous = C.Anonymous;
        A->Hostname = C.Host;
        A->Username = C.User;
        A->Password = C.Password;
        EXPECT_EQ(HasLoginInformation(A.get()), C.Has);
    }

    TObjectPtr<TNetInstallLocation> L(New<TNetInstallLocation>(nullptr));
    // Anonymous and Protocol are given the opposite of their defaults and the strings all differ,
    // so a field that is skipped or mixed up during the copy is noticed.
    A->Anonymous = false;
    A->Directory = "d";
    A->Hostname = "h";
    A->Password = "p";
    A->Protocol = ipFTP;
    A->Username = "u";
    L->SetLoginInformation(A.get());
    TLoginInformation* Got = L->GetLoginInformation();
    // The setter copies the values into the location's own object. The test keeps ownership of A,
    // and both objects can be freed independently.
    EXPECT_NE(Got, A.get());
    EXPECT_FALSE(Got->Anonymous);
    EXPECT_EQ(Got->Directory, "d");
    EXPECT_EQ(Got->Hostname, "h");
    EXPECT_EQ(Got->Password, "p");
    EXPECT_EQ(Got->Protocol, ipFTP);
    EXPECT_EQ(Got->Username, "u");
    EXPECT_TRUE(L->HasLoginInformation());
    TObjectPtr<TStringList> Other(New<TStringList>());
    // Assigning from an object of an unrelated class raises a conversion error instead of being
    // silently ignored.
    EXPECT_THROW(Got->Assign(Other.get()), EConvertError);
}

TEST(NetLocationModule, StoredFormKeepsTheLogin) {
    TObjectPtr<TComponent> Root(New<TComponent>(nullptr));
    // The login is stored as dotted sub-properties of the location. The doubled backslash is C++
    // escaping, so the form text holds a single one. No password line is given, and the password
    // must then come out empty. Root owns the created location, so W is not freed here.
    ReadRootComponent(Root.get(),
                      "object Root: TComponent\n"
                      "  object WebSite: TNetInstallLocation\n"
                      "    LoginInformation.Anonymous = False\n"
                      "    LoginInformation.Directory = 'files\\setup'\n"
                      "    LoginInformation.Hostname = 'www.example.test'\n"
                      "    LoginInformation.Protocol = ipFTP\n"
                      "    LoginInformation.Username = 'setup'\n"
                      "  end\n"
                      "end\n");
    auto* W = dynamic_cast<TNetInstallLocation*>(Root->FindComponent("WebSite"));
    ASSERT_NE(W, nullptr);
    TLoginInformation* L = W->GetLoginInformation();
    EXPECT_FALSE(L->Anonymous);
    EXPECT_EQ(L->Directory, "files\\setup");
    EXPECT_EQ(L->Hostname, "www.example.test");
    EXPECT_EQ(L->Protocol, ipFTP);
    EXPECT_EQ(L->Username, "setup");
    EXPECT_EQ(L->Password, "");
}

TEST(NetLocationModule, ServerPaths) {
    const std::pair<const char*, const char*> Cases[] = {
        {"", "/"}, {"   ", "/"}, {"\\", "/"}, {"files\\setup", "files/setup"}, {"\\a\\b\\", "/a/b/"},
        {"/a b/c", "/a b/c"}, {" x ", " x "},
    };
    for (const auto& [In, Out] : Cases) EXPECT_EQ(ToServerPath(In), Out) << In;
}

TEST(NetLocationModule, RedirectionsResolveAgainstTheAddressAsked) {
    THttpAddress Base;
    Base.Host = "host";
    Base.Path = "/files/setup/Group1.1";
    struct Case {
        const char* Location;
        bool Secure;
        const char* Host;
        unsigned Port;
        const char* Path;
    };
    const Case Cases[] = {
        {"http://other/x.1", false, "other", 0, "/x.1"},
        {"https://host/x", true, "host", 0, "/x"},
        {"//other:8080/y?q=1#part", false, "other", 8080, "/y?q=1"},
        {"/a/../b/./c.1", false, "host", 0, "/b/c.1"},
        {"real.1", false, "host", 0, "/files/setup/real.1"},
        {"../up.1", false, "host", 0, "/files/up.1"},
        {"../../../../top.1", false, "host", 0, "/top.1"},
        {"?v=2", false, "host", 0, "/files/setup/Group1.1?v=2"},
        {"  HTTP://Other  ", false, "Other", 0, "/"},
        {"http://user:secret@other/x", false, "other", 0, "/x"},
        {"http://[::1]:81/x", false, "[::1]", 81, "/x"},
        {"http://h:/x/..", false, "h", 0, "/"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Location);
        THttpAddress Out;
        ASSERT_TRUE(ResolveRedirect(Base, C.Location, Out));
        EXPECT_EQ(Out.Secure, C.Secure);
        EXPECT_EQ(Out.Host, C.Host);
        EXPECT_EQ(Out.Port, C.Port);
        EXPECT_EQ(Out.Path, C.Path);
    }
    for (const char* Bad : {"", "   ", "#only", "ftp://h/x", "mailto:x@y", "http:/x", "http://", "http://:80/x",
                            "http://h:99999/", "http://h:8a/", "http://h h/", "http://h/\r\nX-Header: y",
                            "http://[::1/x"}) {
        THttpAddress Out;
        Out.Host = "untouched";
        EXPECT_FALSE(ResolveRedirect(Base, Bad, Out)) << Bad;
        EXPECT_EQ(Out.Host, "untouched");
    }
    THttpAddress A, B;
    A.Host = "h";
    B.Host = "H";
    B.Port = 80;
    EXPECT_TRUE(SameServer(A, B));
    B.Secure = true;
    EXPECT_FALSE(SameServer(A, B));
    B.Port = 443;
    A.Secure = true;
    EXPECT_TRUE(SameServer(A, B));
}

TEST(NetLocationModule, ErrorNamesAreThoseOfTheInternetLibrary) {
// The operand of # is not macro-expanded, so #Code gives the constant's name while the plain Code
// gives its number. Each name is thus written once and cannot drift from its value.
#define NAMED(Code) {Code, #Code}
    const std::pair<uint32_t, const char*> Named[] = {
        NAMED(ERROR_INVALID_HANDLE),
        NAMED(ERROR_INTERNET_OUT_OF_HANDLES),          NAMED(ERROR_INTERNET_TIMEOUT),
        NAMED(ERROR_INTERNET_EXTENDED_ERROR),          NAMED(ERROR_INTERNET_INTERNAL_ERROR),
        NAMED(ERROR_INTERNET_INVALID_URL),             NAMED(ERROR_INTERNET_UNRECOGNIZED_SCHEME),
        NAMED(ERROR_INTERNET_NAME_NOT_RESOLVED),       NAMED(ERROR_INTERNET_PROTOCOL_NOT_FOUND),
        NAMED(ERROR_INTERNET_INVALID_OPTION),          NAMED(ERROR_INTERNET_BAD_OPTION_LENGTH),
        NAMED(ERROR_INTERNET_OPTION_NOT_SETTABLE),     NAMED(ERROR_INTERNET_SHUTDOWN),
        NAMED(ERROR_INTERNET_INCORRECT_USER_NAME),     NAMED(ERROR_INTERNET_INCORRECT_PASSWORD),
        NAMED(ERROR_INTERNET_LOGIN_FAILURE),           NAMED(ERROR_INTERNET_INVALID_OPERATION),
        NAMED(ERROR_INTERNET_OPERATION_CANCELLED),     NAMED(ERROR_INTERNET_INCORRECT_HANDLE_TYPE),
        NAMED(ERROR_INTERNET_INCORRECT_HANDLE_STATE),  NAMED(ERROR_INTERNET_NOT_PROXY_REQUEST),
        NAMED(ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND), NAMED(ERROR_INTERNET_BAD_REGISTRY_PARAMETER),
        NAMED(ERROR_INTERNET_NO_DIRECT_ACCESS),        NAMED(ERROR_INTERNET_NO_CONTEXT),
        NAMED(ERROR_INTERNET_NO_CALLBACK),             NAMED(ERROR_INTERNET_REQUEST_PENDING),
        NAMED(ERROR_INTERNET_INCORRECT_FORMAT),        NAMED(ERROR_INTERNET_ITEM_NOT_FOUND),
        NAMED(ERROR_INTERNET_CANNOT_CONNECT),          NAMED(ERROR_INTERNET_CONNECTION_ABORTED),
        NAMED(ERROR_INTERNET_CONNECTION_RESET),        NAMED(ERROR_INTERNET_FORCE_RETRY),
        NAMED(ERROR_INTERNET_HANDLE_EXISTS),           NAMED(ERROR_INTERNET_MIXED_SECURITY),
        NAMED(ERROR_FTP_TRANSFER_IN_PROGRESS),         NAMED(ERROR_FTP_DROPPED),
        NAMED(ERROR_GOPHER_PROTOCOL_ERROR),            NAMED(ERROR_GOPHER_NOT_FILE),
        NAMED(ERROR_GOPHER_DATA_ERROR),                NAMED(ERROR_GOPHER_END_OF_DATA),
        NAMED(ERROR_GOPHER_INVALID_LOCATOR),           NAMED(ERROR_GOPHER_INCORRECT_LOCATOR_TYPE),
        NAMED(ERROR_GOPHER_NOT_GOPHER_PLUS),           NAMED(ERROR_GOPHER_ATTRIBUTE_NOT_FOUND),
        NAMED(ERROR_GOPHER_UNKNOWN_LOCATOR),           NAMED(ERROR_HTTP_HEADER_NOT_FOUND),
        NAMED(ERROR_HTTP_DOWNLEVEL_SERVER),            NAMED(ERROR_HTTP_INVALID_SERVER_RESPONSE),
        NAMED(ERROR_HTTP_INVALID_HEADER),              NAMED(ERROR_HTTP_INVALID_QUERY_REQUEST),
        NAMED(ERROR_HTTP_HEADER_ALREADY_EXISTS),
    };
#undef NAMED
    for (const auto& [Code, Name] : Named) EXPECT_EQ(WinInetErrorName(Code), Name) << Code;
    // Every other code, near the covered ones or not, is unregistered.
    int Covered = 0;
    // Counting the known codes below 13000 catches names that the function has but the table
    // lacks. A code added to the function therefore needs an entry in the table as well.
    for (uint32_t Code = 0; Code < 13000; ++Code)
        if (WinInetErrorName(Code) != "Unregistered error code") ++Covered;
    EXPECT_EQ(Covered, static_cast<int>(std::size(Named)));
    EXPECT_EQ(WinInetErrorName(0xFFFFFFFFu), "Unregistered error code");
}

TEST(NetLocationModule, NetworkErrorsNameTheErrorTheServerAndTheResponse) {
    // Without a current location the server is empty; the error is the
    // thread's when the exception is made.
    CurrentNetLocation = nullptr;
    // The exception reads the thread's last error in its constructor, so nothing that could change
    // that value may stand between this call and the construction.
    SetLastError(ERROR_INTERNET_TIMEOUT);
    ENIL_OpenSession E("Cannot open internet connection");
    // The response is asked for and not written out, because earlier tests in the same process may
    // have left one in the library.
    EXPECT_EQ(E.Message, Decorated("Cannot open internet connection", "ERROR_INTERNET_TIMEOUT", "",
                                   LastServerResponse()));
    SetLastError(12999);
    ENIL_FTPOpenFile F("Cannot open file %s on server", {"a.1"});
    EXPECT_EQ(F.Message,
              Decorated("Cannot open file a.1 on server", "Unregistered error code", "", LastServerResponse()));
    // The plain members of the family keep their text.
    SetLastError(ERROR_INTERNET_TIMEOUT);
    // This class takes the same format arguments but adds no error name, server or response, even
    // though a last error is set.
    EXPECT_EQ(ENIL_WriteDestFile("%s could not write to the local dest file %s", {"Loc", "c:\\x.1"}).Message,
              "Loc could not write to the local dest file c:\\x.1");
}

// ===========================================================================
// Without the internet library (run by CTest with the library disabled, and
// with a stand-in that lacks most entry points; skipped otherwise)

namespace {
// Whether WININET.DLL loads and has InternetConnectA.
std::pair<bool, bool> InternetLibrary() {
    // The pair is {false, false} when the DLL cannot be loaded, {true, false} when it loads
    // without InternetConnectA, and {true, true} for a complete library. FreeLibrary balances the
    // load, so the probe does not itself keep the DLL in the process for the tests that follow.
    HMODULE H = LoadLibraryA("WININET.DLL");
    if (!H) return {false, false};
    const bool Complete = GetProcAddress(H, "InternetConnectA") != nullptr;
    FreeLibrary(H);
    return {true, Complete};
}
}  // namespace

TEST(WithoutInternetLibrary, ConnectFailsAndTriesAgain) {
    if (InternetLibrary().first) GTEST_SKIP() << "the internet library is present";
    TObjectPtr<TNetInstallLocation> L(New<TNetInstallLocation>(nullptr));
    // The host is never contacted here. It is set because the message checked at the end has to
    // name it as the server, which shows that the location became the current one although its
    // connection failed.
    L->GetLoginInformation()->Hostname = "127.0.0.1";
    // The second round shows that a failed load is not remembered as done: the location must try
    // again and raise the same error.
    for (int Try = 0; Try < 2; ++Try) {
        try {
            L->DownloadFile("x.1", "unused.1");
            ADD_FAILURE() << "no error";
        } catch (ENIL_FailLoadWININET& E) {
            EXPECT_EQ(E.Message,
                      "Failed to load the Wininet.dll. If this is a hybrid installation, you might want to include "
                      "the WININET.DLL file in the PresetupFiles property of the TInstall component");
        }
        EXPECT_FALSE(L->GetWinInetLoaded());
    }
    // With no library to ask, a fixed text takes the place of the response, and the decorated
    // message below must contain it too.
    EXPECT_EQ(LastServerResponse(), "No server response");
    SetLastError(ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(ENIL_ReadFile("Could not read from file %s on the server", {"x.1"}).Message,
              Decorated("Could not read from file x.1 on the server", "ERROR_INTERNET_TIMEOUT", "127.0.0.1",
                        "No server response"));
}

TEST(StubInternetLibrary, FirstMissingEntryPointIsNamed) {
    const auto [Loads, Complete] = InternetLibrary();
    // This test needs a library that loads but is incomplete, so it is skipped both when none is
    // found and when the full one is present.
    if (!Loads || Complete) GTEST_SKIP() << "no stand-in internet library";
    TObjectPtr<TNetInstallLocation> L(New<TNetInstallLocation>(nullptr));
    for (int Try = 0; Try < 2; ++Try) {
        try {
            L->Connect();
            ADD_FAILURE() << "no error";
        } catch (ENIL_FailLoadDLLProc& E) {
            // The message gives the function without the A suffix of the exported name that
            // InternetLibrary looks up.
            EXPECT_EQ(E.Message, "Failed to load the procedure InternetConnect from WININET.DLL");
        }
        // An incomplete library must not count as loaded; otherwise the second round would skip
        // the lookup and not raise this error again.
        EXPECT_FALSE(L->GetWinInetLoaded());
    }
    EXPECT_EQ(LastServerResponse(), "No server response");
}
