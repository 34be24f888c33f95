// File objects: the id table, the settings and the defaults derived from a
// file's extension, type and destination specifier, and the file lists.
#include <windows.h>

#include <filesystem>

#include "model_support.h"

namespace {

// The macro must expand to a string literal or something else a String can be built from; the path
// is joined with a backslash and nothing checks that the file exists.
String Fixture(const char* Name) {
    return String(MODEL_FIXTURE_DIR) + "\\" + Name;
}

// Every test starts with no file object alive and a clean id table.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        // A fatal assertion in SetUp skips the test body, so a file object left over from an
        // earlier test stops this one before the table is cleared under it. TearDown still runs in
        // that case, with Root null, which is why it checks the pointer.
        ASSERT_EQ(InstallFileList->GetCount(), 0);
        UniqueIDTable.Clear();
        // The table starts out marked as rebuilt. Tests about stored ids set the flag to false
        // before they load a form, and ALoadedFormKeepsItsStoredIds checks that loading turns it
        // back to true.
        UniqueIDTable.Rebuilt = true;
        // Loading is over when LoadProject returns, so setters called by the tests derive their
        // defaults as they do outside loading. Dir has a destination of its own and serves as the
        // usual container; Other is the second container for tests that move a file.
        Root = LoadProject(
            "  object Install: TTestInstall\n  end\n"
            "  object Dir: TInstallDirectory\n    Container = Install\n    DestDir = '\\data'\n"
            "    DestDirType = psContainerDestDir\n  end\n"
            "  object Other: TInstallDirectory\n    Container = Install\n  end\n");
        Dir = Find<TInstallDirectory>(Root, "Dir");
    }
    void TearDown() override {
        // Files made with NewFile belong to Root and go with it. That brings InstallFileList back
        // to zero, which the next SetUp insists on.
        if (Root) Root->Free();
        UniqueIDTable.Clear();
    }
    // The constructor already takes an id and enters the file in InstallFileList, before the name
    // or the container is set. Without a Container argument the file keeps whatever container the
    // constructor left it with.
    TInstallFile* NewFile(const char* Name, TInstallContainer* Container = nullptr) {
        TInstallFile* F = New<TInstallFile>(Root);
        F->SetName(Name);
        if (Container) F->SetContainer(Container);
        return F;
    }
    TCustomPathSpecifier* Spec(const char* Name) { return Find<TCustomPathSpecifier>(Root, Name); }
    // The flags are read from 0 upwards, so the result is sorted and can be compared with a plain
    // ascending list. An id outside the table cannot show up here.
    std::vector<int> HeldIDs() const {
        std::vector<int> Held;
        for (int I = 0; I < UniqueIDCount; ++I)
            if (UniqueIDTable.IsUsed(I)) Held.push_back(I);
        return Held;
    }
    TTestRoot* Root = nullptr;
    TInstallDirectory* Dir = nullptr;
};

// ---------------------------------------------------------------------------
// Ids
TEST_F(FileTest, FilesTakeTheLowestFreeId) {
    TInstallFile* A = NewFile("A");
    TInstallFile* B = NewFile("B");
    TInstallFile* C = NewFile("C");
    EXPECT_EQ(std::vector<int>({A->GetUniqueID(), B->GetUniqueID(), C->GetUniqueID()}), std::vector<int>({0, 1, 2}));
    // Destroying B gives back id 1 and leaves a gap between 0 and 2. The next file must fill that
    // gap and take 1, not go on with 3.
    B->Free();
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 2}));
    EXPECT_EQ(NewFile("D")->GetUniqueID(), 1);
    EXPECT_EQ(InstallFileList->GetCount(), 3);
}

TEST_F(FileTest, ALoadedFormKeepsItsStoredIds) {
    UniqueIDTable.Rebuilt = false;
    TTestRoot* Form = LoadProject(
        "  object Dir2: TInstallDirectory\n  end\n"
        "  object F0: TInstallFile\n    Container = Dir2\n    FileName = 'a.txt'\n    UniqueID = 0\n  end\n"
        "  object F5: TInstallFile\n    Container = Dir2\n    FileName = 'b.txt'\n    UniqueID = 5\n  end\n");
    EXPECT_EQ(Find<TInstallFile>(Form, "F5")->GetUniqueID(), 5);
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 5}));
    EXPECT_TRUE(UniqueIDTable.Rebuilt);
    // Later belongs to Root and not to Form. It takes 1, the lowest id between the stored 0 and 5,
    // and still holds it after Form is destroyed and 0 and 5 are returned.
    EXPECT_EQ(NewFile("Later")->GetUniqueID(), 1);
    Form->Free();
    EXPECT_EQ(HeldIDs(), std::vector<int>({1}));
}

// The ids taken by the constructors of a form's files are given back as the
// stored ids are read; the ids of file objects made before stay theirs.
TEST_F(FileTest, LoadingKeepsTheIdsOfOtherFileObjects) {
    UniqueIDTable.Rebuilt = false;
    TInstallFile* Early = NewFile("Early");   // id 0
    // Early already holds 0 when the form is read. Its id must survive the rebuilding, although it
    // appears nowhere in the form's text, and an id such as 2 that a constructor took for the
    // moment must be free again afterwards.
    TTestRoot* Form = LoadProject(
        "  object F1: TInstallFile\n    FileName = 'a.txt'\n    UniqueID = 1\n  end\n"
        "  object F5: TInstallFile\n    FileName = 'b.txt'\n    UniqueID = 5\n  end\n");
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 1, 5}));
    EXPECT_EQ(NewFile("Later")->GetUniqueID(), 2);   // not Early's 0
    // Rebuilt is not set to false before this second load, so the stored 7 has to be added to the
    // ids in use without disturbing the four held before.
    TTestRoot* Second = LoadProject("  object F7: TInstallFile\n    FileName = 'c.txt'\n    UniqueID = 7\n  end\n");
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 1, 2, 5, 7}));
    Second->Free();
    Form->Free();
    // Destroying the two forms returns 7 and then 1 and 5. Early with 0 and Later with 2 belong to
    // Root and keep theirs.
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 2}));
    EXPECT_EQ(Early->GetUniqueID(), 0);
}

// A file made while the form is still loading (before its files' Loaded)
// does not take a stored id.
class TMaker : public TComponent {
    KIT_CLASS(TMaker, TComponent)
public:
    using TComponent::TComponent;
    // The new file gets the same owner as this component, which is the form, so Form->Free()
    // destroys it as well. Made is a plain pointer for the test to look at and owns nothing.
    void Loaded() override {
        inherited::Loaded();
        Made = New<TInstallFile>(GetOwner());
    }
    TInstallFile* Made = nullptr;
};
// The stored text names TMaker as an object's class, so the class has to be registered before a
// form containing it can be read.
KIT_REGISTER_CLASS(TMaker) {}

TEST_F(FileTest, AFileMadeDuringLoadingTakesAFreeId) {
    UniqueIDTable.Rebuilt = false;
    TTestRoot* Form = LoadProject(
        "  object Maker: TMaker\n  end\n"
        "  object F0: TInstallFile\n    FileName = 'a.txt'\n    UniqueID = 0\n  end\n"
        "  object F1: TInstallFile\n    FileName = 'b.txt'\n    UniqueID = 1\n  end\n");
    // By the time Maker's Loaded runs, 0 and 1 are already reserved for F0 and F1, although Maker
    // stands before them in the text. The lowest id left is 2.
    EXPECT_EQ(Find<TMaker>(Form, "Maker")->Made->GetUniqueID(), 2);
    EXPECT_EQ(HeldIDs(), std::vector<int>({0, 1, 2}));   // still held after the files' Loaded
    Form->Free();
}

TEST_F(FileTest, AStoredIdOutsideTheTableChangesNoFlag) {
    // Ids run from 0 to 1999, so 4711 has no flag in the table. The object keeps the number as
    // stored, and the id its constructor took is given back, which leaves the table empty.
    TTestRoot* Form = LoadProject("  object Odd: TInstallFile\n    UniqueID = 4711\n  end\n");
    EXPECT_EQ(Find<TInstallFile>(Form, "Odd")->GetUniqueID(), 4711);
    EXPECT_EQ(HeldIDs(), std::vector<int>{});
    // Destroying the object must cope with an id that lies outside the table: there is no flag to
    // clear, and no other flag may change.
    Form->Free();
    EXPECT_EQ(HeldIDs(), std::vector<int>{});
}

TEST_F(FileTest, WhenEveryIdIsTakenNoFileIsMade) {
    // The flags are set directly, without 2000 file objects, so InstallFileList stays at zero and
    // the final count check is easy to read.
    for (int I = 0; I < UniqueIDCount; ++I) UniqueIDTable.Hold(I);
    // The constructor fails part of the way through. These counts prove that the half-made object
    // is neither left with its owner nor in the global container list, where its pointer would
    // dangle.
    const int Components = Root->GetComponentCount();
    const int Containers = InstallContainerList->GetCount();
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { New<TInstallFile>(Root); }),
              "Cannot create another file object: all 2000 file ids are in use");
    EXPECT_EQ(Root->GetComponentCount(), Components);
    EXPECT_EQ(InstallContainerList->GetCount(), Containers);
    EXPECT_EQ(InstallFileList->GetCount(), 0);
    // 1999 is the last index of the table, so this also shows that the search for a free id
    // reaches the end.
    UniqueIDTable.Release(1999);
    EXPECT_EQ(NewFile("Last")->GetUniqueID(), 1999);
}

// "Nothing" means a null pointer here: Add throws on it, while Remove merely answers -1, its
// result for an entry that is not found.
TEST_F(FileTest, TheFileListsRefuseNothing) {
    EXPECT_EQ(MessageOf<IECustomInstallFileList>([] { InstallFileList->Add(nullptr); }),
              "Cannot add a blank entry to the TCustomInstallFileList object");
    TInstallFile* F = NewFile("F");
    // The constructor put F into InstallFileList; this adds it to a second list by hand.
    // Destroying F must take it out of both, or a list would keep a pointer to a dead object.
    FailedActiveXList->Add(F);
    EXPECT_EQ(InstallFileList->Remove(nullptr), -1);
    F->Free();
    EXPECT_EQ(FailedActiveXList->GetCount(), 0);
    EXPECT_EQ(InstallFileList->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Defaults from the file name
struct TNameCase {
    // The specifier is given by name because this table is filled before a project is loaded. Spec
    // looks the name up in the project of the running test.
    const char* FileName;
    bool Help, ActiveX;
    TInstallFileType Type;
    bool Counter;
    TOverwriteType Overwrite;
    const char* DestDir;
    const char* DestDirType;
};

class FileNameDefaults : public FileTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(FileNameDefaults, FollowTheExtension) {
    const TNameCase& Case = GetParam();
    TInstallFile* F = NewFile("F", Dir);
    // The folder is not expected to exist, so nothing can be learned from the file's contents and
    // the expected values must come from the name alone.
    F->SetIncludeFromDir("c:\\nowhere");
    F->SetFileName(Case.FileName);
    // The destination name is taken over with its letter case unchanged, even though the extension
    // is matched without regard to case.
    EXPECT_EQ(F->GetDestName(), Case.FileName);
    EXPECT_EQ(F->GetRegisterAsHelp(), Case.Help);
    EXPECT_EQ(F->GetActiveX(), Case.ActiveX);
    EXPECT_EQ(F->GetFileType(), Case.Type);
    EXPECT_EQ(F->GetUpdateDLLCounter(), Case.Counter);
    EXPECT_EQ(F->GetOverwriteMode(), Case.Overwrite);
    EXPECT_EQ(F->GetDestDir(), Case.DestDir);
    EXPECT_EQ(F->GetDestDirType(), Spec(Case.DestDirType));
}

// The chain behind an ActiveX name such as types.TLB is: the extension sets ActiveX, the type
// becomes iftSystemWideDLL, and with it come psSystem, the DLL counter and owVersionDate. The
// extension .dll alone starts none of this, as lib.dll shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameDefaults,
    ::testing::Values(TNameCase{"readme.cnt", true, false, iftNormal, false, owAlways, "", "psContainerDestDir"},
                      TNameCase{"VQUILLON.HLP", true, false, iftNormal, false, owAlways, "", "psContainerDestDir"},
                      TNameCase{"Help.Cnt", true, false, iftNormal, false, owAlways, "", "psContainerDestDir"},
                      TNameCase{"grid.ocx", false, true, iftSystemWideDLL, true, owVersionDate, "", "psSystem"},
                      TNameCase{"types.TLB", false, true, iftSystemWideDLL, true, owVersionDate, "", "psSystem"},
                      TNameCase{"prog.exe", false, false, iftNormal, false, owAlways, "", "psContainerDestDir"},
                      TNameCase{"lib.dll", false, false, iftNormal, false, owAlways, "", "psContainerDestDir"}),
    [](const auto& Info) { return "case" + std::to_string(Info.index); });

TEST_F(FileTest, ASelfRegisteringFileIsActiveXWhateverItsExtension) {
    const std::filesystem::path Temp = std::filesystem::temp_directory_path() / "model_test_installfile_selfreg";
    std::filesystem::create_directories(Temp);
    // The copy gets the extension .dat, which gives no hint, so ActiveX can only come from reading
    // the file. Overwriting lets the test run again when an aborted run has left the folder
    // behind.
    std::filesystem::copy_file(Fixture("selfreg.dll"), Temp / "selfreg.dat",
                               std::filesystem::copy_options::overwrite_existing);
    TInstallFile* F = NewFile("F", Dir);
    // The folder is set before the name, because SetFileName looks into the source file while it
    // derives the defaults and needs the full path by then.
    F->SetIncludeFromDir(Temp.string());
    F->SetFileName("selfreg.dat");
    EXPECT_TRUE(F->GetActiveX());
    EXPECT_EQ(F->GetFileType(), iftSystemWideDLL);
    EXPECT_TRUE(F->HasOLESelfRegister());
    // A copy, as the fixtures themselves are shared with the other test
    // programs: naming a file reads its attributes through an exclusive open.
    std::filesystem::copy_file(Fixture("plainver.dll"), Temp / "plainver.dll",
                               std::filesystem::copy_options::overwrite_existing);
    TInstallFile* G = NewFile("G", Dir);
    G->SetIncludeFromDir(Temp.string());
    G->SetFileName("plainver.dll");
    EXPECT_FALSE(G->GetActiveX());
    EXPECT_FALSE(G->HasOLESelfRegister());
    // This throws if a copy cannot be deleted, so a handle left open on one of the files would
    // show up as a failure here.
    std::filesystem::remove_all(Temp);
}

TEST_F(FileTest, TheSourceFilesAttributesBecomeTheInstallAttributes) {
    const std::filesystem::path Temp = std::filesystem::temp_directory_path() / "model_test_installfile_attr";
    std::filesystem::create_directories(Temp);
    const String Path = (Temp / "ro.txt").string();
    { FILE* Out = std::fopen(Path.c_str(), "w"); std::fputs("x", Out); std::fclose(Out); }
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_READONLY);
    TInstallFile* F = NewFile("F", Dir);
    F->SetIncludeFromDir(Temp.string());
    F->SetFileName("ro.txt");
    EXPECT_TRUE(F->GetInstallAttributes().Contains(hfaReadOnly));
    F->SetFileName("missing.txt");   // a file that cannot be opened leaves the set empty
    EXPECT_TRUE(F->GetInstallAttributes().Empty());
    // Windows may refuse to delete a read-only file or to reopen it for writing. Without this
    // reset the folder could stay behind and the next run could fail to write ro.txt.
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(Temp);
}

// ---------------------------------------------------------------------------
// Defaults from the file type and the specifier
struct TTypeCase {
    TInstallFileType Type;
    const char* DestDir;
    const char* DestDirType;
    bool Counter;
};

class FileTypeDefaults : public FileTest, public ::testing::WithParamInterface<TTypeCase> {};

TEST_P(FileTypeDefaults, FixTheDestinationOfLibraries) {
    const TTypeCase& Case = GetParam();
    TInstallFile* F = NewFile("F", Dir);
    F->SetFileName("thing.bin");
    // A destination is set first so that the next call has something to replace. For
    // iftVendorSharedDLL "\mine" gives way to "\System" under psCommonFiles, while iftJustADLL
    // leaves both "\mine" and the specifier alone.
    F->SetDestDir("\\mine");
    F->SetFileType(Case.Type);
    EXPECT_EQ(F->GetDestDir(), Case.DestDir);
    EXPECT_EQ(F->GetDestDirType(), Spec(Case.DestDirType));
    EXPECT_EQ(F->GetUpdateDLLCounter(), Case.Counter);
    EXPECT_EQ(F->GetOverwriteMode(), owVersionDate);
    // While the type is a library type its destination cannot be changed.
    F->SetDestDir("\\elsewhere");
    // The refused change raises no error; the old value simply stays. iftJustADLL is the exception
    // among the library types and accepts the new folder.
    EXPECT_EQ(F->GetDestDir(), Case.Type == iftJustADLL ? "\\elsewhere" : Case.DestDir);
    // Back to a normal file: the derived settings stay.
    F->SetFileType(iftNormal);
    EXPECT_EQ(F->GetOverwriteMode(), owVersionDate);
    EXPECT_EQ(F->GetUpdateDLLCounter(), Case.Counter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTypeDefaults,
                         ::testing::Values(TTypeCase{iftVendorSharedDLL, "\\System", "psCommonFiles", true},
                                           TTypeCase{iftApplicationSpecificDLL, "\\System", "psMainInstall", false},
                                           TTypeCase{iftSystemWideDLL, "", "psSystem", true},
                                           TTypeCase{iftJustADLL, "\\mine", "psContainerDestDir", false}));

struct TSpecCase {
    const char* FileName;
    const char* Specifier;
    TOverwriteType Overwrite;
    TInstallFileType Type;
};

class SpecifierDefaults : public FileTest, public ::testing::WithParamInterface<TSpecCase> {};

TEST_P(SpecifierDefaults, FollowTheFoldersOfLibraries) {
    const TSpecCase& Case = GetParam();
    TInstallFile* F = NewFile("F", Dir);
    F->SetFileName(Case.FileName);
    F->SetDestDirType(Spec(Case.Specifier));
    EXPECT_EQ(F->GetOverwriteMode(), Case.Overwrite);
    EXPECT_EQ(F->GetFileType(), Case.Type);
    // The expected specifier agrees with Case.Specifier in all the cases below, since the one that
    // ends up system-wide already names psSystem.
    EXPECT_EQ(F->GetDestDirType(), Spec(Case.Type == iftSystemWideDLL ? "psSystem" : Case.Specifier));
}

// Both the folder and the extension count. a.dll gets owVersionDate in psWindow but not in
// psProgramFiles, a.txt does not get it in psWindow, and the shortened a.dl is no match. psSystem
// goes further and makes even a.exe a system-wide library.
INSTANTIATE_TEST_SUITE_P(Cases, SpecifierDefaults,
                         ::testing::Values(TSpecCase{"a.DLL", "psWindow", owVersionDate, iftNormal},
                                           TSpecCase{"a.bll", "psBDEDLL", owVersionDate, iftNormal},
                                           TSpecCase{"a.exe", "psSystem", owVersionDate, iftSystemWideDLL},
                                           TSpecCase{"a.txt", "psWindow", owAlways, iftNormal},
                                           TSpecCase{"a.dl", "psWindow", owAlways, iftNormal},
                                           TSpecCase{"a.dll", "psProgramFiles", owAlways, iftNormal}),
                         [](const auto& Info) { return "case" + std::to_string(Info.index); });

// ---------------------------------------------------------------------------
// Refused combinations change nothing
TEST_F(FileTest, ASecondFileOfTheSameSourceIsRefused) {
    TInstallFile* A = NewFile("A", Dir);
    A->SetIncludeFromDir("Z:\\ADMIN\\bin");
    A->SetFileName("vquillon.exe");
    TInstallFile* B = NewFile("B", Dir);
    // The same folder as A's, written in other letter case and with a closing backslash. The
    // comparison must see through both, and the message shows the path as B spells it, without
    // doubling the backslash.
    B->SetIncludeFromDir("z:\\admin\\BIN\\");
    // B first gets a harmless name, so that the checks after the refused call can tell an
    // unchanged object from a half-changed one.
    B->SetFileName("other.exe");
    EXPECT_EQ(MessageOf<IEfcDuplicateFile>([&] { B->SetFileName("VQUILLON.EXE"); }),
              "There is already a file with the name :z:\\admin\\BIN\\VQUILLON.EXE");
    EXPECT_EQ(B->GetFileName(), "other.exe");
    EXPECT_EQ(B->GetDestName(), "other.exe");
    // moving in a file of the same source is refused too
    TInstallFile* C = NewFile("C", Find<TInstallDirectory>(Root, "Other"));
    // C may name the same source while it sits in Other, because duplicates are looked for within
    // one container. The conflict arises on the move into Dir.
    C->SetIncludeFromDir("Z:\\ADMIN\\bin");
    C->SetFileName("vquillon.exe");
    EXPECT_EQ(MessageOf<IEfcDuplicateFile>([&] { C->SetContainer(Dir); }),
              "There is already a file with the name :Z:\\ADMIN\\bin\\vquillon.exe");
    EXPECT_EQ(C->GetContainer(), Root->FindComponent("Other"));
    EXPECT_EQ(Dir->FindFile("z:\\admin\\bin\\VQUILLON.exe"), A);
}

TEST_F(FileTest, AFileOnlySitsInAFileContainer) {
    // A TProbe is an install container but not a TFileContainer, so it is the class of the
    // container that is refused here, not its type number.
    TProbe* LinkGroup = New<TProbe>(Root, 7000);
    LinkGroup->SetName("LinkGroup");
    TInstallFile* F = NewFile("F", Dir);
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { F->SetContainer(LinkGroup); }),
              "The following TInstallFile component F requires the Container property to be a component descended "
              "from the TFileContainer component");
    EXPECT_EQ(F->GetContainer(), Dir);
    // A permitted move takes F out of Dir's helper list and leaves it with the two container
    // specifiers.
    F->SetContainer(Find<TInstallDirectory>(Root, "Other"));
    EXPECT_EQ(HelperNames(Dir), std::vector<std::string>{});
    EXPECT_EQ(F->GetDestDirType(), Spec("psContainerDestDir"));
    EXPECT_EQ(F->GetArchiveFileType(), Spec("psContainerArchiveFile"));
}

TEST_F(FileTest, AFileObjectMayNotNameAContainerSpecifier) {
    TInstallFile* F = NewFile("F", Dir);
    // This is the specifier that stands for Dir itself. It is refused even though Dir is the
    // container F already sits in, and the earlier specifier stays.
    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { F->SetDestDirType(Dir->GetContainerSpecifier()); }),
              "A file container cannot reference another file container or group");
    EXPECT_EQ(F->GetDestDirType(), Spec("psContainerDestDir"));
}

TEST_F(FileTest, WhileAFormLoadsTheStoredValuesStandAsTheyAre) {
    // Outside loading, these values would set off the defaults: grid.ocx would fill DestName and
    // set ActiveX, and iftVendorSharedDLL would force "\System" under psCommonFiles and turn on
    // the counter. While loading, a property that is not stored, such as DestName, keeps its
    // initial value.
    TTestRoot* Form = LoadProject(
        "  object D: TInstallDirectory\n  end\n"
        "  object F: TInstallFile\n    Container = D\n    FileName = 'grid.ocx'\n    DestDir = '\\x'\n"
        "    DestDirType = psProgramFiles\n    FileType = iftVendorSharedDLL\n    OverwriteMode = owNever\n  end\n");
    auto* F = Find<TInstallFile>(Form, "F");
    EXPECT_EQ(F->GetDestName(), "");
    EXPECT_FALSE(F->GetActiveX());
    EXPECT_EQ(F->GetFileType(), iftVendorSharedDLL);
    EXPECT_EQ(F->GetDestDir(), "\\x");
    EXPECT_EQ(F->GetDestDirType(), Form->FindComponent("psProgramFiles"));
    EXPECT_EQ(F->GetOverwriteMode(), owNever);
    EXPECT_FALSE(F->GetUpdateDLLCounter());
    Form->Free();
}

TEST_F(FileTest, SourceAndDestinationPaths) {
    TInstallFile* F = NewFile("F", Dir);
    F->SetIncludeFromDir("Z:\\ADMIN\\quillon\\bin");
    F->SetFileName("VQUILLON.NLM");
    EXPECT_EQ(F->SourcePath(), "Z:\\ADMIN\\quillon\\bin\\VQUILLON.NLM");
    EXPECT_EQ(F->DestPath(), "\\data\\VQUILLON.NLM");   // the install has no destination here
    EXPECT_FALSE(F->NeedsOwnArchive());
    // With the overwrite mode the file had by default it can share an archive; owDate alone is
    // enough to make it need one of its own.
    F->SetOverwriteMode(owDate);
    EXPECT_TRUE(F->NeedsOwnArchive());
}

}  // namespace
