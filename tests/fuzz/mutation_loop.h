// A mutation loop for the readers that need Win32: many inputs in one
// process under Wine, each the mutation of a seed that the kit itself wrote
// or of an input that once found a fault.
//
// Settings from the environment:
//   FUZZ_SECONDS   how long each target mutates (default 3)
//   FUZZ_SEED      the first seed of the random numbers (default 1; "time"
//                  takes the clock), so that a short run is repeatable
//   FUZZ_FINDINGS  where an input that crashed, hung or broke an invariant
//                  is kept (default: fuzz_findings under the temporary folder)
//   FUZZ_VERBOSE   when set, the outcome of every seed is printed
//   KIT_TEST_DATA  the folder of this file; its regressions/<target>/ holds
//                  the inputs that ever found a fault, replayed first
//
// A watchdog thread ends the process when one input runs longer than
// FUZZ_INPUT_SECONDS (default 30): the input is kept first. An exception
// that reaches Windows (an access violation and the like) is kept the same
// way by the unhandled-exception filter.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include "SysUtils.h"
#include "../tree_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace fuzzloop {

using Bytes = std::string;

// Raised by a target when an input breaks one of its invariants.
struct TBroken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline std::string Env(const char* Name, const std::string& Default = "") {
    const char* V = std::getenv(Name);
    return V && *V ? std::string(V) : Default;
}

inline std::string TempFolder() {
    char T[MAX_PATH];
    GetTempPathA(MAX_PATH, T);
    return T;
}

inline Bytes ReadFileBytes(const std::string& Path) {
    std::ifstream In(Path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(In), {});
}

inline void WriteFileBytes(const std::string& Path, const Bytes& Data) {
    std::ofstream(Path.c_str(), std::ios::binary | std::ios::trunc).write(Data.data(), std::streamsize(Data.size()));
}

inline std::vector<std::string> FilesIn(const std::string& Dir) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return Names;
    do {
        if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Names.push_back(F.cFileName);
    } while (FindNextFileA(H, &F));
    FindClose(H);
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Every file under Dir (folders end in a backslash), by path relative to Dir,
// with its size.
inline void ListTree(const std::string& Dir, const std::string& Rel, std::map<std::string, int64_t>& Out) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return;
    do {
        const std::string N = F.cFileName;
        if (N == "." || N == "..") continue;
        if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Out[Rel + N + "\\"] = 0;
            ListTree(Dir + "\\" + N, Rel + N + "\\", Out);
        } else {
            Out[Rel + N] = (int64_t(F.nFileSizeHigh) << 32) | F.nFileSizeLow;
        }
    } while (FindNextFileA(H, &F));
    FindClose(H);
}

inline std::map<std::string, int64_t> Tree(const std::string& Dir) {
    std::map<std::string, int64_t> M;
    ListTree(Dir, "", M);
    return M;
}

using testtree::RemoveTree;

// The input being run, for the watchdog and the crash filter.
struct TCurrent {
    std::mutex Lock;
    std::string Target;
    Bytes Input;
    std::atomic<int64_t> StartedMs{0};   // 0: no input is running
};
inline TCurrent& Current() {
    static TCurrent C;
    return C;
}

inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::string FindingsDir() { return Env("FUZZ_FINDINGS", TempFolder() + "fuzz_findings"); }

// Keeps an input that found a fault; returns the file's name.
inline std::string KeepFinding(const std::string& Target, const std::string& Kind, const Bytes& Input) {
    const std::string Dir = FindingsDir();
    CreateDirectoryA(Dir.c_str(), nullptr);
    const std::string Sub = Dir + "\\" + Target;
    CreateDirectoryA(Sub.c_str(), nullptr);
    // Named by its contents' hash, so a fault found twice is kept once.
    uint64_t H = 1469598103934665603ull;
    for (unsigned char C : Input) H = (H ^ C) * 1099511628211ull;
    char Name[64];
    std::snprintf(Name, sizeof Name, "%s-%016llx", Kind.c_str(), static_cast<unsigned long long>(H));
    const std::string Path = Sub + "\\" + Name;
    WriteFileBytes(Path, Input);
    return Path;
}

inline LONG WINAPI CrashFilter(EXCEPTION_POINTERS* E) {
    TCurrent& C = Current();
    const std::string Path = KeepFinding(C.Target, "crash", C.Input);
    std::fprintf(stderr, "fuzz %s: exception 0x%08lx on an input, kept as %s\n", C.Target.c_str(),
                 static_cast<unsigned long>(E->ExceptionRecord->ExceptionCode), Path.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

class TWatchdog {
public:
    TWatchdog() : FLimitMs(1000 * std::max(1, std::atoi(Env("FUZZ_INPUT_SECONDS", "30").c_str()))) {
        SetUnhandledExceptionFilter(CrashFilter);
        FThread = std::thread([this] { Run(); });
    }
    ~TWatchdog() {
        FStop = true;
        FThread.join();
    }

private:
    void Run() {
        while (!FStop) {
            Sleep(100);
            const int64_t Started = Current().StartedMs.load();
            if (Started == 0 || NowMs() - Started < FLimitMs) continue;
            TCurrent& C = Current();
            std::lock_guard<std::mutex> L(C.Lock);
            const std::string Path = KeepFinding(C.Target, "hang", C.Input);
            std::fprintf(stderr, "fuzz %s: one input ran longer than %lld s, kept as %s\n", C.Target.c_str(),
                         static_cast<long long>(FLimitMs / 1000), Path.c_str());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
    int64_t FLimitMs;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Structure-blind mutations with a few hints of the format: positions of
// 32-bit fields and tokens worth splicing in.
struct THints {
    std::vector<size_t> Fields;          // offsets of 32-bit integers in the seeds
    std::vector<std::string> Tokens;     // texts worth inserting or overwriting with
    // Short texts of the seeds (a length byte, then Capacity characters):
    // rewritten whole from tokens and a piece of what they held.
    std::vector<std::pair<size_t, int>> ShortTexts;
};

class TMutator {
public:
    TMutator(uint64_t Seed, THints Hints) : R(Seed), H(std::move(Hints)) {}

    Bytes Mutate(const Bytes& In, const std::vector<Bytes>& Others) {
        Bytes B = In;
        const int Steps = 1 + int(Pick(4));
        for (int S = 0; S < Steps; ++S) Step(B, Others);
        if (B.size() > MaxSize) B.resize(MaxSize);
        return B;
    }
    uint64_t Pick(uint64_t N) { return N == 0 ? 0 : R() % N; }

    static constexpr size_t MaxSize = 1 << 20;

private:
    void Step(Bytes& B, const std::vector<Bytes>& Others) {
        if (!H.ShortTexts.empty() && Pick(8) == 0) {
            const auto [At, Capacity] = H.ShortTexts[Pick(H.ShortTexts.size())];
            if (At + 1 + size_t(Capacity) > B.size()) return;
            const std::string Old = B.substr(At + 1, std::min<size_t>(uint8_t(B[At]), size_t(Capacity)));
            std::string T;
            for (int N = 1 + int(Pick(3)); N > 0; --N) {
                if (!H.Tokens.empty() && Pick(3) != 0) T += H.Tokens[Pick(H.Tokens.size())];
                if (!Old.empty() && Pick(2) == 0) {
                    // A piece of the old text, or its last part after a separator.
                    const size_t Sep = Old.find_last_of("\\/:");
                    T += Pick(2) == 0 && Sep != std::string::npos ? Old.substr(Sep + 1) : Old.substr(Pick(Old.size()));
                }
            }
            if (T.size() > size_t(Capacity)) T.resize(size_t(Capacity));
            B[At] = char(Pick(8) == 0 ? uint8_t(R()) : uint8_t(T.size()));
            B.replace(At + 1, T.size(), T);
            return;
        }
        switch (Pick(10)) {
            case 0:   // flip a bit
                if (!B.empty()) B[Pick(B.size())] ^= char(1u << Pick(8));
                break;
            case 1:   // set a byte
                if (!B.empty()) B[Pick(B.size())] = char(Interesting8());
                break;
            case 2:
            case 3: {   // set a 32-bit field, at a known field or anywhere
                if (B.size() < 4) break;
                size_t At = (!H.Fields.empty() && Pick(3) != 0) ? H.Fields[Pick(H.Fields.size())] : Pick(B.size() - 3);
                if (At + 4 > B.size()) break;
                int32_t V = Interesting32(B, At);
                std::memcpy(&B[At], &V, 4);
                break;
            }
            case 4: {   // cut the end off
                if (!B.empty()) B.resize(Pick(B.size()));
                break;
            }
            case 5: {   // remove a range
                if (B.empty()) break;
                size_t At = Pick(B.size()), N = 1 + Pick(std::min<size_t>(B.size() - At, 64));
                B.erase(At, N);
                break;
            }
            case 6: {   // repeat a range
                if (B.empty()) break;
                size_t At = Pick(B.size()), N = 1 + Pick(std::min<size_t>(B.size() - At, 256));
                B.insert(Pick(B.size() + 1), B.substr(At, N));
                break;
            }
            case 7: {   // a token, inserted or written over
                if (H.Tokens.empty()) break;
                const std::string& T = H.Tokens[Pick(H.Tokens.size())];
                size_t At = Pick(B.size() + 1);
                if (Pick(2) == 0 || At + T.size() > B.size())
                    B.insert(At, T);
                else
                    B.replace(At, T.size(), T);
                break;
            }
            case 8: {   // splice in a piece of another input
                if (Others.empty()) break;
                const Bytes& O = Others[Pick(Others.size())];
                if (O.empty()) break;
                size_t From = Pick(O.size()), N = 1 + Pick(std::min<size_t>(O.size() - From, 512));
                size_t At = Pick(B.size() + 1);
                B.replace(At, std::min(N, B.size() - At), O.substr(From, N));
                break;
            }
            default: {   // random bytes over a short range
                if (B.empty()) break;
                size_t At = Pick(B.size()), N = 1 + Pick(std::min<size_t>(B.size() - At, 8));
                for (size_t I = 0; I < N; ++I) B[At + I] = char(R());
                break;
            }
        }
    }
    uint8_t Interesting8() {
        static const uint8_t V[] = {0, 1, 0x7F, 0x80, 0xFF, ' ', '\\', '/', ':', '.', '"', ';', '#', '\n', '\r'};
        return Pick(2) ? V[Pick(sizeof V)] : uint8_t(R());
    }
    int32_t Interesting32(const Bytes& B, size_t At) {
        int32_t Old;
        std::memcpy(&Old, &B[At], 4);
        static const int32_t V[] = {0, 1, -1, 2, 4, 5, 175, 176, 177, 4095, 4096, 65535, 65536, 0x7FFFFFFF,
                                    int32_t(0x80000000u), 0x40000000, 2000, 1999};
        switch (Pick(4)) {
            case 0: return V[Pick(sizeof V / sizeof V[0])];
            case 1: return Old + int32_t(Pick(33)) - 16;
            case 2: return int32_t(B.size()) - int32_t(Pick(200));
            default: return int32_t(R());
        }
    }
    std::mt19937_64 R;
    THints H;
};

// One target: what it does with an input. It raises TBroken for a broken
// invariant; any other exception that leaves it is a fault of the reader.
using TTargetRun = std::function<void(const Bytes& Input)>;

struct TResult {
    uint64_t Runs = 0;
    std::vector<std::string> Findings;
};

inline uint64_t FirstSeed() {
    const std::string S = Env("FUZZ_SEED", "1");
    if (S == "time") return uint64_t(NowMs()) ^ (uint64_t(GetCurrentProcessId()) << 32);
    return std::strtoull(S.c_str(), nullptr, 10);
}

inline double Seconds() { return std::atof(Env("FUZZ_SECONDS", "3").c_str()); }

// The inputs of regressions/<Target>/, by their file names.
inline std::vector<Bytes> Regressions(const std::string& Target) {
    std::vector<Bytes> Inputs;
    std::string Dir = Env("KIT_TEST_DATA");
    if (Dir.empty()) return Inputs;
    if (Dir[0] == '/') Dir = "Z:" + Dir;
    for (char& C : Dir)
        if (C == '/') C = '\\';
    Dir += "\\regressions\\" + Target;
    for (const std::string& N : FilesIn(Dir)) Inputs.push_back(ReadFileBytes(Dir + "\\" + N));
    return Inputs;
}

// Runs every regression input and seed once, then mutations until the time
// is up. Outcomes that no input had before (the text of an error, or success)
// keep their input as a further seed: a cheap stand-in for coverage.
inline TResult RunLoop(const std::string& Target, std::vector<Bytes> Seeds, const THints& Hints,
                       const TTargetRun& Run, const std::function<std::string()>& LastOutcome) {
    TResult Result;
    TMutator M(FirstSeed(), Hints);
    std::set<std::string> Outcomes;
    std::set<std::string> Kept;
    auto One = [&](const Bytes& In) -> bool {
        {
            TCurrent& C = Current();
            std::lock_guard<std::mutex> L(C.Lock);
            C.Target = Target;
            C.Input = In;
            C.StartedMs = NowMs();
        }
        std::string Fault;
        try {
            Run(In);
        } catch (TBroken& B) {
            Fault = std::string("broken-") + B.what();
        } catch (Exception& E) {
            Fault = std::string("exception-") + typeid(E).name() + ": " + E.Message;
        } catch (std::exception& E) {
            Fault = std::string("std-exception-") + E.what();
        } catch (...) {
            Fault = "unknown-exception";
        }
        Current().StartedMs = 0;
        ++Result.Runs;
        if (!Fault.empty()) {
            const std::string Kind = Fault.substr(0, Fault.find('-'));
            const std::string Path = KeepFinding(Target, Kind, In);
            if (Kept.insert(Path).second) Result.Findings.push_back(Fault + "  [kept as " + Path + "]");
            return false;
        }
        return Outcomes.insert(LastOutcome()).second;
    };
    std::vector<Bytes> Pool;
    for (const Bytes& In : Regressions(Target))
        if (One(In)) Pool.push_back(In);
    const bool Verbose = !Env("FUZZ_VERBOSE").empty();
    for (const Bytes& In : Seeds) {
        One(In);
        if (Verbose) std::printf("fuzz %s: seed of %zu bytes: %s\n", Target.c_str(), In.size(), LastOutcome().c_str());
        Pool.push_back(In);
    }
    const int64_t End = NowMs() + int64_t(Seconds() * 1000);
    while (NowMs() < End && Result.Findings.size() < 20) {
        const Bytes& Base = Pool[M.Pick(Pool.size())];
        Bytes In = M.Mutate(Base, Pool);
        if (One(In) && Pool.size() < 500) Pool.push_back(std::move(In));
    }
    std::printf("fuzz %s: %llu inputs in %.0f s, %zu outcomes, %zu findings\n", Target.c_str(),
                static_cast<unsigned long long>(Result.Runs), Seconds(), Outcomes.size(), Result.Findings.size());
    return Result;
}

inline void ExpectNothingFound(const TResult& R) {
    for (const std::string& F : R.Findings) ADD_FAILURE() << F;
}

}  // namespace fuzzloop
