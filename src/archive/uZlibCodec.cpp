/*
 * Wraps zlib's deflate and inflate as two reusable stream objects. The deflater collects output in
 * a fixed buffer and pushes it to a sink when it is full, so the block boundaries depend on the
 * compressed bytes alone; the inflater pulls input through a reader as the caller asks for blocks.
 * One object serves many streams, one after the other, with a Restart between them.
 */
#include "uZlibCodec.h"

#include <zlib.h>

namespace ZlibCodec {

// Only negative codes are errors; Z_STREAM_END and Z_NEED_DICT are positive and pass through for
// the caller to test.
static int Check(int Code) {
    if (Code < 0) throw Exception("error");
    return Code;
}

int LevelOf(int CompressionLevel) {
    switch (CompressionLevel) {
        case 0: return 0;
        case 1: return 1;
        case 2: return Z_DEFAULT_COMPRESSION;
        default: return 9;
    }
}

TDeflater::TDeflater(int ZlibLevel, TSink Sink_, TNotify OnBufferFull_)
    : Z(new z_stream{}), Level(ZlibLevel), Out(DeflateOutBufferSize), Sink(std::move(Sink_)),
      OnBufferFull(std::move(OnBufferFull_)) {
    int R = deflateInit2(Z, ZlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    // The destructor does not run for a constructor that throws, so Z is freed here.
    if (R != Z_OK) {
        delete Z;
        throw Exception("error");
    }
    Z->next_out = Out.data();
    Z->avail_out = static_cast<uInt>(Out.size());
}

TDeflater::~TDeflater() {
    deflateEnd(Z);
    delete Z;
}

void TDeflater::Restart(TSink Sink_, TNotify OnBufferFull_) {
    Check(deflateReset(Z));
    Z->next_in = nullptr;
    Z->avail_in = 0;
    // deflateReset leaves the output pointers alone; setting them back drops what an abandoned
    // stream had left in Out.
    Z->next_out = Out.data();
    Z->avail_out = static_cast<uInt>(Out.size());
    Sink = std::move(Sink_);
    OnBufferFull = std::move(OnBufferFull_);
    Finished = false;
}

void TDeflater::Write(const void* Data, int32_t Count) {
    Z->next_in = static_cast<Bytef*>(const_cast<void*>(Data));
    Z->avail_in = static_cast<uInt>(Count);
    while (Z->avail_in > 0) {
        Check(deflate(Z, Z_NO_FLUSH));
        // The buffer is emptied as soon as it is full, so each deflate call finds room for output.
        if (Z->avail_out == 0) {
            Sink(Out.data(), static_cast<int32_t>(Out.size()));
            Z->next_out = Out.data();
            Z->avail_out = static_cast<uInt>(Out.size());
            if (OnBufferFull) OnBufferFull();
        }
    }
}

void TDeflater::Finish() {
    if (Finished) return;
    Finished = true;
    Z->next_in = nullptr;
    Z->avail_in = 0;
    // Z_FINISH is repeated while the buffer keeps filling. If the stream ends just as it fills,
    // the loop stops and the code below hands over the full buffer.
    while (Check(deflate(Z, Z_FINISH)) != Z_STREAM_END && Z->avail_out == 0) {
        Sink(Out.data(), static_cast<int32_t>(Out.size()));
        Z->next_out = Out.data();
        Z->avail_out = static_cast<uInt>(Out.size());
    }
    if (Z->avail_out < Out.size())
        Sink(Out.data(), static_cast<int32_t>(Out.size() - Z->avail_out));
}

TInflater::TInflater() : Z(new z_stream{}), In(InflateInBufferSize) {
    if (inflateInit(Z) != Z_OK) {
        delete Z;
        throw Exception("error");
    }
}

TInflater::~TInflater() {
    inflateEnd(Z);
    delete Z;
}

void TInflater::Restart() {
    Check(inflateReset(Z));
    Z->next_in = nullptr;
    Z->avail_in = 0;
    Ended = false;
}

int32_t TInflater::ReadBlock(void* OutBuf, int32_t Count, const TReader& Reader) {
    if (Ended || Count <= 0) return 0;
    Z->next_out = static_cast<Bytef*>(OutBuf);
    Z->avail_out = static_cast<uInt>(Count);
    while (Z->avail_out > 0) {
        // Unused input stays in In between calls, so the reader is asked only when all of it is
        // consumed.
        if (Z->avail_in == 0) {
            int32_t N = Reader(In.data(), static_cast<int32_t>(In.size()));
            if (N <= 0) break;
            Z->next_in = In.data();
            Z->avail_in = static_cast<uInt>(N);
        }
        int R = inflate(Z, Z_NO_FLUSH);
        // Tested before Check, which would turn it into a plain Exception.
        if (R == Z_DATA_ERROR) throw EDataError();
        Check(R);
        if (R == Z_STREAM_END) {
            Ended = true;
            break;
        }
        // A stream that asks for a preset dictionary cannot be read here and
        // would never progress.
        if (R == Z_NEED_DICT) throw EDataError();
    }
    // May be less than Count; StreamEnded tells the end of the stream from a reader that ran dry.
    return Count - static_cast<int32_t>(Z->avail_out);
}

}  // namespace ZlibCodec
