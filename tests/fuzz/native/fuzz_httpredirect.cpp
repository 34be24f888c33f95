// Fuzz target: the resolution of a redirection's "Location" header, which a
// server sends. What must hold for every input:
//  - a refusal leaves the address untouched;
//  - a resolved address has a host without delimiters or blanks, a port of
//    at most 65535, and a path that begins with "/" and holds no fragment,
//    no control character and no "." or ".." segment before its query;
//  - the resolved address, written as an absolute URL and resolved again,
//    is the same address.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "uHttpRedirect.h"

namespace {

[[noreturn]] void Broken(const char* What) {
    std::fprintf(stderr, "invariant broken: %s\n", What);
    std::abort();
}

bool Same(const THttpAddress& A, const THttpAddress& B) {
    return A.Secure == B.Secure && A.Host == B.Host && A.Port == B.Port && A.Path == B.Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Location(reinterpret_cast<const char*>(Data), Size);
    THttpAddress Base;
    Base.Host = "base.test";
    Base.Path = "/files/setup/Directory.1?x=1";
    THttpAddress Out;
    Out.Host = "untouched";
    if (!ResolveRedirect(Base, Location, Out)) {
        if (Out.Host != "untouched" || !Out.Path.empty() || Out.Port != 0 || Out.Secure) Broken("a refusal changed the address");
        return 0;
    }
    if (Out.Host.empty()) Broken("no host");
    for (char C : Out.Host)
        if (C == '/' || C == '?' || C == '#' || C == '@' || static_cast<unsigned char>(C) <= 0x20) Broken("a host with a delimiter");
    if (Out.Port > 65535) Broken("a port too large");
    if (Out.Path.empty() || Out.Path[0] != '/') Broken("a path without its slash");
    for (char C : Out.Path)
        if (C == '#' || static_cast<unsigned char>(C) < 0x20 || C == 0x7F) Broken("a fragment or control character in the path");
    const std::string PathOnly = Out.Path.substr(0, Out.Path.find('?'));
    const std::string Ends = PathOnly + "/";
    if (Ends.find("/./") != std::string::npos || Ends.find("/../") != std::string::npos) Broken("a dot segment left");
    const std::string Url = std::string(Out.Secure ? "https://" : "http://") + Out.Host +
                            (Out.Port ? ":" + std::to_string(Out.Port) : std::string()) + Out.Path;
    THttpAddress Again;
    if (!ResolveRedirect(Base, Url, Again)) Broken("the resolved address is refused");
    if (!Same(Again, Out)) Broken("the resolved address resolves elsewhere");
    return 0;
}
