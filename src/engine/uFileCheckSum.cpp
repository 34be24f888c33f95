/*
 * Computes the SHA-0 digest of a text or a file and appends such a digest to a file.
 * CalcFileChecksum reads in pieces of 64 KB, so a large file needs no more memory than a small
 * one.
 */
#include "uFileCheckSum.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Streams.h"

namespace {

const int ChecksumLength = 40;

void RaiseMissing(const String& FileName) { throw Exception("Can't find file \"" + FileName + "\"!"); }

}  // namespace

String SHA0Hex(const String& Text) {
    TSHA0 H;
    H.Update(Text);
    TSHA0Digest D;
    H.Final(D);
    return DigestToHex(D);
}

void CalcFileChecksum(const String& FileName, bool WithoutChecksum, String& Checksum) {
    if (!FileExists(FileName)) RaiseMissing(FileName);
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    int64_t Left = Stream.GetSize();
    // A file of 100 bytes is hashed over its first 60. One shorter than 40 bytes gives 0 here, and
    // the result is the digest of no bytes.
    if (WithoutChecksum) Left = std::max<int64_t>(0, Left - ChecksumLength);
    TSHA0 H;
    std::vector<uint8_t> Buffer(65536);
    while (Left > 0) {
        const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, int64_t(Buffer.size())));
        const int32_t Got = Stream.Read(Buffer.data(), Want);
        if (Got <= 0) throw Exception("Can't calculate Checksum");
        H.Update(Buffer.data(), size_t(Got));
        Left -= Got;
    }
    TSHA0Digest D;
    H.Final(D);
    Checksum = DigestToHex(D);
}

void AppendFileChecksum(const String& FileName, const String& Checksum) {
    if (!FileExists(FileName)) RaiseMissing(FileName);
    String Sum = Checksum;
    // The stream in CalcFileChecksum is closed when it returns, before the file is opened for
    // writing below.
    if (Sum.empty()) CalcFileChecksum(FileName, false, Sum);
    if (Sum.size() != size_t(ChecksumLength)) throw Exception("Can't calculate Checksum");
    TFileStream Stream(FileName, fmOpenWrite | fmShareDenyWrite);
    Stream.Seek(0, soEnd);
    Stream.WriteBuffer(Sum.data(), ChecksumLength);
}
