#include "uDeflateAhead.h"

#include <algorithm>
#include <chrono>

#include "uZlibCodec.h"

namespace ZlibCodec {

int DefaultDeflateThreads() {
    const unsigned Cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(Cores, 1u, 64u));
}

TDeflateAhead::TDeflateAhead(int Threads, int ZlibLevel, TOpen Open_, int64_t MaxWaiting_, int AheadPerWorker)
    : Level(ZlibLevel), Open(std::move(Open_)), MaxWaiting(MaxWaiting_),
      MaxAhead(static_cast<size_t>(std::max(1, AheadPerWorker)) * static_cast<size_t>(std::max(1, Threads))) {
    Threads = std::max(1, Threads);
    Workers.reserve(static_cast<size_t>(Threads));
    try {
        for (int I = 0; I < Threads; ++I) Workers.emplace_back([this] { Work(); });
    } catch (...) {
        // as many workers as the system gave, or none at all
        if (Workers.empty()) throw;
    }
}

TDeflateAhead::~TDeflateAhead() {
    {
        std::lock_guard<std::mutex> Lock(M);
        Stop = true;
        for (const std::shared_ptr<TEntry>& E : Ahead) E->Cancelled = true;
        Queue.clear();
    }
    WorkAdded.notify_all();
    RoomMade.notify_all();
    EntryChanged.notify_all();
    for (std::thread& T : Workers) T.join();
}

void TDeflateAhead::Fill() {
    bool More = false;
    while (Ahead.size() < MaxAhead && NextPlanned < Planned.size()) {
        auto E = std::make_shared<TEntry>();
        E->Key = std::move(Planned[NextPlanned++]);
        Ahead.push_back(E);
        Queue.push_back(E);
        More = true;
    }
    if (NextPlanned == Planned.size()) {
        Planned.clear();
        NextPlanned = 0;
    }
    // Idle workers are woken for a batch of entries, or when few are ahead.
    if (More && IdleWorkers > 0 && (Queue.size() >= MaxAhead / 2 || Ahead.size() <= MaxAhead / 2))
        WorkAdded.notify_all();
}

void TDeflateAhead::WakeRoomWaiters() {
    if (RoomWaiters > 0) RoomMade.notify_all();
}

void TDeflateAhead::WakeCaller() {
    if (CallerWaits) EntryChanged.notify_all();
}

void TDeflateAhead::Drop(const std::shared_ptr<TEntry>& E) {
    E->Cancelled = true;
    for (const TAheadPiece& P : E->Pieces) WaitingBytes -= static_cast<int64_t>(P.Bytes.size());
    E->Pieces.clear();
    auto Q = std::find(Queue.begin(), Queue.end(), E);
    if (Q != Queue.end()) Queue.erase(Q);
    WakeRoomWaiters();
}

void TDeflateAhead::Plan(const std::vector<std::string>& Keys) {
    std::lock_guard<std::mutex> Lock(M);
    // What is under way goes on as far as the new plan begins with it.
    size_t Same = 0;
    while (Same < Ahead.size() && Same < Keys.size() && Ahead[Same]->Key == Keys[Same]) ++Same;
    while (Ahead.size() > Same) {
        Drop(Ahead.back());
        Ahead.pop_back();
    }
    Planned.assign(Keys.begin() + static_cast<std::ptrdiff_t>(Same), Keys.end());
    NextPlanned = 0;
    Fill();
}

TDeflateAhead::TTaken TDeflateAhead::Take(const std::string& Key, int ZlibLevel) {
    std::lock_guard<std::mutex> Lock(M);
    if (ZlibLevel != Level || Stop) return TTaken();
    auto Found = std::find_if(Ahead.begin(), Ahead.end(), [&](const auto& E) { return E->Key == Key; });
    if (Found == Ahead.end()) {
        // Further on in the plan: everything before it is passed over.
        auto Later = std::find(Planned.begin() + static_cast<std::ptrdiff_t>(NextPlanned), Planned.end(), Key);
        if (Later == Planned.end()) return TTaken();
        for (const std::shared_ptr<TEntry>& E : Ahead) Drop(E);
        Ahead.clear();
        NextPlanned = static_cast<size_t>(Later - Planned.begin());
        Fill();
        Found = Ahead.begin();
    }
    for (auto It = Ahead.begin(); It != Found; ++It) Drop(*It);
    std::shared_ptr<TEntry> E = *Found;
    Ahead.erase(Ahead.begin(), Found + 1);
    E->Taken = true;
    WakeRoomWaiters();
    Fill();
    return TTaken(this, std::move(E));
}

// ---------------------------------------------------------------------------
// The workers

void TDeflateAhead::Work() {
    // Nothing may leave a thread's entry: every entry's failure is kept with
    // the entry (Run), and what fails beyond it ends this worker only.
    try {
        std::vector<uint8_t> Input(static_cast<size_t>(DeflateOutBufferSize));
        std::unique_ptr<TDeflater> Deflater;
        for (;;) {
            std::shared_ptr<TEntry> E;
            {
                std::unique_lock<std::mutex> Lock(M);
                if (!Stop && Queue.empty()) {
                    ++IdleWorkers;
                    WorkAdded.wait(Lock, [this] { return Stop || !Queue.empty(); });
                    --IdleWorkers;
                }
                if (Stop) return;
                E = Queue.front();
                Queue.pop_front();
            }
            Run(E, Deflater, Input);
        }
    } catch (...) {
    }
}

void TDeflateAhead::Publish(const std::shared_ptr<TEntry>& E, TAheadPiece&& Piece) {
    const auto Size = static_cast<int64_t>(Piece.Bytes.size());
    std::unique_lock<std::mutex> Lock(M);
    // Only the entry being written goes on once enough waits.
    auto Room = [&] { return Stop || E->Cancelled || E->Taken || WaitingBytes == 0 || WaitingBytes + Size <= MaxWaiting; };
    if (!Room()) {
        ++RoomWaiters;
        RoomMade.wait(Lock, Room);
        --RoomWaiters;
    }
    if (Stop || E->Cancelled) return;
    WaitingBytes += Size;
    E->Pieces.push_back(std::move(Piece));
    WakeCaller();
}

void TDeflateAhead::Run(const std::shared_ptr<TEntry>& E, std::unique_ptr<TDeflater>& Deflater,
                        std::vector<uint8_t>& Input) {
    auto Finish = [&](std::exception_ptr Error, int64_t Bytes) {
        std::lock_guard<std::mutex> Lock(M);
        E->Opened = true;
        E->Finished = true;
        E->Error = Error;
        E->SourceBytes = Bytes;
        WakeCaller();
    };
    if (E->Cancelled) return Finish(nullptr, 0);
    TAheadSource* Source = nullptr;
    try {
        std::unique_ptr<TAheadSource> S = Open(E->Key);
        Source = S.get();
        std::lock_guard<std::mutex> Lock(M);
        E->Source = std::move(S);
        E->Opened = true;
        WakeCaller();
    } catch (...) {
        return Finish(std::current_exception(), 0);
    }
    if (!Source) return Finish(nullptr, 0);

    int64_t Pos = 0;
    try {
        // The piece that the buffer filled last; it goes out as a progress
        // point when the buffer came full while data was fed, plainly when it
        // is the rest that the end of the stream wrote.
        TAheadPiece Held;
        bool Holding = false;
        auto Release = [&](bool Point) {
            if (!Holding) return;
            Holding = false;
            Held.Point = Point;
            Held.SourcePos = Pos;
            Publish(E, std::move(Held));
            Held = TAheadPiece();
        };
        auto Sink = [&](const uint8_t* Data, int32_t Count) {
            Release(false);
            Held.Bytes.assign(Data, Data + Count);
            Holding = true;
        };
        auto Point = [&] { Release(true); };
        if (Deflater)
            Deflater->Restart(Sink, Point);
        else
            Deflater = std::make_unique<TDeflater>(Level, Sink, Point);
        for (;;) {
            if (E->Cancelled || Stop) break;
            const int32_t N = Source->Read(Input.data(), static_cast<int32_t>(Input.size()));
            if (N <= 0) break;
            Pos += N;
            Deflater->Write(Input.data(), N);
        }
        if (!E->Cancelled && !Stop) {
            Deflater->Finish();
            Release(false);
        }
        Source->Close();
    } catch (...) {
        try {
            Source->Close();
        } catch (...) {
        }
        return Finish(std::current_exception(), Pos);
    }
    Finish(nullptr, Pos);
}

// ---------------------------------------------------------------------------
// The caller's side

void TDeflateAhead::Wait(std::unique_lock<std::mutex>& Lock, const TWaiting& Waiting) {
    // An entry that no worker has yet is started now.
    if (IdleWorkers > 0 && !Queue.empty()) WorkAdded.notify_all();
    CallerWaits = true;
    const std::cv_status Status = EntryChanged.wait_for(Lock, std::chrono::milliseconds(5));
    CallerWaits = false;
    if (Status == std::cv_status::timeout && Waiting) {
        Lock.unlock();
        Waiting();
        Lock.lock();
    }
}

TDeflateAhead::TTaken::TTaken(TTaken&& Other) noexcept
    : Owner(Other.Owner), E(std::move(Other.E)), Got(std::move(Other.Got)) {
    Other.Owner = nullptr;
}

TDeflateAhead::TTaken& TDeflateAhead::TTaken::operator=(TTaken&& Other) noexcept {
    if (this != &Other) {
        Release();
        Owner = Other.Owner;
        E = std::move(Other.E);
        Got = std::move(Other.Got);
        Other.Owner = nullptr;
    }
    return *this;
}

TDeflateAhead::TTaken::~TTaken() { Release(); }

void TDeflateAhead::TTaken::Release() {
    if (!E) return;
    Got.clear();
    {
        std::lock_guard<std::mutex> Lock(Owner->M);
        Owner->Drop(E);
    }
    E.reset();
    Owner = nullptr;
}

TAheadSource* TDeflateAhead::TTaken::WaitOpened(const TWaiting& Waiting) {
    std::unique_lock<std::mutex> Lock(Owner->M);
    while (!E->Opened) Owner->Wait(Lock, Waiting);
    if (E->Error) std::rethrow_exception(E->Error);
    return E->Source.get();
}

bool TDeflateAhead::TTaken::Next(TAheadPiece& Piece, const TWaiting& Waiting) {
    if (Got.empty()) {
        // All the pieces there are, at once.
        std::unique_lock<std::mutex> Lock(Owner->M);
        for (;;) {
            if (!E->Pieces.empty()) {
                for (const TAheadPiece& P : E->Pieces) Owner->WaitingBytes -= static_cast<int64_t>(P.Bytes.size());
                Got.swap(E->Pieces);
                Owner->WakeRoomWaiters();
                break;
            }
            if (E->Error) std::rethrow_exception(E->Error);
            if (E->Finished) return false;
            Owner->Wait(Lock, Waiting);
        }
    }
    Piece = std::move(Got.front());
    Got.pop_front();
    return true;
}

int64_t TDeflateAhead::TTaken::SourceBytes() const {
    std::lock_guard<std::mutex> Lock(Owner->M);
    return E->SourceBytes;
}

}  // namespace ZlibCodec
