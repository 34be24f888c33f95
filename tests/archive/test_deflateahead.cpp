// Entries deflated ahead on worker threads: the pieces are the stream that
// one thread writes through the 64 KB output buffer, with the progress
// points where that buffer came full; the plan decides what is taken, a
// worker's failure reaches the caller, the memory waiting stays bounded and
// no worker outlives its session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "SysUtils.h"
#include "uDeflateAhead.h"
#include "uZlibCodec.h"
#include "../thread_support.h"

using namespace ZlibCodec;

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of an entry and the progress points between them: at each
// point, the stream's length so far and the source bytes read.
struct TStream {
    Bytes Data;
    std::vector<std::pair<size_t, int64_t>> Points;
    bool operator==(const TStream&) const = default;
};

// As the archive component deflates an entry on its own thread: 64 KB
// reads, a point after every full output buffer.
TStream OneThread(const Bytes& In, int Level) {
    TStream S;
    int64_t Pos = 0;
    TDeflater D(
        Level, [&](const uint8_t* P, int32_t N) { S.Data.insert(S.Data.end(), P, P + N); },
        [&] { S.Points.emplace_back(S.Data.size(), Pos); });
    for (size_t At = 0; At < In.size(); At += 65536) {
        const auto N = static_cast<int32_t>(std::min<size_t>(65536, In.size() - At));
        Pos += N;
        D.Write(In.data() + At, N);
    }
    D.Finish();
    return S;
}

TStream Taken(TDeflateAhead::TTaken& T) {
    TStream S;
    TAheadPiece P;
    while (T.Next(P, nullptr)) {
        S.Data.insert(S.Data.end(), P.Bytes.begin(), P.Bytes.end());
        if (P.Point) S.Points.emplace_back(S.Data.size(), P.SourcePos);
    }
    return S;
}

Bytes Random(size_t N, uint32_t Seed) {
    Bytes B(N);
    for (uint8_t& C : B) C = static_cast<uint8_t>((Seed = Seed * 1103515245u + 12345u) >> 24);
    return B;
}

Bytes Text(size_t N) {
    static const char* const Words[] = {"archive ", "volume ", "the ", "setup ", "\r\n", "header "};
    Bytes B;
    uint32_t X = 7;
    while (B.size() < N)
        for (const char* P = Words[((X = X * 1103515245u + 12345u) >> 16) % 6]; *P && B.size() < N; ++P)
            B.push_back(uint8_t(*P));
    return B;
}

Bytes ZeroRuns(size_t N) {
    Bytes B = Random(N, 99);
    for (size_t I = 0; I < N; ++I)
        if ((I / 512) % 3 != 0) B[I] = 0;
    return B;
}

// Sources in memory; a source may fail after a number of bytes.
struct TFiles {
    std::map<std::string, Bytes> Data;
    std::map<std::string, int64_t> FailAfter;
    std::atomic<int64_t> Read{0};
    std::atomic<int> Opens{0};
    std::mutex M;
    std::map<std::string, int> OpensOf;

    class TSource : public TAheadSource {
    public:
        TSource(TFiles& Files, const Bytes& Data, int64_t FailAfter) : Files(Files), Data(Data), FailAfter(FailAfter) {}
        int32_t Read(void* Buffer, int32_t Max) override {
            if (FailAfter >= 0 && static_cast<int64_t>(Pos) >= FailAfter) throw Exception("the source cannot be read");
            const auto N = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Max), Data.size() - Pos));
            std::memcpy(Buffer, Data.data() + Pos, static_cast<size_t>(N));
            Pos += static_cast<size_t>(N);
            Files.Read += N;
            return N;
        }
        TFiles& Files;
        const Bytes& Data;
        const int64_t FailAfter;
        size_t Pos = 0;
    };

    TDeflateAhead::TOpen Opener() {
        return [this](const std::string& Key) -> std::unique_ptr<TAheadSource> {
            ++Opens;
            {
                std::lock_guard<std::mutex> Lock(M);
                ++OpensOf[Key];
            }
            if (Key == "unreadable") return nullptr;
            if (Key == "opener fails") throw Exception("the opener failed");
            auto F = FailAfter.find(Key);
            return std::make_unique<TSource>(*this, Data.at(Key), F == FailAfter.end() ? -1 : F->second);
        };
    }
    int OpensOfKey(const std::string& Key) {
        std::lock_guard<std::mutex> Lock(M);
        return OpensOf[Key];
    }
};

template <class F>
bool Eventually(F Condition) {
    for (int I = 0; I < 1000 && !Condition(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Condition();
}

}  // namespace

TEST(DeflateAhead, PiecesAreTheOneThreadStreamWithItsPoints) {
    TFiles Files;
    Files.Data = {{"empty", {}},
                  {"ten", Bytes(10, 'x')},
                  {"random 300 KB", Random(300000, 1)},
                  {"text 2 MB", Text(2 << 20)},
                  {"zero runs 1 MB", ZeroRuns(1 << 20)},
                  {"exactly 64 KB", Random(65536, 3)}};
    std::vector<std::string> Keys;
    for (const auto& F : Files.Data) Keys.push_back(F.first);
    for (int Level : {9, 1}) {
        SCOPED_TRACE(Level);
        TDeflateAhead Ahead(3, Level, Files.Opener());
        Ahead.Plan(Keys);
        for (const std::string& K : Keys) {
            TDeflateAhead::TTaken T = Ahead.Take(K, Level);
            ASSERT_TRUE(T) << K;
            ASSERT_NE(T.WaitOpened(nullptr), nullptr) << K;
            EXPECT_EQ(Taken(T), OneThread(Files.Data[K], Level)) << K;
            EXPECT_EQ(T.SourceBytes(), static_cast<int64_t>(Files.Data[K].size())) << K;
        }
    }
}

TEST(DeflateAhead, WhatIsTakenFollowsThePlan) {
    TFiles Files;
    for (const char* K : {"a", "b", "c", "d", "e"}) Files.Data[K] = Text(100000);
    TDeflateAhead Ahead(2, 9, Files.Opener());
    Ahead.Plan({"a", "b", "c", "d"});
    EXPECT_FALSE(Ahead.Take("c", 1));   // another level: not this plan's
    EXPECT_FALSE(Ahead.Take("x", 9));   // not planned: nothing is dropped
    {
        TDeflateAhead::TTaken C = Ahead.Take("c", 9);   // a and b are passed over
        ASSERT_TRUE(C);
        EXPECT_EQ(Taken(C), OneThread(Files.Data["c"], 9));
    }
    EXPECT_FALSE(Ahead.Take("a", 9));
    EXPECT_FALSE(Ahead.Take("b", 9));
    // A new plan that begins with what is under way keeps it.
    ASSERT_TRUE(Eventually([&] { return Files.OpensOfKey("d") == 1; }));
    Ahead.Plan({"d", "e"});
    TDeflateAhead::TTaken D = Ahead.Take("d", 9);
    ASSERT_TRUE(D);
    EXPECT_EQ(Taken(D), OneThread(Files.Data["d"], 9));
    D.Release();
    EXPECT_EQ(Files.OpensOfKey("d"), 1);
    TDeflateAhead::TTaken E = Ahead.Take("e", 9);
    ASSERT_TRUE(E);
    EXPECT_EQ(Taken(E), OneThread(Files.Data["e"], 9));
}

// What the worker wrote before it failed comes first, then its error; a
// source that cannot be opened on a worker is said to be so.
TEST(DeflateAhead, AWorkersFailureReachesTheCaller) {
    TFiles Files;
    Files.Data = {{"fails", Random(1 << 20, 5)}, {"after", Text(1000)}};
    Files.FailAfter["fails"] = 600000;
    TDeflateAhead Ahead(2, 9, Files.Opener());
    Ahead.Plan({"fails", "unreadable", "opener fails", "after"});

    TDeflateAhead::TTaken T = Ahead.Take("fails", 9);
    ASSERT_TRUE(T);
    ASSERT_NE(T.WaitOpened(nullptr), nullptr);
    TAheadPiece P;
    size_t Got = 0;
    String Message;
    try {
        while (T.Next(P, nullptr)) Got += P.Bytes.size();
    } catch (Exception& E) {
        Message = E.Message;
    }
    EXPECT_EQ(Message, "the source cannot be read");
    const TStream Whole = OneThread(Files.Data["fails"], 9);
    EXPECT_GT(Got, 0u);
    EXPECT_LT(Got, Whole.Data.size());

    TDeflateAhead::TTaken U = Ahead.Take("unreadable", 9);
    ASSERT_TRUE(U);
    EXPECT_EQ(U.WaitOpened(nullptr), nullptr);
    TDeflateAhead::TTaken O = Ahead.Take("opener fails", 9);
    ASSERT_TRUE(O);
    Message.clear();
    try {
        O.WaitOpened(nullptr);
    } catch (Exception& E) {
        Message = E.Message;
    }
    EXPECT_EQ(Message, "the opener failed");
    // and the rest goes on
    TDeflateAhead::TTaken A = Ahead.Take("after", 9);
    ASSERT_TRUE(A);
    EXPECT_EQ(Taken(A), OneThread(Files.Data["after"], 9));
}

// Entries that do not compress, far more than may wait: the workers stop
// once the bytes waiting reach the bound, the entry being taken goes on to
// its end, and the session's end wakes and ends every worker, also those
// that wait for room.
TEST(DeflateAhead, TheBytesWaitingStayBoundedAndNoWorkerOutlivesTheSession) {
    const int Before = testthreads::ThreadsOfThisProcess();
    ASSERT_GT(Before, 0);
    TFiles Files;
    std::vector<std::string> Keys;
    for (int I = 0; I < 24; ++I) {
        Keys.push_back("f" + std::to_string(I));
        Files.Data[Keys.back()] = Random(1 << 20, static_cast<uint32_t>(I));
    }
    const int Threads = 3;
    const int64_t MaxWaiting = 256 << 10;
    // What a worker holds besides: its input block, the piece it is about
    // to publish, what zlib keeps of its input.
    const int64_t PerWorker = (64 + 64 + 256) << 10;
    const int64_t Bound = MaxWaiting + (64 << 10) + Threads * PerWorker;
    {
        TDeflateAhead Ahead(Threads, 9, Files.Opener(), MaxWaiting);
        Ahead.Plan(Keys);
        EXPECT_EQ(testthreads::ThreadsOfThisProcess(), Before + Threads);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(Files.Read.load(), Bound);
        // the first entry whole, though the others fill what may wait
        TDeflateAhead::TTaken First = Ahead.Take(Keys[0], 9);
        ASSERT_TRUE(First);
        EXPECT_EQ(Taken(First), OneThread(Files.Data[Keys[0]], 9));
        First.Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(Files.Read.load(), (1 << 20) + Bound);
        TDeflateAhead::TTaken Second = Ahead.Take(Keys[1], 9);
        TAheadPiece P;
        ASSERT_TRUE(Second.Next(P, nullptr));
        Second.Release();
        // the session ends while its workers wait for room
    }
    EXPECT_EQ(testthreads::ThreadsOfThisProcess(), Before);
    const int64_t AtEnd = Files.Read.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Files.Read.load(), AtEnd);
}
