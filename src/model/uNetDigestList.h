// The list of the net archives' digests that a build puts into "setup.1",
// so that the install checks every archive it downloads against what the
// distribution the user started says it must be, never against anything
// the server gives.
//
// The list is text, one line per net archive:
//     <40 hexadecimal digits of the archive's SHA-1 digest><two blanks><remote name>
// ended by CR LF (a bare LF is read too; the last line may lack its end).
// The remote name is the name under which the archive is fetched from its
// net location: the object's component name followed by ".1". Names compare
// without regard to case and appear once; an empty list has no lines. Plain
// C++: no <windows.h> here.
#pragma once
#include <string>
#include <vector>

// The list's name in "setup.1" and beside the install program.
extern const char* const NetDigestListName;

struct TNetDigestEntry {
    std::string RemoteName;
    std::string Digest;   // 40 upper-case hexadecimal digits
};

// The text of the list, the entries in their order.
std::string FormatNetDigestList(const std::vector<TNetDigestEntry>& Entries);

// Reads Text into Entries (digits made upper-case). A malformed line makes
// the whole list void: false, Entries empty, and Error telling the line's
// number and what is wrong with it.
bool ParseNetDigestList(const std::string& Text, std::vector<TNetDigestEntry>& Entries, std::string& Error);
