// Helpers of the end-to-end tests: the distributables that the build wrote,
// the setup started from its own folder as a user starts it, its processes
// found and ended, message boxes watched, and the results read from outside
// the program (files, registry values, shortcut targets).
#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// A Unix path as Windows names it on drive Z:.
std::string WinPath(const std::string& Unix);
// An environment variable that the test wrapper sets ("" when missing).
std::string Env(const char* Name);
// S in capitals, for paths and names that Windows compares without case.
std::string UpperCase(std::string S);

// A shortcut of a main link group: its file, what it starts (below the
// destination) and whether it is given the product's name.
struct Shortcut {
    const char* Link;
    const char* Target;   // below the destination
    bool ProductArgument;
};

// --- files ----------------------------------------------------------------
std::string Bytes(const std::string& File);
bool WriteBytes(const std::string& File, const std::string& Data);
bool FileExists(const std::string& Path);
bool DirExists(const std::string& Path);
// The folder of a path (all before its last backslash).
std::string FolderOf(const std::string& Path);
// Every file under Dir, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& Dir);
void RemoveTree(const std::string& Dir);
// The sub-folders of Dir.
std::set<std::string> FoldersOf(const std::string& Dir);
// The user's temporary folder, without trailing backslash.
std::string TempFolder();
std::string ProgramsMenu();
std::string ProgramFiles();

// --- registry -------------------------------------------------------------
std::optional<std::string> RegString(HKEY Root, const std::string& Key, const std::string& Name);
std::map<std::string, std::string> RegValues(HKEY Root, const std::string& Key);
std::vector<std::string> SubKeys(HKEY Root, const std::string& Key);
bool KeyExists(HKEY Root, const std::string& Key);
void DeleteKeyTree(HKEY Root, const std::string& Key);
void DeleteValue(HKEY Root, const std::string& Key, const std::string& Name);
// What the kit's runs leave behind whatever the product: the RunOnce values
// of its restart work ("Harnwell...") and the loader's temporary folders
// ("hsetup...").
void RemoveKitTraces();

// --- processes ------------------------------------------------------------
struct ProcInfo {
    DWORD Pid = 0, Parent = 0;
    std::string Exe;
};
std::vector<ProcInfo> Processes();
// Starts CommandLine in Dir; the process handle, or nullptr.
HANDLE Start(const std::string& CommandLine, const std::string& Dir, DWORD* Pid);
// Waits for a process; its exit code, or -1 when it did not end in time.
long WaitExit(HANDLE Process, DWORD TimeoutMs);
// Ends every process of these names that runs in the prefix (the setup's
// loader, its install program, the completion after restart).
void EndProcesses(const std::vector<std::string>& Names);
// Ends those of the started processes that still run, waits for them
// (bounded) and closes the handles; Started is left empty.
void EndStarted(std::vector<HANDLE>& Started);
// The process named Exe that Parent started, once it is there; 0 when none
// showed within TimeoutMs.
DWORD FindChild(DWORD Parent, const char* Exe, DWORD TimeoutMs);
// A handle to process Pid that can wait for it, read its exit code and end it.
HANDLE OpenToWatch(DWORD Pid);

// --- windows --------------------------------------------------------------
// Clicks the button with this caption in W once it is there (up to 5 s);
// false when there is none or it is disabled.
bool PressButton(HWND W, const char* Button);

// Watches the message boxes (#32770 windows without a wizard's controls)
// of one process, or of every process when Pid is 0, keeps their texts and
// answers each with the given button (IDOK by default).
class BoxWatcher {
public:
    explicit BoxWatcher(DWORD Pid = 0, int Answer = IDOK);
    ~BoxWatcher();
    void SetPid(DWORD Pid) { FPid = Pid; }
    std::vector<std::string> Texts();
    // Waits until at least Count boxes were seen.
    bool WaitFor(size_t Count, DWORD TimeoutMs);

private:
    void Run();
    std::atomic<DWORD> FPid;
    int FAnswer;
    std::vector<std::string> FTexts;
    std::set<HWND> FSeen;
    std::mutex FLock;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The top window of process Pid captioned Caption, waited for until it
// shows or a message box of that process was seen (nullptr then, or when
// TimeoutMs passed).
HWND WaitForWindowOrBox(const char* Caption, DWORD Pid, BoxWatcher& Boxes, DWORD TimeoutMs);

std::string Join(const std::vector<std::string>& Lines);

}  // namespace e2e
