// The program's entry: the application object, its title, the main form
// (whose stored form is the install project), and the message loop.
#include <windows.h>

#include "Forms.h"
#include "uInstMain.h"

namespace {
const char* const Title = "Installation of Tovak Quillon for NetWare";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    bool Made = false;
    try {
        Application->Initialize();
        Application->SetTitle(Title);
        // An error while the main form is made has been shown once this
        // returns, and the form is gone; the loop then ends at once.
        Application->CreateForm(mainForm);
        Made = mainForm != nullptr;
        Application->Run();
    } catch (std::exception& E) {
        MessageBoxA(nullptr, E.what(), Title, MB_OK | MB_ICONSTOP);
        return 1;
    }
    // A program that could not make its main form (a malformed command line,
    // a failed completion after a restart), or whose build or transfer to
    // floppies failed, ends with status 1.
    return Made ? ExitCode : 1;
}
