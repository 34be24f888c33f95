// windriver: drives the windows of a running program from the shell.
//
//   windriver find CAPTION [TIMEOUT_MS]          waits for the window, prints its handle
//   windriver list CAPTION                       one line per control: handle, class, id,
//                                                enabled/visible/checked flags, "text"
//   windriver text CAPTION CONTROL               prints the control's text
//   windriver items CAPTION CONTROL              prints a list's items (or tabs), one a line
//   windriver progress CAPTION CONTROL           prints a progress bar's position, min and max
//   windriver click CAPTION CONTROL              clicks a button
//   windriver type CAPTION CONTROL TEXT          types TEXT into an edit
//   windriver settext CAPTION CONTROL TEXT       replaces an edit's text
//   windriver key CAPTION KEY                    presses a key (enter, esc, tab, f1, a ...);
//                                                "alt+KEY" with Alt held (alt+b, alt+f4)
//   windriver wait CAPTION [TIMEOUT_MS]          waits for the window to appear
//   windriver gone CAPTION [TIMEOUT_MS]          waits for the window to disappear
//   windriver close CAPTION                      asks the window to close (WM_CLOSE)
//   windriver link FILE.LNK                      prints a shortcut's target, arguments
//                                                and working folder, one a line
//   windriver time CAPTION CONTROL NEXT [TIMEOUT_MS]
//                                                clicks a button, waits until its window
//                                                no longer shows CAPTION and the window
//                                                NEXT is there, and prints the milliseconds
//                                                from the click to then (for benchmarks:
//                                                one process, polled every 2 ms)
//
// CAPTION "class:NAME" stands for the visible top-level window of the window
// class NAME, for windows without a caption.
// CONTROL is a control's text (the '&' prefixes may be left out), "#ID" for a
// control id, or "CLASS:N" for the N-th (0-based) control of a window class.
// Exit code 0 on success, 1 when a window or control was not found in time,
// 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "WinDriver.h"

using namespace windriver;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: windriver find|list|text|items|progress|click|type|settext|key|wait|gone|close|link "
                 "CAPTION [CONTROL] [TEXT|KEY|TIMEOUT_MS]\n"
                 "       windriver time CAPTION CONTROL NEXT [TIMEOUT_MS]\n");
    return 2;
}

HWND Control(HWND Window, const std::string& Spec) {
    if (Spec.size() > 1 && Spec[0] == '#') return FindControlById(Window, std::atoi(Spec.c_str() + 1));
    size_t Colon = Spec.rfind(':');
    if (Colon != std::string::npos && Colon + 1 < Spec.size() &&
        Spec.find_first_not_of("0123456789", Colon + 1) == std::string::npos)
        return FindControlByClass(Window, Spec.substr(0, Colon), std::atoi(Spec.c_str() + Colon + 1));
    return FindControl(Window, Spec);
}

// The window named by Caption: a caption, or "class:NAME".
HWND TopWindow(const std::string& Caption, DWORD Timeout) {
    if (Caption.rfind("class:", 0) != 0) return FindTopWindow(Caption, Timeout);
    const std::string Class = Caption.substr(6);
    HWND Found = nullptr;
    WaitUntil([&] {
        Found = FindWindowA(Class.c_str(), nullptr);
        return Found && IsWindowVisible(Found);
    }, Timeout);
    return Found && IsWindowVisible(Found) ? Found : nullptr;
}

// The title of a top-level window of another program as the system keeps
// it: asking it (WM_GETTEXT) would make that program answer at every poll.
std::string TitleOf(HWND W) {
    char Buf[512] = {};
    GetWindowTextA(W, Buf, sizeof Buf);
    return Buf;
}

struct TTitleSearch {
    const std::string& Title;
    HWND Found;
};

BOOL CALLBACK FindTitle(HWND W, LPARAM L) {
    auto* S = reinterpret_cast<TTitleSearch*>(L);
    if (!IsWindowVisible(W) || TitleOf(W) != S->Title) return TRUE;
    S->Found = W;
    return FALSE;
}

// Clicks the button, then waits for the window Next, once the clicked
// window shows Caption no more (it may show Next itself, or a box of the
// same caption may follow it); prints the time between. Polls every 2 ms
// and sends the program nothing while it waits.
int TimeStep(const std::string& Caption, const std::string& Button, const std::string& Next, DWORD Timeout) {
    HWND Window = TopWindow(Caption, 5000);
    HWND B = Window ? Control(Window, Button) : nullptr;
    if (!B) {
        std::fprintf(stderr, "windriver: no window \"%s\" with \"%s\"\n", Caption.c_str(), Button.c_str());
        return 1;
    }
    LARGE_INTEGER Frequency, Start, Now;
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Start);
    Click(B);
    const DWORD Began = GetTickCount();
    bool Left = false;
    for (;;) {
        if (!Left) Left = !IsWindow(Window) || !IsWindowVisible(Window) || TitleOf(Window) != Caption;
        if (Left) {
            TTitleSearch S{Next, nullptr};
            EnumWindows(FindTitle, reinterpret_cast<LPARAM>(&S));
            if (S.Found) break;
        }
        if (GetTickCount() - Began >= Timeout) {
            std::fprintf(stderr, "windriver: no window \"%s\" after \"%s\"\n", Next.c_str(), Button.c_str());
            return 1;
        }
        Sleep(2);
    }
    QueryPerformanceCounter(&Now);
    std::printf("%.1f\n", 1000.0 * static_cast<double>(Now.QuadPart - Start.QuadPart) /
                               static_cast<double>(Frequency.QuadPart));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string Cmd = argv[1], Caption = argv[2];
    if (Cmd == "link") {
        const LinkInfo L = ReadShellLink(Caption);
        if (!L.Ok) {
            std::fprintf(stderr, "windriver: cannot read the shortcut \"%s\"\n", Caption.c_str());
            return 1;
        }
        std::printf("%s\n%s\n%s\n", L.Target.c_str(), L.Arguments.c_str(), L.WorkingDir.c_str());
        return 0;
    }
    DWORD Timeout = 5000;
    if (Cmd == "time") {
        if (argc < 5) return Usage();
        if (argc > 5) Timeout = static_cast<DWORD>(std::strtoul(argv[5], nullptr, 10));
        return TimeStep(Caption, argv[3], argv[4], Timeout);
    }
    if ((Cmd == "find" || Cmd == "wait" || Cmd == "gone") && argc > 3)
        Timeout = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    if (Cmd == "gone") return WaitCaptionGone(Caption, Timeout) ? 0 : 1;
    HWND Window = TopWindow(Caption, Timeout);
    if (!Window) {
        std::fprintf(stderr, "windriver: no window \"%s\"\n", Caption.c_str());
        return 1;
    }
    if (Cmd == "find" || Cmd == "wait") {
        std::printf("%p\n", static_cast<void*>(Window));
        return 0;
    }
    if (Cmd == "close") {
        PostMessageA(Window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (Cmd == "list") {
        for (const auto& C : ListControls(Window))
            std::printf("%p %-16s %5d %c%c%c \"%s\"\n", static_cast<void*>(C.Handle), C.ClassName.c_str(),
                        C.Id, C.Enabled ? 'E' : '-', C.Visible ? 'V' : '-', C.Checked ? 'C' : '-',
                        C.Text.c_str());
        return 0;
    }
    if (Cmd == "key") {
        if (argc < 4) return Usage();
        bool Alt = false;
        UINT Vk = KeyFromName(argv[3], &Alt);
        if (!Vk) return Usage();
        PressKey(Window, Vk, Alt);
        Settle(Window);
        return 0;
    }
    if (argc < 4) return Usage();
    HWND C = Control(Window, argv[3]);
    if (!C) {
        std::fprintf(stderr, "windriver: no control \"%s\"\n", argv[3]);
        return 1;
    }
    if (Cmd == "text") {
        std::printf("%s\n", GetText(C).c_str());
    } else if (Cmd == "items") {
        for (const auto& I : GetListItems(C)) std::printf("%s\n", I.c_str());
    } else if (Cmd == "progress") {
        ProgressInfo P = GetProgress(C);
        std::printf("%d %d %d\n", P.Position, P.Min, P.Max);
    } else if (Cmd == "click") {
        Click(C);
        Settle(Window);
    } else if (Cmd == "type" || Cmd == "settext") {
        if (argc < 5) return Usage();
        if (Cmd == "type") TypeText(C, argv[4]);
        else SetText(C, argv[4]);
        Settle(Window);
    } else {
        return Usage();
    }
    return 0;
}
