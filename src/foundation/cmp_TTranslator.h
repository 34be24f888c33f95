// The translator: per-language string tables applied to texts and forms.
#pragma once
#include "SysUtils.h"

// Passes an English text of the kit through the global translator; the text
// comes back unchanged while no translator exists.
String TranslateKitText(const String& Text);
