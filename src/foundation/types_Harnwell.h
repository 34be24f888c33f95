// Types shared by the whole kit: the Windows-version classification, the
// kit's file attributes and the registry root selector. Sets keep value n as
// bit n; the kit's sets use bits 0 to 15 only (two bytes when stored).
#pragma once
#include <cstdint>
#include "Sets.h"

// The kit's classification of the running Windows version.
enum TOSVerType : uint8_t {
    os31win32 = 0,      // Win32s on Windows 3.1
    oswin95 = 1,        // Windows 95 (never returned: 95 is classified as oswin98)
    oswinNT = 2,        // Windows NT 4
    oswinNT351 = 3,     // Windows NT before version 4
    osUnidentified = 4, // anything else
    osLinux = 5,        // never returned
    oswin2K = 6,        // Windows 2000
    oswin98 = 7,        // Windows 98, and Windows 95
    oswinME = 8,        // Windows ME
    oswinXP = 9         // Windows XP and later 5.x
};
using OSSet = TSet<TOSVerType>;

// The kit's file attributes; mapped to and from the Windows attribute bits
// by routines_FileSystem.
enum THnwlFileAttributes : uint8_t {
    hfaArchive = 0,
    hfaCompressed = 1,
    hfaDirectory = 2,
    hfaHidden = 3,
    hfaNormal = 4,
    hfaOffline = 5,
    hfaReadOnly = 6,
    hfaSystem = 7,
    hfaTemporary = 8
};
using THnwlFileAttributesSet = TSet<THnwlFileAttributes>;

// Root selector of the registry routines.
enum TRegistryRoot : uint8_t {
    rrClassesRoot = 0,
    rrCurrentConfig = 1,
    rrCurrentUser = 2,
    rrDynData = 3,
    rrLocalMachine = 4,
    rrUsers = 5
};
