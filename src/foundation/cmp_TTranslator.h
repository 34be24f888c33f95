// The translator: per-language string tables applied to texts and forms.
//
// Each language keeps its texts as lines in a string list:
//   GLID;Text        a single-line string entry (GLID: a 32-bit integer)
//   * ...            a comment
//   #GLID;           opens a multi-line memo entry ...
//   #                ... which this line closes
// Every line is trimmed first; empty lines are skipped everywhere. A text is
// translated by finding its GLID in the source language and taking the text
// of the same GLID from the target language.
#pragma once
#include <cstdint>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "Graphics.h"
#include "TypInfo.h"

class TControl;
class TLanguage;
class TTranslator;

// The translator's languages; hlUser stands for the Windows user's language.
enum THnwlLanguage : uint8_t {
    hlChineseSimplified, hlChineseTraditional, hlCzech, hlDanish, hlDutch, hlEnglish,
    hlFrench, hlGerman, hlGreek, hlHebrew, hlItalian, hlJapanese, hlKorean,
    hlNorwegianBokmal, hlNorwegianNynorsk, hlPolish, hlPortugese, hlRussian,
    hlSpanish, hlSwedish, hlUser, hlVietnamese
};
KIT_ENUM_NAMES(THnwlLanguage, "hlChineseSimplified", "hlChineseTraditional", "hlCzech", "hlDanish", "hlDutch",
               "hlEnglish", "hlFrench", "hlGerman", "hlGreek", "hlHebrew", "hlItalian", "hlJapanese",
               "hlKorean", "hlNorwegianBokmal", "hlNorwegianNynorsk", "hlPolish", "hlPortugese",
               "hlRussian", "hlSpanish", "hlSwedish", "hlUser", "hlVietnamese")

// ---------------------------------------------------------------------------
// Parsed entries of a language's lines.
class TLanguageElement : public TObject {
public:
    int32_t GLID = 0;
    TLanguage* Language = nullptr;   // owner, not owned
    int32_t LineIndex = 0;           // 0-based line; for a memo its start marker
};

class TLanguageString : public TLanguageElement {
public:
    static constexpr size_t MaxTextLength = 255;
    String Text;   // at most MaxTextLength characters
};

class TLanguageMemo : public TLanguageElement {
public:
    TLanguageMemo();
    ~TLanguageMemo() override;
    TStringList* Lines;   // owned copy of the memo's lines
};

// The lines of one language: every change re-parses the owning language
// (Delete only shifts the line numbers of the string entries after it).
class TLangFormatStrings : public TStringList {
    KIT_CLASS(TLangFormatStrings, TStringList)
public:
    explicit TLangFormatStrings(TLanguage* ALanguage = nullptr) : FLanguage(ALanguage) {}
    TLanguage* GetLanguage() const { return FLanguage; }

    void Assign(TPersistent* Source) override;
    int Add(const String& S) override;
    int AddObject(const String& S, TObject* AObject) override;
    void AddStrings(TStrings* Strings) override;
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const String& S) override;
    void InsertObject(int Index, const String& S, TObject* AObject) override;
    void LoadFromFile(const String& FileName) override;
    void LoadFromStream(TStream& Stream) override;
    void Move(int CurIndex, int NewIndex) override;

private:
    friend class TLangChange;
    friend class TLangBulkChange;
    TLanguage* FLanguage;
    int FDepth = 0;   // nesting of our own operations: only the outermost parses
};

// ---------------------------------------------------------------------------
class TLanguage : public TPersistent {
    KIT_CLASS(TLanguage, TPersistent)
public:
    TLanguage(TTranslator* ATranslator, THnwlLanguage AIdent, const String& ALanguageFile,
              const String& ALanguageBitmap);
    ~TLanguage() override;

    // Rebuilds both entry lists from Strings; nothing while ParseEnabled is
    // off. A bad line raises Exception naming its 0-based number, with every
    // entry freed first.
    void ParseStrings();
    void ClearElements();

    TLanguageString* FindStringByGLID(int32_t GLID) const;
    TLanguageMemo* FindMemoByGLID(int32_t GLID) const;
    // Ignores case as Windows compares texts.
    TLanguageString* FindStringByText(const String& Text) const;
    // The lines joined with line breaks must match exactly.
    TLanguageMemo* FindMemoByText(TStrings* Lines) const;

    int GetStringCount() const { return static_cast<int>(FStringElements.size()); }
    TLanguageString* GetStringElement(int Index) const { return FStringElements.at(Index); }
    int GetMemoCount() const { return static_cast<int>(FMemoElements.size()); }
    TLanguageMemo* GetMemoElement(int Index) const { return FMemoElements.at(Index); }

    TTranslator* GetTranslator() const { return FTranslator; }
    const String& GetLanguageBitmap() const { return FLanguageBitmap; }
    const String& GetLanguageFile() const { return FLanguageFile; }
    THnwlLanguage GetLanguageIdent() const { return FLanguageIdent; }

    TFont* GetFont() const { return FFont; }
    void SetFont(TFont* Value);   // copies the given font's settings
    bool GetFontOverride() const { return FFontOverride; }
    void SetFontOverride(bool Value) { FFontOverride = Value; }
    TLangFormatStrings* GetStrings() const { return FStrings; }
    void SetStrings(TStrings* Value);   // copies the lines, parses once
    bool GetParseEnabled() const { return FParseEnabled; }
    void SetParseEnabled(bool Value) { FParseEnabled = Value; }

private:
    friend class TLangFormatStrings;
    void ShiftLinesAfter(int Index);

    TTranslator* FTranslator;
    String FLanguageBitmap;
    String FLanguageFile;
    TFont* FFont;
    bool FFontOverride = false;
    std::vector<TLanguageMemo*> FMemoElements;
    std::vector<TLanguageString*> FStringElements;
    THnwlLanguage FLanguageIdent;
    TLangFormatStrings* FStrings;
    bool FParseEnabled = true;
};

// ---------------------------------------------------------------------------
class TTranslator : public TComponent {
    KIT_CLASS(TTranslator, TComponent)
public:
    static constexpr int LanguageCount = 21;

    explicit TTranslator(TComponent* AOwner);
    ~TTranslator() override;

    THnwlLanguage GetTranslateIntoLanguage() const { return FTranslateIntoLanguage; }
    void SetTranslateIntoLanguage(THnwlLanguage Value);
    TNotifyEvent OnLanguageChange;

    // The language object of a value (none for hlUser or an unknown value).
    TLanguage* FindLanguage(THnwlLanguage Value) const;
    TLanguage* UserDefaultLanguage() const;
    TLanguage* TargetLanguage() const;
    // hlUser resolves to the user's language, any other value to its object.
    TLanguage* ResolveLanguage(THnwlLanguage Value) const;
    // The languages in creation order (every value but hlUser).
    int GetLanguageCount() const { return static_cast<int>(FLanguages.size()); }
    TLanguage* GetLanguage(int Index) const { return FLanguages.at(Index); }

    String TranslateText(THnwlLanguage Source, const String& Text) const;
    String TranslateGLID(int32_t GLID, const String& Default) const;
    void TranslateLines(THnwlLanguage Source, TStrings* Lines, TStrings* Result) const;
    // Translates Component and everything it owns (forms aside); answers the
    // language its texts are in afterwards.
    THnwlLanguage TranslateComponent(THnwlLanguage Source, TComponent* Component);
    THnwlLanguage TranslateComponentInto(THnwlLanguage Source, THnwlLanguage Target, TComponent* Component);
    // Gives Control and its child controls the target language's fonts.
    void ApplyFonts(TControl* Control, bool KeepTarget);
    void ApplyFontsOf(THnwlLanguage Language, TControl* Control, bool KeepTarget);

    // The published language properties.
    TLanguage* lgChineseSimplified() const { return FLanguages[0]; }
    TLanguage* lgChineseTraditional() const { return FLanguages[1]; }
    TLanguage* lgCzech() const { return FLanguages[2]; }
    TLanguage* lgDanish() const { return FLanguages[3]; }
    TLanguage* lgDutch() const { return FLanguages[4]; }
    TLanguage* lgEnglish() const { return FLanguages[5]; }
    TLanguage* lgFrench() const { return FLanguages[6]; }
    TLanguage* lgGerman() const { return FLanguages[7]; }
    TLanguage* lgGreek() const { return FLanguages[8]; }
    TLanguage* lgHebrew() const { return FLanguages[9]; }
    TLanguage* lgItalian() const { return FLanguages[10]; }
    TLanguage* lgJapanese() const { return FLanguages[11]; }
    TLanguage* lgKorean() const { return FLanguages[12]; }
    TLanguage* lgNorwegianBokmal() const { return FLanguages[13]; }
    TLanguage* lgNorwegianNynorsk() const { return FLanguages[14]; }
    TLanguage* lgPolish() const { return FLanguages[15]; }
    TLanguage* lgPortugese() const { return FLanguages[16]; }
    TLanguage* lgRussian() const { return FLanguages[17]; }
    TLanguage* lgSpanish() const { return FLanguages[18]; }
    TLanguage* lgSwedish() const { return FLanguages[19]; }
    TLanguage* lgVietnamese() const { return FLanguages[20]; }

private:
    void TranslateOne(THnwlLanguage Source, TComponent* Component);
    std::vector<TLanguage*> FLanguages;
    THnwlLanguage FTranslateIntoLanguage = hlUser;
};

// The first translator created; none before that.
extern TTranslator* GlobalTranslator;

// The language of a Windows language id (primary id in the low 10 bits).
THnwlLanguage LangIdToLanguage(uint16_t LanguageId);
// The Windows font character set of a language; Exception
// "Unrecognized language" for hlUser and unknown values.
uint8_t LanguageCharset(THnwlLanguage Value);
// The font rules of Language, over Control and its child controls.
void ApplyLanguageFont(TControl* Control, TLanguage* Language);

// An English text of the kit through the global translator; unchanged while
// no translator exists.
String TranslateKitText(const String& Text);
THnwlLanguage TranslateForm(THnwlLanguage Current, TComponent* Component);
THnwlLanguage TranslateFormInto(THnwlLanguage Current, THnwlLanguage Target, TComponent* Component);
void ApplyFormFonts(TControl* Control, bool KeepTarget);
void ApplyFormFontsIn(THnwlLanguage Language, TControl* Control, bool KeepTarget);
