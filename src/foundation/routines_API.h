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

// A new unique file name ("bat" prefix) in the Windows temporary folder.
// Keep: leave the empty file that reserves the name; else delete it at once.
String CreateTempFileName(bool Keep);

String GetSystemDir();
String GetWindowsDir();
