/*
 * Reads a setup program through a source of bytes, from the layout of the file down to the
 * contents of one entry. InspectSetupFile finds the end of the program image, looks for a record
 * behind it and tests the checksum before it accepts the record's offsets. ReadEntries walks an
 * archive's headers and passes each checked entry to the visitor, and InflateEntry unpacks an
 * entry using the positions in its header without testing them again. File positions are held in
 * 64 bits, so adding 32-bit values from the file does not wrap.
 */
#include "uSetupReader.h"

#include <zlib.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "routines_crypto.h"
#include "uZlibCodec.h"

namespace SetupReader {

namespace {

uint32_t U32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint16_t U16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

}  // namespace

bool ReadExactly(TSource& Source, int64_t Pos, void* Buffer, int32_t Count) {
    uint8_t* P = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const int32_t N = Source.ReadAt(Pos, P, Count);
        // A source may give fewer bytes than asked, so the loop goes on until Count is reached; a
        // result above the request would push P past the buffer and is refused as a failure.
        if (N <= 0 || N > Count) return false;
        Pos += N;
        P += N;
        Count -= N;
    }
    return true;
}

int64_t ImageEnd(TSource& File) {
    const int64_t Size = File.Size();
    uint8_t Dos[64];
    if (Size < 64 || !ReadExactly(File, 0, Dos, 64) || Dos[0] != 'M' || Dos[1] != 'Z') return -1;
    const int64_t Pe = U32(Dos + 60);
    uint8_t Head[24];
    if (Pe + 24 > Size || !ReadExactly(File, Pe, Head, 24) || std::memcmp(Head, "PE\0\0", 4) != 0) return -1;
    // Head starts with the 4-byte signature, so the section count at 2 of the COFF header is read
    // at 6, and the optional header's size at 20.
    const uint32_t Sections = U16(Head + 6);
    const int64_t Symbols = U32(Head + 12);
    const int64_t SymbolCount = U32(Head + 16);
    const uint32_t OptionalSize = U16(Head + 20);
    // A section header takes 40 bytes: with Pe 128, an optional header of 224 and 4 sections, the
    // headers end at 128 + 24 + 224 + 160 = 536.
    int64_t End = Pe + 24 + OptionalSize + 40 * int64_t(Sections);   // the headers
    if (End > Size) return -1;

    // The certificate table is the one data directory that is not mapped:
    // it stands in the file, after everything else.
    if (OptionalSize >= 2) {
        uint8_t Magic[2];
        if (!ReadExactly(File, Pe + 24, Magic, 2)) return -1;
        const uint32_t DirectoryAt = U16(Magic) == 0x20B ? 112 : 96;   // PE32+ or PE32
        // The certificate table is the fifth 8-byte directory, so an optional header too short for
        // five has none; in PE32 its entry lies at 96 + 32 = 128.
        if (OptionalSize >= DirectoryAt + 5 * 8) {
            uint8_t Cert[8];
            if (!ReadExactly(File, Pe + 24 + DirectoryAt + 4 * 8, Cert, 8)) return -1;
            if (U32(Cert + 4) != 0) End = std::max<int64_t>(End, int64_t(U32(Cert)) + U32(Cert + 4));
        }
    }
    for (uint32_t I = 0; I < Sections; ++I) {
        uint8_t S[40];
        if (!ReadExactly(File, Pe + 24 + OptionalSize + 40 * int64_t(I), S, 40)) return -1;
        const int64_t RawSize = U32(S + 16), RawAt = U32(S + 20);
        // A section without raw data takes no room in the file, so its position is not counted.
        if (RawSize != 0) End = std::max(End, RawAt + RawSize);
    }
    if (Symbols != 0) {
        // The symbol table, 18 bytes a symbol, and the string table behind
        // it, which begins with its own length.
        const int64_t Strings = Symbols + 18 * SymbolCount;
        uint8_t Length[4];
        End = std::max(End, Strings);
        if (Strings + 4 <= Size && ReadExactly(File, Strings, Length, 4)) End = std::max(End, Strings + U32(Length));
    }
    // This can lie past the file's end when a header claims more than is there; InspectSetupFile
    // then answers Damaged.
    return End;
}

bool ChecksumMatches(TSource& File) {
    const int64_t Size = File.Size();
    if (Size < SelfExtractLayout::ChecksumSize) return false;
    const int64_t Covered = Size - SelfExtractLayout::ChecksumSize;
    char Stored[SelfExtractLayout::ChecksumSize];
    if (!ReadExactly(File, Covered, Stored, SelfExtractLayout::ChecksumSize)) return false;
    TSHA0 Hash;
    uint8_t Buffer[16384];
    for (int64_t Pos = 0; Pos < Covered;) {
        const int32_t Want = int32_t(std::min<int64_t>(sizeof Buffer, Covered - Pos));
        if (!ReadExactly(File, Pos, Buffer, Want)) return false;
        Hash.Update(Buffer, size_t(Want));
        Pos += Want;
    }
    TSHA0Digest Digest;
    Hash.Final(Digest);
    static const char Hex[] = "0123456789ABCDEF";
    for (size_t I = 0; I < Digest.size(); ++I)
        if (Stored[2 * I] != Hex[Digest[I] >> 4] || Stored[2 * I + 1] != Hex[Digest[I] & 15]) return false;
    return true;
}

TSetupKind InspectSetupFile(TSource& File, TSelfExtractInfo& Info) {
    using namespace SelfExtractLayout;
    std::memset(&Info, 0, sizeof Info);
    const int64_t Size = File.Size();
    if (Size < 0) return TSetupKind::Damaged;
    const int64_t Program = ImageEnd(File);
    auto RecordAt = [&](int64_t Pos, const char* Signature) {
        TSelfExtractInfo R;
        return Pos >= 0 && Pos + RecordSize <= Size && ReadExactly(File, Pos, &R, RecordSize) &&
               std::memcmp(R.Signature, Signature, SignatureCompared) == 0;
    };
    // Negative for a file shorter than 96 bytes, which RecordAt refuses.
    const int64_t At = Size - TailSize;
    const bool SelfExtract = RecordAt(At, SelfExtracting);
    if (Program >= 0) {
        if (Size == Program) return TSetupKind::Plain;
        if (Size == Program + RecordSize && RecordAt(Program, NotSelfExtract)) return TSetupKind::Plain;
        // Something follows the program here, so it must be a full setup whose record does not
        // overlap the image.
        if (!SelfExtract || At < Program) return TSetupKind::Damaged;
    } else if (!SelfExtract) {
        return TSetupKind::Plain;
    }
    // The checksum covers the record too, so it comes before any offset is used. Info keeps the
    // record's values even if the range checks below answer Damaged.
    if (!ChecksumMatches(File) || !ReadExactly(File, At, &Info, RecordSize)) return TSetupKind::Damaged;
    // "setup.1" lies between the program and the record, "files.1", when
    // there is one, behind it.
    const int64_t SetupStart = Info.SetupStart, SetupEnd = Info.SetupEnd;
    const int64_t FilesStart = Info.FilesStart, FilesEnd = Info.FilesEnd;
    // End offsets name the last byte, so SetupEnd must stay below At, and equal start and end mean
    // one byte.
    const bool SetupInside = SetupStart >= std::max<int64_t>(Program, 0) && SetupStart <= SetupEnd && SetupEnd < At;
    const bool FilesInside = (FilesStart == 0 && FilesEnd == 0) ||
                             (FilesStart > SetupEnd && FilesStart <= FilesEnd && FilesEnd < At);
    return SetupInside && FilesInside ? TSetupKind::SelfExtracting : TSetupKind::Damaged;
}

const char* ErrorText(TError Error) {
    switch (Error) {
    case TError::None: return "no error";
    case TError::Read: return "the archive cannot be read";
    case TError::Prefix: return "the archive is too short to hold its entry count";
    case TError::Spanned: return "the archive is spread over volumes";
    case TError::Count: return "the archive counts more entries than it has room for";
    case TError::HeaderOutside: return "its header lies outside the archive";
    case TError::DataOutside: return "its data lies outside the archive";
    case TError::BadName: return "its name is not the name of a file";
    case TError::BadSize: return "its stored size is negative";
    case TError::Data: return "its compressed data is damaged";
    case TError::TooLong: return "its data gives more bytes than its stored size";
    case TError::TooShort: return "its data ends before its stored size";
    case TError::Write: return "it cannot be written";
    case TError::Stopped: return "the reading was stopped";
    }
    return "unknown error";
}

TError ReadEntries(TSource& Source, int64_t Start, int64_t End, TEntryVisitor* Visitor, TEntry& Entry,
                   int32_t& Count) {
    using namespace ArchiveLayout;
    std::memset(&Entry, 0, sizeof Entry);
    Count = 0;
    uint8_t Prefix[PrefixSize];
    if (Start < 0 || End - Start < PrefixSize) return TError::Prefix;
    if (!ReadExactly(Source, Start, Prefix, PrefixSize)) return TError::Read;
    bool Spanned = false;
    DecodePrefix(Prefix, Count, Spanned);
    if (Spanned) return TError::Spanned;
    if (Count < 0) Count = 0;   // none, as for a count of 0
    // Dividing the room avoids overflow from a large count: 1000 bytes hold (1000 - 5) / 176 = 5
    // headers, so a count of 6 is refused.
    if (Count > (End - Start - PrefixSize) / HeaderSize) return TError::Count;
    int64_t At = Start + PrefixSize;
    for (int32_t I = 0; I < Count; ++I) {
        // Cleared each round, so a header out of range is not reported under the previous entry's
        // name.
        std::memset(&Entry, 0, sizeof Entry);
        if (At < Start || At + HeaderSize > End) return TError::HeaderOutside;
        if (!ReadExactly(Source, At, &Entry.Header, HeaderSize)) return TError::Read;
        const TFileHeaderRec& H = Entry.Header;
        const size_t Length = H.FileName[0] < MaxFileNameLength ? H.FileName[0] : MaxFileNameLength;
        std::memcpy(Entry.Name, H.FileName + 1, Length);
        Entry.Name[Length] = 0;
        if (H.StartDisk != 0 || H.EndDisk != 0) return TError::Spanned;
        if (!EntryFileName(Entry.Name, Length, Entry.FileName)) return TError::BadName;
        if (H.FileSize < 0) return TError::BadSize;
        if (H.DataStart < 0 || H.DataEnd < H.DataStart || Start + H.DataEnd >= End) return TError::DataOutside;
        if (Visitor && !Visitor->Visit(Entry)) return TError::Stopped;
        // NextHeader is tested at the top of the next round, so the last entry's value is not
        // used; Count bounds the loop even if headers point backwards.
        At = Start + int64_t(H.NextHeader);
    }
    return TError::None;
}

TError InflateEntry(TSource& Source, int64_t Start, const TEntry& Entry, TSink& Sink) {
    const TFileHeaderRec& H = Entry.Header;
    z_stream Z;
    std::memset(&Z, 0, sizeof Z);
    if (inflateInit(&Z) != Z_OK) return TError::Data;
    // Releases the zlib state on each of the returns below.
    struct TEnd {
        z_stream* Z;
        ~TEnd() { inflateEnd(Z); }
    } EndStream{&Z};

    // Shared by all calls, so a sink must not start another InflateEntry while this one runs.
    static uint8_t In[ZlibCodec::InflateInBufferSize];   // one thread reads
    uint8_t Out[ZlibCodec::InflateBlockSize];
    int64_t Pos = Start + H.DataStart;
    const int64_t Last = Start + H.DataEnd;
    int64_t Written = 0;
    for (;;) {
        if (Z.avail_in == 0) {
            if (Pos > Last) return TError::TooShort;   // the data ends inside the stream
            const int32_t Want = int32_t(std::min<int64_t>(ZlibCodec::InflateInBufferSize, Last - Pos + 1));
            if (!ReadExactly(Source, Pos, In, Want)) return TError::Read;
            Pos += Want;
            Z.next_in = In;
            Z.avail_in = uInt(Want);
        }
        Z.next_out = Out;
        Z.avail_out = sizeof Out;
        const int R = inflate(&Z, Z_NO_FLUSH);
        if (R < 0 || R == Z_NEED_DICT) return TError::Data;
        const int32_t N = int32_t(sizeof Out - Z.avail_out);
        // Tested before the write, so excess bytes do not reach the sink: with a size of 100 and
        // 90 written, a block of 20 is TooLong.
        if (N > int64_t(H.FileSize) - Written) return TError::TooLong;
        if (N > 0 && !Sink.Write(Out, N)) return TError::Write;
        Written += N;
        if (R == Z_STREAM_END) return Written == H.FileSize ? TError::None : TError::TooShort;
    }
}

bool DosDateTime(double FileDate, uint16_t& Date, uint16_t& Time) {
    if (!std::isfinite(FileDate) || FileDate < 0 || FileDate > 100000) return false;
    double WholeDays = std::floor(FileDate);
    // Seconds of the day, to the second; a day's last half second carries on.
    int64_t Seconds = std::llround((FileDate - WholeDays) * 86400.0);
    int64_t Days = int64_t(WholeDays);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86399.9136 seconds, rounded to
    // 86400, which is midnight of the next day.
    if (Seconds >= 86400) {
        Seconds -= 86400;
        ++Days;
    }
    // Days since 1 March of year 0 of the proleptic Gregorian calendar, on
    // which 30 December 1899 is day 693899.
    const int64_t Z = Days + 693899;
    const int64_t Era = Z / 146097;
    const int64_t Doe = Z - Era * 146097;
    // Years start in March so that the leap day comes last; the divisions take out the leap days
    // before dividing by 365. For FileDate 36526, Z is 730425, Era 4, Doe 146037, Yoe 399, Doy 306
    // and Mp 10, which gives 1 January 2000.
    const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const int64_t Mp = (5 * Doy + 2) / 153;
    const int64_t Day = Doy - (153 * Mp + 2) / 5 + 1;
    const int64_t Month = Mp < 10 ? Mp + 3 : Mp - 9;
    const int64_t Year = Yoe + Era * 400 + (Month <= 2 ? 1 : 0);
    if (Year < 1980 || Year > 2107) return false;
    Date = uint16_t((Year - 1980) << 9 | Month << 5 | Day);
    // Seconds are halved to fit 5 bits: 12:30:45 stores 22, which reads back as 44.
    Time = uint16_t((Seconds / 3600) << 11 | (Seconds / 60 % 60) << 5 | (Seconds % 60) / 2);
    return true;
}

}  // namespace SetupReader
