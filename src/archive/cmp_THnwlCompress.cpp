#include "cmp_THnwlCompress.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Forms.h"
#include "uFileStamp.h"
#include "uZlibCodec.h"

using namespace ArchiveLayout;

static const char* const SCannotOpenCompressed = "Cannot open the compressed file %s";
static const char* const SCorruptHeaders =
    "Could not read the file headers for the compressed file. The Archive file could possible be corrupt";
static const char* const SCannotWriteHeaders = "Could not write the file headers for the compressed file";
static const char* const SCannotCreate = "Cannot create the file %s";
static const char* const SCannotOpen = "Cannot open the file %s";
static const char* const SAborted = "Operation aborted by user";
static const char* const SCompareFailed = "Error comparing file versions in THnwlCompress";
static const char* const SSizeMismatch =
    "The decompressed file's size does not match with the actual size of the file.  The file is %s";
static const char* const SSourceChanged = "The file %s changed or could not be read while it was being compressed";
static const char* const SDamagedData =
    "The file %s cannot be decompressed, because its data in the compressed file %s is damaged. The setup's files "
    "are damaged; please copy or download the setup again.";

// Keeps the windows responsive during long operations. Looking for messages
// is a round trip to the window system that costs as much as inflating a
// block, so at a progress point pending messages are handled when 5 ms or
// more have passed since they were last handled: the windows still answer
// at once to the eye, and Abort is still tested at every point.
static void ProcessPendingMessages() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point Last;
    Clock::time_point Now = Clock::now();
    if (Last != Clock::time_point() && Now - Last < std::chrono::milliseconds(5)) return;
    if (Application) Application->ProcessMessages();
    Last = Clock::now();
}

// A folder with a backslash appended when it is not empty and lacks one.
static String WithBackslash(const String& Dir) {
    return (!Dir.empty() && Dir.back() != '\\') ? Dir + "\\" : Dir;
}

static int32_t Add32(int32_t A, int64_t B) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}

// ===========================================================================
// TFileHeader

TFileHeader::TFileHeader() { std::memset(&Rec, 0, sizeof Rec); }

bool TFileHeader::IsValid() const { return !Trim(FileName()).empty(); }

void TFileHeader::SetFromFile(const String& Entry) {
    THandle H = InvalidFileHandle;
    SetFromFile(Entry, H, false);
}

void TFileHeader::SetFromFile(const String& Entry, THandle& Source) { SetFromFile(Entry, Source, true); }

// Only executable images (they all begin with "MZ") carry version
// resources; the others need not be handed to the platform's reader. Read
// from the position of an open file.
static bool BeginsAsImage(THandle H) {
    char Magic[2] = {0, 0};
    return FileRead(H, Magic, 2) == 2 && Magic[0] == 'M' && Magic[1] == 'Z';
}

void TFileHeader::SetFromFile(const String& Entry, THandle& Source, bool KeepOpen) {
    String Path = FirstItem(Entry);
    SetFileName(Path);   // cut to 100 characters
    THandle H = FileOpen(Path, fmOpenRead | fmShareDenyNone);
    if (H == InvalidFileHandle) throw EHnwlCompress(SCannotOpen, {FileName()});
    int32_t Age = FileGetDate(H);
    bool Image = BeginsAsImage(H);
    int64_t Size = FileSeek(H, 0, 2);
    if (KeepOpen) {
        FileSeek(H, 0, 0);
        Source = H;
    } else {
        FileClose(H);
    }
    SetFacts(Age, Size, Image);
}

void TFileHeader::SetFromFacts(const String& Entry, int32_t Age, int64_t Size, bool Image) {
    SetFileName(FirstItem(Entry));
    SetFacts(Age, Size, Image);
}

void TFileHeader::SetFacts(int32_t Age, int64_t Size, bool Image) {
    Rec.FileDate = 0;
    if (Age != -1) {
        try {
            volatile double D = FileDateToDateTime(Age);   // rounded to a double
            Rec.FileDate = D;
        } catch (EConvertError&) {
        }
    }
    Rec.FileSize = static_cast<int32_t>(Size < 0 ? 0 : Size);
    SetVersion(FileVersionOf(FileName(), Image));
}

void TFileHeader::ReadFromStream(TStream& Stream) {
    if (Stream.Read(&Rec, HeaderSize) != HeaderSize) throw EHnwlCompress(SCorruptHeaders);
    FromArchive = true;
}

void TFileHeader::WriteToStream(TStream& Stream) {
    if (Stream.Write(&Rec, HeaderSize) != HeaderSize) throw EHnwlCompress(SCannotWriteHeaders);
}

void TFileHeader::ToFileStats(TlzhFileStats& Stats) const {
    Stats.FileName = FileName();
    Stats.FileSize = Rec.FileSize;
    Stats.FileBytesDone = 0;
    Stats.FilePercent = 0;
    Stats.CompressedSize = Rec.CompressedSize;
    Stats.Done = false;
    Stats.Ratio = Percent(Rec.CompressedSize, Rec.FileSize);
    Stats.Header = Rec;
}

// ===========================================================================
// TFileHeaders

TFileHeaders::~TFileHeaders() { Clear(); }

TFileHeader* TFileHeaders::GetFileHeaders(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EHnwlCompress("%d is an invalid TFileHeader index in TFileHeaders.GetFileHeaders", {Index});
    return FList[static_cast<size_t>(Index)];
}

void TFileHeaders::Add(TFileHeader* Header) {
    if (!Header || !Header->IsValid()) {
        if (Header) Header->Free();
        throw EHnwlCompress("Tried to add an invalid file header");
    }
    FList.push_back(Header);
    FIndexed = false;
    FTotalsKnown = false;
}

void TFileHeaders::Clear() {
    std::vector<TFileHeader*> Old;
    Old.swap(FList);
    FIndexed = false;
    FTotalsKnown = false;
    FIndex.clear();
    for (TFileHeader* H : Old) H->Free();
}

void TFileHeaders::AddFromStrings(TStrings* List, bool Keep) {
    if (!Keep) Clear();
    for (int I = 0; I < List->GetCount(); ++I) {
        TFileHeader* H = New<TFileHeader>();
        try {
            H->SetFromFile(List->Get(I));
        } catch (...) {
            H->Free();
            throw;
        }
        H->Rec.Number = I + 1;
        Add(H);
    }
}

static char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

static String UpperName(const uint8_t* Field) {
    const size_t Len = std::min<size_t>(Field[0], MaxFileNameLength);
    String Name(reinterpret_cast<const char*>(Field + 1), Len);
    for (char& C : Name) C = UpperAscii(C);
    return Name;
}

int TFileHeaders::Search(const String& Name) const {
    // Compared in the header itself: the names are not copied out. The
    // entries of an archive share their folders: the names are compared from
    // their ends, where they differ.
    for (size_t I = 0; I < FList.size(); ++I) {
        const uint8_t* Field = FList[I]->Rec.FileName;
        size_t Len = std::min<size_t>(Field[0], MaxFileNameLength);
        if (Len != Name.size()) continue;
        const char* Text = reinterpret_cast<const char*>(Field + 1);
        size_t K = Len;
        while (K > 0 && UpperAscii(Text[K - 1]) == UpperAscii(Name[K - 1])) --K;
        if (K == 0) return static_cast<int>(I);
    }
    return -1;
}

int TFileHeaders::IndexOf(const String& Entry) const {
    String Name = FirstItem(Entry);
    // An install asks for its entries one by one: a list of many entries is
    // looked up by name, the first entry of a name as the search finds it.
    if (FList.size() < 64) return Search(Name);
    if (!FIndexed) {
        FIndex.clear();
        for (size_t I = 0; I < FList.size(); ++I) FIndex.emplace(UpperName(FList[I]->Rec.FileName), static_cast<int>(I));
        FIndexed = true;
    }
    String Key = Name;
    for (char& C : Key) C = UpperAscii(C);
    auto It = FIndex.find(Key);
    if (It != FIndex.end() && UpperName(FList[static_cast<size_t>(It->second)]->Rec.FileName) == Key) return It->second;
    // Not there, or a name changed since: the list is searched.
    FIndexed = false;
    return Search(Name);
}

void TFileHeaders::ComputeTotals(TlzhFileStats& Stats) const {
    int32_t Compressed = 0, Size = 0;
    for (TFileHeader* H : FList) {
        Compressed = Add32(Compressed, H->Rec.CompressedSize);
        Size = Add32(Size, H->Rec.FileSize);
    }
    Stats.TotalCompressed = Compressed;
    Stats.TotalSize = Size;
}

void TFileHeaders::ResetStats(TlzhFileStats& Stats) const {
    Stats.TotalBytesDone = 0;
    Stats.TotalPercent = 0;
    Stats.Done = false;
    ComputeTotals(Stats);
    Stats.TotalRatio = Percent(Stats.TotalCompressed, Stats.TotalSize);
}

void TFileHeaders::ResetReadStats(TlzhFileStats& Stats) const {
    if (!FTotalsKnown) {
        ComputeTotals(FTotals);
        FTotals.TotalRatio = Percent(FTotals.TotalCompressed, FTotals.TotalSize);
        FTotalsKnown = true;
    }
    Stats.TotalBytesDone = 0;
    Stats.TotalPercent = 0;
    Stats.Done = false;
    Stats.TotalCompressed = FTotals.TotalCompressed;
    Stats.TotalSize = FTotals.TotalSize;
    Stats.TotalRatio = FTotals.TotalRatio;
}

void TFileHeaders::LoadFromStream(TStream& Stream, int32_t Start) {
    Clear();
    Stream.Seek(Start, soBeginning);
    uint8_t Prefix[PrefixSize];
    if (Stream.Read(Prefix, PrefixSize) != PrefixSize)
        throw EHnwlCompress("Could not read the file header count for the compressed file");
    int32_t N = 0;
    DecodePrefix(Prefix, N, Spanned);
    if (N <= 0) return;
    // Every header takes 176 bytes of its own: a count that cannot fit in
    // the file is corrupt (and would otherwise run on without end).
    int64_t Room = Stream.GetSize() - Start - PrefixSize;
    if (Room < 0 || N > Room / HeaderSize) throw EHnwlCompress(SCorruptHeaders);
    // Headers of small entries lie close together: they are read through a
    // window of the file, which is moved only when a header lies outside it.
    std::vector<uint8_t> Window(8192);
    int64_t WindowPos = -1, WindowLen = 0;
    int64_t Pos = static_cast<int64_t>(Start) + PrefixSize;
    for (int32_t I = 0; I < N; ++I) {
        // A header before the archive's start is outside the archive (in a
        // larger file, those bytes are another file's).
        if (Pos < Start) throw EHnwlCompress(SCorruptHeaders);
        if (WindowPos < 0 || Pos < WindowPos || Pos + HeaderSize > WindowPos + WindowLen) {
            Stream.Seek(Pos, soBeginning);
            WindowPos = Pos;
            WindowLen = std::max<int32_t>(0, Stream.Read(Window.data(), static_cast<int32_t>(Window.size())));
        }
        TFileHeader* H = New<TFileHeader>();
        try {
            if (Pos + HeaderSize > WindowPos + WindowLen) throw EHnwlCompress(SCorruptHeaders);
            std::memcpy(&H->Rec, Window.data() + (Pos - WindowPos), HeaderSize);
            H->FromArchive = true;
        } catch (...) {
            H->Free();
            throw;
        }
        Pos = static_cast<int64_t>(Start) + H->Rec.NextHeader;
        Add(H);
    }
}

void TFileHeaders::SaveToStream(TStream& Stream) {
    Stream.Seek(0, soBeginning);
    uint8_t Prefix[PrefixSize];
    EncodePrefix(Prefix, Count(), Spanned);
    if (Stream.Write(Prefix, PrefixSize) != PrefixSize) throw EHnwlCompress(SCannotWriteHeaders);
    if (!Spanned) return;
    for (TFileHeader* H : FList) {
        H->Rec.NextHeader = static_cast<int32_t>(Stream.GetPosition() + HeaderSize);
        H->WriteToStream(Stream);
    }
}

// ===========================================================================
// THnwlCompress

THnwlCompress::THnwlCompress(TComponent* AOwner) : TComponent(AOwner) {
    FFilesToProcess = New<TStringList>();
    FHeaders = New<TFileHeaders>();
    FIDTable.fill(-1);
}

THnwlCompress::~THnwlCompress() {
    FAhead.reset();
    FSource.reset();
    DropHeldArchive();
    FreeAndNil(FFilesToProcess);
    FreeAndNil(FHeaders);
}

void THnwlCompress::SetCompressedFile(const String& Value) {
    if (SameTextAscii(Value, FCompressedFile)) return;
    DropHeldArchive();
    if (!SameTextAscii(ChangeFileExt(Value, ".1"), ChangeFileExt(FCompressedFile, ".1"))) {
        FHeadersLoaded = false;
        // What the last adding wrote belongs to the archive it wrote: another
        // archive is listed from its own headers.
        if (FLastOperation == loAdding) FLastOperation = loNone;
    }
    FCompressedFile = Value;
}

void THnwlCompress::SetFilesToProcess(TStrings* Value) {
    if (!Value) {
        FFilesToProcess->Clear();
        return;
    }
    for (int I = Value->GetCount() - 1; I >= 0; --I)
        if (Trim(Value->Get(I)).empty()) Value->Delete(I);
    FFilesToProcess->Assign(Value);
}

void THnwlCompress::FireStatus(const TlzhFileStatsEvent& Event) {
    if (Event) Event(this, FStats);
}

// Archive-writing operations of all archive components of the program,
// counted. A header list kept for an archive holds only while no operation
// has written since: any of them may have written that archive.
static uint64_t ArchiveWrites = 0;

bool THnwlCompress::HeadersAreArchive(uint64_t Writes, THandle Archive) const {
    if (!FWritten.Valid || FWritten.Writes != Writes) return false;
    if (ExpandFileName(FCompressedFile) != FWritten.Name) return false;
    TFileStamp Now;
    return GetFileStamp(Archive, Now) && Now == FWritten.Stamp;
}

bool THnwlCompress::HeldArchiveUnchanged() const {
    if (!FHeld.Stream || FHeld.Writes != ArchiveWrites || FHeaders->Spanned) return false;
    if (ExpandFileName(FCompressedFile) != FHeld.Name) return false;
    // The open file is as it was kept, and the name still names a file of
    // that size and last write (not one put in its place).
    TFileStamp Open, Named;
    return GetFileStamp(FHeld.Stream->GetHandle(), Open) && Open == FHeld.Stamp &&
           GetFileStamp(FHeld.Name, Named) && Named == FHeld.Stamp;
}

void THnwlCompress::DropHeldArchive() {
    FHeld = THeldArchive();
    FAddHeld.reset();
}

bool THnwlCompress::AddHeldServes(uint64_t Writes) const {
    // The open file is the one this component left, and the name still
    // names a file of that size and last write (not one put in its place).
    if (!FAddHeld || !HeadersAreArchive(Writes, FAddHeld->GetHandle())) return false;
    TFileStamp Named;
    return GetFileStamp(FWritten.Name, Named) && Named == FWritten.Stamp;
}

void THnwlCompress::HoldArchive(bool Hold) {
    FHold = Hold;
    if (!Hold) DropHeldArchive();
}

void THnwlCompress::ReadHeaders() {
    std::unique_ptr<TFileStream> F;
    if (FileExists(FCompressedFile)) {
        try {
            F = std::make_unique<TFileStream>(FCompressedFile, fmOpenRead | fmShareDenyNone);
        } catch (EStreamError&) {
        }
    }
    if (!F) throw EHnwlCompress(SCannotOpenCompressed, {FCompressedFile});
    try {
        FIDTable.fill(-1);
        if (FOffset == 0 && HeadersAreArchive(ArchiveWrites, F->GetHandle())) {
            // The list in memory is what the file holds: it is taken as read.
            for (int I = 0; I < FHeaders->Count(); ++I) FHeaders->GetFileHeaders(I)->FromArchive = true;
        } else {
            FWritten.Valid = false;
            FHeaders->LoadFromStream(*F, FOffset);
        }
        FHeaders->Reread();
        for (int I = 0; I < FHeaders->Count(); ++I) {
            int32_t ID = FHeaders->GetFileHeaders(I)->Rec.FileID;
            if (ID >= 0 && ID < IdTableSize) FIDTable[static_cast<size_t>(ID)] = I;
        }
        FHeadersLoaded = true;
    } catch (Exception&) {
        throw EHnwlCompress(SCorruptHeaders);
    }
}

int THnwlCompress::GetFileCount() {
    if (!FHeadersLoaded && FLastOperation != loAdding) ReadHeaders();
    return FHeaders->Count();
}

void THnwlCompress::GetFileStats(int Index, TlzhFileStats& Stats) {
    if (!FHeadersLoaded && FLastOperation != loAdding) ReadHeaders();
    if (Index < 0 || Index > GetFileCount() - 1)
        throw EHnwlCompress("Tried to access the %dth file. This file is not defined", {Index});
    FHeaders->ResetReadStats(FStats);
    FHeaders->GetFileHeaders(Index)->ToFileStats(FStats);
    Stats = FStats;
}

int THnwlCompress::GetIndexFromID(int ID) {
    if (!FHeadersLoaded) ReadHeaders();
    return (ID >= 0 && ID < IdTableSize) ? FIDTable[static_cast<size_t>(ID)] : -1;
}

void THnwlCompress::List() {
    if (!FHeadersLoaded) ReadHeaders();
    FHeaders->ResetStats(FStats);
    for (int I = 0; I < FHeaders->Count(); ++I) {
        FHeaders->GetFileHeaders(I)->ToFileStats(FStats);
        FireStatus(OnListing);
    }
}

void THnwlCompress::DoFullDisk() {
    if (OnFullDisk)
        OnFullDisk(this);
    else
        throw EhcDiskFull("The disk is full");
}

// ---------------------------------------------------------------------------
// Adding

void THnwlCompress::AddStatus() {
    if (FAbort) throw EhcAborted(SAborted);
    ProcessPendingMessages();
    if (!DestFile) throw EHnwlCompress("AddStatus has Nil DestFile");
    FStats.TotalBytesDone = Add32(FStats.TotalBytesDone, FSourcePos - FStats.FileBytesDone - 1);
    FStats.FileBytesDone = static_cast<int32_t>(FSourcePos - 1);
    FStats.CompressedSize = static_cast<int32_t>(DestFile->GetSize() - FCurrentHeader->Rec.DataStart);
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.FileSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalSize);
    FireStatus(OnStatus);
}

void THnwlCompress::BeginEntry() {
    FCurrentHeader->ToFileStats(FStats);
    FStats.CompressedSize = 0;
    FireStatus(OnBeforeAdding);
    FSourcePos = 0;
}

void THnwlCompress::EndEntry() {
    FStats.Ratio = Percent(FStats.CompressedSize, FStats.FileSize);
    FStats.Done = true;
    AddStatus();
    FStats.Done = false;
}

void THnwlCompress::CompressEntry(TStream& Source) {
    BeginEntry();
    TStream* Out = DestFile;
    auto Sink = [Out](const uint8_t* P, int32_t N) { Out->WriteBuffer(P, N); };
    auto Point = [this] { AddStatus(); };
    // One deflate stream serves every entry: it begins each entry afresh.
    const int Level = ZlibCodec::LevelOf(FCompressionLevel);
    if (FDeflater && FDeflater->ZlibLevel() == Level)
        FDeflater->Restart(Sink, Point);
    else
        FDeflater = std::make_unique<ZlibCodec::TDeflater>(Level, Sink, Point);
    FBuffer.resize(ZlibCodec::DeflateOutBufferSize);
    for (;;) {
        int32_t N = Source.Read(FBuffer.data(), static_cast<int32_t>(FBuffer.size()));
        if (N <= 0) break;
        FSourcePos += N;
        FDeflater->Write(FBuffer.data(), N);
    }
    FDeflater->Finish();
    EndEntry();
}

void THnwlCompress::WriteAheadEntry(ZlibCodec::TDeflateAhead::TTaken& Entry) {
    BeginEntry();
    ZlibCodec::TAheadPiece Piece;
    while (Entry.Next(Piece, ProcessPendingMessages)) {
        DestFile->WriteBuffer(Piece.Bytes.data(), static_cast<int32_t>(Piece.Bytes.size()));
        if (Piece.Point) {
            FSourcePos = Piece.SourcePos;
            AddStatus();
        }
    }
    FSourcePos = Entry.SourceBytes();
    Entry.Release();
    EndEntry();
}

// ---------------------------------------------------------------------------
// Deflating ahead

std::function<void(const String& Path, int64_t Read)> THnwlCompress::AheadReadHook;

namespace {

// A source read ahead on a worker: opened there as Compress opens a source
// (for reading, all sharing allowed), with what its header takes from it and
// the stamp by which the file is known to be still as the worker read it.
class TAheadFile : public ZlibCodec::TAheadSource {
public:
    TAheadFile(const String& Path, THandle H) : Path(Path), H(H) {}
    ~TAheadFile() override { Close(); }
    int32_t Read(void* Buffer, int32_t Max) override {
        // A failed read ends the data, as for a source read by Compress.
        const int32_t N = FileRead(H, Buffer, Max);
        if (N > 0) Done += N;
        if (THnwlCompress::AheadReadHook) THnwlCompress::AheadReadHook(Path, Done);
        return N;
    }
    void Close() override {
        FileClose(H);
        H = InvalidFileHandle;
    }

    const String Path;
    THandle H;
    int64_t Done = 0;
    TFileStamp Stamp;
    int32_t Age = -1;
    bool Image = false;
};

std::unique_ptr<ZlibCodec::TAheadSource> OpenAheadFile(const std::string& Path) {
    const THandle H = FileOpen(Path, fmOpenRead | fmShareDenyNone);
    if (H == InvalidFileHandle) return nullptr;
    auto File = std::make_unique<TAheadFile>(Path, H);
    if (!GetFileStamp(H, File->Stamp)) return nullptr;
    File->Age = FileGetDate(H);
    File->Image = BeginsAsImage(H);
    if (FileSeek(H, 0, 0) != 0) return nullptr;
    return File;
}

}  // namespace

int THnwlCompress::BuildThreads() {
    const String Asked = Trim(EnvironmentValue("HARNWELL_BUILD_THREADS"));
    char* End = nullptr;
    const long N = Asked.empty() ? 0 : std::strtol(Asked.c_str(), &End, 10);
    if (N > 0 && End && *End == 0) return static_cast<int>(std::min<long>(N, 64));
    return ZlibCodec::DefaultDeflateThreads();
}

void THnwlCompress::DeflateAhead(const std::vector<String>& Sources) {
    const int Level = ZlibCodec::LevelOf(FCompressionLevel);
    if (FAhead && FAhead->ZlibLevel() != Level) FAhead.reset();
    if (!FAhead) {
        const int Threads = BuildThreads();
        if (Threads <= 1) return;
        FAhead = std::make_unique<ZlibCodec::TDeflateAhead>(Threads, Level, OpenAheadFile);
    }
    FAhead->Plan(Sources);
}

void THnwlCompress::EndDeflateAhead() { FAhead.reset(); }

void THnwlCompress::Compress(TlzhCommand Command, int ID) {
    FAbort = false;
    FLastOperation = loAdding;
    FHeaders->Spanned = false;
    FOffset = 0;
    FSource.reset();
    const uint64_t WritesBefore = ArchiveWrites;
    // The archive that the last addition kept open serves this one when the
    // hold lasts and it is appended to as that addition left it.
    std::unique_ptr<TFileStream> Archive;
    if (FHold && Command == lzcOnlyAdd && AddHeldServes(WritesBefore)) Archive = std::move(FAddHeld);
    DropHeldArchive();
    DestFile = nullptr;
    ++ArchiveWrites;
    try {
        const bool Append = Archive || (Command == lzcOnlyAdd && FileExists(FCompressedFile));
        auto Open = [&] {
            Archive = std::make_unique<TFileStream>(FCompressedFile,
                                                    Append ? (fmOpenReadWrite | fmShareDenyNone) : fmCreate);
        };
        if (!Archive) try {
            try {
                Open();
            } catch (EStreamError&) {
                // The folder is made, with all missing parents, only when
                // the archive is not there: one that exists has its folder.
                String Dir = ExcludeTrailingBackslash(ExtractFilePath(FCompressedFile));
                if (Append || Dir.empty()) throw;
                ForceDirectories(Dir);
                Open();
            }
        } catch (EStreamError&) {
            throw EHnwlCompress(SCannotCreate, {FCompressedFile});
        }
        struct TCleanup {
            THnwlCompress* Self;
            ~TCleanup() {
                Self->DestFile = nullptr;
                Self->FFilesToProcess->Clear();
            }
        } Cleanup{this};
        // A source opened while its header was filled, kept for its data.
        struct TOpenSource {
            THandle H = InvalidFileHandle;
            void Close() {
                FileClose(H);
                H = InvalidFileHandle;
            }
            ~TOpenSource() { Close(); }
        } KeptSource;

        const bool Kept = Append && HeadersAreArchive(WritesBefore, Archive->GetHandle());
        FWritten.Valid = false;
        if (Kept) {
            // The file is as this component left it: its header block is the
            // list in memory, and need not be read through again.
            for (int I = FWritten.FirstNew; I < FHeaders->Count(); ++I) FHeaders->GetFileHeaders(I)->FromArchive = true;
        } else if (Append) {
            FHeaders->LoadFromStream(*Archive, 0);
        } else {
            FHeaders->Clear();
        }
        const int FirstNew = FHeaders->Count();
        // A file that a worker has read and deflated ahead, while it is as
        // the worker read it (nothing wrote it since, nor put another file
        // in its place).
        ZlibCodec::TDeflateAhead::TTaken Ahead;
        TAheadFile* AheadFile = nullptr;
        if (FAhead && FFilesToProcess->GetCount() == 1) {
            const String Path = FirstItem(FFilesToProcess->Get(0));
            Ahead = FAhead->Take(Path, ZlibCodec::LevelOf(FCompressionLevel));
            if (Ahead) AheadFile = static_cast<TAheadFile*>(Ahead.WaitOpened(ProcessPendingMessages));
            TFileStamp Now;
            if (AheadFile && (!GetFileStamp(Path, Now) || !(Now == AheadFile->Stamp))) AheadFile = nullptr;
            if (!AheadFile) Ahead.Release();
        }
        if (FFilesToProcess->GetCount() == 1) {
            // As a build adds: one file per call. Its source stays open from
            // the reading of its date and size to the end of its data.
            TFileHeader* H = New<TFileHeader>();
            try {
                if (AheadFile)
                    H->SetFromFacts(FFilesToProcess->Get(0), AheadFile->Age, AheadFile->Stamp.Size, AheadFile->Image);
                else
                    H->SetFromFile(FFilesToProcess->Get(0), KeptSource.H);
            } catch (...) {
                H->Free();
                throw;
            }
            H->Rec.Number = 1;
            FHeaders->Add(H);
        } else {
            FHeaders->AddFromStrings(FFilesToProcess, true);
        }
        // The list in memory will be what a reader loads from the file when
        // the chain of header positions leads from the prefix to the first
        // new header without passing through the prefix.
        // A kept list was such a chain when it was kept.
        bool Chain = !FHeaders->Spanned;
        if (!Kept)
            for (int I = 0; I + 1 < FirstNew; ++I)
                if (FHeaders->GetFileHeaders(I)->Rec.NextHeader < PrefixSize) Chain = false;
        const int64_t FirstNewPos = FirstNew == 0 ? PrefixSize : FHeaders->GetFileHeaders(FirstNew - 1)->Rec.NextHeader;

        FHeaders->SaveToStream(*Archive);
        Archive->Seek(0, soEnd);

        // The totals over all entries, old and new (the new ones have no
        // compressed size yet); those of a kept list are known.
        int32_t ListCompressed = 0, ListSize = 0;
        if (Kept) {
            ListCompressed = FWritten.TotalCompressed;
            ListSize = FWritten.TotalSize;
            for (int I = FirstNew; I < FHeaders->Count(); ++I) {
                const TFileHeaderRec& R = FHeaders->GetFileHeaders(I)->Rec;
                ListCompressed = Add32(ListCompressed, R.CompressedSize);
                ListSize = Add32(ListSize, R.FileSize);
            }
            FStats.TotalBytesDone = 0;
            FStats.TotalPercent = 0;
            FStats.Done = false;
            FStats.TotalCompressed = ListCompressed;
            FStats.TotalSize = ListSize;
            FStats.TotalRatio = Percent(FStats.TotalCompressed, FStats.TotalSize);
        } else {
            FHeaders->ResetStats(FStats);
            ListCompressed = FStats.TotalCompressed;
            ListSize = FStats.TotalSize;
        }
        FStats.TotalCompressed = 0;

        // The headers before the first new one are all read from the archive.
        for (int I = FirstNew; I < FHeaders->Count(); ++I) {
            TFileHeader* H = FHeaders->GetFileHeaders(I);
            if (H->FromArchive) continue;
            FCurrentHeader = H;
            std::unique_ptr<THandleStream> Source;
            if (AheadFile) {
                // its data comes from its worker
            } else if (KeptSource.H != InvalidFileHandle) {
                Source = std::make_unique<THandleStream>(KeptSource.H);
            } else {
                // The header keeps the name cut to 100 characters; the source
                // is opened by the path as it was listed.
                String SourcePath = FirstItem(FFilesToProcess->Get(H->Rec.Number - 1));
                try {
                    Source = std::make_unique<TFileStream>(SourcePath, fmOpenRead | fmShareDenyNone);
                } catch (EStreamError&) {
                    throw EHnwlCompress(SCannotOpen, {H->FileName()});
                }
            }
            int64_t HeaderPos = Archive->GetPosition();
            if (I == FirstNew && HeaderPos != FirstNewPos) Chain = false;
            H->WriteToStream(*Archive);
            H->Rec.DataStart = static_cast<int32_t>(Archive->GetPosition());
            int64_t SizeBefore = Archive->GetSize();
            DestFile = Archive.get();
            try {
                if (AheadFile)
                    WriteAheadEntry(Ahead);
                else
                    CompressEntry(*Source);
                // Data that is not the file its header describes would fail
                // every install of it with a size that does not match: a
                // source that changed or could not be read while it was added
                // fails the addition here instead (the header keeps the low
                // 32 bits of the size).
                if (static_cast<uint32_t>(FSourcePos) != static_cast<uint32_t>(H->Rec.FileSize))
                    throw EHnwlCompress(SSourceChanged, {H->FileName()});
            } catch (...) {
                DestFile = nullptr;
                throw;
            }
            DestFile = nullptr;
            FStats.TotalCompressed = Add32(FStats.TotalCompressed, Archive->GetSize() - SizeBefore + 1);
            int64_t Pos = Archive->GetPosition();
            H->Rec.DataEnd = static_cast<int32_t>(Pos - 1);
            H->Rec.NextHeader = static_cast<int32_t>(Pos);
            H->Rec.CompressedSize = FStats.CompressedSize;
            H->Rec.FileID = ID;
            if (ID >= 0 && ID < IdTableSize) FIDTable[static_cast<size_t>(ID)] = I;
            ListCompressed = Add32(ListCompressed, H->Rec.CompressedSize);
            Archive->Seek(HeaderPos, soBeginning);
            H->WriteToStream(*Archive);
            Archive->Seek(0, soEnd);
            FireStatus(OnAfterAdding);
            Source.reset();
            KeptSource.Close();
        }
        FHeadersLoaded = false;
        // Kept for the next call, unless a handler had another archive
        // operation write something meanwhile.
        if (Chain && ArchiveWrites == WritesBefore + 1 && GetFileStamp(Archive->GetHandle(), FWritten.Stamp)) {
            FWritten.Name = ExpandFileName(FCompressedFile);
            FWritten.Writes = ArchiveWrites;
            FWritten.FirstNew = FirstNew;
            FWritten.TotalCompressed = ListCompressed;
            FWritten.TotalSize = ListSize;
            FWritten.Valid = true;
            // An archive opened for appending (with sharing, unlike a new
            // one) stays open for the next addition while the hold lasts.
            if (FHold && Append) FAddHeld = std::move(Archive);
        }
    } catch (EhcAborted&) {
        if (OnAborted) OnAborted(this);
    } catch (EAbort&) {
    } catch (...) {
        FAbort = true;
        throw;
    }
}

// ---------------------------------------------------------------------------
// Extraction

void THnwlCompress::OpenVolume(std::unique_ptr<TFileStream>& Stream, int Volume, uint32_t Mode, String& FileName) {
    Stream.reset();
    if (FHeaders->Spanned) FileName = ArchiveLayout::VolumeName(FileName, Volume);
    auto Open = [&] {
        try {
            Stream = std::make_unique<TFileStream>(FileName, Mode);
        } catch (EStreamError&) {
            throw EHnwlCompress(SCannotOpenCompressed, {FileName});
        }
    };
    // The volume in place opens at the first try; only a failed opening asks
    // whether the file is there at all.
    try {
        Stream = std::make_unique<TFileStream>(FileName, Mode);
        return;
    } catch (EStreamError&) {
        if (FileExists(FileName)) throw EHnwlCompress(SCannotOpenCompressed, {FileName});
    }
    if (!OnNewDisk) throw EHnwlCompress("Could not open the correct disk file %d", {Volume});
    for (int Attempt = 0; Attempt < 4; ++Attempt) {
        String Path = ExcludeTrailingBackslash(ExtractFilePath(FileName));
        OnNewDisk(this, Volume, Path);
        // A handler that sets Abort (the user cancelled the request for the
        // disk) ends the operation as a user abort, without asking again.
        if (FAbort) throw EhcAborted(SAborted);
        FileName = WithBackslash(Path) + ExtractFileName(FileName);
        if (FileExists(FileName)) {
            Open();
            return;
        }
    }
    throw EHnwlCompress(SCannotOpenCompressed, {FileName});
}

void THnwlCompress::InflateEntry() {
    const TFileHeaderRec& H = FCurrentHeader->Rec;
    int Passes = H.EndDisk - FCurrentVolume + 1;
    if (Passes < 1) return;
    // One inflate stream serves every entry: it begins each entry afresh.
    if (FInflater)
        FInflater->Restart();
    else
        FInflater = std::make_unique<ZlibCodec::TInflater>();
    ZlibCodec::TInflater& Inflater = *FInflater;
    FBlock.resize(ZlibCodec::InflateBlockSize);
    uint8_t* const Block = FBlock.data();
    const int64_t End = static_cast<int64_t>(FOffset) + H.DataEnd;
    auto Reader = [&](void* Buf, int32_t Max) -> int32_t {
        int64_t Limit = Max;
        if (FCurrentVolume == H.EndDisk) {
            if (FSourcePos > End) return 0;
            Limit = std::min<int64_t>(Max, End - FSourcePos + 1);
        }
        int32_t N = FSource->Read(Buf, static_cast<int32_t>(Limit));
        if (N > 0) FSourcePos += N;
        return N;
    };
    // The output never grows past the size the header declares: a stream
    // that inflates to more is refused at the first byte too many, so that
    // a damaged or hostile entry cannot fill the disk.
    int64_t Room = std::max<int64_t>(0, H.FileSize);
    for (int Pass = 0; Pass < Passes; ++Pass) {
        for (;;) {
            int32_t N = 0;
            try {
                N = Inflater.ReadBlock(Block, ZlibCodec::InflateBlockSize, Reader);
            } catch (ZlibCodec::EDataError&) {
                throw EHnwlCompress(SDamagedData, {FCurrentHeader->FileName(), FCompressedFile});
            }
            if (FAbort) throw EhcAborted(SAborted);
            ProcessPendingMessages();
            if (N > Room) RaiseSizeMismatch();
            Room -= N;
            if (N > 0) {
                int32_t W = DestFile->Write(Block, N);
                if (W < 0) W = 0;
                if (W < N) DoFullDisk();
                FStats.FileBytesDone = Add32(FStats.FileBytesDone, W);
                FStats.TotalBytesDone = Add32(FStats.TotalBytesDone, W);
                FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.FileSize);
                FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalSize);
                FireStatus(OnStatus);
            }
            if (N == 0 || Inflater.StreamEnded()) break;
        }
        if (Inflater.StreamEnded()) break;
        if (FCurrentVolume < H.EndDisk) {
            ++FCurrentVolume;
            OpenVolume(FSource, FCurrentVolume, fmOpenRead | fmShareDenyNone, FCompressedFile);
            FSourcePos = 0;
        }
    }
    // A stream cut short ends without its end mark (and without its check
    // value): what it gave cannot be trusted to be the entry.
    if (!Inflater.StreamEnded()) RaiseSizeMismatch();
}

String THnwlCompress::TargetName(const String& Name, const String& Entry, const String& Archive, bool WholeName) {
    String File;
    if (!EntryFileName(Name, File) || (WholeName && Name.find_first_of("\\/:") != String::npos))
        throw EHnwlCompress("Cannot extract the file <%s> of the archive <%s>: <%s> is not the name of a file",
                            {Entry, Archive, Name});
    return File;
}

void THnwlCompress::RaiseSizeMismatch() const { throw EHnwlCompress(SSizeMismatch, {FCurrentHeader->FileName()}); }

namespace {

// An entry's file while it is written. A target that may be there is
// written under a name of its own beside it and takes its place only once
// whole, so that the file there stays untouched until then; a name that the
// caller knows to be free is written as it is, since nothing is there to
// keep (and a second new name in the folder would cost a second look
// through it on some systems). Either way an entry that fails or is stopped
// leaves nothing of its own behind.
struct TEntryFile {
    String Name;             // the file being written, until it is in place
    bool AtTarget = false;   // written under the target's own name
    THandle Handle = InvalidFileHandle;
    std::unique_ptr<THandleStream> Stream;

    bool Create(const String& Target, bool KnownAbsent) {
        if (KnownAbsent) {
            // Made new: should a file have come under that name after all,
            // it is kept, and the entry goes beside it as any other.
            Handle = FileCreateNew(Target);
            if (Handle != InvalidFileHandle) {
                Name = Target;
                AtTarget = true;
                Stream = std::make_unique<THandleStream>(Handle);
                return true;
            }
        }
        Handle = FileCreateBeside(Target, Name);
        if (Handle == InvalidFileHandle) return false;
        Stream = std::make_unique<THandleStream>(Handle);
        return true;
    }
    void Close() {
        Stream.reset();
        FileClose(Handle);
        Handle = InvalidFileHandle;
    }
    // Closed and in Target's place. A file written beside its target is
    // renamed through its own handle when no file has that name (one look
    // at the name), else closed and renamed over the file there.
    bool PutInPlaceOf(const String& Target) {
        if (AtTarget || RenameOpenFileToNew(Handle, Target)) {
            Close();
            Name.clear();
            return true;
        }
        Close();
        if (!RenameFileReplacing(Name, Target)) return false;
        Name.clear();
        return true;
    }
    // Closed and deleted, unless it has been put in place.
    void Discard() {
        Close();
        if (!Name.empty()) DeleteFile(Name);
        Name.clear();
    }
};

}  // namespace

void THnwlCompress::Extract() {
    FAbort = false;
    FLastOperation = loExtracting;
    DestFile = nullptr;
    FSource.reset();
    FAddHeld.reset();
    // True while the held archive has been checked and nothing but this
    // call's own steps has run since: no handler, no entry written.
    bool HeldJustChecked = false;
    if (FHeld.Stream) {
        if (HeldArchiveUnchanged()) {
            HeldJustChecked = true;
        } else {
            // Something has happened to the archive since the last entry: it
            // is opened afresh and its headers are read again.
            DropHeldArchive();
            FHeadersLoaded = false;
        }
    }
    try {
        struct TCleanup {
            THnwlCompress* Self;
            ~TCleanup() {
                Self->FFilesToProcess->Clear();
                Self->TargetFileName.clear();
                Self->TargetKnownAbsent = false;
            }
        } Cleanup{this};

        if (!FHeadersLoaded) ReadHeaders();
        ++ArchiveWrites;
        if (FHeld.Stream) FHeld.Writes = ArchiveWrites;   // this extraction's own count
        FCurrentVolume = 0;
        FHeaders->ResetReadStats(FStats);

        for (int I = 0; I < FFilesToProcess->GetCount(); ++I) {
            String Entry = FFilesToProcess->Get(I);
            SkipFile = false;
            int Index = FHeaders->IndexOf(Entry);
            if (Index < 0)
                throw EHnwlCompress("The file <%s> was not found in the archive <%s>", {Entry, FCompressedFile});
            FCurrentHeader = FHeaders->GetFileHeaders(Index);
            FCurrentHeader->ToFileStats(FStats);
            if (Trim(TargetFileName).empty())
                TargetFileName = TargetName(FCurrentHeader->FileName(), Entry, FCompressedFile);
            if (OnBeforeExtracting) HeldJustChecked = false;
            FireStatus(OnBeforeExtracting);

            auto FormTarget = [&] {
                TargetFileName = TargetName(TargetFileName, Entry, FCompressedFile);
                return WithBackslash(FExtractDirectory) + TargetFileName;
            };
            String Target = FormTarget();
            bool Write = true;
            // Under owAlways and owAsk an existing target is replaced
            // unseen: whether it exists matters only to an OnReplace handler.
            bool Unseen = (FOverwrite == owAlways || FOverwrite == owAsk) && !OnReplace;
            if (!Unseen && FileExists(Target)) {
                uint8_t R = TVersionResource::CompareWithExisting(FCurrentHeader->Version(), Target,
                                                                  FCurrentHeader->Rec.FileDate, FOverwrite);
                if (R == ovrError) throw EHnwlCompress(SCompareFailed);
                if (R == ovrSame || R == ovrKeep) {
                    Write = false;
                } else if (OnReplace) {
                    HeldJustChecked = false;
                    OnReplace(this, FStats);
                    Target = FormTarget();
                }
            }
            if (SkipFile) Write = false;

            if (!Write) {
                FStats.Done = true;
                FireStatus(OnStatus);
            } else {
                // A target that may be there is written under a name of its
                // own beside it and replaced only once the entry is whole and
                // dated: an entry that fails or is stopped leaves the target
                // as it was (a file that was there stays untouched), and a
                // file new to the folder is deleted.
                struct TEntryCleanup {
                    THnwlCompress* Self;
                    TEntryFile* Written;
                    ~TEntryCleanup() {
                        Self->DestFile = nullptr;
                        Written->Discard();
                        Self->FSource.reset();
                    }
                };
                TEntryFile Written;
                TEntryCleanup EntryCleanup{this, &Written};

                const TFileHeaderRec& H = FCurrentHeader->Rec;
                if (FHeld.Stream && (HeldJustChecked || HeldArchiveUnchanged()))
                    FSource = std::move(FHeld.Stream);
                else
                    OpenVolume(FSource, H.StartDisk == 0 ? 1 : H.StartDisk, fmOpenRead | fmShareDenyNone,
                               FCompressedFile);
                DropHeldArchive();
                FCurrentVolume = H.StartDisk;
                if (!Written.Create(Target, TargetKnownAbsent)) {
                    // The folder is made, with all missing parents, when the
                    // file cannot be created without it.
                    String Dir = ExcludeTrailingBackslash(ExtractFilePath(Target));
                    if (Dir.empty() || DirectoryExists(Dir) || !ForceDirectories(Dir) || !Written.Create(Target, false))
                        throw EHnwlCompress(SCannotCreate, {Target});
                }
                DestFile = Written.Stream.get();
                FSourcePos = static_cast<int64_t>(FOffset) + H.DataStart;
                FSource->Seek(FSourcePos, soBeginning);
                InflateEntry();
                FStats.Done = true;
                FireStatus(OnStatus);
                if (FileSizeOf(Written.Handle) != H.FileSize) RaiseSizeMismatch();
                if (FileSetDate(Written.Handle, DateTimeToFileDate(H.FileDate)) != 0)
                    throw EHnwlCompress("Cannot set the date of the file just extracted.");
                DestFile = nullptr;
                if (!Written.PutInPlaceOf(Target)) throw EHnwlCompress(SCannotCreate, {Target});
                // Kept for the next entry while the hold lasts, when it is
                // the archive file itself and it can tell its stamp.
                if (FHold && !FHeaders->Spanned && GetFileStamp(FSource->GetHandle(), FHeld.Stamp)) {
                    FHeld.Name = ExpandFileName(FCompressedFile);
                    FHeld.Writes = ArchiveWrites;
                    FHeld.Stream = std::move(FSource);
                }
            }
            TargetFileName.clear();
            TargetKnownAbsent = false;
            HeldJustChecked = false;
        }
    } catch (EhcAborted&) {
        if (OnAborted) OnAborted(this);
    } catch (EAbort&) {
    } catch (...) {
        FAbort = true;
        throw;
    }
}

// ---------------------------------------------------------------------------
// Volumes

int32_t THnwlCompress::CopyChunk(TStream& Source, std::unique_ptr<TFileStream>& Volume, String& DestDir,
                                 const String& VolumeName, String& VolumePath, std::vector<uint8_t>& Buffer) {
    if (FAbort) throw EhcAborted(SAborted);
    int64_t End = static_cast<int64_t>(FOffset) + FCurrentHeader->Rec.DataEnd;
    if (FSourcePos > End) return 0;
    int32_t Count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(Buffer.size()), End - FSourcePos + 1));
    int32_t Read = Source.Read(Buffer.data(), Count);
    if (Read < 0) Read = 0;
    FSourcePos += Read;
    ProcessPendingMessages();
    int32_t Written = Read > 0 ? Volume->Write(Buffer.data(), Read) : 0;
    if (Written < 0) Written = 0;
    if (Written < Read) {
        Volume.reset();
        ++FCurrentVolume;
        if (!OnNewDisk)
            throw EHnwlCompress(
                "There was no event handler for the OnNewDisk event, therefore no new disk could be inserted");
        OnNewDisk(this, FCurrentVolume, DestDir);
        VolumePath = WithBackslash(DestDir) + ExtractFileName(ArchiveLayout::VolumeName(VolumeName, FCurrentVolume));
        try {
            Volume = std::make_unique<TFileStream>(VolumePath, fmCreate);
        } catch (EStreamError&) {
            throw EHnwlCompress(SCannotCreate, {VolumePath});
        }
        int32_t Rest = Read - Written;
        int32_t W = Volume->Write(Buffer.data() + Written, Rest);
        if (W != Rest) throw EHnwlCompress("There is too little space on this disk to operate");
    }
    FStats.FileBytesDone = Add32(FStats.FileBytesDone, Read);
    FStats.TotalBytesDone = Add32(FStats.TotalBytesDone, Read);
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.CompressedSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalCompressed);
    FireStatus(OnStatus);
    return Read;
}

void THnwlCompress::SplitToDisks(const String& DestDir, const String& VolumeName) {
    FAbort = false;
    FSource.reset();
    DropHeldArchive();
    FWritten.Valid = false;   // the list is changed into that of the volumes
    ++ArchiveWrites;
    try {
        // The list in memory describes the volumes once the copy has begun,
        // no longer the source: it is read again for the next operation.
        struct TCleanup {
            THnwlCompress* Self;
            bool Started = false;
            ~TCleanup() {
                if (Started) Self->FHeadersLoaded = false;
            }
        } Cleanup{this};

        if (!FHeadersLoaded) ReadHeaders();
        Cleanup.Started = true;
        FCurrentVolume = 1;
        FHeaders->Spanned = true;
        FHeaders->ResetStats(FStats);

        // The source is only read; it may sit on a read-only medium or be a
        // running program.
        std::unique_ptr<TFileStream> Source;
        try {
            Source = std::make_unique<TFileStream>(FCompressedFile, fmOpenRead | fmShareDenyNone);
        } catch (EStreamError&) {
            throw EHnwlCompress(SCannotOpenCompressed, {FCompressedFile});
        }
        String Dir = DestDir;
        String VolumePath = WithBackslash(Dir) + ExtractFileName(VolumeName);
        std::unique_ptr<TFileStream> Volume;
        try {
            Volume = std::make_unique<TFileStream>(VolumePath, fmCreate);
        } catch (EStreamError&) {
            throw EHnwlCompress(SCannotCreate, {VolumePath});
        }
        FHeaders->SaveToStream(*Volume);

        std::vector<uint8_t> Buffer(8192);
        for (int I = 0; I < FHeaders->Count(); ++I) {
            FCurrentHeader = FHeaders->GetFileHeaders(I);
            TFileHeaderRec& H = FCurrentHeader->Rec;
            FCurrentHeader->ToFileStats(FStats);
            FSourcePos = static_cast<int64_t>(FOffset) + H.DataStart;
            Source->Seek(FSourcePos, soBeginning);
            H.DataStart = static_cast<int32_t>(Volume->GetPosition());
            H.StartDisk = static_cast<uint8_t>(FCurrentVolume);
            while (CopyChunk(*Source, Volume, Dir, VolumeName, VolumePath, Buffer) > 0) {
            }
            H.DataEnd = static_cast<int32_t>(Volume->GetPosition() - 1);
            H.EndDisk = static_cast<uint8_t>(FCurrentVolume);
        }
        Volume.reset();
        OpenVolume(Volume, 1, fmOpenReadWrite | fmShareDenyNone, VolumePath);
        FHeaders->SaveToStream(*Volume);
    } catch (EhcAborted&) {
        if (OnAborted) OnAborted(this);
    } catch (...) {
        FAbort = true;
        throw;
    }
}

// ---------------------------------------------------------------------------
// Plain copies

void THnwlCompress::CopyUncompressed(const String& Source, const String& Dest) {
    DropHeldArchive();
    ++ArchiveWrites;
    FAbort = false;
    FOffset = 0;
    FExtractDirectory = ExtractFilePath(Dest);
    TargetFileName = ExtractFileName(Dest);
    TlzhFileStats Stats;
    String Target = Dest;
    bool Copy = true;
    if (FileExists(Target)) {
        uint8_t R = TVersionResource::IsFileNewerByName(Source, Target, FOverwrite);
        if (R == ovrError) throw EHnwlCompress(SCompareFailed);
        if (R == ovrSame || R == ovrKeep) {
            Copy = false;
        } else if (OnReplace) {
            OnReplace(this, Stats);
            Target = WithBackslash(FExtractDirectory) + ExtractFileName(TargetFileName);
        }
    }
    if (SkipFile || !Copy) return;

    Stats.FilePercent = 0;
    Stats.FileBytesDone = 0;
    Stats.TotalPercent = 0;
    Stats.TotalBytesDone = 0;
    Stats.Done = false;
    Stats.FileName = Source;
    std::vector<uint8_t> Buffer(8192);

    std::unique_ptr<TFileStream> In, Out;
    try {
        In = std::make_unique<TFileStream>(Source, fmOpenRead | fmShareDenyNone);
    } catch (EStreamError&) {
        throw EHnwlCompress(SCannotOpen, {Source});
    }
    // The source's last write, read from the open file (a search of its
    // folder gives the same date at a far higher cost).
    int32_t SourceAge = FileGetDate(In->GetHandle());
    int64_t Size = In->GetSize();
    Stats.FileSize = static_cast<int32_t>(Size);
    try {
        Out = std::make_unique<TFileStream>(Target, fmCreate);
    } catch (EStreamError&) {
        throw EHnwlCompress(SCannotCreate, {Target});
    }
    int64_t Total = 0;
    for (;;) {
        if (FAbort) return;
        int32_t N = FileRead(In->GetHandle(), Buffer.data(), static_cast<int32_t>(Buffer.size()));
        // A failed read, or a source that ends before the size it had when
        // opened, is an error: the target would be short.
        if (N < 0 || (N < static_cast<int32_t>(Buffer.size()) && Total + N < Size))
            throw EHnwlCompress("Cannot read the file %s", {Source});
        if (N > 0) {
            int32_t W = Out->Write(Buffer.data(), N);
            if (W < N) DoFullDisk();
        }
        Total += N;
        Stats.FileBytesDone = Add32(Stats.FileBytesDone, N);
        Stats.TotalBytesDone = Add32(Stats.TotalBytesDone, N);
        Stats.FilePercent = Percent(Stats.FileBytesDone, Stats.FileSize);
        Stats.TotalPercent = Stats.FilePercent;
        if (OnStatus) OnStatus(this, Stats);
        ProcessPendingMessages();
        if (N < static_cast<int32_t>(Buffer.size())) {
            if (SourceAge != -1) FileSetDate(Out->GetHandle(), SourceAge);
            Stats.Done = true;
            if (OnStatus) OnStatus(this, Stats);
            return;
        }
    }
}

KIT_REGISTER_CLASS(THnwlCompress) {
    R.Prop("Abort", &THnwlCompress::GetAbort, &THnwlCompress::SetAbort, false);
    R.Prop("CompressedFile", &THnwlCompress::GetCompressedFile, &THnwlCompress::SetCompressedFile);
    R.Prop("CompressionLevel", &THnwlCompress::GetCompressionLevel, &THnwlCompress::SetCompressionLevel, colMax);
    R.Prop("ExtractDirectory", &THnwlCompress::GetExtractDirectory, &THnwlCompress::SetExtractDirectory);
    R.Prop("FilesToProcess", &THnwlCompress::GetFilesToProcess, &THnwlCompress::SetFilesToProcess);
    R.Prop("Offset", &THnwlCompress::GetOffset, &THnwlCompress::SetOffset, 0);
    R.Prop("Overwrite", &THnwlCompress::GetOverwrite, &THnwlCompress::SetOverwrite, owAlways);
    R.Prop("OnAborted", &THnwlCompress::OnAborted);
    R.Prop("OnAfterAdding", &THnwlCompress::OnAfterAdding);
    R.Prop("OnBeforeAdding", &THnwlCompress::OnBeforeAdding);
    R.Prop("OnAfterExtracting", &THnwlCompress::OnAfterExtracting);
    R.Prop("OnBeforeExtracting", &THnwlCompress::OnBeforeExtracting);
    R.Prop("OnFullDisk", &THnwlCompress::OnFullDisk);
    R.Prop("OnListing", &THnwlCompress::OnListing);
    R.Prop("OnNewDisk", &THnwlCompress::OnNewDisk);
    R.Prop("OnReplace", &THnwlCompress::OnReplace);
    R.Prop("OnStatus", &THnwlCompress::OnStatus);
}
