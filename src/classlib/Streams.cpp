// The streams in plain C++: the abstract stream, memory and string streams.
// The streams over files and resources are in StreamsWin.cpp.
#include "Streams.h"

#include <cstring>

// Moves bytes through the virtual Read, Write and Seek of a stream, with the exact-count calls,
// the default size query and copying built on those three. The memory streams share a block
// pointer, a size and a position held in their base; the growable one keeps the block in a vector
// and must publish the pointer again after the vector reallocates. The string stream has its own
// String and position instead. Whole-stream operations move the data in bounded chunks, because
// one Read or Write takes a 32-bit count.
void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// Measures by seeking to the end and back to the saved position, so the position changes during
// the call but not across it.
int64_t TStream::GetSize() {
    int64_t Pos = Seek(0, soCurrent);
    int64_t Size = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Size;
}

// Resizing is ignored by default; streams that can change their size override this.
void TStream::SetSize(int64_t) {}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    // A count of 0 stands for the whole source. GetSize puts the position back to 0, so the copy
    // starts at the first byte.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.GetSize();
    }
    const int32_t MaxBufSize = 0xF000;
    std::vector<char> Buffer(static_cast<size_t>(Count > MaxBufSize ? MaxBufSize : (Count > 0 ? Count : 1)));
    int64_t Result = Count;
    // 100000 bytes go as 61440 and then 38560. If the source ends early, ReadBuffer raises after
    // the earlier chunks have already been written.
    while (Count != 0) {
        int32_t N = Count > MaxBufSize ? MaxBufSize : static_cast<int32_t>(Count);
        Source.ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        Count -= N;
    }
    return Result;
}

// ---------------------------------------------------------------------------
void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    FMemory = static_cast<char*>(Ptr);
    FSize = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    // A position at or past the end reads 0 bytes and raises nothing.
    if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    int64_t N = FSize - FPosition;
    if (N > Count) N = Count;
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return static_cast<int32_t>(N);
}

// A position past the end is kept as it is; TMemoryStream::Write later fills the gap with zeros.
int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t P = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
    if (P < 0) P = 0;   // no position before the start
    FPosition = P;
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& Stream) {
    int64_t Left = FSize;
    const char* P = FMemory;
    while (Left > 0) {
        // Chunks of at most 1 GB keep the count within int32_t.
        int32_t N = Left > 0x40000000 ? 0x40000000 : static_cast<int32_t>(Left);
        Stream.WriteBuffer(P, N);
        P += N;
        Left -= N;
    }
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
    TFileStream F(FileName, fmCreate);
    SaveToStream(F);
}

// ---------------------------------------------------------------------------
void TMemoryStream::SetCapacity(int64_t NewCapacity) {
    if (NewCapacity > 0x7FFFFFFF) throw EStreamError("Out of memory while expanding memory stream");
    if (NewCapacity > static_cast<int64_t>(FData.size())) {
        // grow in steps of 8 KB to keep repeated small writes cheap
        int64_t Cap = (NewCapacity + 0x1FFF) & ~int64_t(0x1FFF);
        // Growing by at least half keeps the number of reallocations low for large streams: at
        // 81920 bytes a request for 81921 rounds to 90112, but 122880 is taken.
        if (Cap < static_cast<int64_t>(FData.size()) * 3 / 2) Cap = static_cast<int64_t>(FData.size()) * 3 / 2;
        if (Cap > 0x7FFFFFFF) Cap = NewCapacity;
        FData.resize(static_cast<size_t>(Cap));
        // resize may move the bytes, which would leave FMemory dangling. FSize stays the same,
        // since capacity is not content.
        SetPointer(FData.data(), FSize);
    }
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0 || FPosition < 0) return 0;
    int64_t End = FPosition + Count;
    if (End > FSize) {
        SetCapacity(End);
        // The gap must be cleared while FSize still holds the old end; the block may contain stale
        // bytes from before a shrink.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = End;
    }
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    int64_t Old = FSize;
    // Shrinking keeps the block, because SetCapacity only grows it; Clear gives the memory back.
    SetCapacity(NewSize);
    if (NewSize > Old) std::memset(FMemory + Old, 0, static_cast<size_t>(NewSize - Old));
    FSize = NewSize;
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
    // Swapping with an empty vector releases the storage, which clear() need not do.
    std::vector<char>().swap(FData);
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    int64_t Count = Stream.GetSize();
    // The old contents are replaced. If a read fails below, the new size stays in force with the
    // block partly filled.
    SetSize(Count);
    if (Count != 0) {
        int64_t Done = 0;
        while (Done < Count) {
            int32_t N = Count - Done > 0x40000000 ? 0x40000000 : static_cast<int32_t>(Count - Done);
            Stream.ReadBuffer(FMemory + Done, N);
            Done += N;
        }
    }
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(F);
}

// ---------------------------------------------------------------------------
int32_t TStringStream::Read(void* Buffer, int32_t Count) {
    int64_t Size = static_cast<int64_t>(FDataString.size());
    if (Count <= 0 || FPosition >= Size) return 0;
    int64_t N = Size - FPosition;
    if (N > Count) N = Count;
    std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return static_cast<int32_t>(N);
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    int64_t End = FPosition + Count;
    // Seek and SetSize hold FPosition within the string, so a write can overwrite or append but
    // cannot leave a gap.
    if (End > static_cast<int64_t>(FDataString.size())) FDataString.resize(static_cast<size_t>(End), '\0');
    std::memcpy(&FDataString[static_cast<size_t>(FPosition)], Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t Size = static_cast<int64_t>(FDataString.size());
    int64_t P = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : Size + Offset;
    if (P < 0) P = 0;
    if (P > Size) P = Size;
    FPosition = P;
    return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    FDataString.resize(static_cast<size_t>(NewSize), '\0');
    if (FPosition > NewSize) FPosition = NewSize;
}

String TStringStream::ReadString(int32_t Count) {
    int64_t Size = static_cast<int64_t>(FDataString.size());
    int64_t N = Size - FPosition;
    if (N > Count) N = Count;
    // Covers both the end of the string and a zero or negative Count.
    if (N <= 0) return String();
    String R = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(N));
    FPosition += N;
    return R;
}

void TStringStream::WriteString(const String& AString) {
    // Writes at the current position, overwriting what is there, and stores no length or
    // terminator.
    Write(AString.data(), static_cast<int32_t>(AString.size()));
}
