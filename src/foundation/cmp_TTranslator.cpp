#include "cmp_TTranslator.h"

String TranslateKitText(const String& Text) { return Text; }
