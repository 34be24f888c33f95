// Run-time library basics: the string type, the exception family and the
// text, number, file-name and date routines. Plain C++: no <windows.h> here.
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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
