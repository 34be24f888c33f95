/*
 * Opens, probes and deletes registry keys relative to the current key that TRegistry keeps. Key
 * texts lose the leading backslash of their absolute form and are resolved against the handle
 * GetBaseKey gives. OpenKey passes its handle on to ChangeKey, KeyExists closes its own, and
 * GetKey leaves closing to the caller, as DeleteKey does here.
 */
#include "cmp_THnwlRegistry.h"
#include <windows.h>

const uint32_t ThnwlRegistry::WritingRights = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

namespace {
// The key text without the leading backslash of an absolute key.
String KeyText(const String& Key, bool Relative) { return Relative ? Key : Key.substr(1); }
}  // namespace

bool ThnwlRegistry::OpenKey(const String& Key, bool CanCreate) {
    const bool Relative = IsRelative(Key);
    String S = KeyText(Key, Relative);
    const HKEY Base = GetBaseKey(Relative);
    HKEY Opened = nullptr;
    LONG Res;
    if (!CanCreate || S.empty()) {
        Res = RegOpenKeyExA(Base, S.c_str(), 0, WritingRights, &Opened);
    } else {
        HKEY Probe = nullptr;
        // RegCreateKeyExA would open an existing key too, but with full rights, and so fail where
        // the user lacks them. The probe keeps creation for keys that do not open.
        if (RegOpenKeyExA(Base, S.c_str(), 0, KEY_READ, &Probe) == ERROR_SUCCESS) {
            RegCloseKey(Probe);
            Res = RegOpenKeyExA(Base, S.c_str(), 0, WritingRights, &Opened);
        } else {
            Res = RegCreateKeyExA(Base, S.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &Opened, nullptr);
        }
    }
    if (Res != ERROR_SUCCESS) return false;
    // Built before ChangeKey replaces the path: "Sub" under "Software\Kit" gives
    // "Software\Kit\Sub".
    if (GetCurrentKey() && Relative) S = GetCurrentPath() + "\\" + S;
    ChangeKey(Opened, S);
    return true;
}

bool ThnwlRegistry::KeyExists(const String& Key) {
    const bool Relative = IsRelative(Key);
    HKEY Probe = nullptr;
    if (RegOpenKeyExA(GetBaseKey(Relative), KeyText(Key, Relative).c_str(), 0, KEY_READ, &Probe) != ERROR_SUCCESS)
        return false;
    RegCloseKey(Probe);
    return true;
}

HKEY ThnwlRegistry::GetKey(const String& Key) {
    const bool Relative = IsRelative(Key);
    HKEY Opened = nullptr;
    if (RegOpenKeyExA(GetBaseKey(Relative), KeyText(Key, Relative).c_str(), 0, KEY_ALL_ACCESS, &Opened) !=
        ERROR_SUCCESS)
        return nullptr;
    return Opened;
}

bool ThnwlRegistry::DeleteKey(const String& Key) {
    const bool Relative = IsRelative(Key);
    const String S = KeyText(Key, Relative);
    // A text that names no key would stand for the base key itself, the whole
    // root for an object without an open key: nothing is deleted.
    if (S.empty()) return false;
    const HKEY OldKey = GetCurrentKey();
    const HKEY Doomed = GetKey(Key);
    if (Doomed) {
        // GetKeyInfo and the recursive calls, which pass bare subkey names, work on the current
        // key.
        SetCurrentKey(Doomed);
        try {
            TRegKeyInfo Info;
            if (GetKeyInfo(Info)) {
                // One more than the longest name, for the terminator RegEnumKeyExA writes.
                String Name(Info.MaxSubKeyLen + 1, '\0');
                // From the last down to the first, so that deleting one does
                // not renumber those still to come.
                for (int32_t I = static_cast<int32_t>(Info.NumSubKeys) - 1; I >= 0; --I) {
                    // Set anew on each pass, because the call overwrites it with the length found.
                    DWORD Len = static_cast<DWORD>(Name.size());
                    if (RegEnumKeyExA(Doomed, static_cast<DWORD>(I), &Name[0], &Len, nullptr, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS)
                        DeleteKey(String(Name.data(), Len));
                }
            }
        } catch (...) {
            SetCurrentKey(OldKey);
            RegCloseKey(Doomed);
            throw;
        }
        // A relative Key is meant under the old key, so that must be current again before the
        // final delete.
        SetCurrentKey(OldKey);
        RegCloseKey(Doomed);
    }
    // RegDeleteKeyA refuses a key that still has subkeys, so a failed recursive delete shows up
    // here.
    return RegDeleteKeyA(GetBaseKey(Relative), S.c_str()) == ERROR_SUCCESS;
}
