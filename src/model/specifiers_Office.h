// Path specifiers of the Office folders: the user and workgroup templates,
// the clip art, the Office startup and tools folders, and the Favorites
// folder.
//
// Except for Favorites, the folder comes from the per-user settings of the
// installed Word, found through Word's registered document class; versions
// 7 and 8 keep their settings under "\Software\Microsoft\Office\<v>.0",
// versions 9 to 19 under "\Software\Policies\Microsoft\Office\<v>.0". Without
// Word, with another version, or without the setting, a default folder under
// the program-files folder applies. Nothing here raises for a missing or
// unreadable setting, and nothing is cached: every call reads the class
// registration and the user's settings again. None of the specifiers checks
// or uses the object it is asked for.
#pragma once
#include "cmp_TPathSpecifier.h"

// The major version of the document server registered for ProgID (under
// HKEY_CLASSES_ROOT: ProgID\CurVer names the versioned ProgID, whose text
// after its second dot is the version, and whose
// protocol\StdFileEditing\server names the server program, which must exist);
// -1 unless every step succeeds.
int GetOfficeVersion(const String& ProgID);
// GetOfficeVersion("Word.Document").
int GetWordVersion();

// The user's FileNew key of Name (LocalTemplates, SharedTemplates) for the
// Word version, below HKEY_CURRENT_USER; empty for a version outside 7 to 19.
String GetOfficeFileNewKey(const String& Name);
// The user's Word options key for the Word version; empty outside 7 to 19.
String GetWordOptionsKey();

// The text value ValueName of Key under HKEY_CURRENT_USER, or Default when it
// cannot be read, with one trailing backslash removed.
String ReadOfficePath(const String& Key, const String& ValueName, const String& Default);
// The unnamed value of the FileNew key Name for Word 7 to 19, else Default.
String GetOfficeTemplatePath(const String& Name, const String& Default);
// The value ValueName of the Word options for Word 7 to 19, else Default.
String GetWordOptionPath(const String& ValueName, const String& Default);

#define KIT_OFFICE_SPECIFIER(Name)                                               \
    class Name : public TStandardPathSpecifier {                                 \
        KIT_CLASS(Name, TStandardPathSpecifier)                                  \
    public:                                                                      \
        explicit Name(TComponent* AOwner);                                       \
        String GetDescription() override;                                        \
        String GetPath(TComponent* Object) override;                             \
        String GetShortDescription() override;                                   \
    }

// FileNew "LocalTemplates"; default: program files + "\Microsoft Office\Templates".
KIT_OFFICE_SPECIFIER(TpsOfficeUserTemplates);
// FileNew "SharedTemplates"; default: the user-templates folder.
KIT_OFFICE_SPECIFIER(TpsOfficeWorkgroupTemplates);
// Word option "PICTURE-PATH"; default: program files + "\Microsoft Office\Clipart".
KIT_OFFICE_SPECIFIER(TpsOfficeClipartDirectory);
// Word option "STARTUP-PATH"; default: program files + "\Microsoft Office\Office\Startup".
KIT_OFFICE_SPECIFIER(TpsOfficeStartupDirectory);
// Word option "TOOLS-PATH"; default: program files + "\Microsoft Office\Office".
KIT_OFFICE_SPECIFIER(TpsOfficeToolsDirectory);
// The user's "Favorites" shell folder, whatever the Word version; default:
// the Windows folder + "\Favorites".
KIT_OFFICE_SPECIFIER(TpsOfficeFavoritesDirectory);
#undef KIT_OFFICE_SPECIFIER

// Registers the 6 classes after the shell-folder ones, once for the program.
// The module does this when it initialises. After the path specifier
// module's exit it does nothing.
void InitOfficeSpecifierModule();
