// The program's entry: the application object, its title, the main form
// (whose stored form is the install project), and the message loop.
#include <windows.h>

#include "Forms.h"
#include "uInstMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->SetTitle("Installation of Tovak Quillon for NetWare");
        Application->CreateForm(mainForm);
        Application->Run();
    } catch (Exception& E) {
        MessageBoxA(nullptr, E.Message.c_str(), "Installation of Tovak Quillon for NetWare", MB_OK | MB_ICONSTOP);
        return 1;
    } catch (std::exception& E) {
        MessageBoxA(nullptr, E.what(), "Installation of Tovak Quillon for NetWare", MB_OK | MB_ICONSTOP);
        return 1;
    }
    return 0;
}
