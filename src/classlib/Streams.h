// Streams: the abstract TStream and its file-handle and memory descendants.
#pragma once
#include "SysUtils.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    // Read/Write move at most Count bytes and return how many were moved.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    // ReadBuffer/WriteBuffer move exactly Count bytes or raise EReadError/EWriteError.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Copies Count bytes from Source (all of it from its start when Count is 0).
    int64_t CopyFrom(TStream& Source, int64_t Count);

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t NewSize);
};

// A stream over a Win32 file handle that someone else owns.
class THandleStream : public TStream {
public:
    explicit THandleStream(THandle AHandle) : FHandle(AHandle) {}
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Truncates or extends the file; the position moves to NewSize. EOSError on failure.
    void SetSize(int64_t NewSize) override;
    THandle GetHandle() const { return FHandle; }

protected:
    THandle FHandle;
};

// A stream over a named file that it opens and closes itself. Mode is fmCreate
// (create or truncate, exclusive) or one of fmOpenRead/fmOpenWrite/
// fmOpenReadWrite combined with one fmShareXXX. EFCreateError "Cannot create
// file <name>" / EFOpenError "Cannot open file <name>" on failure.
class TFileStream : public THandleStream {
public:
    TFileStream(const String& AFileName, uint32_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const String& GetFileName() const { return FFileName; }

private:
    String FFileName;
};

// A stream over a block of memory: reading, seeking and saving.
class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }
    void* GetMemory() const { return FMemory; }
    void SaveToStream(TStream& Stream);        // the whole contents, whatever the position
    void SaveToFile(const String& FileName);

protected:
    void SetPointer(void* Ptr, int64_t Size);
    char* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable stream in memory.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    int32_t Write(const void* Buffer, int32_t Count) override;
    // New bytes are zero; the position is kept unless it lies past the new end.
    void SetSize(int64_t NewSize) override;
    void Clear();
    void LoadFromStream(TStream& Stream);      // the whole of Stream, from its start
    void LoadFromFile(const String& FileName);

private:
    void SetCapacity(int64_t NewCapacity);
    std::vector<char> FData;
};

// A stream whose contents are a String.
class TStringStream : public TStream {
public:
    explicit TStringStream(const String& AString = String()) : FDataString(AString) {}
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    String ReadString(int32_t Count);
    void WriteString(const String& AString);
    const String& GetDataString() const { return FDataString; }

private:
    String FDataString;
    int64_t FPosition = 0;
};

// A read-only stream over a resource of a module (0 = this program), found by
// name or number and type (for example RT_RCDATA). EResNotFound "Resource <name>
// not found" when missing; writing raises EStreamError.
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(void* Instance, const char* ResName, const char* ResType);
    TResourceStream(void* Instance, const String& ResName, const char* ResType)
        : TResourceStream(Instance, ResName.c_str(), ResType) {}
    TResourceStream(void* Instance, int ResID, const char* ResType);
    int32_t Write(const void* Buffer, int32_t Count) override;

private:
    void Initialize(void* Instance, const char* Name, const char* ResType, const String& ShownName);
};
