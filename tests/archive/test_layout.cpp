// Byte layout of the archive's prefix and headers, the percentage rule and
// the zlib codec's buffer discipline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "uArchiveLayout.h"
#include "uZlibCodec.h"

using namespace ArchiveLayout;

// The table holds both directions of a half: 1 of 8 is 12.5 and goes down to the even 12, while 27
// of 200 is 13.5 and goes up to the even 14. Rounding halves up would give 13 for the first. A
// total of 0 has to yield 0 instead of an error.
TEST(ArchivePercent, RoundsHalvesToEvenAndKeepsLowByte) {
    struct Case { int64_t Value, Total; int64_t Rounded; uint8_t Byte; } Cases[] = {
        {1, 8, 12, 12},        // 12.5 -> 12
        {3, 8, 38, 38},        // 37.5 -> 38
        {27, 200, 14, 14},     // 13.5 -> 14
        {23, 40, 58, 58},      // 57.5 in extended precision -> 58
        {5, 0, 0, 0},          // division fails
        {0, 0, 0, 0},
        {13, 5, 260, 4},       // 260 stored in 8 bits
        {-1, 1, -100, 156},    // negative values keep their low byte
        {1, 3, 33, 33},
        {2, 3, 67, 67},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(PercentValue(C.Value, C.Total), C.Rounded) << C.Value << "/" << C.Total;
        // Percent is PercentValue reduced modulo 256: 260 - 256 = 4, and -100 + 256 = 156.
        EXPECT_EQ(Percent(C.Value, C.Total), C.Byte) << C.Value << "/" << C.Total;
    }
}

TEST(ArchiveHeaderRec, ShortTextsAreCutAndZeroPadded) {
    TFileHeaderRec H;
    // The non-zero fill makes the padding checks mean something: a zero found later was written by
    // the setter and was not there by chance.
    std::memset(&H, 0xAA, sizeof H);
    SetHeaderFileName(H, std::string(130, 'x'));
    // Byte 0 of the field is the length and the text starts at byte 1, so 130 characters are cut
    // to 100 and the length says 100, not 130.
    EXPECT_EQ(H.FileName[0], 100);
    EXPECT_EQ(HeaderFileName(H), std::string(100, 'x'));
    SetHeaderVersion(H, "1.2");
    EXPECT_EQ(H.Version[0], 3);
    // "1.2" takes bytes 1 to 3, which leaves 4 to 20 of the 21-byte field as padding.
    for (int i = 4; i < 21; ++i) EXPECT_EQ(H.Version[i], 0) << i;
    EXPECT_EQ(H.Reserved4[0], 0xAA);  // bytes outside the field untouched
    SetHeaderVersion(H, "123456789012345678901234");
    EXPECT_EQ(HeaderVersion(H), "12345678901234567890");
    H.Version[0] = 255;  // a corrupt length byte never reads past the field
    EXPECT_EQ(HeaderVersion(H).size(), 20u);
}

TEST(ArchivePrefix, EncodesCountAndSpannedFlagLittleEndian) {
    uint8_t B[5];
    EncodePrefix(B, 0x01020304, true);
    const uint8_t Want[5] = {4, 3, 2, 1, 1};
    EXPECT_EQ(std::memcmp(B, Want, 5), 0);
    // N and S start with values other than the expected ones, so the decoder has to set both to
    // pass.
    int32_t N = 0;
    bool S = false;
    DecodePrefix(B, N, S);
    EXPECT_EQ(N, 0x01020304);
    EXPECT_TRUE(S);
}

TEST(ArchiveNames, VolumeNamesAndEntryKeys) {
    // The number replaces what follows the last dot of the file name. A dot in a folder name does
    // not count: for C:\dir.x\files the number is appended and the folder stays as it is.
    struct Case { const char* Name; int N; const char* Want; } Cases[] = {
        {"files.1", 2, "files.2"},
        {"C:\\dir\\files.1", 12, "C:\\dir\\files.12"},
        {"C:\\dir.x\\files", 3, "C:\\dir.x\\files.3"},
        {"a.b.c", 1, "a.b.1"},
    };
    for (const Case& C : Cases) EXPECT_EQ(VolumeName(C.Name, C.N), C.Want) << C.Name;
    EXPECT_EQ(FirstItem("C:\\a.txt;x;y"), "C:\\a.txt");
    EXPECT_EQ(FirstItem("plain"), "plain");
    EXPECT_TRUE(SameTextAscii("C:\\Dir\\File.TXT", "c:\\dir\\file.txt"));
    // These two bytes differ by 0x20, just as 'A' and 'a' do, so a fold that flips that bit
    // without checking the range would wrongly match them.
    EXPECT_FALSE(SameTextAscii("\xC4", "\xE4"));  // only A to Z fold
}

// The data is the same on every run, as unsigned arithmetic wraps in a defined way. Every third
// byte is pseudo-random and the rest cycle through 'a' to 'g', which gives deflate both repeats
// and bytes it can hardly shrink.
static std::vector<uint8_t> Sample(size_t N) {
    std::vector<uint8_t> V(N);
    uint32_t X = 12345;
    for (size_t i = 0; i < N; ++i) {
        X = X * 1103515245u + 12345u;
        V[i] = (i % 3 == 0) ? static_cast<uint8_t>(X >> 24) : static_cast<uint8_t>('a' + i % 7);
    }
    return V;
}

TEST(ZlibCodec, DeflateMatchesZlibWithTheSameParametersAndBuffers) {
    auto Data = Sample(400000);
    for (int Level : {0, 1, 2, 3}) {
        std::vector<uint8_t> Out;
        std::vector<size_t> Sizes;  // archive size at each buffer-full point
        {
            // The second callback has to run after the full buffer went through the first one,
            // since it reads Out.size() and the check below expects whole multiples of 64 KB.
            ZlibCodec::TDeflater D(ZlibCodec::LevelOf(Level),
                                   [&](const uint8_t* P, int32_t N) { Out.insert(Out.end(), P, P + N); },
                                   [&] { Sizes.push_back(Out.size()); });
            // 400000 bytes make six chunks of 65536 and a last one of 6784.
            for (size_t Pos = 0; Pos < Data.size(); Pos += 65536)
                D.Write(Data.data() + Pos, static_cast<int32_t>(std::min<size_t>(65536, Data.size() - Pos)));
            // Deflate holds back output until it is told to finish, so Out is complete only after
            // this call.
            D.Finish();
        }
        // Reference: zlib driven directly with identical parameters, the same
        // input chunks and a 64 KB output buffer.
        z_stream Z{};
        ASSERT_EQ(deflateInit2(&Z, ZlibCodec::LevelOf(Level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::vector<uint8_t> Ref, Buf(65536);
        for (size_t Pos = 0;; Pos += 65536) {
            size_t N = Pos < Data.size() ? std::min<size_t>(65536, Data.size() - Pos) : 0;
            Z.next_in = Data.data() + Pos;
            Z.avail_in = static_cast<uInt>(N);
            int Flush = N ? Z_NO_FLUSH : Z_FINISH, R;
            // A full output buffer may mean that more is pending, so deflate is called again with
            // the same input state. When finishing, only Z_STREAM_END shows that the trailer is
            // out.
            do {
                Z.next_out = Buf.data();
                Z.avail_out = static_cast<uInt>(Buf.size());
                R = deflate(&Z, Flush);
                Ref.insert(Ref.end(), Buf.data(), Buf.data() + (Buf.size() - Z.avail_out));
            } while (Z.avail_out == 0 || (Flush == Z_FINISH && R != Z_STREAM_END));
            if (Flush == Z_FINISH) break;
        }
        deflateEnd(&Z);
        EXPECT_EQ(Out, Ref) << "level " << Level;
        EXPECT_EQ(Out[0], 0x78) << "zlib framing";
        for (size_t i = 0; i < Sizes.size(); ++i) EXPECT_EQ(Sizes[i], (i + 1) * 65536u);
        // A last buffer that is exactly full is not reported: 150000 bytes of output would give 2
        // calls, but 131072 only 1.
        EXPECT_EQ(Sizes.size(), Out.size() / 65536 - (Out.size() % 65536 == 0 ? 1 : 0)) << "level " << Level;

        // Inflate in 4 KB blocks reading at most 64 KB at a time; bytes after
        // the stream's end are ignored.
        std::vector<uint8_t> Src = Out;
        Src.insert(Src.end(), {1, 2, 3, 4});
        size_t Pos = 0, MaxRead = 0;
        ZlibCodec::TInflater I;
        std::vector<uint8_t> Back;
        uint8_t Block[4096];
        int32_t N;
        // ReadBlock asks the callback for input when it needs some and returns the number of bytes
        // produced. The loop ends at 0 for a finished stream and for exhausted input alike;
        // StreamEnded tells the two apart.
        while ((N = I.ReadBlock(Block, sizeof Block, [&](void* B, int32_t Max) {
                    int32_t K = static_cast<int32_t>(std::min<size_t>(Max, Src.size() - Pos));
                    std::memcpy(B, Src.data() + Pos, K);
                    Pos += K;
                    // This records the size asked for, not the size delivered, so a request above
                    // 64 KB shows up even when little input is left.
                    MaxRead = std::max<size_t>(MaxRead, Max);
                    return K;
                })) > 0)
            Back.insert(Back.end(), Block, Block + N);
        EXPECT_TRUE(I.StreamEnded());
        EXPECT_EQ(Back, Data);
        EXPECT_EQ(MaxRead, 65536u);
    }
}

TEST(ZlibCodec, CorruptOrTruncatedStreams) {
    auto Data = Sample(50000);
    uLongf Len = compressBound(Data.size());
    std::vector<uint8_t> Z(Len);
    ASSERT_EQ(compress2(Z.data(), &Len, Data.data(), Data.size(), 9), Z_OK);
    // compress2 has changed Len from the capacity to the real length. Without the cut, half of
    // Z.size() would not be half of the stream.
    Z.resize(Len);
    auto Run = [](std::vector<uint8_t> Src, size_t& Produced) {
        size_t Pos = 0;
        ZlibCodec::TInflater I;
        uint8_t Block[4096];
        int32_t N;
        Produced = 0;
        while ((N = I.ReadBlock(Block, sizeof Block, [&](void* B, int32_t Max) {
                    int32_t K = static_cast<int32_t>(std::min<size_t>(Max, Src.size() - Pos));
                    std::memcpy(B, Src.data() + Pos, K);
                    Pos += K;
                    return K;
                })) > 0)
            Produced += N;
        return I.StreamEnded();
    };
    size_t Produced = 0;
    // Truncated: ends quietly short, for the size check to catch.
    EXPECT_FALSE(Run(std::vector<uint8_t>(Z.begin(), Z.begin() + Z.size() / 2), Produced));
    EXPECT_LT(Produced, Data.size());
    // A bad header and a preset-dictionary header both raise "error".
    for (std::vector<uint8_t> Bad : {std::vector<uint8_t>{0x12, 0x34, 0, 0}, std::vector<uint8_t>{0x78, 0xBB, 0, 0, 0, 1, 2}}) {
        try {
            Run(Bad, Produced);
            ADD_FAILURE() << "no exception";
        } catch (Exception& E) {
            EXPECT_EQ(E.Message, "error");
        }
    }
}

// One deflater and one inflater serve every entry of the archive component:
// a stream begun again must give the bytes of a fresh one, whatever the
// last stream came to.
TEST(ZlibCodec, RestartedStreamsGiveTheBytesOfFreshOnes) {
    // Sample starts from a fixed seed, so B would be the first 170000 bytes of A. Reversing it
    // keeps data left over from A from passing as B's.
    auto A = Sample(300000), B = Sample(170000);
    std::reverse(B.begin(), B.end());
    // Level is a zlib level and counts only for a fresh deflater; a reused one keeps its own, so
    // callers pass the same value.
    auto Deflate = [](ZlibCodec::TDeflater* Reused, int Level, const std::vector<uint8_t>& In, size_t Stop) {
        std::vector<uint8_t> Out;
        // The sink refers to this call's Out, which is why a reused deflater must get a new sink
        // through Restart before it is written to again.
        auto Sink = [&](const uint8_t* P, int32_t N) { Out.insert(Out.end(), P, P + N); };
        std::unique_ptr<ZlibCodec::TDeflater> Fresh;
        ZlibCodec::TDeflater* D = Reused;
        if (D)
            D->Restart(Sink, nullptr);
        else
            D = (Fresh = std::make_unique<ZlibCodec::TDeflater>(Level, Sink, nullptr)).get();
        for (size_t Pos = 0; Pos < std::min(In.size(), Stop); Pos += 65536)
            D->Write(In.data() + Pos, static_cast<int32_t>(std::min<size_t>(65536, In.size() - Pos)));
        // Stop below the input size leaves the stream open. It should be a multiple of 65536, as
        // chunks are not cut at Stop: 131072 gives two full writes.
        if (Stop >= In.size()) D->Finish();
        return Out;
    };
    for (int Level : {0, 1, 2, 3}) {
        SCOPED_TRACE(Level);
        int Z = ZlibCodec::LevelOf(Level);
        std::vector<uint8_t> WantA = Deflate(nullptr, Z, A, SIZE_MAX), WantB = Deflate(nullptr, Z, B, SIZE_MAX);
        // Built without a sink, D can take data only after the Restart inside the first Deflate
        // call.
        ZlibCodec::TDeflater D(Z, nullptr, nullptr);
        EXPECT_EQ(Deflate(&D, Z, A, SIZE_MAX), WantA) << "first stream";
        EXPECT_EQ(Deflate(&D, Z, B, SIZE_MAX), WantB) << "after a finished stream";
        Deflate(&D, Z, A, 131072);   // left in the middle, as by an abort
        EXPECT_EQ(Deflate(&D, Z, B, SIZE_MAX), WantB) << "after an unfinished stream";
        EXPECT_EQ(Deflate(&D, Z, {}, SIZE_MAX), Deflate(nullptr, Z, {}, SIZE_MAX)) << "empty";
        EXPECT_EQ(D.ZlibLevel(), Z);
    }

    // Inflating: input left over from the last stream (bytes after its end)
    // is dropped, and a stream that failed or stopped short leaves no trace.
    std::vector<uint8_t> ZA = Deflate(nullptr, 9, A, SIZE_MAX), ZB = Deflate(nullptr, 9, B, SIZE_MAX);
    // This helper does not restart the inflater; the caller does so before each stream.
    auto Inflate = [](ZlibCodec::TInflater& I, const std::vector<uint8_t>& Src, std::vector<uint8_t>& Back) {
        size_t Pos = 0;
        uint8_t Block[4096];
        int32_t N;
        Back.clear();
        while ((N = I.ReadBlock(Block, sizeof Block, [&](void* Buf, int32_t Max) {
                    int32_t K = static_cast<int32_t>(std::min<size_t>(Max, Src.size() - Pos));
                    std::memcpy(Buf, Src.data() + Pos, K);
                    Pos += K;
                    return K;
                })) > 0)
            Back.insert(Back.end(), Block, Block + N);
        return I.StreamEnded();
    };
    std::vector<uint8_t> WithTail = ZA, Back;
    WithTail.insert(WithTail.end(), ZB.begin(), ZB.begin() + 1000);   // the next entry's bytes follow
    std::vector<uint8_t> Corrupt = ZB;
    // XOR with a non-zero mask is certain to change a byte, and damage in the middle lets the
    // inflater build up state before it fails.
    Corrupt[Corrupt.size() / 2] ^= 0xFF;
    Corrupt[Corrupt.size() / 2 + 1] ^= 0x55;
    ZlibCodec::TInflater I;
    struct Case { const char* Name; const std::vector<uint8_t>* Before; } Cases[] = {
        {"ended with bytes after the stream", &WithTail},
        {"stopped short", nullptr},
        {"failed", &Corrupt},
    };
    std::vector<uint8_t> Short(ZA.begin(), ZA.begin() + ZA.size() / 3);
    // Short is declared after the table, so its pointer is filled in here, before the loop follows
    // it.
    Cases[1].Before = &Short;
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        I.Restart();
        try {
            Inflate(I, *K.Before, Back);
        } catch (Exception& E) {
            EXPECT_EQ(E.Message, "error");
        }
        // The restart under test: ZB must now inflate in full, whether the stream before it ended,
        // ran dry or threw.
        I.Restart();
        EXPECT_TRUE(Inflate(I, ZB, Back));
        EXPECT_EQ(Back, B);
    }
}
