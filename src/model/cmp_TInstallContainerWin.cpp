// The object model's questions to the platform: the "LocalFile" record of a
// downloaded archive, the attributes of a file object's source file and
// whether that file declares itself self-registering.
#include <windows.h>

#include <cstdio>
#include <set>
#include <vector>

#include "StoredForm.h"
#include "cmp_THnwlRegistry.h"
#include "cmp_TInstallContainer.h"
#include "routines_FileSystem.h"
#include "routines_Registry.h"

namespace {

// While an install stage runs, and while the components of a stored form
// get their Loaded (each of which reads its object's "LocalFile"), the names
// of the subkeys of the per-setup record (without one, of the root key),
// read once: an object without a subkey there has no "LocalFile" value, and
// its file need not ask the registry for one. The list is read again after
// anything of this program adds a subkey there (a download's record, the
// unfinished work), after the record's key changes, and for another read.
struct TRecordNames {
    int Depth = 0;
    bool Valid = false;
    String Key;
    uint64_t Read = 0;        // the stored-form read it was listed for, 0 for a stage
    std::set<String> Names;   // upper case
};
TRecordNames RecordNames;

// False only when the record is known to hold no subkey for Name.
bool MayHoldRecord(const String& Name) {
    const uint64_t Read = RecordNames.Depth > 0 ? 0 : StoredFormLoadedRead();
    if ((RecordNames.Depth == 0 && Read == 0) || Name.find('\\') != String::npos) return true;
    if (!RecordNames.Valid || RecordNames.Key != InstallRegKey || RecordNames.Read != Read) {
        RecordNames.Names.clear();
        ThnwlRegistry Registry;
        Registry.SetRootKey(HKEY_LOCAL_MACHINE);
        try {
            if (Registry.OpenKeyReadOnly(InstallRegKey)) {
                TObjectPtr<TStringList> Keys(New<TStringList>());
                Registry.GetKeyNames(Keys.get());
                for (int I = 0; I < Keys->GetCount(); ++I) RecordNames.Names.insert(AnsiUpperCase(Keys->Get(I)));
            }
        } catch (...) {
            return true;   // asked one by one, as outside a stage
        }
        Registry.CloseKey();
        RecordNames.Key = InstallRegKey;
        RecordNames.Read = Read;
        RecordNames.Valid = true;
    }
    return RecordNames.Names.count(AnsiUpperCase(Name)) != 0;
}

}  // namespace

void HoldRecordNames(bool Hold) {
    if (Hold) {
        ++RecordNames.Depth;
    } else if (RecordNames.Depth > 0 && --RecordNames.Depth == 0) {
        ForgetRecordNames();
    }
}

void ForgetRecordNames() {
    RecordNames.Valid = false;
    RecordNames.Key.clear();
    RecordNames.Names.clear();
}

bool TFileRelated::ReadLocalFile(String& Path) {
    Path.clear();
    if (Trim(GetName()).empty()) return false;
    if (!MayHoldRecord(GetName())) return false;
    const String Value = ReadRegistryString(rrLocalMachine, LocalFileKey(), "LocalFile", "");
    if (Trim(Value).empty() || !FileExists(Value)) return false;
    Path = Value;
    return true;
}

void TFileRelated::StoreLocalFile(const String& Path) {
    if (Trim(GetName()).empty() || Trim(Path).empty()) return;
    ForgetRecordNames();
    ThnwlRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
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
