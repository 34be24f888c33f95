#include "routines_ExpandPaths.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include <windows.h>
#include "routines_Strings.h"

const char* const ShellFoldersKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const CurrentVersionKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

String ReadRegistryText(TRegistryRoot Root, const String& Key, const String& Name, const String& Default) {
    HKEY RootKey = HKEY_CURRENT_USER;
    switch (Root) {
    case rrClassesRoot: RootKey = HKEY_CLASSES_ROOT; break;
    case rrCurrentConfig: RootKey = HKEY_CURRENT_CONFIG; break;
    case rrCurrentUser: RootKey = HKEY_CURRENT_USER; break;
    case rrDynData: RootKey = HKEY_DYN_DATA; break;
    case rrLocalMachine: RootKey = HKEY_LOCAL_MACHINE; break;
    case rrUsers: RootKey = HKEY_USERS; break;
    }
    const String Path = (!Key.empty() && Key[0] == '\\') ? Key.substr(1) : Key;
    HKEY Handle = nullptr;
    if (RegOpenKeyExA(RootKey, Path.c_str(), 0, KEY_READ, &Handle) != ERROR_SUCCESS) return Default;
    String Result = Default;
    DWORD Type = 0, Size = 0;
    if (RegQueryValueExA(Handle, Name.c_str(), nullptr, &Type, nullptr, &Size) == ERROR_SUCCESS &&
        (Type == REG_SZ || Type == REG_EXPAND_SZ)) {
        String Data(Size, '\0');
        if (RegQueryValueExA(Handle, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Data[0]), &Size) ==
            ERROR_SUCCESS) {
            Data.resize(Size);
            while (!Data.empty() && Data.back() == '\0') Data.pop_back();
            Result = Data;
        }
    }
    RegCloseKey(Handle);
    return Result;
}

namespace {
String ShellFolder(const char* Name, const String& Default) {
    return RemoveBackslash(ReadRegistryText(rrCurrentUser, ShellFoldersKey, Name, Default));
}
String CurrentDrive() { return ExtractFileDrive(GetCurrentDir()); }
}  // namespace

String GetStartMenuDir() { return ShellFolder("Start Menu", AddBackslash(GetWindowsDir()) + "Startmen"); }

String GetProgramsMenuDir() { return ShellFolder("Programs", AddBackslash(GetStartMenuDir()) + "Programs"); }

String GetDesktopDir() { return ShellFolder("Desktop", AddBackslash(GetWindowsDir()) + "Desktop"); }
String GetStartupMenuDir() { return ShellFolder("Startup", AddBackslash(GetWindowsDir()) + "Startup"); }

String GetProgramFilesDir() {
    return RemoveBackslash(ReadRegistryText(rrLocalMachine, CurrentVersionKey, "ProgramFilesDir",
                                              AddBackslash(CurrentDrive()) + "Program Files"));
}

String GetCommonFilesDir() {
    return RemoveBackslash(ReadRegistryText(rrLocalMachine, CurrentVersionKey, "CommonFilesDir",
                                              AddBackslash(CurrentDrive()) + "Program Files\\Common Files"));
}

// ---------------------------------------------------------------------------
namespace {

[[noreturn]] void CannotExpandContainer(const char* Message) {
    throw EAICannotExpandContainerDirMV(TranslateKitText(Message));
}

String Replacement(char Code, TInstallObject* Object) {
    switch (Code) {
    case 'a':
        if (!Object) CannotExpandContainer("Cannot expand the %a meta variable because the component is Nil");
        return Object->GetDestination();
    case 'b':
        return GetProgramsMenuDir();
    case 'c':
        if (!Object) CannotExpandContainer("Cannot expand the %c meta variable because the component is Nil");
        if (!Object->GetContainer())
            CannotExpandContainer("Cannot expand the %c meta variable because the Container property is Nil");
        return Object->GetContainer()->GetDestination();
    case 'd':
        return GetDesktopDir();
    case 'f':
        return GetCommonFilesDir();
    case 'i':
        if (!CurrentInstall)
            throw EAICannotExpandInstallDirMV(
                TranslateKitText("Cannot expand the %i meta variable because there is no TInstall component"));
        return CurrentInstall->GetDestination();
    case 'm':
        return GetStartMenuDir();
    case 'p':
        return GetProgramFilesDir();
    case 's':
        return GetSystemDir();
    case 'w':
        return GetWindowsDir();
    default:
        return String();
    }
}

}  // namespace

String ExpandMetaVariables(const String& Text, TInstallObject* Object) {
    String Result;
    bool Pending = false;
    for (char Ch : Text) {
        if (Ch == '%') {
            if (Pending) Result += '%';
            Pending = !Pending;
            continue;
        }
        if (!Pending) {
            Result += Ch;
            continue;
        }
        Pending = false;
        const char Code = (Ch >= 'A' && Ch <= 'Z') ? char(Ch - 'A' + 'a') : Ch;
        Result += RemoveBackslash(Replacement(Code, Object));
    }
    return Result;
}
