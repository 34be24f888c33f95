#include "routines_API.h"
#include <windows.h>
#include <vector>
#include "exceptions_Harnwell.h"
#include "routines_Strings.h"

// Built at start-up (constant initialisation), before any install code runs.
const OSSet NTFamilyOSes{oswinNT, oswin2K, oswinXP};

TOSVerType ClassifyOSVersion(uint32_t PlatformId, uint32_t Major, uint32_t Minor) {
    switch (PlatformId) {
    case VER_PLATFORM_WIN32s:
        return os31win32;
    case VER_PLATFORM_WIN32_WINDOWS:
        // Any minor version other than 90 gives oswin98, so 4.0 and 4.10 classify alike.
        return Minor == 90 ? oswinME : oswin98;
    case VER_PLATFORM_WIN32_NT:
        if (Major < 4) return oswinNT351;
        if (Major == 4) return oswinNT;
        // Version 5.0 gives oswin2K, 5.1 and 5.2 both give oswinXP, and 6.0 falls through to
        // osUnidentified.
        if (Major == 5) return Minor > 0 ? oswinXP : oswin2K;
        return osUnidentified;
    default:
        return osUnidentified;
    }
}

TOSVerType GetOSVersion() {
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    if (!GetVersionExA(&Info))
        throw EAPIRoutines("Could not get information about the current version of Windows");
    return ClassifyOSVersion(Info.dwPlatformId, Info.dwMajorVersion, Info.dwMinorVersion);
}

String ShortPathOf(const String& Path) {
    char Buffer[MAX_PATH];
    const DWORD Len = GetShortPathNameA(Path.c_str(), Buffer, sizeof(Buffer));
    // A result at or above the buffer size is the length Windows needs, not one it wrote, so
    // Buffer must not be read then.
    if (Len == 0 || Len >= sizeof(Buffer)) return String();
    return String(Buffer, Len);
}

namespace {
// The short form of Path for BatchPathOf; empty where Windows gives none.
String ShortFormOf(const String& Path, bool NewName) {
    String Short = NewName ? String() : ShortPathOf(Path);
    if (Short.empty()) {
        const auto Slash = Path.find_last_of('\\');
        const String Folder = Slash == String::npos ? String() : ShortPathOf(Path.substr(0, Slash + 1));
        if (!Folder.empty()) Short = AddBackslash(Folder) + Path.substr(Slash + 1);
    }
    return Short;
}
}  // namespace

String BatchPathOf(const String& Path, bool NewName) {
    const String Short = ShortFormOf(Path, NewName);
    return Short.empty() ? BatchArgument(Path, true) : BatchArgument(Short, false);
}

String CommandPathOf(const String& Path) {
    const String Short = ShortFormOf(Path, false);
    return Short.empty() ? "\"" + Path + "\"" : CommandArgument(Short);
}

String CreateTempFileName(bool Keep) {
    char Dir[MAX_PATH + 1];
    const DWORD DirLen = GetTempPathA(sizeof(Dir), Dir);
    if (DirLen == 0 || DirLen >= sizeof(Dir)) throw EAPIRoutines("Cannot create a temporary file");
    char Name[MAX_PATH + 1];
    // The zero lets Windows pick the number and create the file, hence the delete below.
    if (GetTempFileNameA(Dir, "bat", 0, Name) == 0 || Name[0] == '\0')
        throw EAPIRoutines("Cannot create a temporary file");
    if (!Keep) DeleteFileA(Name);
    return Name;
}

String CreateTempFileWithExtension(const String& Extension) {
    // A reserved name whose counterpart with Extension exists belongs to a
    // copy of another run: its reservation is kept until a free one is
    // found, so that the next try gets another name.
    std::vector<String> Reserved;
    String Made;
    for (int Try = 0; Try < 100 && Made.empty(); ++Try) {
        String Name;
        try {
            Name = CreateTempFileName(true);
        } catch (...) {
            break;
        }
        Reserved.push_back(Name);
        const String Wanted = ChangeFileExt(Name, Extension);
        const THandle H = FileCreateNew(Wanted);
        if (H == InvalidFileHandle) continue;
        FileClose(H);
        Made = Wanted;
    }
    for (const String& R : Reserved) DeleteFileA(R.c_str());
    if (Made.empty()) throw EAPIRoutines("Cannot create a temporary file");
    return Made;
}

String GetSystemDir() {
    char Buffer[261];
    const UINT Len = GetSystemDirectoryA(Buffer, sizeof(Buffer));
    if (Len == 0 || Len >= sizeof(Buffer))
        throw EAPIRoutines("Could not retrieve the system directroy from windows");
    return String(Buffer, Len);
}

String GetWindowsDir() {
    char Buffer[261];
    const UINT Len = GetWindowsDirectoryA(Buffer, sizeof(Buffer));
    if (Len == 0 || Len >= sizeof(Buffer))
        throw EAPIRoutines("Could not retrieve the windows directory from windows");
    return String(Buffer, Len);
}
