// Hard links, through the kernel's CreateHardLinkA looked up by name at the
// time of the call (the program does not import it).
#pragma once
#include "SysUtils.h"

struct _SECURITY_ATTRIBUTES;

// Creates the hard link NewName to the existing file ExistingName; Success
// tells whether Windows reported success. Raises IEInstallHardLink when the
// kernel library or its entry point cannot be had.
void MakeHardLink(const String& NewName, const String& ExistingName,
                  _SECURITY_ATTRIBUTES* SecurityAttributes, bool& Success);

// The same through the named library and entry point (MakeHardLink passes
// "kernel32.dll" and "CreateHardLinkA").
void MakeHardLinkThrough(const String& LibraryName, const String& ProcName, const String& NewName,
                         const String& ExistingName, _SECURITY_ATTRIBUTES* SecurityAttributes,
                         bool& Success);
