// Operating-system routines: the Windows-version classification, the Windows
// folders, short names and temporary file names. Failures raise EAPIRoutines.
#pragma once
#include <cstdint>
#include "SysUtils.h"
#include "types_Harnwell.h"

// The NT-family versions {oswinNT, oswin2K, oswinXP}; built when the module
// initialises and never changed.
extern const OSSet NTFamilyOSes;

// The classification of a version record: platform id (0 Win32s, 1 the 95
// family, 2 NT), major and minor version.
TOSVerType ClassifyOSVersion(uint32_t PlatformId, uint32_t Major, uint32_t Minor);

// The classification of the running Windows; raises EAPIRoutines when
// Windows refuses its version record.
TOSVerType GetOSVersion();

// The short (8.3) form of an existing Path as Windows gives it; empty when
// Windows gives none.
String ShortPathOf(const String& Path);

// Path for a line of a batch file (BatchArgument): its short form, in which
// no blank splits the argument, so that no piece of it names another file
// or folder; for a file that does not exist yet, or with NewName for a file
// that the command makes under its own name (the target of a move), the
// short form of its folder followed by its own name; the path itself in
// double quotes where Windows gives no short form.
String BatchPathOf(const String& Path, bool NewName = false);
// The same short form as one argument of a command line (CommandArgument).
String CommandPathOf(const String& Path);

// A new unique file name ("bat" prefix) in the Windows temporary folder.
// Keep: leave the empty file that reserves the name; else delete it at once.
String CreateTempFileName(bool Keep);
// A new empty file in the Windows temporary folder, named as
// CreateTempFileName names its files but with Extension (".1") in place of
// ".tmp": made only where no file of that name is, so that no other caller
// of this routine gets it while it exists. The empty files that reserved
// the names tried are gone again. EAPIRoutines when none can be made.
String CreateTempFileWithExtension(const String& Extension);

String GetSystemDir();
String GetWindowsDir();
