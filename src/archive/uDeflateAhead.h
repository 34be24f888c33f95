// Entries of an archive deflated ahead on worker threads, to be written in
// the order in which they were planned. Plain C++ (the sources are opened by
// the caller's own function, on the workers).
//
// The caller plans the entries it is about to add, by key, and takes each
// one when it adds it: the entry's zlib stream comes in the pieces in which
// a one-thread deflate through the 64 KB output buffer writes it, each with
// the source position at which the buffer came full (the progress point
// that follows it there). So the bytes, and the points between them, are
// those of the one-thread addition; only the deflate itself runs elsewhere.
//
// Memory stays bounded: a worker reads its source 64 KB at a time, and once
// the pieces that wait for the caller hold MaxWaiting bytes, only the worker
// of the entry that the caller is writing goes on. The entries planned
// ahead of the caller are bounded in number too; an entry of a large file
// takes one worker as long as the file takes to deflate, so that for a few
// such files the others go on through many small ones. Destroying the session stops every worker and waits for it; a
// worker blocked on that bound is woken for it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZlibCodec {

class TDeflater;

// The source of one entry, read on a worker thread.
class TAheadSource {
public:
    virtual ~TAheadSource() = default;
    // Reads at most Max bytes; 0 or less ends the entry's data.
    virtual int32_t Read(void* Buffer, int32_t Max) = 0;
    // The data is read: what the source holds open can go.
    virtual void Close() {}
};

// A piece of an entry's zlib stream.
struct TAheadPiece {
    std::vector<uint8_t> Bytes;
    bool Point = false;       // the output buffer came full here: a progress point follows
    int64_t SourcePos = 0;    // source bytes read at that point
};

class TDeflateAhead {
    struct TEntry;

public:
    // Opens the source of Key on a worker; nullptr when it cannot be read
    // there (the caller then adds that entry itself).
    using TOpen = std::function<std::unique_ptr<TAheadSource>(const std::string& Key)>;
    // Runs while the caller waits for a worker, every few milliseconds.
    using TWaiting = std::function<void()>;

    // Threads workers (at least 1) deflating at zlib level ZlibLevel, with
    // at most AheadPerWorker entries per worker planned ahead of the one
    // taken last, and the bytes waiting bounded as above.
    TDeflateAhead(int Threads, int ZlibLevel, TOpen Open, int64_t MaxWaiting = 32 << 20, int AheadPerWorker = 16);
    ~TDeflateAhead();
    TDeflateAhead(const TDeflateAhead&) = delete;
    TDeflateAhead& operator=(const TDeflateAhead&) = delete;

    int ZlibLevel() const { return Level; }
    int Threads() const { return static_cast<int>(Workers.size()); }

    // The entries that will be taken next, in this order, in place of those
    // planned and not yet taken. The entries already under way that the new
    // plan begins with go on; the others are dropped.
    void Plan(const std::vector<std::string>& Keys);

    // One entry taken for adding. Empty when the plan held none of the key.
    class TTaken {
    public:
        TTaken() = default;
        TTaken(TTaken&& Other) noexcept;
        TTaken& operator=(TTaken&& Other) noexcept;
        ~TTaken();
        explicit operator bool() const { return E != nullptr; }
        // Waits until the worker has opened the source: the source, whose
        // facts the caller's own type may tell, or nullptr when it could not
        // be opened there. Raises the worker's error.
        TAheadSource* WaitOpened(const TWaiting& Waiting);
        // The next piece, waiting for it; false after the last one. Raises
        // the worker's error.
        bool Next(TAheadPiece& Piece, const TWaiting& Waiting);
        // After the last piece: the source bytes read.
        int64_t SourceBytes() const;
        // Lets the entry go (its worker stops when it is still at work).
        void Release();

    private:
        friend class TDeflateAhead;
        TTaken(TDeflateAhead* Owner, std::shared_ptr<TEntry> E) : Owner(Owner), E(std::move(E)) {}
        TDeflateAhead* Owner = nullptr;
        std::shared_ptr<TEntry> E;
        std::deque<TAheadPiece> Got;   // pieces taken from the entry, not yet handed out
    };
    // The first planned entry of Key at level ZlibLevel, the entries planned
    // before it dropped; empty when the plan holds none (nothing is dropped).
    TTaken Take(const std::string& Key, int ZlibLevel);

private:
    struct TEntry {
        std::string Key;
        bool Taken = false;      // the caller writes it: its worker never waits for room
        bool Opened = false;     // the worker tried to open the source
        bool Finished = false;   // no more pieces will come
        std::atomic<bool> Cancelled{false};
        std::unique_ptr<TAheadSource> Source;
        std::deque<TAheadPiece> Pieces;
        int64_t SourceBytes = 0;
        std::exception_ptr Error;
    };

    void Work();
    void Run(const std::shared_ptr<TEntry>& E, std::unique_ptr<TDeflater>& Deflater, std::vector<uint8_t>& Input);
    // Under the lock: once half of the entries ahead are taken, the plan's
    // next ones become work (in batches, so that idle workers are woken once
    // for many entries).
    void Fill();
    // Under the lock: the caller, when it waits, looks again.
    void WakeCaller();
    void Drop(const std::shared_ptr<TEntry>& E);
    // Under the lock: workers waiting for room look again.
    void WakeRoomWaiters();
    void Wait(std::unique_lock<std::mutex>& Lock, const TWaiting& Waiting);
    void Publish(const std::shared_ptr<TEntry>& E, TAheadPiece&& Piece);

    const int Level;
    const TOpen Open;
    const int64_t MaxWaiting;
    const size_t MaxAhead;

    std::mutex M;
    std::condition_variable WorkAdded;     // workers: an entry to deflate, or a stop
    std::condition_variable RoomMade;      // workers waiting for room: room, a taken entry, a drop, a stop
    std::condition_variable EntryChanged;  // the caller: an entry went on
    std::deque<std::shared_ptr<TEntry>> Ahead;   // planned entries under way, in plan order
    std::deque<std::shared_ptr<TEntry>> Queue;   // those of them no worker has yet
    std::vector<std::string> Planned;            // the plan's keys after those under way
    size_t NextPlanned = 0;
    int64_t WaitingBytes = 0;                    // bytes of pieces not yet taken
    // Who waits: a wait or a wake-up is a round trip to the system's
    // scheduler (under Wine, to its server), so nobody is woken who does not.
    int IdleWorkers = 0;
    int RoomWaiters = 0;
    bool CallerWaits = false;
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Workers;
};

// The number of worker threads a build uses by default: one per core.
int DefaultDeflateThreads();

}  // namespace ZlibCodec
