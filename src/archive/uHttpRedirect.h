// Where an HTTP redirection leads: the URL of a server's "Location" header
// read and resolved against the address of the request that got it, so that
// a net install location can follow redirections itself and count them.
// Plain C++: no <windows.h> here.
#pragma once
#include <string>

// The most redirections that one download follows, as browsers do; the
// answer after them must be the file.
inline constexpr int MaxHttpRedirects = 20;

// One HTTP or HTTPS address.
struct THttpAddress {
    bool Secure = false;   // https
    std::string Host;      // the server's name or address (an IPv6 address in its brackets)
    unsigned Port = 0;     // 0: the scheme's own port
    std::string Path;      // the path, beginning with "/", with its query; never a fragment
};

// The port that Address reaches: its own, else 443 for https and 80 for http.
unsigned EffectivePort(const THttpAddress& Address);

// Whether two addresses are on one server: the same scheme, host (without
// regard to case) and effective port.
bool SameServer(const THttpAddress& A, const THttpAddress& B);

// Resolves the value of a "Location" header against Base, the address of
// the request that was answered with it: an absolute http or https URL, one
// that begins with "//", an absolute path, a relative path or a query. The
// fragment is dropped, "." and ".." segments are taken out, and a user name
// and password before the host are ignored. False, with Out untouched, for
// a value that names no HTTP address: blank, another scheme, no host, a bad
// port, or a control character anywhere in it.
bool ResolveRedirect(const THttpAddress& Base, const std::string& Location, THttpAddress& Out);
