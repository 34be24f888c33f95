/* A stand-in for the Novell client's library "CALWIN32.DLL". The setup
   program only tests whether the library loads, so this one does nothing
   but load. Put it beside the program (or into the system folder) to pass
   the program's Novell check; take it away to see the program's warning. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID Reserved) {
    (void)Instance;
    (void)Reason;
    (void)Reserved;
    return TRUE;
}
