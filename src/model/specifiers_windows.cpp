/*
 * Turns shell folder numbers into paths and wraps them as 15 path specifier classes, 14 of them
 * written by one macro that states what each gives per Windows family. A request goes from GetPath
 * through ByFamily, which picks one of three values, to FolderOrFixed, which returns a fixed text
 * or asks the shell. The Quick Launch class bypasses that choice and builds on the
 * application-data folder. Start-up code adds the classes to the shared PathSpecifierClassList
 * once, guarded by a flag.
 */
#include "specifiers_windows.h"
#include <windows.h>
#include <shlobj.h>
#include "TypInfo.h"
#include "routines_API.h"
#include "routines_Strings.h"

String GetSpecialFolderPath(int CSIDL) {
    String Result;
    LPITEMIDLIST Items = nullptr;
    // On this early return there is no item list to free, and the caller gets the empty Result.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL, &Items)) || !Items) return Result;
    char Buffer[MAX_PATH + 1] = {};   // 261 characters
    // This conversion fails for a virtual folder, which has an item list but no directory on disk;
    // Result then stays empty.
    if (SHGetPathFromIDListA(Items, Buffer)) Result = Buffer;
    // The shell allocates the item list and leaves it to the caller, so it is released here
    // whether or not the conversion worked.
    CoTaskMemFree(Items);
    return Result;
}

namespace {

// What a specifier gives on one Windows family: a shell folder by its CSIDL
// number, or one of two fixed results.
constexpr int Undefined = -1;   // the text "undefined"
// The CSIDL constants are zero or greater, so these two negative markers can share one int
// parameter with them.
constexpr int Empty = -2;       // an empty text

// The markers are tested first, so neither -1 nor -2 reaches the shell as a folder number.
String FolderOrFixed(int What) {
    if (What == Undefined) return "undefined";
    if (What == Empty) return String();
    return GetSpecialFolderPath(What);
}

// The result for the running Windows: NT 4, 2000 and XP take NT; 95, 98 and
// ME take Win95; every other version takes Neither.
String ByFamily(int NT, int Win95, int Neither) {
    // For example, TpsCommonPrograms passes CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS and Empty: XP
    // gives the all-users folder, 98 the user's own, and a version with no case here an empty
    // text.
    switch (GetOSVersion()) {
    case oswinNT:
    case oswin2K:
    case oswinXP:
        return FolderOrFixed(NT);
    case oswin95:
    case oswin98:
    case oswinME:
        return FolderOrFixed(Win95);
    default:
        return FolderOrFixed(Neither);
    }
}

}  // namespace

// The last three arguments go to ByFamily in the order NT, Win95, Neither; each is a CSIDL number,
// Undefined or Empty. Swapping two of them still compiles, since all are plain ints.
#define KIT_SHELL_SPECIFIER_BODY(Cls, Name, Description, Short, NT, Win95, Neither) \
    Cls::Cls(TComponent* AOwner) : TStandardPathSpecifier(AOwner) { DefaultName = Name; } \
    String Cls::GetDescription() { return Description; }                                 \
    String Cls::GetShortDescription() { return Short; }                                  \
    String Cls::GetPath(TComponent*) { return ByFamily(NT, Win95, Neither); }

// The printers folder is virtual, so even on the NT family the shell lookup normally ends in an
// empty text, while the other families give "undefined". The control panel and the recycle bin are
// virtual as well.
KIT_SHELL_SPECIFIER_BODY(TpsPrinters, "psPrinters", "virtual folder containing installed printers",
                         "Installed Printers", CSIDL_PRINTERS, Undefined, Undefined)
KIT_SHELL_SPECIFIER_BODY(TpsRecent, "psRecent", "Recently Used Documents", "Recently Used", CSIDL_RECENT,
                         Undefined, Undefined)
KIT_SHELL_SPECIFIER_BODY(TpsSendTo, "psSendTo", "Send To Menu", "Send To", CSIDL_SENDTO, Empty, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsStartup, "psStartup", "User Startup", "Startup", CSIDL_STARTUP, Empty, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsControlPanel, "psControlPanel", "Control Panel", "Control Panel", CSIDL_CONTROLS,
                         Empty, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsFavorites, "psFavorites", "Favorites", "Favorites", CSIDL_FAVORITES, Undefined,
                         Undefined)
KIT_SHELL_SPECIFIER_BODY(TpsBitBucket, "psBitBucket", "Recycle bin", "Recycle bin", CSIDL_BITBUCKET, Empty, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsCookies, "psCookies", "Cookies", "Cookies", CSIDL_COOKIES, Empty, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsCommonAltStartup, "psCommonAltStartup",
                         "Alternate Startup folder for (All Users profile)", "Common Alternate Startup folder",
                         CSIDL_COMMON_ALTSTARTUP, CSIDL_ALTSTARTUP, Empty)
// XP has the all-users Startup folder like NT 4 and 2000, and takes it as
// the other all-users specifiers take theirs.
KIT_SHELL_SPECIFIER_BODY(TpsCommonStartup, "psCommonStartup", "Common Startup directory", "Common Startup",
                         CSIDL_COMMON_STARTUP, CSIDL_STARTUP, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsCommonDesktopDirectory, "psCommonDesktopDirectory", "Common Desktop Directory",
                         "Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, Undefined)
KIT_SHELL_SPECIFIER_BODY(TpsCommonFavorites, "psCommonFavorites", "Common Favorites", "Common Favorites",
                         CSIDL_COMMON_FAVORITES, CSIDL_FAVORITES, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsCommonPrograms, "psCommonPrograms", "Common Programs", "Common Programs",
                         CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, Empty)
KIT_SHELL_SPECIFIER_BODY(TpsCommonStartMenu, "psCommonStartMenu", "Common Start Menu", "Common Start Menu",
                         CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU, Empty)
#undef KIT_SHELL_SPECIFIER_BODY

TpsQuickLaunchMenu::TpsQuickLaunchMenu(TComponent* AOwner) : TStandardPathSpecifier(AOwner) {
    DefaultName = "psQuickLaunchMenu";
}
String TpsQuickLaunchMenu::GetDescription() { return "Path of the Quick Launch Toolbar Menu"; }
String TpsQuickLaunchMenu::GetShortDescription() { return "Quick Launch Toolbar menu"; }

String TpsQuickLaunchMenu::GetPath(TComponent*) {
    const String AppData = RemoveBackslash(GetSpecialFolderPath(CSIDL_APPDATA));
    // Without this test an empty folder would produce "\Microsoft\Internet Explorer\Quick Launch",
    // a path at the root of the current drive.
    if (AppData.empty()) return "undefined";
    return RemoveBackslash(AppData + "\\Microsoft\\Internet Explorer\\Quick Launch");
}

// ---------------------------------------------------------------------------
// Class information: the specifiers are stored as bare components.
KIT_REGISTER_CLASS(TpsPrinters) {}
KIT_REGISTER_CLASS(TpsRecent) {}
KIT_REGISTER_CLASS(TpsSendTo) {}
KIT_REGISTER_CLASS(TpsStartup) {}
KIT_REGISTER_CLASS(TpsControlPanel) {}
KIT_REGISTER_CLASS(TpsFavorites) {}
KIT_REGISTER_CLASS(TpsBitBucket) {}
KIT_REGISTER_CLASS(TpsCookies) {}
KIT_REGISTER_CLASS(TpsCommonAltStartup) {}
KIT_REGISTER_CLASS(TpsCommonStartup) {}
KIT_REGISTER_CLASS(TpsCommonDesktopDirectory) {}
KIT_REGISTER_CLASS(TpsCommonFavorites) {}
KIT_REGISTER_CLASS(TpsCommonPrograms) {}
KIT_REGISTER_CLASS(TpsCommonStartMenu) {}
KIT_REGISTER_CLASS(TpsQuickLaunchMenu) {}

// ---------------------------------------------------------------------------
// Module start-up: the 15 classes follow the standard ones.
namespace {
bool WindowsSpecifiersRegistered = false;   // constant-initialised: valid before any constructor runs
}  // namespace

// Other modules may call this from their own start-up code, before the constructor at the end of
// this file has run; whichever call comes first does the work.
void InitWindowsSpecifierModule() {
    if (WindowsSpecifiersRegistered) return;
    // Set before the work starts, so a nested or later call returns at once, even when the list
    // turns out to be gone.
    WindowsSpecifiersRegistered = true;
    // The order in which source files initialise their globals is not fixed, so the base module is
    // started explicitly; this puts the standard classes in the list first.
    InitPathSpecifierModule();
    if (!PathSpecifierClassList) return;   // the path specifier module has already ended
    // The order of these calls is the order of the classes in the list. A new specifier needs a
    // line here as well as its KIT_REGISTER_CLASS.
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsPrinters>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsRecent>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsSendTo>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsStartup>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsControlPanel>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsFavorites>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsBitBucket>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCookies>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonAltStartup>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonStartup>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonDesktopDirectory>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonFavorites>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonPrograms>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonStartMenu>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsQuickLaunchMenu>());
}

namespace {
struct TWindowsSpecifierModule {
    TWindowsSpecifierModule() { InitWindowsSpecifierModule(); }
};
// Constructing this global triggers the registration at program start; if another module has
// already asked for it, the flag makes this a no-op.
TWindowsSpecifierModule WindowsSpecifierModule;
}  // namespace
