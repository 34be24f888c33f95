// What the install step of a file object asks of the platform.
#pragma once
#include "SysUtils.h"

// Schedules Temp to replace Dest when Windows next starts (NT family);
// false when Windows refuses.
bool MoveFileAtRestart(const String& Temp, const String& Dest);
