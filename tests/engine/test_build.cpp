// The build of the distributables: the setup checksum, the self-extract
// record, the lookup of the kit's folder and the whole build into a folder,
// with its failures, against Wine's registry and files.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include "Registry.h"
#include "engine_test_support.h"
#include "routines_Registry.h"
#include "routines_crypto.h"
#include "uFileCheckSum.h"
#include "uNetDigestList.h"

using namespace enginetest;

namespace {

// Reads a 32-bit integer in the machine's byte order. The memcpy lets Offset be unaligned, such as
// a record field that follows a loader of odd size. Nothing here checks the bounds, so a caller
// first asserts the size of S.
int32_t At(const std::string& S, size_t Offset) {
    int32_t V;
    std::memcpy(&V, S.data() + Offset, 4);
    return V;
}

}  // namespace

// Declared here because BuildRoadReadsBuildInfAndEnds calls it, while the definition stands
// further down between the later build tests.
static void FilesBelow(const String& Dir, const String& Rel, std::vector<String>& Out);

// --- the checksum ----------------------------------------------------------
TEST(SetupChecksum, DigestOfTheFirstSecureHashStandard) {
    // The digests are those of SHA-0, which lacks the one-bit rotation that SHA-1 has in its
    // message schedule, so a SHA-1 routine would fail the rows. The lengths test the padding: 56
    // bytes leave no room in the 64-byte block for the end mark and the 8-byte length, and 1000000
    // bytes are exactly 15625 blocks, so the padding needs a block of its own.
    const struct { std::string Text; const char* Digest; } Rows[] = {
        {"", "F96CEA198AD1DD5617AC084A3D92C6107708C0EF"},
        {"abc", "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "D2516EE1ACFA5BAF33DFC1C471E438449EF134C8"},
        {std::string(1000000, 'a'), "3232AFFA48628A26653B5AAA44541FD90D690603"},
    };
    for (const auto& R : Rows) EXPECT_EQ(SHA0Hex(R.Text), R.Digest) << R.Text.size();
    // pieces of any size give the digest of the whole
    TSHA0 H;
    const std::string Text = Rows[2].Text;
    // The 56 bytes go in as eight pieces of seven, none of which fills a block, so the object must
    // carry the partial block from call to call. The min keeps the last piece inside the text if
    // its length is no longer a multiple of seven.
    for (size_t I = 0; I < Text.size(); I += 7) H.Update(Text.data() + I, std::min<size_t>(7, Text.size() - I));
    TSHA0Digest D;
    H.Final(D);
    TSHA0 Again;
    Again.Update(Text);
    TSHA0Digest E;
    Again.Final(E);
    // D came from the pieces and E from one Update. The next check ties the text to the published
    // value too, so the two ways cannot agree on a wrong digest.
    EXPECT_EQ(D, E);
    EXPECT_EQ(SHA0Hex(Text), Rows[2].Digest);
}

TEST(SetupChecksum, FileChecksumIsAppendedAndVerified) {
    const String File = TempDir("engine_test_build_sum.bin");
    std::string Data(70000, '\0');
    // The cast keeps the low byte, which gives 7, 38, 69 and so on and repeats after 256 bytes.
    // Neighbouring bytes differ, so a dropped or shifted byte in a read buffer changes the digest.
    for (size_t I = 0; I < Data.size(); ++I) Data[I] = char(I * 31 + 7);
    Write(File, Data);
    String Sum;
    CalcFileChecksum(File, false, Sum);
    EXPECT_EQ(Sum, SHA0Hex(Data));
    // An empty checksum asks the function to work out the sum itself. It appends 40 hex digits, so
    // the file grows from 70000 to 70040 bytes.
    AppendFileChecksum(File, "");
    EXPECT_EQ(Bytes(File), Data + Sum);
    String Check;
    // The file now has 70040 bytes. Without the last 40 the digest covers the first 70000 again
    // and must equal Sum.
    CalcFileChecksum(File, true, Check);   // a verifier leaves the last 40 bytes out
    EXPECT_EQ(Check, Sum);
    AppendFileChecksum(File, std::string(40, 'Z'));   // a given checksum is written as given
    EXPECT_EQ(Bytes(File), Data + Sum + std::string(40, 'Z'));
    // A given checksum must have the width that the verifier leaves out. One of 39 characters is
    // refused, since a later check would cut the file one byte too early.
    EXPECT_EQ(MessageOf<Exception>([&] { AppendFileChecksum(File, std::string(39, '0')); }), "Can't calculate Checksum");
    DeleteFileA(File.c_str());
    const String Missing = TempDir("engine_test_build_none.bin");
    EXPECT_EQ(MessageOf<Exception>([&] { CalcFileChecksum(Missing, false, Sum); }),
              "Can't find file \"" + Missing + "\"!");
    EXPECT_EQ(MessageOf<Exception>([&] { AppendFileChecksum(Missing, ""); }), "Can't find file \"" + Missing + "\"!");
}

// --- the self-extract record -------------------------------------------------
TEST(SelfExtractRecord, PlainRecordAndReadingItBack) {
    const String File = TempDir("engine_test_build_rec.bin");
    Write(File, "loader");
    TCustomInstall::AppendNotSelfExtractRecord(File);
    const std::string B = Bytes(File);
    // The plain record is 56 bytes: a 16-byte signature, four 4-byte offsets and 24 more bytes.
    // That is the layout of the 96-byte record without its 40-character checksum.
    ASSERT_EQ(B.size(), 6u + 56u);
    // The signature is a counted string: the length byte 14, the 14 letters and one zero, 16 bytes
    // together. The explicit length 16 is needed, or the std::string would end before the zero.
    EXPECT_EQ(B.substr(6, 16), std::string("\x0eNOTSELFEXTRACT\0", 16));
    EXPECT_EQ(B.substr(22), std::string(40, '\0'));
    // the record is read 96 bytes before the end, the signature untested
    Write(File, std::string(50, 'x') + std::string("\x0eSELFEXTRACTING\0", 16) +
                    std::string("\x10\0\0\0\x20\0\0\0\x21\0\0\0\x30\0\0\0", 16) + std::string(24, '\0') +
                    std::string(40, 'C'));
    // The file just written has 50 + 16 + 16 + 24 + 40 = 146 bytes, so the record starts at 146 -
    // 96 = 50, right after the filler.
    TSelfExtractInfo Info;
    TCustomInstall::ReadSelfExtractInfo(File, Info);
    // Adding 1 skips the length byte in front of the letters.
    EXPECT_EQ(std::string(Info.Signature + 1, 14), "SELFEXTRACTING");
    EXPECT_EQ(Info.SetupStart, 0x10);
    EXPECT_EQ(Info.SetupEnd, 0x20);
    EXPECT_EQ(Info.FilesStart, 0x21);
    EXPECT_EQ(Info.FilesEnd, 0x30);
    const String Cannot = "Could not read the extraction info from the archive file %s when trying to find the correct "
                          "offset into the self extracting file";
    // Two ways to fail with one message: a file that does not exist, and one of 95 bytes, a byte
    // too short to hold the record. File is written anew inside the loop, just before its own
    // turn.
    for (const String& Bad : {TempDir("engine_test_build_none.bin"), File}) {
        if (Bad == File) Write(File, std::string(95, 'x'));
        String Expected = Cannot;
        Expected.replace(Expected.find("%s"), 2, Bad);
        EXPECT_EQ(MessageOf<IEInstall>([&] { TCustomInstall::ReadSelfExtractInfo(Bad, Info); }), Expected);
    }
    DeleteFileA(File.c_str());
}

// --- the kit's folder ------------------------------------------------------------
struct KitFolder : ::testing::Test {
    // Points the lookup at keys of the test's own, so the real settings of the machine are neither
    // read nor changed. The key names are static members and outlive the fixture object, so a
    // fixture that needs them sets them itself.
    void SetUp() override {
        HarnwellInfo::SearchPathKey = "\\Software\\engine_test_build\\Library";
        HarnwellInfo::RootDirKey = "\\Software\\engine_test_build";
        Root = TempDir("engine_test_build_root");
        CreateDirectoryA(Root.c_str(), nullptr);
        CreateDirectoryA((Root + "\\Kit").c_str(), nullptr);
        CreateDirectoryA((Root + "\\Empty").c_str(), nullptr);
        // The marker file is what makes a folder count as the kit's. Root and Empty exist but lack
        // it, so the rows can tell a folder that exists from the right one.
        Write(Root + "\\Kit\\H32V52.TXT", "kit");
        WriteRegistryString(rrLocalMachine, HarnwellInfo::RootDirKey, "RootDir", Root);
    }
    void TearDown() override {
        // Both hives are cleared: SetUp writes the root folder under the local machine,
        // SetSearchPath writes the path under the current user.
        DeleteRegistryKeyTree(rrCurrentUser, "\\Software\\engine_test_build");
        DeleteRegistryKeyTree(rrLocalMachine, "\\Software\\engine_test_build");
        RemoveTree(Root);
    }
    void SetSearchPath(const String& Path) {
        WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Path);
    }
    String Root;
};

TEST_F(KitFolder, FirstEntryWithTheMarkerAfterTheRootMacros) {
    // Row by row: Empty has no marker and is passed over, and Kit loses its trailing backslash;
    // $(WBROOT) stands for the RootDir value; $(WBR) does too, and a folder that does not exist is
    // no error; no entry with the marker gives an empty result.
    const struct { String Path; String Folder; } Rows[] = {
        {Root + "\\Empty;" + Root + "\\Kit\\;" + Root, Root + "\\Kit"},
        {"$(WBROOT)\\Empty;$(WBROOT)\\Kit", Root + "\\Kit"},
        {"C:\\nowhere;$(WBR)\\Kit\\", Root + "\\Kit"},
        {Root + "\\Empty;" + Root, ""},
    };
    for (const auto& R : Rows) {
        SetSearchPath(R.Path);
        // The old content shows that the lookup clears its result. For the last row, a function
        // that simply returned when nothing matched would leave "stale" here.
        String Folder = "stale";
        HarnwellInfo::GetKitDirectory(false, Folder);
        EXPECT_EQ(Folder, R.Folder) << R.Path;
    }
    const char* const SMissing = "Cannot find the the Harnwell directory on the VCL library search path";
    String Folder;
    // The registry still holds the path of the last row, which has no entry with the marker. The
    // same lookup that gave an empty string now raises, because the first argument is true.
    EXPECT_EQ(MessageOf<IENoHarnwellPath>([&] { HarnwellInfo::GetKitDirectory(true, Folder); }), SMissing);
    // A path of blanks counts as one without the kit: it raises with true and gives an empty
    // folder with false.
    SetSearchPath("   ");
    EXPECT_EQ(MessageOf<IENoHarnwellPath>([&] { HarnwellInfo::GetKitDirectory(true, Folder); }), SMissing);
    HarnwellInfo::GetKitDirectory(false, Folder);
    EXPECT_EQ(Folder, "");
}

// --- the build ----------------------------------------------------------------------
struct BuildTest : InstallOnForm {
    // The base fixture comes first, as it makes the form and sets the command line that Load
    // needs. The folders and the registry value after it are what a build reads from outside the
    // form.
    void SetUp() override {
        InstallOnForm::SetUp();
        HarnwellInfo::SearchPathKey = "\\Software\\engine_test_build\\Library";
        HarnwellInfo::RootDirKey = "\\Software\\engine_test_build";
        Base = TempDir("engine_test_build");
        // Leftovers of a run that was broken off would spoil the tests that count or compare the
        // files in the build folder, so the tree is removed before it is made.
        RemoveTree(Base);
        CreateDirectoryA(Base.c_str(), nullptr);
        for (const char* D : {"\\Kit", "\\Source", "\\Out"}) CreateDirectoryA((Base + D).c_str(), nullptr);
        Write(Base + "\\Kit\\H32V52.TXT", "kit");
        // The probe serves as the loader as well as the install program, so a test can compare the
        // head of setup.exe with the bytes of Probe().
        ASSERT_TRUE(CopyFileA(Probe().c_str(), (Base + "\\Kit\\HarnwellLoadProgram.exe").c_str(), FALSE));
        // 5000 + 7 = 5007 bytes. WebDistributionWritesTheNetFileList expects this size in the
        // list, so the two must change together.
        Write(Base + "\\Source\\product.txt", std::string(5000, 'p') + "product");
        Write(Base + "\\Source\\License.rtf", "{\\rtf1 licence}");
        WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Base + "\\Kit");
    }
    // The base fixture frees the form first, and only then does the folder go that its components
    // refer to. The registry is cleared only under the current user, where this fixture writes.
    void TearDown() override {
        InstallOnForm::TearDown();
        DeleteRegistryKeyTree(rrCurrentUser, "\\Software\\engine_test_build");
        RemoveTree(Base);
    }
    // More is put among the properties of Install1, so it must be property lines that end in a
    // line break. The product file is an object after the install, tied to it by Container.
    // Without it the project has just the program and the presetup file to pack.
    void LoadProject(bool WithFile, const String& More = "") {
        Load("    PresetupFiles.Strings = (\n      '" + Base + "\\Source\\License.rtf')\n" + More,
             WithFile ? "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n"
                        "    ArchiveFileType = psContainerArchiveFile\n"
                        "    IncludeFromDir = '" + Base + "\\Source'\n    UniqueID = 3\n  end\n"
                      : "");
    }
    // Returns the number of entries in an archive and, when Names is given, adds the stored name
    // of each in archive order. Names is not cleared first, so a caller passes an empty vector.
    // The TObjectPtr owns the archive object and frees it on return.
    int EntriesOf(const String& Archive, std::vector<String>* Names = nullptr) {
        TObjectPtr<THnwlCompress> Own(New<THnwlCompress>(nullptr));
        THnwlCompress* K = Own.get();
        K->SetCompressedFile(Archive);
        const int N = K->GetFileCount();
        // Names is tested first, so a call without it skips the loop and just counts.
        for (int I = 0; Names && I < N; ++I) {
            TlzhFileStats S;
            K->GetFileStats(I, S);
            Names->push_back(S.FileName);
        }
        return N;
    }
    String Base;
};

TEST_F(BuildTest, SelfExtractingSetupJoinsLoaderArchivesRecordAndChecksum) {
    LoadProject(true);
    TInstall* I = Install();
    // The pointer is kept to compare after the build, which must leave the install with the same
    // archive specifier and an empty archive file name. Otherwise a second Build on this object
    // would start from other settings than the first.
    TCustomPathSpecifier* Type = I->GetArchiveFileType();
    const String Out = Base + "\\Out";
    std::vector<String> Events;
    // The handlers append to one list, so the comparison below proves the order as well as that
    // each ran exactly once.
    I->OnBeforeBuildArchives = [&](TObject*) { Events.push_back("archives"); };
    I->OnAfterCreateSelfExtractor = [&](TObject*) { Events.push_back("self-extractor"); };
    I->Build(Probe(), Out, true);
    EXPECT_EQ(Events, (std::vector<String>{"archives", "self-extractor"}));
    EXPECT_EQ(I->GetArchiveFileType(), Type);   // the install's archive is back
    EXPECT_EQ(I->GetArchiveFile(), "");

    const std::string Loader = Bytes(Probe()), Setup1 = Bytes(Out + "\\setup.1"), Files1 = Bytes(Out + "\\files.1");
    const std::string Exe = Bytes(Out + "\\setup.exe");
    ASSERT_FALSE(Setup1.empty());
    ASSERT_FALSE(Files1.empty());
    // The parts lie end to end: loader, setup.1, files.1 and the 96-byte record. The size is
    // asserted before the substr calls, which would throw if an offset lay beyond the end.
    ASSERT_EQ(Exe.size(), Loader.size() + Setup1.size() + Files1.size() + 96);
    EXPECT_EQ(Exe.substr(0, Loader.size()), Loader);
    EXPECT_EQ(Exe.substr(Loader.size(), Setup1.size()), Setup1);
    EXPECT_EQ(Exe.substr(Loader.size() + Setup1.size(), Files1.size()), Files1);
    TSelfExtractInfo Info;
    TCustomInstall::ReadSelfExtractInfo(Out + "\\setup.exe", Info);
    EXPECT_EQ(std::string(Info.Signature, 16), std::string("\x0eSELFEXTRACTING\0", 16));
    // Offsets count from zero, so the setup part starts at an offset equal to the loader's size.
    EXPECT_EQ(Info.SetupStart, int32_t(Loader.size()));
    // The ends are inclusive: SetupEnd is the last byte of its part, and the next part begins one
    // byte later.
    EXPECT_EQ(Info.SetupEnd + 1, Info.FilesStart);
    // With a file of 1000 bytes the record would start at 904, and FilesEnd, the last byte before
    // it, would be 903 = 1000 - 97.
    EXPECT_EQ(Info.FilesEnd, int32_t(Exe.size()) - 97);
    // 32 skips the signature and the four offsets, 16 bytes each. The 24 bytes up to the checksum
    // must stay zero.
    EXPECT_EQ(Exe.substr(Exe.size() - 96 + 32, 24), std::string(24, '\0'));
    // The checksum covers everything before itself, including the first 56 bytes of the record.
    // The record must therefore be complete before the sum is taken.
    EXPECT_EQ(Exe.substr(Exe.size() - 40), SHA0Hex(Exe.substr(0, Exe.size() - 40)));

    std::vector<String> Names;
    EXPECT_EQ(EntriesOf(Out + "\\setup.1", &Names), 2);
   // the install program, then the presetup file
    ASSERT_EQ(Names.size(), 2u);
    // The archive keeps the program's own file name, although the finished file is called
    // setup.exe. SameText ignores case, and ExtractFileName drops any folder stored with the name.
    EXPECT_TRUE(SameText(ExtractFileName(Names[0]), "launch_probe.exe")) << Names[0];
    EXPECT_TRUE(SameText(ExtractFileName(Names[1]), "License.rtf")) << Names[1];
    EXPECT_EQ(EntriesOf(Out + "\\files.1"), 1);

    // built again into the same folder: the same layout, not a longer one
    I->Build(Probe(), Out, true);
    // The first setup.exe already lies in the folder. Had the second build appended to it, or
    // added entries to the old archives, the size would have grown.
    EXPECT_EQ(Bytes(Out + "\\setup.exe").size(), Exe.size());
}

TEST_F(BuildTest, WithoutProductFilesTheRecordHasNoFilesPart) {
    LoadProject(false);
    const String Out = Base + "\\Out";
    Install()->Build(Probe(), Out, true);
    const std::string Exe = Bytes(Out + "\\setup.exe"), Setup1 = Bytes(Out + "\\setup.1");
    ASSERT_FALSE(FileExists(Out + "\\files.1"));
    ASSERT_EQ(Exe.size(), Bytes(Probe()).size() + Setup1.size() + 96);
    // The offsets follow the 16-byte signature: SetupStart at 16, SetupEnd at 20, FilesStart at
    // 24, FilesEnd at 28. With no files.1 the last two are zero.
    EXPECT_EQ(At(Exe, Exe.size() - 96 + 24), 0);
    EXPECT_EQ(At(Exe, Exe.size() - 96 + 28), 0);
    // The setup part now reaches up to the record, so SetupEnd takes the value that FilesEnd has
    // in a full set.
    EXPECT_EQ(At(Exe, Exe.size() - 96 + 20), int32_t(Exe.size()) - 97);
}

TEST_F(BuildTest, FailuresNameTheMissingPiece) {
    const String Out = Base + "\\Out";
    const String Loader = Base + "\\Kit\\HarnwellLoadProgram.exe";
    // the failures after setup.1 was written: it is removed again, and the message says so
    const String Removed = " The build did not finish: what it had written was removed, and the build folder " + Out +
                           " holds no set of distributables.";
    // The rows run in order and share the registry and the kit folder. Before is called after the
    // project is loaded, so it can change the install itself. The first three rows fail before
    // anything is written, so their messages lack the text about the removal.
    const struct Row {
        std::function<void()> Before;
        String Exe;
        String Message;
    } Rows[] = {
        {[&] { Install()->SetUseLoadingProgram(false); }, Probe(),
         "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is set to False"},
        {[] {}, "  ", "Cannot create setup file. Executable is blank"},
        {[] {}, Base + "\\none.exe", "TInstall: Cannot find the executable file " + Base + "\\none.exe"},
        {[&] { WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Base); }, Probe(),
         "The HKEY_LOCAL_MACHINE | \\Software\\QORN\\H32V52 key in the registry is either missing or points to an "
         "invalid OBX directory" + Removed},
        {[&] {
             // The row before left the search path at a folder without the marker. It is set back
             // so that the lookup succeeds and only the loader is absent.
             WriteRegistryString(rrCurrentUser, HarnwellInfo::SearchPathKey, "Search Path", Base + "\\Kit");
             // This row has to stay last: the loader is copied in SetUp alone, so a later row that
             // gets as far as the loader would fail here too.
             DeleteFileA(Loader.c_str());
         },
         Probe(), "The loader program " + Loader + " was not found" + Removed},
    };
    for (const Row& R : Rows) {
        // A new form for each row, or UseLoadingProgram = False from the first row would stop the
        // others as well.
        Renew();
        LoadProject(true);
        R.Before();
        EXPECT_EQ(MessageOf<IException>([&] { Install()->Build(R.Exe, Out, true); }), R.Message) << R.Message;
        EXPECT_FALSE(FileExists(Out + "\\setup.exe")) << R.Message;
        EXPECT_FALSE(FileExists(Out + "\\setup.1")) << R.Message;
    }
}

TEST_F(BuildTest, BuildRoadReadsBuildInfAndEnds) {
    // BUILD.INF is looked for beside the running program, here the test program, and not in the
    // current folder. One left there would spoil the first row, which needs it absent.
    const String Inf = ExtractFilePath(Application->GetExeName()) + "BUILD.INF";
    DeleteFileA(Inf.c_str());
    // A line of 100 KB, and one just longer than a path can be: the box says
    // what is wrong, and does not repeat the line.
    const String Huge = "C:\\" + String(100 * 1024, 'b');
    // The count in the third box is 3 + 100 * 1024 = 102403. The fourth row is one over the limit
    // of 259, and its second line shows that only the first line is counted.
    const struct { bool Present; String Contents; String Box; } Rows[] = {
        {false, "", "Need to have a BUILD.INF file in this directory with the first line specifying the build directory"},
        {true, "", "Must be 1 line in BUILD.INF. This line should specify the build directory"},
        {true, Huge, "The first line of BUILD.INF is 102403 characters long. It should specify the build directory, "
                     "and a path has at most 259 characters"},
        {true, Huge.substr(0, 260) + "\r\nsecond",
         "The first line of BUILD.INF is 260 characters long. It should specify the build directory, and a path has "
         "at most 259 characters"},
        // a blank first line names no folder: the build went into the current one
        {true, "\r\n" + Base + "\\Out\r\n", "The first line of BUILD.INF is blank. It should specify the build directory"},
        {true, " \t \r\n", "The first line of BUILD.INF is blank. It should specify the build directory"},
    };
    const String Current = GetCurrentDir(), Here = Base + "\\Current";
    // An empty folder becomes the current one, so that anything written under a relative or blank
    // folder name shows up in the search for leftovers.
    CreateDirectoryA(Here.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDir(Here));
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Box);
        if (R.Present) Write(Inf, R.Contents);
        // The source set in SetUp returns this member at the time of the call, so it is enough to
        // change it before Load, during which the install acts on it.
        CommandLine = "setup.exe -f -b";   // the build comes first
        Renew();
        {
            // It must live before Load starts: a message box holds this thread until the watcher's
            // thread answers it. The inner block ends the watcher, and its destructor joins the
            // thread before the next row.
            BoxAnswerer Boxes;
            Load();
            EXPECT_EQ(Boxes.Texts(), std::vector<String>{R.Box});
        }
        // The build ends the program by a quit message, after a failure too. It is taken out of
        // the queue next, or the following row would find this one and pass without its own.
        EXPECT_TRUE(QuitPending());
        DropQuit();
        DeleteFileA(Inf.c_str());
        std::vector<String> Left;
        FilesBelow(Here, "", Left);
        FilesBelow(Base + "\\Out", "", Left);
        EXPECT_EQ(Left, std::vector<String>{});
    }
    // Windows does not remove a folder that is a process's current one, so the old folder is set
    // back before TearDown removes the tree.
    SetCurrentDir(Current);
    // a build folder from BUILD.INF: the program itself goes into setup.1
    Write(Inf, Base + "\\Out\r\nignored\r\n");
    CommandLine = "setup.exe -b";
    Renew();
    {
        BoxAnswerer Boxes;
        Load();
        EXPECT_EQ(Boxes.Texts(), std::vector<String>{});
    }
    DeleteFileA(Inf.c_str());
    EXPECT_TRUE(QuitPending());
    std::vector<String> Names;
    // Load was called without settings, so there is no presetup file and the running program is
    // the single entry.
    EXPECT_EQ(EntriesOf(Base + "\\Out\\setup.1", &Names), 1);
    EXPECT_TRUE(FileExists(Base + "\\Out\\setup.exe"));
}

// A web distribution: the files go into the net archives beside "files.1",
// listed in "filelist.lst" in the net root folder.
TEST_F(BuildTest, WebDistributionWritesTheNetFileList) {
    // The name has 48 characters. The list has 40 bytes for a name, the last of them a zero, so 39
    // characters remain.
    const String LongName = "ProductFileNamedWithMoreThanThirtyNineCharacters";
    Write(Base + "\\Source\\second.txt", "second file");
    Load("    DistributeType = dtWeb\n    NetLocation = Web\n",
         "  object Web: TNetInstallLocation\n    LoginInformation.Hostname = 'www.example.test'\n  end\n"
         "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n"
         "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
         "    UniqueID = 3\n  end\n"
         "  object " + LongName + ": TInstallFile\n    Container = Install1\n    FileName = 'second.txt'\n"
         "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
         "    UniqueID = 4\n  end\n");
    const String Out = Base + "\\Out";
    Install()->Build(Probe(), Out, true);
    const std::string List = Bytes(Out + "\\www.example.test\\HTTP Root directory\\filelist.lst");
    // A 4-byte count and then 80 bytes for each file: 4 + 2 * 80 = 164. The records therefore
    // start at 4 and 84, the offsets in the rows below.
    ASSERT_EQ(List.size(), 4u + 2 * 80u);
    EXPECT_EQ(At(List, 0), 2);
    const struct { size_t At; int32_t Size; String Name; } Rows[] = {
        {4, 5007, "Product"},
        {84, 11, LongName.substr(0, 39)},
    };
    for (const auto& R : Rows) {
        EXPECT_EQ(At(List, R.At), R.Size) << R.Name;
        EXPECT_EQ(At(List, R.At + 4), 0) << R.Name;
        double Date;
        std::memcpy(&Date, List.data() + R.At + 8, 8);
        // The date depends on when the test wrote its files, so it is only held against a lower
        // bound.
        EXPECT_GT(Date, 40000.0) << R.Name;
        const std::string Name = List.substr(R.At + 16, 40);
        // The rest of the field must be zeros: "Product" leaves 33 of the 40 bytes and the cut
        // name leaves one, so no stray memory gets into the list.
        EXPECT_EQ(Name, R.Name + std::string(40 - R.Name.size(), '\0')) << R.Name;
    }
}

// A net build puts the digests of the net archives it wrote into "setup.1"
// (after the archives, so they are the final ones), and setup.exe carries
// that "setup.1" under its checksum; a traditional build has no list.
TEST_F(BuildTest, NetBuildsPutTheDigestsOfTheirNetArchivesIntoSetup1) {
    Write(Base + "\\Source\\second.txt", "second file");
    Write(Base + "\\Source\\own.txt", std::string(3000, 'o'));
    const String Web = Base + "\\Out\\www.example.test\\HTTP Root directory";
    const String Mirror = Base + "\\Out\\mirror.example.test\\HTTP Root directory";
    // With dtWeb each file goes into a net archive: Product into Install1.1, Second into Dir1.1 of
    // its directory, and Own into an archive on its own location, Mirror. With dtTraditionalNet
    // just the two files marked Net = True do, so Install1.1 drops out. With dtTraditional the Net
    // marks have no effect.
    const struct {
        const char* Distribution;
        std::vector<String> Archives;   // the net archives, in the list's order
    } Rows[] = {
        {"dtWeb", {Web + "\\Install1.1", Web + "\\Dir1.1", Mirror + "\\Own.1"}},
        {"dtTraditionalNet", {Web + "\\Dir1.1", Mirror + "\\Own.1"}},
        {"dtTraditional", {}},
    };
    const String File = "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n";
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Distribution);
        Renew();
        // Archives of the row before would satisfy the FileExists checks. The build folder itself
        // goes too, so Build has to make it again.
        RemoveTree(Base + "\\Out");
        Load("    PresetupFiles.Strings = (\n      '" + Base + "\\Source\\License.rtf')\n    DistributeType = " +
                 R.Distribution + "\n    NetLocation = Web\n",
             "  object Web: TNetInstallLocation\n    LoginInformation.Hostname = 'www.example.test'\n  end\n"
             "  object Mirror: TNetInstallLocation\n    LoginInformation.Hostname = 'mirror.example.test'\n  end\n"
             "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n" + File +
                 "    UniqueID = 3\n  end\n"
                 "  object Dir1: TInstallDirectory\n    Container = Install1\n    ArchiveFileType = psContainerArchiveFile\n  end\n"
                 "  object Second: TInstallFile\n    Container = Dir1\n    FileName = 'second.txt'\n    Net = True\n" +
                 File + "    UniqueID = 4\n  end\n"
                 "  object Own: TInstallFile\n    Container = Dir1\n    FileName = 'own.txt'\n    Net = True\n"
                 "    NetLocation = Mirror\n" + File + "    UniqueID = 5\n  end\n");
        const String Out = Base + "\\Out";
        Install()->Build(Probe(), Out, true);

        std::vector<TNetDigestEntry> Expected;
        for (const String& A : R.Archives) {
            ASSERT_TRUE(FileExists(A)) << A;
            // The digest is taken from the archive as it lies after the build. An entry holds the
            // bare file name, without the host's folder, and the order of the entries counts,
            // since the whole formatted text is compared.
            Expected.push_back({ExtractFileName(A), DigestToHex(SHA1Digest(Bytes(A)))});
        }
        std::vector<String> Names;
        EntriesOf(Out + "\\setup.1", &Names);
        if (R.Archives.empty()) {
            EXPECT_EQ(Names.size(), 2u);   // the program and the licence, no list
            continue;
        }
        ASSERT_EQ(Names.size(), 3u);
        // The list comes third, after the program and the licence, and is stored with its full
        // path in the build folder. That stored name is needed again to extract it.
        EXPECT_TRUE(SameText(Names[2], Out + "\\" + NetDigestListName)) << Names[2];
        EXPECT_EQ(Bytes(Out + "\\" + NetDigestListName), FormatNetDigestList(Expected));

        // The list as the loader takes it out of setup.exe, under its checksum.
        const std::string Exe = Bytes(Out + "\\setup.exe");
        EXPECT_EQ(Exe.substr(Exe.size() - 40), SHA0Hex(Exe.substr(0, Exe.size() - 40)));
        TSelfExtractInfo Info;
        TCustomInstall::ReadSelfExtractInfo(Out + "\\setup.exe", Info);
        const String Taken = Base + "\\Taken";
        RemoveTree(Taken);
        CreateDirectoryA(Taken.c_str(), nullptr);
        TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
        K->SetCompressedFile(Out + "\\setup.exe");
        // The archive lies behind the loader inside setup.exe. The offset from the record tells
        // the reader where it begins.
        K->SetOffset(Info.SetupStart);
        K->SetExtractDirectory(Taken);
        // The selection is cut down to the list, under its stored name with the path. It is still
        // written straight into Taken, as the check after Extract shows.
        K->GetFilesToProcess()->Clear();
        K->GetFilesToProcess()->Add(Names[2]);
        K->Extract();
        EXPECT_EQ(Bytes(Taken + "\\" + NetDigestListName), FormatNetDigestList(Expected));
        RemoveTree(Taken);
    }
}

// Without the loader the install program runs from the build folder, and the
// list lies there beside it; no setup.1 is made for it.
TEST_F(BuildTest, WithoutTheLoaderTheListLiesBesideTheProgram) {
    // The program has its final name before the build, since the test expects setup.exe in the
    // build folder and there is no loader to take that name.
    const String Program = Base + "\\Source\\setup.exe";
    ASSERT_TRUE(CopyFileA(Probe().c_str(), Program.c_str(), FALSE));
    Load("    UseLoadingProgram = False\n    DistributeType = dtWeb\n    NetLocation = Web\n",
         "  object Web: TNetInstallLocation\n    LoginInformation.Hostname = 'www.example.test'\n  end\n"
         "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n"
         "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
         "    UniqueID = 3\n  end\n");
    const String Out = Base + "\\Out";
    // The last argument must be false here: with UseLoadingProgram off, a build with true is
    // refused, as in the first row of FailuresNameTheMissingPiece.
    Install()->Build(Program, Out, false);
    const String Archive = Out + "\\www.example.test\\HTTP Root directory\\Install1.1";
    ASSERT_TRUE(FileExists(Archive));
    EXPECT_TRUE(FileExists(Out + "\\setup.exe"));
    EXPECT_FALSE(FileExists(Out + "\\setup.1"));
    EXPECT_EQ(Bytes(Out + "\\" + NetDigestListName),
              FormatNetDigestList({{"Install1.1", DigestToHex(SHA1Digest(Bytes(Archive)))}}));
}

// Every file below Dir, with its path below Dir.
static void FilesBelow(const String& Dir, const String& Rel, std::vector<String>& Out) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + Rel + "\\*").c_str(), &F);
    // A folder that does not exist adds nothing and raises nothing, so an empty result means
    // either that or a folder without files.
    if (H == INVALID_HANDLE_VALUE) return;
    do {
        const String N = F.cFileName;
        // These two entries name the folder itself and its parent. Following them would make the
        // recursion run without end.
        if (N == "." || N == "..") continue;
        if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FilesBelow(Dir, Rel + "\\" + N, Out);
        else
            Out.push_back(Rel + "\\" + N);
    } while (FindNextFileA(H, &F));
    FindClose(H);
}

// A build that fails after it has begun to write leaves no set that looks
// finished in the build folder: the set it was replacing and what it wrote
// are gone, its message says so after its own text, and the next build
// makes the same set again. A net archive of the old set that the failed
// build had not yet reached is left as it was.
TEST_F(BuildTest, AFailedBuildLeavesNoSetInTheBuildFolder) {
    const String Out = Base + "\\Out";
    const String Source = Base + "\\Source\\product.txt", Away = Base + "\\Source\\product.away";
    const String Removed = " The build did not finish: what it had written was removed, and the build folder " + Out +
                           " holds no set of distributables.";
    const struct {
        const char* Distribution;
        bool RenameSource;   // else the file object's handler fails after its data is written
        String Message;
        // Just one row has an entry: with the source renamed away the web build fails before it
        // touches the net archive. When the handler fails, the archive has already been opened for
        // writing, so the old one is gone as well.
        std::vector<String> Left;   // files of the old set left as they were
    } Rows[] = {
        {"dtTraditional", true,
         "Could not open or find the following file when trying to read the Size, Date, and Version :" + Source, {}},
        {"dtTraditional", false, "handler failed", {}},
        {"dtWeb", true,
         "Could not open or find the following file when trying to read the Size, Date, and Version :" + Source,
         {"\\www.example.test\\HTTP Root directory\\Install1.1"}},
        {"dtWeb", false, "handler failed", {}},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(String(R.Distribution) + (R.RenameSource ? ", source renamed away" : ", handler failed"));
        // Each of the three builds of a row gets a new form, so a handler set for the failing
        // build cannot reach the one after it.
        auto LoadIt = [&] {
            Renew();
            Load("    PresetupFiles.Strings = (\n      '" + Base + "\\Source\\License.rtf')\n    DistributeType = " +
                     R.Distribution + "\n    NetLocation = Web\n",
                 "  object Web: TNetInstallLocation\n    LoginInformation.Hostname = 'www.example.test'\n  end\n"
                 "  object Product: TInstallFile\n    Container = Install1\n    FileName = 'product.txt'\n"
                 "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Base + "\\Source'\n"
                 "    UniqueID = 3\n  end\n");
        };
        RemoveTree(Out);
        LoadIt();
        Install()->Build(Probe(), Out, true);
        std::vector<String> Set;
        FilesBelow(Out, "", Set);
        ASSERT_GE(Set.size(), 3u);
        std::vector<std::string> Good;
        // Good runs parallel to Set: the bytes at an index belong to the name at the same index.
        // The comparisons below rely on this.
        for (const String& F : Set) Good.push_back(Bytes(Out + F));

        LoadIt();
        if (R.RenameSource) {
            // The source goes away only after the project is loaded, so the failure arises in the
            // build and not while the form is read.
            ASSERT_TRUE(MoveFileA(Source.c_str(), Away.c_str()));
        } else {
            auto* File = dynamic_cast<TCustomInstallFile*>(Form->FindComponent("Product"));
            ASSERT_NE(File, nullptr);
            File->OnAfterCompress = [](TObject*) { throw Exception("handler failed"); };
        }
        // The build's own text stays in front and the note on the removal is added behind it, also
        // when the exception comes from a handler.
        EXPECT_EQ(MessageOf<Exception>([&] { Install()->Build(Probe(), Out, true); }), R.Message + Removed);
        if (R.RenameSource) {
            // The source has to be back for the third build of this row and for the rows that
            // follow.
            ASSERT_TRUE(MoveFileA(Away.c_str(), Source.c_str()));
        }
        std::vector<String> Left;
        FilesBelow(Out, "", Left);
        EXPECT_EQ(Left, R.Left);   // no set, no half-written or temporary file
        for (const String& F : Left) {
            // A name that is not in the old set gives Set.size(), which the assertion stops before
            // Good is indexed with it.
            const size_t At = std::find(Set.begin(), Set.end(), F) - Set.begin();
            ASSERT_LT(At, Set.size()) << F;
            EXPECT_EQ(Bytes(Out + F), Good[At]) << F;
        }

        LoadIt();
        Install()->Build(Probe(), Out, true);
        std::vector<String> Again;
        FilesBelow(Out, "", Again);
        ASSERT_EQ(Again, Set);
        // A net build's setup.1 (and so setup.exe) carries the digest list
        // with the date at which that build wrote it; every other file is
        // the same again byte for byte.
        const bool Net = String(R.Distribution) != "dtTraditional";
        for (size_t I = 0; I < Set.size(); ++I) {
            if (!Net || (Set[I] != "\\setup.1" && Set[I] != "\\setup.exe")) {
                EXPECT_EQ(Bytes(Out + Set[I]), Good[I]) << Set[I];
            }
        }
    }
}

// A file that the build would read under a name that Windows opens as a
// device (a port waits for good) is refused before anything is read or
// written, with the name; so is a presetup file. The port comes last: the
// rows before it stop the test should the check be missing.
TEST_F(BuildTest, NamesOfDevicesAreRefusedBeforeAnythingIsRead) {
    const String Out = Base + "\\Out", Source = Base + "\\Source";
    // The names show what the check must see through: lower case, an extension, a subfolder and a
    // blank before the dot. In the fourth row the product file is a plain one, so the refusal can
    // only come from the presetup file.
    const struct { String FileName; String Presetup; String Message; } Rows[] = {
        {"NUL", "", "Cannot build the file <" + Source + "\\NUL> of Product: <NUL> is not the name of a file"},
        {"nul.txt", "", "Cannot build the file <" + Source + "\\nul.txt> of Product: <nul.txt> is not the name of a file"},
        {"sub\\Aux .log", "",
         "Cannot build the file <" + Source + "\\sub\\Aux .log> of Product: <sub\\Aux .log> is not the name of a file"},
        {"product.txt", Source + "\\CON",
         "Cannot build the presetup file <" + Source + "\\CON>: <CON> is not the name of a file"},
        {"COM1", "", "Cannot build the file <" + Source + "\\COM1> of Product: <COM1> is not the name of a file"},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Message);
        Renew();
        Load(R.Presetup.empty() ? "" : "    PresetupFiles.Strings = (\n      '" + R.Presetup + "')\n",
             "  object Product: TInstallFile\n    Container = Install1\n    FileName = '" + R.FileName + "'\n"
             "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + Source + "'\n"
             "    UniqueID = 3\n  end\n");
        // An assertion, not an expectation: it leaves the test at the first wrong message, so the
        // row with the port is not reached. The message ends without the note on a removal,
        // because nothing had been written.
        ASSERT_EQ(MessageOf<IEInstall>([&] { Install()->Build(Probe(), Out, true); }), R.Message);
        std::vector<String> Left;
        FilesBelow(Out, "", Left);
        EXPECT_EQ(Left, std::vector<String>{});
    }
}

// The install reads a file's size, date and version from its archive by its
// id: two files of one archive with one id are refused, both named, and the
// set is removed. The same id in two archives is no clash.
TEST_F(BuildTest, TwoFilesOfOneArchiveWithOneIdAreRefused) {
    const String Out = Base + "\\Out", Source = Base + "\\Source";
    Write(Source + "\\second.txt", "second file");
    // Gives the text of one file object. Archive must be whole property lines, as it is set
    // between the FileName and IncludeFromDir lines.
    auto File = [&](const char* Name, const char* FileName, int Id, const String& Archive) {
        return String("  object ") + Name + ": TInstallFile\n    Container = Install1\n    FileName = '" + FileName +
               "'\n" + Archive + "    IncludeFromDir = '" + Source + "'\n    UniqueID = " + std::to_string(Id) +
               "\n  end\n";
    };
    const String InFiles1 = "    ArchiveFileType = psContainerArchiveFile\n";
    // A path relative to the install source, which is the build folder during a build, so this
    // archive ends up as other.1 beside files.1.
    const String OwnArchive = "    ArchiveFileType = psInstallSource\n    ArchiveFile = '\\other.1'\n";
    Load("", File("Product", "product.txt", 3, InFiles1) + File("Second", "second.txt", 3, InFiles1));
    EXPECT_EQ(MessageOf<IEInstall>([&] { Install()->Build(Probe(), Out, true); }),
              "The files Product and Second of the archive " + Out + "\\files.1 have the same UniqueID 3. Each file of "
              "an archive needs an id of its own. The build did not finish: what it had written was removed, and the "
              "build folder " + Out + " holds no set of distributables.");
    std::vector<String> Left;
    FilesBelow(Out, "", Left);
    EXPECT_EQ(Left, std::vector<String>{});

    // The new form drops the two objects of the refused project, whose names are used again.
    Renew();
    Load("", File("Product", "product.txt", 3, InFiles1) + File("Second", "second.txt", 3, OwnArchive));
    Install()->Build(Probe(), Out, true);
    // One entry in each archive: both files were packed with id 3, and neither went into the
    // other's archive.
    EXPECT_EQ(EntriesOf(Out + "\\files.1"), 1);
    EXPECT_EQ(EntriesOf(Out + "\\other.1"), 1);
}
