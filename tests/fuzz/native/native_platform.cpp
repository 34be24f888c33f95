// What the plain class library asks of the platform, as far as a native fuzz
// build can give it. The readers fuzzed here open no files and sort no
// lists by the Windows collation: reaching one of these is a failure of the
// target, reported as an error.
#include <cstring>

#include "Streams.h"
#include "SysUtils.h"

namespace {
[[noreturn]] void Unavailable(const char* What) {
    throw Exception(String(What) + " is not available in the native fuzz build");
}
}  // namespace

int AnsiCompareStr(const String&, const String&) { Unavailable("AnsiCompareStr"); }
int AnsiCompareText(const String&, const String&) { Unavailable("AnsiCompareText"); }

int32_t THandleStream::Read(void*, int32_t) { Unavailable("THandleStream"); }
int32_t THandleStream::Write(const void*, int32_t) { Unavailable("THandleStream"); }
int64_t THandleStream::Seek(int64_t, TSeekOrigin) { Unavailable("THandleStream"); }
void THandleStream::SetSize(int64_t) { Unavailable("THandleStream"); }

TFileStream::TFileStream(const String& AFileName, uint32_t) : THandleStream(THandle{}), FFileName(AFileName) {
    Unavailable("TFileStream");
}
TFileStream::~TFileStream() = default;
