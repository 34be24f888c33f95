// Folder lookups shared by the path specifiers, the meta-variables and the
// start-menu folder page, and the expansion of path meta-variables.
//
// Each lookup reads its registry value afresh on every call (once while an
// install stage holds the paths, HoldPathValues) and returns it with one
// trailing backslash removed; when the value cannot be read its default is
// used.
#pragma once
#include "SysUtils.h"

class TInstallObject;

// HKEY_CURRENT_USER "...\Explorer\Shell Folders" "Start Menu";
// default: the Windows folder + "\Startmen".
String GetStartMenuDir();
// "Programs"; default: GetStartMenuDir() + "\Programs".
String GetProgramsMenuDir();
// "Desktop"; default: the Windows folder + "\Desktop".
String GetDesktopDir();
// "Startup"; default: the Windows folder + "\Startup".
String GetStartupMenuDir();
// HKEY_LOCAL_MACHINE "...\CurrentVersion" "ProgramFilesDir"; default: the
// drive of the current directory + "\Program Files".
String GetProgramFilesDir();
// "CommonFilesDir"; default: the drive of the current directory +
// "\Program Files\Common Files".
String GetCommonFilesDir();

// The key that holds the user's folder values, and the one of the program
// and common files folders (both absolute, below their roots).
extern const char* const ShellFoldersKey;
extern const char* const CurrentVersionKey;

// Replaces the codes %a %b %c %d %f %i %m %p %s %w (either case) by the
// folders they name, without trailing backslash, and %% by "%"; a "%"
// followed by any other character drops both, a "%" at the end is dropped.
// Object is the install object on whose behalf the text is expanded; only
// %a and %c need it, only %i needs a current install. Raises
// EAICannotExpandContainerDirMV / EAICannotExpandInstallDirMV.
String ExpandMetaVariables(const String& Text, TInstallObject* Object);
