/*
 * Turns the text lines of each language into string and memo entries, and translates texts, line
 * lists and whole component trees by matching entries of two languages through their GLID. A
 * change to a language's lines runs through TLangFormatStrings into TLanguage::ParseStrings, which
 * rebuilds the entries that the Find methods search. TTranslator owns the languages, looks a text
 * up in the source language and takes its counterpart from the target language held in
 * FTranslateIntoLanguage. The same target decides the fonts given to controls. The free functions
 * at the end work through GlobalTranslator and change nothing while it is null.
 */
#include "cmp_TTranslator.h"

#include <windows.h>

#include <algorithm>

#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "cmp_TTranslateControls.h"

// Set by the constructor when it is null and cleared when that translator is destroyed. Another
// translator alive at that time does not take its place; the next one constructed does.
TTranslator* GlobalTranslator = nullptr;

// ---------------------------------------------------------------------------
// The language table.
namespace {

// The TTranslator constructor builds the file name from Name, so "Czech" gives "hnwiCzech.txt";
// Charset, Face and MinSize serve ApplyLanguageFont.
struct TLanguageRow {
    THnwlLanguage Value;
    const char* Name;     // without the "hl" prefix
    const char* Bitmap;   // bitmap resource name
    uint8_t Charset;
    const char* Face;     // nullptr: no font rules ("Unrecognized language")
    // A lower limit, not a fixed size: with 9, a font of size 8 is raised to 9 and one of size 12
    // stays.
    int MinSize;
};

// Face names as the bytes Windows gets: code pages 950, 932 and 949.
const char ChineseFace[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5";
const char JapaneseFace[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
const char KoreanFace[] = "\xB9\xD9\xC5\xC1";

// The order matters: the languages are created row by row, and the lg accessors of TTranslator
// pick them by position. It follows THnwlLanguage without hlUser, so hlVietnamese has the value 21
// but sits at position 20. A new language needs its row, its accessor index and LanguageCount
// changed together.
const TLanguageRow LanguageRows[TTranslator::LanguageCount] = {
    {hlChineseSimplified, "ChineseSimplified", "BM_LANG_SIMPCHINESE", 134, ChineseFace, 9},
    {hlChineseTraditional, "ChineseTraditional", "BM_LANG_CHINESE_TRADITIONAL", 136, ChineseFace, 9},
    {hlCzech, "Czech", "BM_LANG_CZECH", 238, "Arial", 8},
    {hlDanish, "Danish", "BM_LANG_DANISH", 0, "Arial", 8},
    {hlDutch, "Dutch", "BM_LANG_DUTCH", 0, "Arial", 8},
    {hlEnglish, "English", "BM_LANG_ENGLISH", 0, "Arial", 8},
    {hlFrench, "French", "BM_LANG_FRENCH", 0, "Arial", 8},
    {hlGerman, "German", "BM_LANG_GERMAN", 0, "MS Sans Serif", 8},
    {hlGreek, "Greek", "BM_LANG_GREEK", 0, "SGreek", 8},
    {hlHebrew, "Hebrew", "BM_LANG_HEBREW", 177, nullptr, 0},
    {hlItalian, "Italian", "BM_LANG_ITALIAN", 0, "Arial", 8},
    {hlJapanese, "Japanese", "BM_LANG_JAPANESE", 128, JapaneseFace, 9},
    {hlKorean, "Korean", "BM_LANG_KOREAN", 129, KoreanFace, 9},
    {hlNorwegianBokmal, "NorwegianBokmal", "BM_LANG_NORWEGIAN_BOKMAL", 0, "Arial", 8},
    {hlNorwegianNynorsk, "NorwegianNynorsk", "BM_LANG_NORWEGIAN_NYNORSK", 0, "Arial", 8},
    {hlPolish, "Polish", "BM_LANG_POLISH", 238, "Arial", 8},
    {hlPortugese, "Portugese", "BM_LANG_PORTUGESE", 238, "Arial", 8},
    {hlRussian, "Russian", "BM_LANG_RUSSIAN", 204, "Arial", 8},
    {hlSpanish, "Spanish", "BM_LANG_SPANISH", 0, "Arial", 8},
    {hlSwedish, "Swedish", "BM_LANG_SWEDISH", 0, "Arial", 8},
    {hlVietnamese, "Vietnamese", "BM_LANG_VIETNAMESE", 163, "Arial", 8},
};

// Compares values instead of indexing, because positions and enum values part after hlSwedish.
// Gives nullptr for hlUser and for values outside the enum.
const TLanguageRow* FindRow(THnwlLanguage Value) {
    for (const TLanguageRow& Row : LanguageRows)
        if (Row.Value == Value) return &Row;
    return nullptr;
}

const char UnrecognizedLanguage[] = "Unrecognized language";

// ---------------------------------------------------------------------------
// The line format.
enum TLineKind { lkEmpty, lkMemoEnd, lkComment, lkMemoLine, lkMemoStart, lkString };

// Trimmed is set for every kind, GLIDText for memo starts and strings, and Text for strings alone.
struct TLine {
    TLineKind Kind = lkEmpty;
    String Trimmed;
    String GLIDText;
    String Text;
};

// The order of the tests is the rule of the format. A lone "#" is recognised before the memo state
// is looked at, so it closes a memo and can never be part of one. A line starting with "*" is a
// comment inside a memo too. Any other line in a memo is plain text, even "12;Yes" or "#5;".
TLine ClassifyLine(const String& Raw, bool InMemo) {
    TLine L;
    L.Trimmed = Trim(Raw);
    const String& T = L.Trimmed;
    if (T.empty()) {
        L.Kind = lkEmpty;
    } else if (T == "#") {
        L.Kind = lkMemoEnd;
    } else if (T[0] == '*') {
        L.Kind = lkComment;
    } else if (InMemo) {
        L.Kind = lkMemoLine;
    } else if (T[0] == '#') {
        L.Kind = lkMemoStart;
        size_t Semi = T.find(';', 1);
        // For "#12;" the semicolon is at 3, so two characters are taken: "12". Without a semicolon
        // the rest of the line is the number, and "#;" gives an empty one.
        L.GLIDText = T.substr(1, Semi == String::npos ? String::npos : Semi - 1);
    } else {
        L.Kind = lkString;
        size_t Semi = T.find(';');
        L.GLIDText = T.substr(0, Semi);
        if (Semi != String::npos) {
            size_t Second = T.find(';', Semi + 1);
            // The text ends at a second semicolon and cannot contain one: "7;Save;note" has
            // semicolons at 1 and 6, so four characters, "Save", are taken. With no semicolon at
            // all Text stays empty, which ParseStrings rejects.
            L.Text = T.substr(Semi + 1, Second == String::npos ? String::npos : Second - Semi - 1);
        }
    }
    return L;
}

// NotAnInteger picks the wording for a GLID that is present but is no number; an empty GLID or a
// blank text gets the other one. Line is the 0-based index the parser passes.
[[noreturn]] void RaiseBadFormat(int Line, const String& Text, bool NotAnInteger) {
    if (NotAnInteger)
        throw Exception("The %d'th string (%s) does not have the proper format of GLID;Text or .GLID;",
                        {Line, Text});
    throw Exception("The %d'th string (%s) does not have the proper format of GLID;Text", {Line, Text});
}

// Breaks go between lines and not after the last, so an empty list gives an empty text.
String JoinLines(TStrings* Lines) {
    String Result;
    for (int I = 0; I < Lines->GetCount(); ++I) {
        if (I > 0) Result += "\r\n";
        Result += Lines->Get(I);
    }
    return Result;
}

}  // namespace

// ---------------------------------------------------------------------------
TLanguageMemo::TLanguageMemo() : Lines(New<TStringList>()) {}
TLanguageMemo::~TLanguageMemo() { Lines->Free(); }

// ---------------------------------------------------------------------------
// TLangFormatStrings. Our operations may call one another through the base
// class (Add through AddObject, Move through Delete and Insert ...); only the
// outermost one re-parses, once, after the whole change.
class TLangChange {
public:
    // Counting in the constructor and destructor keeps FDepth balanced when the inherited
    // operation throws.
    explicit TLangChange(TLangFormatStrings* S) : FS(S) { ++FS->FDepth; }
    ~TLangChange() { --FS->FDepth; }
    // Re-parses when this is the outermost change.
    void Done() {
        // The depth already includes this object, so 1 means outermost: in an Add that calls
        // AddObject, the inner Done sees 2 and skips the parse. The parse sits here and not in the
        // destructor because ParseStrings can throw, and a change that failed must not be parsed.
        if (FS->FDepth == 1 && FS->FLanguage) FS->FLanguage->ParseStrings();
    }

private:
    TLangFormatStrings* FS;
};

// Assign and LoadFromFile: parsing is off during the operation and on again
// afterwards, also when it fails; one parse when it succeeded.
class TLangBulkChange {
public:
    explicit TLangBulkChange(TLangFormatStrings* S) : FS(S), FChange(S) {
        if (FS->FLanguage) FS->FLanguage->SetParseEnabled(false);
    }
    ~TLangBulkChange() {
        if (FS->FLanguage) FS->FLanguage->SetParseEnabled(true);
    }
    void Done() {
        // Must come before FChange.Done, since ParseStrings returns at once while parsing is off.
        if (FS->FLanguage) FS->FLanguage->SetParseEnabled(true);
        FChange.Done();
    }

private:
    TLangFormatStrings* FS;
    TLangChange FChange;
};

KIT_REGISTER_CLASS(TLangFormatStrings) {}

void TLangFormatStrings::Assign(TPersistent* Source) {
    TLangBulkChange C(this);
    inherited::Assign(Source);
    C.Done();
}

// The line is already in the list when the parse runs. If it is malformed, the exception reaches
// the caller, the line stays, and the language has no entries until a later parse succeeds. The
// other operations that parse behave alike.
int TLangFormatStrings::Add(const String& S) {
    TLangChange C(this);
    int Result = inherited::Add(S);
    C.Done();
    return Result;
}

int TLangFormatStrings::AddObject(const String& S, TObject* AObject) {
    TLangChange C(this);
    int Result = inherited::AddObject(S, AObject);
    C.Done();
    return Result;
}

void TLangFormatStrings::AddStrings(TStrings* Strings) {
    TLangChange C(this);
    inherited::AddStrings(Strings);
    C.Done();
}

// Parsing the empty list is what frees the entries of the old lines.
void TLangFormatStrings::Clear() {
    TLangChange C(this);
    inherited::Clear();
    C.Done();
}

void TLangFormatStrings::Delete(int Index) {
    inherited::Delete(Index);
    if (FLanguage) FLanguage->ShiftLinesAfter(Index);
}

void TLangFormatStrings::Insert(int Index, const String& S) {
    TLangChange C(this);
    inherited::Insert(Index, S);
    C.Done();
}

void TLangFormatStrings::InsertObject(int Index, const String& S, TObject* AObject) {
    TLangChange C(this);
    inherited::InsertObject(Index, S, AObject);
    C.Done();
}

void TLangFormatStrings::LoadFromFile(const String& FileName) {
    TLangBulkChange C(this);
    inherited::LoadFromFile(FileName);
    C.Done();
}

void TLangFormatStrings::LoadFromStream(TStream& Stream) {
    TLangChange C(this);
    inherited::LoadFromStream(Stream);
    C.Done();
}

void TLangFormatStrings::Move(int CurIndex, int NewIndex) {
    TLangChange C(this);
    inherited::Move(CurIndex, NewIndex);
    C.Done();
}

// ---------------------------------------------------------------------------
// TLanguage
KIT_REGISTER_CLASS(TLanguage) {
    R.Prop("Font", &TLanguage::GetFont, &TLanguage::SetFont);
    R.Prop("FontOverride", &TLanguage::GetFontOverride, &TLanguage::SetFontOverride, false);
    // No setter is given: the language of an object is fixed by its constructor.
    R.Prop("LanguageIdent", &TLanguage::GetLanguageIdent, nullptr);
    // The lambda widens the result of GetStrings from TLangFormatStrings to TStrings, the type
    // SetStrings takes.
    R.Prop("Strings", [](TLanguage* L) -> TStrings* { return L->GetStrings(); }, &TLanguage::SetStrings);
}

// The file name is only stored; nothing is loaded here. FStrings receives this while the language
// is still being built, which works because the list's constructor merely keeps the pointer.
TLanguage::TLanguage(TTranslator* ATranslator, THnwlLanguage AIdent, const String& ALanguageFile,
                     const String& ALanguageBitmap)
    : FTranslator(ATranslator),
      FLanguageBitmap(ALanguageBitmap),
      FLanguageFile(ALanguageFile),
      FFont(New<TFont>()),
      FLanguageIdent(AIdent),
      FStrings(New<TLangFormatStrings>(this)) {}

TLanguage::~TLanguage() {
    FFont->Free();
    ClearElements();
    FStrings->Free();
}

void TLanguage::SetFont(TFont* Value) {
    if (Value) FFont->Assign(Value);
}

// Null is ignored and keeps the present lines. Otherwise the copy runs through
// TLangFormatStrings::Assign, which parses.
void TLanguage::SetStrings(TStrings* Value) {
    if (Value) FStrings->Assign(Value);
}

// The language owns its entries, so every pointer obtained from a Find or Get...Element method is
// invalid after this call, and therefore after every parse. The lines themselves stay in FStrings.
void TLanguage::ClearElements() {
    for (TLanguageMemo* M : FMemoElements) M->Free();
    for (TLanguageString* S : FStringElements) S->Free();
    FMemoElements.clear();
    FStringElements.clear();
}

void TLanguage::ShiftLinesAfter(int Index) {
    for (TLanguageString* S : FStringElements)
        if (S->LineIndex > Index) --S->LineIndex;
}

// Rebuilds everything in one pass over the lines, with InMemo as the only state that changes how a
// line is read. The result is all or nothing: either all lines were accepted or no entry is left.
// Entries with the same GLID are all kept, in line order.
void TLanguage::ParseStrings() {
    if (!FParseEnabled) return;
    ClearElements();
    try {
        bool InMemo = false;
        int32_t MemoGLID = 0;
        int MemoLine = 0;
        // One buffer serves all memos in turn, and TObjectPtr frees it when a bad line throws.
        TObjectPtr<TStringList> Collected(New<TStringList>());
        for (int I = 0; I < FStrings->GetCount(); ++I) {
            TLine L = ClassifyLine(FStrings->Get(I), InMemo);
            switch (L.Kind) {
                case lkEmpty:
                case lkComment:
                    break;
                case lkMemoEnd: {
                    if (!InMemo)
                        throw Exception("Found the end of memo marker # at line %d. Was not in a memo however", {I});
                    // The memo object is created only at its closing marker, so an unclosed memo
                    // leaves no half-filled entry behind.
                    TLanguageMemo* M = New<TLanguageMemo>();
                    M->GLID = MemoGLID;
                    M->Language = this;
                    M->LineIndex = MemoLine;
                    // A copy is needed because the next memo start clears Collected.
                    M->Lines->Assign(Collected.get());
                    FMemoElements.push_back(M);
                    InMemo = false;
                    break;
                }
                case lkMemoLine:
                    Collected->Add(L.Trimmed);
                    break;
                case lkMemoStart: {
                    int32_t GLID;
                    // The empty case is tested first because it has its own wording; TryStrToInt
                    // then rejects what is not a 32-bit integer.
                    if (L.GLIDText.empty()) RaiseBadFormat(I, L.Trimmed, false);
                    if (!TryStrToInt(L.GLIDText, GLID)) RaiseBadFormat(I, L.Trimmed, true);
                    MemoGLID = GLID;
                    // Kept until the closing marker, so that LineIndex names the line that opened
                    // the memo.
                    MemoLine = I;
                    Collected->Clear();
                    InMemo = true;
                    break;
                }
                case lkString: {
                    int32_t GLID;
                    if (L.GLIDText.empty()) RaiseBadFormat(I, L.Trimmed, false);
                    if (!TryStrToInt(L.GLIDText, GLID)) RaiseBadFormat(I, L.Trimmed, true);
                    // A blank text is refused, but blanks beside a semicolon are kept in a good
                    // one: "7; Save" stores " Save", and FindStringByText compares with that blank
                    // included.
                    if (Trim(L.Text).empty()) RaiseBadFormat(I, L.Trimmed, false);
                    TLanguageString* S = New<TLanguageString>();
                    S->GLID = GLID;
                    S->Language = this;
                    S->LineIndex = I;
                    // Longer texts are cut to their first 255 characters, and lookups by text
                    // compare with the shortened form.
                    S->Text = L.Text.substr(0, TLanguageString::MaxTextLength);
                    FStringElements.push_back(S);
                    break;
                }
            }
        }
        // A memo still open at the end is dropped.
    } catch (...) {
        // Frees the entries of the good lines before the bad one as well, so lookups find nothing
        // instead of part of a table.
        ClearElements();
        throw;
    }
}

// A linear search in line order: of several entries with one GLID the first wins.
TLanguageString* TLanguage::FindStringByGLID(int32_t GLID) const {
    for (TLanguageString* S : FStringElements)
        if (S->GLID == GLID) return S;
    return nullptr;
}

TLanguageMemo* TLanguage::FindMemoByGLID(int32_t GLID) const {
    for (TLanguageMemo* M : FMemoElements)
        if (M->GLID == GLID) return M;
    return nullptr;
}

// When a text occurs under two GLIDs, the earlier line decides which translation is used.
TLanguageString* TLanguage::FindStringByText(const String& Text) const {
    for (TLanguageString* S : FStringElements)
        if (AnsiSameText(S->Text, Text)) return S;
    return nullptr;
}

// The stored side holds trimmed lines, without the empty ones and the "*" comments. The given
// lines must look the same, so an indented line prevents a match. Unlike FindStringByText, the
// comparison respects case.
TLanguageMemo* TLanguage::FindMemoByText(TStrings* Lines) const {
    if (!Lines) return nullptr;
    String Wanted = JoinLines(Lines);
    for (TLanguageMemo* M : FMemoElements)
        if (JoinLines(M->Lines) == Wanted) return M;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Language ids and font rules.
THnwlLanguage LangIdToLanguage(uint16_t LanguageId) {
    // A language id holds the primary language in its low 10 bits and the sub-language above them:
    // 0x0814 splits into 0x14 and 2, which gives Nynorsk.
    const unsigned Primary = LanguageId & 0x3FF;
    const unsigned Sub = LanguageId >> 10;
    switch (Primary) {
        // 0x0404 has sub-language 1 and gives traditional Chinese; 0x0804 has 2 and gives
        // simplified.
        case 0x04: return Sub == 1 ? hlChineseTraditional : hlChineseSimplified;
        case 0x05: return hlCzech;
        case 0x06: return hlDanish;
        case 0x07: return hlGerman;
        case 0x08: return hlGreek;
        case 0x09: return hlEnglish;
        case 0x0A: return hlSpanish;
        case 0x0C: return hlFrench;
        case 0x0D: return hlHebrew;
        case 0x10: return hlItalian;
        case 0x11: return hlJapanese;
        case 0x12: return hlKorean;
        case 0x13: return hlDutch;
        // Windows reports Norwegian only as Bokmal (1) or Nynorsk (2); any
        // other sub-language is taken as Bokmal, the common written form.
        case 0x14: return Sub == 2 ? hlNorwegianNynorsk : hlNorwegianBokmal;
        case 0x15: return hlPolish;
        case 0x16: return hlPortugese;
        case 0x19: return hlRussian;
        case 0x1D: return hlSwedish;
        case 0x2A: return hlVietnamese;
        // An unlisted language falls back to English, so the result is never hlUser and has a
        // language object in TTranslator.
        default: return hlEnglish;
    }
}

uint8_t LanguageCharset(THnwlLanguage Value) {
    const TLanguageRow* Row = FindRow(Value);
    if (!Row) throw Exception(UnrecognizedLanguage);
    return Row->Charset;
}

// Works from the control down through its child controls. An exception on the way leaves the
// controls already done with their new font.
void ApplyLanguageFont(TControl* Control, TLanguage* Language) {
    if (!Control || !Language) return;
    TFont* Font = Control->GetFont();
    if (Language->GetFontOverride()) {
        // The override replaces the whole font, so neither the table's face nor its minimum size
        // applies.
        Font->Assign(Language->GetFont());
    } else {
        Font->SetCharset(LanguageCharset(Language->GetLanguageIdent()));
        // Cannot be null here, because LanguageCharset has just thrown for a value without a row.
        const TLanguageRow* Row = FindRow(Language->GetLanguageIdent());
        // Hebrew has a charset but no face, so it ends here unless its FontOverride is on. The
        // charset has been changed by then.
        if (!Row->Face) throw Exception(UnrecognizedLanguage);
        Font->SetName(Row->Face);
        if (Font->GetSize() < Row->MinSize) Font->SetSize(Row->MinSize);
    }
    if (auto* Win = dynamic_cast<TWinControl*>(Control))
        for (int I = 0; I < Win->GetControlCount(); ++I) ApplyLanguageFont(Win->GetControl(I), Language);
}

// ---------------------------------------------------------------------------
// TTranslator
KIT_REGISTER_CLASS(TTranslator) {
    R.Prop("lgChineseSimplified", &TTranslator::lgChineseSimplified);
    R.Prop("lgChineseTraditional", &TTranslator::lgChineseTraditional);
    R.Prop("lgCzech", &TTranslator::lgCzech);
    R.Prop("lgDanish", &TTranslator::lgDanish);
    R.Prop("lgDutch", &TTranslator::lgDutch);
    R.Prop("lgEnglish", &TTranslator::lgEnglish);
    R.Prop("lgFrench", &TTranslator::lgFrench);
    R.Prop("lgGerman", &TTranslator::lgGerman);
    R.Prop("lgGreek", &TTranslator::lgGreek);
    R.Prop("lgHebrew", &TTranslator::lgHebrew);
    R.Prop("lgItalian", &TTranslator::lgItalian);
    R.Prop("lgJapanese", &TTranslator::lgJapanese);
    R.Prop("lgKorean", &TTranslator::lgKorean);
    R.Prop("lgNorwegianBokmal", &TTranslator::lgNorwegianBokmal);
    R.Prop("lgNorwegianNynorsk", &TTranslator::lgNorwegianNynorsk);
    R.Prop("lgPolish", &TTranslator::lgPolish);
    R.Prop("lgPortugese", &TTranslator::lgPortugese);
    R.Prop("lgRussian", &TTranslator::lgRussian);
    R.Prop("lgSpanish", &TTranslator::lgSpanish);
    R.Prop("lgSwedish", &TTranslator::lgSwedish);
    R.Prop("lgVietnamese", &TTranslator::lgVietnamese);
    R.Prop("TranslateIntoLanguage", &TTranslator::GetTranslateIntoLanguage,
           &TTranslator::SetTranslateIntoLanguage, hlUser);
}

TTranslator::TTranslator(TComponent* AOwner) : TComponent(AOwner) {
    // With the room reserved, push_back cannot fail and lose a language that New has just
    // returned.
    FLanguages.reserve(LanguageCount);
    try {
        for (const TLanguageRow& Row : LanguageRows)
            FLanguages.push_back(New<TLanguage>(this, Row.Value, String("hnwi") + Row.Name + ".txt", Row.Bitmap));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the languages
        // made so far are freed here.
        for (TLanguage* L : FLanguages) L->Free();
        throw;
    }
    // Done last, so that a failed construction never leaves the global pointer on a dead object.
    if (!GlobalTranslator) GlobalTranslator = this;
}

TTranslator::~TTranslator() {
    if (GlobalTranslator == this) GlobalTranslator = nullptr;
    for (TLanguage* L : FLanguages) L->Free();
}

// The event fires on every call, also when the value stays the same. TLanguageSwitch writes the
// field directly and does not raise it.
void TTranslator::SetTranslateIntoLanguage(THnwlLanguage Value) {
    FTranslateIntoLanguage = Value;
    if (OnLanguageChange) OnLanguageChange(this);
}

TLanguage* TTranslator::FindLanguage(THnwlLanguage Value) const {
    for (TLanguage* L : FLanguages)
        if (L->GetLanguageIdent() == Value) return L;
    return nullptr;
}

// Asks Windows on each call, so nothing is cached.
TLanguage* TTranslator::UserDefaultLanguage() const {
    return FindLanguage(LangIdToLanguage(GetUserDefaultLangID()));
}

TLanguage* TTranslator::ResolveLanguage(THnwlLanguage Value) const {
    return Value == hlUser ? UserDefaultLanguage() : FindLanguage(Value);
}

TLanguage* TTranslator::TargetLanguage() const { return ResolveLanguage(FTranslateIntoLanguage); }

// The GLID links the two tables: with "5;Save" in English and "5;Speichern" in German, "save"
// becomes "Speichern". When a step finds nothing, the text comes back unchanged. With the same
// language as source and target the result takes the table's spelling, so "save" becomes "Save".
String TTranslator::TranslateText(THnwlLanguage Source, const String& Text) const {
    TLanguage* S = ResolveLanguage(Source);
    if (!S) return Text;
    TLanguageString* E = S->FindStringByText(Text);
    if (!E) return Text;
    TLanguage* T = TargetLanguage();
    if (!T) return Text;
    TLanguageString* F = T->FindStringByGLID(E->GLID);
    return F ? F->Text : Text;
}

// Needs no source language, since the number is already known; Default is the answer when the
// target has no such entry.
String TTranslator::TranslateGLID(int32_t GLID, const String& Default) const {
    TLanguage* T = TargetLanguage();
    if (!T) return Default;
    TLanguageString* F = T->FindStringByGLID(GLID);
    return F ? F->Text : Default;
}

void TTranslator::TranslateLines(THnwlLanguage Source, TStrings* Lines, TStrings* Result) const {
    if (!Result) return;
    // Result receives the untranslated lines first, so the later returns leave it with a usable
    // text. Lines and Result may be the same list.
    if (Lines != Result) Result->Assign(Lines);
    TLanguage* S = ResolveLanguage(Source);
    TLanguage* T = TargetLanguage();
    if (!S || !T || !Lines) return;
    // Only memo entries are searched, and the whole list must match one; single lines are not
    // translated one by one.
    TLanguageMemo* E = S->FindMemoByText(Lines);
    if (!E) return;
    TLanguageMemo* F = T->FindMemoByGLID(E->GLID);
    if (F) Result->Assign(F->Lines);
}

namespace {
// Keeps a control hidden (and a label's automatic sizing off) while its texts
// change, and gives both back on every way out.
class TControlFreeze {
public:
    // A component that is not a control leaves FControl null, and the destructor then does
    // nothing.
    explicit TControlFreeze(TComponent* Component) : FControl(dynamic_cast<TControl*>(Component)) {
        if (!FControl) return;
        FVisible = FControl->GetVisible();
        // Forms and images are left visible while they are worked on.
        if (!dynamic_cast<TCustomForm*>(FControl) && !dynamic_cast<TImage*>(FControl)) FControl->SetVisible(false);
        FLabel = dynamic_cast<TLabel*>(FControl);
        if (FLabel) {
            FAutoSize = FLabel->GetAutoSize();
            FLabel->SetAutoSize(false);
        }
    }
    ~TControlFreeze() {
        if (!FControl) return;
        try {
            // Automatic sizing returns while the label is still hidden, so its change of size is
            // over before it shows again.
            if (FLabel) FLabel->SetAutoSize(FAutoSize);
            FControl->SetVisible(FVisible);
            if (auto* Win = dynamic_cast<TWinControl*>(FControl)) Win->Realign();
        } catch (...) {
            // A destructor must not throw; the control keeps what it got.
        }
    }

private:
    TControl* FControl;
    TLabel* FLabel = nullptr;
    bool FVisible = false;
    bool FAutoSize = false;
};

// All translations are collected before anything is written, and a list in which no text changes
// is not touched.
void TranslateItems(const TTranslator* Translator, THnwlLanguage Source, TStrings* Items) {
    if (!Items) return;
    std::vector<String> Texts;
    bool Changed = false;
    for (int I = 0; I < Items->GetCount(); ++I) {
        Texts.push_back(Translator->TranslateText(Source, Items->Get(I)));
        Changed = Changed || Texts.back() != Items->Get(I);
    }
    if (!Changed) return;
    auto* List = dynamic_cast<TStringList*>(Items);
    if (!List || !List->GetSorted()) {
        for (int I = 0; I < Items->GetCount(); ++I)
            if (Texts[I] != Items->Get(I)) Items->Put(I, Texts[I]);
        return;
    }
    // A sorted list (a sorted list box) refuses a line replaced in place:
    // it takes all its items anew, each translated one in its sorted place.
    std::vector<TObject*> Objects;
    // The objects are saved before Clear drops them. Adding them again with their texts keeps the
    // pairs together, although the sorted positions may differ.
    for (int I = 0; I < List->GetCount(); ++I) Objects.push_back(List->GetObjects(I));
    List->BeginUpdate();
    try {
        List->Clear();
        for (size_t I = 0; I < Texts.size(); ++I) List->AddObject(Texts[I], Objects[I]);
    } catch (...) {
        // EndUpdate has to match BeginUpdate on the failing path as well.
        List->EndUpdate();
        throw;
    }
    List->EndUpdate();
}
}  // namespace

// Translates one component, then recurses into those it owns. Freeze lives until the end of the
// call, so a hidden control stays hidden until its whole subtree is done.
void TTranslator::TranslateOne(THnwlLanguage Source, TComponent* Component) {
    if (!Component) return;
    TControlFreeze Freeze(Component);
    bool Handled = false;
    if (auto* L = dynamic_cast<TTranslateLabel*>(Component)) {
        if (L->GetGLID() > 0) L->SetCaption(TranslateGLID(L->GetGLID(), L->GetCaption()));
        // A negative number counts as handled without a change, while 0 falls through to
        // translation by text.
        Handled = L->GetGLID() != 0;
    } else if (auto* B = dynamic_cast<TTranslateBitBtn*>(Component)) {
        if (B->GetGLID() > 0) B->SetCaption(TranslateGLID(B->GetGLID(), B->GetCaption()));
        Handled = B->GetGLID() != 0;
    }
    if (!Handled) {
        for (const TPropInfo* P : GetStringPropList(Component->ClassType())) {
            // The name identifies the component and is no display text; properties without a
            // setter cannot be written.
            if (SameText(P->Name, "NAME") || !P->SetStr) continue;
            String Value = P->GetStr(Component);
            if (!Trim(Value).empty()) P->SetStr(Component, TranslateText(Source, Value));
        }
        // Items of list boxes and radio groups are string lists, which the loop over string
        // properties does not reach.
        if (auto* LB = dynamic_cast<TCustomListBox*>(Component))
            TranslateItems(this, Source, LB->GetItems());
        else if (auto* RG = dynamic_cast<TRadioGroup*>(Component))
            TranslateItems(this, Source, RG->GetItems());
    }
    // This follows ownership, not the parent and child relation of controls. Owned forms are
    // skipped and need a call of their own, though the component passed in first may itself be a
    // form.
    for (int I = 0; I < Component->GetComponentCount(); ++I) {
        TComponent* Child = Component->GetComponent(I);
        if (!dynamic_cast<TCustomForm*>(Child)) TranslateOne(Source, Child);
    }
}

THnwlLanguage TTranslator::TranslateComponent(THnwlLanguage Source, TComponent* Component) {
    if (!Component) return Source;
    TranslateOne(Source, Component);
    TLanguage* T = TargetLanguage();
    // The answer depends on whether the target has any lines, not on whether a text was actually
    // replaced. With German as target and an empty German list it is Source. A target of hlUser is
    // returned as hlUser, unresolved, and can serve as Source of the next call.
    return T && T->GetStrings()->GetCount() > 0 ? FTranslateIntoLanguage : Source;
}

namespace {
// Puts another language into the field for the life of the object and restores the old one on
// every way out, exceptions included.
class TLanguageSwitch {
public:
    TLanguageSwitch(THnwlLanguage& Field, THnwlLanguage Value) : FField(Field), FSaved(Field) { Field = Value; }
    ~TLanguageSwitch() { FField = FSaved; }

private:
    THnwlLanguage& FField;
    THnwlLanguage FSaved;
};
}  // namespace

THnwlLanguage TTranslator::TranslateComponentInto(THnwlLanguage Source, THnwlLanguage Target,
                                                  TComponent* Component) {
    // The return value is computed before Switch is destroyed, so the caller is told Target and
    // not the restored language.
    TLanguageSwitch Switch(FTranslateIntoLanguage, Target);
    return TranslateComponent(Source, Component);
}

void TTranslator::ApplyFonts(TControl* Control, bool KeepTarget) {
    if (!Control) return;
    TLanguage* L = TargetLanguage();
    if (!L) return;
    // A target without lines leaves the texts untranslated, so they get the English font rules
    // instead. KeepTarget suppresses this, for instance to show Japanese text that does not come
    // from the table.
    if (L->GetStrings()->GetCount() == 0 && !KeepTarget) L = lgEnglish();
    ApplyLanguageFont(Control, L);
}

// The target is switched only for this call, so ApplyFonts sees Language as its target and its
// rule for empty languages applies.
void TTranslator::ApplyFontsOf(THnwlLanguage Language, TControl* Control, bool KeepTarget) {
    TLanguageSwitch Switch(FTranslateIntoLanguage, Language);
    ApplyFonts(Control, KeepTarget);
}

// ---------------------------------------------------------------------------
String TranslateKitText(const String& Text) {
    return GlobalTranslator ? GlobalTranslator->TranslateText(hlEnglish, Text) : Text;
}

// Without a translator the answer is Current, as nothing was translated; the caller can store the
// result either way.
THnwlLanguage TranslateForm(THnwlLanguage Current, TComponent* Component) {
    return GlobalTranslator ? GlobalTranslator->TranslateComponent(Current, Component) : Current;
}

THnwlLanguage TranslateFormInto(THnwlLanguage Current, THnwlLanguage Target, TComponent* Component) {
    return GlobalTranslator ? GlobalTranslator->TranslateComponentInto(Current, Target, Component) : Current;
}

void ApplyFormFonts(TControl* Control, bool KeepTarget) {
    if (GlobalTranslator) GlobalTranslator->ApplyFonts(Control, KeepTarget);
}

void ApplyFormFontsIn(THnwlLanguage Language, TControl* Control, bool KeepTarget) {
    if (GlobalTranslator) GlobalTranslator->ApplyFontsOf(Language, Control, KeepTarget);
}
