/*
 * Supplies path specifiers for the Office folders and registers their classes. Except for
 * Favorites, a GetPath call first determines the installed Word version from the class
 * registrations, then reads the user's settings key for that version, and falls back to a folder
 * below Program Files when either step finds nothing. Nothing is cached, so a call sees the
 * registry as it is at that moment. Registration runs once and lets the shell-folder module
 * register first.
 */
#include "specifiers_Office.h"
#include "Registry.h"
#include "TypInfo.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"
#include "routines_Registry.h"
#include "routines_Strings.h"
#include "specifiers_windows.h"

// Follows ProgID's CurVer to the versioned name and accepts its number only if the registered
// server file exists. "Word.Document" with CurVer "Word.Document.8" and an existing server gives
// 8; every failure on the way gives -1.
int GetOfficeVersion(const String& ProgID) {
    int Result = -1;
    try {
        TRegistry Reg;   // full access: a key that cannot be opened so counts as missing
        SetRegistryRoot(Reg, rrClassesRoot);
        if (!Reg.OpenKey("\\" + ProgID + "\\CurVer", false)) return Result;
        // The empty name reads the key's default value.
        const String Versioned = Reg.ReadString("");
        if (Versioned.empty()) return Result;
        // "Word.Document.8": the version is what follows the second dot
        const size_t First = Versioned.find('.');
        // A name with fewer than two dots carries no version, so "Word.Document" ends here with
        // -1.
        if (First == String::npos) return Result;
        const size_t Second = Versioned.find('.', First + 1);
        if (Second == String::npos) return Result;
        const String VersionText = Versioned.substr(Second + 1);
        // The leading backslash makes the path start at the root again; without it the key would
        // be sought below CurVer, which is still open.
        if (!Reg.OpenKey("\\" + Versioned + "\\protocol\\StdFileEditing\\server", false)) return Result;
        const String Server = Reg.ReadString("");
        // The file test keeps a registration left behind by a removed program from counting.
        // StrToIntDef turns a suffix that is no whole number, such as "8.1", into -1.
        if (!Server.empty() && FileExists(Server)) Result = StrToIntDef(VersionText, -1);
    } catch (...) {
        // an unreadable value counts as a missing one
    }
    return Result;
}

// Reads the registry on each call, so the helpers below may run it more than once for a single
// path.
int GetWordVersion() { return GetOfficeVersion("Word.Document"); }

namespace {

// The -1 of a missing Word falls outside the range, so it selects the defaults. OfficeKey uses the
// same test, which keeps the path readers from reading with an empty key.
bool SelectsSettings(int Version) { return Version >= 7 && Version <= 19; }

// The user's Office settings key of the version, ending with a backslash;
// empty for a version without settings of its own.
String OfficeKey(int Version) {
    if (Version == 7 || Version == 8) return "\\Software\\Microsoft\\Office\\" + IntToStr(Version) + ".0\\";
    if (SelectsSettings(Version))
        return "\\Software\\Policies\\Microsoft\\Office\\" + IntToStr(Version) + ".0\\";
    return String();
}

// Sub must come without a leading backslash, as one is already added here.
String ProgramFilesFolder(const char* Sub) { return AddBackslash(GetProgramFilesDir()) + Sub; }

String UserTemplatesPath() {
    return GetOfficeTemplatePath("LocalTemplates", ProgramFilesFolder("Microsoft Office\\Templates"));
}

}  // namespace

String GetOfficeFileNewKey(const String& Name) {
    const String Key = OfficeKey(GetWordVersion());
    // An empty key is passed on unchanged, so that no relative path such as "Common\FileNew\..."
    // is ever returned.
    return Key.empty() ? Key : Key + "Common\\FileNew\\" + Name;
}

String GetWordOptionsKey() {
    const String Key = OfficeKey(GetWordVersion());
    return Key.empty() ? Key : Key + "Word\\Options";
}

String ReadOfficePath(const String& Key, const String& ValueName, const String& Default) {
    // A default handed in also loses its trailing backslash here, whereas the two functions below
    // return theirs untouched when no version is selected.
    return RemoveBackslash(ReadRegistryString(rrCurrentUser, Key, ValueName, Default));
}

String GetOfficeTemplatePath(const String& Name, const String& Default) {
    if (!SelectsSettings(GetWordVersion())) return Default;
    // Here Name selects a key of its own and the folder is that key's default value, hence the
    // empty value name.
    return ReadOfficePath(GetOfficeFileNewKey(Name), "", Default);
}

String GetWordOptionPath(const String& ValueName, const String& Default) {
    if (!SelectsSettings(GetWordVersion())) return Default;
    // Unlike the template folders, the option folders share one key and are told apart by value
    // name.
    return ReadOfficePath(GetWordOptionsKey(), ValueName, Default);
}

// ---------------------------------------------------------------------------
#define KIT_OFFICE_SPECIFIER_BASICS(Cls, Name, Description, Short)  \
    Cls::Cls(TComponent* AOwner) : TStandardPathSpecifier(AOwner) { \
        DefaultName = Name;                                          \
    }                                                                \
    String Cls::GetDescription() { return Description; }           \
    String Cls::GetShortDescription() { return Short; }

// The macro writes everything but GetPath. The second argument becomes DefaultName, the component
// name of an automatically created instance; stored projects refer to specifiers by component
// name, so changing it would break those references.
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeUserTemplates, "psOfficeUserTemplates",
                            "Path to the MS Office User Templates directory", "User Templates")
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeWorkgroupTemplates, "psOfficeWorkgroupTemplates",
                            "Path to the MS Office Workgroup Templates directory", "Workgroup Templates")
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeClipartDirectory, "psOfficeClipartDirectory",
                            "Path to the MS Office Clipart directory", "Office Clipart dir")
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeStartupDirectory, "psOfficeStartupDirectory",
                            "Path to the MS Office Startup directory", "Office Startup dir")
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeToolsDirectory, "psOfficeToolsDirectory",
                            "Path to the MS Office Tools directory", "Office Tools dir")
KIT_OFFICE_SPECIFIER_BASICS(TpsOfficeFavoritesDirectory, "psOfficeFavoritesDirectory",
                            "Path to the MS Office Favorites directory", "Office Favorites dir")
#undef KIT_OFFICE_SPECIFIER_BASICS

String TpsOfficeUserTemplates::GetPath(TComponent*) { return UserTemplatesPath(); }

String TpsOfficeWorkgroupTemplates::GetPath(TComponent*) {
    // The user templates folder serves as the default, so without a shared folder setting both
    // template specifiers give the same path.
    const String UserTemplates = UserTemplatesPath();
    return GetOfficeTemplatePath("SharedTemplates", UserTemplates);
}

String TpsOfficeClipartDirectory::GetPath(TComponent*) {
    return GetWordOptionPath("PICTURE-PATH", ProgramFilesFolder("Microsoft Office\\Clipart"));
}

String TpsOfficeStartupDirectory::GetPath(TComponent*) {
    return GetWordOptionPath("STARTUP-PATH", ProgramFilesFolder("Microsoft Office\\Office\\Startup"));
}

String TpsOfficeToolsDirectory::GetPath(TComponent*) {
    return GetWordOptionPath("TOOLS-PATH", ProgramFilesFolder("Microsoft Office\\Office"));
}

String TpsOfficeFavoritesDirectory::GetPath(TComponent*) {
    // Taken from the user's shell folders, so it does not depend on a Word version being found.
    return RemoveBackslash(
        ReadRegistryString(rrCurrentUser, ShellFoldersKey, "Favorites", AddBackslash(GetWindowsDir()) + "Favorites"));
}

// ---------------------------------------------------------------------------
// Class information: the specifiers are stored as bare components.
KIT_REGISTER_CLASS(TpsOfficeUserTemplates) {}
KIT_REGISTER_CLASS(TpsOfficeWorkgroupTemplates) {}
KIT_REGISTER_CLASS(TpsOfficeClipartDirectory) {}
KIT_REGISTER_CLASS(TpsOfficeStartupDirectory) {}
KIT_REGISTER_CLASS(TpsOfficeToolsDirectory) {}
KIT_REGISTER_CLASS(TpsOfficeFavoritesDirectory) {}

// ---------------------------------------------------------------------------
// Module start-up: the 6 classes follow the shell-folder ones.
namespace {
bool OfficeSpecifiersRegistered = false;   // constant-initialised: valid before any constructor runs
}  // namespace

void InitOfficeSpecifierModule() {
    if (OfficeSpecifiersRegistered) return;
    // Set before the work starts, so that any later call returns at once, even if the list turns
    // out to be missing below.
    OfficeSpecifiersRegistered = true;
    // Has to come before the first Add: the list keeps registration order, and
    // CreateMissingSpecifiers makes its instances in that order.
    InitWindowsSpecifierModule();
    if (!PathSpecifierClassList) return;   // the path specifier module has already ended
    // The sequence of these calls fixes the places of the six classes in the list; a class added
    // between them would shift the ones after it.
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeUserTemplates>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeWorkgroupTemplates>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeClipartDirectory>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeStartupDirectory>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeToolsDirectory>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsOfficeFavoritesDirectory>());
}

namespace {
// Its constructor runs the registration during static initialisation. If another module has
// already called InitOfficeSpecifierModule by then, the flag makes this call do nothing.
struct TOfficeSpecifierModule {
    TOfficeSpecifierModule() { InitOfficeSpecifierModule(); }
};
TOfficeSpecifierModule OfficeSpecifierModule;
}  // namespace
