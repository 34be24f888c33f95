// The kit's uninstall program. The product's Add/Remove Programs entry and
// its "Uninstall" shortcut start it with the product name as its argument:
//
//     uninstall.exe Product name        (quoted or not)
//
// It finds the product's key under
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall,
// which the install filled with the Add/Remove Programs values and the
// uninstall log:
//
//   "Files", "Files1", ...  "File1", "File2", ...: an installed file or
//                           shortcut by its full path ("Entries" counts them)
//   "ActiveX"               "File1", ...: a registered file's full path, ";"
//                           and its kind: 0 library, 1 program, 2 type library
//
// A file that the install found at its place and kept (its overwrite rule
// decided so) is logged by its path and, as the next value of the same
// list, by its path after a "*" (which no path holds): such a file was not
// the product's to begin with and stays, unless another entry of the log
// (an install of the product that did write it) names it without the mark.
//
// After one confirmation it unregisters the registered files and removes
// the logged files and shortcuts (a file with a shared-DLL count only when
// its count reaches zero), their help-system values, the folders that this
// leaves empty, and last the product's key. Only a folder in which it has
// removed something itself is removed, and never a folder of the system,
// the Windows folder or anything under it, a profile or a drive's root. A
// file in use is removed at the next restart. The program's own file and
// folder are removed by a hidden batch file after the program has ended.
//
// Every path, of the log and of the system's folders, is taken in one form
// before it is compared, checked or removed: full and plain ("/" read as
// "\", no "." or ".." parts, no doubled separators, no trailing dots or
// blanks), each part as the file system spells it (long, not short), and
// compared without regard to case. An entry that is not a full path is left
// alone and listed.
//
// Exit status: 0 removed, 1 not installed or no product named, 2 the user
// declined, 3 removed, but some files could be neither removed nor
// scheduled for removal, folders stay that hold other files, or the
// product's key could not be deleted, or entries of the log are not full
// paths.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "UninstallText.h"
#include "routines_PathText.h"

using namespace uninstall;

namespace {

const char* const UninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const SharedDLLsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char* const HelpKey = "SOFTWARE\\Microsoft\\Windows\\Help";
const char* const CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const RunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char* const ShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const UserShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char* const ProfileListKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// A registered program gets this long to unregister itself and end.
const DWORD UnregisterWaitMs = 30000;
// The cleanup batch tries this often, about once a second, to delete the
// program after it has ended.
const int CleanupTries = 30;

bool Windows9x() { return (GetVersion() & 0x80000000u) != 0; }

std::string Upper(std::string S) {
    if (!S.empty()) CharUpperBuffA(S.data(), static_cast<DWORD>(S.size()));
    return S;
}

bool SameText(const std::string& A, const std::string& B) { return Upper(A) == Upper(B); }

std::string WithoutBackslash(std::string S) {
    while (S.size() > 3 && S.back() == '\\') S.pop_back();
    return S;
}

std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.find_last_of('\\');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}

std::string NameOf(const std::string& Path) {
    const size_t Slash = Path.find_last_of('\\');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool Exists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A whole file's bytes; empty when it cannot be read.
std::string ReadFileText(const std::string& Path) {
    std::string Text;
    HANDLE F = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (F == INVALID_HANDLE_VALUE) return Text;
    char Buffer[4096];
    DWORD Got = 0;
    while (ReadFile(F, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0) Text.append(Buffer, Got);
    CloseHandle(F);
    return Text;
}

bool WriteFileText(const std::string& Path, const std::string& Text) {
    HANDLE F = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE) return false;
    DWORD Written = 0;
    const bool Done = WriteFile(F, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr) &&
                      Written == Text.size();
    CloseHandle(F);
    if (!Done) DeleteFileA(Path.c_str());
    return Done;
}

std::string ShortPath(const std::string& Path) {
    char Buffer[MAX_PATH * 2];
    const DWORD N = GetShortPathNameA(Path.c_str(), Buffer, sizeof Buffer);
    return N == 0 || N >= sizeof Buffer ? std::string() : std::string(Buffer, N);
}

// ---------------------------------------------------------------------------
// The registry
struct TKey {
    HKEY H = nullptr;
    TKey() = default;
    TKey(HKEY Root, const std::string& Path, REGSAM Access = KEY_READ) {
        if (RegOpenKeyExA(Root, Path.c_str(), 0, Access, &H) != ERROR_SUCCESS) H = nullptr;
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    ~TKey() {
        if (H) RegCloseKey(H);
    }
    explicit operator bool() const { return H != nullptr; }

    std::vector<std::string> Subkeys() const {
        std::vector<std::string> Names;
        char Name[1024];
        for (DWORD I = 0;; ++I) {
            DWORD Size = sizeof Name;
            if (RegEnumKeyExA(H, I, Name, &Size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            Names.emplace_back(Name, Size);
        }
        return Names;
    }
    // Each value with its type and data, one call per value (a log holds
    // tens of thousands of them).
    template <class F>
    void ForEachValue(F&& Fn) const {
        std::vector<char> Name(16384);
        std::vector<BYTE> Data(1024);
        for (DWORD I = 0;;) {
            DWORD NameSize = static_cast<DWORD>(Name.size()), Type = 0, DataSize = static_cast<DWORD>(Data.size());
            const LONG R = RegEnumValueA(H, I, Name.data(), &NameSize, nullptr, &Type, Data.data(), &DataSize);
            if (R == ERROR_MORE_DATA) {
                // a larger buffer for this value; one past any sense is skipped
                if (Data.size() >= (1u << 24)) {
                    ++I;
                    continue;
                }
                Data.resize(std::max<size_t>(DataSize + 2, Data.size() * 2));
                continue;
            }
            if (R != ERROR_SUCCESS) break;
            Fn(std::string(Name.data(), NameSize), Type, Data.data(), std::min<DWORD>(DataSize, Data.size()));
            ++I;
        }
    }
    // The string values (REG_SZ, REG_EXPAND_SZ unexpanded) by name.
    std::vector<std::pair<std::string, std::string>> Strings() const {
        std::vector<std::pair<std::string, std::string>> Values;
        ForEachValue([&Values](const std::string& Name, DWORD Type, const BYTE* Data, DWORD Size) {
            if (Type != REG_SZ && Type != REG_EXPAND_SZ) return;
            const char* Text = reinterpret_cast<const char*>(Data);
            Values.emplace_back(Name, std::string(Text, strnlen(Text, Size)));
        });
        return Values;
    }
    bool ReadString(const std::string& Name, std::string& Out) const {
        DWORD Type = 0, Size = 0;
        if (RegQueryValueExA(H, Name.c_str(), nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS) return false;
        if (Type != REG_SZ && Type != REG_EXPAND_SZ) return false;
        std::string Data(Size + 1, '\0');
        if (RegQueryValueExA(H, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Size) !=
            ERROR_SUCCESS)
            return false;
        Data.resize(strnlen(Data.c_str(), Size));
        Out = Data;
        return true;
    }
    bool ReadInteger(const std::string& Name, DWORD& Out) const {
        DWORD Type = 0, Size = sizeof Out;
        return RegQueryValueExA(H, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Out), &Size) ==
                   ERROR_SUCCESS &&
               Type == REG_DWORD && Size == sizeof Out;
    }
};

// Deletes Parent\Name with everything under it (RegDeleteKey of NT deletes
// only keys without subkeys).
bool DeleteKeyTree(HKEY Parent, const std::string& Name) {
    {
        TKey K(Parent, Name, KEY_ALL_ACCESS);
        if (!K) return false;
        for (const std::string& Sub : K.Subkeys()) DeleteKeyTree(K.H, Sub);
    }
    return RegDeleteKeyA(Parent, Name.c_str()) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// The product's key and its log
struct TProduct {
    std::string KeyName;                // the subkey of UninstallRoot, as the install named it
    std::string UninstallString;
    std::vector<TLogEntry> Registered;  // the "ActiveX" list, in log order
    std::vector<TLogEntry> Files;       // "Files", "Files1", ... in order
    std::vector<std::string> Kept;      // the paths of the marks of kept files
};

// The "File<n>" values of a log list, by their number.
std::vector<std::string> LogValues(HKEY Parent, const std::string& Subkey) {
    TKey K(Parent, Subkey);
    std::map<long, std::string> ByNumber;
    if (K)
        for (const auto& [Name, Data] : K.Strings()) {
            const long N = NumberAfter(Name, "File", false);
            if (N > 0 && !Trim(Data).empty()) ByNumber[N] = Data;
        }
    std::vector<std::string> Values;
    for (const auto& [N, Data] : ByNumber) Values.push_back(Data);
    return Values;
}

// Reads the log of the key Name; false when the key has none.
bool ReadLog(HKEY Root, const std::string& Name, TProduct& P) {
    TKey K(Root, Name);
    if (!K) return false;
    bool HasLog = false;
    std::map<long, std::string> FileLists;
    for (const std::string& Sub : K.Subkeys()) {
        if (SameTextAscii(Sub, "ActiveX")) {
            HasLog = true;
            for (const std::string& V : LogValues(K.H, Sub)) {
                std::string Marked;
                if (KeptMark(V, Marked))
                    P.Kept.push_back(ActiveXEntry(Marked).Path);
                else
                    P.Registered.push_back(ActiveXEntry(V));
            }
        } else if (const long N = NumberAfter(Sub, "Files", true); N >= 0) {
            HasLog = true;
            FileLists[N] = Sub;
        }
    }
    for (const auto& [N, Sub] : FileLists)
        for (const std::string& V : LogValues(K.H, Sub)) {
            std::string Marked;
            if (KeptMark(V, Marked))
                P.Kept.push_back(Marked);
            else
                P.Files.push_back(TLogEntry{V, TRegistration::None});
        }
    K.ReadString("UninstallString", P.UninstallString);
    P.KeyName = Name;
    return HasLog;
}

// The product's key: the one named exactly so, else one whose name is the
// same without leading and trailing blanks (the install keeps them in the
// key's name but passes the trimmed name), either way only with a log.
bool FindProduct(const std::string& Product, TProduct& P) {
    TKey Root(HKEY_LOCAL_MACHINE, UninstallRoot);
    if (!Root) return false;
    if (ReadLog(Root.H, Product, P)) return true;
    for (const std::string& Sub : Root.Subkeys()) {
        if (!SameText(Trim(Sub), Product) || Sub == Product) continue;
        P = TProduct();
        if (ReadLog(Root.H, Sub, P)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// What the program learns of a logged path, looked up once: the form in
// which it is compared, checked and removed, whether it is there, its
// attributes and the short form of its path. The long form of a folder is
// asked once per folder, and so is its short form; the file's own names
// come with the one look at the file.
struct TFileInfo {
    bool Full = false;   // a full path; what is not is left alone
    std::string Path;    // full, plain and long
    bool Found = false;
    DWORD Attributes = 0;
    std::string Short;   // empty when not found or not to be had
};

// A drive's root ("C:", "C:\") or a share's ("\\server\share").
bool IsRoot(const std::string& Folder) {
    if (Folder.size() <= 3 && Folder.size() >= 2 && Folder[1] == ':') return true;
    return Folder.compare(0, 2, "\\\\") == 0 && std::count(Folder.begin(), Folder.end(), '\\') <= 3;
}

bool HasWildcards(const std::string& Path) { return Path.find_first_of("*?") != std::string::npos; }

class TPaths {
public:
    TFileInfo Look(const std::string& Logged) {
        TFileInfo Info;
        std::string Plain;
        if (!PlainPath(Logged, Plain)) return Info;
        Info.Full = true;
        Info.Path = Plain;
        if (IsRoot(Plain)) return Info;
        const std::string Folder = LongFolder(FolderOf(Plain));
        Info.Path = Folder + "\\" + NameOf(Plain);
        // a damaged log may hold wildcards, which would match other files
        if (HasWildcards(Plain)) return Info;
        WIN32_FIND_DATAA Data;
        HANDLE Find = FindFirstFileA(Info.Path.c_str(), &Data);
        if (Find == INVALID_HANDLE_VALUE) return Info;
        FindClose(Find);
        Info.Found = true;
        Info.Attributes = Data.dwFileAttributes;
        Info.Path = Folder + "\\" + Data.cFileName;
        auto [At, New] = ShortFolders.try_emplace(Upper(Folder));
        if (New) At->second = IsRoot(Folder) ? Folder : ShortPath(Folder);
        if (!At->second.empty())
            Info.Short = WithoutBackslash(At->second) + "\\" +
                         (Data.cAlternateFileName[0] ? Data.cAlternateFileName : Data.cFileName);
        return Info;
    }

    // The form of a folder that the system names (in the registry, the
    // environment): full, plain and long, a drive's root as "C:"; empty
    // when it is not a full path.
    std::string FolderForm(const std::string& Folder) {
        std::string Plain;
        return PlainPath(Trim(Folder), Plain) ? LongFolder(Plain) : std::string();
    }

private:
    // The long form of a plain folder, a drive's root as "C:": each part as
    // the file system spells it, a part that is not there as it is written.
    std::string LongFolder(const std::string& Folder) {
        if (IsRoot(Folder) || Folder.find('\\') == std::string::npos)
            return Folder.size() == 3 && Folder[1] == ':' ? Folder.substr(0, 2) : Folder;
        if (const auto At = Longs.find(Upper(Folder)); At != Longs.end()) return At->second;
        std::string Long = LongFolder(FolderOf(Folder)), Name = NameOf(Folder);
        WIN32_FIND_DATAA Data;
        HANDLE Find = HasWildcards(Name) ? INVALID_HANDLE_VALUE : FindFirstFileA((Long + "\\" + Name).c_str(), &Data);
        if (Find != INVALID_HANDLE_VALUE) {
            FindClose(Find);
            Name = Data.cFileName;
        }
        Long += "\\" + Name;
        Longs.emplace(Upper(Folder), Long);
        return Long;
    }

    std::map<std::string, std::string> Longs;          // by plain folder in upper case
    std::map<std::string, std::string> ShortFolders;   // by long folder in upper case
};

// Shared-DLL counts: a file with a count is removed only when the last
// product that counted it goes. The counts are read once; a count is found
// under the file's short path first, else under its path, else under the
// path as the log has it (the install names the count as it logs the file).
class TSharedCounts {
public:
    TSharedCounts() {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SharedDLLsKey, 0, KEY_ALL_ACCESS, &Shared.H) != ERROR_SUCCESS) {
            Shared.H = nullptr;
            return;
        }
        Shared.ForEachValue([this](const std::string& Name, DWORD Type, const BYTE* Data, DWORD Size) {
            if (Type != REG_DWORD || Size != sizeof(DWORD)) return;
            DWORD Count = 0;
            memcpy(&Count, Data, sizeof Count);
            Counts.try_emplace(Upper(Name), Name, Count);
        });
    }

    // Takes one count of the file away; answers whether the file is to be removed.
    bool Release(const std::string& Logged, const TFileInfo& Info) {
        if (!Shared) return true;
        std::vector<std::string> Names;
        if (Info.Found && !Info.Short.empty()) Names.push_back(Info.Short);
        Names.push_back(Info.Path);
        Names.push_back(Logged);
        for (const std::string& Name : Names) {
            const auto At = Counts.find(Upper(Name));
            if (At == Counts.end()) continue;
            auto& [Stored, Count] = At->second;
            if (Count > 1) {
                --Count;
                RegSetValueExA(Shared.H, Stored.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Count),
                               sizeof Count);
                return false;
            }
            RegDeleteValueA(Shared.H, Stored.c_str());
            Counts.erase(At);
            return true;
        }
        return true;
    }

private:
    TKey Shared;
    std::map<std::string, std::pair<std::string, DWORD>> Counts;   // by name in upper case
};

// ---------------------------------------------------------------------------
// Unregistration, with the file's folder as the current folder as at its
// registration. Answers false when the file's registration could not be
// taken away.
struct TFolderChange {
    explicit TFolderChange(const std::string& Folder) {
        char Buffer[MAX_PATH];
        if (GetCurrentDirectoryA(MAX_PATH, Buffer)) Saved = Buffer;
        SetCurrentDirectoryA(Folder.c_str());
    }
    ~TFolderChange() {
        if (!Saved.empty()) SetCurrentDirectoryA(Saved.c_str());
    }
    std::string Saved;
};

std::wstring Wide(const std::string& S) {
    std::wstring W(S.size() + 1, L'\0');
    const int N = MultiByteToWideChar(CP_ACP, 0, S.c_str(), -1, W.data(), static_cast<int>(W.size()));
    W.resize(N > 0 ? static_cast<size_t>(N - 1) : 0);
    return W;
}

bool UnregisterLibrary(const std::string& Path) {
    HMODULE Library = LoadLibraryA(Path.c_str());
    if (!Library) return false;
    using TUnregister = HRESULT(WINAPI*)();
    auto Unregister =
        reinterpret_cast<TUnregister>(reinterpret_cast<void*>(GetProcAddress(Library, "DllUnregisterServer")));
    const bool Done = Unregister && SUCCEEDED(Unregister());
    FreeLibrary(Library);
    return Done;
}

bool UnregisterProgram(const std::string& Path) {
    std::string CommandLine = "\"" + Path + "\" /UNREGSERVER";
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESHOWWINDOW;
    Startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION Process{};
    if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
        return false;
    const bool Ended = WaitForSingleObject(Process.hProcess, UnregisterWaitMs) == WAIT_OBJECT_0;
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    return Ended;
}

bool UnregisterTypeLibrary(const std::string& Path) {
    ITypeLib* Library = nullptr;
    if (FAILED(LoadTypeLibEx(Wide(Path).c_str(), REGKIND_NONE, &Library)) || !Library) return false;
    TLIBATTR* Attr = nullptr;
    bool Done = false;
    if (SUCCEEDED(Library->GetLibAttr(&Attr)) && Attr) {
        Done = SUCCEEDED(
            UnRegisterTypeLib(Attr->guid, Attr->wMajorVerNum, Attr->wMinorVerNum, Attr->lcid, Attr->syskind));
        Library->ReleaseTLibAttr(Attr);
    }
    Library->Release();
    return Done;
}

bool Unregister(const TLogEntry& E) {
    if (E.Kind == TRegistration::None || !Exists(E.Path)) return true;
    TFolderChange Folder(FolderOf(E.Path));
    switch (E.Kind) {
        case TRegistration::Library: return UnregisterLibrary(E.Path);
        case TRegistration::Program: return UnregisterProgram(E.Path);
        case TRegistration::TypeLibrary: return UnregisterTypeLibrary(E.Path);
        default: return true;
    }
}

// ---------------------------------------------------------------------------
// Removal at the next restart
//
// On the NT family the system's list of pending renames; on the 95 family
// a "NUL=" line in the [rename] section of WININIT.INI (which can delete
// files only, and takes their short names).
std::string WininitPath() {
    char Buffer[MAX_PATH];
    const UINT N = GetWindowsDirectoryA(Buffer, MAX_PATH);
    return WithoutBackslash(std::string(Buffer, N)) + "\\WININIT.INI";
}

bool AddWininitDeletion(const std::string& Path) {
    const std::string Short = ShortPath(Path);
    if (Short.empty()) return false;
    const std::string File = WininitPath();
    std::string Text = ReadFileText(File);
    const std::string Line = "NUL=" + Short + "\r\n";
    // The line goes right after the section's heading, or a new section at the end.
    size_t At = std::string::npos;
    for (size_t P = 0; P < Text.size();) {
        size_t E = Text.find('\n', P);
        if (E == std::string::npos) E = Text.size();
        if (SameTextAscii(Trim(Text.substr(P, E - P)), "[rename]")) {
            At = E < Text.size() ? E + 1 : E;
            break;
        }
        P = E + 1;
    }
    if (At == std::string::npos) {
        if (!Text.empty() && Text.back() != '\n') Text += "\r\n";
        Text += "[rename]\r\n" + Line;
    } else {
        if (At == Text.size() && (Text.empty() || Text.back() != '\n')) Text += "\r\n", At = Text.size();
        Text.insert(At, Line);
    }
    return WriteFileText(File, Text);
}

bool RemoveAtRestart(const std::string& Path) {
    if (Windows9x()) return AddWininitDeletion(Path);
    return MoveFileExA(Path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

// ---------------------------------------------------------------------------
// Folders
//
// A folder goes only when the program has removed something in it (a file,
// a shortcut, or a folder beneath it that it removed) and it is empty by
// that; then so may its parent. A folder that was empty before is no sign
// that it was the product's. Never removed: a drive's or a share's root,
// the Windows folder and everything under it, the system folder, the
// program-files and common-files folders, the shell's folders, the
// temporary folder, and profiles.
class TFolders {
public:
    // The folders of the system in the form of the log's paths (TPaths).
    explicit TFolders(TPaths& Paths) {
        auto Add = [this, &Paths](const std::string& Folder) {
            if (const std::string F = Paths.FolderForm(Folder); !F.empty()) Protected.insert(Upper(F));
        };
        auto AddExpanded = [&Add](const std::string& Folder) {
            const std::string Expanded = Expand(Folder);
            Add(Expanded);
        };
        for (HKEY Root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (const char* Key : {ShellFoldersKey, UserShellFoldersKey}) {
                TKey K(Root, Key);
                if (K)
                    for (const auto& [Name, Data] : K.Strings()) AddExpanded(Data);
            }
        }
        TKey Current(HKEY_LOCAL_MACHINE, CurrentVersionKey);
        for (const char* Name : {"ProgramFilesDir", "CommonFilesDir"}) {
            std::string Data;
            if (Current && Current.ReadString(Name, Data)) AddExpanded(Data);
        }
        char Buffer[MAX_PATH];
        if (UINT N = GetWindowsDirectoryA(Buffer, MAX_PATH); N > 0 && N < MAX_PATH) {
            Add(std::string(Buffer, N));
            if (const std::string F = Paths.FolderForm(std::string(Buffer, N)); !F.empty())
                Windows.push_back(Upper(F));
        }
        if (UINT N = GetSystemDirectoryA(Buffer, MAX_PATH)) Add(std::string(Buffer, N));
        if (DWORD N = GetTempPathA(MAX_PATH, Buffer)) Add(std::string(Buffer, N));
        for (const char* Variable : {"USERPROFILE", "ALLUSERSPROFILE", "APPDATA", "TEMP", "TMP"})
            if (DWORD N = GetEnvironmentVariableA(Variable, Buffer, MAX_PATH); N > 0 && N < MAX_PATH)
                Add(std::string(Buffer, N));
        // the folder that holds the profiles: each folder in it is a profile
        {
            TKey Profiles(HKEY_LOCAL_MACHINE, ProfileListKey);
            std::string Data;
            if (Profiles && Profiles.ReadString("ProfilesDirectory", Data))
                AddProfiles(Paths.FolderForm(Expand(Data)));
            if (DWORD N = GetEnvironmentVariableA("USERPROFILE", Buffer, MAX_PATH); N > 0 && N < MAX_PATH)
                if (const std::string Profile = Paths.FolderForm(std::string(Buffer, N)); !Profile.empty())
                    AddProfiles(FolderOf(Profile));
        }
        // Their short forms as well, for a log path that a part of could not
        // be looked up to be made long.
        auto ShortOf = [](const std::string& F) {
            const std::string S = IsRoot(F) ? std::string() : WithoutBackslash(ShortPath(F));
            return SameText(S, F) ? std::string() : Upper(S);
        };
        for (std::vector<std::string>* Set : {&Windows, &ProfileRoots}) {
            const std::vector<std::string> Long = *Set;
            for (const std::string& F : Long)
                if (const std::string S = ShortOf(F); !S.empty()) Set->push_back(S);
        }
        const std::set<std::string> Long = Protected;
        for (const std::string& F : Long)
            if (const std::string S = ShortOf(F); !S.empty()) Protected.insert(S);
    }

    // What became of the folders of what was removed.
    struct TOutcome {
        std::vector<std::string> AtRestart;   // to go at the restart, after the files, deepest first
        std::vector<std::string> AtEnd;       // to go after the program has ended, deepest first
        std::vector<std::string> Left;        // stay: they hold what the log does not name
    };

    // Removes the folders that Removed (files removed now) leaves empty and
    // the parents that this leaves empty. A folder that holds only files of
    // Pending (removed at the restart), the file AtEndFile (removed after
    // the program has ended) and such folders goes when they go.
    TOutcome RemoveEmptied(const std::vector<std::string>& Removed, const std::vector<std::string>& Pending,
                           const std::string& AtEndFile) const {
        enum : unsigned { GoesAtRestart = 1, GoesAtEnd = 2 };
        std::map<std::string, unsigned> Later;   // by path in upper case
        for (const std::string& P : Pending) Later[Upper(P)] |= GoesAtRestart;
        if (!AtEndFile.empty()) Later[Upper(AtEndFile)] |= GoesAtEnd;

        // deepest first, so that a folder comes after everything beneath it
        std::map<std::pair<long, std::string>, std::string> Queue;
        auto Enqueue = [&](const std::string& Folder) {
            if (Removable(Folder))
                Queue.try_emplace({-static_cast<long>(std::count(Folder.begin(), Folder.end(), '\\')), Upper(Folder)},
                                  Folder);
        };
        for (const std::vector<std::string>* Files : {&Removed, &Pending})
            for (const std::string& P : *Files) Enqueue(FolderOf(P));
        if (!AtEndFile.empty()) Enqueue(FolderOf(AtEndFile));

        TOutcome Out;
        std::set<std::string> Stays;   // by path in upper case
        while (!Queue.empty()) {
            const std::string Folder = Queue.begin()->second;
            Queue.erase(Queue.begin());
            if (!Exists(Folder)) continue;
            if (RemoveDirectoryA(Folder.c_str())) {
                Enqueue(FolderOf(Folder));
                continue;
            }
            unsigned When = 0;
            bool Other = false, HoldsStaying = false;
            WIN32_FIND_DATAA Data;
            HANDLE Find = FindFirstFileA((Folder + "\\*").c_str(), &Data);
            if (Find != INVALID_HANDLE_VALUE) {
                do {
                    const std::string Name = Data.cFileName;
                    if (Name == "." || Name == "..") continue;
                    std::vector<std::string> Keys{Upper(Folder + "\\" + Name)};
                    if (Data.cAlternateFileName[0]) Keys.push_back(Upper(Folder + "\\" + Data.cAlternateFileName));
                    bool Known = false;
                    for (const std::string& Key : Keys) {
                        if (const auto At = Later.find(Key); At != Later.end()) {
                            When |= At->second;
                            Known = true;
                            break;
                        }
                        if (Stays.count(Key)) {
                            HoldsStaying = Known = true;
                            break;
                        }
                    }
                    if (!Known) Other = true;
                } while (FindNextFileA(Find, &Data));
                FindClose(Find);
            }
            if (When && !Other && !HoldsStaying) {
                Later[Upper(Folder)] = When;
                if (When & GoesAtRestart) Out.AtRestart.push_back(Folder);
                if (When & GoesAtEnd) Out.AtEnd.push_back(Folder);
                Enqueue(FolderOf(Folder));
                continue;
            }
            Stays.insert(Upper(Folder));
            // a folder that stays only for a folder beneath it is not listed again
            if (Other || !HoldsStaying) Out.Left.push_back(Folder);
        }
        return Out;
    }

private:
    static std::string Expand(const std::string& Folder) {
        char Buffer[MAX_PATH * 2];
        const DWORD N = ExpandEnvironmentStringsA(Folder.c_str(), Buffer, sizeof Buffer);
        return N > 0 && N <= sizeof Buffer ? std::string(Buffer) : Folder;
    }
    void AddProfiles(const std::string& Root) {
        // not a drive's or a share's root: that would take every folder in it for a profile
        if (!Root.empty() && !IsRoot(Root)) ProfileRoots.push_back(Upper(Root));
    }
    static bool Within(const std::string& UpperFolder, const std::string& UpperRoot) {
        return UpperFolder == UpperRoot || (UpperFolder.size() > UpperRoot.size() &&
                                            UpperFolder.compare(0, UpperRoot.size(), UpperRoot) == 0 &&
                                            UpperFolder[UpperRoot.size()] == '\\');
    }
    // Folder in the form of TPaths.
    bool Removable(const std::string& Folder) const {
        // not a drive's root or a share's root
        if (IsRoot(Folder) || Folder.find('\\') == std::string::npos) return false;
        const std::string U = Upper(Folder);
        if (Protected.count(U)) return false;
        for (const std::string& W : Windows)
            if (Within(U, W)) return false;
        // a profile, or the folder of the profiles
        for (const std::string& R : ProfileRoots)
            if (U == R || Upper(FolderOf(U)) == R) return false;
        return true;
    }
    std::set<std::string> Protected;
    std::vector<std::string> Windows;        // the Windows folder, in upper case
    std::vector<std::string> ProfileRoots;   // the folders of the profiles, in upper case
};

// ---------------------------------------------------------------------------
// Help-system values: the install names the value after the file in upper
// case and stores the file's folder in it. The values are read once.
class THelpValues {
public:
    explicit THelpValues(TPaths& Forms) : Paths(Forms) {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, HelpKey, 0, KEY_ALL_ACCESS, &Help.H) != ERROR_SUCCESS) {
            Help.H = nullptr;
            return;
        }
        for (const auto& [Name, Folder] : Help.Strings()) Values.try_emplace(Upper(Name), Name, Folder);
    }

    // Path in the form of TPaths.
    void Remove(const std::string& Path) {
        if (!Help) return;
        const auto At = Values.find(Upper(NameOf(Path)));
        if (At == Values.end()) return;
        const auto& [Name, Folder] = At->second;
        if (!SameText(Paths.FolderForm(Folder), FolderOf(Path))) return;
        RegDeleteValueA(Help.H, Name.c_str());
        Values.erase(At);
    }

private:
    TPaths& Paths;
    TKey Help;
    std::map<std::string, std::pair<std::string, std::string>> Values;   // by name in upper case
};

// ---------------------------------------------------------------------------
// Batch files in the temporary folder, which delete themselves at their end
std::string OemText(const std::string& Ansi) {
    std::string Oem(Ansi.size() + 1, '\0');
    CharToOemBuffA(Ansi.c_str(), Oem.data(), static_cast<DWORD>(Ansi.size()));
    Oem.resize(Ansi.size());
    return Oem;
}

// Keeps a command's messages out of sight (the 95 family's command
// processor redirects only the output, not the errors).
std::string Quiet() { return Windows9x() ? " >nul" : " >nul 2>nul"; }

std::string TempFolder() {
    char Temp[MAX_PATH];
    const DWORD N = GetTempPathA(MAX_PATH, Temp);
    return N > 0 && N < MAX_PATH ? std::string(Temp, N) : std::string();
}

// Writes a batch file of Lines into the temporary folder, ended by the
// deletion of the batch file itself; answers its path, empty when it cannot
// be written. Its name is made of "unh", hexadecimal digits and ".bat".
std::string WriteBatch(std::string Lines) {
    char Name[MAX_PATH];
    const std::string Temp = TempFolder();
    if (Temp.empty() || !GetTempFileNameA(Temp.c_str(), "unh", 0, Name)) return std::string();
    DeleteFileA(Name);
    std::string Batch = Name;
    Batch = Batch.substr(0, Batch.find_last_of('.')) + ".bat";
    Lines += "del " + BatchPath(OemText(Batch)) + Quiet() + "\r\n";
    if (!WriteFileText(Batch, "@echo off\r\n" + Lines)) return std::string();
    return Batch;
}

// The command processor, in quotes, as the start of a command line.
std::string CommandProcessor() {
    char Shell[MAX_PATH];
    const DWORD N = GetEnvironmentVariableA("ComSpec", Shell, MAX_PATH);
    return "\"" + (N > 0 && N < MAX_PATH ? std::string(Shell, N) : std::string(Windows9x() ? "command.com" : "cmd.exe")) +
           "\"";
}

std::string RemoveFoldersLines(const std::vector<std::string>& Folders) {
    std::string Lines;
    for (const std::string& F : Folders) Lines += "rmdir " + BatchPath(OemText(F)) + Quiet() + "\r\n";
    return Lines;
}

// The program's own removal, after it has ended: a hidden batch file
// deletes the program (trying again while the program is still ending),
// then the folders that this leaves empty.
void RemoveSelfAfterEnd(const std::string& Self, const std::vector<std::string>& Folders) {
    std::string Lines;
    for (const std::string& Line : EraseWhenFreeLines(BatchPath(OemText(Self)), Windows9x(), CleanupTries))
        Lines += Line + "\r\n";
    const std::string Batch = WriteBatch(Lines + RemoveFoldersLines(Folders));
    if (Batch.empty()) return;
    // Started in its folder by its own name: the command processor reads its
    // command line as a command, and the path of the temporary folder may
    // hold what ends one ("R&D") or what it replaces ("%PATH%").
    std::string CommandLine = CommandProcessor() + " /c .\\" + NameOf(Batch);
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESHOWWINDOW;
    Startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION Process{};
    const DWORD Flags = (Windows9x() ? 0 : CREATE_NO_WINDOW) | IDLE_PRIORITY_CLASS;
    const std::string Temp = TempFolder();
    if (CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, Flags, nullptr,
                       Temp.empty() ? nullptr : Temp.c_str(), &Startup, &Process)) {
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    }
}

// The folders of files removed at the restart go after them, deepest
// first. The NT family removes an empty folder from its pending renames; on
// the 95 family a batch file that the next logon runs once (the machine's
// RunOnce key, after WININIT.INI has done its work) removes them.
void RemoveFoldersAtRestart(std::vector<std::string> Folders) {
    std::stable_sort(Folders.begin(), Folders.end(), [](const std::string& A, const std::string& B) {
        return std::count(A.begin(), A.end(), '\\') > std::count(B.begin(), B.end(), '\\');
    });
    if (Folders.empty()) return;
    if (!Windows9x()) {
        for (const std::string& F : Folders) MoveFileExA(F.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    const std::string Batch = WriteBatch(RemoveFoldersLines(Folders));
    // COMMAND.COM reads no "&" or "%" on a command line; the short form has no blank.
    const std::string ShortBatch = Batch.empty() ? Batch : ShortPath(Batch);
    const std::string CommandLine =
        CommandProcessor() + " /c " + (ShortBatch.empty() ? "\"" + Batch + "\"" : ShortBatch);
    TKey RunOnce;
    if (Batch.empty() || RegCreateKeyExA(HKEY_LOCAL_MACHINE, RunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &RunOnce.H, nullptr) != ERROR_SUCCESS)
        return;
    std::string Name = "HarnwellUninstall";
    for (int N = 1; RegQueryValueExA(RunOnce.H, Name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++N)
        Name = "HarnwellUninstall" + std::to_string(N);
    RegSetValueExA(RunOnce.H, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(CommandLine.c_str()),
                   static_cast<DWORD>(CommandLine.size() + 1));
}

// ---------------------------------------------------------------------------
std::string Title(const std::string& Product) { return Product.empty() ? "Uninstall" : "Uninstall " + Product; }

int Message(const std::string& Product, const std::string& Text, UINT Flags) {
    return MessageBoxA(nullptr, Text.c_str(), Title(Product).c_str(), Flags | MB_SETFOREGROUND | MB_TASKMODAL);
}

std::string ModulePath() {
    char Buffer[MAX_PATH];
    const DWORD N = GetModuleFileNameA(nullptr, Buffer, MAX_PATH);
    return std::string(Buffer, N);
}

bool SameFile(const TFileInfo& A, const TFileInfo& B) {
    if (!A.Full || !B.Full) return false;
    return SameText(A.Path, B.Path) || (!A.Short.empty() && SameText(A.Short, B.Short));
}

std::string ListOf(const std::vector<std::string>& Paths) {
    std::string Text;
    for (const std::string& P : Paths) Text += "\n" + P;
    return Text;
}

int Run(const std::string& Product) {
    if (Product.empty()) {
        Message(Product,
                "Start this program with the name of the product to remove, as its entry in Add/Remove Programs "
                "and its Uninstall shortcut do.",
                MB_OK | MB_ICONERROR);
        return 1;
    }
    TProduct P;
    if (!FindProduct(Product, P)) {
        Message(Product, Product + " is not installed on this computer: its uninstall information was not found. "
                                   "Nothing has been removed.",
                MB_OK | MB_ICONERROR);
        return 1;
    }
    if (Message(Product, "Do you want to remove " + Product + " and all of its components from this computer?",
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 2;

    // Nothing of ours holds a folder that is to go.
    {
        char Temp[MAX_PATH];
        if (GetTempPathA(MAX_PATH, Temp)) SetCurrentDirectoryA(Temp);
    }
    TPaths Paths;
    const TFileInfo Self = Paths.Look(ModulePath());
    const bool RemoveSelf = SameFile(Self, Paths.Look(ProgramOf(P.UninstallString)));

    // Every path of the log in the one form in which it is compared, checked
    // and removed; an entry that is not a full path is left alone (a
    // relative one would name a file wherever the program happens to run).
    std::vector<TLogEntry> All = P.Registered;
    All.insert(All.end(), P.Files.begin(), P.Files.end());
    struct TLogged {
        TLogEntry Entry;    // its path in the form of TPaths
        std::string Raw;    // as the log has it
        TFileInfo Info;
    };
    std::vector<TLogged> Logged;
    std::vector<std::string> NotFull;
    std::set<std::string> NotFullSeen;
    for (const TLogEntry& E : All) {
        TFileInfo Info = Paths.Look(E.Path);
        if (!Info.Full) {
            if (NotFullSeen.insert(E.Path).second) NotFull.push_back(E.Path);
            continue;
        }
        Logged.push_back(TLogged{TLogEntry{Info.Path, E.Kind}, E.Path, std::move(Info)});
    }
    std::map<std::string, int> Kept;   // the marks of kept files, by path in upper case
    for (const std::string& Mark : P.Kept)
        if (const TFileInfo Info = Paths.Look(Mark); Info.Full) ++Kept[Upper(Info.Path)];

    // Which files go: the registered ones first, then the others; a file
    // listed twice (a second install of the product) is counted twice. A
    // file that every entry of it marks as kept was not written by the
    // product: its count goes down, but it stays and keeps its registration.
    std::map<std::string, int> Entries;   // by path in upper case
    for (const TLogged& L : Logged) ++Entries[Upper(L.Entry.Path)];
    const std::string SelfKey = Upper(Self.Path);
    TSharedCounts Counts;
    std::vector<std::pair<TLogEntry, TFileInfo>> Going;
    std::set<std::string> Seen;
    for (const TLogged& L : Logged) {
        const std::string Key = Upper(L.Entry.Path);
        const bool First = !Seen.count(Key);
        if (Key == SelfKey || (!Self.Short.empty() && SameText(L.Info.Short, Self.Short)))
            continue;   // goes after the program has ended
        if (!Counts.Release(L.Raw, L.Info)) continue;
        if (!First) continue;
        Seen.insert(Key);
        const auto Marks = Kept.find(Key);
        if (Marks != Kept.end() && Marks->second >= Entries[Key]) continue;
        Going.emplace_back(L.Entry, L.Info);
    }

    std::vector<std::string> NotUnregistered, AtRestart, Failed;
    const HRESULT Ole = OleInitialize(nullptr);
    for (const auto& [E, Info] : Going)
        if (E.Kind != TRegistration::None && !Unregister(E)) NotUnregistered.push_back(E.Path);
    if (SUCCEEDED(Ole)) OleUninitialize();

    std::vector<std::string> Gone;      // removed now, or already missing
    std::vector<std::string> Removed;   // removed now
    for (const auto& [E, Info] : Going) {
        // a registered file is looked at again: its unregistration ran it
        const DWORD Attributes = E.Kind == TRegistration::None ? (Info.Found ? Info.Attributes : INVALID_FILE_ATTRIBUTES)
                                                               : GetFileAttributesA(E.Path.c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES) {
            Gone.push_back(E.Path);
            continue;
        }
        if (Attributes & FILE_ATTRIBUTE_DIRECTORY) continue;   // the log names files only
        if (Attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(E.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileA(E.Path.c_str())) {
            Gone.push_back(E.Path);
            Removed.push_back(E.Path);
        } else if (!Exists(E.Path)) {
            Gone.push_back(E.Path);
        } else if (RemoveAtRestart(E.Path)) {
            AtRestart.push_back(E.Path);
        } else {
            Failed.push_back(E.Path);
        }
    }
    {
        THelpValues Help(Paths);
        for (const std::string& Path : Gone) Help.Remove(Path);
        for (const std::string& Path : AtRestart) Help.Remove(Path);
    }

    // The folders of files removed at the restart go after them there, and
    // the program's own folders after it has ended.
    const TFolders Folders(Paths);
    const TFolders::TOutcome Emptied =
        Folders.RemoveEmptied(Removed, AtRestart, RemoveSelf ? Self.Path : std::string());
    RemoveFoldersAtRestart(Emptied.AtRestart);

    bool KeyRemoved = false;
    {
        TKey Root(HKEY_LOCAL_MACHINE, UninstallRoot, KEY_ALL_ACCESS);
        KeyRemoved = Root && DeleteKeyTree(Root.H, P.KeyName);
    }

    // Whatever stays behind is named, and the first line does not claim that
    // all of the product went.
    const bool LeftSomething = !Failed.empty() || !Emptied.Left.empty() || !KeyRemoved || !NotFull.empty();
    std::string Text = Product + (LeftSomething ? " has been removed from this computer, except for what is listed below."
                                                : " has been removed from this computer.");
    if (!AtRestart.empty())
        Text += "\n\nThese files are in use; they will be removed when Windows restarts:" + ListOf(AtRestart);
    if (!Failed.empty()) Text += "\n\nThese files could not be removed; delete them yourself:" + ListOf(Failed);
    if (!Emptied.Left.empty())
        Text += "\n\nThese folders hold other files and have been left in place:" + ListOf(Emptied.Left);
    if (!NotUnregistered.empty())
        Text += "\n\nThese components could not be unregistered:" + ListOf(NotUnregistered);
    if (!NotFull.empty())
        Text += "\n\nThese entries of its uninstall information are not full paths and have been left alone:" +
                ListOf(NotFull);
    if (!KeyRemoved)
        Text += "\n\nIts entry in Add/Remove Programs and its uninstall information could not be removed from the "
                "registry.";
    const bool Complete =
        Failed.empty() && Emptied.Left.empty() && NotUnregistered.empty() && KeyRemoved && NotFull.empty();
    Message(Product, Text, MB_OK | (Complete ? MB_ICONINFORMATION : MB_ICONWARNING));

    if (RemoveSelf) RemoveSelfAfterEnd(Self.Path, Emptied.AtEnd);
    return LeftSomething ? 3 : 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return Run(ProductFromCommandLine(GetCommandLineA()));
}
