// Mutation loops over the readers of outside data that need Win32: the
// archive's prefix and header chain, the extraction of every entry, the
// self-extract record and checksum of a setup file, the command line and the
// language tables. Seeds are written by the kit itself at the start.
#include <gtest/gtest.h>

#include "mutation_loop.h"

#include "cmp_THnwlCompress.h"
#include "cmp_TInstall.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"
#include "uFileCheckSum.h"

using namespace fuzzloop;

namespace {

// A folder of this process's own under the temporary folder (a long run
// and a short one may go on at the same time).
std::string Sandbox(const std::string& Name) {
    const std::string Dir = TempFolder() + "fuzz_readers_" + Name + "_" + std::to_string(GetCurrentProcessId());
    RemoveTree(Dir);
    CreateDirectoryA(Dir.c_str(), nullptr);
    return Dir;
}

std::string Sample(size_t N, unsigned Seed, bool Text) {
    std::mt19937 R(Seed);
    std::string S(N, '\0');
    for (char& C : S) C = Text ? char("abc def\r\n"[R() % 9]) : char(R());
    return S;
}

// The errors an archive reader may give for a damaged archive: its own, and
// zlib's plain "error".
bool ArchiveError(const Exception& E) {
    return dynamic_cast<const EHnwlCompress*>(&E) || E.Message == "error";
}

// Archives written by the kit, with the bytes of every entry's stream and the
// file it came from.
struct TArchiveSeeds {
    std::vector<Bytes> Archives;
    std::map<Bytes, Bytes> Originals;   // an entry's stream bytes + its size -> the file's bytes
    THints Hints;
};

int32_t At32(const Bytes& B, size_t At) {
    int32_t V = 0;
    if (At + 4 <= B.size()) std::memcpy(&V, B.data() + At, 4);
    return V;
}

// The header positions of a single-file archive, as the chain gives them.
std::vector<size_t> HeaderPositions(const Bytes& A, size_t Start = 0) {
    std::vector<size_t> P;
    int32_t N = At32(A, Start);
    size_t Pos = Start + 5;
    for (int32_t I = 0; I < N && Pos + 176 <= A.size() && P.size() < 64; ++I) {
        P.push_back(Pos);
        Pos = Start + size_t(uint32_t(At32(A, Pos + 128)));
    }
    return P;
}

Bytes StreamKey(const Bytes& A, size_t Header, size_t Start = 0) {
    const int32_t DataStart = At32(A, Header + 136), DataEnd = At32(A, Header + 20), Size = At32(A, Header + 132);
    if (DataStart < 0 || DataEnd < DataStart || Start + size_t(DataEnd) >= A.size()) return Bytes();
    return A.substr(Start + size_t(DataStart), size_t(DataEnd - DataStart + 1)) + std::to_string(Size);
}

TArchiveSeeds MakeArchiveSeeds(const std::string& Dir) {
    TArchiveSeeds S;
    const std::string Src = Dir + "\\src";
    CreateDirectoryA(Src.c_str(), nullptr);
    const std::vector<std::pair<std::string, Bytes>> Files = {
        {"a.txt", Sample(3000, 1, true)}, {"b.bin", Sample(5000, 2, false)},
        {"empty", Bytes()},               {"z.dat", Bytes(70000, '\0')},
    };
    std::map<std::string, Bytes> ByPath;
    for (auto& F : Files) {
        WriteFileBytes(Src + "\\" + F.first, F.second);
        ByPath[Src + "\\" + F.first] = F.second;
    }
    struct TPlan {
        std::vector<std::vector<std::string>> Calls;   // one Compress call per list, appended
        TCompressionLevel Level;
    };
    const std::vector<TPlan> Plans = {
        {{{"a.txt"}}, colMax},
        {{{"a.txt", "empty", "z.dat"}}, colMax},
        {{{"b.bin"}, {"empty"}, {"a.txt"}}, colFastest},
        {{{"z.dat", "b.bin"}}, colNone},
    };
    int K = 0;
    for (const TPlan& Plan : Plans) {
        const std::string Arc = Dir + "\\seed" + std::to_string(K++) + ".1";
        DeleteFileA(Arc.c_str());
        TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
        W->SetCompressionLevel(Plan.Level);
        W->SetCompressedFile(Arc);
        int ID = 1;
        for (const auto& Call : Plan.Calls) {
            TObjectPtr<TStringList> L(New<TStringList>());
            for (const std::string& N : Call) L->Add(Src + "\\" + N);
            W->SetFilesToProcess(L.get());
            W->Compress(lzcOnlyAdd, ID++);
        }
        Bytes A = ReadFileBytes(Arc);
        for (size_t H : HeaderPositions(A)) {
            const std::string Name(A.data() + H + 25, size_t(uint8_t(A[H + 24])));
            S.Originals[StreamKey(A, H)] = ByPath[Name];
            for (size_t F : {0, 16, 20, 128, 132, 136, 140, 144, 148}) S.Hints.Fields.push_back(H + F);
            S.Hints.ShortTexts.push_back({H + 24, 100});
            S.Hints.ShortTexts.push_back({H + 152, 20});
        }
        S.Hints.Fields.push_back(0);
        S.Archives.push_back(A);
    }
    S.Hints.Tokens = {"..\\", "../", "/", "\\", ":", "C:", "..", ".", "CON", "NUL.txt", "\\\\server\\share\\",
                      "../../", "a/../../", " ", "...",
                      std::string(1, '\0'), std::string(4, '\xFF'), std::string(176, '\0')};
    return S;
}

class FuzzReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Watchdog = new TWatchdog(); }
    static void TearDownTestSuite() {
        delete Watchdog;
        Watchdog = nullptr;
    }
    static TWatchdog* Watchdog;
};
TWatchdog* FuzzReaders::Watchdog = nullptr;

// Reads the header list of an archive at Offset and everything that is got
// from it; returns the outcome.
std::string ListArchive(const std::string& File, int32_t Offset, size_t Size) {
    TObjectPtr<THnwlCompress> C(New<THnwlCompress>(nullptr));
    C->SetCompressedFile(File);
    C->SetOffset(Offset);
    try {
        const int Count = C->GetFileCount();
        if (int64_t(Count) * 176 > int64_t(Size)) throw TBroken("more headers than the file can hold");
        int Listed = 0;
        C->OnListing = [&](THnwlCompress*, const TlzhFileStats&) { ++Listed; };
        C->List();
        if (Listed != Count) throw TBroken("the listing does not list every header");
        std::set<int32_t> IDs = {-1, 0, 1, 1999, 2000, int32_t(0x80000000u)};
        for (int I = 0; I < Count; ++I) {
            TlzhFileStats S;
            C->GetFileStats(I, S);
            if (S.FileName.size() > 100) throw TBroken("a name longer than its field");
            IDs.insert(S.Header.FileID);
        }
        for (int32_t ID : IDs) {
            const int Index = C->GetIndexFromID(ID);
            if (Index < -1 || Index >= Count) throw TBroken("an id gives an index outside the list");
            if (Index >= 0) {
                TlzhFileStats S;
                C->GetFileStats(Index, S);
                if (S.Header.FileID != ID) throw TBroken("an id gives the index of another id");
            }
        }
        return "listed " + std::to_string(Count);
    } catch (Exception& E) {
        if (!ArchiveError(E)) throw;
        return E.Message;
    }
}

// Extracts every entry of the archive at Offset of File, one call per entry
// as the install does, into Work\in\side\out; checks that nothing is written
// outside that folder, that an error leaves it empty, and that a success
// gives the declared size (and the original bytes where the entry's stream is
// one the kit wrote).
std::string ExtractAll(const std::string& Work, const std::string& File, int32_t Offset,
                       const std::map<Bytes, Bytes>& Originals) {
    const std::string Out = Work + "\\in\\side\\out";
    CreateDirectoryA((Work + "\\in").c_str(), nullptr);
    CreateDirectoryA((Work + "\\in\\side").c_str(), nullptr);
    WriteFileBytes(Work + "\\in\\marker", "marker");
    TObjectPtr<THnwlCompress> Lister(New<THnwlCompress>(nullptr));
    Lister->SetCompressedFile(File);
    Lister->SetOffset(Offset);
    std::vector<TFileHeaderRec> Headers;
    try {
        Lister->OnListing = [&](THnwlCompress*, const TlzhFileStats& S) { Headers.push_back(S.Header); };
        Lister->List();
    } catch (Exception& E) {
        if (!ArchiveError(E)) throw;
        return "unlisted";
    }
    const Bytes Archive = ReadFileBytes(File);
    std::string Outcome;
    for (size_t K = 0; K < Headers.size(); ++K) {
        // An entry is found by name: the first header of that name (up to a
        // ";", letter case of A to Z aside) is the one extracted.
        const String Key = ArchiveLayout::FirstItem(ArchiveLayout::HeaderFileName(Headers[K]));
        size_t First = 0;
        while (First < Headers.size() &&
               !ArchiveLayout::SameTextAscii(ArchiveLayout::HeaderFileName(Headers[First]), Key))
            ++First;
        if (First < K) continue;   // that entry has had its turn
        const TFileHeaderRec& H = First < Headers.size() ? Headers[First] : Headers[K];
        RemoveTree(Out);
        CreateDirectoryA(Out.c_str(), nullptr);
        const auto Before = Tree(Work);
        const String Name = ArchiveLayout::HeaderFileName(H);
        // Every other entry finds a file of its name there already, and the
        // entries go through the overwrite rules in turn.
        const TOverwriteType Rule = TOverwriteType(K % 6);
        String Existing = ExtractFileName(Name).c_str();   // as Windows takes the name: up to a NUL
        if (K % 2 == 1 && !Existing.empty() && Existing.find('/') == String::npos && Existing != "." &&
            Existing != "..")
            WriteFileBytes(Out + "\\" + Existing, "old");
        if (ReadFileBytes(Out + "\\" + Existing) != "old") Existing.clear();
        // Windows drops trailing dots and blanks of a name, and compares
        // names without regard to case.
        while (!Existing.empty() && (Existing.back() == '.' || Existing.back() == ' ')) Existing.pop_back();
        TObjectPtr<THnwlCompress> C(New<THnwlCompress>(nullptr));
        C->SetCompressedFile(File);
        C->SetOffset(Offset);
        C->SetExtractDirectory(Out);
        C->SetOverwrite(Rule);
        TObjectPtr<TStringList> L(New<TStringList>());
        L->Add(Name);
        C->SetFilesToProcess(L.get());
        bool Failed = false;
        try {
            C->Extract();
            Outcome += " ok";
        } catch (Exception& E) {
            if (!ArchiveError(E)) throw;
            Failed = true;
            Outcome += " " + E.Message.substr(0, 40);
        }
        // Nothing outside the folder.
        auto After = Tree(Work);
        for (auto& [Path, Size] : After)
            if (Path.rfind("in\\side\\out\\", 0) != 0 && !Before.count(Path))
                throw TBroken("an entry wrote outside its folder: " + Path);
        for (auto& [Path, Size] : Before)
            if (!After.count(Path) || After[Path] != Size) throw TBroken("a file outside the folder changed: " + Path);
        const auto Written = Tree(Out);
        std::vector<std::string> Files;
        for (auto& [Path, Size] : Written)
            if (Path.back() != '\\') Files.push_back(Path);
        if (Files.size() > 1) throw TBroken("one entry wrote more than one file");
        if (Files.empty()) {
            if (!Failed && !Existing.empty()) throw TBroken("a file that was there went");
            continue;
        }
        const Bytes Got = ReadFileBytes(Out + "\\" + Files[0]);
        if (Got == "old" && SameText(Files[0], Existing)) continue;   // kept by the rule, or left by an error
        // An entry that failed may have made its folder, never a file.
        if (Failed) throw TBroken("a failed entry left a file: " + Files[0]);
        if (int64_t(Got.size()) != H.FileSize)
            throw TBroken("an extracted file differs from its declared size: " + std::to_string(Got.size()) + " of " +
                          std::to_string(H.FileSize) + " bytes, [" + Files[0] + "] [" + Existing + "] [" + Name + "]");
        // A stream the kit wrote gives the file it came from (in a single-file
        // layout, where the stream bytes can be told from the header alone).
        if (H.StartDisk == 0 && H.EndDisk == 0 && H.DataStart >= 0 && H.DataEnd >= H.DataStart &&
            size_t(Offset) + size_t(H.DataEnd) < Archive.size()) {
            const Bytes Key = Archive.substr(size_t(Offset) + size_t(H.DataStart), size_t(H.DataEnd - H.DataStart + 1)) +
                              std::to_string(H.FileSize);
            auto It = Originals.find(Key);
            if (It != Originals.end() && It->second != Got) throw TBroken("an entry extracted to other bytes");
        }
    }
    return Outcome.empty() ? "no entries" : Outcome;
}

}  // namespace

TEST_F(FuzzReaders, ArchivePrefixAndHeaderChain) {
    const std::string Dir = Sandbox("headers");
    TArchiveSeeds S = MakeArchiveSeeds(Dir);
    const std::string File = Dir + "\\h.1";
    std::string Outcome;
    auto R = RunLoop(
        "archive_headers", S.Archives, S.Hints,
        [&](const Bytes& In) {
            WriteFileBytes(File, In);
            Outcome = ListArchive(File, 0, In.size());
            // The same archive inside a larger file.
            WriteFileBytes(File, Bytes(1000, 'M') + In);
            const std::string Inside = ListArchive(File, 1000, In.size());
            if (Inside != Outcome) throw TBroken("the archive reads otherwise at an offset: " + Inside);
        },
        [&] { return Outcome; });
    ExpectNothingFound(R);
    RemoveTree(Dir);
}

TEST_F(FuzzReaders, ExtractionOfEveryEntry) {
    const std::string Dir = Sandbox("extract");
    TArchiveSeeds S = MakeArchiveSeeds(Dir);
    const std::string Work = Dir + "\\work";
    CreateDirectoryA(Work.c_str(), nullptr);
    const std::string File = Work + "\\arc.1";
    std::string Outcome;
    auto R = RunLoop(
        "extract", S.Archives, S.Hints,
        [&](const Bytes& In) {
            RemoveTree(Work + "\\in");
            WriteFileBytes(File, In);
            Outcome = ExtractAll(Work, File, 0, S.Originals);
        },
        [&] { return Outcome; });
    ExpectNothingFound(R);
    RemoveTree(Dir);
}

namespace {

// A self-extracting setup as the build lays it out: the loader, "setup.1",
// "files.1", the record and the checksum.
Bytes MakeSetupExe(const std::string& Dir, const Bytes& Setup1, const Bytes& Files1) {
    Bytes Exe = "MZ" + Sample(510, 7, false);
    TSelfExtractInfo Info;
    std::memset(&Info, 0, sizeof Info);
    Info.Signature[0] = 14;
    std::memcpy(Info.Signature + 1, "SELFEXTRACTING", 14);
    Info.SetupStart = int32_t(Exe.size());
    Exe += Setup1;
    Info.SetupEnd = int32_t(Exe.size() - 1);
    Info.FilesStart = int32_t(Exe.size());
    Exe += Files1;
    Info.FilesEnd = int32_t(Exe.size() - 1);
    Exe.append(reinterpret_cast<const char*>(&Info), sizeof Info);
    const std::string File = Dir + "\\made.exe";
    WriteFileBytes(File, Exe);
    AppendFileChecksum(File, "");
    return ReadFileBytes(File);
}

}  // namespace

TEST_F(FuzzReaders, SelfExtractRecordAndChecksum) {
    const std::string Dir = Sandbox("setupexe");
    TArchiveSeeds S = MakeArchiveSeeds(Dir);
    std::vector<Bytes> Seeds = {MakeSetupExe(Dir, S.Archives[0], S.Archives[1]),
                                MakeSetupExe(Dir, S.Archives[2], S.Archives[3])};
    // A plain setup: the loader with the record that says so.
    {
        const std::string Plain = Dir + "\\plain.exe";
        WriteFileBytes(Plain, "MZ" + Sample(300, 8, false));
        TCustomInstall::AppendNotSelfExtractRecord(Plain);
        AppendFileChecksum(Plain, "");
        Seeds.push_back(ReadFileBytes(Plain));
    }
    THints Hints = S.Hints;
    for (const Bytes& E : Seeds)
        for (size_t F = 16; F < 32; F += 4) Hints.Fields.push_back(E.size() - 96 + F);
    const std::string Work = Dir + "\\work";
    CreateDirectoryA(Work.c_str(), nullptr);
    const std::string File = Work + "\\setup.exe";
    std::string Outcome;
    auto R = RunLoop(
        "setup_exe", Seeds, Hints,
        [&](const Bytes& In) {
            RemoveTree(Work + "\\in");
            WriteFileBytes(File, In);
            TSelfExtractInfo Info;
            try {
                TCustomInstall::ReadSelfExtractInfo(File, Info);
            } catch (IEInstall& E) {
                Outcome = E.Message.substr(0, 30);
                return;
            }
            // The checksum of all bytes before the last 40, against them.
            String Sum;
            CalcFileChecksum(File, true, Sum);
            if (Sum.size() != 40) throw TBroken("a checksum that is not 40 characters long");
            const bool SumOk = In.size() >= 40 && In.compare(In.size() - 40, 40, Sum) == 0;
            Outcome = SumOk ? "sum ok" : "sum differs";
            if (std::memcmp(Info.Signature, "\x0eSELFEXTRACTING", 15) != 0) return;
            Outcome += " " + ListArchive(File, Info.SetupStart, In.size());
            Outcome += " " + ExtractAll(Work, File, Info.FilesStart, S.Originals);
        },
        [&] { return Outcome; });
    ExpectNothingFound(R);
    RemoveTree(Dir);
}

TEST_F(FuzzReaders, CommandLine) {
    const std::vector<Bytes> Seeds = {
        "setup.exe",
        "setup.exe -b",
        "\"C:\\Program Files\\Tovak\\Install.exe\" \"-sC:\\Dist\" \"-esetup.exe\" -c",
        "Install.exe -r \"-eSETUP.EXE\" \"-sZ:\\media\\cd\" -c",
        "setup.exe *TODISK -d",
        "x \"\"-f -n  -S\"C:\\a b\"\\c",
    };
    THints Hints;
    Hints.Tokens = {" ", "\"", "\"\"", "-", "*", "-b", "-f", "-e", "-r", "-s", "-c", "-n", "-d", "\t", "-x"};
    std::string Outcome;
    auto R = RunLoop(
        "cmdline", Seeds, Hints,
        [&](const Bytes& In) {
            const std::vector<String> Args = SplitCommandLine(In);
            for (const String& A : Args) {
                if (A.find('"') != String::npos) throw TBroken("an argument kept a quote");
                if (A.empty() && In.find('"') == String::npos) throw TBroken("an empty argument without quotes");
            }
            if (Args.size() > In.size()) throw TBroken("more arguments than characters");
            TInstallSwitches Switches;
            TParameterContentArray Values;
            try {
                ParseInstallArguments(Args, Switches, Values);
            } catch (IException& E) {
                Outcome = "invalid";
                return;
            }
            Outcome = "switches";
            for (size_t I = 0; I < Values.size(); ++I) {
                if (!Values[I].empty() && !Switches.Contains(TInstallSwitch(I)))
                    throw TBroken("a value for a switch that is not set");
                if (Switches.Contains(TInstallSwitch(I))) Outcome += InstallSwitchLetters[I];
            }
        },
        [&] { return Outcome; });
    ExpectNothingFound(R);
}

TEST_F(FuzzReaders, LanguageTables) {
    const std::vector<Bytes> Seeds = {
        "* The kit's texts\r\n1;Installation of %s\r\n2;Cancel\r\n\r\n#3;\r\nFirst line\r\n  Second line  \r\n#\r\n",
        "12;Hello\n* note\n\n#13;\nLine one\n  Line two  \n#\n-5;Negative\n$1F;Hex\n",
        "#1;\nopen memo\n",
    };
    THints Hints;
    Hints.Tokens = {"\r\n", "\n", "#", ";", "*", "#1;", "2147483647;", "-2147483648;", " ", std::string(300, 'x')};
    std::string Outcome;
    auto R = RunLoop(
        "langtable", Seeds, Hints,
        [&](const Bytes& In) {
            TObjectPtr<TLanguage> L(New<TLanguage>(nullptr, hlEnglish, "fuzz.txt", "BM_FUZZ"));
            TObjectPtr<TStringList> Table(New<TStringList>());
            Table->SetText(In);
            try {
                L->SetStrings(Table.get());   // as a language file is loaded: one parse
            } catch (Exception& E) {
                if (E.Message.find("does not have the proper format") == String::npos &&
                    E.Message.find("end of memo marker") == String::npos)
                    throw;
                if (L->GetStringCount() != 0 || L->GetMemoCount() != 0)
                    throw TBroken("a table that failed kept entries");
                Outcome = E.Message.find("memo") != String::npos ? "memo marker" : "format";
                return;
            }
            const int Lines = L->GetStrings()->GetCount();
            for (int I = 0; I < L->GetStringCount(); ++I) {
                TLanguageString* S = L->GetStringElement(I);
                if (S->Text.size() > TLanguageString::MaxTextLength) throw TBroken("a text longer than allowed");
                if (Trim(S->Text).empty()) throw TBroken("an empty text");
                if (S->LineIndex < 0 || S->LineIndex >= Lines) throw TBroken("a line outside the table");
                TLanguageString* F = L->FindStringByGLID(S->GLID);
                if (!F || F->GLID != S->GLID) throw TBroken("an entry not found by its id");
            }
            for (int I = 0; I < L->GetMemoCount(); ++I) {
                TLanguageMemo* M = L->GetMemoElement(I);
                if (!L->FindMemoByGLID(M->GLID)) throw TBroken("a memo not found by its id");
            }
            Outcome = "ok " + std::to_string(L->GetStringCount() > 0) + std::to_string(L->GetMemoCount() > 0);
        },
        [&] { return Outcome; });
    ExpectNothingFound(R);
}
