#include "SysUtils.h"

void Abort() { throw EAbort(); }

// Until Format lands this keeps the format text itself.
Exception::Exception(const String& Fmt, TVarRecs) : Message(Fmt) {}
