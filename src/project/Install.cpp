// The program's entry: the application object, its title, the main form
// (whose stored form is the install project), and the message loop.
#include <windows.h>

#include "Forms.h"
#include "cmp_TInstall.h"
#include "uInstMain.h"

namespace {
const char* const Title = "Installation of Tovak Quillon for NetWare";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    bool Made = false;
    // A build is started by the install author's scripts, which may have no
    // display to see a box on: every error it shows also goes to the
    // standard error stream, from the reading of the project on.
    const bool Build = AsksForBuild(SplitCommandLine(InstallCommandLineSource()));
    try {
        Application->Initialize();
        Application->SetTitle(Title);
        Application->SetEchoErrors(Build);
        // An error while the main form is made has been shown once this
        // returns, and the form is gone; the loop then ends at once.
        Application->CreateForm(mainForm);
        Made = mainForm != nullptr;
        Application->Run();
    } catch (std::exception& E) {
        if (Build) WriteToStdErr(E.what());
        MessageBoxA(nullptr, E.what(), Title, MB_OK | MB_ICONSTOP);
        return 1;
    }
    // A program that could not make its main form (a malformed command line,
    // a failed completion after a restart) ends with status 1; otherwise
    // with the status its road left (ExitInstallCompleted and the others).
    return Made ? ExitCode : 1;
}
