/*
 * Turns path texts holding percent codes into real paths and supplies the shell and program
 * folders those codes stand for. ExpandMetaVariables scans the text once and asks Replacement for
 * the value of each code; Replacement takes it from the folder getters, the install object, its
 * container or CurrentInstall. The folder getters go through Folder, which reads the registry with
 * a computed default and shares the path memory of an install stage. Codes that need an object, a
 * container or an install raise an exception when it is absent.
 */
#include "routines_ExpandPaths.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TPathSpecifier.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

const char* const ShellFoldersKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const CurrentVersionKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

namespace {
String CurrentDrive() { return ExtractFileDrive(GetCurrentDir()); }

// A folder value of the registry, one trailing backslash removed, or its
// default. While an install stage holds the paths (cmp_TPathSpecifier) it
// is read once, remembered under the value name's text.
String Folder(TRegistryRoot Root, const char* Key, const char* Name, String (*Default)()) {
    // The memory key is the address in Name, not its characters, so each folder needs a value name
    // of its own. Default() is an argument and so runs before the registry is read, even when the
    // value exists.
    return RememberedPathValue(Name, [=] { return RemoveBackslash(ReadRegistryString(Root, Key, Name, Default())); });
}
}  // namespace

String GetStartMenuDir() {
    return Folder(rrCurrentUser, ShellFoldersKey, "Start Menu", [] { return AddBackslash(GetWindowsDir()) + "Startmen"; });
}
String GetProgramsMenuDir() {
    // The default calls GetStartMenuDir, so one lookup runs inside another, each remembered under
    // its own name.
    return Folder(rrCurrentUser, ShellFoldersKey, "Programs", [] { return AddBackslash(GetStartMenuDir()) + "Programs"; });
}
String GetDesktopDir() {
    return Folder(rrCurrentUser, ShellFoldersKey, "Desktop", [] { return AddBackslash(GetWindowsDir()) + "Desktop"; });
}
String GetStartupMenuDir() {
    return Folder(rrCurrentUser, ShellFoldersKey, "Startup", [] { return AddBackslash(GetWindowsDir()) + "Startup"; });
}
String GetProgramFilesDir() {
    return Folder(rrLocalMachine, CurrentVersionKey, "ProgramFilesDir",
                  [] { return AddBackslash(CurrentDrive()) + "Program Files"; });
}
String GetCommonFilesDir() {
    return Folder(rrLocalMachine, CurrentVersionKey, "CommonFilesDir",
                  [] { return AddBackslash(CurrentDrive()) + "Program Files\\Common Files"; });
}

// ---------------------------------------------------------------------------
namespace {

// Being noreturn, it lets the callers use the pointer right after their check.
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
    // An unknown code gives an empty text, so "a%xb" becomes "ab" without an error.
    default:
        return String();
    }
}

}  // namespace

// With Program Files in "C:\Program Files", "%P\App%%" gives "C:\Program Files\App%". Inserted
// values are not scanned again, and a single percent sign at the end is dropped.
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
        // Dropping the trailing backslash lets the text supply its own separator, as in
        // "%w\Fonts".
        Result += RemoveBackslash(Replacement(Code, Object));
    }
    return Result;
}
