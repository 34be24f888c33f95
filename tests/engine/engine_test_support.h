// Helpers of the engine's record, build and floppy tests: the install
// component loaded on a form with a given command line, and a watcher that
// answers the message boxes that the program shows.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>
#include "Forms.h"
#include "StoredForm.h"
#include "cmp_TInstall.h"
#include "exceptions_Harnwell.h"
#include "../tree_support.h"

namespace enginetest {

// The message of the E that Fn raises; any other exception of the kit is
// named as of the wrong class.
template <class E, class F>
String MessageOf(F Fn) {
    static_assert(std::is_base_of_v<Exception, E>);
    try {
        Fn();
    } catch (Exception& X) {
        if constexpr (std::is_same_v<E, Exception>) {
            return X.Message;
        } else {
            if (dynamic_cast<E*>(&X)) return X.Message;
            return "wrong class: " + X.Message;
        }
    }
    return "no exception";
}

inline void DropQuit() {
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

inline bool QuitPending() {
    MSG Msg;
    return PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

inline String SpecifierObjects() {
    String S;
    for (int I = 0; I < PathSpecifierClassList->GetCount(); ++I) {
        TCustomPathSpecifier* P = PathSpecifierClassList->Items(I)->Create(nullptr);
        S += "  object " + P->DefaultName + ": " + P->ClassName() + "\n  end\n";
        P->Free();
    }
    return S;
}

// The launcher tests' probe program as Windows names it.
inline String Probe() {
    String P = LAUNCH_PROBE;
    if (!P.empty() && P[0] == '/') P = "Z:" + P;
    for (char& C : P)
        if (C == '/') C = '\\';
    return P;
}

inline String TempDir(const String& Name) {
    char T[MAX_PATH];
    GetTempPathA(MAX_PATH, T);
    return String(T) + Name;
}

inline std::string Bytes(const String& File) {
    std::ifstream In(File.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

inline void Write(const String& File, const std::string& Data) {
    std::ofstream(File.c_str(), std::ios::binary) << Data;
}

using testtree::RemoveTree;

// Answers every message box of this process while it lives: the texts are
// kept in order, and each box gets the next answer of the list (IDOK once
// the list is used up).
class BoxAnswerer {
public:
    // Before, when given, sees each box's text before it is answered.
    explicit BoxAnswerer(std::vector<int> Answers = {}, std::function<void(const String&)> Before = nullptr)
        : FAnswers(std::move(Answers)), FBefore(std::move(Before)) {
        FThread = std::thread([this] { Run(); });
    }
    ~BoxAnswerer() {
        FStop = true;
        FThread.join();
    }
    std::vector<String> Texts() {
        std::lock_guard<std::mutex> L(FLock);
        return FTexts;
    }

private:
    static BOOL CALLBACK Find(HWND W, LPARAM P) {
        DWORD Pid = 0;
        GetWindowThreadProcessId(W, &Pid);
        char Class[32] = {};
        GetClassNameA(W, Class, sizeof Class);
        if (Pid == GetCurrentProcessId() && IsWindowVisible(W) && !strcmp(Class, "#32770")) {
            *reinterpret_cast<HWND*>(P) = W;
            return FALSE;
        }
        return TRUE;
    }
    void Run() {
        while (!FStop) {
            HWND Box = nullptr;
            EnumWindows(Find, reinterpret_cast<LPARAM>(&Box));
            if (!Box) {
                Sleep(20);
                continue;
            }
            char Text[2048] = {};
            GetDlgItemTextA(Box, 0xFFFF, Text, sizeof Text);
            if (FBefore) FBefore(Text);
            int Answer = IDOK;
            {
                std::lock_guard<std::mutex> L(FLock);
                FTexts.push_back(Text);
                if (FNext < FAnswers.size()) Answer = FAnswers[FNext++];
            }
            PostMessageA(Box, WM_COMMAND, MAKEWPARAM(Answer, BN_CLICKED), 0);
            for (int I = 0; I < 200 && IsWindow(Box) && IsWindowVisible(Box); ++I) Sleep(10);
        }
    }
    std::vector<int> FAnswers;
    std::function<void(const String&)> FBefore;
    size_t FNext = 0;
    std::vector<String> FTexts;
    std::mutex FLock;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A form that holds the specifiers and one install, read with the command
// line of the test.
struct InstallOnForm : ::testing::Test {
    void SetUp() override {
        DropQuit();
        Form = New<TForm>(Application);
        Form->SetName("EngineTestForm");
        CommandLine = "setup.exe";
        InstallCommandLineSource = [this] { return CommandLine; };
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        InstallCommandLineSource = [] { return String(GetCommandLineA()); };
        DropQuit();
    }
    void Renew() {
        if (Form) Form->Free();
        Form = New<TForm>(Application);
        Form->SetName("EngineTestForm");
    }
    // Class: the install's class, TInstall or a test's descendant of it.
    void Load(const String& Settings = "", const String& Extra = "", const String& Class = "TInstall") {
        ReadRootComponent(Form, "object EngineTestForm: TForm\n" + SpecifierObjects() + "  object Install1: " + Class +
                                    "\n" + Settings + "  end\n" + Extra + "end\n");
    }
    TInstall* Install() { return dynamic_cast<TInstall*>(Form->FindComponent("Install1")); }
    TForm* Form = nullptr;
    String CommandLine;
};

}  // namespace enginetest
