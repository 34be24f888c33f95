/*
 * Reads and writes an INI file through the Windows profile calls, naming FFileName in each one and
 * keeping no parsed copy here. Typed reads and writes convert to and from text and go through
 * ReadString and WriteString. Listings and existence checks start from ReadNames, which splits the
 * zero-separated names Windows returns. Both kinds of read share ReadGrowing, so long text is
 * retried with a larger buffer.
 */
#include <windows.h>
#undef DeleteFile

#include "IniFiles.h"

#include "Classes.h"

#include <cstring>

namespace {

// Reads through a profile call that truncates to its buffer, growing the buffer
// until the text fits. Lists end in two zeros, single values in one.
template <typename Call>
String ReadGrowing(Call C, bool List) {
    DWORD Size = 2048;
    for (;;) {
        std::vector<char> Buf(Size, '\0');
        DWORD N = C(Buf.data(), Size);
        // A truncated read returns exactly this count: 2047 for a value or 2046 for a list in a
        // 2048-byte buffer. Only a smaller count proves that the text fitted.
        DWORD Full = List ? Size - 2 : Size - 1;
        // Passing N keeps the zeros inside a list. The size cap ends the loop, returning what was
        // read even if it filled the buffer.
        if (N < Full || Size >= 0x1000000) return String(Buf.data(), N);
        Size *= 4;
    }
}

}  // namespace

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
    return ReadGrowing(
        [&](char* Buf, DWORD Size) {
            return GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), Buf, Size,
                                            FFileName.c_str());
        },
        false);
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    if (!WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FFileName.c_str()))
        throw EIniFileException("Unable to write to %s", {FFileName});
}

int32_t TIniFile::ReadInteger(const String& Section, const String& Ident, int32_t Default) {
    // The empty default makes a missing key fail conversion just as non-numeric text does, so both
    // give Default.
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const String& Section, const String& Ident, int32_t Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

std::vector<String> TIniFile::ReadNames(const char* Section) {
    String Text = ReadGrowing(
        [&](char* Buf, DWORD Size) {
            // A null Section lists the section names; otherwise the null key lists that section's
            // keys.
            return GetPrivateProfileStringA(Section, nullptr, "", Buf, Size, FFileName.c_str());
        },
        true);
    std::vector<String> Names;
    size_t I = 0;
    while (I < Text.size()) {
        size_t E = Text.find('\0', I);
        if (E == String::npos) E = Text.size();
        // For "a\0b\0" this adds "a" and "b"; empty pieces are skipped.
        if (E > I) Names.push_back(Text.substr(I, E - I));
        I = E + 1;
    }
    return Names;
}

namespace {
// Clear and fill a list between BeginUpdate and EndUpdate.
template <typename Fill>
void FillList(TStrings* Strings, Fill F) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        F();
    } catch (...) {
        // EndUpdate must balance BeginUpdate on failure too; the list then keeps whatever was
        // added so far.
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}
}  // namespace

void TIniFile::ReadSection(const String& Section, TStrings* Strings) {
    FillList(Strings, [&] {
        for (const String& N : ReadNames(Section.c_str())) Strings->Add(N);
    });
}

void TIniFile::ReadSections(TStrings* Strings) {
    FillList(Strings, [&] {
        for (const String& N : ReadNames(nullptr)) Strings->Add(N);
    });
}

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
    FillList(Strings, [&] {
        // Each value is a separate lookup by name, so a repeated key yields the same value each
        // time.
        for (const String& N : ReadNames(Section.c_str())) Strings->Add(N + "=" + ReadString(Section, N, ""));
    });
}

void TIniFile::EraseSection(const String& Section) {
    // A null key removes the whole section, keys included.
    if (!WritePrivateProfileStringA(Section.c_str(), nullptr, nullptr, FFileName.c_str()))
        throw EIniFileException("Unable to write to %s", {FFileName});
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
    WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), nullptr, FFileName.c_str());
}

// A section without keys counts as absent.
bool TIniFile::SectionExists(const String& Section) { return !ReadNames(Section.c_str()).empty(); }

bool TIniFile::ValueExists(const String& Section, const String& Ident) {
    // Searching the names, ignoring case, also finds a key whose value is empty.
    for (const String& N : ReadNames(Section.c_str()))
        if (AnsiSameText(N, Ident)) return true;
    return false;
}

// All nulls asks Windows to flush its cached copy of the file.
void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str()); }
