// The build operations of file objects and containers: compressing into an
// archive under the file ids, excluded files, plain copies through the state
// trigger, the information of a source file and of an archive header, the
// record of the net file list, and a container's build of its archive.
#include <windows.h>

#include <cstring>
#include <map>

#include "Streams.h"
#include "cmp_TNetInstallLocation.h"
#include "fileops_support.h"

using namespace fileops;

namespace {

// Runs the build operations on real files in a working folder and reads the results back from
// disk. A test writes a source file, points an install file object at it and calls Compress, Copy,
// SetState or one of the information readers; the outcome is judged by the archive's entries, the
// shared log of codes and the object's own fields. The two fixtures further down derive from this
// one and build a whole container. The second of them adds net locations and a table of files, so
// that the options of a build decide which archive a file lands in.
class FileBuildTest : public FileOpsTest {
protected:
    const char* WorkName() const override { return "kit_filebuild_test"; }
    // An empty Archive stands for Work\build\files.1, so a test that needs a blank archive passes
    // a space instead. The date is set after the text, because writing the file stamps it with the
    // current time and the tests compare dates with FixtureAge().
    TInstallFile* SourceFile(const char* ObjName, const String& Name, const std::string& Text,
                             const String& Archive = "") {
        WriteText(Src(Name), Text);
        FileSetDate(Src(Name), FixtureAge());
        return NewFile(ObjName, Name, Archive.empty() ? Work + "\\build\\files.1" : Archive);
    }
    // (FileID, FileName) of every entry of Archive.
    static std::vector<std::pair<int, std::string>> Entries(const String& Archive) {
        // The listing opens the archive with a component of its own, which leaves the file name
        // and the abort flag of SharedCompressor as the code under test left them.
        TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
        K->SetCompressedFile(Archive);
        std::vector<std::pair<int, std::string>> Out;
        // Entries are listed by their index in the archive, so comparing the result with an
        // expected vector checks the order of the entries as well as their ids and names.
        for (int I = 0; I < K->GetFileCount(); ++I) {
            TlzhFileStats S;
            K->GetFileStats(I, S);
            Out.emplace_back(S.Header.FileID, ArchiveLayout::HeaderFileName(S.Header));
        }
        return Out;
    }
    TCustomPathSpecifier* Spec(const char* Name) { return Find<TCustomPathSpecifier>(Root, Name); }
};

TEST_F(FileBuildTest, TwoFilesGoIntoOneArchiveUnderTheirIds) {
    TInstallFile* A = SourceFile("A", "a.txt", "first file");
    TInstallFile* B = SourceFile("B", "b.txt", "second file");
    ForceDirectories(Work + "\\build");
    // This text is no archive at all. A is built with the mode it already has, and the expected
    // list of exactly two entries shows that its build replaces these bytes.
    WriteText(Work + "\\build\\files.1", "an archive of an earlier build");
    // Both objects name the same archive, so B has to append: a mode that replaces the archive
    // would lose the entry just written for A.
    B->SetAddToArchive(lzcOnlyAdd);
    A->Compress();
    B->Compress();
    EXPECT_EQ(Entries(Work + "\\build\\files.1"),
              (std::vector<std::pair<int, std::string>>{{A->GetUniqueID(), Src("a.txt")}, {B->GetUniqueID(), Src("b.txt")}}));
    // The mark reads 2 after a finished compression; the aborted and the excluded file in the
    // tests below stay at 0.
    EXPECT_EQ(A->FBuildMark, 2);
    EXPECT_EQ(B->FBuildMark, 2);
    EXPECT_EQ(A->GetState(), ifsNone);
    std::vector<std::string> Codes;   // one entry per run of progress codes
    // How many 1009 reports arrive depends on the compression, so equal neighbours are folded:
    // 1004, 1009, 1009, 1005 becomes 1004, 1009, 1005. Equal codes that are not neighbours stay,
    // which keeps the second file's sequence visible behind the first.
    for (const std::string& S : Log())
        if (Codes.empty() || Codes.back() != S) Codes.push_back(S);
    EXPECT_EQ(Codes, std::vector<std::string>({"up 1004", "up 1009", "up 1005", "up 1004", "up 1009", "up 1005"}));
}

// Cancel sets the shared component's abort: the compression stops at its
// next progress point with the user abort.
TEST_F(FileBuildTest, AnAbortStopsTheCompressionAsAUserAbort) {
    std::string Noise(300000, '\0');
    uint32_t X = 12345;
    // The high byte of a wrapping 32-bit generator gives data that hardly compresses, and the
    // fixed seed gives the same bytes on each run: 12345 leads to 0xD3DC167E, so the first byte is
    // 0xD3.
    for (char& C : Noise) C = static_cast<char>((X = X * 1103515245u + 12345u) >> 24);
    TInstallFile* F = SourceFile("F", "noise.bin", Noise);
    // The handler runs from inside the compression, so the flag goes up while the shared component
    // is at work and no second thread is needed.
    F->OnStatus = [](TCustomInstallFile*, int, int) { SharedCompressor->SetAbort(true); };
    EXPECT_THROW(F->Compress(), EAIUserAbort);
    // The component outlives this object, so the flag is taken down here and not left standing for
    // its next user.
    SharedCompressor->SetAbort(false);
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_EQ(F->FBuildMark, 0);
}

TEST_F(FileBuildTest, AnExcludedFileIsNotCompressed) {
    TInstallFile* F = SourceFile("F", "a.txt", "a");
    TProbe* P = New<TProbe>(Root, 9000);
    P->SetName("Probe");
    P->SetContainer(F);
    F->SetInclude(false);
    bool Before = false;
    F->OnBeforeCompress = [&](TCustomInstallFile*) { Before = true; };
    EXPECT_NO_THROW(F->Compress());
    EXPECT_TRUE(Before);
    // Exclusion takes effect after the start has been reported: 1004 is logged and
    // OnBeforeCompress has run, but neither 1009 nor 1005 follows. The helper attached to the file
    // still receives -996.
    EXPECT_EQ(Log(), std::vector<std::string>({"up 1004", "Probe -996"}));
    EXPECT_FALSE(FileExists(Work + "\\build\\files.1"));
    EXPECT_EQ(F->FBuildMark, 0);
}

TEST_F(FileBuildTest, BlankArchiveOrDestinationIsRefused) {
    // The single space is not empty, so SourceFile passes it on and does not put its default
    // archive in its place.
    TInstallFile* F = SourceFile("F", "a.txt", "a", " ");
    F->SetArchiveFile(" ");
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { F->Compress(); }),
              "Cannot either compress or decompress the following file because it's archive file property is blank. "
              "File is :a.txt");
    F->SetDestDir("");
    // The archive is still blank at this point, yet the plain copy complains of the destination.
    // This message ends with the object's name, F, whereas the one about the archive ends with the
    // file name, a.txt.
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { F->Copy(); }),
              "Cannot compress,copy, or install the following file because it's destination directory is blank. "
              "File is :F");
    EXPECT_EQ(F->GetState(), ifsNone);
}

// The state trigger runs the plain copy and reads ifsNone afterwards, also
// when the copy raised.
TEST_F(FileBuildTest, TheCopyTriggerCopiesAndFallsBackToNone) {
    TInstallFile* F = SourceFile("F", "a.txt", std::string(20000, 'a'));
    TInstallFileState Seen = ifsNone;
    // SetState does the whole copy before it returns, so the running state has to be caught from a
    // handler. Seen starts as ifsNone, which makes the check fail if the handler is not called.
    F->OnBeforeCopy = [&](TCustomInstallFile* File) { Seen = File->GetState(); };
    F->SetState(ifsCopying);
    EXPECT_EQ(Seen, ifsCopying);
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_EQ(ReadText(Dst("a.txt")), std::string(20000, 'a'));
    // The copy carries the date of the source, not the time of copying.
    EXPECT_EQ(FileAge(Dst("a.txt")), FixtureAge());
    EXPECT_EQ(Log().front(), "up 1006");
    EXPECT_EQ(Log().back(), "up 1007");

    // The destination left by the first copy has to go too, or the last check of this test would
    // find that file and say nothing about the failed copy.
    DeleteFile(Src("a.txt"));
    DeleteFile(Dst("a.txt"));
    EXPECT_THROW(F->SetState(ifsCopying), Exception);
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_FALSE(FileExists(Dst("a.txt")));
}

TEST_F(FileBuildTest, TheSourceFileGivesSizeDateAndVersion) {
    TInstallFile* Text = SourceFile("T", "a.txt", "12345");
    // A version left over from earlier must not survive: a text file has no version resource, so
    // reading it has to blank this value.
    Text->SetVersion("9.9");
    Text->ReadFileInfo();
    EXPECT_EQ(Text->GetSize(), 5);
    EXPECT_DOUBLE_EQ(Text->GetDate(), FileDateToDateTime(FixtureAge()));
    EXPECT_EQ(Text->GetVersion(), "");

    // This copy has a version resource, the counterpart of the text file above, and its version is
    // read as four numbers joined by dots.
    CopyFileA(Fixture("plainver.dll").c_str(), Src("plainver.dll").c_str(), FALSE);
    TInstallFile* Library = NewFile("L", "plainver.dll", Work + "\\files.1");
    Library->ReadFileInfo();
    EXPECT_EQ(Library->GetVersion(), "1.0.0.0");

    TInstallFile* Missing = NewFile("M", "missing.txt", Work + "\\files.1");
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { Missing->ReadFileInfo(); }),
              "Could not open or find the following file when trying to read the Size, Date, and Version :" +
                  Src("missing.txt"));
}

TEST_F(FileBuildTest, TheArchiveHeaderGivesBackTheFilesInformation) {
    CopyFileA(Fixture("plainver.dll").c_str(), Src("plainver.dll").c_str(), FALSE);
    FileSetDate(Src("plainver.dll"), FixtureAge());
    TInstallFile* F = NewFile("L", "plainver.dll", Work + "\\build\\files.1");
    F->Compress();
    TInstallFile* Other = SourceFile("O", "other.txt", "not in the archive");   // an id no entry carries
    const int32_t SourceSize = static_cast<int32_t>(ReadText(Src("plainver.dll")).size());
    // The three values are wiped so that what is read back below can come from nowhere but the
    // archive header. The source size was measured beforehand from the file itself.
    F->SetSize(0);
    F->SetDate(0);
    F->SetVersion("");
    F->ReadInfoFromArchive();
    EXPECT_TRUE(F->FInfoRead);
    EXPECT_EQ(F->GetSize(), SourceSize);
    EXPECT_DOUBLE_EQ(F->GetDate(), FileDateToDateTime(FixtureAge()));
    EXPECT_EQ(F->GetVersion(), "1.0.0.0");
    // The packed size depends on the compressor, so the test asks just that it was filled in.
    EXPECT_GT(F->GetCompressedSize(), 0);

    // Other names the same archive but was not compressed into it. The value 77 shows that a
    // search without a match leaves the object's information alone and does not zero it.
    Other->SetSize(77);
    Other->ReadInfoFromArchive();
    EXPECT_FALSE(Other->FInfoRead);
    EXPECT_EQ(Other->GetSize(), 77);
}

TEST_F(FileBuildTest, TheFileListRecordCutsTheNameAndVersion) {
    TInstallFile* F = NewFile("F", "a.txt", Work + "\\files.1");
    // The name field holds 40 bytes including the terminator, so of these 45 letters 39 are kept
    // and followed by a zero.
    const String LongName(45, 'N');
    F->SetName(LongName);
    // Four different bytes make a swapped or shifted size visible, and 37694.5 has an exact binary
    // form, so the date can be compared for equality.
    F->SetSize(0x01020304);
    F->SetDate(37694.5);
    F->SetVersion("12345678901234567890");
    TMemoryStream Stream;
    TCustomInstallFile::WriteFileListRecord(F, Stream);
    // The record has the size at 0, four zero bytes at 4, the date at 8, the name in 40 bytes at
    // 16 and the version in 24 bytes at 56, which makes 80. The length is asserted because the
    // reads below would run past a shorter record.
    ASSERT_EQ(Stream.GetSize(), 80);
    const auto* R = static_cast<const uint8_t*>(Stream.GetMemory());
    int32_t Size;
    double Date;
    // The fields are copied out of the byte buffer, which avoids reading it through pointers of
    // another type.
    std::memcpy(&Size, R, 4);
    std::memcpy(&Date, R + 8, 8);
    EXPECT_EQ(Size, 0x01020304);
    EXPECT_EQ(Date, 37694.5);
    EXPECT_EQ(std::vector<uint8_t>(R + 4, R + 8), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(R + 16), 40), String(39, 'N') + '\0');
    // The version has 20 characters and so fits its field of 24; the remaining four bytes must be
    // zero, not leftovers of memory.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(R + 56), 24), "12345678901234567890" + std::string(4, '\0'));
}

TEST_F(FileBuildTest, MadeFromASourcePathInAContainer) {
    WriteText(Src("Readme.wri"), "r");
    // This constructor splits the path: the folder becomes IncludeFromDir, and the last part
    // becomes both the file name and the destination name.
    TInstallFile* F = New<TInstallFile>(Root, static_cast<TInstallContainer*>(Dir), Src("Readme.wri"));
    EXPECT_EQ(F->GetIncludeFromDir(), Work + "\\src");
    EXPECT_EQ(F->GetFileName(), "Readme.wri");
    EXPECT_EQ(F->GetDestName(), "Readme.wri");
    EXPECT_EQ(F->GetContainer(), Dir);
    // The same source path in the same container is refused from within the constructor, and the
    // count below shows that the half-made object does not stay behind in the container.
    EXPECT_THROW(New<TInstallFile>(Root, static_cast<TInstallContainer*>(Dir), Src("Readme.wri")), IEfcDuplicateFile);
    EXPECT_EQ(Dir->FileCount(), 1);
}

// ---------------------------------------------------------------------------
// Containers
class ContainerBuildTest : public FileBuildTest {
protected:
    // With no specifier, Dir's archive is the path as written. The files in turn take theirs from
    // the container through psContainerArchiveFile, so both are meant for build\dir.1.
    void SetUp() override {
        FileBuildTest::SetUp();
        Dir->SetArchiveFileType(nullptr);
        Dir->SetArchiveFile(Work + "\\build\\dir.1");
        A = SourceFile("A", "a.txt", "first");
        B = SourceFile("B", "b.txt", "second");
        for (TInstallFile* F : {A, B}) {
            F->SetArchiveFileType(Spec("psContainerArchiveFile"));
            // If both files were built in this mode, the second would wipe out the first. The
            // container's build therefore has to change the mode while it runs and put it back
            // afterwards, which the tests below check.
            F->SetAddToArchive(lzcOverwrite);
        }
    }
    TInstallFile* A = nullptr;
    TInstallFile* B = nullptr;
};

TEST_F(ContainerBuildTest, BuildsItsArchiveAndPutsTheFilesSettingsBack) {
    ForceDirectories(Work + "\\build");
    WriteText(Work + "\\build\\dir.1", "old archive");
    // B is left out by its own setting and comes into the archive through coIncludeExcluded; the
    // setting itself must still be false after the build.
    B->SetInclude(false);
    Dir->Compress(TCompressOptions{coForceNetFilesLocal, coIncludeExcluded});
    // The helper added last stands first.
    EXPECT_EQ(Entries(Work + "\\build\\dir.1"),
              (std::vector<std::pair<int, std::string>>{{B->GetUniqueID(), Src("b.txt")}, {A->GetUniqueID(), Src("a.txt")}}));
    for (TInstallFile* F : {A, B}) {
        EXPECT_EQ(F->GetAddToArchive(), lzcOverwrite);
        EXPECT_EQ(F->GetArchiveFileType(), Spec("psContainerArchiveFile"));
        EXPECT_EQ(F->GetArchiveFile(), "");
        // The texts "first" and "second" have 5 and 6 characters. The test sets no size, so these
        // values were filled in by the build.
        EXPECT_EQ(F->GetSize(), F == A ? 5 : 6);
    }
    EXPECT_FALSE(B->GetInclude());
    EXPECT_EQ(Dir->GetState(), ifsNone);
}

// Each build reads the sources afresh, and leaves its archive closed: it can
// be deleted and rewritten as soon as the build has ended.
TEST_F(ContainerBuildTest, EveryBuildReadsTheSourcesAgainAndLeavesItsArchiveClosed) {
    const String Archive = Work + "\\build\\dir.1";
    B->SetAddToArchive(lzcOnlyAdd);   // into the archive that A began
    Dir->Compress(TCompressOptions{coForceNetFilesLocal});
    EXPECT_EQ(A->GetSize(), 5);
    EXPECT_EQ(Entries(Archive).size(), 2u);
    ASSERT_TRUE(DeleteFileA(Archive.c_str()));
    WriteText(Src("a.txt"), "first, and longer");
    Dir->Compress(TCompressOptions{coForceNetFilesLocal});
    EXPECT_EQ(A->GetSize(), 17);
    TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
    K->SetCompressedFile(Archive);
    ASSERT_EQ(K->GetFileCount(), 2);
    TlzhFileStats S;
    K->GetFileStats(K->GetIndexFromID(A->GetUniqueID()), S);
    EXPECT_EQ(S.FileSize, 17);
    EXPECT_TRUE(DeleteFileA(Archive.c_str()));
}

TEST_F(ContainerBuildTest, AFailingFileLeavesTheSettingsAsTheyWere) {
    B->SetAddToArchive(lzcOverwrite);
    // B was added last and so is reached first. The exception leaves the build in the middle, and
    // the changed settings have to be put back on that way out too.
    B->OnBeforeCompress = [](TCustomInstallFile*) { throw Exception("stop"); };
    EXPECT_THROW(Dir->Compress(TCompressOptions{coForceNetFilesLocal}), Exception);
    EXPECT_EQ(B->GetAddToArchive(), lzcOverwrite);
    EXPECT_EQ(B->GetArchiveFileType(), Spec("psContainerArchiveFile"));
    EXPECT_EQ(Dir->GetState(), ifsNone);
}

TEST_F(ContainerBuildTest, BothForceOptionsAreRefusedBeforeAnything) {
    bool Fired = false;
    // The contradiction has to be found before the first event and the first code, so that a
    // refused call leaves no trace.
    Dir->OnBeforeProcess = [&](TInstallContainer*) { Fired = true; };
    EXPECT_EQ(MessageOf<IEFileContainer>([&] { Dir->Compress(TCompressOptions{coForceNetFilesLocal, coForceFilesNet}); }),
              "Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
    EXPECT_FALSE(Fired);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ContainerBuildTest, TheCopyTriggerCopiesEveryFile) {
    Dir->SetState(ifsCopying);
    EXPECT_EQ(ReadText(Dst("a.txt")), "first");
    EXPECT_EQ(ReadText(Dst("b.txt")), "second");
    EXPECT_EQ(Dir->GetState(), ifsNone);
}


// ---------------------------------------------------------------------------
// Where a container's build puts each of its files, by the options of the
// build: net files into the container's net archive (below the folder of its
// archive, under the location's root folder) or into an archive of their
// own, local files by their archive specifier. The install's location is
// www.example.test/kit; N2 has a location of its own at own.example.test.
class ContainerArchiveRows : public FileBuildTest {
protected:
    // Install gets its archive in dist and Dir gets its own in build, so the folder alone tells
    // which of the two a file's archive was derived from.
    void SetUp() override {
        FileBuildTest::SetUp();
        Install->SetArchiveFileType(nullptr);
        Install->SetArchiveFile(Work + "\\dist\\files.1");
        Web = New<TNetInstallLocation>(Root);
        Web->SetName("Web");
        Web->GetLoginInformation()->Hostname = "www.example.test";
        Web->GetLoginInformation()->Directory = "kit";
        Own = New<TNetInstallLocation>(Root);
        Own->SetName("Own");
        Own->GetLoginInformation()->Hostname = "own.example.test";
        Install->SetNetLocation(Web);
        Dir->SetArchiveFileType(nullptr);
        Dir->SetArchiveFile(Work + "\\build\\dir.1");
        // N1 differs from N2 by the location and from N3 by the overwrite mode, and either
        // difference gives the file a net archive of its own. L1 hangs on the install's archive,
        // L2 on the container's, and L3 carries a full path without a specifier.
        const struct { const char* Name; bool Net; TOverwriteType Mode; const char* Spec; String Archive; } Files[] = {
            {"N1", true, owAlways, "psContainerArchiveFile", ""},
            {"N2", true, owAlways, "psContainerArchiveFile", ""},
            {"N3", true, owVersion, "psContainerArchiveFile", ""},
            {"L1", false, owAlways, "psInstallSource", "\\extra\\inst.1"},
            {"L2", false, owAlways, "psContainerArchiveFile", ""},
            {"L3", false, owAlways, "", Work + "\\orig\\r.1"},
        };
        for (const auto& R : Files) {
            TInstallFile* F = SourceFile(R.Name, String(R.Name) + ".txt", R.Name);
            F->SetNet(R.Net);
            F->SetOverwriteMode(R.Mode);
            F->SetArchiveFileType(*R.Spec ? Spec(R.Spec) : nullptr);
            F->SetArchiveFile(R.Archive);
            F->SetAddToArchive(lzcOverwrite);
            ByName[R.Name] = F;
        }
        // The location is set after the loop because it applies to this one file; the other net
        // files fall back on the install's.
        ByName["N2"]->SetNetLocation(Own);
    }
    // The file's archive, relative to the working folder, found by its id.
    String WhereIs(const char* Name, const std::vector<String>& Archives) {
        // Archives that were not built are skipped, and the first one in the list that holds the
        // id is returned. "nowhere" equals none of the expected paths, so a lost file fails the
        // comparison.
        for (const String& A : Archives)
            if (FileExists(Work + "\\" + A))
                for (const auto& [ID, File] : Entries(Work + "\\" + A))
                if (ID == ByName[Name]->GetUniqueID()) return A;
        return "nowhere";
    }
    TNetInstallLocation* Web = nullptr;
    TNetInstallLocation* Own = nullptr;
    std::map<std::string, TInstallFile*> ByName;
};

TEST_F(ContainerArchiveRows, EachFileLandsInTheArchiveOfItsRow) {
    const String NetArchive = "build\\www.example.test\\kit\\Dir.1";
    const String N2Own = "build\\own.example.test\\HTTP Root directory\\N2.1";
    const String N3Own = "build\\www.example.test\\kit\\N3.1";
    const String Installs = "dist\\extra\\inst.1";
    const String Relocated = "build" + Work.substr(Work.find(':') + 1) + "\\orig\\r.1";
    const std::vector<String> Archives = {NetArchive, N2Own, N3Own, Installs, "build\\dir.1", Relocated, "orig\\r.1"};
    const struct {
        const char* What;
        TCompressOptions Options;
        std::map<std::string, String> Want;
    } Cases[] = {
        {"traditional-net", TCompressOptions{coRelocateArchives, coIncludeExcluded},
         {{"N1", NetArchive}, {"N2", N2Own}, {"N3", N3Own}, {"L1", Installs}, {"L2", "build\\dir.1"}, {"L3", Relocated}}},
        {"web", TCompressOptions{coRelocateArchives, coForceFilesNet, coIncludeExcluded},
         {{"N1", NetArchive}, {"N2", N2Own}, {"N3", N3Own}, {"L1", NetArchive}, {"L2", NetArchive}, {"L3", NetArchive}}},
        {"traditional", TCompressOptions{coRelocateArchives, coForceNetFilesLocal, coIncludeExcluded},
         {{"N1", "build\\dir.1"}, {"N2", "build\\dir.1"}, {"N3", "build\\dir.1"}, {"L1", Installs},
          {"L2", "build\\dir.1"}, {"L3", Relocated}}},
        {"not relocated", TCompressOptions{coIncludeExcluded},
         {{"N1", NetArchive}, {"N2", N2Own}, {"N3", N3Own}, {"L1", Installs}, {"L2", "build\\dir.1"},
          {"L3", "orig\\r.1"}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        RemoveTree(Work + "\\build");
        RemoveTree(Work + "\\dist");
        RemoveTree(Work + "\\orig");
        // a stale net archive of the container is replaced, not added to
        ForceDirectories(Work + "\\build\\www.example.test\\kit");
        AddToArchive(Work + "\\" + NetArchive, Src("N1.txt"), 1999);
        for (auto& [Name, F] : ByName) F->FNetMark = 0;
        Dir->Compress(C.Options);
        for (const auto& [Name, Want] : C.Want) {
            EXPECT_EQ(WhereIs(Name.c_str(), Archives), Want) << Name;
            const bool Net = Want != "build\\dir.1" && Want != Installs && Want != Relocated && Want != "orig\\r.1";
            EXPECT_EQ(ByName[Name]->FNetMark, Net ? 1 : 0) << Name;
        }
        if (C.Want.at("N1") == NetArchive) {
            for (const auto& [ID, File] : Entries(Work + "\\" + NetArchive)) EXPECT_NE(ID, 1999);
        }
        // every file's own settings are back
        for (auto& [Name, F] : ByName) {
            EXPECT_EQ(F->GetAddToArchive(), lzcOverwrite) << Name;
            if (Name == "L1") {
                EXPECT_EQ(F->GetArchiveFile(), "\\extra\\inst.1");
            }
            if (Name == "L3") {
                EXPECT_EQ(F->GetArchiveFile(), Work + "\\orig\\r.1");
            }
        }
        EXPECT_EQ(Dir->GetState(), ifsNone);
    }
}

// With coNoArchive a local file is given no archive, and so its build fails
// on the blank archive, its settings put back.
TEST_F(ContainerArchiveRows, WithoutArchivesALocalFileHasNoneToGoInto) {
    // L1 and L3 name archives of their own and are removed to leave L2 as the one local file. They
    // leave the map as well, since its pointers would otherwise dangle.
    for (const char* Name : {"L1", "L3"}) {
        ByName[Name]->Free();
        ByName.erase(Name);
    }
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { Dir->Compress(TCompressOptions{coNoArchive}); }),
              "Cannot either compress or decompress the following file because it's archive file property is blank. "
              "File is :L2.txt");
    EXPECT_EQ(ByName["L2"]->GetArchiveFileType(), Spec("psContainerArchiveFile"));
    EXPECT_EQ(ByName["L2"]->GetAddToArchive(), lzcOverwrite);
    EXPECT_EQ(Dir->GetState(), ifsNone);
}

}  // namespace
