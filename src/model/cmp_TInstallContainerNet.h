// The download of a file-related object's archive from its net install
// location, and the check of the downloaded copy against the digests that
// the distribution supplies.
#pragma once
#include "Classes.h"

class TFileRelated;

// The digests of the distribution's net archives, one line per archive:
// "<remote name>=<40 hexadecimal digits of the SHA-1 digest of the archive>"
// (the remote name is the object's Name followed by ".1"; names and digits
// compare without regard to case). A downloaded archive without a line here,
// or with another digest, is refused. Created when the model module starts;
// filled from the list that the build put into "setup.1" and the loader took
// out beside this program (uNetDigestList.h), before the first download.
extern TStringList* NetArchiveDigests;
// Set once NetArchiveDigests holds the distribution's list.
extern bool NetArchiveDigestsRead;

// Reads the digest list NetDigestListName in Folder into NetArchiveDigests
// and sets NetArchiveDigestsRead. A missing list leaves NetArchiveDigests
// empty (so every download is refused) and answers False; a list that cannot
// be read or is damaged raises IEFileRelated and leaves the list unread.
bool ReadNetArchiveDigests(const String& Folder);

// The 40 upper-case hexadecimal digits of the SHA-1 digest of the file at
// Path; the stream error when it cannot be read.
String NetArchiveDigestOf(const String& Path);

// Deletes a local copy of a net archive that is not to be used or kept, and
// the empty file beside it (".tmp") that reserved its name in earlier runs.
void DiscardLocalCopy(const String& Path);

// Whether NetArchiveDigests holds a digest for RemoteName.
bool HasNetArchiveDigest(const String& RemoteName);
// Whether the file at Path has the digest that NetArchiveDigests gives for
// RemoteName.
bool NetArchiveMatchesDigest(const String& RemoteName, const String& Path);
