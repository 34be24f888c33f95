/*
 * Asks Windows about its platform and tries out libraries, restoring the process's error mode
 * after the trial and answering false on failure.
 */
#include "uInstallUtils.h"
#include <windows.h>

bool IsWindowsNT() {
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) && Info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsLibraryLoadable(const String& Name) {
    const UINT OldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    const HMODULE Lib = LoadLibraryA(Name.c_str());
    SetErrorMode(OldMode);
    if (!Lib) return false;
    FreeLibrary(Lib);
    return true;
}
