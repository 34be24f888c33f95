#include "cmp_TNetInstallLocation.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Forms.h"
#include "Streams.h"
#include "routines_Strings.h"
#include "uHttpRedirect.h"

// Messages.
static const char* const SOpenSession = "Cannot open internet connection";
static const char* const SOpenService = "Cannot connect to host %s";
static const char* const SFailDataQuery = "Could not query file %s on server";
static const char* const SReadFile = "Could not read from file %s on the server";
static const char* const SFileNotFound = "Could not find the file %s on the server";
static const char* const SFTPSetDir = "Cannot set directory on server to %s";
static const char* const SOpenFile = "Cannot open file %s on server";
static const char* const SCloseFile = "Cannot close the file %s on the server";
static const char* const SSendRequest = "Cannot send request for file %s to the server";
static const char* const SBlankLocation = "Cannot add a blank location to the global net location list";
static const char* const SWriteDestFile = "%s could not write to the local dest file %s";
static const char* const SFailLoadWinInet =
    "Failed to load the Wininet.dll. If this is a hybrid installation, you might want to include the "
    "WININET.DLL file in the PresetupFiles property of the TInstall component";
static const char* const SFailLoadProc = "Failed to load the procedure %s from WININET.DLL";
static const char* const SNoServerResponse = "No server response";
static const char* const SUnregisteredError = "Unregistered error code";
// Filled by DecorateNetError in this order: the message itself, the WinInet error name, the host
// name, the server's response text.
static const char* const SNetErrorDetails = "%s. Error message %s. Server %s. Response from server %s";

static constexpr DWORD BlockSize = 8192;
static constexpr DWORD ResponseBufferSize = 3000;
// INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE
static constexpr DWORD RequestFlags = 0xA4000000;
static const char SAcceptHeader[] = "Accept: */*\r\n\r\n";
// Not in every edition of the library's header.
static constexpr DWORD StatusPermanentRedirect = 308;
static constexpr DWORD ErrorRedirectFailed = 12156;   // ERROR_HTTP_REDIRECT_FAILED
// A wait of the sockets below the library that ran out (WSAETIMEDOUT).
static constexpr DWORD SocketTimedOut = 10060;

// ---------------------------------------------------------------------------
// Entry points into the library, looked up by name.
using TInternetGetLastResponseInfoA = BOOL(WINAPI*)(LPDWORD, LPSTR, LPDWORD);
using TInternetOpenA = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using TInternetConnectA = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                             DWORD_PTR);
using TFtpSetCurrentDirectoryA = BOOL(WINAPI*)(HINTERNET, LPCSTR);
using TInternetCloseHandle = BOOL(WINAPI*)(HINTERNET);
using TInternetQueryDataAvailable = BOOL(WINAPI*)(HINTERNET, LPDWORD, DWORD, DWORD_PTR);
using TInternetReadFile = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using TFtpOpenFileA = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, DWORD, DWORD, DWORD_PTR);
using THttpOpenRequestA = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
using THttpSendRequestA = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using THttpQueryInfoA = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using TInternetSetOptionA = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);

struct TWinInetEntryPoints {
    TInternetOpenA InternetOpen = nullptr;
    TInternetConnectA InternetConnect = nullptr;
    TFtpSetCurrentDirectoryA FtpSetCurrentDirectory = nullptr;
    TInternetCloseHandle InternetCloseHandle = nullptr;
    TInternetQueryDataAvailable InternetQueryDataAvailable = nullptr;
    TInternetReadFile InternetReadFile = nullptr;
    TFtpOpenFileA FtpOpenFile = nullptr;
    THttpOpenRequestA HttpOpenRequest = nullptr;
    THttpSendRequestA HttpSendRequest = nullptr;
    THttpQueryInfoA HttpQueryInfo = nullptr;
    TInternetSetOptionA InternetSetOption = nullptr;
};

// ---------------------------------------------------------------------------
// Program-wide state
bool DownloadAborted = false;
TCustomNetInstallLocationList* NetLocationList = nullptr;
TCustomNetInstallLocation* InstallNetLocation = nullptr;
TCustomNetInstallLocation* CurrentNetLocation = nullptr;
uint32_t NetWaitTimeout = 30000;
uint32_t NetWaitSlice = 250;

namespace {

// The last-response entry point is shared by all locations. The module holds
// a reference of its own to the library behind it, so that it stays valid
// when the location that first loaded the library is destroyed.
TInternetGetLastResponseInfoA GetLastResponseInfo = nullptr;
HMODULE ResponseLibrary = nullptr;

String DecorateNetError(const String& Msg) {
    // The thread's error of the failed call: read before anything else runs.
    const DWORD Code = GetLastError();
    // Before the first Connect, and after the current location is destroyed, the host part of the
    // message is empty.
    String Host = CurrentNetLocation ? CurrentNetLocation->GetLoginInformation()->Hostname : String();
    return Format(SNetErrorDetails, {Msg, WinInetErrorName(Code), Host, LastServerResponse()});
}

// Finished differs from Fresh so that a location constructed after the shutdown does not create
// the list and install the decorator again.
enum class TModuleState { Fresh, Running, Finished };
TModuleState ModuleState = TModuleState::Fresh;   // constant-initialised

// Runs its body once, whoever comes first: the static NetLocationModule below or the constructor
// of a location. A location that is a static object of another source file may be constructed
// before this file's own static objects, and it needs the list by then. The constant
// initialisation of ModuleState makes the test valid that early.
void InitNetLocationModule() {
    if (ModuleState != TModuleState::Fresh) return;
    ModuleState = TModuleState::Running;
    DownloadAborted = false;
    NetLocationList = New<TCustomNetInstallLocationList>();
    NetErrorDecorator = &DecorateNetError;
}

// Ties the shared state to the life of the program through the one static object below. The
// destructor sets Finished before it tears anything down, and removes the decorator only if it is
// still the one installed here. The entry point is cleared before its library is released, so
// LastServerResponse falls back to its fixed text instead of calling into an unloaded module.
struct TNetLocationModule {
    TNetLocationModule() { InitNetLocationModule(); }
    ~TNetLocationModule() {
        ModuleState = TModuleState::Finished;
        if (NetErrorDecorator == &DecorateNetError) NetErrorDecorator = nullptr;
        FreeAndNil(NetLocationList);
        GetLastResponseInfo = nullptr;
        if (ResponseLibrary) FreeLibrary(ResponseLibrary);
        ResponseLibrary = nullptr;
    }
};
TNetLocationModule NetLocationModule;

// Raises a network error with the thread's error of the failed call, which
// the making of the message must not lose.
template <class E>
[[noreturn]] void RaiseNet(DWORD Code, const char* Fmt, const String& Arg) {
    // Code was taken by the caller straight after the failed call. It is put back here because
    // building E runs the decorator, which asks for the thread's error once more.
    SetLastError(Code);
    throw E(Fmt, {Arg});
}

// A decimal integer (an optional minus and digits only); 0 for any other
// text and for a number beyond 64 bits.
int64_t DecimalOrZero(const String& Text) {
    const size_t First = (!Text.empty() && Text[0] == '-') ? 1 : 0;
    if (Text.size() == First) return 0;
    int64_t Value = 0;
    for (size_t I = First; I < Text.size(); ++I) {
        if (Text[I] < '0' || Text[I] > '9') return 0;
        const int Digit = Text[I] - '0';
        if (Value > (INT64_MAX - Digit) / 10) return 0;
        Value = Value * 10 + Digit;
    }
    return First ? -Value : Value;
}

// Byte counts are kept in 64 bits; the progress events take 32-bit counts,
// and a count beyond them is reported as their largest value.
int32_t Reported(int64_t Count) {
    return Count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Count);
}

// Like the class library's message processing, but only when there is an
// application; a download keeps the windows responsive after every block.
void ProcessPendingMessages() {
    if (Application) Application->ProcessMessages();
}

// Bounds the library's waits on Handle and on the handles made from it:
// for the connection, for sending a request and for every read. An option
// that the library does not keep is no error.
void BoundWaits(const TWinInetEntryPoints& Api, void* Handle, DWORD ReceiveWait = NetWaitTimeout) {
    DWORD Ms = NetWaitTimeout;
    for (DWORD Option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT})
        Api.InternetSetOption(Handle, Option, &Ms, sizeof Ms);
    Ms = ReceiveWait;
    for (DWORD Option : {INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        Api.InternetSetOption(Handle, Option, &Ms, sizeof Ms);
}

// Whether a failed call of the library ended because its wait ran out: the
// library's own code or the sockets' code.
bool IsEndedWait(DWORD Code) { return Code == ERROR_INTERNET_TIMEOUT || Code == SocketTimedOut; }

// The status of the answer to an HTTP request; false when there is none.
bool StatusOf(const TWinInetEntryPoints& Api, void* Request, DWORD& Status) {
    DWORD Length = sizeof(Status);
    DWORD Index = 0;
    Status = 0;
    return Api.HttpQueryInfo(Request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &Status, &Length, &Index);
}

}  // namespace

// ===========================================================================
// Login

void TCustomLoginInformation::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCustomLoginInformation*>(Source);
    // A source of another class, or a null one, fails the cast and is left to the base class.
    if (!S) return inherited::Assign(Source);
    Anonymous = S->Anonymous;
    Directory = S->Directory;
    Hostname = S->Hostname;
    Password = S->Password;
    Protocol = S->Protocol;
    Username = S->Username;
}

// Tells whether anything has been filled in, not whether it is enough to connect. An anonymous
// login counts by its host name alone; otherwise one non-blank field of host, password and user
// name will do, so a user name without a host gives true. Directory and Protocol do not count, and
// a null Info gives false.
bool HasLoginInformation(const TCustomLoginInformation* Info) {
    if (!Info) return false;
    if (Info->Anonymous) return !Trim(Info->Hostname).empty();
    return !Trim(Info->Hostname).empty() || !Trim(Info->Password).empty() || !Trim(Info->Username).empty();
}

// ===========================================================================
// The list

int TCustomNetInstallLocationList::Add(TCustomNetInstallLocation* Location) {
    // Refuses null, so code that walks the list need not test for entries added as null through
    // this method.
    if (!Location) throw IENetList(SBlankLocation);
    return TList::Add(Location);
}

// ===========================================================================
// TCustomNetInstallLocation

TCustomNetInstallLocation::TCustomNetInstallLocation(TComponent* AOwner)
    : TComponent(AOwner), FApi(std::make_unique<TWinInetEntryPoints>()) {
    // Has to come before the list is used, since this may be the first location constructed in the
    // program. After the shutdown it does nothing, the list is null and the location stays
    // unlisted.
    InitNetLocationModule();
    FLoginInformation = New<TLoginInformation>();
    if (NetLocationList) NetLocationList->Add(this);
}

// The order matters: Disconnect calls through pointers into WININET.DLL, so the handles are closed
// before this location gives up its reference to the library. The list is tested because the
// module may already have freed it when a location is destroyed late.
TCustomNetInstallLocation::~TCustomNetInstallLocation() {
    if (CurrentNetLocation == this) CurrentNetLocation = nullptr;
    Disconnect();
    if (FLibrary) FreeLibrary(static_cast<HMODULE>(FLibrary));
    FLibrary = nullptr;
    FreeAndNil(FLoginInformation);
    if (InstallNetLocation == this) InstallNetLocation = nullptr;
    if (NetLocationList) NetLocationList->Remove(this);
}

void TCustomNetInstallLocation::LoadWinInet() {
    if (!FLibrary) {
        FLibrary = LoadLibraryA("WININET.DLL");
        if (!FLibrary) throw ENIL_FailLoadWININET(SFailLoadWinInet);
    }
    HMODULE Lib = static_cast<HMODULE>(FLibrary);
    auto Find = [Lib](const char* Name, const char* Shown) {
        FARPROC P = GetProcAddress(Lib, Name);
        if (!P) throw ENIL_FailLoadDLLProc(SFailLoadProc, {Shown});
        return P;
    };
    TWinInetEntryPoints Api;
    auto LastResponse = reinterpret_cast<TInternetGetLastResponseInfoA>(
        Find("InternetGetLastResponseInfoA", "InternetGetLastResponseInfo"));
    Api.InternetOpen = reinterpret_cast<TInternetOpenA>(Find("InternetOpenA", "InternetOpen"));
    Api.InternetConnect = reinterpret_cast<TInternetConnectA>(Find("InternetConnectA", "InternetConnect"));
    Api.FtpSetCurrentDirectory =
        reinterpret_cast<TFtpSetCurrentDirectoryA>(Find("FtpSetCurrentDirectoryA", "FtpSetCurrentDirectory"));
    Api.InternetCloseHandle =
        reinterpret_cast<TInternetCloseHandle>(Find("InternetCloseHandle", "InternetCloseHandle"));
    Api.InternetQueryDataAvailable = reinterpret_cast<TInternetQueryDataAvailable>(
        Find("InternetQueryDataAvailable", "InternetQueryDataAvailable"));
    Api.InternetReadFile = reinterpret_cast<TInternetReadFile>(Find("InternetReadFile", "InternetReadFile"));
    Api.FtpOpenFile = reinterpret_cast<TFtpOpenFileA>(Find("FtpOpenFileA", "FtpOpenFile"));
    Api.HttpOpenRequest = reinterpret_cast<THttpOpenRequestA>(Find("HttpOpenRequestA", "HttpOpenRequest"));
    Api.HttpSendRequest = reinterpret_cast<THttpSendRequestA>(Find("HttpSendRequestA", "HttpSendRequest"));
    Api.HttpQueryInfo = reinterpret_cast<THttpQueryInfoA>(Find("HttpQueryInfoA", "HttpQueryInfo"));
    Api.InternetSetOption =
        reinterpret_cast<TInternetSetOptionA>(Find("InternetSetOptionA", "InternetSetOption"));
    if (!GetLastResponseInfo) {
        ResponseLibrary = LoadLibraryA("WININET.DLL");
        if (ResponseLibrary) GetLastResponseInfo = LastResponse;
    }
    *FApi = Api;
    FWinInetLoaded = true;
}

// Copies the values, so the location keeps its own object and Source stays with the caller.
void TCustomNetInstallLocation::SetLoginInformation(TCustomLoginInformation* Source) {
    FLoginInformation->Assign(Source);
}

void TCustomNetInstallLocation::Connect() {
    CurrentNetLocation = this;
    if (!FWinInetLoaded) LoadWinInet();
    TLoginInformation* L = FLoginInformation;
    if (!FInternetHandle) {
        String Agent = Application ? Application->GetName() : String();
        FInternetHandle = FApi->InternetOpen(Agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!FInternetHandle) throw ENIL_OpenSession(SOpenSession);
        BoundWaits(*FApi, FInternetHandle);
    }
    if (!FConnectionHandle) {
        if (OnBeforeConnect) OnBeforeConnect(this);
        const bool FTP = L->Protocol == ipFTP;
        const char* User = nullptr;
        const char* Pass = nullptr;
        if (!L->Anonymous) {
            User = L->Username.c_str();
            Pass = L->Password.c_str();
        } else if (!FTP) {
            User = "";
            Pass = "";
        }
        FConnectionHandle = FApi->InternetConnect(FInternetHandle, L->Hostname.c_str(), 0, User, Pass,
                                                  FTP ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP, 0, 0);
        if (!FConnectionHandle) RaiseNet<ENIL_OpenService>(GetLastError(), SOpenService, L->Hostname);
        BoundWaits(*FApi, FConnectionHandle);
        if (OnAfterConnect) OnAfterConnect(this);
    }
    if (L->Protocol == ipFTP) {
        const String Dir = ToServerPath(L->Directory);
        if (!FApi->FtpSetCurrentDirectory(FConnectionHandle, Dir.c_str()))
            RaiseNet<ENIL_FTPSetDir>(GetLastError(), SFTPSetDir, Dir);
    }
}

// Closes from the inside out: file, connection, session. A handle whose closing fails is kept, so
// a later call tries it again; the closed ones are null, which makes repeated calls harmless and
// lets Connect open new ones.
void TCustomNetInstallLocation::Disconnect() {
    if (!FApi || !FApi->InternetCloseHandle) return;
    if (FFileHandle && FApi->InternetCloseHandle(FFileHandle)) FFileHandle = nullptr;
    if (FConnectionHandle && FApi->InternetCloseHandle(FConnectionHandle)) FConnectionHandle = nullptr;
    if (FInternetHandle && FApi->InternetCloseHandle(FInternetHandle)) FInternetHandle = nullptr;
}

// OnBeforeDownload runs with the connection already open and the names already stored.
// OnAfterDownload is called after a complete transfer and after an abort, told apart by its flag;
// when an exception is raised it is not called.
void TCustomNetInstallLocation::DownloadFile(const String& RemoteName, const String& LocalFileName) {
    Connect();
    FRemoteName = RemoteName;
    FLocalFileName = LocalFileName;
    if (OnBeforeDownload) OnBeforeDownload(this);
    if (FLoginInformation->Protocol == ipFTP)
        OpenFtpFile();
    else
        OpenHttpFile();
    if (OnAfterDownload) OnAfterDownload(this, DownloadAborted);
}

void TCustomNetInstallLocation::DropFileHandle() {
    void* H = FFileHandle;
    FFileHandle = nullptr;
    if (H) FApi->InternetCloseHandle(H);
}

// Clears the field before closing. If the close fails and raises, Disconnect then finds no file
// handle and does not close the same one twice.
void TCustomNetInstallLocation::CloseFileHandle() {
    void* H = FFileHandle;
    FFileHandle = nullptr;
    if (H && !FApi->InternetCloseHandle(H)) RaiseNet<ENIL_FTPCloseFile>(GetLastError(), SCloseFile, FRemoteName);
}

// The remote name is resolved by the server against the directory that Connect has set, so it is
// passed on without a path.
void TCustomNetInstallLocation::OpenFtpFile() {
    FFileHandle = FApi->FtpOpenFile(FConnectionHandle, FRemoteName.c_str(), GENERIC_READ,
                                    FTP_TRANSFER_TYPE_BINARY, 0);
    if (!FFileHandle) RaiseNet<ENIL_FTPOpenFile>(GetLastError(), SOpenFile, FRemoteName);
    try {
        ReadToLocalFile();
    } catch (...) {
        CloseFileHandle();   // a failed close replaces the error under way
        throw;
    }
    CloseFileHandle();
}

bool TCustomNetInstallLocation::SendHttpRequest(void* Connection, const String& Object, bool Secure) {
    LPCSTR AcceptTypes[] = {nullptr};
    const DWORD Flags = RequestFlags | INTERNET_FLAG_NO_AUTO_REDIRECT | (Secure ? INTERNET_FLAG_SECURE : 0);
    // The library keeps the wait for the answer that a request is sent with
    // for the reading of that answer too. So a request waits a part of the
    // whole wait, after which the windows are kept responsive and
    // DownloadAborted is looked at (ReadBlock); a server that has not
    // answered in that time is asked again with twice the wait, until
    // NetWaitTimeout has passed in all.
    const auto Start = std::chrono::steady_clock::now();
    DWORD Wait = std::max<uint32_t>(1, std::min(NetWaitSlice, NetWaitTimeout));
    for (;;) {
        FFileHandle = FApi->HttpOpenRequest(Connection, "GET", Object.c_str(), nullptr, nullptr, AcceptTypes, Flags, 0);
        if (!FFileHandle) RaiseNet<ENIL_HTTPOpenFile>(GetLastError(), SOpenFile, FRemoteName);
        BoundWaits(*FApi, FFileHandle, Wait);
        const auto Sent = std::chrono::steady_clock::now();
        if (FApi->HttpSendRequest(FFileHandle, SAcceptHeader, sizeof(SAcceptHeader) - 1, nullptr, 0)) return true;
        const DWORD Code = GetLastError();
        const auto Now = std::chrono::steady_clock::now();
        const auto Spent = std::chrono::duration_cast<std::chrono::milliseconds>(Now - Start).count();
        // A request whose answer did not come in time is given up as a
        // connection that ended; one that ended sooner ended otherwise.
        const bool WaitEnded = (IsEndedWait(Code) || Code == ERROR_INTERNET_CONNECTION_ABORTED) &&
                               Now - Sent >= std::chrono::milliseconds(Wait);
        if (!WaitEnded || Spent >= NetWaitTimeout) {
            // The request is not left open: the error is made first (it
            // reads the thread's error and the server's response), then the
            // request is closed.
            SetLastError(Code);
            ENIL_HTTPSendRequest E(SSendRequest, {FRemoteName});
            DropFileHandle();
            throw E;
        }
        DropFileHandle();
        ProcessPendingMessages();
        if (DownloadAborted) return false;
        Wait = static_cast<DWORD>(std::min<int64_t>(int64_t(Wait) * 2, std::max<int64_t>(1, NetWaitTimeout - Spent)));
    }
}

bool TCustomNetInstallLocation::RedirectionOf(const THttpAddress& Asked, THttpAddress& Next) {
    DWORD Status = 0;
    // Without a status the answer is judged as it is (CheckHttpStatus).
    if (!StatusOf(*FApi, FFileHandle, Status)) return false;
    if (Status != HTTP_STATUS_MOVED && Status != HTTP_STATUS_REDIRECT && Status != HTTP_STATUS_REDIRECT_METHOD &&
        Status != HTTP_STATUS_REDIRECT_KEEP_VERB && Status != StatusPermanentRedirect)
        return false;
    std::vector<char> Buffer(2048);
    for (int Try = 0; Try < 2; ++Try) {
        DWORD Length = static_cast<DWORD>(Buffer.size());
        DWORD Index = 0;
        if (FApi->HttpQueryInfo(FFileHandle, HTTP_QUERY_LOCATION, Buffer.data(), &Length, &Index)) {
            const String Location(Buffer.data(), std::min<size_t>(Length, Buffer.size()));
            // A redirection that names no place is an answer that is not the file.
            if (Trim(Location).empty()) return false;
            if (!ResolveRedirect(Asked, Location, Next))
                RaiseNet<ENIL_HTTPSendRequest>(ErrorRedirectFailed, SSendRequest, FRemoteName);
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || Length <= Buffer.size()) break;
        Buffer.resize(Length + 1);
    }
    return false;
}

void TCustomNetInstallLocation::OpenHttpFile() {
    const String Object = ToServerPath(AddBackslash(FLoginInformation->Directory)) + FRemoteName;
    // The internet library follows no redirection by itself: they are
    // followed here, MaxHttpRedirects at most, and a server that sends the
    // request round in a circle ends the download with an error. A
    // redirection to another server goes over a connection of its own,
    // without the login's user name and password.
    THttpAddress Asked;
    Asked.Host = FLoginInformation->Hostname;
    Asked.Path = (!Object.empty() && Object[0] == '/') ? Object : "/" + Object;
    const THttpAddress Login = Asked;
    void* Connection = FConnectionHandle;
    void* OwnConnection = nullptr;
    auto CloseOwnConnection = [&] {
        if (OwnConnection) FApi->InternetCloseHandle(OwnConnection);
        OwnConnection = nullptr;
    };
    try {
        if (!SendHttpRequest(Connection, Object, false)) return CloseOwnConnection();
        for (int Redirects = 0;; ++Redirects) {
            THttpAddress Next;
            try {
                if (!RedirectionOf(Asked, Next)) break;
                if (Redirects == MaxHttpRedirects)
                    RaiseNet<ENIL_HTTPSendRequest>(ErrorRedirectFailed, SSendRequest, FRemoteName);
            } catch (...) {
                DropFileHandle();
                throw;
            }
            CloseFileHandle();
            if (!SameServer(Next, Asked)) {
                CloseOwnConnection();
                if (SameServer(Next, Login)) {
                    Connection = FConnectionHandle;
                } else {
                    const INTERNET_PORT Port = static_cast<INTERNET_PORT>(Next.Port);
                    OwnConnection = FApi->InternetConnect(FInternetHandle, Next.Host.c_str(), Port, "", "",
                                                          INTERNET_SERVICE_HTTP, 0, 0);
                    if (!OwnConnection) RaiseNet<ENIL_OpenService>(GetLastError(), SOpenService, Next.Host);
                    BoundWaits(*FApi, OwnConnection);
                    Connection = OwnConnection;
                }
            }
            Asked = Next;
            if (!SendHttpRequest(Connection, Asked.Path, Asked.Secure)) return CloseOwnConnection();
        }
        try {
            ReadToLocalFile();
        } catch (...) {
            CloseFileHandle();
            throw;
        }
        CloseFileHandle();
    } catch (...) {
        CloseOwnConnection();
        throw;
    }
    CloseOwnConnection();
}

int64_t TCustomNetInstallLocation::QueryFileSize() {
    // An FTP file has no size here. The library's data query would tell only
    // the bytes at hand, and when they arrive while it asks, it goes on
    // asking in the background even on a synchronous handle: closing the
    // file then races that query, and the connection stays busy for the next
    // command. So the query is not made.
    if (FLoginInformation->Protocol == ipFTP) return 0;
    char Buffer[33] = {};
    DWORD Length = sizeof(Buffer);
    DWORD Index = 0;
    if (FApi->HttpQueryInfo(FFileHandle, HTTP_QUERY_CONTENT_LENGTH, Buffer, &Length, &Index)) {
        if (Length >= sizeof(Buffer)) Length = sizeof(Buffer) - 1;
        Buffer[Length] = '\0';
        return DecimalOrZero(Buffer);
    }
    const DWORD Code = GetLastError();
    if (Code == ERROR_HTTP_HEADER_NOT_FOUND) return 0;
    RaiseNet<ENIL_FailDataQuery>(Code, SFailDataQuery, FRemoteName);
}

void TCustomNetInstallLocation::CheckHttpStatus() {
    DWORD Status = 0;
    if (!StatusOf(*FApi, FFileHandle, Status)) RaiseNet<ENIL_FailDataQuery>(GetLastError(), SFailDataQuery, FRemoteName);
    // The answer after the redirections followed: a missing file, or any
    // other answer that is not the file, whatever its page says.
    if (Status == HTTP_STATUS_NOT_FOUND || Status == HTTP_STATUS_GONE)
        RaiseNet<ENIL_FileNotFound>(ERROR_SUCCESS, SFileNotFound, FRemoteName);
    if (Status < HTTP_STATUS_OK || Status > 299) RaiseNet<ENIL_ReadFile>(ERROR_SUCCESS, SReadFile, FRemoteName);
}

bool TCustomNetInstallLocation::ReadBlock(void* Buffer, uint32_t& BytesRead) {
    BytesRead = 0;
    if (FLoginInformation->Protocol == ipFTP) {
        // Over FTP the library's reads keep the library's own wait.
        DWORD Read = 0;
        if (!FApi->InternetReadFile(FFileHandle, Buffer, BlockSize, &Read))
            RaiseNet<ENIL_ReadFile>(GetLastError(), SReadFile, FRemoteName);
        BytesRead = Read;
        return true;
    }
    // The library is asked how much it has, which waits one part of the
    // wait at most and keeps what came meanwhile; then only that much is
    // read, at once, until the block is full or the answer has ended. (A
    // read that ran out of its wait would lose the bytes it had taken and
    // end the answer.)
    auto SilentSince = std::chrono::steady_clock::now();
    while (BytesRead < BlockSize) {
        DWORD Available = 0;
        if (!FApi->InternetQueryDataAvailable(FFileHandle, &Available, 0, 0)) {
            const DWORD Code = GetLastError();
            if (!IsEndedWait(Code) ||
                std::chrono::steady_clock::now() - SilentSince >= std::chrono::milliseconds(NetWaitTimeout))
                RaiseNet<ENIL_ReadFile>(Code, SReadFile, FRemoteName);
            ProcessPendingMessages();
            if (DownloadAborted) return false;
            continue;
        }
        if (Available == 0) break;   // the end of the answer
        DWORD Read = 0;
        const DWORD Want = std::min<DWORD>(Available, BlockSize - BytesRead);
        if (!FApi->InternetReadFile(FFileHandle, static_cast<char*>(Buffer) + BytesRead, Want, &Read))
            RaiseNet<ENIL_ReadFile>(GetLastError(), SReadFile, FRemoteName);
        if (Read == 0) break;
        BytesRead += Read;
        SilentSince = std::chrono::steady_clock::now();
    }
    return true;
}

void TCustomNetInstallLocation::ReadToLocalFile() {
    const int64_t FileSize = QueryFileSize();
    TFileStream Local(FLocalFileName, fmCreate);
    if (FLoginInformation->Protocol == ipHTTP) CheckHttpStatus();   // nothing is written before
    std::vector<char> Block(BlockSize);
    uint32_t BytesRead = 0;
    if (!ReadBlock(Block.data(), BytesRead)) return;
    int64_t TotalRead = 0;
    while (BytesRead > 0) {
        TotalRead += BytesRead;
        const int32_t Bytes = static_cast<int32_t>(BytesRead);
        if (OnProgress) OnProgress(this, FRemoteName, Bytes, Reported(TotalRead), Reported(FileSize), Block.data());
        if (FProgressHook)
            FProgressHook(this, FRemoteName, Bytes, Reported(TotalRead), Reported(FileSize), Block.data());
        ProcessPendingMessages();
        if (DownloadAborted) return;   // this block is not written
        if (Local.Write(Block.data(), Bytes) != Bytes)
            throw ENIL_WriteDestFile(SWriteDestFile, {GetName(), FLocalFileName});
        if (!ReadBlock(Block.data(), BytesRead)) return;
    }
    if (TotalRead == 0) RaiseNet<ENIL_FileNotFound>(GetLastError(), SFileNotFound, FRemoteName);
    // A server that closes the connection before it has sent the length it
    // announced ends the reading as if the file were complete; the file is
    // not complete.
    if (FLoginInformation->Protocol == ipHTTP && TotalRead < FileSize)
        RaiseNet<ENIL_ReadFile>(GetLastError(), SReadFile, FRemoteName);
}

// ===========================================================================
// Helpers

String ToServerPath(const String& Text) {
    // Blank text stands for the root directory. Trim is used for this test alone; other text keeps
    // its blanks, and "\pub\win" becomes "/pub/win".
    String S = Trim(Text).empty() ? String("/") : Text;
    for (char& C : S)
        if (C == '\\') C = '/';
    return S;
}

// Returns a text in every case, because it is used while an error message is being built. The
// fixed text stands in when no location has loaded the library yet, after the module's shutdown,
// or when the call fails, which includes a response too long for the buffer.
String LastServerResponse() {
    if (!GetLastResponseInfo) return SNoServerResponse;
    char Buffer[ResponseBufferSize + 1] = {};
    DWORD Error = 0;
    // One byte less than the array holds, so there is room for the terminator set below.
    DWORD Length = ResponseBufferSize;
    if (!GetLastResponseInfo(&Error, Buffer, &Length)) return SNoServerResponse;
    Buffer[ResponseBufferSize] = '\0';
    return String(Buffer);
}

// Turns a WinInet error code into its symbolic name for messages: 12007 gives
// "ERROR_INTERNET_NAME_NOT_RESOLVED". A code that is not in the table, 0 among them, gives the
// "Unregistered error code" text.
String WinInetErrorName(uint32_t Code) {
    struct TName {
        uint32_t Code;
        const char* Name;
    };
    static const TName Names[] = {
        {6, "ERROR_INVALID_HANDLE"},
        {12001, "ERROR_INTERNET_OUT_OF_HANDLES"},
        {12002, "ERROR_INTERNET_TIMEOUT"},
        {12003, "ERROR_INTERNET_EXTENDED_ERROR"},
        {12004, "ERROR_INTERNET_INTERNAL_ERROR"},
        {12005, "ERROR_INTERNET_INVALID_URL"},
        {12006, "ERROR_INTERNET_UNRECOGNIZED_SCHEME"},
        {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED"},
        {12008, "ERROR_INTERNET_PROTOCOL_NOT_FOUND"},
        {12009, "ERROR_INTERNET_INVALID_OPTION"},
        {12010, "ERROR_INTERNET_BAD_OPTION_LENGTH"},
        {12011, "ERROR_INTERNET_OPTION_NOT_SETTABLE"},
        {12012, "ERROR_INTERNET_SHUTDOWN"},
        {12013, "ERROR_INTERNET_INCORRECT_USER_NAME"},
        {12014, "ERROR_INTERNET_INCORRECT_PASSWORD"},
        {12015, "ERROR_INTERNET_LOGIN_FAILURE"},
        {12016, "ERROR_INTERNET_INVALID_OPERATION"},
        {12017, "ERROR_INTERNET_OPERATION_CANCELLED"},
        {12018, "ERROR_INTERNET_INCORRECT_HANDLE_TYPE"},
        {12019, "ERROR_INTERNET_INCORRECT_HANDLE_STATE"},
        {12020, "ERROR_INTERNET_NOT_PROXY_REQUEST"},
        {12021, "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND"},
        {12022, "ERROR_INTERNET_BAD_REGISTRY_PARAMETER"},
        {12023, "ERROR_INTERNET_NO_DIRECT_ACCESS"},
        {12024, "ERROR_INTERNET_NO_CONTEXT"},
        {12025, "ERROR_INTERNET_NO_CALLBACK"},
        {12026, "ERROR_INTERNET_REQUEST_PENDING"},
        {12027, "ERROR_INTERNET_INCORRECT_FORMAT"},
        {12028, "ERROR_INTERNET_ITEM_NOT_FOUND"},
        {12029, "ERROR_INTERNET_CANNOT_CONNECT"},
        {12030, "ERROR_INTERNET_CONNECTION_ABORTED"},
        {12031, "ERROR_INTERNET_CONNECTION_RESET"},
        {12032, "ERROR_INTERNET_FORCE_RETRY"},
        {12036, "ERROR_INTERNET_HANDLE_EXISTS"},
        {12041, "ERROR_INTERNET_MIXED_SECURITY"},
        {12110, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
        {12111, "ERROR_FTP_DROPPED"},
        {12130, "ERROR_GOPHER_PROTOCOL_ERROR"},
        {12131, "ERROR_GOPHER_NOT_FILE"},
        {12132, "ERROR_GOPHER_DATA_ERROR"},
        {12133, "ERROR_GOPHER_END_OF_DATA"},
        {12134, "ERROR_GOPHER_INVALID_LOCATOR"},
        {12135, "ERROR_GOPHER_INCORRECT_LOCATOR_TYPE"},
        {12136, "ERROR_GOPHER_NOT_GOPHER_PLUS"},
        {12137, "ERROR_GOPHER_ATTRIBUTE_NOT_FOUND"},
        {12138, "ERROR_GOPHER_UNKNOWN_LOCATOR"},
        {12150, "ERROR_HTTP_HEADER_NOT_FOUND"},
        {12151, "ERROR_HTTP_DOWNLEVEL_SERVER"},
        {12152, "ERROR_HTTP_INVALID_SERVER_RESPONSE"},
        {12153, "ERROR_HTTP_INVALID_HEADER"},
        {12154, "ERROR_HTTP_INVALID_QUERY_REQUEST"},
        {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
    };
    // A plain search from the top, so the table needs no order, but a code entered twice would
    // yield its first name.
    for (const TName& N : Names)
        if (N.Code == Code) return N.Name;
    return SUnregisteredError;
}

// ===========================================================================
// Registration

KIT_REGISTER_CLASS(TCustomLoginInformation) {
    using C = TCustomLoginInformation;
    R.Prop("Anonymous", &C::Anonymous, true);
    R.Prop("Directory", &C::Directory);
    R.Prop("Hostname", &C::Hostname);
    R.Prop("Password", &C::Password);
    R.Prop("Protocol", &C::Protocol, ipHTTP);
    R.Prop("Username", &C::Username);
}

KIT_REGISTER_CLASS(TLoginInformation) {}

KIT_REGISTER_CLASS(TCustomNetInstallLocation) {}

KIT_REGISTER_CLASS(TNetInstallLocation) {
    using C = TCustomNetInstallLocation;
    // The accessors belong to the base class, which registers no properties itself. Setting the
    // property goes through SetLoginInformation and so copies into the location's own object.
    R.Prop("LoginInformation", &C::GetLoginInformation, &C::SetLoginInformation);
}

KIT_REGISTER_CLASS(TCustomNetInstallLocationList) {}
