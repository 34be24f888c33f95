/*
 * Builds each exception's text at construction: component errors are translated before any
 * formatting, while network errors pass through one replaceable function pointer.
 */
#include "exceptions_Harnwell.h"
#include "cmp_TTranslator.h"

const char* const SInstallationAbortedByUser = "Installation aborted by the user";

EAIUserAbort::EAIUserAbort() : EAI(String(SInstallationAbortedByUser)) {}

IException::IException(const String& Msg) : ECustomHarnwellAbnormal(TranslateKitText(Msg)) {}

IException::IException(const String& Fmt, TVarRecs Args)
    : ECustomHarnwellAbnormal(TranslateKitText(Fmt), Args) {}

TNetErrorDecorator NetErrorDecorator = nullptr;

static String DecorateNetMessage(const String& Msg) {
    return NetErrorDecorator ? NetErrorDecorator(Msg) : Msg;
}

ENIL::ENIL(const String& Msg) : Exception(DecorateNetMessage(Msg)) {}

// The base class formats first, so the decorator gets the finished text and percent signs it adds
// are never read as placeholders.
ENIL::ENIL(const String& Fmt, TVarRecs Args) : Exception(Fmt, Args) {
    Message = DecorateNetMessage(Message);
}
