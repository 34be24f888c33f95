// COM support: the error raised for a failing COM result code.
#pragma once
#include <cstdint>
#include "SysUtils.h"

KIT_DECLARE_EXCEPTION(EOleError, Exception);

// A COM call failed; ErrorCode is its result code (an HRESULT).
class EOleSysError : public EOleError {
public:
    EOleSysError(const String& Msg, int32_t Code) : EOleError(Msg), ErrorCode(Code) {}
    int32_t ErrorCode;
};

// The system's text for a COM result code; "OLE error XXXXXXXX" when it has none.
String OleErrorText(int32_t Code);
// Raises EOleSysError with the system's text when Code is a failure code.
void OleCheck(int32_t Code);
