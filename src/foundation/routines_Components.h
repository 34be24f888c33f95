// Naming of components.
#pragma once
#include "SysUtils.h"

class TComponent;

// Gives Component the first name derived from Base that its owner accepts:
// for a file component (a TCustomInstallFile) "IF" + the base name without
// its extension + "_" + the extension without its dot, followed by 1, 2, ...
// after the first try (only letters, digits and "_" kept); for any other
// component Base, then Base1, Base2, ... A Base that can never make a valid
// name raises the class library's EComponentError instead of trying forever.
void SetUniqueComponentName(TComponent* Component, const String& Base);
