// The text form of the net archives' digest list: writing it and reading it
// back with every line checked.
#include "uNetDigestList.h"

#include <set>

const char* const NetDigestListName = "netarchives.sha1";

namespace {

constexpr size_t DigestLength = 40;

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

char Upper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

std::string UpperText(const std::string& S) {
    std::string U = S;
    for (char& C : U) C = Upper(C);
    return U;
}

// A remote name is a plain file name: no blank, control character, path
// separator, or "=" (the install keeps the list as name=digest pairs).
bool IsNameCharacter(char C) {
    const unsigned char U = static_cast<unsigned char>(C);
    return U > 0x20 && U != 0x7F && C != '=' && C != '\\' && C != '/';
}

// What is wrong with one line; empty when it is sound.
std::string CheckLine(const std::string& Line, TNetDigestEntry& Entry) {
    if (Line.size() < DigestLength) return "it is shorter than a digest";
    for (size_t I = 0; I < DigestLength; ++I)
        if (HexValue(Line[I]) < 0) return "its digest holds a character that is no hexadecimal digit";
    if (Line.compare(DigestLength, 2, "  ") != 0) return "its digest is not followed by two blanks";
    const std::string Name = Line.substr(DigestLength + 2);
    if (Name.empty()) return "it names no archive";
    for (char C : Name)
        if (!IsNameCharacter(C)) return "its archive name holds a blank, a control character, a slash or \"=\"";
    Entry.Digest = UpperText(Line.substr(0, DigestLength));
    Entry.RemoteName = Name;
    return std::string();
}

}  // namespace

std::string FormatNetDigestList(const std::vector<TNetDigestEntry>& Entries) {
    std::string Text;
    for (const TNetDigestEntry& E : Entries) Text += UpperText(E.Digest) + "  " + E.RemoteName + "\r\n";
    return Text;
}

bool ParseNetDigestList(const std::string& Text, std::vector<TNetDigestEntry>& Entries, std::string& Error) {
    Entries.clear();
    Error.clear();
    std::set<std::string> Seen;
    size_t Start = 0;
    for (int Number = 1; Start < Text.size(); ++Number) {
        size_t End = Text.find('\n', Start);
        const size_t Next = End == std::string::npos ? Text.size() : End + 1;
        if (End == std::string::npos) End = Text.size();
        if (End > Start && Text[End - 1] == '\r') --End;
        TNetDigestEntry Entry;
        std::string Wrong = CheckLine(Text.substr(Start, End - Start), Entry);
        if (Wrong.empty() && !Seen.insert(UpperText(Entry.RemoteName)).second)
            Wrong = "it names an archive that an earlier line names";
        if (!Wrong.empty()) {
            Entries.clear();
            Error = "line " + std::to_string(Number) + ": " + Wrong;
            return false;
        }
        Entries.push_back(Entry);
        Start = Next;
    }
    return true;
}
