// File attributes as the kit's set, and small file-system helpers of the
// folder browser: the nearest existing folder of a path and the texts that
// the browser borrows from Windows' own libraries.
#pragma once
#include "SysUtils.h"
#include "types_Harnwell.h"

struct _SECURITY_ATTRIBUTES;

// The Windows attribute bits of a set (hfaCompressed has none).
uint32_t WindowsAttributesOf(THnwlFileAttributesSet Attributes);
// The set of the attributes that are read back from a file (archive, hidden,
// normal, read-only, system, temporary) among the Windows bits Attr.
THnwlFileAttributesSet AttributesSetOf(uint32_t Attr);

// Sets the file's attributes to exactly those of the set; raises
// IEfcSetAttributes with Windows' text for the error when that fails.
void SetFileAttributesFromSet(const String& FileName, THnwlFileAttributesSet Attributes);

// Opens the file for reading without sharing (with the given security
// attributes) and reads its attributes into Attributes; when the file cannot
// be opened (missing, a folder, in use) Attributes is left as it was.
// Never raises.
void GetFileAttributesAsSet(const String& FileName, THnwlFileAttributesSet& Attributes,
                            _SECURITY_ATTRIBUTES* SecurityAttributes);

// Path itself when it names an existing folder, else the nearest existing
// folder found by cutting Path at its backslashes from the right; empty when
// Path is blank or no folder exists.
String NearestExistingDir(const String& Path);

// String resource Id of the named library (at most 4,095 characters); empty
// when the library cannot be loaded or has no such string.
String LoadDllString(const String& LibraryName, uint32_t Id);

// Texts of the folder browser, in the language of the Windows installation.
class TOFDResourceStrings {
public:
    static String NewFolderCaption();   // create-folder button, new-folder question title
    static String NewFolderPrompt();    // new-folder question prompt
    static String BrowseTitle();        // browse dialog title
};
