// The name under which an archive entry is written, over plain characters.
#include <cstring>
#include "uArchiveLayout.h"

namespace ArchiveLayout {

static char Upper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

static bool SameAscii(const char* A, size_t Length, const char* B) {
    for (size_t i = 0; i < Length; ++i)
        if (B[i] == 0 || Upper(A[i]) != B[i]) return false;
    return B[Length] == 0;
}

bool EntryFileName(const char* Name, size_t Length, char* FileName) {
    FileName[0] = 0;
    size_t From = 0;
    for (size_t i = Length; i > 0; --i) {
        const char C = Name[i - 1];
        if (C == '\\' || C == '/' || C == ':') {
            From = i;
            break;
        }
    }
    const char* N = Name + From;
    size_t Size = Length - From;
    while (Size > 0 && (N[Size - 1] == '.' || N[Size - 1] == ' ')) --Size;
    if (Size == 0) return false;   // also ".", ".." and "..." after the trailing dots
    // No file name holds a control character; a zero byte would also end
    // the name early, where the checks below do not look.
    for (size_t i = 0; i < Size; ++i)
        if (static_cast<unsigned char>(N[i]) < 32) return false;
    // A device answers to its name whatever the extension, and with blanks
    // before the extension.
    size_t Base = 0;
    while (Base < Size && N[Base] != '.') ++Base;
    while (Base > 0 && N[Base - 1] == ' ') --Base;
    static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* D : Devices)
        if (SameAscii(N, Base, D)) return false;
    // The ports take the digits 1 to 9, and also the superscript digits one
    // to three of the ANSI code page (0xB9, 0xB2, 0xB3).
    const unsigned char Port = Base == 4 ? static_cast<unsigned char>(N[3]) : 0;
    const bool PortDigit = (Port >= '1' && Port <= '9') || Port == 0xB9 || Port == 0xB2 || Port == 0xB3;
    if (PortDigit && (SameAscii(N, 3, "COM") || SameAscii(N, 3, "LPT"))) return false;
    std::memcpy(FileName, N, Size);
    FileName[Size] = 0;
    return true;
}

}  // namespace ArchiveLayout
