// The resolution of a redirection's "Location" against the address that
// was asked for.
#include "uHttpRedirect.h"

#include <vector>

namespace {

// Changes only the ASCII letters, whatever the locale, so host names and schemes compare the same
// on every system.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

std::string LowerText(const std::string& S) {
    std::string L = S;
    for (char& C : L) C = Lower(C);
    return L;
}

// Plain range tests accept a char of either sign, where isalpha needs its argument in the unsigned
// char range.
bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHex(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

// A tab needs no case here: ResolveRedirect refuses control characters before it trims blanks.
bool IsBlank(char C) { return C == ' '; }

// The scheme before the first ":" of a reference, lower case; empty when
// the reference has none (a ":" after a "/", "?" or "#" belongs to the path).
std::string SchemeOf(const std::string& Ref) {
    // A scheme starts with a letter, so "//host/x", "/x" and "?q" leave here at once.
    if (Ref.empty() || !IsAlpha(Ref[0])) return std::string();
    for (size_t I = 1; I < Ref.size(); ++I) {
        const char C = Ref[I];
        // A host written without its scheme looks like one too: "localhost:8080/x" gives
        // "localhost", which ResolveRedirect then refuses.
        if (C == ':') return LowerText(Ref.substr(0, I));
        if (!IsAlpha(C) && !IsDigit(C) && C != '+' && C != '-' && C != '.') return std::string();
    }
    return std::string();
}

bool IsHostCharacter(char C) {
    return IsAlpha(C) || IsDigit(C) || C == '-' || C == '.' || C == '_' || C == '~' || C == '%';
}

// Reads "[user[:password]@]host[:port]" into Out's host and port.
bool ReadAuthority(const std::string& Authority, THttpAddress& Out) {
    // The last "@" ends the user part, so a password may itself hold one: "u:p@q@host" gives
    // "host".
    const size_t At = Authority.rfind('@');
    const std::string HostPort = At == std::string::npos ? Authority : Authority.substr(At + 1);
    std::string Host, Port;
    bool HasPort = false;
    // A bracketed IPv6 address holds colons of its own, so the port is looked for only after the
    // "]".
    if (!HostPort.empty() && HostPort[0] == '[') {
        const size_t Close = HostPort.find(']');
        // "[]" has its "]" at index 1 and is refused as an empty address.
        if (Close == std::string::npos || Close < 2) return false;
        for (size_t I = 1; I < Close; ++I)
            if (!IsHex(HostPort[I]) && HostPort[I] != ':' && HostPort[I] != '.') return false;
        Host = HostPort.substr(0, Close + 1);
        const std::string Rest = HostPort.substr(Close + 1);
        if (!Rest.empty()) {
            if (Rest[0] != ':') return false;
            HasPort = true;
            Port = Rest.substr(1);
        }
    } else {
        // A second colon falls into the port and fails the digit test: "a:1:2" gives the port
        // "1:2".
        const size_t Colon = HostPort.find(':');
        Host = HostPort.substr(0, Colon);
        if (Colon != std::string::npos) {
            HasPort = true;
            Port = HostPort.substr(Colon + 1);
        }
        for (char C : Host)
            if (!IsHostCharacter(C)) return false;
    }
    if (Host.empty()) return false;
    unsigned Value = 0;
    // "host:" with nothing after the colon leaves Value at 0, the scheme's own port.
    if (HasPort && !Port.empty()) {
        // Five digits reach 99999 at most, so Value cannot overflow before the range test.
        if (Port.size() > 5) return false;
        for (char C : Port) {
            if (!IsDigit(C)) return false;
            Value = Value * 10 + static_cast<unsigned>(C - '0');
        }
        // An explicit port 0 must fail, because 0 in THttpAddress means that no port was given.
        if (Value == 0 || Value > 65535) return false;
    }
    Out.Host = Host;
    Out.Port = Value;
    return true;
}

// The path with its "." and ".." segments taken out; it begins with "/".
std::string WithoutDotSegments(const std::string& Path) {
    // Works as a stack: "/a/b/../c" pushes a and b, pops b, pushes c and gives "/a/c". A ".." with
    // nothing left to pop is ignored, so the path cannot climb above the root.
    std::vector<std::string> Segments;
    size_t Start = Path.empty() || Path[0] != '/' ? 0 : 1;
    for (;;) {
        const size_t Slash = Path.find('/', Start);
        const bool Last = Slash == std::string::npos;
        const std::string S = Path.substr(Start, Last ? std::string::npos : Slash - Start);
        if (S == "." || S == "..") {
            if (S == ".." && !Segments.empty()) Segments.pop_back();
            // A closing dot segment names a folder; the empty segment keeps its slash, so
            // "/a/b/.." gives "/a/" and not "/a".
            if (Last) Segments.push_back(std::string());
        } else {
            Segments.push_back(S);
        }
        if (Last) break;
        Start = Slash + 1;
    }
    std::string Out;
    for (const std::string& S : Segments) Out += "/" + S;
    return Out.empty() ? std::string("/") : Out;
}

// A path with its query: the path part made clean, the query kept as it is.
std::string CleanPath(const std::string& PathAndQuery) {
    // The query is cut off first, since dots and slashes in it are data: "/a/../b?x=/../y" becomes
    // "/b?x=/../y".
    const size_t Q = PathAndQuery.find('?');
    const std::string Path = PathAndQuery.substr(0, Q);
    const std::string Query = Q == std::string::npos ? std::string() : PathAndQuery.substr(Q);
    return WithoutDotSegments(Path.empty() ? std::string("/") : Path) + Query;
}

}  // namespace

unsigned EffectivePort(const THttpAddress& Address) {
    if (Address.Port != 0) return Address.Port;
    return Address.Secure ? 443 : 80;
}

bool SameServer(const THttpAddress& A, const THttpAddress& B) {
    // With effective ports, an https address with Port 0 equals one with Port 443.
    return A.Secure == B.Secure && LowerText(A.Host) == LowerText(B.Host) && EffectivePort(A) == EffectivePort(B);
}

bool ResolveRedirect(const THttpAddress& Base, const std::string& Location, THttpAddress& Out) {
    for (char C : Location) {
        // Without the cast, a byte above 0x7F would be negative where char is signed and would
        // count as a control character.
        const unsigned char U = static_cast<unsigned char>(C);
        if (U < 0x20 || U == 0x7F) return false;
    }
    // Without its fragment and the blanks around what is left.
    const std::string Whole = Location.substr(0, Location.find('#'));
    size_t First = 0, End = Whole.size();
    while (First < End && IsBlank(Whole[First])) ++First;
    while (End > First && IsBlank(Whole[End - 1])) --End;
    const std::string Ref = Whole.substr(First, End - First);
    if (Ref.empty()) return false;

    // Whatever the reference leaves out (scheme, host, port) stays as in Base. Out is assigned
    // only at the end, so it may even be the same object as Base.
    THttpAddress Target = Base;
    std::string Rest = Ref;
    const std::string Scheme = SchemeOf(Ref);
    if (!Scheme.empty()) {
        if (Scheme != "http" && Scheme != "https") return false;
        Target.Secure = Scheme == "https";
        Rest = Ref.substr(Scheme.size() + 1);
        // "http:x" without the slashes is refused, not read as a relative path.
        if (Rest.compare(0, 2, "//") != 0) return false;
    }
    if (Rest.compare(0, 2, "//") == 0) {
        // For "//h:81/x" PathStart is 6, so the authority is the 4 characters "h:81".
        // ReadAuthority sets host and port together, so a port of Base never carries over to the
        // new host.
        const size_t PathStart = Rest.find_first_of("/?", 2);
        if (!ReadAuthority(Rest.substr(2, PathStart == std::string::npos ? std::string::npos : PathStart - 2), Target))
            return false;
        const std::string Path = PathStart == std::string::npos ? std::string() : Rest.substr(PathStart);
        Target.Path = CleanPath(!Path.empty() && Path[0] == '?' ? "/" + Path : Path);
    } else if (Rest[0] == '/') {
        Target.Path = CleanPath(Rest);
    } else {
        // The base query goes first, or a slash inside it would be taken for the end of the folder
        // below.
        const std::string BasePath = Base.Path.substr(0, Base.Path.find('?'));
        if (Rest[0] == '?') {
            // A bare query keeps the last path segment: "/a/b?x" with "?y" gives "/a/b?y".
            Target.Path = CleanPath((BasePath.empty() ? std::string("/") : BasePath) + Rest);
        } else {
            // A relative path replaces what follows the last slash: "/a/b" with "c" gives "/a/c",
            // and with "../c" gives "/c".
            const size_t Slash = BasePath.rfind('/');
            const std::string Folder = Slash == std::string::npos ? std::string("/") : BasePath.substr(0, Slash + 1);
            Target.Path = CleanPath(Folder + Rest);
        }
    }
    Out = Target;
    return true;
}
