// Path specifiers of the Windows shell's special folders: the user's recent
// documents, Send To, Startup, Favorites and Cookies folders, the printers,
// control-panel and recycle-bin folders, the all-users ("common") Start Menu,
// Programs, Startup, alternate Startup, Desktop and Favorites folders, and the
// Quick Launch toolbar folder.
//
// Each asks the shell for its folder by CSIDL number, choosing the number by
// the running Windows family (asked again on every call). A folder that the
// shell does not know, or that has no file-system path, gives an empty text;
// some specifiers give the text "undefined" on the families they do not
// serve. Apart from the Quick Launch folder, the shell's path is returned as
// it comes. None of them checks or uses the object it is asked for.
#pragma once
#include "cmp_TPathSpecifier.h"

// The file-system path of the shell's special folder CSIDL as the shell gives
// it (no backslash added or removed); empty when the shell does not know the
// folder or cannot give it a file-system path.
String GetSpecialFolderPath(int CSIDL);

#define KIT_SHELL_SPECIFIER(Name)                                                \
    class Name : public TStandardPathSpecifier {                                 \
        KIT_CLASS(Name, TStandardPathSpecifier)                                  \
    public:                                                                      \
        explicit Name(TComponent* AOwner);                                       \
        String GetDescription() override;                                        \
        String GetPath(TComponent* Object) override;                             \
        String GetShortDescription() override;                                   \
    }

// The user's folders; "undefined" or empty outside the NT family.
KIT_SHELL_SPECIFIER(TpsPrinters);
KIT_SHELL_SPECIFIER(TpsRecent);
KIT_SHELL_SPECIFIER(TpsSendTo);
KIT_SHELL_SPECIFIER(TpsStartup);
KIT_SHELL_SPECIFIER(TpsControlPanel);
KIT_SHELL_SPECIFIER(TpsFavorites);
KIT_SHELL_SPECIFIER(TpsBitBucket);
KIT_SHELL_SPECIFIER(TpsCookies);
// The all-users folders on the NT family; the user's own on the 95 family,
// which has no all-users profile.
KIT_SHELL_SPECIFIER(TpsCommonAltStartup);
KIT_SHELL_SPECIFIER(TpsCommonStartup);
KIT_SHELL_SPECIFIER(TpsCommonDesktopDirectory);
KIT_SHELL_SPECIFIER(TpsCommonFavorites);
KIT_SHELL_SPECIFIER(TpsCommonPrograms);
KIT_SHELL_SPECIFIER(TpsCommonStartMenu);
// The application-data folder followed by "\Microsoft\Internet Explorer\Quick
// Launch" on every Windows version; "undefined" without that folder.
KIT_SHELL_SPECIFIER(TpsQuickLaunchMenu);
#undef KIT_SHELL_SPECIFIER

// Registers the 15 classes after the standard ones, once for the program.
// The module does this when it initialises; a module that registers classes
// to follow these calls it first. After the path specifier module's exit it
// does nothing.
void InitWindowsSpecifierModule();
