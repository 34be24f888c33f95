#include "uFileCheckSum.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Streams.h"

namespace {

inline uint32_t Rol(uint32_t X, int N) { return (X << N) | (X >> (32 - N)); }

const int ChecksumLength = 40;

void RaiseMissing(const String& FileName) { throw Exception("Can't find file \"" + FileName + "\"!"); }

}  // namespace

void TSHA0::Init() {
    FState[0] = 0x67452301u;
    FState[1] = 0xEFCDAB89u;
    FState[2] = 0x98BADCFEu;
    FState[3] = 0x10325476u;
    FState[4] = 0xC3D2E1F0u;
    FLength = 0;
    FBuffered = 0;
}

void TSHA0::Transform(const uint8_t* Block) {
    uint32_t W[80];
    for (int I = 0; I < 16; ++I)
        W[I] = (uint32_t(Block[4 * I]) << 24) | (uint32_t(Block[4 * I + 1]) << 16) |
               (uint32_t(Block[4 * I + 2]) << 8) | uint32_t(Block[4 * I + 3]);
    // The schedule of the first standard: no rotation of the mixed words.
    for (int I = 16; I < 80; ++I) W[I] = W[I - 3] ^ W[I - 8] ^ W[I - 14] ^ W[I - 16];
    uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3], E = FState[4];
    for (int I = 0; I < 80; ++I) {
        uint32_t F, K;
        if (I < 20) {
            F = (B & C) | (~B & D);
            K = 0x5A827999u;
        } else if (I < 40) {
            F = B ^ C ^ D;
            K = 0x6ED9EBA1u;
        } else if (I < 60) {
            F = (B & C) | (B & D) | (C & D);
            K = 0x8F1BBCDCu;
        } else {
            F = B ^ C ^ D;
            K = 0xCA62C1D6u;
        }
        const uint32_t T = Rol(A, 5) + F + E + K + W[I];
        E = D;
        D = C;
        C = Rol(B, 30);
        B = A;
        A = T;
    }
    FState[0] += A;
    FState[1] += B;
    FState[2] += C;
    FState[3] += D;
    FState[4] += E;
}

void TSHA0::Update(const void* Data, size_t Length) {
    const uint8_t* P = static_cast<const uint8_t*>(Data);
    FLength += Length;
    while (Length > 0) {
        const size_t N = std::min(Length, sizeof(FBuffer) - FBuffered);
        std::memcpy(FBuffer + FBuffered, P, N);
        FBuffered += N;
        P += N;
        Length -= N;
        if (FBuffered == sizeof(FBuffer)) {
            Transform(FBuffer);
            FBuffered = 0;
        }
    }
}

void TSHA0::Final(TSHA0Digest& Digest) {
    const uint64_t Bits = FLength * 8;
    const uint8_t One = 0x80;
    const uint8_t Zero = 0;
    Update(&One, 1);
    while (FBuffered != 56) Update(&Zero, 1);
    uint8_t Tail[8];
    for (int I = 0; I < 8; ++I) Tail[I] = uint8_t(Bits >> (56 - 8 * I));
    Update(Tail, 8);
    for (int I = 0; I < 5; ++I)
        for (int J = 0; J < 4; ++J) Digest[4 * I + J] = uint8_t(FState[I] >> (24 - 8 * J));
    Init();
}

namespace {
String Hex(const TSHA0Digest& Digest) {
    static const char Digits[] = "0123456789ABCDEF";
    String S;
    for (uint8_t B : Digest) {
        S += Digits[B >> 4];
        S += Digits[B & 15];
    }
    return S;
}
}  // namespace

String SHA0Hex(const String& Text) {
    TSHA0 H;
    H.Update(Text);
    TSHA0Digest D;
    H.Final(D);
    return Hex(D);
}

void CalcFileChecksum(const String& FileName, bool WithoutChecksum, String& Checksum) {
    if (!FileExists(FileName)) RaiseMissing(FileName);
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    int64_t Left = Stream.GetSize();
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
    Checksum = Hex(D);
}

void AppendFileChecksum(const String& FileName, const String& Checksum) {
    if (!FileExists(FileName)) RaiseMissing(FileName);
    String Sum = Checksum;
    if (Sum.empty()) CalcFileChecksum(FileName, false, Sum);
    if (Sum.size() != size_t(ChecksumLength)) throw Exception("Can't calculate Checksum");
    TFileStream Stream(FileName, fmOpenWrite | fmShareDenyWrite);
    Stream.Seek(0, soEnd);
    Stream.WriteBuffer(Sum.data(), ChecksumLength);
}
