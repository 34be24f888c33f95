// The registrations of an installed file that talk to Windows: the shared-DLL
// count, self-registering libraries and programs, type libraries, and the
// replacement of a file in use at the next restart.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <vector>

#include "ComObj.h"
#include "cmp_THnwlRegistry.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TInstallFilePlatform.h"
#include "routines_API.h"
#include "routines_Strings.h"

namespace {

const char* const SharedDLLsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The current folder is the destination folder while a registration runs;
// failures to change it or to change it back are ignored.
struct TFolderChange {
    // Saved is filled before the body changes the folder; the destructor depends on that order.
    explicit TFolderChange(const String& Folder) : Saved(GetCurrentDir()) { SetCurrentDir(Folder); }
    ~TFolderChange() { SetCurrentDir(Saved); }
    String Saved;
};

// Declare it before anything that uses OLE: locals are destroyed in reverse order, so in
// RegisterDll the library is freed before OLE is closed.
struct TOleSession {
    TOleSession() { OleInitialize(nullptr); }
    ~TOleSession() { OleUninitialize(); }
};

std::wstring Wide(const String& S) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here. The
    // first call below measures and the second fills; as the length is given, N counts no
    // terminator.
    if (S.empty()) return std::wstring();
    const int N = MultiByteToWideChar(CP_ACP, 0, S.c_str(), static_cast<int>(S.size()), nullptr, 0);
    std::wstring W(static_cast<size_t>(N), L'\0');
    MultiByteToWideChar(CP_ACP, 0, S.c_str(), static_cast<int>(S.size()), W.data(), N);
    return W;
}

}  // namespace

bool MoveFileAtRestart(const String& Temp, const String& Dest) {
    // Windows only notes the move here and performs it at startup, so Temp may be extracted
    // afterwards. A delayed move cannot cross volumes; PrepareReplace meets this by using the
    // destination folder.
    return MoveFileExA(Temp.c_str(), Dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool FileCanBeReplaced(const String& Dest) {
    HANDLE H = CreateFileA(Dest.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    CloseHandle(H);
    return true;
}

// Raises the shared count of the file by one, under its short path if possible and otherwise under
// its long path. A missing key is created.
bool TCustomInstallFile::AddSharedDLLRef() {
    ThnwlRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!Registry.OpenKey(SharedDLLsKey, true))
        throw IECustomInstallFile(
            "Could not open the key SharedDLLs key in the registry. File component %s. GetLastError return: %d",
            {GetName(), static_cast<int32_t>(GetLastError())});
    const String Dest = DestPath();
    try {
        const String Short = ShortPathOf(Dest);
        // Raised only to reach the handler below, which counts under the long path.
        if (Short.empty()) throw Exception("The file %s has no short name", {Dest});
        const int32_t N = Registry.ReadInteger(Short);
        Registry.WriteInteger(Short, N + 1);
    } catch (Exception&) {
        int32_t N = 0;
        try {
            // If this read fails too, the file has no count yet: N stays 0 and 1 is written.
            N = Registry.ReadInteger(Dest);
        } catch (Exception&) {
            N = 0;
        }
        Registry.WriteInteger(Dest, N + 1);
    }
    return true;
}

// Loads the library and calls its DllRegisterServer. The locals unwind in reverse: the library is
// freed first, then the folder is restored, then OLE is closed.
void TCustomInstallFile::RegisterDll() {
    const String Path = RegistrationTarget();
    TOleSession Ole;
    TFolderChange Folder(GetDestination());
    HMODULE Library = LoadLibraryA(Path.c_str());
    if (!Library)
        throw IECustomInstallFile(
            "Could not register the ActiveX component, %s, because the LoadLibrary(%s) procedure returned a value of "
            "0. The file component is %s. The following value is the value of the GetLastError function: %d",
            {Path, Path, GetName(), static_cast<int32_t>(GetLastError())});
    struct TLibrary {
        HMODULE H;
        ~TLibrary() { FreeLibrary(H); }
    } Guard{Library};
    using TRegisterServer = HRESULT(WINAPI*)();
    auto Register = reinterpret_cast<TRegisterServer>(reinterpret_cast<void*>(GetProcAddress(Library, "DllRegisterServer")));
    if (!Register)
        throw IECustomInstallFile(
            "Could not register the ActiveX component, %s, because the DllRegisterServer function could not be found. "
            "The file component is %s. The following value is the value of the GetLastError function: %d",
            {Path, GetName(), static_cast<int32_t>(GetLastError())});
    const HRESULT Result = Register();
    // Only S_OK, which is 0, passes; another success code such as S_FALSE (1) is reported as a
    // failure too.
    if (Result != 0)
        throw IECustomInstallFile(
            "Could not register the ActiveX component, %s, because the DllRegisterServer function returned a value of "
            "%d. The file component is %s",
            {Path, static_cast<int32_t>(Result), GetName()});
}

void TCustomInstallFile::RegisterTypeLib() {
    const String Path = RegistrationTarget();
    TFolderChange Folder(GetDestination());
    const std::wstring WPath = Wide(Path);
    ITypeLib* Library = nullptr;
    OleCheck(LoadTypeLib(WPath.c_str(), &Library));
    struct TRelease {
        ITypeLib* L;
        TLIBATTR* A = nullptr;
        BSTR Help = nullptr;
        // The attributes are given back through the library pointer, so this has to happen before
        // the library itself is released. Members still null, after a failure halfway, are passed
        // over.
        ~TRelease() {
            if (Help) SysFreeString(Help);
            if (A) L->ReleaseTLibAttr(A);
            L->Release();
        }
    } Guard{Library};
    OleCheck(Library->GetLibAttr(&Guard.A));
    // Index -1 asks about the library itself instead of one of its types; of the four texts only
    // the help file is requested.
    OleCheck(Library->GetDocumentation(-1, nullptr, nullptr, nullptr, &Guard.Help));
    std::wstring HelpDir;
    if (Guard.Help) {
        HelpDir = Guard.Help;
        // Keeps the folder of the help file: "C:\App\Lib.hlp" gives "C:\App\". A bare "Lib.hlp"
        // gives an empty text, and then null is passed as the help folder.
        const size_t Slash = HelpDir.find_last_of(L"\\:");
        HelpDir = Slash == std::wstring::npos ? std::wstring() : HelpDir.substr(0, Slash + 1);
    }
    std::vector<wchar_t> PathBuffer(WPath.begin(), WPath.end());
    PathBuffer.push_back(L'\0');
    std::vector<wchar_t> HelpBuffer(HelpDir.begin(), HelpDir.end());
    HelpBuffer.push_back(L'\0');
    // The leading :: selects the Windows function; without it the name would mean this method.
    OleCheck(::RegisterTypeLib(Library, PathBuffer.data(), HelpDir.empty() ? nullptr : HelpBuffer.data()));
}

void TCustomInstallFile::RegisterExe() {
    // The program registers itself when started with its one argument; the
    // install component's launcher starts it hidden and waits until it is
    // ready for input.
    const String Path = RegistrationTarget();
    TFolderChange Folder(GetDestination());
    // The launcher belongs to the install component, so without one the program cannot be started
    // and the registration fails.
    if (!CurrentInstall) throw EProgramLauncherFailed("No program launcher to start %s", {Path});
    CurrentInstall->LaunchProgram(Path, "/REGSERVER");
}
