// Text handling of the uninstall program that needs no Windows: its command
// line, the entries of the uninstall log, and the lines of its cleanup
// batch file. Plain C++, so it can be tested on its own.
#pragma once
#include <string>

namespace uninstall {

inline std::string Trim(const std::string& S) {
    const size_t B = S.find_first_not_of(" \t\r\n");
    if (B == std::string::npos) return std::string();
    const size_t E = S.find_last_not_of(" \t\r\n");
    return S.substr(B, E - B + 1);
}

inline char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

inline bool SameTextAscii(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
    return true;
}

// The text after the program's own name on a command line: the program's
// name is the first token, quoted or not, as Windows passes it.
inline std::string ArgumentsOf(const std::string& CommandLine) {
    size_t I = CommandLine.find_first_not_of(" \t");
    if (I == std::string::npos) return std::string();
    if (CommandLine[I] == '"') {
        const size_t Close = CommandLine.find('"', I + 1);
        I = Close == std::string::npos ? CommandLine.size() : Close + 1;
    } else {
        I = CommandLine.find_first_of(" \t", I);
        if (I == std::string::npos) I = CommandLine.size();
    }
    return CommandLine.substr(I);
}

// The product name the program is started with: everything after its own
// name, trimmed; one pair of double quotes around it is taken away. The
// Add/Remove Programs entry and the shortcut pass the name unquoted, so it
// may hold blanks.
inline std::string ProductFromCommandLine(const std::string& CommandLine) {
    std::string Name = Trim(ArgumentsOf(CommandLine));
    if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') Name = Trim(Name.substr(1, Name.size() - 2));
    return Name;
}

// The program named first on a command line (as "UninstallString" holds
// it: the program's path in double quotes, a blank and the product name).
inline std::string ProgramOf(const std::string& CommandLine) {
    const std::string S = Trim(CommandLine);
    if (S.empty()) return S;
    if (S[0] == '"') {
        const size_t Close = S.find('"', 1);
        return S.substr(1, Close == std::string::npos ? std::string::npos : Close - 1);
    }
    return S.substr(0, S.find_first_of(" \t"));
}

// How a registered file is taken out of the registry, by the kind digit
// its log entry carries.
enum class TRegistration { None = -1, Library = 0, Program = 1, TypeLibrary = 2 };

struct TLogEntry {
    std::string Path;
    TRegistration Kind = TRegistration::None;
};

// An entry of the log's "ActiveX" list: the path, ";" and the kind digit.
// An entry without a known kind is only removed, not unregistered.
inline TLogEntry ActiveXEntry(const std::string& Value) {
    TLogEntry E;
    const size_t Semi = Value.rfind(';');
    if (Semi != std::string::npos && Semi + 2 == Value.size() && Value[Semi + 1] >= '0' && Value[Semi + 1] <= '2') {
        E.Path = Value.substr(0, Semi);
        E.Kind = static_cast<TRegistration>(Value[Semi + 1] - '0');
    } else {
        E.Path = Value;
    }
    return E;
}

// The mark of a file that the install kept instead of writing it: the
// value after the file's own entry holds its path after a "*", which no
// path can hold. Answers whether Value is such a mark, and its path.
inline bool KeptMark(const std::string& Value, std::string& Path) {
    if (Value.size() < 2 || Value[0] != '*') return false;
    Path = Value.substr(1);
    return true;
}

// The number in a name made of Prefix and decimal digits ("File12",
// "Files3"); Prefix alone gives 0 when AllowBare. -1 for any other name.
inline long NumberAfter(const std::string& Name, const std::string& Prefix, bool AllowBare) {
    if (Name.size() < Prefix.size() || !SameTextAscii(Name.substr(0, Prefix.size()), Prefix)) return -1;
    const std::string Digits = Name.substr(Prefix.size());
    if (Digits.empty()) return AllowBare ? 0 : -1;
    if (Digits.size() > 9) return -1;
    long N = 0;
    for (char C : Digits) {
        if (C < '0' || C > '9') return -1;
        N = N * 10 + (C - '0');
    }
    return N;
}

// A path for a line of a batch file, in double quotes; "%" is doubled so
// that the command processor does not read it as a variable.
inline std::string BatchPath(const std::string& Path) {
    std::string Out = "\"";
    for (char C : Path) {
        if (C == '%') Out += '%';
        Out += C;
    }
    return Out + "\"";
}

}  // namespace uninstall
