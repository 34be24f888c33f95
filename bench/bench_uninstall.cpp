// Uninstall benchmark: what the user waits for between the "Yes" of the
// uninstall program's question and its closing message, on a large log.
// It lays out a product of FILES real files in one folder, writes its
// uninstall log with those files and MISSING more entries for files that
// are not there (spread over folders that do not exist, as a log of files
// the user already deleted), starts the kit's uninstall program with the
// product name, answers its question through the window driver and times
// the run up to the closing message. Then it checks that every file, the
// product's folders and its key have gone, and prints the time, best of N
// runs, with the cost per log entry.
//
//   uninstall_bench [--files N] [--missing N] [--repeat N] [--program UNINSTALL.EXE]
//
// Defaults: 20000 files, 80000 missing entries, 3 runs, the build's
// uninstall program (--program compares another build of it). A --generate flag
// (which the other benchmarks take) is accepted and ignored. Exits with 1
// when something of the product is left.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WinDriver.h"
#include "bench_support.h"

namespace {

using namespace benchsupport;

const char* const Product = "Kit Uninstall Bench Product";
const char* const UninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct TOptions {
    int Files = 20000;
    int Missing = 80000;
    int Repeat = 3;
    std::string Program = UNINSTALL_PROGRAM;
};

bool Parse(int argc, char** argv, TOptions& O) {
    for (int I = 1; I < argc; I += 2) {
        const std::string A = argv[I];
        if (I + 1 >= argc) return false;
        if (A == "--program") {
            O.Program = argv[I + 1];
            continue;
        }
        const int V = std::atoi(argv[I + 1]);
        if (A == "--files")
            O.Files = std::max(0, V);
        else if (A == "--missing")
            O.Missing = std::max(0, V);
        else if (A == "--repeat")
            O.Repeat = std::max(1, V);
        else if (A != "--generate")
            return false;
    }
    return true;
}

std::string TempFolder() {
    char Buffer[MAX_PATH];
    const DWORD N = GetTempPathA(MAX_PATH, Buffer);
    std::string T(Buffer, N);
    while (!T.empty() && T.back() == '\\') T.pop_back();
    return T;
}

bool Exists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FileName(int I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "data%05d.bin", I);
    return Name;
}

// The product's files and its log; false when they cannot be written.
bool LayOut(const std::string& Top, const TOptions& O) {
    const std::string Data = Top + "\\Data";
    CreateDirectoryA(Top.c_str(), nullptr);
    if (O.Files > 0) CreateDirectoryA(Data.c_str(), nullptr);
    const Bytes Contents(100, 'u');
    for (int I = 0; I < O.Files; ++I)
        if (!WriteWhole(Data + "\\" + FileName(I), Contents)) return false;

    HKEY Key = nullptr;
    const std::string ProductKey = std::string(UninstallRoot) + "\\" + Product;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (ProductKey + "\\Files").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &Key, nullptr) != ERROR_SUCCESS)
        return false;
    auto Set = [Key](const std::string& Name, const std::string& Value) {
        return RegSetValueExA(Key, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                              static_cast<DWORD>(Value.size() + 1)) == ERROR_SUCCESS;
    };
    int N = 0;
    bool Done = true;
    for (int I = 0; I < O.Files && Done; ++I) Done = Set("File" + std::to_string(++N), Data + "\\" + FileName(I));
    for (int I = 0; I < O.Missing && Done; ++I)
        Done = Set("File" + std::to_string(++N), Top + "\\Gone" + std::to_string(I / 1000) + "\\" + FileName(I));
    Done = Done && Set("Entries", std::to_string(N));
    RegCloseKey(Key);
    if (!Done) return false;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProductKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    Done = Set("DisplayName", Product) &&
           Set("UninstallString", "\"" + Top + "\\Uninstall\\uninstall.exe\" " + std::string(Product));
    RegCloseKey(Key);
    return Done;
}

void RemoveKey() {
    HKEY Root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallRoot, 0, KEY_ALL_ACCESS, &Root) != ERROR_SUCCESS) return;
    const std::string P = Product;
    RegDeleteKeyA(Root, (P + "\\Files").c_str());
    RegDeleteKeyA(Root, P.c_str());
    RegCloseKey(Root);
}

bool KeyExists() {
    HKEY K = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallRoot) + "\\" + Product).c_str(), 0, KEY_READ, &K) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

// One uninstall run: the seconds from the "Yes" to the closing message,
// negative when the program could not be driven.
double RunOnce(const std::string& Program, std::string& Said) {
    std::string Line = "\"" + Program + "\" " + Product;
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION P{};
    if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &P)) return -1;
    const std::string Title = std::string("Uninstall ") + Product;
    double Taken = -1;
    HWND Question = windriver::FindTopWindow(Title, 30000, P.dwProcessId);
    HWND Yes = Question ? windriver::FindControl(Question, "Yes", "Button") : nullptr;
    if (Yes) {
        const double Start = Seconds();
        windriver::Click(Yes);
        windriver::WaitWindowGone(Question, 10000);
        // the closing message; a large log may take long before it comes
        HWND Closing = windriver::FindTopWindow(Title, 1800000, P.dwProcessId);
        if (Closing) {
            Taken = Seconds() - Start;
            for (const windriver::ControlInfo& C : windriver::ListControls(Closing))
                if (_stricmp(C.ClassName.c_str(), "Static") == 0) Said += C.Text;
            if (HWND Ok = windriver::FindControl(Closing, "OK", "Button")) windriver::Click(Ok);
        }
    }
    if (WaitForSingleObject(P.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(P.hProcess, 99);
    CloseHandle(P.hThread);
    CloseHandle(P.hProcess);
    return Taken;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions O;
    if (!Parse(argc, argv, O)) {
        std::fprintf(stderr, "usage: uninstall_bench [--files N] [--missing N] [--repeat N] [--program UNINSTALL.EXE]\n");
        return 2;
    }
    const std::string& Program = O.Program;
    const std::string Top = TempFolder() + "\\kit_uninstall_bench";
    const int Entries = O.Files + O.Missing;
    std::printf("uninstall of %d log entries: %d files in one folder, %d missing\n", Entries, O.Files, O.Missing);
    double Best = -1;
    bool Complete = true;
    for (int R = 0; R < O.Repeat; ++R) {
        RemoveTree(Top);
        RemoveKey();
        if (!LayOut(Top, O)) {
            std::fprintf(stderr, "the product could not be laid out in %s\n", Top.c_str());
            RemoveTree(Top);
            RemoveKey();
            return 1;
        }
        std::string Said;
        const double T = RunOnce(Program, Said);
        if (T < 0) {
            std::fprintf(stderr, "the uninstall program could not be driven\n");
            Complete = false;
            break;
        }
        int Left = 0;
        for (int I = 0; I < O.Files; ++I) Left += Exists(Top + "\\Data\\" + FileName(I));
        // the folders go with the files; without files the program has
        // removed nothing there, and the folder it did not empty stays
        const bool Gone = Left == 0 && (O.Files == 0 || !Exists(Top)) && !KeyExists();
        std::printf("  run %d: %.2f s%s\n", R + 1, T, Gone ? "" : "  (something was left)");
        if (!Gone) {
            std::fprintf(stderr, "left: %d files%s%s; it said: %s\n", Left, Exists(Top) ? ", the folder" : "",
                         KeyExists() ? ", the key" : "", Said.c_str());
            Complete = false;
        }
        if (Best < 0 || T < Best) Best = T;
    }
    RemoveTree(Top);
    RemoveKey();
    if (Best >= 0)
        std::printf("uninstall: %.2f s best of %d, %.1f us per log entry\n", Best, O.Repeat,
                    Entries ? Best * 1e6 / Entries : 0.0);
    return Complete ? 0 : 1;
}
