// The kit's archive component: writes archives of zlib-compressed files,
// lists and extracts them (also across disk volumes and from inside a larger
// file), copies a finished archive onto numbered volumes and copies single
// files unchanged.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "Streams.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "cmp_TVersion.h"
#include "exceptions_Harnwell.h"
#include "uArchiveLayout.h"
#include "uDeflateAhead.h"
#include "uFileStamp.h"

namespace ZlibCodec {
class TDeflater;
class TInflater;
}

KIT_ENUM(TCompressionLevel, colNone, colFastest, colDefault, colMax)
KIT_ENUM(TlzhCommand, lzcOverwrite, lzcOnlyAdd)

// Progress and statistics of an archive operation, handed to every event.
struct TlzhFileStats {
    uint8_t FilePercent = 0;      // percent of the current entry done
    int32_t FileBytesDone = 0;    // bytes of the current entry done
    String FileName;              // the current entry's name (plain copy: the source path)
    int32_t CompressedSize = 0;   // compressed size of the current entry
    uint8_t Ratio = 0;            // CompressedSize as a percentage of FileSize
    int32_t FileSize = 0;         // uncompressed size of the current entry
    TFileHeaderRec Header{};      // copy of the current entry's header
    bool Done = false;            // the current entry is finished
    uint8_t TotalPercent = 0;     // percent of the whole operation done
    int32_t TotalBytesDone = 0;   // bytes of the whole operation done
    int32_t TotalCompressed = 0;  // compressed bytes of all entries
    uint8_t TotalRatio = 0;       // TotalCompressed as a percentage of TotalSize
    int32_t TotalSize = 0;        // uncompressed bytes of all entries of the archive
};

// One entry of an archive in memory.
class TFileHeader : public TObject {
public:
    TFileHeader();

    bool FromArchive = false;   // read from an archive (else made from a source file)
    TFileHeaderRec Rec;         // the 176-byte header record

    String FileName() const { return ArchiveLayout::HeaderFileName(Rec); }
    void SetFileName(const String& S) { ArchiveLayout::SetHeaderFileName(Rec, S); }
    String Version() const { return ArchiveLayout::HeaderVersion(Rec); }
    void SetVersion(const String& S) { ArchiveLayout::SetHeaderVersion(Rec, S); }

    bool IsValid() const;
    // Fills a new header from a file-list entry (path = first ";" item).
    void SetFromFile(const String& Entry);
    // The same, handing the source over opened for reading (sharing
    // allowed) and positioned at its first byte; the caller closes it.
    void SetFromFile(const String& Entry, THandle& Source);
    // The same from what is known of the file already: its DOS date-time
    // (-1 when it has none), its size and whether it begins with "MZ".
    void SetFromFacts(const String& Entry, int32_t Age, int64_t Size, bool Image);
    void ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream);
    // Starts the statistics of this entry; the Total fields stay as they are.
    void ToFileStats(TlzhFileStats& Stats) const;

private:
    void SetFromFile(const String& Entry, THandle& Source, bool KeepOpen);
    void SetFacts(int32_t Age, int64_t Size, bool Image);
};

// The entries of one archive, in archive order; owns its headers.
class TFileHeaders : public TObject {
public:
    TFileHeaders() = default;
    ~TFileHeaders() override;

    bool Spanned = false;

    int Count() const { return static_cast<int>(FList.size()); }
    TFileHeader* GetFileHeaders(int Index) const;
    // Takes the header over; an invalid one is freed and refused.
    void Add(TFileHeader* Header);
    void Clear();
    void AddFromStrings(TStrings* List, bool Keep);
    int IndexOf(const String& Entry) const;
    void ComputeTotals(TlzhFileStats& Stats) const;
    void ResetStats(TlzhFileStats& Stats) const;
    // The same for reading the archive: the totals are summed once after
    // the list changed (entries are added, never resized, outside a build).
    void ResetReadStats(TlzhFileStats& Stats) const;
    // Forgets the name index and the totals: the headers are read afresh.
    void Reread() {
        FIndexed = false;
        FTotalsKnown = false;
    }
    void LoadFromStream(TStream& Stream, int32_t Start);
    void SaveToStream(TStream& Stream);

private:
    std::vector<TFileHeader*> FList;
    // The first entry of each name (upper case), made when IndexOf first
    // needs it after the list changed; a found entry is checked against the
    // name it was asked for.
    mutable std::unordered_map<String, int> FIndex;
    mutable bool FIndexed = false;
    mutable bool FTotalsKnown = false;
    mutable TlzhFileStats FTotals;
    int Search(const String& Name) const;
};

class THnwlCompress;
using TlzhFileStatsEvent = std::function<void(THnwlCompress* HnwlCompress, const TlzhFileStats& FileStats)>;
using TlzhNewDiskEvent = std::function<void(THnwlCompress* HnwlCompress, int DiskNumber, String& Path)>;

class THnwlCompress : public TComponent {
    KIT_CLASS(THnwlCompress, TComponent)
public:
    explicit THnwlCompress(TComponent* AOwner);
    ~THnwlCompress() override;

    // --- published
    bool GetAbort() const { return FAbort; }
    void SetAbort(bool Value) { FAbort = Value; }
    const String& GetCompressedFile() const { return FCompressedFile; }
    void SetCompressedFile(const String& Value);
    TCompressionLevel GetCompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(TCompressionLevel Value) { FCompressionLevel = Value; }
    const String& GetExtractDirectory() const { return FExtractDirectory; }
    void SetExtractDirectory(const String& Value) { FExtractDirectory = Value; }
    TStrings* GetFilesToProcess() const { return FFilesToProcess; }
    // Drops the blank entries of Value itself, then copies it.
    void SetFilesToProcess(TStrings* Value);
    int32_t GetOffset() const { return FOffset; }
    void SetOffset(int32_t Value) { FOffset = Value; }
    TOverwriteType GetOverwrite() const { return FOverwrite; }
    void SetOverwrite(TOverwriteType Value) { FOverwrite = Value; }

    TNotifyEvent OnAborted;
    TlzhFileStatsEvent OnAfterAdding;
    TlzhFileStatsEvent OnBeforeAdding;
    TlzhFileStatsEvent OnAfterExtracting;   // kept for the stored form; never fired
    TlzhFileStatsEvent OnBeforeExtracting;
    TNotifyEvent OnFullDisk;
    TlzhFileStatsEvent OnListing;
    TlzhNewDiskEvent OnNewDisk;
    TlzhFileStatsEvent OnReplace;
    TlzhFileStatsEvent OnStatus;

    // --- public
    String TargetFileName;        // name (file-name part) for the entry being extracted
    // Set by a caller that knows no file is under that name in the folder
    // (it made the folder and wrote nothing of that name there): the entry
    // is then written under that name at once, since there is no file to
    // keep (should one be found there after all, it is kept until the entry
    // is whole, as any other target). Cleared, as TargetFileName, once the
    // entry is done.
    bool TargetKnownAbsent = false;
    bool SkipFile = false;        // set by a handler: the current entry is not written
    TStream* DestFile = nullptr;  // output of the running operation, else nullptr

    void ReadHeaders();
    int GetFileCount();
    void GetFileStats(int Index, TlzhFileStats& Stats);
    int GetIndexFromID(int ID);
    void List();
    void Compress(TlzhCommand Command, int ID);
    void Extract();
    void SplitToDisks(const String& DestDir, const String& VolumeName);
    void CopyUncompressed(const String& Source, const String& Dest);
    // Opens volume Volume of the archive set that FileName names (asking
    // OnNewDisk for a missing one); FileName then names the volume opened.
    void OpenVolume(std::unique_ptr<TFileStream>& Stream, int Volume, uint32_t Mode, String& FileName);

    // Called when a write of extracted or copied data came up short.
    virtual void DoFullDisk();

    // The file name under which the entry Entry of the archive Archive is
    // written when it is to be called Name: its part after the last '\\',
    // '/' or ':' without trailing dots and blanks. A name that leaves no file
    // inside the folder (empty, "." or "..", a device name such as "CON" or
    // "NUL.txt") raises EHnwlCompress naming the entry; with WholeName, so
    // does a Name that holds a separator or a drive at all.
    static String TargetName(const String& Name, const String& Entry, const String& Archive, bool WholeName = false);

    // While held (an install stage over this component's archive), Extract
    // keeps a single-file archive open from one entry to the next instead
    // of opening it for every entry. The open archive serves the next entry
    // only while the file of that name still has the size and last write
    // it had and no archive operation of the program has run since; any
    // other operation of this component, another archive, a spanned set or
    // the end of the hold closes it. It is opened for reading with reading
    // and writing shared, as every entry's opening is.
    // While held (a build stage adding one file per call), Compress likewise
    // keeps an archive that it appended to open for the next call that
    // appends to it, under the same conditions: the file of that name still
    // has the size and last write that this component left, and no archive
    // operation of the program has run since. It is kept open for reading
    // and writing with both shared, as every appending opening is, so the
    // file cannot be deleted or replaced meanwhile.
    void HoldArchive(bool Hold);
    bool ArchiveHeld() const { return FHold; }
    // Closes an archive kept open by the hold (the hold stays): for a
    // caller about to delete or replace an archive file.
    void CloseHeldArchive() { DropHeldArchive(); }

    // While a build runs: the files that it will add next, one per call of
    // Compress and in this order (their source paths as the entries name
    // them), in place of what is left of an earlier plan. With more than one
    // thread for the build (BuildThreads), worker threads read and deflate
    // them ahead, and Compress writes each one that its worker read as the
    // file still is: the same bytes, and the same events at the same points,
    // on this thread, as when it deflates the file itself. Any other entry
    // it adds as ever.
    void DeflateAhead(const std::vector<String>& Sources);
    // The plan ends; its workers are gone when this returns.
    void EndDeflateAhead();
    bool DeflatingAhead() const { return FAhead != nullptr; }
    // The threads that deflate during a build: the number that the
    // environment variable HARNWELL_BUILD_THREADS holds (1 deflates on this
    // thread alone), else one per core.
    static int BuildThreads();
    // For tests: runs on the worker after each read of a source read ahead,
    // with its path and the bytes read so far; what it raises is that
    // entry's failure. Set only while no build runs.
    static std::function<void(const String& Path, int64_t Read)> AheadReadHook;

private:
    enum TLastOperation { loNone, loAdding, loExtracting };

    // The archive file this component wrote last, as it left it. While a
    // file of that full name still has that size and last write, and no
    // archive component of the program has written anything since, the
    // header list in memory is that archive's header block as a reader
    // would load it.
    struct TWrittenArchive {
        bool Valid = false;
        String Name;
        TFileStamp Stamp;
        uint64_t Writes = 0;
        // Of the list as it was left: the headers before FirstNew are marked
        // as read from the archive, and the sums of all CompressedSize and
        // FileSize fields (as TFileHeaders.ComputeTotals gives them), so
        // that the next addition need not walk the whole list.
        int FirstNew = 0;
        int32_t TotalCompressed = 0;
        int32_t TotalSize = 0;
    };

    bool HeadersAreArchive(uint64_t Writes, THandle Archive) const;
    bool HeldArchiveUnchanged() const;
    bool AddHeldServes(uint64_t Writes) const;
    void DropHeldArchive();
    void AddStatus();
    void BeginEntry();
    void EndEntry();
    void CompressEntry(TStream& Source);
    // The entry that a worker read and deflated ahead, written as
    // CompressEntry writes it.
    void WriteAheadEntry(ZlibCodec::TDeflateAhead::TTaken& Entry);
    void InflateEntry();
    [[noreturn]] void RaiseSizeMismatch() const;
    int32_t CopyChunk(TStream& Source, std::unique_ptr<TFileStream>& Volume, String& DestDir,
                      const String& VolumeName, String& VolumePath, std::vector<uint8_t>& Buffer);
    void FireStatus(const TlzhFileStatsEvent& Event);

    bool FAbort = false;
    String FCompressedFile;
    TCompressionLevel FCompressionLevel = colMax;
    String FExtractDirectory;
    TStringList* FFilesToProcess = nullptr;
    int32_t FOffset = 0;
    TOverwriteType FOverwrite = owAlways;

    TLastOperation FLastOperation = loNone;
    bool FHeadersLoaded = false;
    TFileHeaders* FHeaders = nullptr;
    std::array<int32_t, ArchiveLayout::IdTableSize> FIDTable;
    int FCurrentVolume = 0;
    TFileHeader* FCurrentHeader = nullptr;
    TlzhFileStats FStats;
    std::unique_ptr<TFileStream> FSource;
    int64_t FSourcePos = 0;   // position in FSource while adding and extracting

    TWrittenArchive FWritten;

    // The archive kept open between two extractions while FHold is set, as
    // the last entry left it.
    struct THeldArchive {
        std::unique_ptr<TFileStream> Stream;
        String Name;         // full name
        TFileStamp Stamp;
        uint64_t Writes = 0;   // the program's archive operations counted when it was kept
    };
    bool FHold = false;
    THeldArchive FHeld;
    // The archive kept open between two additions while FHold is set, as
    // the last addition left it (FWritten describes it).
    std::unique_ptr<TFileStream> FAddHeld;
    // zlib streams and buffers, set up once and reused by every entry.
    std::unique_ptr<ZlibCodec::TDeflater> FDeflater;
    std::unique_ptr<ZlibCodec::TInflater> FInflater;
    // The build's plan of files deflated ahead, while it lasts.
    std::unique_ptr<ZlibCodec::TDeflateAhead> FAhead;
    std::vector<uint8_t> FBuffer;   // source reads while adding
    std::vector<uint8_t> FBlock;    // output blocks while extracting
};
