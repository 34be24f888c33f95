/*
 * Makes a hard link through a library function found by name when the call is made. The library is
 * loaded, the entry looked up and called, and the library released again; a missing library or
 * entry raises, while a refusal by Windows only shows in Success.
 */
#include "routines_win2k.h"
#include <windows.h>
#include "exceptions_Harnwell.h"

namespace {
using TCreateHardLinkA = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
const char* const SCouldNotCreateHardLink = "Could not create hardlink for %s";
}

void MakeHardLinkThrough(const String& LibraryName, const String& ProcName, const String& NewName,
                         const String& ExistingName, _SECURITY_ATTRIBUTES* SecurityAttributes,
                         bool& Success) {
    // Set first, so that the caller's variable holds false when one of the exceptions below leaves
    // the routine.
    Success = false;
    const HMODULE Lib = LoadLibraryA(LibraryName.c_str());
    if (!Lib) throw IEInstallHardLink(SCouldNotCreateHardLink, {"from unloadable Kernel32"});
    const auto Create = reinterpret_cast<TCreateHardLinkA>(
        reinterpret_cast<void*>(GetProcAddress(Lib, ProcName.c_str())));
    if (!Create) {
        FreeLibrary(Lib);
        throw IEInstallHardLink(SCouldNotCreateHardLink, {"Kernel32"});
    }
    Success = Create(NewName.c_str(), ExistingName.c_str(), SecurityAttributes) != FALSE;
    FreeLibrary(Lib);
}

void MakeHardLink(const String& NewName, const String& ExistingName,
                  _SECURITY_ATTRIBUTES* SecurityAttributes, bool& Success) {
    MakeHardLinkThrough("kernel32.dll", "CreateHardLinkA", NewName, ExistingName, SecurityAttributes,
                        Success);
}
