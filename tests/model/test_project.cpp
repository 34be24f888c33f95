// A stored project shaped like the product's (the object-model part of it):
// the tree, the destinations, the container specifiers, the file ids, the
// archives, the size totals; and the "LocalFile" record of net archives.
#include <windows.h>

#include <filesystem>

#include "Registry.h"
#include "model_support.h"
#include "cmp_TInstallContainerNet.h"
#include "routines_Registry.h"
#include "routines_crypto.h"

namespace {

// The stored tree: Install1 holds idMiscellaneous and Group, and Group holds Directory. Parents
// are stored before the objects that name them in Container. The %FILES% mark stands after
// Directory for the same reason, because the file records put there name Directory as their
// container.
const char* const ProjectText =
    "  object Install1: TTestInstall\n"
    "    DestDir = '\\Tovak\\Quillon 5\\'\n"
    "    DestDirType = psProgramFiles\n"
    "    ArchiveFile = 'c:\\dist\\files.1'\n"
    "  end\n"
    "  object idMiscellaneous: TInstallDirectory\n"
    "    Tag = 1\n    Container = Install1\n    Description = 'Uninstall'\n    DestDir = '\\Uninstall'\n"
    "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
    "    InstallTypes = [itFull, itDefault, itCompact]\n"
    "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n"
    "  end\n"
    "  object psFileContainer: TpsFileContainer\n    FileContainer = idMiscellaneous\n  end\n"
    "  object ifUninstallEXE: TInstallFile\n"
    "    Container = idMiscellaneous\n    FileName = 'uninstall.exe'\n    DestName = 'uninstall.exe'\n"
    "    IncludeFromDir = 'Z:\\ADMIN\\quillon\\install\\data'\n    DestDirType = psContainerDestDir\n"
    "    ArchiveFileType = psContainerArchiveFile\n    UniqueID = 0\n"
    "  end\n"
    "  object Group: TInstallGroup\n"
    "    Tag = 1\n    Container = Install1\n    Description = 'Program files'\n"
    "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
    "    InstallTypes = [itFull, itDefault, itCompact]\n"
    "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n"
    "  end\n"
    "  object psFileContainer1: TpsFileContainer\n    FileContainer = Group\n  end\n"
    "  object Directory: TInstallDirectory\n"
    "    Tag = 1\n    Container = Group\n    Description = 'bin'\n"
    "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
    "    InstallTypes = [itFull, itDefault, itCompact]\n"
    "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n"
    "  end\n"
    "  object psFileContainer2: TpsFileContainer\n    FileContainer = Directory\n  end\n"
    "%FILES%"
    "  object DialogManager: TProbe\n    Container = Install1\n    Type = 9000\n  end\n";

// One installed file of the project. Name is the component name and FileName serves as both source
// and destination name.
struct TStoredFile {
    const char *Name, *FileName, *Folder;
    int ID;
    // Property text copied unchanged into the record, so it must be empty or consist of whole
    // indented lines, each ending in a line break.
    const char* Extra;
};
// The order of the rows matters to the tests: the tree lists these files in reverse, and the size
// test hands out 100, 200 and so on row by row, which gives the excluded IFShFolder_Exe 800. The
// ids run from 1 to 8 because ifUninstallEXE already holds 0.
const TStoredFile ProjectFiles[] = {
    {"InstallFile2", "VQUILLON.NLM", "Z:\\ADMIN\\quillon\\bin", 1, ""},
    {"InstallFile3", "vquillon.exe", "Z:\\ADMIN\\quillon\\bin", 2, ""},
    {"InstallFile4", "Vquillon.312", "Z:\\ADMIN\\quillon\\bin", 3, ""},
    {"InstallFile5", "Readme.wri", "Z:\\ADMIN\\quillon\\install\\data", 4, ""},
    {"InstallFile6", "VQUILLON.HLP", "Z:\\ADMIN\\quillon\\bin", 5, "    RegisterAsHelp = True\n"},
    {"InstallFile7", "vquillon.GID", "Z:\\ADMIN\\quillon\\bin", 6, ""},
    {"InstallFile8", "vquillon.cnt", "Z:\\ADMIN\\quillon\\bin", 7, "    RegisterAsHelp = True\n"},
    {"IFShFolder_Exe", "ShFolder.Exe", "Z:\\ADMIN\\quillon\\install\\data", 8,
     "    Include = False\n    RunAfterInstall = True\n    RunParameters = '/Q:A'\n"},
};

// Writes one TInstallFile record for each row of ProjectFiles and puts the joined records in place
// of the mark in ProjectText. What the records have in common is written here, and what differs
// comes from the row.
std::string ProjectBody() {
    std::string Files;
    for (const TStoredFile& F : ProjectFiles)
        Files += std::string("  object ") + F.Name + ": TInstallFile\n    Container = Directory\n    FileName = '" +
                 F.FileName + "'\n    DestName = '" + F.FileName + "'\n    IncludeFromDir = '" + F.Folder +
                 "'\n    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
                 "    InstallTypes = [itFull, itDefault, itCompact]\n"
                 "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n" +
                 F.Extra + "    UniqueID = " + std::to_string(F.ID) + "\n  end\n";
    std::string Body = ProjectText;
    // The 7 is the length of the mark. The mark must be present in ProjectText, because replace
    // throws std::out_of_range when find has returned npos.
    Body.replace(Body.find("%FILES%"), 7, Files);
    return Body;
}

// Loads a fresh copy of the stored project for each test, so a test may rename, free or change
// components without touching the next one. The pointers besides Root are shortcuts into the
// loaded tree; TearDown frees Root alone.
class Project : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        // The id table outlives a single test, so its flag is reset before the load. The id tests
        // expect the table to describe this project and not the one loaded before it.
        UniqueIDTable.Rebuilt = false;
        Root = LoadProject(ProjectBody());
        Install = Find<TTestInstall>(Root, "Install1");
        Misc = Find<TInstallDirectory>(Root, "idMiscellaneous");
        Group = Find<TInstallGroup>(Root, "Group");
        Directory = Find<TInstallDirectory>(Root, "Directory");
    }
    void TearDown() override {
        // Root is still null when the load itself throws, and GoogleTest runs TearDown in that
        // case too.
        if (Root) Root->Free();
    }
    TTestRoot* Root = nullptr;
    TTestInstall* Install = nullptr;
    TInstallDirectory *Misc = nullptr, *Directory = nullptr;
    TInstallGroup* Group = nullptr;
};

TEST_F(Project, LoadsIntoTheTree) {
    // Helpers do not come back in stored order: idMiscellaneous is stored before Group but listed
    // after it, while DialogManager, which is no file container, comes last.
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"Group", "idMiscellaneous", "DialogManager"}));
    EXPECT_EQ(HelperNames(Misc), std::vector<std::string>{"ifUninstallEXE"});
    EXPECT_EQ(HelperNames(Group), std::vector<std::string>{"Directory"});
    // Files are listed newest first, so InstallFile2, the first one stored, stands at the end.
    // Code that walks this list must not expect the stored order.
    EXPECT_EQ(HelperNames(Directory),
              (std::vector<std::string>{"IFShFolder_Exe", "InstallFile8", "InstallFile7", "InstallFile6", "InstallFile5",
                                        "InstallFile4", "InstallFile3", "InstallFile2"}));
    EXPECT_EQ(Directory->FileCount(), 8);
    // Just the containers directly below the install count, here Group and idMiscellaneous.
    // Directory sits one level deeper, and DialogManager is a helper but not a container.
    EXPECT_EQ(Install->FileContainerCount(), 2);
    EXPECT_EQ(Install->FileContainers(0), Group);
    EXPECT_EQ(Misc->GetTag(), 1);
    EXPECT_EQ(Directory->GetOS(), (OSSet{oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP}));
    EXPECT_EQ(Directory->GetInstallTypes(), (TInstallTypeSet{itFull, itDefault, itCompact}));
    // Install1 stores no InstallTypes, so this is the value the install has without one. It is
    // also the type the size totals below are measured against.
    EXPECT_EQ(Install->GetInstallTypes(), TInstallTypeSet{itFull});
    auto* ShFolder = Find<TInstallFile>(Root, "IFShFolder_Exe");
    EXPECT_FALSE(ShFolder->GetInclude());
    EXPECT_TRUE(ShFolder->GetRunAfterInstall());
    EXPECT_EQ(ShFolder->GetRunParameters(), "/Q:A");
    EXPECT_TRUE(Find<TInstallFile>(Root, "InstallFile8")->GetRegisterAsHelp());
    EXPECT_FALSE(Find<TInstallFile>(Root, "InstallFile7")->GetRegisterAsHelp());
}

TEST_F(Project, FilesKeepTheirStoredIds) {
    EXPECT_EQ(Find<TInstallFile>(Root, "ifUninstallEXE")->GetUniqueID(), 0);
    for (const TStoredFile& F : ProjectFiles) EXPECT_EQ(Find<TInstallFile>(Root, F.Name)->GetUniqueID(), F.ID) << F.Name;
    // Ids 0 to 8 are taken by ifUninstallEXE and the eight rows; the rest of the table must be
    // free. The index is printed to show which id went wrong.
    for (int I = 0; I < UniqueIDCount; ++I) EXPECT_EQ(UniqueIDTable.IsUsed(I), I <= 8) << I;
    TInstallFile* Extra = New<TInstallFile>(Root);
    // The stored ids have no gap, so a file made after the load gets 9 and cannot collide with the
    // id under which a stored file is kept in its archive.
    EXPECT_EQ(Extra->GetUniqueID(), 9);
}

TEST_F(Project, DestinationsFollowTheContainers) {
    // The Program Files folder differs between machines, so the expected paths are built from what
    // the specifier returns. The check that follows matters: with an empty prefix the comparisons
    // below could still agree with each other and prove nothing.
    const String ProgramFiles = Find<TCustomPathSpecifier>(Root, "psProgramFiles")->GetPath(Install);
    ASSERT_FALSE(ProgramFiles.empty());
    const String Product = ProgramFiles + "\\Tovak\\Quillon 5";
    // Install1 stores its DestDir with a closing backslash, yet the destination comes back without
    // one. Callers can therefore append a backslash and a name.
    EXPECT_EQ(Install->GetDestination(), Product);
    // Group and Directory store no DestDir of their own, so psContainerDestDir passes the
    // install's folder down two levels unchanged. idMiscellaneous uses the same specifier but adds
    // its own \Uninstall.
    EXPECT_EQ(Group->GetDestination(), Product);
    EXPECT_EQ(Directory->GetDestination(), Product);
    EXPECT_EQ(Misc->GetDestination(), Product + "\\Uninstall");
    EXPECT_EQ(Find<TInstallFile>(Root, "ifUninstallEXE")->DestPath(), Product + "\\Uninstall\\uninstall.exe");
    // The destination depends on the container and DestName alone: InstallFile5 is taken from
    // install\data and InstallFile3 from bin, but both belong to Directory and go to the same
    // folder.
    EXPECT_EQ(Find<TInstallFile>(Root, "InstallFile5")->DestPath(), Product + "\\Readme.wri");
    EXPECT_EQ(Find<TInstallFile>(Root, "InstallFile3")->SourcePath(), "Z:\\ADMIN\\quillon\\bin\\vquillon.exe");
    // The container specifiers name the containers' destinations.
    EXPECT_EQ(Find<TpsFileContainer>(Root, "psFileContainer")->GetPath(Root), Product + "\\Uninstall");
    // The short form is the container's Description in angle brackets, so 'bin' gives <bin>. The
    // long form used next puts the Description into a sentence.
    EXPECT_EQ(Find<TpsFileContainer>(Root, "psFileContainer2")->GetShortDescription(), "<bin>");
    EXPECT_EQ(Find<TpsFileContainer>(Root, "psFileContainer1")->GetDescription(),
              "Path into which Program files will be installed");
}

TEST_F(Project, EveryFileComesFromTheInstallsArchive) {
    // Install1 is the one object that stores an ArchiveFile. The others carry
    // psContainerArchiveFile, so InstallFile2 gets its path by way of Directory and Group up to
    // the install.
    EXPECT_EQ(Install->GetArchivePath(), "c:\\dist\\files.1");
    for (TFileRelated* Obj : std::vector<TFileRelated*>{Group, Directory, Misc, Find<TInstallFile>(Root, "InstallFile2"),
                                                         Find<TInstallFile>(Root, "ifUninstallEXE")})
        EXPECT_EQ(Obj->GetArchivePath(), "c:\\dist\\files.1") << Obj->GetName();
    // an archive of its own for one directory
    Directory->SetArchiveFileType(nullptr);
    // The specifier has to be cleared first, because a name set while it is in force is dropped,
    // as shown further down. The closing backslash is removed when the path is read.
    Directory->SetArchiveFile("d:\\other\\bin.1\\");
    EXPECT_EQ(Directory->GetArchivePath(), "d:\\other\\bin.1");
    // The file was loaded before its directory changed archive and still reports the new one. Its
    // path is worked out through the container on request and not fixed at load.
    EXPECT_EQ(Find<TInstallFile>(Root, "InstallFile2")->GetArchivePath(), "d:\\other\\bin.1");
    // while the specifier names a whole archive, ArchiveFile stays empty
    Directory->SetArchiveFileType(Find<TCustomPathSpecifier>(Root, "psContainerArchiveFile"));
    Directory->SetArchiveFile("ignored.1");
    EXPECT_EQ(Directory->GetArchiveFile(), "");
    // a specifier that refuses the object leaves the setting as it was
    TInstallDirectory* Loose = New<TInstallDirectory>(Root);
    Loose->SetName("Loose");
    Loose->SetArchiveFile("e:\\loose.1");
    // A container's archive cannot be used by an object that has no container, so the setter
    // raises. The message calls the specifier ddContainerArchiveFile although the component is
    // named psContainerArchiveFile.
    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] {
                  Loose->SetArchiveFileType(Find<TCustomPathSpecifier>(Root, "psContainerArchiveFile"));
              }),
              "Cannot use ddContainerArchiveFile for Loose unless you assign a Container");
    // The refusal must come before anything is changed: the type stays null and the archive name
    // set earlier still gives the path.
    EXPECT_EQ(Loose->GetArchiveFileType(), nullptr);
    EXPECT_EQ(Loose->GetArchivePath(), "e:\\loose.1");
}

// The stored form holds both a whole-archive specifier and an ArchiveFile. Setting that name on a
// finished object would leave it empty, but during loading it must survive, or reading a project
// would lose stored data.
TEST(StoredArchive, WhileLoadingTheArchiveFileIsStoredAsItStands) {
    TTestRoot* Form = LoadProject(
        "  object Install: TTestInstall\n  end\n"
        "  object D: TInstallDirectory\n    Container = Install\n    ArchiveFileType = psContainerArchiveFile\n"
        "    ArchiveFile = 'kept.1'\n    AddToArchive = lzcOnlyAdd\n  end\n");
    auto* D = Find<TInstallDirectory>(Form, "D");
    EXPECT_EQ(D->GetArchiveFile(), "kept.1");
    EXPECT_EQ(D->GetAddToArchive(), lzcOnlyAdd);
    // This test does not use the Project fixture, so it has to free its form itself.
    Form->Free();
}

TEST_F(Project, TheStoredContainerSpecifiersReplaceTheAutomaticOnes) {
    int Specifiers = 0;
    for (int I = 0; I < Root->GetComponentCount(); ++I) {
        TComponent* C = Root->GetComponent(I);
        if (dynamic_cast<TpsFileContainer*>(C)) ++Specifiers;
        // With a start position of 0, rfind can match only at the beginning of the name, so this
        // is a prefix test. A name of this kind would mean that an automatic specifier was pushed
        // aside by a stored one and then left behind.
        EXPECT_EQ(C->GetName().rfind("nameClash", 0), std::string::npos) << C->GetName();
    }
    // One for each of idMiscellaneous, Group and Directory. The install is a container as well but
    // has no specifier, as the null check below shows.
    EXPECT_EQ(Specifiers, 3);
    EXPECT_EQ(Misc->GetContainerSpecifier(), Root->FindComponent("psFileContainer"));
    EXPECT_EQ(Group->GetContainerSpecifier(), Root->FindComponent("psFileContainer1"));
    EXPECT_EQ(Directory->GetContainerSpecifier(), Root->FindComponent("psFileContainer2"));
    EXPECT_EQ(Install->GetContainerSpecifier(), nullptr);
    // a new container takes the first free name
    TInstallDirectory* New1 = New<TInstallDirectory>(Root);
    // The plain name and the suffixes 1 and 2 are taken by the stored specifiers, so the search
    // arrives at 3.
    EXPECT_EQ(New1->GetContainerSpecifier()->GetName(), "psFileContainer3");
    Root->FindComponent("psFileContainer1")->Free();
    // The container must let go of a specifier that is freed on its own, or it would keep a
    // pointer to a dead component.
    EXPECT_EQ(Group->GetContainerSpecifier(), nullptr);
    TInstallDirectory* New2 = New<TInstallDirectory>(Root);
    // Freeing the specifier left a gap at 1, and the gap is filled before a higher number such as
    // 4 is tried.
    EXPECT_EQ(New2->GetContainerSpecifier()->GetName(), "psFileContainer1");
    // the specifier goes with its container
    New2->Free();
    EXPECT_EQ(Root->FindComponent("psFileContainer1"), nullptr);
}

TEST_F(Project, ARenameOntoATakenNameMovesTheOtherComponentAside) {
    auto* Spec = Find<TpsFileContainer>(Root, "psFileContainer2");
    // The counter is shared and may already have moved through earlier loads, so the test
    // remembers its value and expects the next number instead of a fixed name.
    const int Counter = NameClashCounter;
    // This name belongs to the specifier of idMiscellaneous. The rename succeeds, and it is the
    // former holder that is given a nameClash name while staying attached to its container.
    Spec->SetName("psFileContainer");
    EXPECT_EQ(Spec->GetName(), "psFileContainer");
    EXPECT_EQ(Misc->GetContainerSpecifier()->GetName(), "nameClash" + std::to_string(Counter + 1));
}

// The two flags passed to TotalSize, followed by the totals expected for the whole install and for
// Directory alone.
struct TSizeCase {
    bool IncludeExcluded, Recurse;
    int32_t Install, Directory;
};

class Sizes : public Project, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(Sizes, LeaveOutExcludedFilesUnlessAsked) {
    int32_t Size = 100;
    for (const TStoredFile& F : ProjectFiles) {
        auto* File = Find<TInstallFile>(Root, F.Name);
        File->SetSize(Size);
        // Sizes are multiples of 100, so the halves are exact and the compressed total must be
        // exactly half the plain one, for example 1400 for 2800.
        File->SetCompressedSize(Size / 2);
        Size += 100;   // 100 .. 800; ShFolder (800) is excluded
    }
    // This file lies under idMiscellaneous, so its 50 shows up in the install's total but not in
    // Directory's. It gets no compressed size, since just Directory's compressed total is checked.
    Find<TInstallFile>(Root, "ifUninstallEXE")->SetSize(50);
    const TSizeCase& Case = GetParam();
    EXPECT_EQ(Directory->TotalSize(Case.IncludeExcluded, Case.Recurse), Case.Directory);
    EXPECT_EQ(Install->TotalSize(Case.IncludeExcluded, Case.Recurse), Case.Install);
    EXPECT_EQ(Directory->TotalCompressedSize(Case.IncludeExcluded), Case.Directory / 2);
}

// The seven included files add up to 100 + 200 + ... + 700 = 2800, and the excluded one brings
// that to 3600. Without recursion the install gives 0, because it holds containers but no files
// directly, while Directory holds its files itself and gives the same total either way.
INSTANTIATE_TEST_SUITE_P(Cases, Sizes,
                         ::testing::Values(TSizeCase{false, true, 2800 + 50, 2800}, TSizeCase{true, true, 3600 + 50, 3600},
                                           TSizeCase{false, false, 0, 2800}, TSizeCase{true, false, 0, 3600}));

TEST_F(Project, AnExcludedContainerIsLeftOutOfTheTotals) {
    Find<TInstallFile>(Root, "InstallFile2")->SetSize(10);
    Group->SetInstallTypes(TInstallTypeSet{itCompact});   // not in this run's type (itFull)
    // InstallFile2 itself belongs to itFull, but it lies below Group, which no longer does. An
    // excluded container takes everything beneath it out of the total.
    EXPECT_EQ(Install->TreeSize(false), 0);
    EXPECT_EQ(Install->TreeSize(true), 10);
    // In a custom run the group counts again although its set still names just itCompact, so the
    // set does not shut a container out there.
    Install->SetCurrentInstallType(itCustom);
    EXPECT_EQ(Install->TreeSize(false), 10);
}

TEST_F(Project, RemoveMissingFilesFreesOnlyTheMissingOnes) {
    const std::filesystem::path Temp = std::filesystem::temp_directory_path() / "model_test_project_files";
    std::filesystem::create_directories(Temp);
    // Two of the three names used below get a file on disk; two.txt is left out on purpose to be
    // the missing one.
    for (const char* Name : {"one.txt", "three.txt"}) { FILE* Out = std::fopen((Temp / Name).string().c_str(), "w"); std::fclose(Out); }
    TInstallDirectory* Dir = New<TInstallDirectory>(Root);
    Dir->SetName("Scratch");
    for (const char* Name : {"one.txt", "two.txt", "three.txt"}) {
        TInstallFile* F = New<TInstallFile>(Root);
        // Two letters are needed to keep the component names apart, since two and three begin
        // alike. The names become f_on, f_tw and f_th.
        F->SetName(std::string("f_") + Name[0] + Name[1]);
        F->SetIncludeFromDir(Temp.string());
        F->SetFileName(Name);
        F->SetContainer(Dir);
    }
    Dir->RemoveMissingFiles();
    // The removal happens while the list is being emptied of entries, so both neighbours of the
    // missing file are checked: neither may be skipped or lost. The order is again newest first.
    EXPECT_EQ(HelperNames(Dir), (std::vector<std::string>{"f_th", "f_on"}));
    // The missing file is gone from the owner as well, not merely detached from its container.
    EXPECT_EQ(Root->FindComponent("f_tw"), nullptr);
    Dir->RemoveMissingFiles();
    EXPECT_EQ(Dir->FileCount(), 2);
    std::filesystem::remove_all(Temp);
}

// ---------------------------------------------------------------------------
// The "LocalFile" record of a downloaded archive, under HKEY_LOCAL_MACHINE.
class LocalFile : public Project {
protected:
    // Removes the keys of both layouts, the one below InstallRegKey and the one directly under the
    // root. InstallRegKey is shared between tests and must be empty again, because one test
    // asserts that at its start. The base class frees the project last.
    void TearDown() override {
        DeleteRegistryKeyTree(rrLocalMachine, "\\Software\\model_test_project");
        DeleteRegistryKeyTree(rrLocalMachine, "\\model_test_project_dir");
        InstallRegKey.clear();
        std::filesystem::remove_all(Temp);
        Project::TearDown();
    }
    // Makes a real, empty file, because a record counts only while the file it names exists. The
    // content does not matter.
    String MakeCopy() {
        std::filesystem::create_directories(Temp);
        const String Path = (Temp / "copy.1").string();
        FILE* Out = std::fopen(Path.c_str(), "w");
        std::fclose(Out);
        return Path;
    }
    const std::filesystem::path Temp = std::filesystem::temp_directory_path() / "model_test_project_local";
};

TEST_F(LocalFile, IsKeptUnderThePerSetupRecord) {
    InstallRegKey = "\\Software\\model_test_project";
    // The key ends in the component's name, so renaming the object moves its record to another
    // key.
    Group->SetName("model_test_group");
    EXPECT_EQ(Group->LocalFileKey(), "\\Software\\model_test_project\\model_test_group");
    String Path;
    // Without a record the reader just returns false, whereas asking for the downloaded path
    // raises, as checked below.
    EXPECT_FALSE(Group->ReadLocalFile(Path));
    EXPECT_FALSE(Group->IsArchiveAvailable());
    EXPECT_EQ(MessageOf<IEFileContainer>([&] { Group->DownloadedArchivePath(); }),
              "model_test_group has not yet downloaded the archive file and therefore cannot retrieve the path of the "
              "archive file");
    const String Copy = MakeCopy();
    Group->StoreLocalFile(Copy);
    EXPECT_TRUE(Group->ReadLocalFile(Path));
    EXPECT_EQ(Path, Copy);
    EXPECT_TRUE(Group->IsArchiveAvailable());
    EXPECT_EQ(Group->DownloadedArchivePath(), Copy);
    // A record naming a file that no longer exists does not count.
    std::filesystem::remove(Copy);
    EXPECT_FALSE(Group->ReadLocalFile(Path));
    // Path still held the copy's name from the earlier read, so a failed read must also clear the
    // caller's string.
    EXPECT_EQ(Path, "");
}

// An install stage lists the record's subkeys once; what it or an object of
// it records meanwhile is found all the same.
TEST_F(LocalFile, DuringAStageEveryRecordIsFound) {
    InstallRegKey = "\\Software\\model_test_project";
    Group->SetName("model_test_group");
    Directory->SetName("model_test_project_dir");
    const String Copy = MakeCopy();
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\model_test_group", "LocalFile", Copy);
    String Path;
    HoldInstallStage(true);
    struct TRelease {
        ~TRelease() { HoldInstallStage(false); }
    } Release;
    EXPECT_TRUE(Group->ReadLocalFile(Path));
    EXPECT_EQ(Path, Copy);
    EXPECT_FALSE(Directory->ReadLocalFile(Path));
    EXPECT_EQ(Path, "");
    // Recorded by a download of the stage: found at once.
    Directory->StoreLocalFile(Copy);
    EXPECT_TRUE(Directory->ReadLocalFile(Path));
    EXPECT_EQ(Path, Copy);
    // Another record: its own subkeys count, not those of the first.
    InstallRegKey = "\\Software\\model_test_project\\other";
    EXPECT_FALSE(Directory->ReadLocalFile(Path));
    EXPECT_FALSE(Group->ReadLocalFile(Path));
    Directory->StoreLocalFile(Copy);
    EXPECT_TRUE(Directory->ReadLocalFile(Path));
    // The record's value names a file that is gone: it does not count.
    std::filesystem::remove(Copy);
    EXPECT_FALSE(Directory->ReadLocalFile(Path));
}

TEST_F(LocalFile, WithoutARecordTheKeyIsTheNameDirectly) {
    ASSERT_EQ(InstallRegKey, "");
    Directory->SetName("model_test_project_dir");
    EXPECT_EQ(Directory->LocalFileKey(), "model_test_project_dir");
    const String Copy = MakeCopy();
    Directory->StoreLocalFile(Copy);
    TRegistry Reg;
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Reg.OpenKeyReadOnly("\\model_test_project_dir"));
    EXPECT_EQ(Reg.ReadString("LocalFile"), Copy);
    Reg.CloseKey();
    // A download finds the recorded copy, whose digest holds, and fetches nothing.
    NetArchiveDigests->SetText("model_test_project_dir.1=" + DigestToHex(SHA1Digest("")));
    NetArchiveDigestsRead = true;
    Directory->DownloadArchive();
    NetArchiveDigests->Clear();
    NetArchiveDigestsRead = false;
    EXPECT_EQ(Directory->FLocalArchivePath, Copy);
    // Nothing is recorded for a blank name or path.
    Directory->StoreLocalFile("  ");
    ASSERT_TRUE(Reg.OpenKeyReadOnly("\\model_test_project_dir"));
    EXPECT_EQ(Reg.ReadString("LocalFile"), Copy);
}

TEST_F(LocalFile, ARecordedCopyIsTakenAtLoad) {
    InstallRegKey = "\\Software\\model_test_project";
    const String Copy = MakeCopy();
    // The record has to be written before the form is loaded, since the load is what picks it up.
    // The last part of the key must equal the object's name in the form text.
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\model_test_project_dir", "LocalFile", Copy);
    TTestRoot* Form = LoadProject("  object model_test_project_dir: TInstallDirectory\n  end\n"
                                  "  object Plain: TInstallDirectory\n  end\n");
    EXPECT_EQ(Find<TInstallDirectory>(Form, "model_test_project_dir")->FLocalArchivePath, Copy);
    // An object without a record must keep an empty path and not take over its neighbour's.
    EXPECT_EQ(Find<TInstallDirectory>(Form, "Plain")->FLocalArchivePath, "");
    Form->Free();
}

TEST_F(LocalFile, AnObjectWithoutAnyNetLocationCannotDownload) {
    Directory->SetName("model_test_project_dir");
    // Neither the directory nor the install has a location, and no copy is recorded under this
    // name. Both calls give the same message, and the second check also pins down the exception
    // type.
    EXPECT_EQ(MessageOf<Exception>([&] { Directory->DownloadArchive(); }),
              "Could not find a net install location for model_test_project_dir");
    EXPECT_EQ(MessageOf<IEFileRel_NoNetLocation>([&] { Directory->NetRootFolder(); }),
              "Could not find a net install location for model_test_project_dir");
}

// ---------------------------------------------------------------------------
TEST_F(Project, NetLocationsAreFoundOnTheObjectTheFilesContainerOrTheInstall) {
    TComponent* Own = New<TComponent>(Root);
    TComponent* InstallLoc = New<TComponent>(Root);
    auto* File = Find<TInstallFile>(Root, "InstallFile2");
    // With no location set anywhere the search returns null and does not raise.
    EXPECT_EQ(FindNetLocation(File), nullptr);
    Install->SetNetLocation(InstallLoc);
    EXPECT_EQ(FindNetLocation(File), InstallLoc);   // through its directory, which has none of its own
    EXPECT_EQ(FindNetLocation(Group), InstallLoc);
    Group->SetNetLocation(Own);
    // Group now has Own and contains Directory, yet Directory still gets the install's. Just a
    // file looks at its container, and only one level up.
    EXPECT_EQ(FindNetLocation(Directory), InstallLoc);   // a container never uses its own container's
    Directory->SetNetLocation(Own);
    EXPECT_EQ(FindNetLocation(File), Own);
    TInstallFile* Loose = New<TInstallFile>(Root);
    // A file without a container goes straight to the install's location.
    EXPECT_EQ(FindNetLocation(Loose), InstallLoc);
    // a location that goes away is dropped
    Own->Free();
    // Both holders must drop the pointer when the component is freed. The install's own location
    // is a different component and is not affected.
    EXPECT_EQ(Directory->GetNetLocation(), nullptr);
    EXPECT_EQ(Group->GetNetLocation(), nullptr);
}

TEST_F(Project, UndownloadedNetFilesAreThoseWithoutALocationOfTheirOwn) {
    auto* File = Find<TInstallFile>(Root, "InstallFile2");
    File->SetNet(true);
    EXPECT_FALSE(Directory->HasUndownloadedNetFiles());   // a traditional distribution
    Install->Distribute = dtTraditionalNet;
    EXPECT_TRUE(Directory->HasNetFiles());
    EXPECT_TRUE(Directory->HasUndownloadedNetFiles());
    TComponent* Loc = New<TComponent>(Root);
    // A file with its own location is fetched separately and so no longer counts as outstanding
    // for the directory.
    File->SetNetLocation(Loc);
    EXPECT_FALSE(Directory->HasUndownloadedNetFiles());
    // The location is taken away again first, because it would already make the answer false and
    // hide the effect of leaving the file out.
    File->SetNetLocation(nullptr);
    File->SetInclude(false);
    EXPECT_FALSE(Directory->HasUndownloadedNetFiles());
}

TEST_F(Project, SettingTheStateRunsTheOperationAndReadsNoneAfterwards) {
    // The stored project's archive is not there: in a web distribution
    // nothing is read from an archive not yet downloaded, and the files skip
    // their copy.
    Install->Distribute = dtWeb;
    // Raising EAbort before the install is how a file declines its copy. The abort stays with the
    // file: the directory's operation runs to its end, and both are marked done.
    for (int I = 0; I < Directory->FileCount(); ++I)
        Directory->Files(I)->OnBeforeInstall = [](TCustomInstallFile*) { throw EAbort(); };
    // The assignment does the work itself and returns when it is finished, so the checks on FDone
    // can follow directly. The state is a command and holds no lasting value.
    Directory->SetState(ifsInstall);
    EXPECT_TRUE(Directory->FDone);
    EXPECT_TRUE(Find<TInstallFile>(Root, "InstallFile2")->FDone);
    EXPECT_EQ(Directory->GetState(), ifsNone);
    Directory->SetState(ifsReflect);
    EXPECT_EQ(Directory->GetState(), ifsNone);
}

struct TNetRootCase {
    const char *Host, *Directory;
    bool FTP;
    const char* Folder;
};

class NetRootFolder : public ::testing::TestWithParam<TNetRootCase> {};

TEST_P(NetRootFolder, IsNamedAfterTheLogin) {
    const TNetRootCase& C = GetParam();
    EXPECT_EQ(NetRootFolderName(C.Host, C.Directory, C.FTP), C.Folder);
}

// A directory that is empty or just spaces gets a root name that depends on the FTP flag.
// Otherwise the directory becomes a single folder name: slashes turn into hyphens, so
// pub/quillon/5 gives pub-quillon-5, and characters such as the colon and question mark are
// dropped. Spaces around a real name are kept.
INSTANTIATE_TEST_SUITE_P(Cases, NetRootFolder,
                         ::testing::Values(TNetRootCase{"ftp.tovak.example", "", true, "ftp.tovak.example\\FTP Root directory"},
                                           TNetRootCase{"www.tovak.example", "   ", false, "www.tovak.example\\HTTP Root directory"},
                                           TNetRootCase{"www.tovak.example", "pub/quillon/5", false, "www.tovak.example\\pub-quillon-5"},
                                           TNetRootCase{"host:8080", " a?b ", true, "host8080\\ ab "}));

}  // namespace
