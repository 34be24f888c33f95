// The object model's questions to the platform: the "LocalFile" record of a
// downloaded archive, the attributes of a file object's source file and
// whether that file declares itself self-registering.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "cmp_THnwlRegistry.h"
#include "cmp_TInstallContainer.h"
#include "routines_FileSystem.h"
#include "routines_Registry.h"

// Keeps the path of an object's downloaded archive in the registry under HKEY_LOCAL_MACHINE, and
// asks Windows for a source file's attributes and version resource. StoreLocalFile writes the
// "LocalFile" value that ReadLocalFile later returns, provided the file still exists. Both use
// LocalFileKey and do nothing for an object without a name.
bool TFileRelated::ReadLocalFile(String& Path) {
    Path.clear();
    if (Trim(GetName()).empty()) return false;
    const String Value = ReadRegistryString(rrLocalMachine, LocalFileKey(), "LocalFile", "");
    if (Trim(Value).empty() || !FileExists(Value)) return false;
    Path = Value;
    return true;
}

void TFileRelated::StoreLocalFile(const String& Path) {
    if (Trim(GetName()).empty() || Trim(Path).empty()) return;
    ThnwlRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Recording is optional: when the key cannot be opened or created, the method returns quietly
    // and the current download stays usable.
    if (!Registry.OpenKey(LocalFileKey(), true)) return;
    try {
        Registry.WriteString("LocalFile", Path);
    } catch (...) {
        // the next start downloads again
    }
    Registry.CloseKey();
}

void TCustomInstallFile::ReadSourceAttributes(const String& Path) {
    SECURITY_ATTRIBUTES Security{};
    Security.nLength = sizeof(Security);
    Security.lpSecurityDescriptor = nullptr;
    Security.bInheritHandle = FALSE;
    GetFileAttributesAsSet(Path, FInstallAttributes, &Security);
}

bool TCustomInstallFile::HasOLESelfRegister() {
    return HasOLESelfRegister(SourcePath());
}

// The version resource must hold a translation entry, because its numbers form the path under
// which the strings are stored. A file without version information answers false.
bool TCustomInstallFile::HasOLESelfRegister(const String& Path) {
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSizeA(Path.c_str(), &Handle);
    if (Size == 0) return false;
    std::vector<char> Block(Size);
    if (!GetFileVersionInfoA(Path.c_str(), 0, Size, Block.data())) return false;
    void* Value = nullptr;
    UINT Length = 0;
    if (!VerQueryValueA(Block.data(), "\\VarFileInfo\\Translation", &Value, &Length) || !Value || Length < 4)
        return false;
    // The low word is the language and the high word the code page, so the value 0x04B00409 gives
    // the path part "040904B0".
    const DWORD Translation = *static_cast<const DWORD*>(Value);
    char Query[64];
    std::snprintf(Query, sizeof(Query), "\\StringFileInfo\\%04X%04X\\OLESelfRegister",
                  static_cast<unsigned>(Translation & 0xFFFF), static_cast<unsigned>(Translation >> 16));
    Value = nullptr;
    Length = 0;
    // The presence of the entry decides; its text is not looked at.
    return VerQueryValueA(Block.data(), Query, &Value, &Length) != 0;
}
