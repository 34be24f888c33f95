// One-call registry routines. Each works on a registry object of its own.
// Writes create the key and report a failure as EIRCannotWriteValue; reads
// give their Default for every kind of failure.
#pragma once
#include "Registry.h"
#include "types_Harnwell.h"

// Sets the object's root key by the selector; a value outside the selectors
// leaves the root unchanged.
void SetRegistryRoot(TRegistry& Registry, TRegistryRoot Root);
// The selector of a root key handle, Default for any other handle.
TRegistryRoot RegistryRootOf(HKEY RootKey, TRegistryRoot Default);

void WriteRegistryString(TRegistryRoot Root, const String& Key, const String& Ident, const String& Value);
void WriteRegistryInteger(TRegistryRoot Root, const String& Key, const String& Ident, int32_t Value);
String ReadRegistryString(TRegistryRoot Root, const String& Key, const String& Ident, const String& Default);
int32_t ReadRegistryInteger(TRegistryRoot Root, const String& Key, const String& Ident, int32_t Default);

// Deletes Key and everything under it; what cannot be deleted stays. Never
// raises. An empty key text (or a lone backslash) deletes nothing.
void DeleteRegistryKeyTree(TRegistryRoot Root, const String& Key);

// Registers Command to be run once at the next logon, under the current
// user on the NT family and the local machine otherwise. With Unique a taken
// Name gets 1, 2, ... appended; without it an existing value is overwritten.
// False when the key cannot be opened or the value cannot be written.
bool AddRunOnceEntry(const String& Name, const String& Command, bool Unique);
