#include "e2e_support.h"

#include "WinDriver.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace e2e {

std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.find_last_of('\\')); }

// Only a rooted path gets the drive: "/tmp/a" becomes "Z:\tmp\a", while "C:/a" becomes "C:\a" and
// an empty string stays empty.
std::string WinPath(const std::string& Unix) {
    std::string P = Unix;
    for (char& C : P)
        if (C == '/') C = '\\';
    if (!P.empty() && P[0] == '\\') P = "Z:" + P;
    return P;
}

std::string Env(const char* Name) {
    const char* V = std::getenv(Name);
    // A std::string must not be built from a null pointer, which getenv returns for an unset
    // variable.
    return V ? V : "";
}

// A file that cannot be opened gives an empty string, just as an empty file does; use FileExists
// where the difference matters.
std::string Bytes(const std::string& File) {
    std::ifstream In(File.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

bool WriteBytes(const std::string& File, const std::string& Data) {
    std::ofstream Out(File.c_str(), std::ios::binary | std::ios::trunc);
    Out << Data;
    return bool(Out);
}

bool FileExists(const std::string& Path) {
    DWORD A = GetFileAttributesA(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& Path) {
    DWORD A = GetFileAttributesA(Path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
// Calls Fn(name, is-folder) for each direct entry of Dir, and not at all when Dir cannot be
// listed. "." and ".." are left out because the recursive callers would otherwise walk into the
// same folder again or up into its parent.
template <class F>
void EachEntry(const std::string& Dir, F Fn) {
    WIN32_FIND_DATAA D;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &D);
    if (H == INVALID_HANDLE_VALUE) return;
    do {
        const std::string N = D.cFileName;
        if (N != "." && N != "..") Fn(N, (D.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(H, &D));
    // The search handle has to be closed before RemoveTree removes Dir itself, since an open one
    // can keep the folder in place.
    FindClose(H);
}
}  // namespace

std::set<std::string> FilesUnder(const std::string& Dir) {
    std::set<std::string> Out;
    EachEntry(Dir, [&](const std::string& N, bool IsDir) {
        if (!IsDir) {
            Out.insert(N);
            return;
        }
        for (const std::string& S : FilesUnder(Dir + "\\" + N)) Out.insert(N + "\\" + S);
    });
    return Out;
}

std::set<std::string> FoldersOf(const std::string& Dir) {
    std::set<std::string> Out;
    EachEntry(Dir, [&](const std::string& N, bool IsDir) {
        if (IsDir) Out.insert(N);
    });
    return Out;
}

// Works depth first, because RemoveDirectoryA takes only an empty folder. A missing Dir does
// nothing.
void RemoveTree(const std::string& Dir) {
    EachEntry(Dir, [&](const std::string& N, bool IsDir) {
        const std::string P = Dir + "\\" + N;
        if (IsDir) {
            RemoveTree(P);
        } else {
            // DeleteFileA refuses a read-only file, so the attributes are reset first.
            SetFileAttributesA(P.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(P.c_str());
        }
    });
    RemoveDirectoryA(Dir.c_str());
}

std::string TempFolder() {
    char T[MAX_PATH];
    GetTempPathA(MAX_PATH, T);
    std::string P = T;
    if (!P.empty() && P.back() == '\\') P.pop_back();
    return P;
}

namespace {
std::string Folder(int Csidl) {
    // Starts empty so that a failed lookup returns "". The TRUE below asks for the folder to be
    // created if it does not exist.
    char P[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, P, Csidl, TRUE);
    return P;
}
}  // namespace

std::string ProgramsMenu() { return Folder(CSIDL_PROGRAMS); }
std::string ProgramFiles() { return Folder(CSIDL_PROGRAM_FILES); }

// Gives nullopt for a missing key or value, for a type that is not a string, and for data over
// 4095 bytes. REG_EXPAND_SZ text comes back with its %variables% unexpanded.
std::optional<std::string> RegString(HKEY Root, const std::string& Key, const std::string& Name) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return std::nullopt;
    char Buf[4096];
    // One byte is held back for the terminator set below, as registry strings may be stored
    // without one.
    DWORD Type = 0, Size = sizeof Buf - 1;
    LONG R = RegQueryValueExA(K, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Buf), &Size);
    RegCloseKey(K);
    if (R != ERROR_SUCCESS || (Type != REG_SZ && Type != REG_EXPAND_SZ)) return std::nullopt;
    Buf[Size] = 0;
    return std::string(Buf);
}

std::map<std::string, std::string> RegValues(HKEY Root, const std::string& Key) {
    std::map<std::string, std::string> Out;
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return Out;
    for (DWORD I = 0;; ++I) {
        char Name[1024], Data[4096];
        // Both lengths are in-out parameters that the call overwrites with the actual sizes, so
        // they are set anew on each round.
        DWORD NameLen = sizeof Name, DataLen = sizeof Data - 1, Type = 0;
        if (RegEnumValueA(K, I, Name, &NameLen, nullptr, &Type, reinterpret_cast<BYTE*>(Data), &DataLen) !=
            ERROR_SUCCESS)
            break;
        if (Type == REG_SZ || Type == REG_EXPAND_SZ) {
            Data[DataLen] = 0;
            Out[Name] = Data;
        } else if (Type == REG_DWORD && DataLen == 4) {
            Out[Name] = std::to_string(*reinterpret_cast<DWORD*>(Data));
        } else {
            // Other types show only their size, so 12 bytes of REG_BINARY read as "<12 bytes>".
            Out[Name] = "<" + std::to_string(DataLen) + " bytes>";
        }
    }
    RegCloseKey(K);
    return Out;
}

std::vector<std::string> SubKeys(HKEY Root, const std::string& Key) {
    std::vector<std::string> Out;
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return Out;
    for (DWORD I = 0;; ++I) {
        char Name[512];
        DWORD Len = sizeof Name;
        if (RegEnumKeyExA(K, I, Name, &Len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Out.push_back(Name);
    }
    RegCloseKey(K);
    return Out;
}

bool KeyExists(HKEY Root, const std::string& Key) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
    RegCloseKey(K);
    return true;
}

void DeleteKeyTree(HKEY Root, const std::string& Key) { SHDeleteKeyA(Root, Key.c_str()); }

void DeleteValue(HKEY Root, const std::string& Key, const std::string& Name) {
    HKEY K;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_SET_VALUE, &K) != ERROR_SUCCESS) return;
    RegDeleteValueA(K, Name.c_str());
    RegCloseKey(K);
}

std::vector<ProcInfo> Processes() {
    std::vector<ProcInfo> Out;
    HANDLE S = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (S == INVALID_HANDLE_VALUE) return Out;
    PROCESSENTRY32 E{};
    // Process32First fails unless dwSize is set beforehand.
    E.dwSize = sizeof E;
    for (BOOL More = Process32First(S, &E); More; More = Process32Next(S, &E))
        Out.push_back({E.th32ProcessID, E.th32ParentProcessID, E.szExeFile});
    CloseHandle(S);
    return Out;
}

HANDLE Start(const std::string& CommandLine, const std::string& Dir, DWORD* Pid) {
    STARTUPINFOA SI{};
    SI.cb = sizeof SI;
    PROCESS_INFORMATION PI{};
    // CreateProcessA takes a non-const command line, hence the copy.
    std::string Cmd = CommandLine;
    if (!CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, Dir.empty() ? nullptr : Dir.c_str(),
                        &SI, &PI))
        return nullptr;
    // Only the process handle goes to the caller, who must close it.
    CloseHandle(PI.hThread);
    if (Pid) *Pid = PI.dwProcessId;
    return PI.hProcess;
}

long WaitExit(HANDLE Process, DWORD TimeoutMs) {
    if (!Process || WaitForSingleObject(Process, TimeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD Code = 0;
    GetExitCodeProcess(Process, &Code);
    return static_cast<long>(Code);
}

void EndProcesses(const std::vector<std::string>& Names) {
    for (const ProcInfo& P : Processes()) {
        bool Match = false;
        for (const std::string& N : Names) Match = Match || _stricmp(P.Exe.c_str(), N.c_str()) == 0;
        // The test program itself is spared even if its name is listed.
        if (!Match || P.Pid == GetCurrentProcessId()) continue;
        if (HANDLE H = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, P.Pid)) {
            TerminateProcess(H, 99);
            // Termination completes asynchronously; the bounded wait lets the process release its
            // files before the caller deletes them.
            WaitForSingleObject(H, 5000);
            CloseHandle(H);
        }
    }
}

BoxWatcher::BoxWatcher(DWORD Pid, int Answer) : FPid(Pid), FAnswer(Answer) {
    // Started in the body, when all members that Run uses are already initialised.
    FThread = std::thread([this] { Run(); });
}

BoxWatcher::~BoxWatcher() {
    // Must precede the join, since Run loops until it sees the flag.
    FStop = true;
    FThread.join();
}

std::vector<std::string> BoxWatcher::Texts() {
    std::lock_guard<std::mutex> L(FLock);
    return FTexts;
}

bool BoxWatcher::WaitFor(size_t Count, DWORD TimeoutMs) {
    const DWORD Start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0.
    while (GetTickCount() - Start < TimeoutMs) {
        {
            std::lock_guard<std::mutex> L(FLock);
            if (FTexts.size() >= Count) return true;
        }
        Sleep(20);
    }
    // One last look after the deadline, so a TimeoutMs of 0 still tests the count once.
    std::lock_guard<std::mutex> L(FLock);
    return FTexts.size() >= Count;
}

namespace {
struct TBoxSearch {
    DWORD Pid;
    const std::set<HWND>* Seen;
    HWND Found;
};

// Called by EnumWindows for each top-level window; FALSE ends the enumeration at the first match,
// which is left in Found. Windows of the test's own process never match.
BOOL CALLBACK FindBox(HWND W, LPARAM P) {
    auto* S = reinterpret_cast<TBoxSearch*>(P);
    DWORD Pid = 0;
    GetWindowThreadProcessId(W, &Pid);
    char Class[32] = {};
    GetClassNameA(W, Class, sizeof Class);
    // a message box holds its text in the static control 0xFFFF
    if ((S->Pid == 0 || Pid == S->Pid) && Pid != GetCurrentProcessId() && IsWindowVisible(W) &&
        !strcmp(Class, "#32770") && GetDlgItem(W, 0xFFFF) && !S->Seen->count(W)) {
        S->Found = W;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

void BoxWatcher::Run() {
    while (!FStop) {
        TBoxSearch S{FPid, &FSeen, nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&S));
        if (!S.Found) {
            Sleep(20);
            continue;
        }
        char Text[4096] = {};
        GetDlgItemTextA(S.Found, 0xFFFF, Text, sizeof Text);
        {
            // Text and handle are recorded before the answer goes out, so the text is already
            // there when the watched program continues. FSeen keeps a box that is slow to close
            // from being answered twice.
            std::lock_guard<std::mutex> L(FLock);
            FTexts.push_back(Text);
            FSeen.insert(S.Found);
        }
        // the answer: the wanted button when the box has it, else its first
        int Answer = GetDlgItem(S.Found, FAnswer) ? FAnswer : IDOK;
        if (!GetDlgItem(S.Found, Answer)) Answer = IDCANCEL;
        // Posted rather than sent, so this thread does not block while the box handles the click.
        PostMessageA(S.Found, WM_COMMAND, MAKEWPARAM(Answer, BN_CLICKED), 0);
        // Gives the box up to 200 x 10 ms, about 2 s, to disappear before the next search.
        for (int I = 0; I < 200 && IsWindow(S.Found) && IsWindowVisible(S.Found); ++I) Sleep(10);
    }
}

void RemoveKitTraces() {
    const std::string RunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    for (HKEY Root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const auto& [N, V] : RegValues(Root, RunOnce))
            if (N.rfind("Harnwell", 0) == 0) DeleteValue(Root, RunOnce, N);
    for (const std::string& F : FoldersOf(TempFolder()))
        if (F.rfind("hsetup", 0) == 0) RemoveTree(TempFolder() + "\\" + F);
}

std::string UpperCase(std::string S) {
    // toupper is undefined for negative values, which a plain char above 0x7F can have.
    for (char& C : S) C = static_cast<char>(toupper(static_cast<unsigned char>(C)));
    return S;
}

void EndStarted(std::vector<HANDLE>& Started) {
    for (HANDLE H : Started) {
        // A zero timeout only polls: WAIT_TIMEOUT means the process still runs.
        if (WaitForSingleObject(H, 0) == WAIT_TIMEOUT) TerminateProcess(H, 99);
        WaitForSingleObject(H, 5000);
        CloseHandle(H);
    }
    // Keeps a second call from closing the same handles again.
    Started.clear();
}

HANDLE OpenToWatch(DWORD Pid) {
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, Pid);
}

DWORD FindChild(DWORD Parent, const char* Exe, DWORD TimeoutMs) {
    DWORD Pid = 0;
    windriver::WaitUntil([&] {
        // Takes a new snapshot on each poll, since a child started later is missing from an older
        // one.
        for (const ProcInfo& P : Processes())
            if (P.Parent == Parent && _stricmp(P.Exe.c_str(), Exe) == 0) Pid = P.Pid;
        return Pid != 0;
    }, TimeoutMs);
    return Pid;
}

HWND WaitForWindowOrBox(const char* Caption, DWORD Pid, BoxWatcher& Boxes, DWORD TimeoutMs) {
    HWND W = nullptr;
    windriver::WaitUntil([&] {
        W = windriver::FindTopWindow(Caption, 0, Pid);
        return W != nullptr || !Boxes.Texts().empty();
    }, TimeoutMs);
    return W;
}

bool PressButton(HWND W, const char* Button) {
    HWND B = windriver::FindControl(W, Button, "Button", 5000);
    if (!B || !IsWindowEnabled(B)) return false;
    windriver::Click(B);
    return true;
}

std::string Join(const std::vector<std::string>& Lines) {
    std::string S;
    // Brackets keep empty texts visible: "a" and "" give "[a] [] ".
    for (const std::string& L : Lines) S += "[" + L + "] ";
    return S;
}

}  // namespace e2e
