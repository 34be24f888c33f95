#include "Streams.h"

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::GetSize() {
    int64_t Pos = Seek(0, soCurrent);
    int64_t Size = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Size;
}

void TStream::SetSize(int64_t) {}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.GetSize();
    }
    const int32_t MaxBufSize = 0xF000;
    std::vector<char> Buffer(static_cast<size_t>(Count > MaxBufSize ? MaxBufSize : (Count > 0 ? Count : 1)));
    int64_t Result = Count;
    while (Count != 0) {
        int32_t N = Count > MaxBufSize ? MaxBufSize : static_cast<int32_t>(Count);
        Source.ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        Count -= N;
    }
    return Result;
}
