#include "routines_Strings.h"
#include "Classes.h"

String AddBackslash(const String& Text) {
    if (Text.empty() || Text.back() == '\\') return Text;
    return Text + '\\';
}

String RemoveBackslash(const String& Text) {
    if (Text.empty() || Text.back() != '\\') return Text;
    return Text.substr(0, Text.size() - 1);
}

int CountListItems(const String& Text, char Separator) {
    int Count = 0;
    for (char C : Text)
        if (C == Separator) ++Count;
    // A last item without a separator behind it is counted here: "a;b" has one separator and gives
    // 2, "a;b;" has two and stays at 2.
    if (!Text.empty() && Text.back() != Separator) ++Count;
    return Count;
}

String GetListItem(const String& Text, int N, char Separator) {
    String::size_type Start = 0;
    for (int i = 1; i < N; ++i) {
        const auto P = Text.find(Separator, Start);
        if (P == String::npos) return String();
        Start = P + 1;
    }
    const auto End = Text.find(Separator, Start);
    // Start may equal the length, as for item 3 of "a;b;", and substr then gives an empty text.
    return Text.substr(Start, End == String::npos ? String::npos : End - Start);
}

void SplitList(const String& Text, char Separator, TStrings* List) {
    List->Clear();
    const int Count = CountListItems(Text, Separator);
    for (int i = 1; i <= Count; ++i) List->Add(GetListItem(Text, i, Separator));
}

String TextAfterColon(const String& Text) {
    const auto P = Text.find(':');
    return P == String::npos ? Text : Text.substr(P + 1);
}

String MakeValidFileName(const String& Text) {
    String Result;
    Result.reserve(Text.size());
    for (char C : Text) {
        switch (C) {
        case '/': Result += '-'; break;
        case '"': case '*': case ':': case ';': case '<': case '>': case '?': case '\\': case '|': break;
        default: Result += C;
        }
    }
    return Result;
}

namespace {
// The characters at which the command processor ends an argument or a command.
bool EndsAnArgument(const String& Path) { return Path.find_first_of(" \t,;=&|<>^()") != String::npos; }
}  // namespace

String BatchArgument(const String& Path, bool Quote) {
    String Text;
    Text.reserve(Path.size() + 2);
    for (char C : Path) {
        if (C == '%') Text += '%';
        Text += C;
    }
    if (!Quote && !EndsAnArgument(Path)) return Text;
    return "\"" + Text + "\"";
}

String CommandArgument(const String& Path) { return EndsAnArgument(Path) ? "\"" + Path + "\"" : Path; }
