#include <windows.h>
#undef DeleteFile

#include "Streams.h"

#include <cstring>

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

// ---------------------------------------------------------------------------
int32_t THandleStream::Read(void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count <= 0) return 0;
    if (!ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return static_cast<int32_t>(N);
    return static_cast<int32_t>(N);
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count <= 0) return 0;
    if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return static_cast<int32_t>(N);
    return static_cast<int32_t>(N);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    return FileSeek(FHandle, Offset, static_cast<int>(Origin));
}

void THandleStream::SetSize(int64_t NewSize) {
    if (Seek(NewSize, soBeginning) != NewSize || !SetEndOfFile(FHandle)) RaiseLastOSError();
}

// ---------------------------------------------------------------------------
TFileStream::TFileStream(const String& AFileName, uint32_t Mode)
    : THandleStream(InvalidFileHandle), FFileName(AFileName) {
    if (Mode == fmCreate) {
        FHandle = FileCreate(AFileName);
        if (FHandle == InvalidFileHandle) throw EFCreateError("Cannot create file %s", {AFileName});
    } else {
        FHandle = FileOpen(AFileName, Mode);
        if (FHandle == InvalidFileHandle) throw EFOpenError("Cannot open file %s", {AFileName});
    }
}

TFileStream::~TFileStream() { FileClose(FHandle); }

// ---------------------------------------------------------------------------
void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    FMemory = static_cast<char*>(Ptr);
    FSize = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    int64_t N = FSize - FPosition;
    if (N > Count) N = Count;
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return static_cast<int32_t>(N);
}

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
        if (Cap < static_cast<int64_t>(FData.size()) * 3 / 2) Cap = static_cast<int64_t>(FData.size()) * 3 / 2;
        if (Cap > 0x7FFFFFFF) Cap = NewCapacity;
        FData.resize(static_cast<size_t>(Cap));
        SetPointer(FData.data(), FSize);
    }
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0 || FPosition < 0) return 0;
    int64_t End = FPosition + Count;
    if (End > FSize) {
        SetCapacity(End);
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
    SetCapacity(NewSize);
    if (NewSize > Old) std::memset(FMemory + Old, 0, static_cast<size_t>(NewSize - Old));
    FSize = NewSize;
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
    std::vector<char>().swap(FData);
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    int64_t Count = Stream.GetSize();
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
    if (N <= 0) return String();
    String R = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(N));
    FPosition += N;
    return R;
}

void TStringStream::WriteString(const String& AString) {
    Write(AString.data(), static_cast<int32_t>(AString.size()));
}

// ---------------------------------------------------------------------------
TResourceStream::TResourceStream(void* Instance, const char* ResName, const char* ResType) {
    String Shown = IS_INTRESOURCE(ResName) ? IntToStr(static_cast<int32_t>(reinterpret_cast<uintptr_t>(ResName)))
                                           : String(ResName);
    Initialize(Instance, ResName, ResType, Shown);
}

TResourceStream::TResourceStream(void* Instance, int ResID, const char* ResType) {
    Initialize(Instance, MAKEINTRESOURCEA(ResID), ResType, IntToStr(static_cast<int32_t>(ResID)));
}

void TResourceStream::Initialize(void* Instance, const char* Name, const char* ResType, const String& ShownName) {
    HMODULE Module = static_cast<HMODULE>(Instance);
    if (!Module) Module = GetModuleHandleA(nullptr);
    HRSRC Info = FindResourceA(Module, Name, ResType);
    if (!Info) throw EResNotFound("Resource %s not found", {ShownName});
    HGLOBAL Handle = LoadResource(Module, Info);
    void* Data = Handle ? LockResource(Handle) : nullptr;
    if (!Data) throw EResNotFound("Resource %s not found", {ShownName});
    SetPointer(Data, SizeofResource(Module, Info));
}

int32_t TResourceStream::Write(const void*, int32_t) {
    throw EStreamError("Can't write to a read-only resource stream");
}
