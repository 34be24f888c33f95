/*
 * Turns failing COM result codes into exceptions that carry both the system's message and the
 * code.
 */
#include "ComObj.h"

#include <windows.h>

String OleErrorText(int32_t Code) {
    char Buf[512] = {};
    DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(Code), 0, Buf, sizeof Buf, nullptr);
    String Text(Buf, N);
    // System messages usually end in a full stop and a line break, which would spoil text built
    // around them.
    while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n' || Text.back() == ' ' || Text.back() == '.'))
        Text.pop_back();
    if (Text.empty()) return Format("OLE error %.8X", {static_cast<unsigned>(Code)});
    return Text;
}

void OleCheck(int32_t Code) {
    if (FAILED(static_cast<HRESULT>(Code))) throw EOleSysError(OleErrorText(Code), Code);
}
