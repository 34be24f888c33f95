// A small component that starts a program and waits until it is ready for
// input. The install starts the files marked to run after install with it,
// and the install component's destructor the batch file that removes the
// loader's temporary copy.
#pragma once
#include <cstdint>
#include "Classes.h"
#include "TypInfo.h"

// How the program's first window is shown.
KIT_ENUM(TplShowMode, smNormal, smMaximized, smMinimized, smHide)

class TProgramLauncher : public TComponent {
    KIT_CLASS(TProgramLauncher, TComponent)
public:
    explicit TProgramLauncher(TComponent* AOwner);

    // Starts FileName with Parameters and ShowMode, waits until the new
    // process is idle and ready for input, and returns without waiting for
    // its end. Raises EProgramLauncherFailed when the process cannot be made.
    void Launch();
    // Raises EProgramLauncherFailed with the text for Code and Code itself.
    [[noreturn]] void RaiseLaunchError(uint32_t Code);

    // The Windows show-window value of a show mode.
    static int ShowWindowValue(TplShowMode Mode);
    // The message for a Windows error code.
    static String LaunchErrorText(uint32_t Code);

    String Action = "Open";     // stored only
    String FileName;
    String Parameters;
    TplShowMode ShowMode = smNormal;
    String StartDir;            // stored only
    int32_t Timeout = -1;       // stored only
    bool Wait = true;           // stored only
};
