#include "routines_PathText.h"

namespace {

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// "X:\" at At.
bool DriveRootAt(const std::string& S, size_t At) {
    return S.size() >= At + 3 && IsLetter(S[At]) && S[At + 1] == ':' && S[At + 2] == '\\';
}

bool StartsAt(const std::string& S, size_t At, const char* Upper) {
    for (size_t I = 0; Upper[I]; ++I)
        if (At + I >= S.size() || UpperAscii(S[At + I]) != Upper[I]) return false;
    return true;
}

// A part without its trailing dots and blanks, which Windows does not keep
// in a name.
std::string Trimmed(const std::string& Part) {
    size_t End = Part.size();
    while (End > 0 && (Part[End - 1] == '.' || Part[End - 1] == ' ')) --End;
    return Part.substr(0, End);
}

// The part of S from At to the next backslash (or the end); At moves past it.
std::string NextPart(const std::string& S, size_t& At) {
    size_t End = S.find('\\', At);
    if (End == std::string::npos) End = S.size();
    std::string Part = S.substr(At, End - At);
    At = End + 1;
    return Part;
}

}  // namespace

bool PlainPath(const std::string& Path, std::string& Plain) {
    Plain.clear();
    std::string S = Path;
    for (char& C : S)
        if (C == '/') C = '\\';
    if (S.compare(0, 4, "\\\\?\\") == 0 || S.compare(0, 4, "\\\\.\\") == 0) {
        if (DriveRootAt(S, 4))
            S.erase(0, 4);
        else if (S[2] == '?' && StartsAt(S, 4, "UNC\\"))
            S.erase(2, 6);   // "\\?\UNC\server\share" is "\\server\share"
        else
            return false;    // a device or a volume by its name
    }
    std::string Root;   // "C:" or "\\server\share"
    size_t At = 0;
    if (DriveRootAt(S, 0)) {
        Root = S.substr(0, 2);
        At = 3;
    } else if (S.compare(0, 2, "\\\\") == 0) {
        At = 2;
        const std::string Server = Trimmed(NextPart(S, At));
        if (At > S.size()) return false;   // no share
        const std::string Share = Trimmed(NextPart(S, At));
        if (Server.empty() || Share.empty()) return false;
        Root = "\\\\" + Server + "\\" + Share;
    } else {
        return false;
    }
    std::vector<std::string> Parts;
    while (At <= S.size()) {
        const std::string Part = NextPart(S, At);
        std::string Name = Trimmed(Part);
        if (!Name.empty())
            Parts.push_back(std::move(Name));
        else if (Part == ".." && !Parts.empty())
            Parts.pop_back();
        // "", "." and other parts of dots and blanks name the folder itself
    }
    Plain = Root;
    if (Parts.empty() && Root.size() == 2) Plain += '\\';
    for (const std::string& P : Parts) Plain += "\\" + P;
    return true;
}

std::vector<std::string> EraseWhenFreeLines(const std::string& File, bool Family95, int Tries) {
    // COMMAND.COM reads only the first eight characters of a label.
    return {
        "SET HNWLTRY=",
        ":HNWLTRY",
        "ERASE " + File,
        "IF NOT EXIST " + File + " GOTO HNWLDONE",
        Family95 ? "CHOICE /C:Y /T:Y,1 >NUL" : "PING -n 2 127.0.0.1 >NUL",
        "SET HNWLTRY=%HNWLTRY%.",
        "IF NOT \"%HNWLTRY%\"==\"" + std::string(Tries > 1 ? static_cast<size_t>(Tries) : 1, '.') +
            "\" GOTO HNWLTRY",
        ":HNWLDONE",
        "SET HNWLTRY=",
    };
}
