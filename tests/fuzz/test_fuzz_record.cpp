// A mutation loop over the per-setup record as the completion after a
// restart reads it: its values are written to the registry from each input,
// and the program is loaded again with -r.
//
// An input is a text of lines:
//   key [SUB]        the values that follow go to the record (or its subkey SUB)
//   str NAME=TEXT    a string value
//   int NAME=NUMBER  an integer value
//   bin NAME=HEX     a binary value
// The names of unfinished business and the "LocalFile" values name files
// that the completion deletes: every one is moved into this test's own
// folder before it is written, so that no input can delete anything else.
#include <gtest/gtest.h>

#include "mutation_loop.h"

#include "Registry.h"
#include "cmp_TTranslator.h"
#include "engine_test_support.h"
#include "routines_Registry.h"

using namespace fuzzloop;

namespace {

const String SRoot = "\\SOFTWARE\\OBX\\Install";

std::string Hex(const void* P, size_t N) {
    static const char* D = "0123456789ABCDEF";
    std::string S;
    for (size_t I = 0; I < N; ++I) {
        const uint8_t B = static_cast<const uint8_t*>(P)[I];
        S += D[B >> 4];
        S += D[B & 15];
    }
    return S;
}

std::string FromHex(const std::string& H) {
    std::string S;
    auto V = [](char C) { return C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1; };
    for (size_t I = 0; I + 1 < H.size(); I += 2) {
        const int A = V(H[I]), B = V(H[I + 1]);
        if (A < 0 || B < 0) break;
        S += char(A * 16 + B);
    }
    return S;
}

// A name as a file inside Dir: separators, drive colons and dots that could
// lead elsewhere become underscores.
String Inside(const std::string& Dir, const String& Name) {
    String N = Name.c_str();
    for (char& C : N)
        if (C == '\\' || C == '/' || C == ':' || C == '.' || static_cast<unsigned char>(C) < ' ') C = '_';
    return Dir + "\\" + (N.empty() ? String("_") : N);
}

struct TWritten {
    bool Record = false;   // the record key itself was written
};

TWritten WriteRecord(const Bytes& In, const std::string& Dir) {
    TWritten W;
    DeleteRegistryKeyTree(rrLocalMachine, SRoot);
    const String Record = SRoot + "\\Install0";
    String Key = Record;
    size_t P = 0;
    int Lines = 0;
    while (P < In.size() && Lines++ < 200) {
        size_t E = In.find('\n', P);
        if (E == Bytes::npos) E = In.size();
        String Line = In.substr(P, E - P);
        P = E + 1;
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (Line.rfind("key", 0) == 0) {
            String Sub = Line.size() > 4 ? Line.substr(4) : String();
            Key = Sub.empty() ? Record : Record + "\\" + String(Sub.c_str());
            continue;
        }
        if (Line.size() < 4) continue;
        const String Kind = Line.substr(0, 3);
        const size_t Eq = Line.find('=', 4);
        if (Eq == String::npos) continue;
        String Name = Line.substr(4, Eq - 4).c_str();
        String Value = Line.substr(Eq + 1);
        const bool Unfinished = Key.size() >= 11 && SameText(Key.substr(Key.size() - 11), "\\Unfinished");
        if (Unfinished) Name = Inside(Dir, Name);
        if (SameText(Name, "LocalFile")) Value = Inside(Dir, Value);
        TRegistry R;
        R.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!R.OpenKey(Key, true)) continue;
        try {
            if (Kind == "str") {
                R.WriteString(Name, Value.c_str());
            } else if (Kind == "int") {
                R.WriteInteger(Name, int32_t(std::strtol(Value.c_str(), nullptr, 10)));
            } else if (Kind == "bin") {
                const std::string B = FromHex(Value);
                R.WriteBinaryData(Name, B.data(), int32_t(B.size()));
            }
        } catch (Exception&) {
            continue;
        }
        if (Key == Record) W.Record = true;
    }
    return W;
}

struct FuzzRecord : enginetest::InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        DeleteRegistryKeyTree(rrLocalMachine, SRoot);
        InstallRegKey.clear();
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        DeleteRegistryKeyTree(rrLocalMachine, SRoot);
        InstallRegKey.clear();
    }
};

}  // namespace

TEST_F(FuzzRecord, CompletionAfterRestartReadsTheRecord) {
    TWatchdog Watchdog;
    const std::string Dir = TempFolder() + "fuzz_record_" + std::to_string(GetCurrentProcessId());
    RemoveTree(Dir);
    CreateDirectoryA(Dir.c_str(), nullptr);
    // No relative name can reach anything but this folder either.
    SetCurrentDirectoryA(Dir.c_str());

    // The record of this program as a run writes it.
    Load("    UseLoadingProgram = False\n");
    InstallStartTime = 45000.25;
    InstallRegKey = Install()->FindInstallEntry(true);
    ASSERT_FALSE(InstallRegKey.empty());
    TRegistry R;
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(R.OpenKeyReadOnly(InstallRegKey));
    double Created = 0;
    R.ReadBinaryData("CreationDate", &Created, sizeof Created);
    const int32_t Size = R.ReadInteger("Size");
    R.CloseKey();
    InstallRegKey.clear();
    const std::string Identity = "str Path=C:\\setup\\setup.exe\nbin CreationDate=" + Hex(&Created, 8) +
                                 "\nint Size=" + std::to_string(Size) + "\nbin LastRunDate=" + Hex(&InstallStartTime, 8) +
                                 "\n";
    const std::vector<Bytes> Seeds = {
        Identity,
        Identity + "int Language=4\nkey Unfinished\nstr CountMe=0\nstr kill.tmp=1\nstr Other=7\n",
        Identity + "key Unfinished\nstr Bad=one\n",
        Identity + "int Language=20\nkey Net1\nstr LocalFile=local.tmp\nkey Net2\nint LocalFile=5\n",
        "str Path=C:\\other\\setup.exe\nbin CreationDate=0000000000000000\nint Size=1\n",
    };
    THints Hints;
    Hints.Tokens = {"\nkey Unfinished\n", "\nkey Net1\n", "\nkey\n", "\nstr ", "\nint ", "\nbin ", "=", "=0",
                    "=1", "=-1", "=2147483648", ";", "Language", "LocalFile", "Size", "CreationDate", "\n"};

    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    std::string Outcome;
    auto Result = RunLoop(
        "setup_record", Seeds, Hints,
        [&](const Bytes& In) {
            WriteRecord(In, Dir);
            WriteFileBytes(Dir + "\\keep.tmp", "keep");
            WriteFileBytes(Dir + "\\kill_tmp", "kill");
            WriteFileBytes(Dir + "\\local_tmp", "local");
            InstallRegKey.clear();
            Renew();
            CommandLine = "setup.exe -r";
            try {
                Load("    UseLoadingProgram = False\n");
                Outcome = "completed";
                if (enginetest::QuitPending() == false) throw TBroken("a completion that does not end the program");
                TRegistry Check;
                Check.SetRootKey(HKEY_LOCAL_MACHINE);
                if (Check.KeyExists(SRoot + "\\Install0")) throw TBroken("a completion that keeps its record");
            } catch (IException& E) {
                Outcome = E.Message.substr(0, 30);
            }
            enginetest::DropQuit();
            if (ReadFileBytes(Dir + "\\keep.tmp") != "keep") throw TBroken("a file that no entry names went");
            InstallRegKey.clear();
        },
        [&] { return Outcome; });
    ExpectNothingFound(Result);
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    SetCurrentDirectoryA(Temp);
    RemoveTree(Dir);
}
