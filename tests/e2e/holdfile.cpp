// Holds a file open the way a running program holds its own file: others
// may read it, but nobody may delete or replace it.
//   e2e_holdfile PATH SECONDS
// Ends by itself after SECONDS (at most 600); exit status 2 when the file
// cannot be opened.
#include <windows.h>

#include <cstdlib>

int main(int Argc, char** Argv) {
    if (Argc != 3) return 1;
    long Seconds = std::strtol(Argv[2], nullptr, 10);
    if (Seconds < 1) Seconds = 1;
    if (Seconds > 600) Seconds = 600;
    // The test looks for the hold by opening the file for deletion, which
    // this open cannot share: while that look lasts, try again.
    HANDLE F = INVALID_HANDLE_VALUE;
    for (int Try = 0; Try < 500; ++Try) {
        F = CreateFileA(Argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (F != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(10);
    }
    if (F == INVALID_HANDLE_VALUE) return 2;
    Sleep(static_cast<DWORD>(Seconds) * 1000);
    CloseHandle(F);
    return 0;
}
