// Tests of the platform. They never raise: a Windows failure answers False.
#pragma once
#include "SysUtils.h"

// True when Windows gives its version record and reports the NT platform.
bool IsWindowsNT();

// Whether the dynamic library Name can be loaded (it is freed again at once).
// Windows shows no error box while it tries.
bool IsLibraryLoadable(const String& Name);
