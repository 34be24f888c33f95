// The run-time library routines that need Win32: file handles and the file
// system, DOS date-times of files, Windows text comparison, the clock and
// Windows error texts.
#include <windows.h>
#include <cstddef>
#include <cstring>
#include <vector>
#undef DeleteFile

#include "SysUtils.h"

// FileOpen and FileCreate return this same value on failure, so callers compare with it and not
// with null.
THandle const InvalidFileHandle = INVALID_HANDLE_VALUE;

// ---------------------------------------------------------------------------
// Windows error texts
String SysErrorMessage(uint32_t ErrorCode) {
    char Buf[1024];
    // The message is fetched without arguments, so FORMAT_MESSAGE_IGNORE_INSERTS is needed to keep
    // placeholders such as %1 as plain text. A code the system has no text for gives N = 0 and in
    // the end an empty string.
    DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, ErrorCode, 0, Buf, sizeof Buf, nullptr);
    // System texts end in a line break and often a full stop, which the loop strips: "Access is
    // denied.\r\n" becomes "Access is denied". The cast to unsigned char matters where char is
    // signed, because an accented letter would otherwise be negative, count as less than a space
    // and be cut off.
    String S(Buf, N);
    while (!S.empty() && (static_cast<unsigned char>(S.back()) <= ' ' || S.back() == '.')) S.pop_back();
    return S;
}

uint32_t GetLastOSError() { return GetLastError(); }

// Throws in both branches and never returns. Code 0 means that no error was recorded, so it gets a
// general text instead of a number.
void RaiseLastOSError(uint32_t ErrorCode) {
    if (ErrorCode != 0)
        throw EOSError("System Error.  Code: %d.\r\n%s", {static_cast<int>(ErrorCode), SysErrorMessage(ErrorCode)});
    throw EOSError("A call to an OS function failed");
}

// Reads the thread's last error at once. Call it directly after the failed API call, since a
// further API call in between may replace the code.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

// ---------------------------------------------------------------------------
// The standard error stream
void WriteToStdErr(const String& Text) {
    HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
    if (Err == nullptr || Err == INVALID_HANDLE_VALUE) return;
    const String Line = Text + "\r\n";
    for (size_t Done = 0; Done < Line.size();) {
        DWORD Put = 0;
        if (!WriteFile(Err, Line.data() + Done, static_cast<DWORD>(Line.size() - Done), &Put, nullptr) || Put == 0)
            return;
        Done += Put;
    }
}

// ---------------------------------------------------------------------------
// Windows text comparison
String AnsiUpperCase(const String& S) {
    String R = S;
    // The conversion works in place on exactly R.size() bytes, so the result keeps the length of
    // S. StringReplace depends on that. The empty check avoids passing a buffer with no
    // characters.
    if (!R.empty()) CharUpperBuffA(&R[0], static_cast<DWORD>(R.size()));
    return R;
}

String AnsiLowerCase(const String& S) {
    String R = S;
    if (!R.empty()) CharLowerBuffA(&R[0], static_cast<DWORD>(R.size()));
    return R;
}

// CompareStringA answers 1, 2 or 3 for less, equal and greater. Subtracting 2 turns these into the
// usual -1, 0 and 1.
int AnsiCompareStr(const String& S1, const String& S2) {
    return CompareStringA(LOCALE_USER_DEFAULT, 0, S1.data(), static_cast<int>(S1.size()), S2.data(),
                          static_cast<int>(S2.size())) - 2;
}

int AnsiCompareText(const String& S1, const String& S2) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, S1.data(), static_cast<int>(S1.size()),
                          S2.data(), static_cast<int>(S2.size())) - 2;
}

bool AnsiSameText(const String& S1, const String& S2) { return AnsiCompareText(S1, S2) == 0; }
bool AnsiSameStr(const String& S1, const String& S2) { return AnsiCompareStr(S1, S2) == 0; }

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags) {
    // An empty pattern is found at every position without moving From forward, so the loop below
    // would not end with rfReplaceAll.
    if (OldPattern.empty()) return S;
    const bool IgnoreCase = Flags & rfIgnoreCase;
    // The search runs on upper-case copies while the output is cut from S. Positions found in Text
    // are valid in S only because the case conversion keeps the length.
    const String Text = IgnoreCase ? AnsiUpperCase(S) : S;
    const String Pattern = IgnoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
    String R;
    size_t From = 0;
    // With S = "aXbx", pattern "x", replacement "--" and both flags set, matches are at 1 and 3.
    // The loop appends "a", "--", "b", "--", which gives "a--b--". Replaced text is not searched
    // again, since Text never changes.
    for (;;) {
        size_t P = Text.find(Pattern, From);
        if (P == String::npos) break;
        R.append(S, From, P - From);
        R += NewPattern;
        From = P + Pattern.size();
        if (!(Flags & rfReplaceAll)) break;
    }
    // Copies the tail after the last match, or the whole of S when nothing matched. From may equal
    // S.size() here, which append accepts as an empty piece.
    R.append(S, From, String::npos);
    return R;
}

// ---------------------------------------------------------------------------
// File handles
THandle FileOpen(const String& FileName, uint32_t Mode) {
    static const DWORD Access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    // Indexed by the sharing bits of Mode. Entries 0 and 1 both deny all sharing.
    static const DWORD Share[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    // Bits 0 and 1 choose the access and bits 4 to 7 the sharing. Mode 0x42 gives A = 2 and Sh =
    // 4: read and write, with both shared.
    uint32_t A = Mode & 3, Sh = (Mode & 0xF0) >> 4;
    if (A > 2 || Sh > 4) {
        // Both tables would be overrun by larger indexes. The error code is set by hand because no
        // API call has failed, and callers may go on to RaiseLastOSError.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(FileName.c_str(), Access[A], Share[Sh], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// CREATE_ALWAYS empties a file that already exists, and the share mode 0 keeps others from opening
// it until the handle is closed.
THandle FileCreate(const String& FileName) {
    return CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

THandle FileCreateNew(const String& FileName) {
    return CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

THandle FileCreateBeside(const String& FileName, String& Name) {
    static uint32_t Count = 0;   // one thread
    const String Folder = ExtractFilePath(FileName), Base = ExtractFileName(FileName);
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        // Unique within this program by the count, and most likely among
        // programs by the process; a name that is taken is passed over.
        const uint32_t Tag = ((GetCurrentProcessId() & 0xFFF) << 12 | (++Count & 0xFFF)) ^ (GetTickCount() << 20);
        char Suffix[16];
        wsprintfA(Suffix, "%06lx", static_cast<unsigned long>(Tag & 0xFFFFFF));
        Name = Folder + Base + ".~" + Suffix;
        if (Base.size() + 8 > 255 || Name.size() >= MAX_PATH) Name = Folder + "~" + Suffix + ".tmp";
        HANDLE H = CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (H != INVALID_HANDLE_VALUE) return H;
        const DWORD Error = GetLastError();
        if (Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) break;
    }
    Name.clear();
    return INVALID_HANDLE_VALUE;
}

namespace {

// The system's call that renames a file through its open handle, and what
// it is given: the new name in the system's own form ("\\??\\" and the full
// path), and whether a file of that name is replaced (never here).
struct TRenameRequest {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;   // in bytes
    WCHAR FileName[1];
};
struct TIoStatus {
    union {
        LONG Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};
using TSetInformationFile = LONG(WINAPI*)(HANDLE, TIoStatus*, PVOID, ULONG, int);
const int FileRenameInformationClass = 10;

TSetInformationFile SetInformationFile() {
    static const TSetInformationFile Call = [] {
        HMODULE Module = GetModuleHandleA("ntdll.dll");
        return Module ? reinterpret_cast<TSetInformationFile>(
                            reinterpret_cast<void*>(GetProcAddress(Module, "NtSetInformationFile")))
                      : nullptr;
    }();
    return Call;
}

}  // namespace

bool RenameOpenFileToNew(THandle Handle, const String& NewName) {
    const TSetInformationFile Call = SetInformationFile();
    if (!Call || Handle == INVALID_HANDLE_VALUE || Handle == nullptr) return false;
    char Full[MAX_PATH];
    char* Part = nullptr;
    const DWORD Length = GetFullPathNameA(NewName.c_str(), MAX_PATH, Full, &Part);
    if (Length == 0 || Length >= MAX_PATH || Full[0] == '\\') return false;   // a drive's path only
    const int Wide = MultiByteToWideChar(CP_ACP, 0, Full, static_cast<int>(Length), nullptr, 0);
    if (Wide <= 0) return false;
    static const wchar_t Prefix[] = L"\\??\\";
    const size_t PrefixLength = sizeof(Prefix) / sizeof(wchar_t) - 1;
    const size_t Chars = PrefixLength + static_cast<size_t>(Wide);
    std::vector<unsigned char> Block(offsetof(TRenameRequest, FileName) + (Chars + 1) * sizeof(WCHAR));
    auto* Request = reinterpret_cast<TRenameRequest*>(Block.data());
    Request->ReplaceIfExists = FALSE;
    Request->RootDirectory = nullptr;
    Request->FileNameLength = static_cast<ULONG>(Chars * sizeof(WCHAR));
    std::memcpy(Request->FileName, Prefix, PrefixLength * sizeof(WCHAR));
    MultiByteToWideChar(CP_ACP, 0, Full, static_cast<int>(Length), Request->FileName + PrefixLength, Wide);
    Request->FileName[Chars] = 0;
    TIoStatus Io{};
    return Call(Handle, &Io, Request, static_cast<ULONG>(Block.size()), FileRenameInformationClass) >= 0;
}

void FileClose(THandle Handle) {
    if (Handle != INVALID_HANDLE_VALUE && Handle != nullptr) CloseHandle(Handle);
}

// Returns the bytes really read, which may be fewer than Count and is 0 at the end of a file; -1
// means failure. A negative Count is refused before the cast would turn it into a huge unsigned
// number.
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count < 0 || !ReadFile(Handle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return -1;
    return static_cast<int32_t>(N);
}

int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count) {
    DWORD N = 0;
    if (Count < 0 || !WriteFile(Handle, Buffer, static_cast<DWORD>(Count), &N, nullptr)) return -1;
    return static_cast<int32_t>(N);
}

int64_t FileSeek(THandle Handle, int64_t Offset, int Origin) {
    LONG High = static_cast<LONG>(Offset >> 32);
    // 0xFFFFFFFF is both the failure value of SetFilePointer and a valid low half of a position.
    // Clearing the last error first lets the test below tell the two apart.
    SetLastError(NO_ERROR);
    // The offset goes in as two halves, and High comes back holding the upper half of the new
    // position. Offset 0x100000005 is passed as High = 1 and low part 5; offset -1 as High = -1
    // and low part 0xFFFFFFFF.
    DWORD Low = SetFilePointer(Handle, static_cast<LONG>(Offset & 0xFFFFFFFF), &High, static_cast<DWORD>(Origin));
    if (Low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
    return (static_cast<int64_t>(High) << 32) | Low;
}

// ---------------------------------------------------------------------------
// File system
String ExpandFileName(const String& FileName) {
    char Buf[MAX_PATH];
    char* NamePart;
    DWORD N = GetFullPathNameA(FileName.c_str(), sizeof Buf, Buf, &NamePart);
    if (N == 0) return String();
    // On success N is the length without the terminator. If the buffer is too small, N is the size
    // needed including it, so only N below the buffer size means that Buf was filled.
    if (N < sizeof Buf) return String(Buf, N);
    std::vector<char> Big(N + 1);
    N = GetFullPathNameA(FileName.c_str(), static_cast<DWORD>(Big.size()), Big.data(), &NamePart);
    // The result can outgrow Big if the current directory changes between the two calls. An empty
    // string is returned then.
    return String(Big.data(), N < Big.size() ? N : 0);
}

String ExtractShortPathName(const String& FileName) {
    char Buf[MAX_PATH];
    DWORD N = GetShortPathNameA(FileName.c_str(), Buf, sizeof Buf);
    // A result that does not fit in Buf is treated like a failure and gives an empty string.
    if (N == 0 || N >= sizeof Buf) return String();
    return String(Buf, N);
}

bool FileExists(const String& FileName) {
    DWORD A = GetFileAttributesA(FileName.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const String& Name) {
    DWORD A = GetFileAttributesA(Name.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
    // missing name would pass as a directory.
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const String& Dir) { return CreateDirectoryA(Dir.c_str(), nullptr) != 0; }
bool RemoveDir(const String& Dir) { return RemoveDirectoryA(Dir.c_str()) != 0; }
bool DeleteFile(const String& FileName) { return DeleteFileA(FileName.c_str()) != 0; }
bool RenameFile(const String& OldName, const String& NewName) {
    return MoveFileA(OldName.c_str(), NewName.c_str()) != 0;
}

bool RenameFileReplacing(const String& OldName, const String& NewName) {
    // A read-only file is not replaced (Windows refuses it; not every
    // implementation of the call does).
    const DWORD Attr = GetFileAttributesA(NewName.c_str());
    if (Attr != INVALID_FILE_ATTRIBUTES && (Attr & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (MoveFileExA(OldName.c_str(), NewName.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // The 95 family has no MoveFileEx: the old file goes first.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
    if (Attr != INVALID_FILE_ATTRIBUTES && ((Attr & FILE_ATTRIBUTE_DIRECTORY) || !DeleteFileA(NewName.c_str())))
        return false;
    return MoveFileA(OldName.c_str(), NewName.c_str()) != 0;
}

// Creates missing parents first by calling itself, up to the nearest directory that exists. An
// empty name throws, while other failures are reported as false.
bool ForceDirectories(const String& Dir) {
    if (Dir.empty()) throw EInOutError("Unable to create directory");
    // Work on the full name so that relative and short names are created too.
    String Full = ExcludeTrailingBackslash(ExpandFileName(Dir));
    if (Full.empty()) return false;
    if (DirectoryExists(Full)) return true;
    String Parent = ExtractFileDir(Full);
    // Stops at a root or a name without a parent. There is nothing above it to create, and the
    // recursion would not get shorter.
    if (Parent.empty() || Parent == Full || ExtractFilePath(Full) == Full) return false;
    if (Parent.size() > ExtractFileDrive(Full).size() && !ForceDirectories(Parent)) return false;
    // CreateDir fails if something else made the directory in the meantime, so the second test
    // accepts that case as success.
    return CreateDir(Full) || DirectoryExists(Full);
}

String GetCurrentDir() {
    char Buf[MAX_PATH];
    DWORD N = GetCurrentDirectoryA(sizeof Buf, Buf);
    if (N == 0 || N >= sizeof Buf) return String();
    return String(Buf, N);
}

bool SetCurrentDir(const String& Dir) { return SetCurrentDirectoryA(Dir.c_str()) != 0; }

int32_t FileGetAttr(const String& FileName) {
    DWORD A = GetFileAttributesA(FileName.c_str());
    return A == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(A);
}

// Returns 0 on success and the Windows error code on failure, the reverse of the bool functions
// above.
int32_t FileSetAttr(const String& FileName, int32_t Attr) {
    return SetFileAttributesA(FileName.c_str(), static_cast<DWORD>(Attr)) ? 0 : static_cast<int32_t>(GetLastError());
}

// ---------------------------------------------------------------------------
// DOS date-times of files
namespace {

// Packs local date and time into one number, date in the upper 16 bits and time in the lower. Noon
// on 1 January 2024 is date 0x5821 and time 0x6000, so Age = 0x58216000. DOS times count in steps
// of two seconds. On failure Age is left untouched.
bool ToDosDateTime(const FILETIME& Utc, int32_t& Age) {
    FILETIME Local;
    WORD D, T;
    if (!FileTimeToLocalFileTime(&Utc, &Local) || !FileTimeToDosDateTime(&Local, &D, &T)) return false;
    Age = static_cast<int32_t>((static_cast<uint32_t>(D) << 16) | T);
    return true;
}

}  // namespace

int32_t FileAge(const String& FileName) {
    WIN32_FIND_DATAA Data;
    HANDLE H = FindFirstFileA(FileName.c_str(), &Data);
    if (H == INVALID_HANDLE_VALUE) return -1;
    // Data already holds all that is needed, so the search handle is released before the checks
    // that can return early.
    FindClose(H);
    int32_t Age;
    if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !ToDosDateTime(Data.ftLastWriteTime, Age)) return -1;
    return Age;
}

int32_t FileGetDate(THandle Handle) {
    FILETIME W;
    int32_t Age;
    if (!GetFileTime(Handle, nullptr, nullptr, &W) || !ToDosDateTime(W, Age)) return -1;
    return Age;
}

int32_t FileSetDate(THandle Handle, int32_t Age) {
    FILETIME Local, Utc;
    // Splitting an unsigned copy keeps the shift free of sign extension when the top bit of Age is
    // set.
    uint32_t A = static_cast<uint32_t>(Age);
    if (!DosDateTimeToFileTime(static_cast<WORD>(A >> 16), static_cast<WORD>(A & 0xFFFF), &Local) ||
        !LocalFileTimeToFileTime(&Local, &Utc) || !SetFileTime(Handle, nullptr, nullptr, &Utc)) {
        DWORD E = GetLastError();
        // Zero means success to the caller, so a failure without a recorded error code must still
        // return something else.
        return E ? static_cast<int32_t>(E) : ERROR_INVALID_PARAMETER;
    }
    return 0;
}

int32_t FileSetDate(const String& FileName, int32_t Age) {
    HANDLE H = CreateFileA(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return static_cast<int32_t>(GetLastError());
    int32_t R = FileSetDate(H, Age);
    CloseHandle(H);
    return R;
}

// ---------------------------------------------------------------------------
// Searching
namespace {

// Expects in Data an entry just read from F.FindHandle. It moves on past entries with an excluded
// attribute, then fills F and returns 0. When the entries run out it returns the error code and
// leaves the result fields of F as they were.
int FindMatchingFile(TSearchRec& F, WIN32_FIND_DATAA& Data) {
    while (Data.dwFileAttributes & static_cast<DWORD>(F.ExcludeAttr)) {
        if (!FindNextFileA(F.FindHandle, &Data)) return static_cast<int>(GetLastError());
    }
    // Stays 0 if the time cannot be expressed as a DOS date-time; the entry is still reported.
    int32_t Age = 0;
    ToDosDateTime(Data.ftLastWriteTime, Age);
    F.Time = Age;
    F.Size = (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
    F.Attr = static_cast<int32_t>(Data.dwFileAttributes);
    F.Name = Data.cFileName;
    return 0;
}

}  // namespace

int FindFirst(const String& Path, int32_t Attr, TSearchRec& F) {
    // Attr names the special kinds to let in, and the rest of the four become excluded. With Attr
    // = faDirectory, hidden, system and volume entries are skipped, while directories and ordinary
    // files both come through.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    WIN32_FIND_DATAA Data;
    F.FindHandle = FindFirstFileA(Path.c_str(), &Data);
    if (F.FindHandle == INVALID_HANDLE_VALUE) {
        // A null handle marks that no search is open, which FindNext and FindClose test for.
        F.FindHandle = nullptr;
        return static_cast<int>(GetLastError());
    }
    int R = FindMatchingFile(F, Data);
    // Releases the handle when nothing matched, so the caller has to close only a search that
    // returned 0. R was taken before this call and keeps the original error code.
    if (R != 0) FindClose(F);
    return R;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return ERROR_NO_MORE_FILES;
    WIN32_FIND_DATAA Data;
    if (!FindNextFileA(F.FindHandle, &Data)) return static_cast<int>(GetLastError());
    return FindMatchingFile(F, Data);
}

// May be called repeatedly, since the handle is cleared after closing. The HANDLE argument inside
// selects the Win32 function of the same name, not this one.
void FindClose(TSearchRec& F) {
    if (F.FindHandle) {
        ::FindClose(static_cast<HANDLE>(F.FindHandle));
        F.FindHandle = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Disks
namespace {
// Drive 0 is the current drive, passed as a null root; 1 is A, and 3 gives "C:\". Free is the
// space available to the calling user, which a quota can make smaller than the free space of the
// disk.
bool DiskSpace(uint8_t Drive, int64_t& Free, int64_t& Total) {
    char Root[4] = {static_cast<char>('A' + Drive - 1), ':', '\\', 0};
    ULARGE_INTEGER Avail, Tot, TotFree;
    if (!GetDiskFreeSpaceExA(Drive == 0 ? nullptr : Root, &Avail, &Tot, &TotFree)) return false;
    Free = static_cast<int64_t>(Avail.QuadPart);
    Total = static_cast<int64_t>(Tot.QuadPart);
    return true;
}
}  // namespace

int64_t DiskFree(uint8_t Drive) {
    int64_t F, T;
    return DiskSpace(Drive, F, T) ? F : -1;
}

int64_t DiskSize(uint8_t Drive) {
    int64_t F, T;
    return DiskSpace(Drive, F, T) ? T : -1;
}

// ---------------------------------------------------------------------------
// Clock
TDateTime Now() {
    SYSTEMTIME T;
    // The clock is read once for both parts. Adding Date() and Time() instead could pair the old
    // day with a time just after midnight.
    GetLocalTime(&T);
    return EncodeDate(T.wYear, T.wMonth, T.wDay) + EncodeTime(T.wHour, T.wMinute, T.wSecond, T.wMilliseconds);
}

TDateTime Date() {
    SYSTEMTIME T;
    GetLocalTime(&T);
    return EncodeDate(T.wYear, T.wMonth, T.wDay);
}

TDateTime Time() {
    SYSTEMTIME T;
    GetLocalTime(&T);
    return EncodeTime(T.wHour, T.wMinute, T.wSecond, T.wMilliseconds);
}
