// TIniFile: a settings file of [Section] and Key=Value lines, read and written
// through the Windows profile functions. A file name without a folder lives
// in the Windows folder, as Windows places it.
#pragma once
#include "SysUtils.h"

class TStrings;

KIT_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile {
public:
    explicit TIniFile(const String& FileName) : FFileName(FileName) {}
    virtual ~TIniFile() = default;
    const String& GetFileName() const { return FFileName; }

    // Writes raise EIniFileException "Unable to write to <file name>".
    String ReadString(const String& Section, const String& Ident, const String& Default);
    void WriteString(const String& Section, const String& Ident, const String& Value);
    // A value that is not an integer (decimal, or hexadecimal after $ or 0x) gives Default.
    int32_t ReadInteger(const String& Section, const String& Ident, int32_t Default);
    void WriteInteger(const String& Section, const String& Ident, int32_t Value);
    bool ReadBool(const String& Section, const String& Ident, bool Default);   // non-zero is True
    void WriteBool(const String& Section, const String& Ident, bool Value);    // "1" or "0"

    void ReadSection(const String& Section, TStrings* Strings);        // the key names
    void ReadSections(TStrings* Strings);                              // the section names
    void ReadSectionValues(const String& Section, TStrings* Strings);  // Key=Value lines
    void EraseSection(const String& Section);
    void DeleteKey(const String& Section, const String& Ident);
    bool SectionExists(const String& Section);   // holds at least one key
    bool ValueExists(const String& Section, const String& Ident);
    // Writes what Windows keeps cached to the file.
    void UpdateFile();

private:
    // The zero-separated name list that the profile functions give, as items.
    std::vector<String> ReadNames(const char* Section);
    String FFileName;
};
