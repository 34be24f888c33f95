// Extraction: round trips at every level, archives inside larger files, the
// overwrite decision on existing targets, target names, damaged streams,
// abort and the way the operation ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive_test_util.h"
#include "cmp_THnwlCompress.h"

using namespace archive_test;

namespace {

int32_t I32(const Bytes& B, size_t At) {
    int32_t V;
    std::memcpy(&V, B.data() + At, 4);
    return V;
}
void Put32(Bytes& B, size_t At, int32_t V) { std::memcpy(B.data() + At, &V, 4); }

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& Dir) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    for (bool More = H != INVALID_HANDLE_VALUE; More; More = FindNextFileA(H, &F))
        if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Names.push_back(F.cFileName);
    if (H != INVALID_HANDLE_VALUE) FindClose(H);
    std::sort(Names.begin(), Names.end());
    return Names;
}

class ExtractTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        C = New<THnwlCompress>(nullptr);
        CreateDirectoryA(Path("src").c_str(), nullptr);
    }
    void TearDown() override {
        C->Free();
        TempDirTest::TearDown();
    }
    void SetList(const std::vector<std::string>& Entries) {
        TObjectPtr<TStringList> L(New<TStringList>());
        for (const std::string& E : Entries) L->Add(E);
        C->SetFilesToProcess(L.get());
    }
    // Writes files src\<name> and an archive of them.
    std::vector<std::string> MakeArchive(const std::string& Arc, const std::vector<std::pair<std::string, Bytes>>& Files,
                                         TCompressionLevel Level = colMax) {
        std::vector<std::string> Names;
        for (auto& F : Files) {
            Names.push_back(Path("src\\" + F.first));
            WriteBytes(Names.back(), F.second);
        }
        TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
        W->SetCompressionLevel(Level);
        W->SetCompressedFile(Arc);
        TObjectPtr<TStringList> L(New<TStringList>());
        for (auto& N : Names) L->Add(N);
        W->SetFilesToProcess(L.get());
        W->Compress(lzcOverwrite, 1);
        return Names;
    }
    void Extract(const std::vector<std::string>& Entries, const std::string& To) {
        C->SetExtractDirectory(To);
        SetList(Entries);
        C->Extract();
    }
    THnwlCompress* C = nullptr;
};

}  // namespace

TEST_F(ExtractTest, RoundTripsAtEveryLevelWithDates) {
    std::vector<std::pair<std::string, Bytes>> Files = {
        {"empty.bin", {}},           {"one.bin", {7}},
        {"block.bin", Sample(4096, 1, 0)}, {"block1.bin", Sample(4097, 2, 0)},
        {"random.bin", Sample(70000, 3, 0)}, {"text.txt", Sample(300000, 4, 1)},
        {"mixed.dat", Sample(150001, 5, 2)},
    };
    for (TCompressionLevel L : {colNone, colFastest, colDefault, colMax}) {
        SCOPED_TRACE(GetEnumName(L));
        std::string Arc = Path("files.1");
        auto Names = MakeArchive(Arc, Files, L);
        SetLocalTime(Names[1], 1999, 12, 31, 23, 59, 59);
        auto Names2 = MakeArchive(Arc, Files, L);   // same names, fresh dates written above are kept
        std::string Out = Path("out");
        C->SetCompressedFile(Arc);
        C->SetOffset(0);
        int Statuses = 0;
        C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { ++Statuses; };
        Extract(Names, Out);
        for (size_t I = 0; I < Files.size(); ++I) {
            std::string T = Out + "\\" + Files[I].first;
            EXPECT_EQ(ReadBytes(T), Files[I].second) << T;
            EXPECT_EQ(DosAge(T), DosAge(Names[I])) << T;
        }
        EXPECT_GT(Statuses, 7);
        EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);
        EXPECT_EQ(C->TargetFileName, "");
        RemoveTree(Out);
        // Another archive: the name setter drops the loaded headers.
        C->SetCompressedFile(Path("x.1"));
    }
}

TEST_F(ExtractTest, ArchiveInsideALargerFile) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(90000, 1, 1)}, {"b.bin", Sample(20000, 2, 0)}});
    Bytes Arc = ReadBytes(Path("files.1"));
    Bytes Big = Sample(1000, 9, 0);
    Big.insert(Big.end(), Arc.begin(), Arc.end());
    Bytes Tail = Sample(5000, 8, 0);
    Big.insert(Big.end(), Tail.begin(), Tail.end());
    WriteBytes(Path("setup.exe"), Big);

    C->SetCompressedFile(Path("setup.exe"));
    C->SetOffset(1000);
    EXPECT_EQ(C->GetFileCount(), 2);
    Extract(Names, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.txt")), ReadBytes(Names[0]));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), ReadBytes(Names[1]));
    EXPECT_EQ(C->GetOffset(), 1000);
}

TEST_F(ExtractTest, OverwriteRulesOnExistingTargets) {
    CopyFileA(FixturePath("verdll.dll").c_str(), Path("lib.dll").c_str(), FALSE);   // 1.2.3.4
    std::string Src = Path("lib.dll");
    TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
    W->SetCompressedFile(Path("files.1"));
    TObjectPtr<TStringList> L(New<TStringList>());
    L->Add(Src);
    W->SetFilesToProcess(L.get());
    W->Compress(lzcOverwrite, 1);
    Bytes Archived = ReadBytes(Src);
    Bytes Other = {'o', 'l', 'd'};

    struct Case { TOverwriteType Rule; const char* Existing; bool Written; } Cases[] = {
        {owAlways, "same", true},
        {owVersion, "same", false},      // equal versions: not written
        {owVersion, "older", true},      // no version resource against 1.2.3.4
        {owVersion, "newer", false},     // 5.0.0.12 is kept
        {owNever, "same", false},
        {owAsk, "newer", true},          // replaced without a question
        {owDate, "same", false},
        {owVersionDate, "same", false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(GetEnumName(K.Rule)) + " " + K.Existing);
        std::string Out = Path("out"), T = Out + "\\lib.dll";
        RemoveTree(Out);
        CreateDirectoryA(Out.c_str(), nullptr);
        std::string Ex = K.Existing;
        if (Ex == "same") CopyFileA(Src.c_str(), T.c_str(), FALSE);
        if (Ex == "older") WriteBytes(T, Other);
        if (Ex == "newer") CopyFileA(FixturePath("verapp.exe").c_str(), T.c_str(), FALSE);
        Bytes Before = ReadBytes(T);
        int Replaced = 0, Statuses = 0, DoneStatuses = 0;
        C->OnReplace = [&](THnwlCompress*, const TlzhFileStats&) { ++Replaced; };
        C->OnStatus = [&](THnwlCompress*, const TlzhFileStats& S) {
            ++Statuses;
            DoneStatuses += S.Done;
        };
        C->SetOverwrite(K.Rule);
        C->SetCompressedFile(Path("files.1"));
        Extract({Src}, Out);
        EXPECT_EQ(ReadBytes(T), K.Written ? Archived : Before);
        EXPECT_EQ(Replaced, K.Written ? 1 : 0);
        EXPECT_EQ(DoneStatuses, 1);
        if (!K.Written) {
            EXPECT_EQ(Statuses, 1) << "one status with Done set";
        }
    }

    // A date comparison that cannot open the existing file fails.
    std::string T = Path("out\\lib.dll");
    HANDLE Locked = CreateFileA(T.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Locked, INVALID_HANDLE_VALUE);
    C->SetOverwrite(owDate);
    EXPECT_EQ(MessageOf([&] { Extract({Src}, Path("out")); }), "Error comparing file versions in THnwlCompress");
    CloseHandle(Locked);
    EXPECT_TRUE(C->GetAbort());
}

TEST_F(ExtractTest, TargetNamesSkipAndReplaceHandlers) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(1000, 1)}, {"b.txt", Sample(2000, 2)}});
    C->SetCompressedFile(Path("files.1"));
    std::string Out = Path("out");

    // A caller's TargetFileName, even with a folder, names the first entry only,
    // directly in ExtractDirectory.
    C->TargetFileName = "C:\\elsewhere\\renamed.txt";
    std::vector<std::string> SeenNames;
    C->OnBeforeExtracting = [&](THnwlCompress* S, const TlzhFileStats& St) {
        SeenNames.push_back(S->TargetFileName);
        EXPECT_FALSE(St.Done);
    };
    Extract(Names, Out + "\\");   // a trailing backslash is not doubled
    EXPECT_EQ(SeenNames, (std::vector<std::string>{"C:\\elsewhere\\renamed.txt", "b.txt"}));
    EXPECT_EQ(ReadBytes(Out + "\\renamed.txt"), ReadBytes(Names[0]));
    EXPECT_EQ(ReadBytes(Out + "\\b.txt"), ReadBytes(Names[1]));
    EXPECT_FALSE(Exists(Out + "\\a.txt"));

    // SkipFile from OnBeforeExtracting; OnReplace may rename the target.
    C->OnBeforeExtracting = [&](THnwlCompress* S, const TlzhFileStats& St) {
        S->SkipFile = St.FileName == Names[0];
    };
    C->OnReplace = [&](THnwlCompress* S, const TlzhFileStats& St) {
        EXPECT_EQ(St.FileName, Names[1]);
        S->TargetFileName = "sub\\b.new";
    };
    Extract(Names, Out);
    EXPECT_FALSE(Exists(Out + "\\a.txt"));
    EXPECT_EQ(ReadBytes(Out + "\\b.new"), ReadBytes(Names[1]));

    // An entry that is not in the archive stops at that entry; earlier ones stay.
    C->OnBeforeExtracting = nullptr;
    C->OnReplace = nullptr;
    RemoveTree(Out);
    std::string Missing = Path("src\\zzz.txt");
    C->TargetFileName = "first.txt";
    EXPECT_EQ(MessageOf([&] { Extract({Names[0], Missing, Names[1]}, Out); }),
              "The file <" + Missing + "> was not found in the archive <" + Path("files.1") + ">");
    EXPECT_TRUE(Exists(Out + "\\first.txt"));
    EXPECT_FALSE(Exists(Out + "\\b.txt"));
    EXPECT_TRUE(C->GetAbort());
    EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);
    EXPECT_EQ(C->TargetFileName, "");

    // Entries are found regardless of letter case and trailing items.
    Extract({UpperCase(Names[1]) + ";x"}, Path("out2"));
    EXPECT_TRUE(Exists(Path("out2\\B.TXT")) || Exists(Path("out2\\b.txt")));
}

TEST_F(ExtractTest, DamagedStreamsAndTrailingBytes) {
    Bytes Data = Sample(50000, 3, 1);
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Data}});
    Bytes Good = ReadBytes(Path("files.1"));
    const size_t H = 5;
    int32_t DataEnd = I32(Good, H + 20);

    // Bytes after the stream's end within the data range are ignored.
    Bytes Trailing = Good;
    Bytes Junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Trailing.insert(Trailing.end(), Junk.begin(), Junk.end());
    Put32(Trailing, H + 20, DataEnd + 10);
    Put32(Trailing, H + 128, DataEnd + 11);
    Put32(Trailing, H + 140, I32(Good, H + 140) + 10);
    // A stream cut short by its header: caught by the size check.
    Bytes Short = Good;
    Put32(Short, H + 20, DataEnd - 100);
    // Corrupt deflate data: zlib's failure.
    Bytes Corrupt = Good;
    for (size_t I = 200; I < 260; ++I) Corrupt[I] ^= 0x5A;
    // A header that claims more bytes than the stream gives.
    Bytes Bigger = Good;
    Put32(Bigger, H + 132, 50001);
    // A header that claims fewer: the stream inflates past the size.
    Bytes Smaller = Good;
    Put32(Smaller, H + 132, 1000);
    // A stream whose last four bytes (its check value) are cut off: all the
    // data is there, but its end was never seen.
    Bytes NoEnd = Good;
    Put32(NoEnd, H + 20, DataEnd - 4);

    const std::string SizeMsg =
        "The decompressed file's size does not match with the actual size of the file.  The file is " + Names[0];
    struct Case { const char* Name; Bytes* Arc; std::string Message; } Cases[] = {
        {"trailing", &Trailing, ""},
        {"short", &Short, SizeMsg},
        {"corrupt", &Corrupt,
         "The file " + Names[0] + " cannot be decompressed, because its data in the compressed file " + Path("k.1") +
             " is damaged. The setup's files are damaged; please copy or download the setup again."},
        {"bigger", &Bigger, SizeMsg},
        {"smaller", &Smaller, SizeMsg},
        {"noend", &NoEnd, SizeMsg},
    };
    for (Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        WriteBytes(Path("k.1"), *K.Arc);
        TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
        R->SetCompressedFile(Path("k.1"));
        R->SetExtractDirectory(Path(std::string("out_") + K.Name));
        TObjectPtr<TStringList> L(New<TStringList>());
        L->Add(Names[0]);
        R->SetFilesToProcess(L.get());
        EXPECT_EQ(MessageOf([&] { R->Extract(); }), K.Message);
        if (K.Message.empty()) {
            EXPECT_EQ(ReadBytes(Path("out_trailing\\a.txt")), Data);
        } else {
            // No half-written file is left under the entry's name, nor
            // under any other.
            EXPECT_EQ(GetFileAttributesA(Path(std::string("out_") + K.Name + "\\a.txt").c_str()),
                      INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(FilesIn(Path(std::string("out_") + K.Name)), std::vector<std::string>{});
        }
        EXPECT_EQ(R->GetAbort(), !K.Message.empty());
    }
}

TEST_F(ExtractTest, AbortAndHandlerErrors) {
    Bytes Data = Sample(100000, 6, 0);
    auto Names = MakeArchive(Path("files.1"), {{"a.bin", Data}, {"b.bin", Sample(10, 1)}});
    C->SetCompressedFile(Path("files.1"));
    std::string Out = Path("out");

    // Abort from OnStatus: stops after that block, OnAborted, no error; the
    // part written so far is not left under the target's name.
    int Blocks = 0, Aborted = 0;
    C->OnStatus = [&](THnwlCompress* S, const TlzhFileStats& St) {
        EXPECT_EQ(St.FileBytesDone, (Blocks + 1) * 4096);
        if (++Blocks == 3) S->SetAbort(true);
    };
    C->OnAborted = [&](TObject*) { ++Aborted; };
    EXPECT_NO_THROW(Extract(Names, Out));
    EXPECT_EQ(Blocks, 3);
    EXPECT_EQ(Aborted, 1);
    EXPECT_FALSE(Exists(Out + "\\a.bin"));
    EXPECT_FALSE(Exists(Out + "\\b.bin"));
    EXPECT_EQ(FilesIn(Out), std::vector<std::string>{});
    EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);

    // The silent abort: no error, no OnAborted.
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { Abort(); };
    EXPECT_NO_THROW(Extract(Names, Out));
    EXPECT_EQ(Aborted, 1);

    // Other errors set Abort and reach the caller, lists emptied first.
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { throw EAIUserAbort(); };
    C->TargetFileName = "t.bin";
    EXPECT_THROW(Extract(Names, Out), EAIUserAbort);
    EXPECT_TRUE(C->GetAbort());
    EXPECT_EQ(C->TargetFileName, "");
    EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);

    // A target that cannot be created.
    C->OnStatus = nullptr;
    CreateDirectoryA(Path("blocked").c_str(), nullptr);
    CreateDirectoryA(Path("blocked\\a.bin").c_str(), nullptr);   // a folder stands in the way
    EXPECT_EQ(MessageOf([&] { Extract({Names[0]}, Path("blocked")); }), "Cannot create the file " + Path("blocked\\a.bin"));
}

TEST_F(ExtractTest, MissingVolumeAsksOnNewDiskFourTimes) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(1000, 1)}});
    C->SetCompressedFile(Path("files.1"));
    C->ReadHeaders();
    ASSERT_TRUE(MoveFileA(Path("files.1").c_str(), Path("moved.1").c_str()));

    // Without a handler: the volume number.
    EXPECT_EQ(MessageOf([&] { Extract({Names[0]}, Path("out")); }), "Could not open the correct disk file 1");

    // A handler that sets Abort (Cancel at the request for the disk) is
    // asked once: the extraction ends as aborted, through OnAborted.
    std::vector<std::pair<int, std::string>> Asked;
    int AbortedCalls = 0;
    C->OnAborted = [&](TObject*) { ++AbortedCalls; };
    C->SetCompressedFile(Path("files.1"));
    C->OnNewDisk = [&](THnwlCompress* K, int Disk, String& P) {
        Asked.push_back({Disk, P});
        K->SetAbort(true);
    };
    EXPECT_NO_THROW(Extract({Names[0]}, Path("out")));
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(AbortedCalls, 1);
    EXPECT_EQ(GetFileAttributesA(Path("out\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    C->OnAborted = nullptr;

    // A handler that never supplies the file is asked four times; the
    // failure names the last file tried.
    Asked.clear();
    C->SetCompressedFile(Path("files.1"));
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) {
        Asked.push_back({Disk, P});
        P = P + "\\x";
    };
    EXPECT_EQ(MessageOf([&] { Extract({Names[0]}, Path("out")); }),
              "Cannot open the compressed file " + Dir + "\\x\\x\\x\\x\\files.1");
    ASSERT_EQ(Asked.size(), 4u);
    EXPECT_EQ(Asked[0], std::make_pair(1, Dir));
    EXPECT_EQ(Asked[3].second, Dir + "\\x\\x\\x");

    // A handler that points to where the disk is: the file opens there (the
    // headers stay loaded, so only the volume is looked for).
    CreateDirectoryA(Path("disk").c_str(), nullptr);
    ASSERT_TRUE(MoveFileA(Path("moved.1").c_str(), Path("disk\\files.1").c_str()));
    Asked.clear();
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) {
        Asked.push_back({Disk, P});
        P = Dir + "\\disk\\";
    };
    Extract({Names[0]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.txt")), ReadBytes(Names[0]));
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(C->GetCompressedFile(), Path("disk\\files.1")) << "names the volume last opened";
}

// Under owAlways and owAsk an existing target is replaced whatever it holds;
// only an OnReplace handler, also one that OnBeforeExtracting sets, learns of
// it. Folders of the target are made as needed.
TEST_F(ExtractTest, ReplacingUnderAlwaysAndAskAndMakingFolders) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(30000, 5)}});
    Bytes Archived = ReadBytes(Names[0]), Old = {'o', 'l', 'd'};
    struct Case { TOverwriteType Rule; bool Exists; bool Handler; } Cases[] = {
        {owAlways, true, false}, {owAlways, true, true}, {owAlways, false, true},
        {owAsk, true, false},    {owAsk, true, true},    {owAsk, false, true},
    };
    std::string Out = Path("out");
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(GetEnumName(K.Rule)) + (K.Exists ? " existing" : " new") +
                     (K.Handler ? " with handler" : ""));
        RemoveTree(Out);
        CreateDirectoryA(Out.c_str(), nullptr);
        if (K.Exists) WriteBytes(Out + "\\a.txt", Old);
        int Replaced = 0;
        C->OnReplace = nullptr;
        C->OnBeforeExtracting = [&](THnwlCompress* S, const TlzhFileStats&) {
            if (K.Handler)
                S->OnReplace = [&](THnwlCompress* R, const TlzhFileStats&) {
                    ++Replaced;
                    R->TargetFileName = "renamed.txt";
                };
        };
        C->SetOverwrite(K.Rule);
        C->SetCompressedFile(Path("files.1"));
        Extract({Names[0]}, Out);
        bool Renamed = K.Exists && K.Handler;
        EXPECT_EQ(Replaced, Renamed ? 1 : 0);
        EXPECT_EQ(ReadBytes(Out + "\\a.txt"), Renamed ? Old : Archived);
        EXPECT_EQ(Exists(Out + "\\renamed.txt"), Renamed);
        if (Renamed) {
            EXPECT_EQ(ReadBytes(Out + "\\renamed.txt"), Archived);
        }
    }
    C->OnBeforeExtracting = nullptr;
    C->OnReplace = nullptr;
    C->SetOverwrite(owAlways);

    Extract({Names[0]}, Path("deep\\er\\still"));
    EXPECT_EQ(ReadBytes(Path("deep\\er\\still\\a.txt")), Archived);
    WriteBytes(Path("plain"), Old);   // a file stands where the folder should be
    EXPECT_EQ(MessageOf([&] { Extract({Names[0]}, Path("plain\\sub")); }),
              "Cannot create the file " + Path("plain\\sub\\a.txt"));
    EXPECT_EQ(ReadBytes(Path("plain")), Old);
}

// Names that would lead out of the extraction folder, or to no file at all:
// only the part after the last '\', '/' or ':' is used (without the trailing
// dots and blanks that Windows drops); what leaves no file name, or names a
// device, is refused before anything is written. The stored name is tried,
// and the same name given as TargetFileName for a harmless entry.
TEST_F(ExtractTest, HostileEntryNamesStayInsideTheFolderOrAreRefused) {
    const std::string Long(96, 'n');
    std::string Climb;   // 100 characters
    for (int I = 0; I < 33; ++I) Climb += "../";
    Climb += "E";
    const struct { std::string Name; std::string File; } Rows[] = {
        {"../../E.exe", "E.exe"},                    // forward slashes
        {"..\\..\\E.exe", "E.exe"},
        {"sub/..\\up/../E.exe", "E.exe"},            // mixed
        {"/E.exe", "E.exe"},
        {"C:E.exe", "E.exe"},                        // drive-relative
        {"C:\\E.exe", "E.exe"},
        {"\\\\server\\share\\E.exe", "E.exe"},       // UNC
        {"//server/share/E.exe", "E.exe"},
        {"\\\\?\\C:\\E.exe", "E.exe"},
        {"E.exe. . ", "E.exe"},                      // trailing dots and blanks
        {"COM0.txt", "COM0.txt"},                    // no device
        {"CONSOLE.txt", "CONSOLE.txt"},
        {Long + ".txt", Long + ".txt"},              // 100 characters
        {Climb, "E"},
        {"..", ""},
        {".", ""},
        {"...", ""},
        {". .", ""},
        {"sub/..", ""},
        {"sub\\", ""},
        {"sub/", ""},
        {"C:", ""},
        {"C:..", ""},
        {"\\\\server\\share\\", ""},
        {"CON", ""},                                 // devices, with any extension
        {"con.txt", ""},
        {"NUL.txt", ""},
        {"aux .log", ""},
        {"COM1", ""},
        {"lpt9.txt", ""},
        {"CONOUT$", ""},
        {"COM\xB9", ""},                             // also with a superscript digit
        {"lpt\xB2.txt", ""},
        {"com\xB3 .log", ""},
        {"dir/LPT\xB9.x", ""},
        {"dir/PRN.x.y", ""},
        {"a\x01" "b.txt", ""},                       // no file name holds a control character
    };
    const std::string Arc = Path("files.1");
    const Bytes Data = Sample(3000, 7);
    const std::string Source = MakeArchive(Arc, {{"a.txt", Data}})[0];
    const Bytes Good = ReadBytes(Arc);
    const std::string Out = Path("out");
    char Cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, Cwd);
    // Every place outside the folder that the hostile names point at.
    const std::vector<std::string> Outside = {Path("E.exe"), Dir + "\\..\\E.exe", Path("src\\E.exe"),
                                              std::string(Cwd) + "\\E.exe", "C:\\E.exe", Dir + "\\..\\..\\E.exe"};
    for (const auto& R : Rows) {
        ASSERT_LE(R.Name.size(), 100u) << R.Name;
        Bytes Hostile = Good;
        Hostile[5 + 24] = uint8_t(R.Name.size());
        std::memset(Hostile.data() + 5 + 25, 0, 100);
        std::memcpy(Hostile.data() + 5 + 25, R.Name.data(), R.Name.size());
        for (bool AsTarget : {false, true}) {
            const std::string Entry = AsTarget ? Source : R.Name;
            WriteBytes(Arc, AsTarget ? Good : Hostile);
            C->Free();   // the headers are read anew
            C = New<THnwlCompress>(nullptr);
            C->SetCompressedFile(Arc);
            RemoveTree(Out);
            if (AsTarget) C->TargetFileName = R.Name;
            const std::string What = R.Name + (AsTarget ? " as TargetFileName" : " as stored name");
            const std::string Error = MessageOf([&] { Extract({Entry}, Out); });
            if (R.File.empty()) {
                EXPECT_EQ(Error, "Cannot extract the file <" + Entry + "> of the archive <" + Arc + ">: <" + R.Name +
                                     "> is not the name of a file")
                    << What;
                EXPECT_FALSE(Exists(Out)) << What;
            } else {
                EXPECT_EQ(Error, "") << What;
                EXPECT_EQ(ReadBytes(Out + "\\" + R.File), Data) << What;
                WIN32_FIND_DATAA F;
                int Count = 0;
                HANDLE H = FindFirstFileA((Out + "\\*").c_str(), &F);
                for (bool More = H != INVALID_HANDLE_VALUE; More; More = FindNextFileA(H, &F))
                    Count += std::string(F.cFileName) != "." && std::string(F.cFileName) != "..";
                if (H != INVALID_HANDLE_VALUE) FindClose(H);
                EXPECT_EQ(Count, 1) << What;
            }
            for (const std::string& P : Outside) EXPECT_FALSE(Exists(P)) << What << ": " << P;
            EXPECT_EQ(C->TargetFileName, "") << What;
        }
    }
}

// While an install stage holds the archive open, every entry still comes
// from the archive as it is at that moment: rewritten in place by another
// program, added to by another component, or read and copied meanwhile;
// the end of the hold leaves no handle behind.
TEST_F(ExtractTest, HeldArchiveIsTheArchiveAsItIsAtEachEntry) {
    const Bytes A1 = Sample(30000, 1, 1), B1 = Sample(9000, 2, 2), A2 = Sample(12000, 3, 0), B2 = Sample(50000, 4, 1),
                C3 = Sample(7000, 5, 2);
    // Two archives of the same entry names and other bytes.
    auto Names = MakeArchive(Path("second.1"), {{"a.txt", A2}, {"b.bin", B2}});
    MakeArchive(Path("files.1"), {{"a.txt", A1}, {"b.bin", B1}});
    const Bytes Second = ReadBytes(Path("second.1"));
    // Another program's rewrite, through a handle that shares as readers do.
    auto Rewrite = [&](const std::string& File, const Bytes& Data) {
        HANDLE H = CreateFileA(File.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        DWORD N = 0;
        WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &N, nullptr);
        CloseHandle(H);
        ASSERT_EQ(N, Data.size());
    };

    C->SetCompressedFile(Path("files.1"));
    C->HoldArchive(true);
    EXPECT_TRUE(C->ArchiveHeld());
    Extract({Names[0]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.txt")), A1);
    Extract({Names[1]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), B1);

    // Read and copied by others between two entries.
    EXPECT_TRUE(CopyFileA(Path("files.1").c_str(), Path("copy.1").c_str(), FALSE));
    EXPECT_EQ(ReadBytes(Path("copy.1")), ReadBytes(Path("files.1")));

    // Rewritten in place with other entries: its headers are read again.
    Rewrite(Path("files.1"), Second);
    Extract({Names[1]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), B2);
    Extract({Names[0]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.txt")), A2);

    // Another component adds an entry: it is found.
    WriteBytes(Path("src\\c.dat"), C3);
    {
        TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
        W->SetCompressedFile(Path("files.1"));
        W->GetFilesToProcess()->Add(Path("src\\c.dat"));
        W->Compress(lzcOnlyAdd, 2);
    }
    Extract({Path("src\\c.dat"), Names[1]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\c.dat")), C3);
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), B2);

    // The end of the hold closes the archive: it can be replaced.
    C->HoldArchive(false);
    EXPECT_FALSE(C->ArchiveHeld());
    EXPECT_TRUE(DeleteFileA(Path("files.1").c_str()));
    EXPECT_TRUE(MoveFileA(Path("copy.1").c_str(), Path("files.1").c_str()));
}

// An entry whose stream inflates to far more than its header declares is
// stopped at the declared size: the output never grows past it.
TEST_F(ExtractTest, AStreamLargerThanItsSizeIsStoppedThere) {
    const size_t Big = 32u << 20;   // 32 MB of zeros: about 32 KB of stream
    auto Names = MakeArchive(Path("files.1"), {{"zeros.bin", Bytes(Big, 0)}});
    Bytes Arc = ReadBytes(Path("files.1"));
    ASSERT_LT(Arc.size(), Big / 100);
    for (int32_t Declared : {0, 10, 4096, 100000, -1}) {
        SCOPED_TRACE(Declared);
        Put32(Arc, 5 + 132, Declared);
        WriteBytes(Path("bomb.1"), Arc);
        TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
        R->SetCompressedFile(Path("bomb.1"));
        R->SetExtractDirectory(Path("out"));
        int64_t MostDone = 0;
        R->OnStatus = [&](THnwlCompress*, const TlzhFileStats& S) { MostDone = std::max<int64_t>(MostDone, S.FileBytesDone); };
        TObjectPtr<TStringList> L(New<TStringList>());
        L->Add(Names[0]);
        R->SetFilesToProcess(L.get());
        EXPECT_EQ(MessageOf([&] { R->Extract(); }),
                  "The decompressed file's size does not match with the actual size of the file.  The file is " +
                      Names[0]);
        EXPECT_LE(MostDone, std::max<int32_t>(Declared, 0));
        EXPECT_EQ(GetFileAttributesA(Path("out\\zeros.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// A date that is no date (not a number, infinite, far out of range) is one
// that cannot be given to the file: the entry fails with the date error, and
// no file is left under its name.
TEST_F(ExtractTest, AnEntryWhoseDateIsNoDate) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(1000, 9, 1)}});
    Bytes Good = ReadBytes(Path("files.1"));
    for (double Bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        SCOPED_TRACE(Bad);
        Bytes Arc = Good;
        std::memcpy(Arc.data() + 5 + 8, &Bad, 8);
        WriteBytes(Path("d.1"), Arc);
        TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
        R->SetCompressedFile(Path("d.1"));
        R->SetExtractDirectory(Path("out"));
        TObjectPtr<TStringList> L(New<TStringList>());
        L->Add(Names[0]);
        R->SetFilesToProcess(L.get());
        EXPECT_EQ(MessageOf([&] { R->Extract(); }), "Cannot set the date of the file just extracted.");
        EXPECT_EQ(GetFileAttributesA(Path("out\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// An entry is written beside its target and takes the target's place only
// once it is whole and dated: stopped by the user, failed by a handler,
// damaged or undatable, it leaves the target as it was (missing, or the old
// file with its bytes and date) and no file of its own; the next extraction
// replaces the old file whole.
TEST_F(ExtractTest, AnEntryThatStopsOrFailsLeavesTheTargetAsItWas) {
    const Bytes Data = Sample(100000, 6, 0), Old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    auto Names = MakeArchive(Path("files.1"), {{"a.bin", Data}});
    const Bytes Good = ReadBytes(Path("files.1"));
    Bytes Corrupt = Good;
    for (size_t I = 2000; I < 2060; ++I) Corrupt[I] ^= 0x5A;
    Bytes Bigger = Good;
    Put32(Bigger, 5 + 132, 100001);
    Bytes NoDate = Good;
    const double Nan = std::nan("");
    std::memcpy(NoDate.data() + 5 + 8, &Nan, 8);
    const std::string Target = Path("out\\a.bin");
    enum TStop { sNone, sAbort, sSilent, sHandlerError };
    const struct Row {
        const char* Name;
        const Bytes* Archive;
        TStop Stop;
        std::string Message;
    } Rows[] = {
        {"Abort after the third block", &Good, sAbort, ""},
        {"silent abort", &Good, sSilent, ""},
        {"a handler's error", &Good, sHandlerError, "Installation aborted by the user"},
        {"damaged stream", &Corrupt, sNone,
         "The file " + Names[0] + " cannot be decompressed, because its data in the compressed file " +
             Path("k.1") + " is damaged. The setup's files are damaged; please copy or download the setup again."},
        {"size mismatch", &Bigger, sNone,
         "The decompressed file's size does not match with the actual size of the file.  The file is " + Names[0]},
        {"no date", &NoDate, sNone, "Cannot set the date of the file just extracted."},
    };
    // The caller may say that the name is free (the stage made the folder):
    // the entry is then written under its own name, and should a file be
    // there after all it is kept as any other.
    const struct Place {
        bool Existing, KnownAbsent;
        const char* Name;
    } Places[] = {{false, false, ", no file there"},
                  {false, true, ", no file there, known to be free"},
                  {true, false, ", over an old file"},
                  {true, true, ", over an old file the caller did not know of"}};
    for (const Row& R : Rows)
        for (const Place& P : Places) {
            const bool Existing = P.Existing;
            SCOPED_TRACE(std::string(R.Name) + P.Name);
            RemoveTree(Path("out"));
            CreateDirectoryA(Path("out").c_str(), nullptr);
            if (Existing) {
                WriteBytes(Target, Old);
                SetLocalTime(Target, 1999, 12, 31, 23, 59, 58);
            }
            const int32_t OldAge = DosAge(Target);
            WriteBytes(Path("k.1"), *R.Archive);
            TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
            K->SetCompressedFile(Path("k.1"));
            K->SetExtractDirectory(Path("out"));
            int Blocks = 0;
            K->OnStatus = [&](THnwlCompress* S, const TlzhFileStats& St) {
                if (St.Done || ++Blocks < 3) return;
                if (R.Stop == sAbort) S->SetAbort(true);
                if (R.Stop == sSilent) Abort();
                if (R.Stop == sHandlerError) throw EAIUserAbort();
            };
            K->GetFilesToProcess()->Add(Names[0]);
            K->TargetKnownAbsent = P.KnownAbsent;
            EXPECT_EQ(MessageOf([&] { K->Extract(); }), R.Message);
            EXPECT_GE(Blocks, 1) << "nothing was written";
            if (Existing) {
                EXPECT_EQ(ReadBytes(Target), Old);
                EXPECT_EQ(DosAge(Target), OldAge);
                EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"a.bin"});
            } else {
                EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{});
            }
            // the next extraction, from the sound archive, puts the whole
            // entry in place
            K->SetCompressedFile(Path("files.1"));
            K->OnStatus = nullptr;
            K->GetFilesToProcess()->Add(Names[0]);
            K->TargetKnownAbsent = P.KnownAbsent && !Existing;
            EXPECT_EQ(MessageOf([&] { K->Extract(); }), "");
            EXPECT_EQ(ReadBytes(Target), Data);
            EXPECT_EQ(DosAge(Target), DosAge(Names[0]));
            EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"a.bin"});
        }
}

// A target that cannot be replaced (read-only, or held open by another
// handle without sharing) fails the entry when the whole entry would take
// its place: the target is untouched and no file of the entry's is left.
TEST_F(ExtractTest, ATargetThatCannotBeReplacedStaysAsItWas) {
    const Bytes Data = Sample(20000, 4, 1), Old = {'o', 'l', 'd'};
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Data}});
    const std::string Out = Path("out"), Target = Out + "\\a.txt";
    for (bool Held : {false, true}) {
        SCOPED_TRACE(Held ? "held open" : "read-only");
        RemoveTree(Out);
        CreateDirectoryA(Out.c_str(), nullptr);
        WriteBytes(Target, Old);
        HANDLE H = INVALID_HANDLE_VALUE;
        if (Held)
            H = CreateFileA(Target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        else
            SetFileAttributesA(Target.c_str(), FILE_ATTRIBUTE_READONLY);
        C->SetCompressedFile(Path("files.1"));
        const std::string Error = MessageOf([&] { Extract({Names[0]}, Out); });
        if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
        SetFileAttributesA(Target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(Error, "Cannot create the file " + Target);
        EXPECT_EQ(ReadBytes(Target), Old);
        EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"a.txt"});
    }
}

// A caller's word that no file is under the target's name spares the look
// for one; a file that is there after all is dealt with as without it.
TEST_F(ExtractTest, ATargetSaidToBeAbsentIsStillReplacedOrKeptAsAlways) {
    const Bytes Data = Sample(20000, 6, 1), Old = {'o', 'l', 'd'};
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Data}});
    const std::string Out = Path("out"), Target = Out + "\\a.txt";
    enum { Absent, Plain, ReadOnly, Held };
    for (int Case : {Absent, Plain, ReadOnly, Held}) {
        SCOPED_TRACE(Case);
        RemoveTree(Out);
        CreateDirectoryA(Out.c_str(), nullptr);
        if (Case != Absent) WriteBytes(Target, Old);
        if (Case == ReadOnly) SetFileAttributesA(Target.c_str(), FILE_ATTRIBUTE_READONLY);
        HANDLE H = INVALID_HANDLE_VALUE;
        if (Case == Held)
            H = CreateFileA(Target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        C->SetCompressedFile(Path("files.1"));
        C->SetOverwrite(owAlways);
        C->TargetKnownAbsent = true;
        const std::string Error = MessageOf([&] { Extract({Names[0]}, Out); });
        if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
        SetFileAttributesA(Target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_FALSE(C->TargetKnownAbsent);   // it holds for one call
        if (Case == Absent || Case == Plain) {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(ReadBytes(Target), Data);
        } else {
            EXPECT_EQ(Error, "Cannot create the file " + Target);
            EXPECT_EQ(ReadBytes(Target), Old);
        }
        EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"a.txt"});
    }
}
