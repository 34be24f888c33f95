/*
 * Works on the Windows registry through one open handle, FCurrentKey, with its text kept in
 * FCurrentPath. Key methods split a key text with IsRelative and KeyPart and resolve it against
 * GetBaseKey; OpenKey and OpenKeyReadOnly then pass the new handle to ChangeKey, which closes the
 * previous one. Typed reads ask GetDataInfo for type and size before fetching through GetData, and
 * typed writes go through PutData, so a key has to be open before its values are used. Opening,
 * querying and deleting report failure by their result, while CreateKey, GetData and PutData raise
 * ERegistryException.
 */
#include <windows.h>
#undef DeleteFile

#include "Registry.h"

#include "Classes.h"

#include <cstring>

namespace {

// Any other type, REG_MULTI_SZ for example, becomes rdUnknown: ReadString and ReadInteger reject
// it, ReadBinaryData accepts it as raw bytes.
TRegDataType DataTypeToRegData(DWORD Value) {
    switch (Value) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

// Not a full inverse of DataTypeToRegData: a REG_MULTI_SZ value is reported as rdUnknown, and
// rdUnknown maps to REG_NONE here.
DWORD RegDataToDataType(TRegDataType Value) {
    switch (Value) {
    case rdString: return REG_SZ;
    case rdExpandString: return REG_EXPAND_SZ;
    case rdInteger: return REG_DWORD;
    case rdBinary: return REG_BINARY;
    default: return REG_NONE;
    }
}

// The key text without the leading backslash of an absolute key.
String KeyPart(const String& Key, bool Relative) { return Relative ? Key : Key.substr(1); }

}  // namespace

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

// Opens nothing: FCurrentKey starts null, so relative key texts are taken under HKEY_CURRENT_USER
// until a key is opened.
TRegistry::TRegistry(uint32_t AAccess) : FRootKey(HKEY_CURRENT_USER), FAccess(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::IsRelative(const String& Key) { return Key.empty() || Key[0] != '\\'; }

void TRegistry::SetRootKey(HKEY Value) {
    if (FRootKey != Value) {
        FRootKey = Value;
        // The open key lies under the former root. Setting the same root again leaves it open.
        CloseKey();
    }
}

HKEY TRegistry::GetBaseKey(bool Relative) const {
    return (FCurrentKey == nullptr || !Relative) ? FRootKey : FCurrentKey;
}

// Path must not refer to FCurrentPath itself, because CloseKey clears that string before the copy
// is made.
void TRegistry::ChangeKey(HKEY Value, const String& Path) {
    CloseKey();
    FCurrentKey = Value;
    FCurrentPath = Path;
}

void TRegistry::CloseKey() {
    if (FCurrentKey != nullptr) {
        // RegFlushKey returns only when the changes are on disk, which is slow; with lazy writing
        // Windows saves them in its own time.
        if (!FLazyWrite) RegFlushKey(FCurrentKey);
        RegCloseKey(FCurrentKey);
        FCurrentKey = nullptr;
        FCurrentPath.clear();
    }
}

bool TRegistry::OpenKey(const String& Key, bool CanCreate) {
    bool Relative = IsRelative(Key);
    String S = KeyPart(Key, Relative);
    HKEY TempKey = nullptr;
    bool Result;
    // An empty S, from "" or a lone backslash, names the base key itself, so there is nothing to
    // create and it is only opened.
    if (!CanCreate || S.empty()) {
        Result = RegOpenKeyExA(GetBaseKey(Relative), S.c_str(), 0, FAccess, &TempKey) == ERROR_SUCCESS;
    } else {
        DWORD Disposition;
        Result = RegCreateKeyExA(GetBaseKey(Relative), S.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                                 nullptr, &TempKey, &Disposition) == ERROR_SUCCESS;
    }
    if (Result) {
        // The path is joined before ChangeKey, which clears FCurrentPath. With "Software" open,
        // "App" gives "Software\App", while "\App" gives just "App". If opening failed, the old
        // key stays current.
        if (FCurrentKey != nullptr && Relative) S = FCurrentPath + "\\" + S;
        ChangeKey(TempKey, S);
    }
    return Result;
}

bool TRegistry::OpenKeyReadOnly(const String& Key) {
    bool Relative = IsRelative(Key);
    String S = KeyPart(Key, Relative);
    // Each mask asks for less than the one before. A key opened with the last one lets values be
    // read but not its subkeys be enumerated, so GetKeyNames finds no names there.
    static const REGSAM Tries[] = {KEY_READ, STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                                   KEY_QUERY_VALUE};
    for (REGSAM Access : Tries) {
        HKEY TempKey = nullptr;
        if (RegOpenKeyExA(GetBaseKey(Relative), S.c_str(), 0, Access, &TempKey) == ERROR_SUCCESS) {
            if (FCurrentKey != nullptr && Relative) S = FCurrentPath + "\\" + S;
            ChangeKey(TempKey, S);
            return true;
        }
    }
    return false;
}

// Also succeeds when the key exists already, since RegCreateKeyExA then just opens it. The current
// key does not change.
bool TRegistry::CreateKey(const String& Key) {
    bool Relative = IsRelative(Key);
    String S = KeyPart(Key, Relative);
    HKEY TempKey = nullptr;
    DWORD Disposition;
    if (RegCreateKeyExA(GetBaseKey(Relative), S.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &TempKey, &Disposition) != ERROR_SUCCESS)
        throw ERegistryException("Failed to create key %s", {Key});
    RegCloseKey(TempKey);
    return true;
}

HKEY TRegistry::GetKey(const String& Key) {
    bool Relative = IsRelative(Key);
    String S = KeyPart(Key, Relative);
    HKEY Result = nullptr;
    if (RegOpenKeyExA(GetBaseKey(Relative), S.c_str(), 0, FAccess, &Result) != ERROR_SUCCESS) return nullptr;
    return Result;
}

// RegDeleteKeyA refuses a key that still has subkeys, so they are deleted first by recursion. For
// A with subkeys B and C, index 1 (C) goes first, then index 0 (B), then A itself.
bool TRegistry::DeleteKey(const String& Key) {
    bool Relative = IsRelative(Key);
    String S = KeyPart(Key, Relative);
    HKEY OldKey = FCurrentKey;
    HKEY DelKey = GetKey(Key);
    if (DelKey != nullptr) {
        // Makes DelKey the base for the relative subkey names of the recursion. SetCurrentKey is
        // used because ChangeKey would close OldKey, which is needed again afterwards.
        SetCurrentKey(DelKey);
        try {
            TRegKeyInfo Info;
            if (GetKeyInfo(Info)) {
                std::vector<char> Name(Info.MaxSubKeyLen + 1);
                // from the last down, so that deleting does not renumber those still to come
                for (int64_t I = static_cast<int64_t>(Info.NumSubKeys) - 1; I >= 0; --I) {
                    // RegEnumKeyExA overwrites Len with the length of the name, so the full buffer
                    // size has to be set again in each round.
                    DWORD Len = static_cast<DWORD>(Name.size());
                    if (RegEnumKeyExA(DelKey, static_cast<DWORD>(I), Name.data(), &Len, nullptr, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS)
                        DeleteKey(String(Name.data(), Len));
                }
            }
        } catch (...) {
            // Without this, FCurrentKey would be left holding the handle closed on the next line.
            SetCurrentKey(OldKey);
            RegCloseKey(DelKey);
            throw;
        }
        SetCurrentKey(OldKey);
        RegCloseKey(DelKey);
    }
    // The current key is restored by now, so S resolves under the same base as at the start. This
    // result alone decides the return value; a subkey that could not be deleted makes it false.
    return RegDeleteKeyA(GetBaseKey(Relative), S.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const String& Name) {
    return RegDeleteValueA(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const String& Key) {
    uint32_t OldAccess = FAccess;
    // GetKey takes its rights from FAccess, so read rights are put there for the call. Under
    // KEY_ALL_ACCESS a key that the user may only read would seem missing; one that denies reading
    // still does.
    FAccess = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
    HKEY TempKey = GetKey(Key);
    FAccess = OldAccess;
    if (TempKey != nullptr) RegCloseKey(TempKey);
    return TempKey != nullptr;
}

bool TRegistry::ValueExists(const String& Name) {
    TRegDataInfo Info;
    return GetDataInfo(Name, Info);
}

bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
    DWORD DataType = REG_NONE, DataSize = 0;
    // Cleared first, so that a failure leaves rdUnknown and size 0 rather than the caller's old
    // contents.
    Value = TRegDataInfo();
    if (FCurrentKey == nullptr ||
        RegQueryValueExA(FCurrentKey, ValueName.c_str(), nullptr, &DataType, nullptr, &DataSize) != ERROR_SUCCESS)
        return false;
    Value.RegData = DataTypeToRegData(DataType);
    Value.DataSize = static_cast<int32_t>(DataSize);
    return true;
}

int32_t TRegistry::GetDataSize(const String& ValueName) {
    TRegDataInfo Info;
    return GetDataInfo(ValueName, Info) ? Info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
    TRegDataInfo Info;
    return GetDataInfo(ValueName, Info) ? Info.RegData : rdUnknown;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
    // GetKeyNames and GetValueNames ignore the result and rely on these zeros to list nothing
    // after a failure.
    Value = TRegKeyInfo();
    DWORD SubKeys, MaxSubKeyLen, Values, MaxValueLen, MaxDataLen;
    FILETIME Time;
    if (FCurrentKey == nullptr ||
        RegQueryInfoKeyA(FCurrentKey, nullptr, nullptr, nullptr, &SubKeys, &MaxSubKeyLen, nullptr, &Values,
                         &MaxValueLen, &MaxDataLen, nullptr, &Time) != ERROR_SUCCESS)
        return false;
    Value.NumSubKeys = SubKeys;
    Value.MaxSubKeyLen = MaxSubKeyLen;
    Value.NumValues = Values;
    Value.MaxValueLen = MaxValueLen;
    Value.MaxDataLen = MaxDataLen;
    // Joins the two 32-bit halves: high 1 and low 2 give 4294967298. The cast comes first, as
    // shifting a 32-bit value by 32 is undefined.
    Value.FileTime = (static_cast<uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
    return true;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo Info;
    return GetKeyInfo(Info) && Info.NumSubKeys > 0;
}

namespace {

// Lists the Count names of the open key that Enum gives by index, each at
// most MaxLen characters; a name that cannot be read is passed over.
template <class TEnum>
void ListNames(TStrings* Strings, uint32_t Count, uint32_t MaxLen, TEnum Enum) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        // The reported maximum leaves out the terminating zero, so a longest name of 5 characters
        // needs 6.
        std::vector<char> Name(MaxLen + 1);
        for (uint32_t I = 0; I < Count; ++I) {
            DWORD Len = static_cast<DWORD>(Name.size());
            if (Enum(I, Name.data(), &Len) == ERROR_SUCCESS) Strings->Add(String(Name.data(), Len));
        }
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

}  // namespace

void TRegistry::GetKeyNames(TStrings* Strings) {
    TRegKeyInfo Info;
    GetKeyInfo(Info);   // no names when the key tells nothing
    ListNames(Strings, Info.NumSubKeys, Info.MaxSubKeyLen, [this](DWORD I, char* Name, DWORD* Len) {
        return RegEnumKeyExA(FCurrentKey, I, Name, Len, nullptr, nullptr, nullptr, nullptr);
    });
}

void TRegistry::GetValueNames(TStrings* Strings) {
    TRegKeyInfo Info;
    GetKeyInfo(Info);
    ListNames(Strings, Info.NumValues, Info.MaxValueLen, [this](DWORD I, char* Name, DWORD* Len) {
        return RegEnumValueA(FCurrentKey, I, Name, Len, nullptr, nullptr, nullptr, nullptr);
    });
}

// BufSize must cover the whole value: a buffer that is too small makes the query fail and raises,
// with no partial result. Returns the number of bytes stored.
int32_t TRegistry::GetData(const String& Name, void* Buffer, uint32_t BufSize, TRegDataType& RegData) {
    DWORD DataType = REG_NONE, Size = BufSize;
    if (RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &DataType, static_cast<BYTE*>(Buffer), &Size) !=
        ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '%s'", {Name});
    RegData = DataTypeToRegData(DataType);
    return static_cast<int32_t>(Size);
}

void TRegistry::PutData(const String& Name, const void* Buffer, uint32_t BufSize, TRegDataType RegData) {
    if (RegSetValueExA(FCurrentKey, Name.c_str(), 0, RegDataToDataType(RegData), static_cast<const BYTE*>(Buffer),
                       BufSize) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '%s'", {Name});
}

void TRegistry::ReadError(const String& Name) { throw ERegistryException("Invalid data type for '%s'", {Name}); }

// Asks for the size, then fetches that many bytes. The type is checked again because another
// process may change the value in between; if it grew, GetData raises. Variables such as %PATH% in
// an expandable string are not expanded.
String TRegistry::ReadString(const String& Name) {
    TRegDataInfo Info;
    if (!GetDataInfo(Name, Info)) return String();
    if (Info.RegData != rdString && Info.RegData != rdExpandString) ReadError(Name);
    if (Info.DataSize <= 0) return String();
    std::vector<char> Buf(static_cast<size_t>(Info.DataSize) + 1, '\0');
    TRegDataType RegData;
    int32_t Len = GetData(Name, Buf.data(), static_cast<uint32_t>(Info.DataSize), RegData);
    if (RegData != rdString && RegData != rdExpandString) ReadError(Name);
    // the text ends at its terminating zero, or with the data when it has none
    return String(Buf.data(), strnlen(Buf.data(), static_cast<size_t>(Len)));
}

bool TRegistry::ReadShortString(const String& Name, String& Value, uint32_t MaxSize) {
    if (FCurrentKey == nullptr) return false;
    std::vector<char> Buf(static_cast<size_t>(MaxSize) + 1, '\0');
    // MaxSize counts the terminating zero too, so the default of 64 holds a text of 63 characters
    // stored with its zero. Longer data fails the query, and Value is assigned only on success.
    DWORD DataType = REG_NONE, Size = MaxSize;
    if (RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &DataType, reinterpret_cast<BYTE*>(Buf.data()), &Size) !=
        ERROR_SUCCESS)
        return false;
    if (DataType != REG_SZ && DataType != REG_EXPAND_SZ) return false;
    Value.assign(Buf.data(), strnlen(Buf.data(), Size));
    return true;
}

void TRegistry::WriteString(const String& Name, const String& Value) {
    // The terminating zero is stored as part of the data: "abc" takes 4 bytes.
    PutData(Name, Value.c_str(), static_cast<uint32_t>(Value.size() + 1), rdString);
}

void TRegistry::WriteExpandString(const String& Name, const String& Value) {
    PutData(Name, Value.c_str(), static_cast<uint32_t>(Value.size() + 1), rdExpandString);
}

int32_t TRegistry::ReadInteger(const String& Name) {
    TRegDataInfo Info;
    // Unlike ReadString, a missing value raises here, since no integer could stand for "missing".
    // ReadBool behaves the same way.
    if (!GetDataInfo(Name, Info)) throw ERegistryException("Failed to get data for '%s'", {Name});
    if (Info.RegData != rdInteger) ReadError(Name);
    int32_t Result = 0;
    TRegDataType RegData;
    GetData(Name, &Result, sizeof Result, RegData);
    if (RegData != rdInteger) ReadError(Name);
    return Result;
}

void TRegistry::WriteInteger(const String& Name, int32_t Value) { PutData(Name, &Value, sizeof Value, rdInteger); }

bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const String& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

int32_t TRegistry::ReadBinaryData(const String& Name, void* Buffer, int32_t BufSize) {
    TRegDataInfo Info;
    if (!GetDataInfo(Name, Info)) return 0;
    // Data larger than BufSize raises the same error as a wrong type; it is never cut to fit. A
    // missing value has already returned 0.
    if ((Info.RegData != rdBinary && Info.RegData != rdUnknown) || Info.DataSize > BufSize) ReadError(Name);
    TRegDataType RegData;
    return GetData(Name, Buffer, static_cast<uint32_t>(Info.DataSize), RegData);
}

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, int32_t BufSize) {
    // A negative size stores an empty value; cast directly to unsigned, -1 would ask for
    // 4294967295 bytes.
    PutData(Name, Buffer, static_cast<uint32_t>(BufSize < 0 ? 0 : BufSize), rdBinary);
}
