// The kit's registry class. It opens an existing key with the rights to read,
// set values and create subkeys (never full rights) and creates a key, with
// full rights, only when it is missing and creation was asked for.
// Callers reach these operations through ThnwlRegistry references.
#pragma once
#include "Registry.h"

class ThnwlRegistry : public TRegistry {
public:
    ThnwlRegistry() = default;

    // Makes Key the current key (closing the previous one); with CanCreate a
    // missing key is created. On success the current path is the key text,
    // or for a relative key under an open key the previous path, "\" and the text.
    bool OpenKey(const String& Key, bool CanCreate);
    // Whether Key opens with read rights.
    bool KeyExists(const String& Key);
    // Key opened with all access rights, or 0; the caller closes it.
    HKEY GetKey(const String& Key);
    // Deletes Key with all its subkeys, deepest first; True when the key
    // itself was deleted.
    bool DeleteKey(const String& Key);

    // The rights of an existing key opened by OpenKey.
    static const uint32_t WritingRights;
};
