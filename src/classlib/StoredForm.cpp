/*
 * Turns the text of a stored form into live components in two stages. The parser reads the whole
 * text into a tree of stored objects, properties and values, one token ahead. The loader then
 * walks that tree: it creates the components, sets their properties, resolves the component
 * references it put aside and finally calls Loaded on what it made. Properties that a persistent
 * defines itself are handed the stored value through a reader or a byte stream. Syntax and value
 * errors surface as EReadError with the line in the text, so line numbers travel with tokens,
 * values and properties.
 */
#include "StoredForm.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "TypInfo.h"

static String LineText(int Line) { return "Line " + std::to_string(Line) + ": "; }

[[noreturn]] static void ReadError(int Line, const String& Message) { throw EReadError(LineText(Line) + Message); }

// ---------------------------------------------------------------------------
// Parser of the text form.

namespace {

// Punctuation such as '=', ':' or '[' has no kind of its own: it arrives as tkChar, with the
// character in TToken::Char.
enum TTokenKind { tkEOF, tkSymbol, tkString, tkInteger, tkFloat, tkChar, tkBinary };

// Kind tells which of the value fields counts; the others keep their defaults. A fresh token is
// already tkEOF, which Next relies on at the end of the text.
struct TToken {
    TTokenKind Kind = tkEOF;
    int Line = 1;
    String Text;        // symbol, string value, binary bytes
    int64_t Int = 0;
    long double Float = 0;
    char Char = 0;
};

// Plain ASCII tests, so the locale has no say in what a name is. A byte above 127 outside a quoted
// string is not a letter and comes out as a tkChar token.
bool IsAlpha(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHex(char C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }
// The character must have passed IsHex. Setting bit 0x20 folds upper case to lower: 'B' (0x42)
// becomes 'b' (0x62), and 'b' - 'a' + 10 gives 11.
int HexValue(char C) { return IsDigit(C) ? C - '0' : (C | 0x20) - 'a' + 10; }

// Compares without regard to ASCII case, but folds S alone, so Keyword has to be given in upper
// case: "End" matches "END", while nothing would match "End" as the keyword.
bool SameKeyword(const String& S, const char* Keyword) {
    size_t N = std::char_traits<char>::length(Keyword);
    if (S.size() != N) return false;
    for (size_t I = 0; I < N; ++I) {
        char C = S[I];
        if (C >= 'a' && C <= 'z') C = char(C - 32);
        if (C != Keyword[I]) return false;
    }
    return true;
}

// How deeply objects, lists and collections may nest in one another. A form
// nests a few levels; the bound keeps a malformed text from exhausting the
// stack of the reader (and of the structures it builds).
constexpr int MaxNesting = 256;

class TFormParser {
public:
    // Reads the first token at once, after the text has been cut, so the parse methods can look at
    // Tok from the start.
    explicit TFormParser(const String& Text) : S(Text) {
        // The text ends at its first NUL (resources may be padded with them).
        size_t Z = S.find('\0');
        if (Z != String::npos) S.resize(Z);
        Next();
    }

    // Text left over after the root's 'end' is an error; blanks and line breaks there are not,
    // since Next skips them before it reports tkEOF.
    TStoredObject ParseRoot() {
        TStoredObject Root = ParseObject();
        if (Tok.Kind != tkEOF) ReadError(Tok.Line, "Text after the final 'end'");
        return Root;
    }

private:
    String S;
    size_t P = 0;
    // Line belongs to the scan position P and may be ahead of Tok.Line, which stays at the line
    // where the current token began.
    int Line = 1;
    // The first token not yet consumed. Each parse method starts with its construct's first token
    // here and leaves with the token after the construct here.
    TToken Tok;
    int Depth = 0;

    // One level of nesting, held while a construct is read.
    class TNestingLevel {
    public:
        explicit TNestingLevel(TFormParser& AParser) : Parser(AParser) {
            // Counts the level before testing it, so 256 nested constructs pass and the 257th
            // fails. The destructor gives the level back when the construct ends, so the bound is
            // on depth and siblings do not add up.
            if (++Parser.Depth > MaxNesting)
                Parser.Fail("Objects, lists and collections are nested more than " + std::to_string(MaxNesting) +
                            " levels deep");
        }
        ~TNestingLevel() { --Parser.Depth; }
        TNestingLevel(const TNestingLevel&) = delete;
        TNestingLevel& operator=(const TNestingLevel&) = delete;

    private:
        TFormParser& Parser;
    };

    // Reports the line of the current token. The scanning methods call ReadError with Line
    // instead, because they fail at the scan position.
    [[noreturn]] void Fail(const String& Message) const { ReadError(Tok.Line, Message); }

    bool IsSymbol(const char* Keyword) const { return Tok.Kind == tkSymbol && SameKeyword(Tok.Text, Keyword); }
    bool IsChar(char C) const { return Tok.Kind == tkChar && Tok.Char == C; }
    void ExpectChar(char C) {
        if (!IsChar(C)) Fail(String("'") + C + "' expected");
        Next();
    }
    // What names the expected thing for the message. The text is copied before Next, which
    // replaces Tok.
    String ExpectSymbol(const char* What) {
        if (Tok.Kind != tkSymbol) Fail(String(What) + " expected");
        String R = Tok.Text;
        Next();
        return R;
    }

    void SkipBlanks() {
        while (P < S.size()) {
            char C = S[P];
            if (C == '\n') {
                // Lines are counted by LF alone, so CR LF counts once; the CR is skipped as an
                // ordinary blank.
                ++Line;
                ++P;
            } else if (static_cast<unsigned char>(C) <= ' ') {
                ++P;
            } else {
                break;
            }
        }
    }

    // One string token: quoted parts and #nn characters written together.
    void ReadStringToken() {
        // Parts join only when nothing stands between them: 'It''s'#13#10 is one token of six
        // characters, with the doubled quote read as one. A blank ends the token, so 'a' 'b'
        // inside a list gives two items.
        String R;
        for (;;) {
            if (P < S.size() && S[P] == '\'') {
                ++P;
                for (;;) {
                    // A quoted part must close on its own line. Longer texts are written as
                    // several strings joined by '+', which ParseValue puts together.
                    if (P >= S.size() || S[P] == '\n' || S[P] == '\r') ReadError(Line, "Unterminated string");
                    if (S[P] == '\'') {
                        if (P + 1 < S.size() && S[P + 1] == '\'') {
                            R += '\'';
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    R += S[P++];
                }
            } else if (P < S.size() && S[P] == '#') {
                ++P;
                // The loops below stop once V passes 0xFFFF, so a long run of digits cannot
                // overflow it; the range test afterwards rejects such a value. Both #65 and #$41
                // give 'A'.
                int64_t V = 0;
                size_t Start = P;
                if (P < S.size() && S[P] == '$') {
                    ++P;
                    Start = P;
                    while (P < S.size() && IsHex(S[P]) && V <= 0xFFFF) V = V * 16 + HexValue(S[P++]);
                } else {
                    while (P < S.size() && IsDigit(S[P]) && V <= 0xFFFF) V = V * 10 + (S[P++] - '0');
                }
                // Start was moved behind a '$', so "#$" without a hexadecimal digit is caught here
                // as well as a bare '#'.
                if (P == Start) ReadError(Line, "Character code expected after '#'");
                if (V > 255) ReadError(Line, "Character #" + std::to_string(V) + " is not an ANSI character");
                R += static_cast<char>(V);
            } else {
                break;
            }
        }
        Tok.Kind = tkString;
        Tok.Text = std::move(R);
    }

    // Next has made sure that a digit, a '$' or a '-' followed by one of these stands at P. A '$'
    // number is an integer; a decimal one becomes a float through a fraction or an exponent.
    void ReadNumberToken() {
        size_t Start = P;
        bool Negative = false;
        if (S[P] == '-') {
            Negative = true;
            ++P;
        }
        if (P < S.size() && S[P] == '$') {
            ++P;
            uint64_t V = 0;
            size_t D = P;
            while (P < S.size() && IsHex(S[P])) {
                // Sixteen hexadecimal digits fill the 64 bits of V; a seventeenth is refused, even
                // when the leading ones are zeros.
                if (P - D >= 16) ReadError(Line, "Number too large");
                V = V * 16 + static_cast<uint64_t>(HexValue(S[P++]));
            }
            if (P == D) ReadError(Line, "Hexadecimal digits expected after '$'");
            Tok.Kind = tkInteger;
            Tok.Int = Negative ? -static_cast<int64_t>(V) : static_cast<int64_t>(V);
            return;
        }
        size_t D = P;
        while (P < S.size() && IsDigit(S[P])) ++P;
        if (P == D) ReadError(Line, "Number expected");
        bool IsFloat = false;
        // A point belongs to the number only when a digit follows, so "1." gives the integer 1 and
        // leaves the point as the next token.
        if (P < S.size() && S[P] == '.' && P + 1 < S.size() && IsDigit(S[P + 1])) {
            IsFloat = true;
            ++P;
            while (P < S.size() && IsDigit(S[P])) ++P;
        }
        if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
            // Looks ahead with Q and moves P only when a digit follows the 'e' and its sign. "2e3"
            // is thus the float 2000, while "2e" is the integer 2 followed by the symbol "e".
            size_t Q = P + 1;
            if (Q < S.size() && (S[Q] == '+' || S[Q] == '-')) ++Q;
            if (Q < S.size() && IsDigit(S[Q])) {
                IsFloat = true;
                P = Q;
                while (P < S.size() && IsDigit(S[P])) ++P;
            }
        }
        String Num = S.substr(Start, P - Start);
        if (IsFloat) {
            // Optional type letter of the class library's writer: single, currency, date.
            if (P < S.size() && (S[P] == 's' || S[P] == 'S' || S[P] == 'c' || S[P] == 'C' || S[P] == 'd' || S[P] == 'D'))
                ++P;
            Tok.Kind = tkFloat;
            Tok.Float = std::strtold(Num.c_str(), nullptr);
            return;
        }
        // strtoll reports overflow only through errno, which a successful call leaves alone;
        // without the reset an earlier ERANGE would reject a good number.
        errno = 0;
        char* End = nullptr;
        long long V = std::strtoll(Num.c_str(), &End, 10);
        if (errno == ERANGE) ReadError(Line, "Number too large: " + Num);
        Tok.Kind = tkInteger;
        Tok.Int = V;
    }

    void ReadBinaryToken() {
        ++P;   // '{'
        String R;
        // Half holds the first digit of a byte until its partner arrives, or -1 when none is
        // waiting. Blanks and line breaks may fall anywhere, even between the two: "0", a line
        // break and "A" still give the byte 10. A digit left alone at '}' is an error.
        int Half = -1;
        for (;;) {
            if (P >= S.size()) ReadError(Tok.Line, "Unterminated binary value");
            char C = S[P++];
            if (C == '}') break;
            if (C == '\n') {
                ++Line;
                continue;
            }
            if (static_cast<unsigned char>(C) <= ' ') continue;
            if (!IsHex(C)) ReadError(Line, "Invalid binary value");
            if (Half < 0) {
                Half = HexValue(C);
            } else {
                R += static_cast<char>(Half * 16 + HexValue(C));
                Half = -1;
            }
        }
        if (Half >= 0) ReadError(Line, "Invalid binary value");
        Tok.Kind = tkBinary;
        Tok.Text = std::move(R);
    }

    // Makes the next token current. At the end of the text it may be called again and gives tkEOF
    // again.
    void Next() {
        // Taken before the blanks are skipped, so that a missing 'end' is reported on the line of
        // the last token instead of after trailing empty lines.
        int EndOfPrevious = Line;
        SkipBlanks();
        Tok = TToken();
        Tok.Line = Line;
        if (P >= S.size()) {
            Tok.Line = EndOfPrevious;   // the end of the text is on its last line
            return;
        }
        char C = S[P];
        if (IsAlpha(C)) {
            size_t Start = P;
            while (P < S.size() && (IsAlpha(S[P]) || IsDigit(S[P]))) ++P;
            Tok.Kind = tkSymbol;
            Tok.Text = S.substr(Start, P - Start);
        } else if (C == '\'' || C == '#') {
            ReadStringToken();
        } else if (IsDigit(C) || C == '$' || (C == '-' && P + 1 < S.size() && (IsDigit(S[P + 1]) || S[P + 1] == '$'))) {
            ReadNumberToken();
        } else if (C == '{') {
            ReadBinaryToken();
        } else {
            Tok.Kind = tkChar;
            Tok.Char = C;
            ++P;
        }
    }

    // An object's properties are gathered here, in a vector kept from one
    // object to the next, and then moved into one block of their number:
    // growing each object's own vector step by step tripled the time of the
    // parse of a large form under Wine, whose heap then searched ever longer
    // lists of freed blocks at every object.
    std::vector<TStoredProp> Scratch;

    TStoredObject ParseObject() {
        TNestingLevel Level(*this);
        TStoredObject O;
        // Later errors about this object as a whole, such as an unknown class, are reported on the
        // line of its 'object' word.
        O.Line = Tok.Line;
        if (IsSymbol("INHERITED") || IsSymbol("INLINE")) Fail("Inherited and inline objects are not supported");
        if (!IsSymbol("OBJECT")) Fail("'object' expected");
        Next();
        // The header is "object Name: Class" or just "object Class". Whether the first symbol was
        // a name or a class is known only once the token after it is seen.
        String First = ExpectSymbol("Object name or class name");
        if (IsChar(':')) {
            Next();
            O.Name = First;
            O.ClassName = ExpectSymbol("Class name");
        } else {
            O.ClassName = First;
        }
        // Properties come before child objects. The words that start a child or end the object
        // stop this loop, so none of them can begin a property name.
        while (!IsSymbol("END") && !IsSymbol("OBJECT") && !IsSymbol("INHERITED") && !IsSymbol("INLINE")) {
            if (Tok.Kind == tkEOF) Fail("'end' expected for object " + (O.Name.empty() ? O.ClassName : O.Name));
            Scratch.push_back(ParseProperty());
        }
        O.Props.reserve(Scratch.size());
        std::move(Scratch.begin(), Scratch.end(), std::back_inserter(O.Props));
        // Has to be empty before the children are parsed: each child gathers its own properties in
        // the same vector and would otherwise take over those of its parent.
        Scratch.clear();
        while (!IsSymbol("END")) {
            if (Tok.Kind == tkEOF) Fail("'end' expected for object " + (O.Name.empty() ? O.ClassName : O.Name));
            // A property written after a child object ends up here as an error. INHERITED and
            // INLINE are let through so that the nested ParseObject rejects them with its clearer
            // message.
            if (!IsSymbol("OBJECT") && !IsSymbol("INHERITED") && !IsSymbol("INLINE"))
                Fail("'end' expected for object " + (O.Name.empty() ? O.ClassName : O.Name));
            O.Children.push_back(ParseObject());
        }
        Next();
        return O;
    }

    // Joins symbols and points into one name, as in "Font.Name" for a property or "Form2.Button1"
    // for a value. The points are separate tokens, so blanks around them vanish.
    String ParseDottedName(const char* What) {
        String Name = ExpectSymbol(What);
        while (IsChar('.')) {
            Next();
            Name += '.';
            Name += ExpectSymbol(What);
        }
        return Name;
    }

    TStoredProp ParseProperty() {
        TStoredProp Prop;
        Prop.Line = Tok.Line;
        if (Tok.Kind != tkSymbol) Fail("Property name expected");
        Prop.Name = ParseDottedName("Property name");
        ExpectChar('=');
        Prop.Value = ParseValue();
        return Prop;
    }

    // Reads one value and leaves the token after it current. Single-token kinds are dealt with in
    // the switch; bracketed kinds start with a tkChar and follow it, with lists and collections
    // calling back into this method.
    TStoredValue ParseValue() {
        TStoredValue V;
        V.Line = Tok.Line;
        switch (Tok.Kind) {
            case tkInteger:
                V.Kind = TStoredValue::vkInteger;
                V.Int = Tok.Int;
                Next();
                return V;
            case tkFloat:
                V.Kind = TStoredValue::vkFloat;
                V.Float = Tok.Float;
                Next();
                return V;
            case tkString:
                V.Kind = TStoredValue::vkString;
                V.Str = Tok.Text;
                Next();
                while (IsChar('+')) {
                    Next();
                    if (Tok.Kind != tkString) Fail("String expected after '+'");
                    V.Str += Tok.Text;
                    Next();
                }
                return V;
            case tkSymbol:
                V.Kind = TStoredValue::vkIdent;
                V.Str = ParseDottedName("Identifier");
                return V;
            case tkBinary:
                V.Kind = TStoredValue::vkBinary;
                V.Str = Tok.Text;
                Next();
                return V;
            case tkChar:
                break;
            case tkEOF:
                Fail("Value expected");
        }
        if (IsChar('[')) {
            V.Kind = TStoredValue::vkSet;
            Next();
            // "[]" is the empty set. After a comma another element must follow, so "[a,]" fails in
            // ExpectSymbol.
            if (!IsChar(']')) {
                for (;;) {
                    V.Names.push_back(ExpectSymbol("Set element"));
                    if (IsChar(']')) break;
                    ExpectChar(',');
                }
            }
            Next();
            return V;
        }
        if (IsChar('(')) {
            TNestingLevel Level(*this);
            V.Kind = TStoredValue::vkList;
            Next();
            // List items stand side by side without commas. An item may itself be a list, which is
            // why this branch counts a nesting level.
            while (!IsChar(')')) {
                if (Tok.Kind == tkEOF) Fail("')' expected");
                V.Items.push_back(ParseValue());
            }
            Next();
            return V;
        }
        if (IsChar('<')) {
            TNestingLevel Level(*this);
            V.Kind = TStoredValue::vkCollection;
            Next();
            while (!IsChar('>')) {
                // Also catches the end of the text inside '<', because tkEOF is not the symbol
                // ITEM.
                if (!IsSymbol("ITEM")) Fail("'item' or '>' expected");
                Next();
                // Collection items need their own vector: while they are read, Scratch still holds
                // the earlier properties of the enclosing object.
                std::vector<TStoredProp> Item;
                while (!IsSymbol("END")) {
                    if (Tok.Kind == tkEOF) Fail("'end' expected for collection item");
                    Item.push_back(ParseProperty());
                }
                Next();
                V.CollectionItems.push_back(std::move(Item));
            }
            Next();
            return V;
        }
        Fail(String("Invalid value '") + Tok.Char + "'");
    }
};

}  // namespace

TStoredObject ParseStoredForm(const String& Text) { return TFormParser(Text).ParseRoot(); }

// ---------------------------------------------------------------------------
// TReader

TReader::TReader(const TStoredValue& Value, TComponent* Root, TComponent* Owner)
    : FValue(&Value), FRoot(Root), FOwner(Owner) {}

// The line of the value the reader was made for, also while a list inside it is being read. Type
// errors in the Read methods use the item's own line instead.
int TReader::GetLine() const { return FValue->Line; }

void TReader::Error(const String& Message) const { ReadError(GetLine(), Message); }

// Hands out the next value: from the innermost open list if there is one, otherwise the reader's
// single value, once. The result refers into the stored value tree, which must outlive the reader.
const TStoredValue& TReader::Next() {
    if (!FLists.empty()) {
        // Pos is bound by reference, so the increment below is kept in FLists.
        auto& [List, Pos] = FLists.back();
        if (Pos >= List->Items.size()) Error("Unexpected end of list");
        return List->Items[Pos++];
    }
    if (FDone) Error("No more values to read");
    FDone = true;
    return *FValue;
}

int64_t TReader::ReadInteger() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkInteger) ReadError(V.Line, "Integer value expected");
    return V.Int;
}

bool TReader::ReadBoolean() {
    const TStoredValue& V = Next();
    if (V.Kind == TStoredValue::vkIdent) {
        if (SameKeyword(V.Str, "TRUE")) return true;
        if (SameKeyword(V.Str, "FALSE")) return false;
    }
    ReadError(V.Line, "Boolean value expected");
}

// An integer is accepted too, since a whole number may be stored without a fraction: "5" is read
// as 5.0.
long double TReader::ReadFloat() {
    const TStoredValue& V = Next();
    if (V.Kind == TStoredValue::vkFloat) return V.Float;
    if (V.Kind == TStoredValue::vkInteger) return static_cast<long double>(V.Int);
    ReadError(V.Line, "Number expected");
}

String TReader::ReadString() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkString) ReadError(V.Line, "String expected");
    return V.Str;
}

String TReader::ReadIdent() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkIdent) ReadError(V.Line, "Identifier expected");
    return V.Str;
}

void TReader::ReadListBegin() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkList) ReadError(V.Line, "List expected");
    // Next has already moved the enclosing list past this one, so after ReadListEnd reading goes
    // on with the item behind it.
    FLists.emplace_back(&V, 0);
}

// With no list open this is true, so a loop that runs until the end of the list stops at once.
bool TReader::EndOfList() {
    if (FLists.empty()) return true;
    return FLists.back().second >= FLists.back().first->Items.size();
}

// The list must have been read to its end; items left over are an error and are not skipped.
void TReader::ReadListEnd() {
    if (FLists.empty()) Error("No list is open");
    if (!EndOfList()) Error("End of list expected");
    FLists.pop_back();
}

// ---------------------------------------------------------------------------
// Loading into components.

namespace {

// Read-only stream over the bytes of a binary value.
class TBytesReadStream : public TStream {
public:
    // Keeps a reference to the bytes, so the string must live as long as the stream.
    explicit TBytesReadStream(const String& Bytes) : FBytes(Bytes) {}
    int32_t Read(void* Buffer, int32_t Count) override {
        if (Count <= 0) return 0;
        // Cuts the request to what is left: with 10 bytes and the position at 8, a Read of 4 gives
        // 2. After a Seek beyond the end the rest is negative and the Read gives 0.
        int64_t N = std::min<int64_t>(Count, static_cast<int64_t>(FBytes.size()) - FPos);
        if (N <= 0) return 0;
        std::copy_n(FBytes.data() + FPos, static_cast<size_t>(N), static_cast<char*>(Buffer));
        FPos += N;
        return static_cast<int32_t>(N);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : static_cast<int64_t>(FBytes.size());
        int64_t NewPos = Base + Offset;
        // A target before the start is ignored and the old position returned; one beyond the end
        // is accepted.
        if (NewPos >= 0) FPos = NewPos;
        return FPos;
    }

private:
    const String& FBytes;
    int64_t FPos = 0;
};

// Finds the definition of one extra property of a persistent.
class TDefinitionFinder : public TFiler {
public:
    explicit TDefinitionFinder(const String& Name, TPersistent* Root) : FName(Name) { FRoot = Root; }
    void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc, bool) override {
        if (!Found() && ReadData && SameText(Name, FName)) FRead = std::move(ReadData);
    }
    void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool) override {
        if (!Found() && ReadData && SameText(Name, FName)) FReadBinary = std::move(ReadData);
    }
    bool Found() const { return FRead || FReadBinary; }
    String FName;
    TReaderProc FRead;
    TStreamProc FReadBinary;
};

TFindGlobalComponent& GlobalFinder() {
    // Created on first use, so a finder can be set from another file's static initialisation
    // whatever the order.
    static TFindGlobalComponent F;
    return F;
}

}  // namespace

void SetFindGlobalComponent(TFindGlobalComponent Finder) { GlobalFinder() = std::move(Finder); }

namespace {
// Numbers start at 1, so that 0 in LoadedReadNow can mean that no component is getting its Loaded.
uint64_t LoadedReads = 0;       // reads whose components have got their Loaded so far
uint64_t LoadedReadNow = 0;     // the one whose components are getting it now

// Numbers the outermost read while its components get their Loaded.
struct TLoadedRead {
    // A Loaded may itself read another form. That inner read finds LoadedReadNow set and leaves it
    // alone, so its components report the number of the outer read; only the outermost one sets it
    // back to 0.
    TLoadedRead() : FOuter(LoadedReadNow == 0) {
        if (FOuter) LoadedReadNow = ++LoadedReads;
    }
    ~TLoadedRead() {
        if (FOuter) LoadedReadNow = 0;
    }
    bool FOuter;
};
}  // namespace

uint64_t StoredFormLoadedRead() { return LoadedReadNow; }

class TStoredFormLoader {
public:
    explicit TStoredFormLoader(TComponent* ARoot) : Root(ARoot) {}

    void Load(const TStoredObject& Top) {
        // An empty class name in the tree skips this test; otherwise the text must be for the
        // root's class.
        if (!Top.ClassName.empty() && !Root->ClassNameIs(Top.ClassName))
            ReadError(Top.Line, "The stored form is of class " + Top.ClassName + ", not " + Root->ClassName());
        // Remembers what the root owned already, so that a failed read can free what was added and
        // nothing older.
        std::vector<TComponent*> Before;
        for (int I = 0; I < Root->GetComponentCount(); ++I) Before.push_back(Root->GetComponent(I));
        bool WasLoading = Root->FComponentState.Contains(csLoading);
        try {
            Root->SetComponentStateItem(csLoading, true);
            Root->SetComponentStateItem(csReading, true);
            if (!Top.Name.empty() && Top.Name != Root->GetName()) NameComponent(Root, RootName(Top.Name), Top.Line);
            ReadProps(Root, Top.Props);
            for (const TStoredObject& Child : Top.Children) ReadObject(Child, Root);
            // Waits until the whole tree exists, because a property may refer to a component that
            // stands further down in the text.
            FixReferences();
            Root->SetComponentStateItem(csReading, false);
            TLoadedRead LoadedRead;
            // Loaded: the root first, then every created component in creation order,
            // each still loading until its Loaded clears the state. A Loaded may run long
            // and free or make components; one freed before its turn is passed over,
            // and so is one that another's Loaded has already finished loading.
            Root->Loaded();
            Root->SetComponentStateItem(csLoading, false);   // also for a Loaded that did not call the inherited one
            for (const TCreated& C : Created) {
                if (!StillOwned(C) || !C.Component->IsLoading()) continue;
                C.Component->Loaded();
                if (StillOwned(C)) C.Component->SetComponentStateItem(csLoading, false);   // it may have freed itself
            }
        } catch (...) {
            // Reached after a failure at any step, with LoadedRead already gone. The root gets its
            // former loading state back and loses the new components; a name or property values
            // already given to it stay.
            Root->SetComponentStateItem(csReading, false);
            Root->SetComponentStateItem(csLoading, WasLoading);
            FreeNew(Before);
            throw;
        }
    }

private:
    // A form read while another instance of it lives under the same owner
    // (a fresh copy of a form that was closed, not freed) takes the first
    // free name of Name_1, Name_2, ...
    String RootName(const String& Name) const {
        TComponent* Owner = Root->GetOwner();
        if (!Owner || Root->IsDesigning()) return Name;
        String Candidate = Name;
        for (int N = 1;; ++N) {
            TComponent* Other = Owner->FindComponent(Candidate);
            // Finding the root itself under the candidate counts as free. With another component
            // named Form1 under the owner, the root becomes Form1_1, or Form1_2 if that is taken
            // too.
            if (!Other || Other == Root) return Candidate;
            Candidate = Name + "_" + std::to_string(N);
        }
    }

    // A component reference waiting for FixReferences. Line is kept because the property is set
    // long after its text was passed.
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Prop;
        String Name;
        int Line;
    };

    struct TCreated {
        TComponent* Component;
        uint64_t InstanceNumber;   // so that another component at the same address is not taken for it
    };

    TComponent* Root;
    std::vector<TCreated> Created;
    std::vector<TFixup> Fixups;

    bool StillOwned(const TCreated& C) const {
        // The pointer may be stale by now, so ownership is asked first and the instance number is
        // read only from a component the root owns at this moment.
        return Root->Owns(C.Component) && C.Component->FInstanceNumber == C.InstanceNumber;
    }

    // Frees, last first, every component of the root that was not there before this read.
    void FreeNew(const std::vector<TComponent*>& Before) {
        // Searches the list afresh after each Free, since freeing one component can change the
        // list and take others with it.
        for (;;) {
            TComponent* Victim = nullptr;
            for (int I = Root->GetComponentCount() - 1; I >= 0 && !Victim; --I) {
                TComponent* C = Root->GetComponent(I);
                if (std::find(Before.begin(), Before.end(), C) == Before.end()) Victim = C;
            }
            if (!Victim) break;
            try {
                Victim->Free();
            } catch (...) {
                // A destructor that fails must not hide the read's own error.
            }
        }
    }

    void NameComponent(TComponent* C, const String& Name, int Line) {
        try {
            C->SetName(Name);
        } catch (EComponentError& E) {
            ReadError(Line, E.Message);
        }
    }

    // Creates one component with its children. The root owns it at whatever depth it stands;
    // nesting in the text sets only the parent.
    void ReadObject(const TStoredObject& O, TComponent* Parent) {
        TClass Class = GetClass(O.ClassName);
        if (!Class) ReadError(O.Line, "Class " + O.ClassName + " not found");
        if (!Class->CreateComponent) ReadError(O.Line, "Class " + O.ClassName + " is not a component that can be created");
        TComponent* C = Class->NewComponent(Root);
        // Recorded before anything else can fail. A parent is recorded ahead of its children,
        // which gives Load the order for the Loaded calls.
        Created.push_back({C, C->FInstanceNumber});
        C->SetComponentStateItem(csLoading, true);
        C->SetComponentStateItem(csReading, true);
        if (!O.Name.empty()) NameComponent(C, O.Name, O.Line);
        // The parent is in place before the properties are set, and the children come after them,
        // so they are added to a component whose own properties have been read.
        C->SetParentComponent(Parent);
        ReadProps(C, O.Props);
        for (const TStoredObject& Child : O.Children) ReadObject(Child, C);
        C->SetComponentStateItem(csReading, false);
    }

    void ReadProps(TObject* Instance, const std::vector<TStoredProp>& Props) {
        for (const TStoredProp& P : Props) ReadProperty(Instance, P);
    }

    static std::vector<String> SplitDots(const String& Name) {
        std::vector<String> Parts;
        size_t Start = 0;
        for (;;) {
            size_t D = Name.find('.', Start);
            Parts.push_back(Name.substr(Start, D == String::npos ? String::npos : D - Start));
            if (D == String::npos) break;
            Start = D + 1;
        }
        return Parts;
    }

    // Follows a dotted name to the object that holds the last part. For "Font.Name" the object in
    // Font is fetched and Name is set on it. A declared property goes first; only if there is none
    // are the object's own definitions asked.
    void ReadProperty(TObject* Instance, const TStoredProp& P) {
        std::vector<String> Parts = SplitDots(P.Name);
        TObject* Obj = Instance;
        for (size_t I = 0; I + 1 < Parts.size(); ++I) {
            const TPropInfo* Info = GetPropInfo(Obj, Parts[I]);
            if (!Info) ReadError(P.Line, "Property " + P.Name + " does not exist");
            if (Info->Kind != pkPersistent && Info->Kind != pkStrings)
                ReadError(P.Line, "Property " + Info->Name + " has no properties of its own");
            TObject* Sub = Info->GetObj(Obj);
            if (!Sub) ReadError(P.Line, "Property " + Info->Name + " holds no object");
            Obj = Sub;
        }
        const String& Last = Parts.back();
        if (const TPropInfo* Info = GetPropInfo(Obj, Last)) {
            try {
                Apply(Obj, *Info, P.Value, P.Name);
            } catch (EPropertyError& E) {
                ReadError(P.Line, E.Message);
            }
            return;
        }
        auto* Pers = dynamic_cast<TPersistent*>(Obj);
        if (Pers && ReadDefined(Pers, Last, P.Value)) return;
        ReadError(P.Line, "Property " + P.Name + " does not exist");
    }

    // Lets Obj announce its extra properties to a finder and runs the read procedure that matches
    // Name. False means that there is none, and the caller decides what that means.
    bool ReadDefined(TPersistent* Obj, const String& Name, const TStoredValue& Value) {
        TDefinitionFinder Finder(Name, Root);
        Obj->DefineProperties(&Finder);
        if (Finder.FRead) {
            TReader Reader(Value, Root, Root);
            Finder.FRead(Reader);
            return true;
        }
        if (Finder.FReadBinary) {
            if (Value.Kind != TStoredValue::vkBinary) ReadError(Value.Line, "Binary value expected for " + Name);
            TBytesReadStream Stream(Value.Str);
            Finder.FReadBinary(Stream);
            return true;
        }
        return false;
    }

    [[noreturn]] static void BadValue(const TStoredValue& V, const String& PropName) {
        ReadError(V.Line, "Invalid value for property " + PropName);
    }

    void Apply(TObject* Obj, const TPropInfo& Info, const TStoredValue& V, const String& PropName) {
        // String lists and persistents are let through although read-only, because their contents
        // are filled in place and the property itself is not assigned.
        if (Info.IsReadOnly() && Info.Kind != pkStrings && Info.Kind != pkPersistent)
            ReadError(V.Line, "Property " + PropName + " is read-only");
        switch (Info.Kind) {
            case pkInteger: {
                int64_t X = 0;
                if (V.Kind == TStoredValue::vkInteger)
                    X = V.Int;
                else if (!(V.Kind == TStoredValue::vkIdent && Info.IdentToInt && Info.IdentToInt(V.Str, X)))
                    BadValue(V, PropName);
                Info.SetOrd(Obj, X);
                return;
            }
            case pkBoolean:
            case pkEnumeration: {
                if (V.Kind != TStoredValue::vkIdent) BadValue(V, PropName);
                int64_t X = Info.EnumType->GetValue(V.Str);
                if (X < 0) ReadError(V.Line, "Invalid value " + V.Str + " for property " + PropName);
                Info.SetOrd(Obj, X);
                return;
            }
            case pkSet: {
                if (V.Kind != TStoredValue::vkSet) BadValue(V, PropName);
                uint64_t Bits = 0;
                for (const String& N : V.Names) {
                    int64_t X = Info.EnumType->GetValue(N);
                    if (X < 0 || X >= 64) ReadError(V.Line, "Invalid set element " + N + " for property " + PropName);
                    // One bit for each element's ordinal: elements 0 and 2 give 1 + 4 = 5. A
                    // repeated element changes nothing, and ordinals from 64 up do not fit the
                    // mask.
                    Bits |= uint64_t(1) << X;
                }
                Info.SetOrd(Obj, static_cast<int64_t>(Bits));
                return;
            }
            case pkFloat:
                if (V.Kind == TStoredValue::vkFloat)
                    Info.SetFloat(Obj, V.Float);
                else if (V.Kind == TStoredValue::vkInteger)
                    Info.SetFloat(Obj, static_cast<long double>(V.Int));
                else
                    BadValue(V, PropName);
                return;
            case pkString:
                if (V.Kind != TStoredValue::vkString) BadValue(V, PropName);
                Info.SetStr(Obj, V.Str);
                return;
            case pkStrings: {
                if (V.Kind != TStoredValue::vkList) BadValue(V, PropName);
                auto* S = dynamic_cast<TStrings*>(Info.GetObj(Obj));
                if (!S) ReadError(V.Line, "Property " + PropName + " holds no string list");
                // A whole list given as the value is read through the definition that the string
                // list makes under the name "Strings".
                ReadDefined(S, "Strings", V);
                return;
            }
            case pkPersistent: {
                auto* C = dynamic_cast<TCollection*>(Info.GetObj(Obj));
                if (V.Kind != TStoredValue::vkCollection || !C)
                    ReadError(V.Line, "Property " + PropName + " is an object; set its properties instead");
                ReadCollection(C, V);
                return;
            }
            case pkComponent:
                if (V.Kind != TStoredValue::vkIdent) BadValue(V, PropName);
                if (SameKeyword(V.Str, "NIL"))
                    Info.SetObj(Obj, nullptr);
                else
                    Fixups.push_back({Obj, &Info, V.Str, V.Line});
                return;
            case pkEvent: {
                if (V.Kind != TStoredValue::vkIdent) BadValue(V, PropName);
                if (SameKeyword(V.Str, "NIL")) {
                    Info.SetMethod(Obj, std::any());
                    return;
                }
                // Handlers are looked up in the root's class and bound to the root, also when the
                // event belongs to a child component or a collection item.
                TClass RC = Root->ClassType();
                const TMethodInfo* M = RC ? RC->FindMethod(V.Str) : nullptr;
                if (!M) ReadError(V.Line, "Method " + V.Str + " not found in " + Root->ClassName());
                try {
                    Info.SetMethod(Obj, M->Bind(Root));
                } catch (EPropertyError&) {
                    ReadError(V.Line, "Method " + V.Str + " does not fit event " + PropName);
                }
                return;
            }
        }
    }

    // The stored items replace the collection's.
    void ReadCollection(TCollection* C, const TStoredValue& V) {
        C->BeginUpdate();
        try {
            C->Clear();
            // Items get their properties through ReadProps like components do, so they too can
            // hold nested objects, events and references to be resolved later.
            for (const auto& ItemProps : V.CollectionItems) {
                TCollectionItem* Item;
                try {
                    Item = C->Add();
                } catch (EInvalidOperation& E) {
                    ReadError(V.Line, E.Message);
                }
                ReadProps(Item, ItemProps);
            }
        } catch (...) {
            // EndUpdate must match BeginUpdate on failure as well; otherwise the collection would
            // remain in its updating state.
            C->EndUpdate();
            throw;
        }
        C->EndUpdate();
    }

    // Finds a component by plain or dotted name, or gives nullptr. A plain name is sought among
    // the root's components, then as the root itself, then through the global finder if one is
    // set.
    TComponent* Resolve(const String& Name) const {
        size_t Dot = Name.find('.');
        if (Dot == String::npos) {
            if (TComponent* C = Root->FindComponent(Name)) return C;
            if (SameText(Name, Root->GetName())) return Root;
            return GlobalFinder() ? GlobalFinder()(Name) : nullptr;
        }
        String Head = Name.substr(0, Dot);
        TComponent* Base = nullptr;
        if (SameText(Head, Root->GetName()))
            Base = Root;
        else if (TComponent* C = Root->FindComponent(Head))
            Base = C;
        else if (GlobalFinder())
            Base = GlobalFinder()(Head);
        // Further parts name components owned by the one before.
        size_t Start = Dot + 1;
        // For "A.B.C" Base starts as A, becomes the B that A owns and then the C that B owns. A
        // part that is not found makes Base null and ends the walk.
        while (Base) {
            size_t D = Name.find('.', Start);
            String Part = Name.substr(Start, D == String::npos ? String::npos : D - Start);
            Base = Base->FindComponent(Part);
            if (D == String::npos) break;
            Start = D + 1;
        }
        return Base;
    }

    void FixReferences() {
        for (const TFixup& F : Fixups) {
            TComponent* C = Resolve(F.Name);
            if (!C) ReadError(F.Line, "Component " + F.Name + " not found for property " + F.Prop->Name);
            try {
                F.Prop->SetObj(F.Instance, C);
            } catch (EPropertyError& E) {
                ReadError(F.Line, E.Message);
            }
        }
        Fixups.clear();
    }
};

void ReadRootComponent(TComponent* Root, const String& Text) {
    // The text is parsed completely before the root is touched, so a syntax error leaves the root
    // as it was.
    TStoredObject Top = ParseStoredForm(Text);
    TStoredFormLoader(Root).Load(Top);
}

void ReadRootComponentFromStream(TComponent* Root, TStream& Stream) {
    int64_t Size = Stream.GetSize() - Stream.GetPosition();
    String Text(static_cast<size_t>(Size > 0 ? Size : 0), '\0');
    if (!Text.empty()) Stream.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    ReadRootComponent(Root, Text);
}
