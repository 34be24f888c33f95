/*
 * Offers one-call reads, writes and deletions in the registry, each through a registry object
 * local to the call, so calls share no open key. A selector becomes a root handle by its position
 * in a table, then the key is opened and the value handled. The write routines turn a failed open
 * or write into an exception, the reads into the caller's default, and the run-once entry into a
 * false answer.
 */
#include "routines_Registry.h"
#include <windows.h>
#include "Classes.h"
#include "cmp_THnwlRegistry.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_Strings.h"

namespace {
// The order is that of TRegistryRoot, because the selector's number is the index: rrLocalMachine
// is 4 and RootKeys[4] is HKEY_LOCAL_MACHINE.
const HKEY RootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
                         HKEY_DYN_DATA,     HKEY_LOCAL_MACHINE,  HKEY_USERS};
const int RootCount = sizeof(RootKeys) / sizeof(RootKeys[0]);
}  // namespace

void SetRegistryRoot(TRegistry& Registry, TRegistryRoot Root) {
    const int I = static_cast<int>(Root);
    if (I >= 0 && I < RootCount) Registry.SetRootKey(RootKeys[I]);
}

TRegistryRoot RegistryRootOf(HKEY RootKey, TRegistryRoot Default) {
    for (int I = 0; I < RootCount; ++I)
        if (RootKeys[I] == RootKey) return static_cast<TRegistryRoot>(I);
    return Default;
}

void WriteRegistryString(TRegistryRoot Root, const String& Key, const String& Ident, const String& Value) {
    ThnwlRegistry Reg;
    SetRegistryRoot(Reg, Root);
    bool Written = false;
    if (Reg.OpenKey(Key, true)) {
        try {
            Reg.WriteString(Ident, Value);
            Written = true;
        } catch (...) {
        }
    }
    // Written is still false both when the key did not open and when the write threw, so the two
    // failures end in this one exception.
    if (!Written)
        throw EIRCannotWriteValue("Cannot install into registry. Key: %s Ident: %s Value %s", {Key, Ident, Value});
}

void WriteRegistryInteger(TRegistryRoot Root, const String& Key, const String& Ident, int32_t Value) {
    ThnwlRegistry Reg;
    SetRegistryRoot(Reg, Root);
    bool Written = false;
    if (Reg.OpenKey(Key, true)) {
        try {
            Reg.WriteInteger(Ident, Value);
            Written = true;
        } catch (...) {
        }
    }
    if (!Written) throw EIRCannotWriteValue(Key);
}

String ReadRegistryString(TRegistryRoot Root, const String& Key, const String& Ident, const String& Default) {
    String Result = Default;
    try {
        ThnwlRegistry Reg;
        SetRegistryRoot(Reg, Root);
        // Tested from left to right, so the value is read only from an opened key that has it;
        // otherwise Result keeps Default.
        if (Reg.KeyExists(Key) && Reg.OpenKey(Key, false) && Reg.ValueExists(Ident)) Result = Reg.ReadString(Ident);
    } catch (...) {
        Result = Default;
    }
    return Result;
}

int32_t ReadRegistryInteger(TRegistryRoot Root, const String& Key, const String& Ident, int32_t Default) {
    int32_t Result = Default;
    try {
        ThnwlRegistry Reg;
        SetRegistryRoot(Reg, Root);
        if (Reg.KeyExists(Key) && Reg.OpenKey(Key, false) && Reg.ValueExists(Ident)) Result = Reg.ReadInteger(Ident);
    } catch (...) {
        Result = Default;
    }
    return Result;
}

void DeleteRegistryKeyTree(TRegistryRoot Root, const String& Key) {
    // A text that names no key would stand for the whole root: nothing to delete.
    if (Key.empty() || Key == "\\") return;
    try {
        ThnwlRegistry Reg;
        SetRegistryRoot(Reg, Root);
        if (!Reg.OpenKey(Key, false)) return;
        TObjectPtr<TStringList> Names(New<TStringList>());
        Reg.GetKeyNames(Names.get());
        Reg.CloseKey();
        // The subkeys go first, since Windows NT refuses to delete a key that still has some.
        // Their names were collected and the key closed before, so no listing runs while they
        // vanish. A failure inside one subkey is swallowed there and its siblings are still tried.
        for (int I = 0; I < Names->GetCount(); ++I) DeleteRegistryKeyTree(Root, AddBackslash(Key) + Names->Get(I));
        Reg.DeleteKey(Key);
    } catch (...) {
        // What cannot be deleted stays.
    }
}

bool AddRunOnceEntry(const String& Name, const String& Command, bool Unique) {
    ThnwlRegistry Reg;
    Reg.SetRootKey(NTFamilyOSes.Contains(GetOSVersion()) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
    if (!Reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true)) return false;
    String ValueName = Name;
    // The number is appended to Name, not to the last attempt: with "Setup" and "Setup1" taken the
    // value becomes "Setup2".
    if (Unique)
        for (int32_t K = 1; Reg.ValueExists(ValueName); ++K) ValueName = Name + IntToStr(K);
    try {
        Reg.WriteString(ValueName, Command);
    } catch (...) {
        return false;
    }
    Reg.SetLazyWrite(false);
    Reg.CloseKey();
    return true;
}
