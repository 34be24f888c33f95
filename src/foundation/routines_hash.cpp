// The digests themselves, apart from the texts made of them, so that a
// program can hash without the string routines.
#include <cstring>
#include "routines_crypto.h"

namespace {
// N must lie between 1 and 31, because a shift by 32 is undefined.
inline uint32_t Rol(uint32_t V, int N) { return (V << N) | (V >> (32 - N)); }
}

void TSecureHash::Init() {
    FState[0] = 0x67452301u;
    FState[1] = 0xEFCDAB89u;
    FState[2] = 0x98BADCFEu;
    FState[3] = 0x10325476u;
    FState[4] = 0xC3D2E1F0u;
    FLength = 0;
    FBuffered = 0;
}

void TSecureHash::Transform(const uint8_t* Block) {
    uint32_t W[80];
    for (int I = 0; I < 16; ++I)
        W[I] = (uint32_t(Block[4 * I]) << 24) | (uint32_t(Block[4 * I + 1]) << 16) |
               (uint32_t(Block[4 * I + 2]) << 8) | uint32_t(Block[4 * I + 3]);
    for (int I = 16; I < 80; ++I) {
        // Reaches back 16 words, which is why the loop starts at 16, after the block's own
        // big-endian words.
        const uint32_t Mixed = W[I - 3] ^ W[I - 8] ^ W[I - 14] ^ W[I - 16];
        W[I] = FRotateSchedule ? Rol(Mixed, 1) : Mixed;
    }
    uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3], E = FState[4];
    for (int I = 0; I < 80; ++I) {
        uint32_t F, K;
        if (I < 20) { F = (B & C) | (~B & D); K = 0x5A827999u; }
        else if (I < 40) { F = B ^ C ^ D; K = 0x6ED9EBA1u; }
        else if (I < 60) { F = (B & C) | (B & D) | (C & D); K = 0x8F1BBCDCu; }
        else { F = B ^ C ^ D; K = 0xCA62C1D6u; }
        const uint32_t T = Rol(A, 5) + F + E + K + W[I];
        E = D; D = C; C = Rol(B, 30); B = A; A = T;
    }
    FState[0] += A; FState[1] += B; FState[2] += C; FState[3] += D; FState[4] += E;
}

void TSecureHash::Update(const void* Data, size_t Length) {
    const uint8_t* P = static_cast<const uint8_t*>(Data);
    FLength += Length;
    while (Length > 0) {
        // Takes what fits in the buffer or what is left, whichever is less: with 60 bytes buffered
        // and 10 given, 4 complete the block and 6 start the next.
        const size_t N = (64 - FBuffered < Length) ? 64 - FBuffered : Length;
        std::memcpy(FBuffer + FBuffered, P, N);
        FBuffered += N; P += N; Length -= N;
        if (FBuffered == 64) { Transform(FBuffer); FBuffered = 0; }
    }
}

void TSecureHash::Final(TSHA1Digest& Digest) {
    // Taken before the padding, because Update adds the padding bytes to FLength too.
    const uint64_t Bits = FLength * 8;
    const uint8_t Pad = 0x80;
    Update(&Pad, 1);
    // Zeros run up to byte 56 so that the 8 length bytes end the block exactly. A text of 3 bytes
    // has 4 buffered after the 0x80 and gets 52 zeros; with 60 buffered the zeros first finish
    // that block and go on in a new one.
    const uint8_t Zero = 0;
    while (FBuffered != 56) Update(&Zero, 1);
    uint8_t Len[8];
    for (int I = 0; I < 8; ++I) Len[I] = uint8_t(Bits >> (56 - 8 * I));
    Update(Len, 8);
    for (int I = 0; I < 5; ++I)
        for (int J = 0; J < 4; ++J) Digest[4 * I + J] = uint8_t(FState[I] >> (24 - 8 * J));
    Init();
}
