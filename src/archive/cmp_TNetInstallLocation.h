// Net install locations: components that download single files from a web
// or FTP server into local files through the Windows internet library
// (WININET.DLL, loaded by name when a location first connects). A location
// moves bytes only: it reports progress after every block and stops when
// the program-wide DownloadAborted flag is raised.
//
// The module keeps the list of all locations, the install's default
// location and the abort flag, and gives the network errors (the ENIL
// family of exceptions_Harnwell.h) their details: the internet error name,
// the server and the server's last response.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "Classes.h"
#include "TypInfo.h"
#include "exceptions_Harnwell.h"

KIT_ENUM(TInternetProtocol, ipFTP, ipHTTP)

// Where and how a location logs in.
class TCustomLoginInformation : public TPersistent {
    KIT_CLASS(TCustomLoginInformation, TPersistent)
public:
    TCustomLoginInformation() = default;
    // Copies the six settings of another login; any other source goes to
    // the inherited Assign.
    void Assign(TPersistent* Source) override;

    bool Anonymous = true;    // log in without user name and password
    String Directory;         // FTP: the folder to change to; HTTP: prefix of every request
    String Hostname;          // server name or address
    String Password;          // used when Anonymous is off
    TInternetProtocol Protocol = ipHTTP;
    String Username;          // used when Anonymous is off
};

class TLoginInformation : public TCustomLoginInformation {
    KIT_CLASS(TLoginInformation, TCustomLoginInformation)
public:
    TLoginInformation() = default;
};

// Whether a login is filled in enough to connect: anonymous, a host name;
// otherwise any of host name, password and user name (each trimmed).
bool HasLoginInformation(const TCustomLoginInformation* Info);

// Progress after every block: the remote name, the bytes of this block, the
// bytes read so far (this block included), the remote size (0 when the
// server gives none) and the block's bytes. Counts beyond 32 bits are
// reported as the largest 32-bit count.
using TNetProgressEvent = std::function<void(TObject* Sender, const String& FileName, int32_t BytesRead,
                                             int32_t TotalRead, int32_t FileSize, const void* Buffer)>;
// After a download; Aborted tells whether DownloadAborted stopped it.
using TNetAfterDownloadEvent = std::function<void(TObject* Sender, bool Aborted)>;

struct TWinInetEntryPoints;   // the location's entry points into the library
struct THttpAddress;          // uHttpRedirect.h

class TCustomNetInstallLocation : public TComponent {
    KIT_CLASS(TCustomNetInstallLocation, TComponent)
public:
    // Joins NetLocationList; nothing is loaded yet.
    explicit TCustomNetInstallLocation(TComponent* AOwner);
    // Closes the connection and the internet handle, frees the library and
    // leaves the module's globals and NetLocationList.
    ~TCustomNetInstallLocation() override;

    // Loads WININET.DLL and looks up its entry points; raises
    // ENIL_FailLoadWININET or ENIL_FailLoadDLLProc. After a failure the
    // next Connect tries again.
    virtual void LoadWinInet();
    // LoginInformation takes the settings of Source.
    virtual void SetLoginInformation(TCustomLoginInformation* Source);
    // Opens the internet handle and the connection when they are not open
    // yet (both stay open for the location's life); for FTP changes to the
    // login directory every time.
    virtual void Connect();
    // Downloads RemoteName (relative to the login directory) into
    // LocalFileName, which is created or truncated. A download stopped by
    // DownloadAborted returns normally, leaving the blocks written so far
    // (none, and no local file made, when the server had not answered yet).
    // On an error the local file is left as it is. Over HTTP the server's
    // redirections are followed, MaxHttpRedirects (uHttpRedirect.h) at most.
    virtual void DownloadFile(const String& RemoteName, const String& LocalFileName);

    TLoginInformation* GetLoginInformation() const { return FLoginInformation; }
    bool HasLoginInformation() const { return ::HasLoginInformation(FLoginInformation); }
    bool GetWinInetLoaded() const { return FWinInetLoaded; }
    // The names of the current (or last) download.
    const String& GetRemoteName() const { return FRemoteName; }
    const String& GetLocalFileName() const { return FLocalFileName; }

    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnAfterConnect;
    TNotifyEvent OnBeforeDownload;
    TNetAfterDownloadEvent OnAfterDownload;
    TNetProgressEvent OnProgress;
    // Called right after OnProgress; set by the object that asks for a
    // download for the duration of its call.
    TNetProgressEvent FProgressHook;

protected:
    // Closes the connection, then the internet handle; a handle is
    // forgotten only when its close succeeded.
    void Disconnect();
    void OpenFtpFile();
    // Asks for the file, following the server's redirections, then reads it.
    void OpenHttpFile();
    // Opens the request for Object on Connection and sends it; raises
    // ENIL_HTTPOpenFile or ENIL_HTTPSendRequest and then leaves no request
    // open. False, with no request open, when DownloadAborted was raised
    // while the server had not answered yet.
    bool SendHttpRequest(void* Connection, const String& Object, bool Secure);
    // Whether the answer to the request for Asked sends it elsewhere, and
    // where (Next); a redirection that names no HTTP address raises
    // ENIL_HTTPSendRequest.
    bool RedirectionOf(const THttpAddress& Asked, THttpAddress& Next);
    // The remote size: HTTP, the Content-Length header (0 without one);
    // FTP, 0. Raises ENIL_FailDataQuery.
    int64_t QueryFileSize();
    // Fails an HTTP download whose answer is not the file: ENIL_FileNotFound
    // for a missing one (404, 410), ENIL_ReadFile for any other status
    // outside 200-299; ENIL_FailDataQuery when there is no status to be had.
    void CheckHttpStatus();
    // Reads the open file or request into the local file, block by block.
    void ReadToLocalFile();
    // Reads the next block of up to 8,192 bytes; ENIL_ReadFile on a
    // failure. Over HTTP the wait for the server's next bytes is taken in
    // short parts, between which the windows are kept responsive and
    // DownloadAborted is looked at, up to NetWaitTimeout of silence in all;
    // false when the flag was raised during the wait.
    bool ReadBlock(void* Buffer, uint32_t& BytesRead);
    // Closes the open file or request handle; ENIL_FTPCloseFile when that fails.
    void CloseFileHandle();
    // The same on a road that fails already: how the close ends is not asked.
    void DropFileHandle();

    TLoginInformation* FLoginInformation = nullptr;
    bool FWinInetLoaded = false;
    void* FLibrary = nullptr;
    std::unique_ptr<TWinInetEntryPoints> FApi;
    void* FInternetHandle = nullptr;
    void* FConnectionHandle = nullptr;
    void* FFileHandle = nullptr;
    String FRemoteName;
    String FLocalFileName;
};

// The published form of a location: its login is kept in the stored form.
class TNetInstallLocation : public TCustomNetInstallLocation {
    KIT_CLASS(TNetInstallLocation, TCustomNetInstallLocation)
public:
    explicit TNetInstallLocation(TComponent* AOwner) : TCustomNetInstallLocation(AOwner) {}
};

// All locations alive; owns none of them.
class TCustomNetInstallLocationList : public TList {
    KIT_CLASS(TCustomNetInstallLocationList, TList)
public:
    // IENetList "Cannot add a blank location to the global net location list" for nullptr.
    int Add(TCustomNetInstallLocation* Location);
    TCustomNetInstallLocation* GetItems(int Index) const {
        return static_cast<TCustomNetInstallLocation*>(Get(Index));
    }
};

// --- program-wide state ----------------------------------------------------
// Raised by the Cancel of the copy-progress form; tested after every block.
// False at start-up; nothing clears it afterwards.
extern bool DownloadAborted;
extern TCustomNetInstallLocationList* NetLocationList;
// The install component's location, the fallback of file-related objects.
extern TCustomNetInstallLocation* InstallNetLocation;
// The location whose Connect ran last; its host goes into network errors.
extern TCustomNetInstallLocation* CurrentNetLocation;
// The longest wait, in milliseconds, for a server to take a connection or a
// request and to send the next bytes of a download (30 seconds), given to
// the internet library for every handle; a server silent for longer fails
// the step that waited with its network error. Tests shorten it.
extern uint32_t NetWaitTimeout;
// The part of that wait, in milliseconds, after which a download over HTTP
// that has no new bytes yet processes the pending window messages and looks
// at DownloadAborted, so that a Cancel is seen during a silent server too.
extern uint32_t NetWaitSlice;

// --- helpers -----------------------------------------------------------------
// A text blank after trimming becomes "/"; then every backslash becomes "/".
String ToServerPath(const String& Text);
// The server's last response as the internet library keeps it;
// "No server response" when there is none to be had.
String LastServerResponse();
// The constant name of an internet error code (and of the Windows error 6,
// ERROR_INVALID_HANDLE); "Unregistered error code" for any other code.
String WinInetErrorName(uint32_t Code);
