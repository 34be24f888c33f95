// Small HTTP and FTP servers for the net location tests. Each listens on its
// protocol's own port (80, 21) of a loopback address of its own (127.a.b.c,
// chosen from the process id), serves from a thread what the test gave it,
// records what it was asked, and stops when it is destroyed or after a
// minute at the latest. A server may also fall silent in the middle of an
// answer, for StallLimit at most. Link with ws2_32.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

using Clock = std::chrono::steady_clock;
// A test whose servers must outlive a long run may raise it before making them.
inline std::chrono::seconds ServerLifetime{60};

inline void StartWinsock() {
    static bool Started = false;
    if (Started) return;
    WSADATA D;
    WSAStartup(MAKEWORD(2, 2), &D);
    Started = true;
}

// A loopback address that no other test program of this machine uses at the
// same time: 127.<pid-based>.<Seq>. Seq counts up per server.
inline std::string LoopbackAddress(int Seq) {
    const unsigned Pid = GetCurrentProcessId();
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "127.%u.%u.%u", 10 + Pid % 200, 1 + (Pid / 200) % 250, 1 + Seq % 250);
    return Buf;
}

inline int NextSeq() {
    static int Seq = 0;
    return Seq++;
}

// Binds a listening socket to Port on a fresh loopback address, or on the
// loopback address Fixed when one is given.
inline SOCKET ListenOnLoopback(unsigned short Port, std::string& Host, const std::string& Fixed = "") {
    StartWinsock();
    if (!Fixed.empty() && Fixed.rfind("127.", 0) != 0) return INVALID_SOCKET;
    for (int Try = 0; Try < (Fixed.empty() ? 50 : 1); ++Try) {
        Host = Fixed.empty() ? LoopbackAddress(NextSeq()) : Fixed;
        SOCKET S = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_port = htons(Port);
        A.sin_addr.s_addr = inet_addr(Host.c_str());
        if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 && listen(S, 8) == 0) return S;
        closesocket(S);
    }
    Host.clear();
    return INVALID_SOCKET;
}

// Waits up to Ms for S to become readable.
inline bool Readable(SOCKET S, int Ms) {
    fd_set F;
    FD_ZERO(&F);
    FD_SET(S, &F);
    timeval T{Ms / 1000, (Ms % 1000) * 1000};
    return select(0, &F, nullptr, nullptr, &T) > 0;
}

inline void SendAll(SOCKET S, const std::string& Data) {
    size_t Done = 0;
    while (Done < Data.size()) {
        int N = send(S, Data.data() + Done, static_cast<int>(Data.size() - Done), 0);
        if (N <= 0) return;
        Done += N;
    }
}

// Holds a connection open without sending anything until the peer gives it
// up (true), or the server stops or StallLimit has passed (false).
inline std::chrono::seconds StallLimit{20};
inline bool Stall(SOCKET S, const std::atomic<bool>& Stop) {
    const auto End = Clock::now() + StallLimit;
    char Buf[256];
    while (!Stop && Clock::now() < End) {
        if (!Readable(S, 50)) continue;
        if (recv(S, Buf, sizeof Buf, 0) <= 0) return true;
    }
    return false;
}

// Closes with a reset instead of an orderly end: the peer sees a dropped connection.
inline void Drop(SOCKET S) {
    linger L{1, 0};
    setsockopt(S, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&L), sizeof L);
    closesocket(S);
}

inline void CloseOrderly(SOCKET S) {
    shutdown(S, SD_SEND);
    char Buf[256];
    for (int I = 0; I < 20 && Readable(S, 50); ++I)
        if (recv(S, Buf, sizeof Buf, 0) <= 0) break;
    closesocket(S);
}

// Base: the accept loop in its own thread.
class TServer {
public:
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;
    virtual ~TServer() { Stop(); }
    const std::string& Host() const { return FHost; }
    bool Listening() const { return FListen != INVALID_SOCKET; }
    // How many stalled connections the client closed before the server gave them up.
    int GaveUp() const { return FGaveUp; }

protected:
    explicit TServer(unsigned short Port, const std::string& Fixed = "") {
        FListen = ListenOnLoopback(Port, FHost, Fixed);
    }
    void Start() {
        if (!Listening()) return;
        FDeadline = Clock::now() + ServerLifetime;
        FThread = std::thread([this] { Run(); });
    }
    void Stop() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        if (FListen != INVALID_SOCKET) closesocket(FListen);
        FListen = INVALID_SOCKET;
    }
    bool Stopping() const { return FStop || Clock::now() > FDeadline; }
    virtual void Serve(SOCKET Client) = 0;
    // Stalls on S, counting the stalls that the client gave up.
    void StallOn(SOCKET S) {
        if (Stall(S, FStop)) ++FGaveUp;
    }

    std::mutex FLock;
    std::atomic<bool> FStop{false};
    std::atomic<int> FGaveUp{0};

private:
    void Run() {
        while (!Stopping()) {
            if (!Readable(FListen, 50)) continue;
            SOCKET C = accept(FListen, nullptr, nullptr);
            if (C == INVALID_SOCKET) continue;
            Serve(C);
        }
    }
    std::string FHost;
    SOCKET FListen = INVALID_SOCKET;
    Clock::time_point FDeadline;
    std::thread FThread;
};

// ---------------------------------------------------------------------------
// HTTP: one request per connection, answered with "Connection: close".
struct THttpReply {
    std::string Status = "200 OK";
    std::string Body;
    bool ContentLength = true;   // send a Content-Length header
    int DropAfter = -1;          // end the connection after this many body bytes
    bool DropAtOnce = false;     // reset the connection without answering
    bool Reset = true;           // DropAfter resets the connection (else closes it in order)
    std::string Headers;         // more header lines, each ended by CR LF
    int StallAfter = -1;         // after this many body bytes (0: before the status line) send nothing more
    int PauseAfter = -1;         // after this many body bytes (0: before the status line) wait PauseMs, then go on
    int PauseMs = 0;
};

class THttpServer : public TServer {
public:
    // On a fresh loopback address, or on the loopback address Host.
    explicit THttpServer(const std::string& Host = "") : TServer(80, Host) { Start(); }
    ~THttpServer() override { Stop(); }
    void Reply(const std::string& Path, THttpReply R) {
        std::lock_guard<std::mutex> G(FLock);
        FReplies[Path] = std::move(R);
    }
    // The request lines ("GET /x HTTP/1.1") and whole request heads seen so far.
    std::vector<std::string> RequestLines() {
        std::lock_guard<std::mutex> G(FLock);
        return FLines;
    }
    std::vector<std::string> Heads() {
        std::lock_guard<std::mutex> G(FLock);
        return FHeads;
    }

protected:
    void Serve(SOCKET C) override {
        std::string Head;
        char Buf[2048];
        while (Head.find("\r\n\r\n") == std::string::npos && Head.size() < 16384 && Readable(C, 5000)) {
            int N = recv(C, Buf, sizeof Buf, 0);
            if (N <= 0) break;
            Head.append(Buf, N);
        }
        // A connection that never brought a whole request (the client gave
        // it up, or is slow under load) gets no answer: a made-up 404 would
        // reach a client that is already waiting on another connection.
        if (Head.find("\r\n\r\n") == std::string::npos) return CloseOrderly(C);
        const std::string Line = Head.substr(0, Head.find("\r\n"));
        std::string Path = Line;
        if (auto A = Path.find(' '); A != std::string::npos) {
            Path = Path.substr(A + 1);
            Path = Path.substr(0, Path.find(' '));
        }
        THttpReply R;
        {
            std::lock_guard<std::mutex> G(FLock);
            FLines.push_back(Line);
            FHeads.push_back(Head);
            auto It = FReplies.find(Path);
            if (It != FReplies.end())
                R = It->second;
            else
                R = THttpReply{"404 Not Found", "404 Not Found: " + Path};
        }
        if (R.DropAtOnce) return Drop(C);
        if (R.StallAfter == 0) {
            StallOn(C);
            return Drop(C);
        }
        if (R.PauseAfter == 0) Sleep(R.PauseMs);
        std::string Out = "HTTP/1.1 " + R.Status + "\r\n";
        if (R.ContentLength) Out += "Content-Length: " + std::to_string(R.Body.size()) + "\r\n";
        Out += R.Headers + "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        if (R.StallAfter > 0) {
            SendAll(C, Out + R.Body.substr(0, R.StallAfter));
            StallOn(C);
            return Drop(C);
        }
        if (R.PauseAfter > 0) {
            SendAll(C, Out + R.Body.substr(0, R.PauseAfter));
            Sleep(R.PauseMs);
            SendAll(C, R.Body.substr(std::min<size_t>(R.PauseAfter, R.Body.size())));
            return CloseOrderly(C);
        }
        if (R.DropAfter >= 0) {
            SendAll(C, Out + R.Body.substr(0, R.DropAfter));
            Sleep(200);
            return R.Reset ? Drop(C) : CloseOrderly(C);
        }
        SendAll(C, Out + R.Body);
        CloseOrderly(C);
    }

private:
    std::map<std::string, THttpReply> FReplies;
    std::vector<std::string> FLines;
    std::vector<std::string> FHeads;
};

// ---------------------------------------------------------------------------
// FTP: one control connection at a time; transfers over a data connection
// that the server opens to the address the client names with PORT.
struct TFtpFile {
    std::string Data;
    int DropAfter = -1;    // reset the data connection after this many bytes
    int StallAfter = -1;   // send nothing more on the data connection after this many bytes
    int LateData = 0;      // send the reply first and the data this many milliseconds later
};

class TFtpServer : public TServer {
public:
    explicit TFtpServer(const std::string& Host = "") : TServer(21, Host) { Start(); }
    ~TFtpServer() override { Stop(); }
    // A folder the client may change to ("/", "files/setup", ...).
    void Folder(const std::string& Dir) {
        std::lock_guard<std::mutex> G(FLock);
        FFolders.insert(Dir);
    }
    // A file Name in folder Dir.
    void File(const std::string& Dir, const std::string& Name, TFtpFile F) {
        std::lock_guard<std::mutex> G(FLock);
        FFolders.insert(Dir);
        FFiles[Dir + "|" + Name] = std::move(F);
    }
    // Refuse every login, or accept only this user name and password.
    void RefuseLogins() {
        std::lock_guard<std::mutex> G(FLock);
        FRefuse = true;
    }
    void RequireLogin(const std::string& User, const std::string& Pass) {
        std::lock_guard<std::mutex> G(FLock);
        FUser = User;
        FPass = Pass;
    }
    // Every command line received, in order.
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> G(FLock);
        return FCommands;
    }
    int Connections() {
        std::lock_guard<std::mutex> G(FLock);
        return FConnections;
    }
    // Accept connections but never greet them.
    void Silent() {
        std::lock_guard<std::mutex> G(FLock);
        FSilent = true;
    }

protected:
    void Serve(SOCKET C) override {
        bool Silent;
        {
            std::lock_guard<std::mutex> G(FLock);
            ++FConnections;
            Silent = FSilent;
        }
        if (Silent) {
            StallOn(C);
            return Drop(C);
        }
        SendAll(C, "220 Loopback FTP ready\r\n");
        std::string Pending, Cwd = "/", User;
        sockaddr_in Port{};
        bool HavePort = false;
        while (!Stopping()) {
            if (!Readable(C, 50)) continue;
            char Buf[1024];
            int N = recv(C, Buf, sizeof Buf, 0);
            if (N <= 0) break;
            Pending.append(Buf, N);
            size_t E;
            while ((E = Pending.find("\r\n")) != std::string::npos) {
                std::string Line = Pending.substr(0, E);
                Pending.erase(0, E + 2);
                std::string Cmd = Line.substr(0, Line.find(' '));
                std::string Arg = Line.find(' ') == std::string::npos ? "" : Line.substr(Line.find(' ') + 1);
                for (char& Ch : Cmd) Ch = static_cast<char>(toupper(static_cast<unsigned char>(Ch)));
                std::unique_lock<std::mutex> G(FLock);
                FCommands.push_back(Line);
                if (Cmd == "USER") {
                    User = Arg;
                    G.unlock();
                    SendAll(C, "331 Password required for " + Arg + "\r\n");
                } else if (Cmd == "PASS") {
                    bool Ok = !FRefuse && (FUser.empty() || (User == FUser && Arg == FPass));
                    G.unlock();
                    SendAll(C, Ok ? "230 User logged in\r\n" : "530 Login incorrect\r\n");
                } else if (Cmd == "CWD") {
                    bool Ok = FFolders.count(Arg) > 0;
                    G.unlock();
                    if (Ok) Cwd = Arg;
                    SendAll(C, Ok ? "250 CWD command successful\r\n" : "550 " + Arg + ": No such directory\r\n");
                } else if (Cmd == "PWD") {
                    G.unlock();
                    SendAll(C, "257 \"" + Cwd + "\" is the current directory\r\n");
                } else if (Cmd == "TYPE") {
                    G.unlock();
                    SendAll(C, "200 Type set to " + Arg + "\r\n");
                } else if (Cmd == "PORT") {
                    G.unlock();
                    unsigned H1, H2, H3, H4, P1, P2;
                    HavePort = std::sscanf(Arg.c_str(), "%u,%u,%u,%u,%u,%u", &H1, &H2, &H3, &H4, &P1, &P2) == 6;
                    if (HavePort) {
                        Port = sockaddr_in{};
                        Port.sin_family = AF_INET;
                        Port.sin_addr.s_addr = htonl((H1 << 24) | (H2 << 16) | (H3 << 8) | H4);
                        Port.sin_port = htons(static_cast<unsigned short>((P1 << 8) | P2));
                    }
                    SendAll(C, HavePort ? "200 PORT command successful\r\n" : "501 Bad PORT\r\n");
                } else if (Cmd == "RETR") {
                    auto It = FFiles.find(Cwd + "|" + Arg);
                    bool Found = It != FFiles.end();
                    TFtpFile F = Found ? It->second : TFtpFile{};
                    G.unlock();
                    if (!Found || !HavePort) {
                        SendAll(C, "550 " + Arg + ": No such file or directory\r\n");
                        continue;
                    }
                    SOCKET D = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
                    if (connect(D, reinterpret_cast<sockaddr*>(&Port), sizeof Port) != 0) {
                        closesocket(D);
                        SendAll(C, "425 Cannot open data connection\r\n");
                        continue;
                    }
                    HavePort = false;
                    // The first bytes wait on the data connection before the
                    // reply goes out, unless the file asks for them to come
                    // late, as most servers send them.
                    const int Cut = F.StallAfter >= 0 ? F.StallAfter : F.DropAfter;
                    const size_t End = Cut >= 0 ? std::min<size_t>(Cut, F.Data.size()) : F.Data.size();
                    const size_t Head = F.LateData > 0 ? 0 : std::min<size_t>(End, 16384);
                    SendAll(D, F.Data.substr(0, Head));
                    SendAll(C, "150 Opening BINARY mode data connection for " + Arg + "\r\n");
                    if (F.LateData > 0) Sleep(F.LateData);
                    SendAll(D, F.Data.substr(Head, End - Head));
                    if (F.StallAfter >= 0) {
                        StallOn(D);
                        Drop(D);
                        SendAll(C, "426 Connection closed; transfer aborted\r\n");
                    } else if (F.DropAfter >= 0) {
                        Sleep(200);
                        Drop(D);
                        SendAll(C, "426 Connection closed; transfer aborted\r\n");
                    } else {
                        closesocket(D);
                        SendAll(C, "226 Transfer complete\r\n");
                    }
                } else if (Cmd == "QUIT") {
                    G.unlock();
                    SendAll(C, "221 Goodbye\r\n");
                    CloseOrderly(C);
                    return;
                } else {
                    G.unlock();
                    SendAll(C, "502 " + Cmd + " not implemented\r\n");
                }
            }
        }
        closesocket(C);
    }

private:
    std::set<std::string> FFolders;
    std::map<std::string, TFtpFile> FFiles;
    std::vector<std::string> FCommands;
    std::string FUser, FPass;
    bool FRefuse = false;
    bool FSilent = false;
    int FConnections = 0;
};

}  // namespace loopback
