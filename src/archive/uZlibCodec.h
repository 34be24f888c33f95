// zlib codec of the archive entries: one zlib stream (window bits 15, memory
// level 8, default strategy) per entry. Plain C++. A negative zlib result
// raises an Exception with the text "error"; for data that is no stream
// (damaged, or asking for a preset dictionary) it is an EDataError.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "SysUtils.h"

struct z_stream_s;

namespace ZlibCodec {

// The input of an inflater is not a stream that it can read.
class EDataError : public Exception {
public:
    EDataError() : Exception("error") {}
};

constexpr int32_t DeflateOutBufferSize = 65536;  // output buffer while adding
constexpr int32_t InflateInBufferSize = 65536;   // input buffer while extracting
constexpr int32_t InflateBlockSize = 4096;       // output block while extracting

// zlib level of a compression level: 0 none, 1 fastest, 2 zlib's default, 3 max.
int LevelOf(int CompressionLevel);

// Deflate into a 64 KB output buffer; each full buffer goes to Sink, then
// OnBufferFull runs (the progress point). Finish writes the rest without a
// progress point. The stream is released by the destructor on every way out.
class TDeflater {
public:
    using TSink = std::function<void(const uint8_t* Data, int32_t Count)>;
    using TNotify = std::function<void()>;
    TDeflater(int ZlibLevel, TSink Sink, TNotify OnBufferFull);
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    int ZlibLevel() const { return Level; }
    // Begins a new zlib stream with the same parameters, whatever became of
    // the last one (finished, or left in the middle by an exception): its
    // bytes are those of a fresh deflater, without setting one up again.
    void Restart(TSink Sink, TNotify OnBufferFull);
    void Write(const void* Data, int32_t Count);
    void Finish();

private:
    z_stream_s* Z;
    int Level;
    std::vector<uint8_t> Out;
    TSink Sink;
    TNotify OnBufferFull;
    bool Finished = false;
};

// Inflate of the zlib framing into caller-sized blocks, pulling input through
// a reader into a 64 KB buffer.
class TInflater {
public:
    // Reads at most Max bytes into Buffer; 0 means no further input here.
    using TReader = std::function<int32_t(void* Buffer, int32_t Max)>;
    TInflater();
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Makes ready for a new zlib stream, whatever became of the last one;
    // input still pending from it is dropped.
    void Restart();
    // Fills Out with up to Count bytes. Stops early when the reader has no
    // more input (with what it holds) or at the end of the zlib stream.
    int32_t ReadBlock(void* Out, int32_t Count, const TReader& Reader);
    bool StreamEnded() const { return Ended; }

private:
    z_stream_s* Z;
    std::vector<uint8_t> In;
    bool Ended = false;
};

}  // namespace ZlibCodec
