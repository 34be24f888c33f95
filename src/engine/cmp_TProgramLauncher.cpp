/*
 * Starts a program through CreateProcessA and returns once it is ready for input or the wait runs
 * out. Launch builds the startup data from ShowMode and the command line from FileName and
 * Parameters. When no process can be made, the Windows error code goes through RaiseLaunchError
 * and LaunchErrorText into an EProgramLauncherFailed. The remaining properties are registered at
 * the end but play no part in the start.
 */
#include "cmp_TProgramLauncher.h"
#include <windows.h>
#include "exceptions_Harnwell.h"

const DWORD InputIdleLimit = 60000;   // milliseconds

TProgramLauncher::TProgramLauncher(TComponent* AOwner) : TComponent(AOwner) {}

int TProgramLauncher::ShowWindowValue(TplShowMode Mode) {
    switch (Mode) {
    case smMaximized: return SW_SHOWMAXIMIZED;
    case smMinimized: return SW_SHOWMINIMIZED;
    case smHide: return SW_HIDE;
    case smNormal:
    default: return SW_SHOWNORMAL;
    }
}

String TProgramLauncher::LaunchErrorText(uint32_t Code) {
    switch (Code) {
    case 0:
    case 8: return "Out of memory";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Sharing violation";
    case 6: return "Library/Segment error";
    case 10: return "Incorrect version of windows";
    case 11: return "Invalid file";
    case 12:
    case 13: return "Invalid DOS version";
    case 14:
    case 31: return "File type has no association";
    case 15: return "Cannot load a Real-mode application";
    case 16: return "Invalid attempt to launch second instance";
    case 19: return "Cannot load a compressed executable file";
    case 20: return "Invalid dynamic link library";
    case 21: return "Application requires Win32";
    default: return "Unknown error";
    }
}

void TProgramLauncher::RaiseLaunchError(uint32_t Code) {
    EProgramLauncherFailed E(LaunchErrorText(Code));
    E.ErrorCode = static_cast<int32_t>(Code);
    throw E;
}

void TProgramLauncher::Launch() {
    STARTUPINFOA Startup;
    ZeroMemory(&Startup, sizeof(Startup));
    Startup.cb = sizeof(Startup);
    // Windows ignores wShowWindow unless STARTF_USESHOWWINDOW is set.
    Startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    Startup.wShowWindow = static_cast<WORD>(ShowWindowValue(ShowMode));

    // The quotes keep a path with spaces together as the first argument: C:\My App\a.exe with the
    // parameter /s becomes "C:\My App\a.exe" /s.
    String CommandLine = "\"" + FileName + "\"";
    if (!Parameters.empty()) CommandLine += " " + Parameters;

    PROCESS_INFORMATION Process;
    ZeroMemory(&Process, sizeof(Process));
    if (!CreateProcessA(FileName.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &Startup, &Process))
        RaiseLaunchError(GetLastError());
    // A program that never turns idle (a hung window) must not hold the
    // install forever: the wait is bounded.
    WaitForInputIdle(Process.hProcess, InputIdleLimit);
    // Closing the handles does not end the program; it only gives up this process's references to
    // it.
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
}

KIT_REGISTER_CLASS(TProgramLauncher) {
    R.Prop("Action", &TProgramLauncher::Action).NoDefault();
    R.Prop("FileName", &TProgramLauncher::FileName).NoDefault();
    R.Prop("Parameters", &TProgramLauncher::Parameters).NoDefault();
    // The default given here repeats the initialiser in the class, as it does for Wait; change
    // both places together.
    R.Prop("ShowMode", &TProgramLauncher::ShowMode, smNormal);
    R.Prop("StartDir", &TProgramLauncher::StartDir).NoDefault();
    R.Prop("Timeout", &TProgramLauncher::Timeout).NoDefault();
    R.Prop("Wait", &TProgramLauncher::Wait, true);
}
