// The streams over Win32 file handles, named files and module resources.
#include <windows.h>
#undef DeleteFile

#include "Streams.h"

// ---------------------------------------------------------------------------
int32_t THandleStream::Read(void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count <= 0) return 0;
    // A failed read is reported as the number of bytes moved, not raised here; ReadBuffer turns a
    // short count into EReadError.
    if (!ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return static_cast<int32_t>(N);
    return static_cast<int32_t>(N);
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count <= 0) return 0;
    // As with Read, a failure such as a full disk shows up as a short count, which WriteBuffer
    // turns into EWriteError.
    if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return static_cast<int32_t>(N);
    return static_cast<int32_t>(N);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    // The enumeration's numbers 0, 1 and 2 are passed on as the origin, so they must not be
    // renumbered.
    return FileSeek(FHandle, Offset, static_cast<int>(Origin));
}

void THandleStream::SetSize(int64_t NewSize) {
    // SetEndOfFile cuts or extends at the current file position, so the seek must come first.
    if (Seek(NewSize, soBeginning) != NewSize || !SetEndOfFile(FHandle)) RaiseLastOSError();
}

// ---------------------------------------------------------------------------
TFileStream::TFileStream(const String& AFileName, uint32_t Mode)
    : THandleStream(InvalidFileHandle), FFileName(AFileName) {
    // fmCreate is compared as a whole value, so a mode with share flags added to it would take the
    // open branch.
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
TResourceStream::TResourceStream(void* Instance, const char* ResName, const char* ResType) {
    // ResName may be a small number cast to a pointer. Building a String from that would read an
    // invalid address, so the number itself is shown in messages.
    String Shown = IS_INTRESOURCE(ResName) ? IntToStr(static_cast<int32_t>(reinterpret_cast<uintptr_t>(ResName)))
                                           : String(ResName);
    Initialize(Instance, ResName, ResType, Shown);
}

TResourceStream::TResourceStream(void* Instance, int ResID, const char* ResType) {
    Initialize(Instance, MAKEINTRESOURCEA(ResID), ResType, IntToStr(static_cast<int32_t>(ResID)));
}

void TResourceStream::Initialize(void* Instance, const char* Name, const char* ResType, const String& ShownName) {
    HMODULE Module = static_cast<HMODULE>(Instance);
    // Null selects the executable of the process, even when this code runs inside a DLL.
    if (!Module) Module = GetModuleHandleA(nullptr);
    HRSRC Info = FindResourceA(Module, Name, ResType);
    if (!Info) throw EResNotFound("Resource %s not found", {ShownName});
    HGLOBAL Handle = LoadResource(Module, Info);
    void* Data = Handle ? LockResource(Handle) : nullptr;
    if (!Data) throw EResNotFound("Resource %s not found", {ShownName});
    // The stream points straight at the module's resource data without a copy, so the module must
    // stay loaded while the stream is in use.
    SetPointer(Data, SizeofResource(Module, Info));
}

int32_t TResourceStream::Write(const void*, int32_t) {
    throw EStreamError("Can't write to a read-only resource stream");
}
