// The reading path of the loader program, in plain C++ over a source of
// bytes: what the loader's own file is (a bare loader, the plain loader of
// a disk set, or a self-extracting setup with its record and checksum), the
// entries of a single-file archive, and the inflation of one entry into a
// sink. No exceptions: every routine answers with a result code, so the
// loader can keep Win32 and these routines apart. Nor the standard
// library's strings and containers, which would bring their exceptions into
// the loader: the entries are handed to a visitor one by one.
#pragma once
#include <cstdint>
#include "uArchiveLayout.h"
#include "uSelfExtractLayout.h"

namespace SetupReader {

// Random-access input. The interfaces here are never deleted through
// (their destructors are protected), so they cost no deleting destructor.
class TSource {
public:
    // The size in bytes; negative when it cannot be told.
    virtual int64_t Size() = 0;
    // Reads up to Count bytes at Pos: the bytes read, 0 at the end,
    // negative on a failure.
    virtual int32_t ReadAt(int64_t Pos, void* Buffer, int32_t Count) = 0;

protected:
    ~TSource() = default;
};

// Output of one entry.
class TSink {
public:
    // False when the bytes could not all be written.
    virtual bool Write(const void* Data, int32_t Count) = 0;

protected:
    ~TSink() = default;
};

// Reads exactly Count bytes at Pos.
bool ReadExactly(TSource& Source, int64_t Pos, void* Buffer, int32_t Count);

// Where the bytes of a Windows program image end in its file: its sections,
// its symbol table and its certificate table. -1 when the file does not
// begin with such an image.
int64_t ImageEnd(TSource& File);

// Whether the last 40 bytes of the file are the 40 upper-case hexadecimal
// digits of the SHA-0 digest of every byte before them.
bool ChecksumMatches(TSource& File);

enum class TSetupKind {
    Plain,            // no archive inside: "setup.1" stands beside the file
    SelfExtracting,   // the record and the checksum are sound; Info tells where "setup.1" lies
    Damaged,          // more than the program, but no sound self-extracting setup
};

// What the loader's own file is. Behind the program image there may be
// nothing (the loader as the kit ships it), a plain record alone (the
// loader of a disk set), or a self-extracting setup: "setup.1", "files.1",
// the record and the checksum. Any other tail, a checksum that does not
// match, or a record that points outside the file, is a damaged setup.
// A file without a recognisable program image is a self-extracting setup
// when its record says so, and plain otherwise.
TSetupKind InspectSetupFile(TSource& File, TSelfExtractInfo& Info);

enum class TError {
    None,
    Read,            // the source could not be read
    Prefix,          // no room for the archive's prefix
    Spanned,         // an archive of volumes: not read here
    Count,           // more entries than the archive has room for
    HeaderOutside,   // a header lies outside the archive
    DataOutside,     // an entry's data lies outside the archive
    BadName,         // an entry's name is no file name (ArchiveLayout::EntryFileName)
    BadSize,         // a negative stored size
    Data,            // the entry's data is not a sound zlib stream
    TooLong,         // the stream inflates past the stored size
    TooShort,        // the data or the stream ends before the stored size
    Write,           // the sink refused the bytes
    Stopped,         // the visitor stopped the reading
};

// An English phrase for a failure, to follow the entry's name.
const char* ErrorText(TError Error);

struct TEntry {
    TFileHeaderRec Header;
    char Name[ArchiveLayout::MaxFileNameLength + 1];       // as stored
    char FileName[ArchiveLayout::MaxFileNameLength + 1];   // the name it is written under
};

class TEntryVisitor {
public:
    // False stops the reading.
    virtual bool Visit(const TEntry& Entry) = 0;

protected:
    ~TEntryVisitor() = default;
};

// Reads the entries of the archive that occupies [Start, End) of Source in
// archive order, checks each one's name and data range, and hands it to
// Visitor (when given). Entry is left holding the entry last read: on a
// failure, the one at fault (with an empty name when the failure lies
// before the first header). Count receives the number of entries.
TError ReadEntries(TSource& Source, int64_t Start, int64_t End, TEntryVisitor* Visitor, TEntry& Entry,
                   int32_t& Count);

// Inflates one entry of the archive that starts at Start into Sink. The
// sink never receives more than the stored size; a stream that would give
// more is TooLong, one that gives less or stops early is TooShort.
TError InflateEntry(TSource& Source, int64_t Start, const TEntry& Entry, TSink& Sink);

// The DOS date and time (local time, 2-second steps) of an archive date:
// days since 30 December 1899 and the fraction of the day. False outside
// 1980 to 2107, which the DOS form cannot hold.
bool DosDateTime(double FileDate, uint16_t& Date, uint16_t& Time);

}  // namespace SetupReader
