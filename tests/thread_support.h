// The threads of a build: how many threads this process has (the tests of
// the build's workers check that none outlives its build), and the build's
// number of threads asked for through the environment for the time of a
// scope (as a program started from it inherits it).
#pragma once
#include <windows.h>

#include <tlhelp32.h>

#include <string>

namespace testthreads {

inline int ThreadsOfThisProcess() {
    HANDLE Snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (Snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 T;
    T.dwSize = sizeof T;
    int Count = 0;
    for (BOOL More = Thread32First(Snap, &T); More; More = Thread32Next(Snap, &T))
        if (T.th32OwnerProcessID == GetCurrentProcessId()) ++Count;
    CloseHandle(Snap);
    return Count;
}

class TBuildThreads {
public:
    // Count nullptr: the variable is not set (one thread per core).
    explicit TBuildThreads(const char* Count) {
        char Old[64];
        const DWORD N = GetEnvironmentVariableA(Name, Old, sizeof Old);
        Had = N > 0 && N < sizeof Old;
        if (Had) Saved = Old;
        SetEnvironmentVariableA(Name, Count);
    }
    ~TBuildThreads() { SetEnvironmentVariableA(Name, Had ? Saved.c_str() : nullptr); }
    TBuildThreads(const TBuildThreads&) = delete;
    TBuildThreads& operator=(const TBuildThreads&) = delete;

private:
    static constexpr const char* Name = "HARNWELL_BUILD_THREADS";
    bool Had = false;
    std::string Saved;
};

}  // namespace testthreads
