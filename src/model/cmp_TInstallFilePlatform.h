// What the install step of a file object asks of the platform.
#pragma once
#include "SysUtils.h"

// Schedules Temp to replace Dest when Windows next starts (NT family);
// false when Windows refuses.
bool MoveFileAtRestart(const String& Temp, const String& Dest);

// Whether Dest could be replaced now: it is not read-only, nobody holds it
// open against writing or deleting, and it is no running program. The file
// is only opened and closed again, never changed.
bool FileCanBeReplaced(const String& Dest);
