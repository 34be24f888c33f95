// The download of a file-related object's archive from its net install
// location, and the check of the downloaded copy against the digests that
// the distribution supplies.
#pragma once
#include "Classes.h"

class TFileRelated;

// The digests of the distribution's net archives, one line per archive:
// "<remote name>=<40 hexadecimal digits of the SHA-1 digest of the archive>"
// (the remote name is the object's Name followed by ".1"; names and digits
// compare without regard to case). Filled by whoever reads the
// distribution's integrity data; a downloaded archive without a line here,
// or with another digest, is refused. Created when the model module starts.
extern TStringList* NetArchiveDigests;

// Whether the file at Path has the digest that NetArchiveDigests gives for
// RemoteName.
bool NetArchiveMatchesDigest(const String& RemoteName, const String& Path);
