/*
 * Moves text in and out of the header's fixed-size fields and holds the rounding, comparison and
 * naming rules around them. No function keeps state, so they can be called in any order. The
 * string form of the entry-name check supplies a buffer and leaves the checking to the character
 * form.
 */
#include "uArchiveLayout.h"

#include <cmath>
#include <cstring>

namespace ArchiveLayout {

std::string GetShortText(const uint8_t* Field, int32_t Capacity) {
    int32_t Len = Field[0];
    if (Len > Capacity) Len = Capacity;
    return std::string(reinterpret_cast<const char*>(Field + 1), static_cast<size_t>(Len));
}

void SetShortText(uint8_t* Field, int32_t Capacity, const std::string& Text) {
    size_t Len = Text.size() > static_cast<size_t>(Capacity) ? static_cast<size_t>(Capacity) : Text.size();
    std::memset(Field, 0, static_cast<size_t>(Capacity) + 1);
    Field[0] = static_cast<uint8_t>(Len);
    std::memcpy(Field + 1, Text.data(), Len);
}

int64_t PercentValue(int64_t Value, int64_t Total) {
    if (Total == 0) return 0;
    long double Q = static_cast<long double>(Value) / static_cast<long double>(Total) * 100.0L;
    if (!std::isfinite(Q)) return 0;
    long double Lower = std::floor(Q);
    long double Diff = Q - Lower;
    int64_t R = static_cast<int64_t>(Lower);
    // Halves go to the even side: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38.
    if (Diff > 0.5L || (Diff == 0.5L && (R & 1) != 0)) ++R;
    return R;
}

std::string FirstItem(const std::string& Entry) {
    size_t P = Entry.find(';');
    return P == std::string::npos ? Entry : Entry.substr(0, P);
}

static char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

bool SameTextAscii(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (UpperAscii(A[i]) != UpperAscii(B[i])) return false;
    return true;
}

bool EntryFileName(const std::string& Name, std::string& FileName) {
    std::string Out(Name.size() + 1, '\0');
    const bool Ok = EntryFileName(Name.data(), Name.size(), Out.data());
    // Copying up to the first zero leaves FileName empty on failure, since the character form
    // writes a zero first.
    FileName.assign(Out.c_str());
    return Ok;
}

std::string VolumeName(const std::string& Name, int32_t N) {
    // The extension starts at the last "." after the last path delimiter.
    size_t Dot = std::string::npos;
    // A delimiter met first ends the search, so a dot in a folder name is not taken: "a.b/setup"
    // with 2 gives "a.b/setup.2".
    for (size_t i = Name.size(); i > 0; --i) {
        char C = Name[i - 1];
        if (C == '\\' || C == '/' || C == ':') break;
        if (C == '.') { Dot = i - 1; break; }
    }
    std::string Base = Dot == std::string::npos ? Name : Name.substr(0, Dot);
    return Base + "." + std::to_string(N);
}

}  // namespace ArchiveLayout
