#include "WinDriver.h"

#include <objbase.h>
#include <shlobj.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace windriver {
namespace {

// In milliseconds and for each message, not each function: GetText sends two and can take twice
// this, and a long list can take far more.
const UINT kSendTimeout = 2000;

// The cast to unsigned char is needed because tolower is undefined for the negative values a plain
// char takes above 0x7F.
std::string Lower(std::string S) {
    for (auto& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

// "&Next >" reads as "Next >"; "&&" stays one '&'.
std::string StripPrefixes(const std::string& S) {
    std::string R;
    for (size_t I = 0; I < S.size(); ++I) {
        // Steps onto the character after the "&", which is then copied whatever it is, so the
        // second of a pair survives. A lone "&" at the very end is dropped: "A&&B&" gives "A&B".
        if (S[I] == '&' && I + 1 < S.size()) ++I;
        else if (S[I] == '&') continue;
        R += S[I];
    }
    return R;
}

// Handles the calling thread's own waiting messages, so that windows it owns stay responsive while
// WaitUntil polls.
void Pump() {
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
}

// Question and answer of one EnumWindows pass, handed to TopProc through its LPARAM. A ProcessId
// of 0 admits windows of every process.
struct TopSearch {
    std::string Caption;
    DWORD ProcessId;
    bool Partial;
    HWND Found;
};

// Returning FALSE ends the enumeration, so the first match wins. The text is asked last because it
// needs messages to the window, while visibility and process are cheap to test. With Partial an
// empty Caption matches the first visible window that passes the process test.
BOOL CALLBACK TopProc(HWND W, LPARAM L) {
    auto* S = reinterpret_cast<TopSearch*>(L);
    if (!IsWindowVisible(W)) return TRUE;
    if (S->ProcessId) {
        DWORD Pid = 0;
        GetWindowThreadProcessId(W, &Pid);
        if (Pid != S->ProcessId) return TRUE;
    }
    std::string T = GetText(W);
    bool Match = S->Partial ? T.find(S->Caption) != std::string::npos : T == S->Caption;
    if (Match) {
        S->Found = W;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ChildProc(HWND W, LPARAM L) {
    reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
    return TRUE;
}

// Lists children at every depth, not only the direct ones. The null test matters: EnumChildWindows
// with a null parent would list the top-level windows of the desktop.
std::vector<HWND> Descendants(HWND Window) {
    std::vector<HWND> List;
    if (Window) EnumChildWindows(Window, ChildProc, reinterpret_cast<LPARAM>(&List));
    return List;
}

std::string ClassOf(HWND W) {
    char Buf[256] = {};
    GetClassNameA(W, Buf, sizeof Buf);
    return Buf;
}

bool IsButtonClass(HWND W) { return Lower(ClassOf(W)) == "button"; }

}  // namespace

// The condition is tested before the clock, so a TimeoutMs of 0 still tests it, and once more when
// time is up. The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10
// is 32 ms. The time a slow condition takes itself is not cut short.
bool WaitUntil(const std::function<bool()>& Condition, DWORD TimeoutMs) {
    DWORD Start = GetTickCount();
    for (;;) {
        if (Condition()) return true;
        if (GetTickCount() - Start >= TimeoutMs) return Condition();
        Pump();
        Sleep(20);
    }
}

// Answers null when no match appears in time. Captions must be equal, case included, unless
// Partial is set.
HWND FindTopWindow(const std::string& Caption, DWORD TimeoutMs, DWORD ProcessId, bool Partial) {
    TopSearch S{Caption, ProcessId, Partial, nullptr};
    WaitUntil([&] {
        S.Found = nullptr;
        EnumWindows(TopProc, reinterpret_cast<LPARAM>(&S));
        return S.Found != nullptr;
    }, TimeoutMs);
    return S.Found;
}

// A window that is merely hidden counts as gone, even though its handle is still valid.
bool WaitWindowGone(HWND Window, DWORD TimeoutMs) {
    return WaitUntil([&] { return !IsWindow(Window) || !IsWindowVisible(Window); }, TimeoutMs);
}

// Follows the caption rather than a handle: a new window with the same caption keeps the wait
// going, and a changed caption ends it.
bool WaitCaptionGone(const std::string& Caption, DWORD TimeoutMs, DWORD ProcessId) {
    return WaitUntil([&] {
        TopSearch S{Caption, ProcessId, false, nullptr};
        EnumWindows(TopProc, reinterpret_cast<LPARAM>(&S));
        return S.Found == nullptr;
    }, TimeoutMs);
}

ControlInfo Describe(HWND W) {
    ControlInfo I;
    I.Handle = W;
    I.Parent = GetParent(W);
    I.ClassName = ClassOf(W);
    I.Text = GetText(W);
    I.Id = GetDlgCtrlID(W);
    I.Enabled = IsWindowEnabled(W) != FALSE;
    I.Visible = IsWindowVisible(W) != FALSE;
    // BM_GETCHECK has a meaning only for buttons, so other classes report unchecked without being
    // asked.
    I.Checked = IsButtonClass(W) && IsChecked(W);
    return I;
}

std::vector<ControlInfo> ListControls(HWND Window) {
    std::vector<ControlInfo> R;
    for (HWND W : Descendants(Window)) R.push_back(Describe(W));
    return R;
}

// The controls are listed anew in each round, so one created during the wait is found. An empty
// ClassName admits every class, and the text may be given with or without its "&" marks. Hidden
// and disabled controls match too; null means the time ran out.
HWND FindControl(HWND Window, const std::string& Text, const std::string& ClassName,
                 DWORD TimeoutMs) {
    HWND Found = nullptr;
    std::string WantClass = Lower(ClassName);
    WaitUntil([&] {
        for (HWND W : Descendants(Window)) {
            if (!WantClass.empty() && Lower(ClassOf(W)) != WantClass) continue;
            std::string T = GetText(W);
            if (T == Text || StripPrefixes(T) == Text) {
                Found = W;
                return true;
            }
        }
        return false;
    }, TimeoutMs);
    return Found;
}

HWND FindControlByClass(HWND Window, const std::string& ClassName, int Index) {
    std::string Want = Lower(ClassName);
    // Index counts from 0 and goes down only at a control of the wanted class, because && skips
    // the decrement otherwise. With Index 1 the first match compares 1 and the second compares 0
    // and is returned.
    for (HWND W : Descendants(Window))
        if (Lower(ClassOf(W)) == Want && Index-- == 0) return W;
    return nullptr;
}

// One pass without waiting. Nested controls are searched too, and the first wins where several
// share an id.
HWND FindControlById(HWND Window, int Id) {
    for (HWND W : Descendants(Window))
        if (GetDlgCtrlID(W) == Id) return W;
    return nullptr;
}

// Sends the messages itself because GetWindowText does not fetch the text of a control in another
// process. An empty answer can mean an empty text or a failed send.
std::string GetText(HWND W) {
    DWORD_PTR Len = 0;
    if (!SendMessageTimeoutA(W, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &Len))
        return {};
    std::string Buf(Len + 1, '\0');
    DWORD_PTR Got = 0;
    if (!SendMessageTimeoutA(W, WM_GETTEXT, Buf.size(), reinterpret_cast<LPARAM>(Buf.data()),
                             SMTO_ABORTIFHUNG, kSendTimeout, &Got))
        return {};
    // The text can change between the two messages and the announced length may be too large, so
    // the smaller number counts. For "Hello" the buffer has 6 bytes, the last for the terminator,
    // and 5 remain.
    Buf.resize(std::min<size_t>(Got, Len));
    return Buf;
}

bool IsEnabled(HWND W) { return IsWindowEnabled(W) != FALSE; }
bool IsVisible(HWND W) { return IsWindowVisible(W) != FALSE; }

// The third state of a three-state box counts as not checked.
bool IsChecked(HWND W) {
    DWORD_PTR R = 0;
    SendMessageTimeoutA(W, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &R);
    return R == BST_CHECKED;
}

// The tabs of a tab control: their texts live in the other process, so the
// item and its text buffer are put there and read back.
std::vector<std::string> GetTabItems(HWND W) {
    std::vector<std::string> Items;
    DWORD_PTR Count = 0;
    if (!SendMessageTimeoutA(W, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &Count)) return Items;
    DWORD Pid = 0;
    GetWindowThreadProcessId(W, &Pid);
    HANDLE P = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Pid);
    if (!P) return Items;
    const int TextSize = 512;
    // One block in the other process holds the TCITEMA and, right behind it, the text buffer. The
    // control reads the structure by its own layout, so both processes need the same pointer size.
    auto* Remote = static_cast<char*>(
        VirtualAllocEx(P, nullptr, sizeof(TCITEMA) + TextSize, MEM_COMMIT, PAGE_READWRITE));
    if (Remote) {
        for (DWORD_PTR I = 0; I < Count; ++I) {
            TCITEMA Item{};
            Item.mask = TCIF_TEXT;
            // An address in the other process: it must not be dereferenced here.
            Item.pszText = Remote + sizeof(TCITEMA);
            Item.cchTextMax = TextSize;
            char Text[TextSize] = {};
            DWORD_PTR R = 0;
            // The order matters: the single zero byte clears the previous tab's text before the
            // control is asked. Reading one byte less than the buffer keeps the local text
            // terminated. A failed tab still adds an empty item, so positions in the result match
            // tab indexes.
            if (WriteProcessMemory(P, Remote, &Item, sizeof Item, nullptr) &&
                WriteProcessMemory(P, Remote + sizeof(TCITEMA), Text, 1, nullptr) &&
                SendMessageTimeoutA(W, TCM_GETITEMA, I, reinterpret_cast<LPARAM>(Remote), SMTO_ABORTIFHUNG,
                                    kSendTimeout, &R) &&
                ReadProcessMemory(P, Remote + sizeof(TCITEMA), Text, TextSize - 1, nullptr))
                Items.push_back(Text);
            else
                Items.push_back({});
        }
        VirtualFreeEx(P, Remote, 0, MEM_RELEASE);
    }
    CloseHandle(P);
    return Items;
}

std::vector<std::string> GetListItems(HWND W) {
    if (Lower(ClassOf(W)) == "systabcontrol32") return GetTabItems(W);
    // Part of the name is enough, so "ComboBoxEx32" counts as well; whatever is neither a tab
    // control nor a combo is asked as a list box.
    bool Combo = Lower(ClassOf(W)).find("combo") != std::string::npos;
    UINT CountMsg = Combo ? CB_GETCOUNT : LB_GETCOUNT;
    UINT LenMsg = Combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    UINT TextMsg = Combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::vector<std::string> Items;
    DWORD_PTR Count = 0;
    if (!SendMessageTimeoutA(W, CountMsg, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &Count)) return Items;
    // The controls report an error as -1, which would be an enormous count when read as unsigned.
    if (static_cast<LONG_PTR>(Count) < 0) return Items;
    for (DWORD_PTR I = 0; I < Count; ++I) {
        // Asked in UTF-16 and converted here: the ANSI form of these
        // messages does not come back converted between processes.
        DWORD_PTR Len = 0;
        SendMessageTimeoutW(W, LenMsg, I, 0, SMTO_ABORTIFHUNG, kSendTimeout, &Len);
        if (static_cast<LONG_PTR>(Len) < 0) Len = 0;
        std::wstring Buf(Len + 1, L'\0');
        DWORD_PTR Got = 0;
        SendMessageTimeoutW(W, TextMsg, I, reinterpret_cast<LPARAM>(Buf.data()), SMTO_ABORTIFHUNG,
                            kSendTimeout, &Got);
        if (static_cast<LONG_PTR>(Got) < 0) Got = 0;
        Buf.resize(std::min<size_t>(Got, Len));
        // Two bytes for each UTF-16 unit are enough for a double-byte code page. An empty item
        // converts to length 0 and is still added, which keeps the indexes aligned.
        std::string A(Buf.size() * 2 + 1, '\0');
        int N = WideCharToMultiByte(CP_ACP, 0, Buf.data(), static_cast<int>(Buf.size()), A.data(),
                                    static_cast<int>(A.size()), nullptr, nullptr);
        A.resize(N > 0 ? N : 0);
        Items.push_back(A);
    }
    return Items;
}

// Answers -1 when nothing is selected; the signed cast brings that back from the unsigned result.
int GetListIndex(HWND W) {
    std::string Class = Lower(ClassOf(W));
    UINT Msg = Class == "systabcontrol32" ? TCM_GETCURSEL
               : Class.find("combo") != std::string::npos ? CB_GETCURSEL : LB_GETCURSEL;
    DWORD_PTR R = 0;
    SendMessageTimeoutA(W, Msg, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &R);
    return static_cast<int>(static_cast<LONG_PTR>(R));
}

void SelectListIndex(HWND W, int Index) {
    bool Combo = Lower(ClassOf(W)).find("combo") != std::string::npos;
    DWORD_PTR R = 0;
    SendMessageTimeoutA(W, Combo ? CB_SETCURSEL : LB_SETCURSEL, Index, 0, SMTO_ABORTIFHUNG,
                        kSendTimeout, &R);
    // A selection set by message tells nobody; a user's click tells the owner.
    int Code = Combo ? CBN_SELCHANGE : LBN_SELCHANGE;
    // Posted, so an owner that opens a dialog in response does not hold up the caller. The id goes
    // in the low word and the code in the high word: id 5 with code 1 gives 0x00010005.
    PostMessageA(GetParent(W), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(W), Code),
                 reinterpret_cast<LPARAM>(W));
}

// Three separate questions, so the position may move on between them. A field whose question fails
// keeps the value ProgressInfo gave it.
ProgressInfo GetProgress(HWND W) {
    ProgressInfo I;
    DWORD_PTR R = 0;
    if (SendMessageTimeoutA(W, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &R)) I.Position = static_cast<int>(R);
    if (SendMessageTimeoutA(W, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, kSendTimeout, &R)) I.Min = static_cast<int>(R);
    if (SendMessageTimeoutA(W, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, kSendTimeout, &R)) I.Max = static_cast<int>(R);
    return I;
}

// Posted because a handler that opens a modal dialog would keep a sent click from returning until
// that dialog closes.
void Click(HWND Button) { PostMessageA(Button, BM_CLICK, 0, 0); }

void SetText(HWND Edit, const std::string& Text) {
    DWORD_PTR R = 0;
    SendMessageTimeoutA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()),
                        SMTO_ABORTIFHUNG, kSendTimeout, &R);
}

void TypeText(HWND Edit, const std::string& Text) {
    DWORD_PTR R = 0;
    // A start of -1 drops the selection, then a position past any text puts the caret at the end.
    // The characters are therefore appended and replace nothing. The loop's unsigned char keeps a
    // byte such as 0xE9 from being sign-extended in the message.
    SendMessageTimeoutA(Edit, EM_SETSEL, static_cast<WPARAM>(-1), -1, SMTO_ABORTIFHUNG,
                        kSendTimeout, &R);
    SendMessageTimeoutA(Edit, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF, SMTO_ABORTIFHUNG, kSendTimeout, &R);
    for (unsigned char C : Text) PostMessageA(Edit, WM_CHAR, C, 1);
}

// GetFocus sees only the calling thread's focus, so the thread that owns Window is asked instead.
// Null means that thread has no focused window.
HWND FocusedWindow(HWND Window) {
    GUITHREADINFO Info{};
    Info.cbSize = sizeof Info;
    DWORD Thread = GetWindowThreadProcessId(Window, nullptr);
    if (GetGUIThreadInfo(Thread, &Info) && Info.hwndFocus) return Info.hwndFocus;
    return nullptr;
}

bool WaitForFocus(HWND Window, HWND Want, DWORD TimeoutMs) {
    HWND Root = GetAncestor(Window, GA_ROOT);
    // Set back by more than the 200 ms interval so that the first round may ask for the foreground
    // at once.
    DWORD Last = GetTickCount() - 1000;
    return WaitUntil([&] {
        if (FocusedWindow(Window) == Want) return true;
        // Not too often: another test doing the same gets its turn as well.
        if (Root && GetForegroundWindow() != Root && GetTickCount() - Last >= 200) {
            // This only brings the top-level window forward; which control then gets the focus is
            // up to that window, and the next round tests it.
            SetForegroundWindow(Root);
            Last = GetTickCount();
        }
        return false;
    }, TimeoutMs);
}

void PressKey(HWND Window, UINT Vk, bool Alt) {
    HWND Target = FocusedWindow(Window);
    if (!Target) Target = Window;
    const LPARAM Up = (1u << 30) | (1u << 31);   // the key was down and goes up
    const LPARAM Context = 1u << 29;             // Alt is held
    auto Data = [](UINT Key) { return static_cast<LPARAM>(1 | (MapVirtualKeyA(Key, 0) << 16)); };
    if (!Alt) {
        PostMessageA(Target, WM_KEYDOWN, Vk, Data(Vk));
        PostMessageA(Target, WM_KEYUP, Vk, Data(Vk) | Up);
        return;
    }
    PostMessageA(Target, WM_SYSKEYDOWN, VK_MENU, Data(VK_MENU) | Context);
    PostMessageA(Target, WM_SYSKEYDOWN, Vk, Data(Vk) | Context);
    PostMessageA(Target, WM_SYSKEYUP, Vk, Data(Vk) | Context | Up);
    PostMessageA(Target, WM_KEYUP, VK_MENU, Data(VK_MENU) | Up);
}

// The empty message is answered only when the window's thread handles messages again, then the
// process is waited on for idle input. Each of the two waits may use the full TimeoutMs. A process
// that cannot be opened counts as settled after the first.
bool Settle(HWND Window, DWORD TimeoutMs) {
    DWORD Pid = 0;
    GetWindowThreadProcessId(Window, &Pid);
    DWORD_PTR R = 0;
    if (!SendMessageTimeoutA(Window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, TimeoutMs, &R)) return false;
    HANDLE P = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, Pid);
    bool Ok = true;
    if (P) {
        Ok = WaitForInputIdle(P, TimeoutMs) == 0;
        CloseHandle(P);
    }
    Sleep(30);
    return Ok;
}

bool SetWindowsLeftToWine(const std::string& ExeName, bool On) {
    std::string App = "Software\\Wine\\AppDefaults\\" + ExeName;
    std::string Key = App + "\\X11 Driver";
    if (!On) {
        // The inner key goes first because a key that still has subkeys is not deleted; App
        // therefore stays when it holds other settings. Switching off answers true even when there
        // was nothing to delete.
        RegDeleteKeyA(HKEY_CURRENT_USER, Key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, App.c_str());
        return true;
    }
    HKEY K;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &K, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool Ok = RegSetValueExA(K, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2) == ERROR_SUCCESS;
    RegCloseKey(K);
    return Ok;
}

LinkInfo ReadShellLink(const std::string& LnkFile) {
    LinkInfo L;
    // Only a successful CoInitialize is paired with CoUninitialize. It fails when the thread
    // already uses COM in another mode, and the link can still be read then.
    const bool Init = SUCCEEDED(CoInitialize(nullptr));
    IShellLinkA* Link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&Link)))) {
        IPersistFile* File = nullptr;
        if (SUCCEEDED(Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File)))) {
            wchar_t W[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, LnkFile.c_str(), -1, W, MAX_PATH);
            if (SUCCEEDED(File->Load(W, STGM_READ))) {
                char Buf[MAX_PATH * 2] = "";
                WIN32_FIND_DATAA D;
                // The raw path keeps environment variables unexpanded, as the link stores them.
                if (SUCCEEDED(Link->GetPath(Buf, sizeof Buf, &D, SLGP_RAWPATH))) L.Target = Buf;
                Buf[0] = 0;
                if (SUCCEEDED(Link->GetArguments(Buf, sizeof Buf))) L.Arguments = Buf;
                Buf[0] = 0;
                if (SUCCEEDED(Link->GetWorkingDirectory(Buf, sizeof Buf))) L.WorkingDir = Buf;
                // Says that the link file was loaded; a single field may still be empty.
                L.Ok = true;
            }
            File->Release();
        }
        Link->Release();
    }
    if (Init) CoUninitialize();
    return L;
}

UINT KeyFromName(const std::string& Name, bool* Alt) {
    if (Alt) *Alt = false;
    if (Lower(Name).rfind("alt+", 0) == 0) {
        if (!Alt) return 0;
        UINT Vk = KeyFromName(Name.substr(4));
        *Alt = Vk != 0;
        return Vk;
    }
    static const struct { const char* N; UINT Vk; } Table[] = {
        {"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE},
        {"tab", VK_TAB}, {"space", VK_SPACE}, {"back", VK_BACK}, {"backspace", VK_BACK},
        {"delete", VK_DELETE}, {"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP},
        {"down", VK_DOWN}, {"home", VK_HOME}, {"end", VK_END},
    };
    std::string L = Lower(Name);
    for (auto& E : Table)
        if (L == E.N) return E.Vk;
    if (L.size() >= 2 && L[0] == 'f' && std::isdigit(static_cast<unsigned char>(L[1]))) {
        int N = std::atoi(L.c_str() + 1);
        if (N >= 1 && N <= 12) return VK_F1 + N - 1;
    }
    if (L.size() == 1 && std::isalnum(static_cast<unsigned char>(L[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(L[0])));
    return 0;
}

}  // namespace windriver
