// Run-time library basics: the string type, the exception family and the
// text, number, file-name and date routines. Plain C++: no <windows.h> here.
// The routines that need Win32 (file system, Windows text comparison, the
// clock) are declared here too and live in SysUtilsWin.cpp.
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// <windows.h> maps DeleteFile to DeleteFileA; ours takes a String.
#ifdef DeleteFile
#undef DeleteFile
#endif

using String = std::string;   // ANSI text in the system code page, as raw bytes

// ---------------------------------------------------------------------------
// Format arguments: Format("%s has %d files", {Name, Count})
struct TVarRec {
    enum TKind { vtInteger, vtInt64, vtUnsigned, vtExtended, vtString, vtChar, vtPointer, vtBoolean };
    TKind Kind;
    int64_t Int = 0;
    long double Ext = 0;
    String Str;
    const void* Ptr = nullptr;
    TVarRec(int v) : Kind(vtInteger), Int(v) {}
    TVarRec(long v) : Kind(vtInteger), Int(v) {}
    TVarRec(unsigned v) : Kind(vtUnsigned), Int(v) {}
    TVarRec(unsigned long v) : Kind(vtUnsigned), Int(static_cast<int64_t>(v)) {}
    TVarRec(long long v) : Kind(vtInt64), Int(v) {}
    TVarRec(unsigned long long v) : Kind(vtInt64), Int(static_cast<int64_t>(v)) {}
    TVarRec(double v) : Kind(vtExtended), Ext(v) {}
    TVarRec(long double v) : Kind(vtExtended), Ext(v) {}
    TVarRec(const char* v) : Kind(vtString), Str(v ? v : "") {}
    TVarRec(const String& v) : Kind(vtString), Str(v) {}
    TVarRec(char v) : Kind(vtChar), Str(1, v) {}
    TVarRec(bool v) : Kind(vtBoolean), Int(v) {}
    TVarRec(const void* v) : Kind(vtPointer), Ptr(v) {}
};
using TVarRecs = std::initializer_list<TVarRec>;

// ---------------------------------------------------------------------------
// Exceptions. Every failure is a C++ exception that carries one message text.
// Catch by reference (`catch (Exception& E)`); never let one unwind through a
// Win32 frame (window procedure, callback).
class Exception : public std::exception {
public:
    explicit Exception(String Msg) : Message(std::move(Msg)) {}
    Exception(const String& Fmt, TVarRecs Args);   // CreateFmt: Format(Fmt, Args)
    ~Exception() override = default;
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};

#define KIT_DECLARE_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                                   \
    public:                                                                      \
        explicit Name(String Msg) : Base(std::move(Msg)) {}                      \
        Name(const String& Fmt, TVarRecs Args) : Base(Fmt, Args) {}              \
    }

// The silent abort: ends the current operation or dialog without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(String Msg) : Exception(std::move(Msg)) {}
};
[[noreturn]] void Abort();

// The program's exit status, which the program's entry returns: 0 unless the
// program's own road sets another (the end of an install that did not
// complete, a failed build).
extern int ExitCode;

// Writes Text and a line end to the process's standard error stream when it
// has one (a program started from a shell or with its error stream handed
// to it); does nothing when it has none, as a windowed program started from
// the desktop. What cannot be written is dropped.
void WriteToStdErr(const String& Text);

KIT_DECLARE_EXCEPTION(EConvertError, Exception);
KIT_DECLARE_EXCEPTION(EStreamError, Exception);
KIT_DECLARE_EXCEPTION(EFCreateError, EStreamError);
KIT_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KIT_DECLARE_EXCEPTION(EReadError, EStreamError);
KIT_DECLARE_EXCEPTION(EWriteError, EStreamError);
KIT_DECLARE_EXCEPTION(EFilerError, EStreamError);
KIT_DECLARE_EXCEPTION(EComponentError, Exception);
KIT_DECLARE_EXCEPTION(EListError, Exception);
KIT_DECLARE_EXCEPTION(EStringListError, Exception);
KIT_DECLARE_EXCEPTION(EPropertyError, Exception);
KIT_DECLARE_EXCEPTION(EOSError, Exception);
KIT_DECLARE_EXCEPTION(EInvalidOperation, Exception);
KIT_DECLARE_EXCEPTION(EInOutError, Exception);
KIT_DECLARE_EXCEPTION(EResNotFound, Exception);
KIT_DECLARE_EXCEPTION(EMathError, Exception);
KIT_DECLARE_EXCEPTION(EInvalidOp, EMathError);

// ---------------------------------------------------------------------------
// Formatting: %[index:][-][width][.prec]type, types d u e f g n m p s x (either
// case), '*' takes a width, precision or index from the arguments, %% is '%'.
// A specifier that does not fit its argument raises EConvertError
// "Format '<Fmt>' invalid or incompatible with argument".
String Format(const String& Fmt, TVarRecs Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args);

// Floating-point text forms of FloatToStrF.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
String FloatToStrF(long double Value, TFloatFormat Fmt, int Precision, int Digits);
String FloatToStr(long double Value);            // ffGeneral, 15 significant digits
long double StrToFloat(const String& S);         // EConvertError when not a number
bool TryStrToFloat(const String& S, long double& Value);
bool TryStrToFloat(const String& S, double& Value);

// Locale settings used by the formatting routines (fixed, not read from Windows).
extern char DecimalSeparator;          // '.'
extern char ThousandSeparator;         // ','
extern String CurrencyString;          // "$"
extern int CurrencyDecimals;           // 2
extern char DateSeparator;             // '/'
extern char TimeSeparator;             // ':'
extern String ShortDateFormat;         // "m/d/yyyy"
extern String LongDateFormat;          // "dddd, mmmm d, yyyy"
extern String ShortTimeFormat;         // "h:nn AMPM"
extern String LongTimeFormat;          // "h:nn:ss AMPM"
extern String TimeAMString;            // "AM"
extern String TimePMString;            // "PM"
extern const char* const ShortMonthNames[12];
extern const char* const LongMonthNames[12];
extern const char* const ShortDayNames[7];   // Sunday first
extern const char* const LongDayNames[7];

// ---------------------------------------------------------------------------
// Integers. StrToInt accepts leading blanks, a sign, decimal digits, or
// hexadecimal digits after '$', 'x', 'X', '0x' or '0X'; anything else (and a
// decimal value outside 32 bits) raises EConvertError "'<S>' is not a valid
// integer value". Hexadecimal takes up to 8 (64-bit: 16) digits as the bit pattern.
int32_t StrToInt(const String& S);
int32_t StrToIntDef(const String& S, int32_t Default);
bool TryStrToInt(const String& S, int32_t& Value);
int64_t StrToInt64(const String& S);
int64_t StrToInt64Def(const String& S, int64_t Default);
bool TryStrToInt64(const String& S, int64_t& Value);
String IntToStr(int32_t Value);
String IntToStr(int64_t Value);
String IntToHex(int32_t Value, int Digits);    // upper case, 32-bit two's complement
String IntToHex(int64_t Value, int Digits);

// Round: to the nearest integer, halves to the even neighbour, on the 80-bit
// type. Trunc: toward zero. A value that is not a number, infinite or outside
// 64 bits raises EInvalidOp "Invalid floating point operation" (so a quotient
// by zero fails here rather than giving a meaningless number).
int64_t Round(long double X);
int64_t Trunc(long double X);

// ---------------------------------------------------------------------------
// Text. Positions are 1-based as in the rest of the class library; 0 = none.
String Trim(const String& S);        // characters <= ' ' at both ends
String TrimLeft(const String& S);
String TrimRight(const String& S);
String UpperCase(const String& S);   // ASCII a-z only
String LowerCase(const String& S);
int CompareStr(const String& S1, const String& S2);    // byte order, case-sensitive
int CompareText(const String& S1, const String& S2);   // ASCII case-insensitive
bool SameText(const String& S1, const String& S2);
// As Windows compares and cases texts in the user's locale (SysUtilsWin.cpp).
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);
int AnsiCompareStr(const String& S1, const String& S2);
int AnsiCompareText(const String& S1, const String& S2);
bool AnsiSameText(const String& S1, const String& S2);
bool AnsiSameStr(const String& S1, const String& S2);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// rfIgnoreCase compares as AnsiUpperCase does (SysUtilsWin.cpp).
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags);

int Pos(const String& SubStr, const String& S);      // 0 when absent or SubStr empty
String QuotedStr(const String& S);                   // 'It''s'
String AnsiQuotedStr(const String& S, char Quote);
// Reads a quoted text starting at Src (which must point at Quote), undoubles
// inner quotes and moves Src past the closing quote. Empty when Src does not
// start with Quote.
String AnsiExtractQuotedStr(const char*& Src, char Quote);
String AnsiDequotedStr(const String& S, char Quote);
String StringOfChar(char Ch, int Count);
String IncludeTrailingBackslash(const String& S);
String ExcludeTrailingBackslash(const String& S);
bool IsPathDelimiter(const String& S, int Index);
int LastDelimiter(const String& Delimiters, const String& S);

// ---------------------------------------------------------------------------
// File names (plain text operations on '\' and ':').
String ExtractFilePath(const String& FileName);   // with the trailing '\'
String ExtractFileDir(const String& FileName);    // without it (a root keeps it)
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);    // with the dot
String ExtractFileDrive(const String& FileName);  // "C:" or "\\server\share"
String ChangeFileExt(const String& FileName, const String& Extension);

// ---------------------------------------------------------------------------
// File system (SysUtilsWin.cpp).
using THandle = void*;
extern THandle const InvalidFileHandle;   // the invalid handle of Win32

enum : uint32_t {
    fmCreate = 0xFFFF,
    fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030, fmShareDenyNone = 0x0040,
};
enum : int32_t {
    faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
    faDirectory = 0x10, faArchive = 0x20, faAnyFile = 0x3F,
};

// Handles: InvalidFileHandle on failure.
THandle FileOpen(const String& FileName, uint32_t Mode);
THandle FileCreate(const String& FileName);           // create or truncate, exclusive
// A file of that name made new for exclusive reading and writing; fails
// when a file of that name is there.
THandle FileCreateNew(const String& FileName);
// A new file beside FileName, in its folder, for exclusive reading and
// writing, under a name that no file had: FileName followed by a short
// suffix of its own (a shorter name of the same folder when that one would
// be too long). Name receives it. Nothing of the folder is listed: the name
// is reserved by its creation.
THandle FileCreateBeside(const String& FileName, String& Name);
// Renames the file open by Handle (one of FileCreateBeside's) to NewName, on
// the same volume, when no file has that name; false when one has, or the
// system cannot rename an open file (the caller then closes it and renames
// it by name).
bool RenameOpenFileToNew(THandle Handle, const String& NewName);
void FileClose(THandle Handle);
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count);         // -1 on failure
int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count);  // -1 on failure
int64_t FileSeek(THandle Handle, int64_t Offset, int Origin);          // -1 on failure

String ExpandFileName(const String& FileName);
String ExtractShortPathName(const String& FileName);  // empty when Windows gives none
bool FileExists(const String& FileName);              // a file, not a folder
bool DirectoryExists(const String& Name);
bool ForceDirectories(const String& Dir);             // EInOutError for an empty name
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
bool DeleteFile(const String& FileName);
bool RenameFile(const String& OldName, const String& NewName);
// Renames OldName to NewName, replacing the file of that name (a folder
// of that name is not replaced).
bool RenameFileReplacing(const String& OldName, const String& NewName);
String GetCurrentDir();
bool SetCurrentDir(const String& Dir);
int32_t FileGetAttr(const String& FileName);          // -1 on failure
int32_t FileSetAttr(const String& FileName, int32_t Attr);   // 0 or the Windows error

// DOS date-times (date in the high word, time in the low word, local time).
int32_t FileAge(const String& FileName);              // -1 when no such file
int32_t FileGetDate(THandle Handle);                  // -1 on failure
int32_t FileSetDate(THandle Handle, int32_t Age);     // 0 or the Windows error
int32_t FileSetDate(const String& FileName, int32_t Age);

struct TSearchRec {
    int32_t Time = 0;       // DOS date-time of the last write, local time
    int64_t Size = 0;
    int32_t Attr = 0;
    String Name;
    int32_t ExcludeAttr = 0;
    THandle FindHandle = nullptr;
};
// 0 on success, else the Windows error code; FindClose after a successful FindFirst.
int FindFirst(const String& Path, int32_t Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Drive 0 = current, 1 = A:, 2 = B:, ...; -1 when Windows gives no answer.
int64_t DiskFree(uint8_t Drive);
int64_t DiskSize(uint8_t Drive);

// Windows error texts and EOSError.
String SysErrorMessage(uint32_t ErrorCode);
uint32_t GetLastOSError();
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t ErrorCode);

// ---------------------------------------------------------------------------
// Dates: whole days since 30 December 1899 plus the fraction of the day.
using TDateTime = double;
constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
TDateTime EncodeDate(int Year, int Month, int Day);                // EConvertError
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);        // EConvertError
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
int DayOfWeek(TDateTime Date);   // 1 = Sunday .. 7 = Saturday
TDateTime IncDay(TDateTime Date, int NumberOfDays);

// DOS date-time <-> TDateTime; 0 for a date outside 1980..2107 (also for one
// that is no number or infinite).
int32_t DateTimeToFileDate(TDateTime DateTime);
TDateTime FileDateToDateTime(int32_t FileDate);   // EConvertError when invalid

// Clock, local time (SysUtilsWin.cpp).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Patterns: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz t tt am/pm a/p ampm / : and 'quoted' or "quoted" text.
String FormatDateTime(const String& Fmt, TDateTime DateTime);
String DateTimeToStr(TDateTime DateTime);
String DateToStr(TDateTime Date);
String TimeToStr(TDateTime Time);
