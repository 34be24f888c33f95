// TRegistry: the Windows registry through one current key under a root key.
// The root keys (HKEY_LOCAL_MACHINE, ...) and access masks (KEY_READ, ...)
// are those of <windows.h>; this header does not include it.
#pragma once
#include "SysUtils.h"

struct HKEY__;
typedef HKEY__* HKEY;
class TStrings;

KIT_DECLARE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    uint32_t NumSubKeys = 0;
    uint32_t MaxSubKeyLen = 0;
    uint32_t NumValues = 0;
    uint32_t MaxValueLen = 0;
    uint32_t MaxDataLen = 0;
    uint64_t FileTime = 0;   // last write, 100 ns units since 1601 (UTC)
};

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int32_t DataSize = 0;
};

// Key texts: one that begins with a backslash is absolute (taken under the
// root key without that backslash); any other is relative (under the current
// key when one is open, else under the root key).
class TRegistry {
public:
    TRegistry();                       // HKEY_CURRENT_USER, KEY_ALL_ACCESS, lazy write on
    explicit TRegistry(uint32_t AAccess);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY GetRootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);       // closes the current key when the root changes
    HKEY GetCurrentKey() const { return FCurrentKey; }
    const String& GetCurrentPath() const { return FCurrentPath; }
    bool GetLazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool Value) { FLazyWrite = Value; }
    uint32_t GetAccess() const { return FAccess; }
    void SetAccess(uint32_t Value) { FAccess = Value; }

    // Makes Key the current key, opened (or, with CanCreate, created) with Access.
    bool OpenKey(const String& Key, bool CanCreate);
    // Opens with read rights only (falling back to query rights alone); Access is kept.
    bool OpenKeyReadOnly(const String& Key);
    // Closes the current key; without lazy writing it is flushed first.
    void CloseKey();
    // Creates Key (closed again at once); ERegistryException "Failed to create key %s".
    bool CreateKey(const String& Key);
    // Deletes Key with all its subkeys; True when the key itself went.
    bool DeleteKey(const String& Key);
    bool DeleteValue(const String& Name);      // in the current key
    bool KeyExists(const String& Key);         // opens with read rights
    bool ValueExists(const String& Name);

    bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
    int32_t GetDataSize(const String& ValueName);           // -1 when missing
    TRegDataType GetDataType(const String& ValueName);      // rdUnknown when missing
    bool GetKeyInfo(TRegKeyInfo& Value);
    bool HasSubKeys();
    void GetKeyNames(TStrings* Strings);
    void GetValueNames(TStrings* Strings);

    // Values of the current key. A value of another type raises
    // ERegistryException "Invalid data type for '%s'", a read that fails "Failed
    // to get data for '%s'", a write that fails "Failed to set data for '%s'".
    // ReadString of a missing value gives the empty text.
    String ReadString(const String& Name);
    // A text value read in one query when it takes at most MaxSize bytes;
    // false when it is missing, not a text or longer (ReadString reads any).
    bool ReadShortString(const String& Name, String& Value, uint32_t MaxSize = 64);
    void WriteString(const String& Name, const String& Value);
    void WriteExpandString(const String& Name, const String& Value);
    int32_t ReadInteger(const String& Name);
    void WriteInteger(const String& Name, int32_t Value);
    bool ReadBool(const String& Name);
    void WriteBool(const String& Name, bool Value);
    // At most BufSize bytes of a binary value; the size read.
    int32_t ReadBinaryData(const String& Name, void* Buffer, int32_t BufSize);
    void WriteBinaryData(const String& Name, const void* Buffer, int32_t BufSize);

    // Whether a key text is relative: empty or not beginning with a backslash.
    static bool IsRelative(const String& Key);

protected:
    // The key that a key text is taken under: the root for an absolute text,
    // else the current key when one is open, else the root.
    HKEY GetBaseKey(bool Relative) const;
    // Closes the current key and makes Value the current key with Path as its path.
    void ChangeKey(HKEY Value, const String& Path);
    // Replaces the current key handle without closing the old one or changing the path.
    void SetCurrentKey(HKEY Value) { FCurrentKey = Value; }
    // Key opened with Access under its base key, or 0; the caller closes it.
    HKEY GetKey(const String& Key);
    // Raw value access of the current key.
    int32_t GetData(const String& Name, void* Buffer, uint32_t BufSize, TRegDataType& RegData);
    void PutData(const String& Name, const void* Buffer, uint32_t BufSize, TRegDataType RegData);

private:
    void ReadError(const String& Name);
    HKEY FRootKey;
    HKEY FCurrentKey = nullptr;
    String FCurrentPath;
    bool FLazyWrite = true;
    uint32_t FAccess;
};
