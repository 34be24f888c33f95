// The install object tree: helper order, containers, groups and
// directories, processing, design-time defaults and destruction.
#include "model_support.h"
#include "routines_crypto.h"
#include "routines_API.h"

namespace {

// The fixture for tests that build their tree by hand. Root owns the probes, so freeing it in
// TearDown destroys them whatever container they ended up in.
class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        Root = LoadProject("");   // the container specifiers are needed outside loading
    }
    void TearDown() override {
        if (Root) Root->Free();
    }
    // Type is the number that decides a probe's place among its container's helpers. The name
    // matters as well: HelperNames and the log identify a probe by it.
    TProbe* Probe(const char* Name, int Type) {
        TProbe* P = New<TProbe>(Root, Type);
        P->SetName(Name);
        return P;
    }
    TTestRoot* Root = nullptr;
};

// ---------------------------------------------------------------------------
struct THelperOrderCase {
    const char* Title;
    std::vector<std::pair<const char*, int>> Added;   // name and type, in the order added; "bde*" are TInstallBde
    std::vector<std::string> Expected;
};

class HelperOrder : public InstallTree, public ::testing::WithParamInterface<THelperOrderCase> {};

TEST_P(HelperOrder, FollowsRegisteredTypes) {
    const THelperOrderCase& Case = GetParam();
    TProbe* C = Probe("C", 500);
    for (auto [Name, Type] : Case.Added) {
        // rfind with position 0 can match at the very start only, so this asks whether the name
        // begins with "bde".
        TProbe* P = std::string(Name).rfind("bde", 0) == 0 ? New<TInstallBde>(Root, Type) : New<TProbe>(Root, Type);
        P->SetName(Name);
        C->AddHelper(P);
    }
    // Helpers are added one at a time and the list is compared at the end, so the order of Added
    // is part of each case.
    EXPECT_EQ(HelperNames(C), Case.Expected);
}

// The third case, step by step: a500 stands alone; bde goes in front of it; c9000 is not above the
// 9000 of the first helper, bde, and so goes in front of that; d10000 is above it and ends up
// last. In the second case c10000 is above 9000, so bde stays first.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperOrder,
    ::testing::Values(
        THelperOrderCase{"types ascending, the latest of equal types first",
                         {{"a2000", 2000}, {"b500", 500}, {"c9000", 9000}, {"d2000", 2000}},
                         {"b500", "d2000", "a2000", "c9000"}},
        THelperOrderCase{"the class TInstallBde goes first whatever its type",
                         {{"a500", 500}, {"bde", 9000}, {"c10000", 10000}},
                         {"bde", "a500", "c10000"}},
        THelperOrderCase{"a later helper of a type not above the first one's goes in front of it",
                         {{"a500", 500}, {"bde", 9000}, {"c9000", 9000}, {"d10000", 10000}},
                         {"c9000", "bde", "a500", "d10000"}}),
    [](const auto& Info) { return "case" + std::to_string(Info.index); });

TEST_F(InstallTree, AddHelperRefusesNothingItselfItsContainersAndUntypedClasses) {
    TProbe* A = Probe("A", 500);
    TProbe* B = Probe("B", 500);
    TProbe* C = Probe("C", 500);
    // The chain is now C in B in A. The refusals below cover a container put into itself, one put
    // into an indirect descendant, and the same loop attempted from the other side through
    // AddHelper.
    B->SetContainer(A);
    C->SetContainer(B);
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->AddHelper(nullptr); }),
              "Cannot add a blank base helper component to A");
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->SetContainer(A); }), "Circular reference");
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->SetContainer(C); }), "Circular reference");
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { C->AddHelper(A); }), "Circular reference");
    // TInstallObject itself declares no type number, so there is no place for it in an ordered
    // helper list and it cannot be given a container.
    TInstallObject* Untyped = New<TInstallObject>(Root);
    Untyped->SetName("Untyped");
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { Untyped->SetContainer(C); }), "Class must declare a registered type");
    // nothing changed
    EXPECT_EQ(A->GetContainer(), nullptr);
    EXPECT_EQ(Untyped->GetContainer(), nullptr);
    // A refused call must not leave half a link behind: neither a container set without a helper
    // entry nor a helper entry without a container.
    EXPECT_EQ(HelperNames(A), std::vector<std::string>{"B"});
    EXPECT_EQ(HelperNames(C), std::vector<std::string>{});
}

TEST_F(InstallTree, HelpersAndCompRaiseOutOfRange) {
    TProbe* A = Probe("A", 500);
    Probe("B", 2000)->SetContainer(A);
    EXPECT_EQ(A->Helpers(0)->GetName(), "B");
    // A has one helper, so 1 is the first index past the end. Both this and a negative index throw
    // with the index in the message, and no null pointer is returned.
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->Helpers(1); }),
              "Tried to reference a helper component in the following component: A. The following index was used: 1");
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->Helpers(-1); }),
              "Tried to reference a helper component in the following component: A. The following index was used: -1");
    EXPECT_EQ(A->CompCount<TProbe>(), 1);
    EXPECT_EQ(A->CompCount<TFileContainer>(), 0);
    EXPECT_EQ(A->Comp<TProbe>(0)->GetName(), "B");
    // A does have a helper at index 0, but it is not a TFileContainer. Comp throws in that case,
    // so callers should ask CompCount for the same class first.
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { A->Comp<TFileContainer>(0); }),
              "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer component. The "
              "parameters are probably reversed. Index: 0, ComponentType: 0");
}

TEST_F(InstallTree, InstallTypesAndTheCurrentTypeOfTheSubtree) {
    TProbe* A = Probe("A", 500);
    TProbe* B = Probe("B", 500);
    B->SetContainer(A);
    // An empty set is not stored as it is: it turns into itFull, so the object still belongs to an
    // install type.
    A->SetInstallTypes(TInstallTypeSet{});
    EXPECT_EQ(A->GetInstallTypes(), TInstallTypeSet{itFull});
    B->SetInstallTypes(TInstallTypeSet{itCompact});
    EXPECT_EQ(B->GetInstallTypes(), TInstallTypeSet{itCompact});
    // The current type is handed down to the helpers, so B reports itCompact although it was set
    // on A. The set of install types is not shared in this way: B's was set separately.
    A->SetCurrentInstallType(itCompact);
    EXPECT_EQ(A->GetCurrentInstallType(), itCompact);
    EXPECT_EQ(B->GetCurrentInstallType(), itCompact);
}

// ---------------------------------------------------------------------------
// Process
struct TProcessCase {
    // Types is what the object belongs to, RunType is what the user is installing, and Installs is
    // whether Process should carry the object through to the end.
    TInstallTypeSet Types;
    TInstallType RunType;
    bool Installs;
};

class ProcessByInstallType : public InstallTree, public ::testing::WithParamInterface<TProcessCase> {};

TEST_P(ProcessByInstallType, StopsAfterScProcessForAnotherType) {
    const TProcessCase& Case = GetParam();
    TProbe* Obj = Probe("Obj", 500);
    TProbe* Receiver = Probe("Receiver", 9000);
    // As a helper of Obj, Receiver is told of the stages of Obj's processing and logs the number
    // it gets. This makes the order of notices and events visible in one list.
    Receiver->SetContainer(Obj);
    Obj->SetInstallTypes(Case.Types);
    Obj->SetCurrentInstallType(Case.RunType);
    Obj->OnBeforeProcess = [](TInstallContainer*) { Log().push_back("before"); };
    Obj->OnProcess = [](TInstallContainer*) { Log().push_back("process"); };
    Obj->OnAfterProcess = [](TInstallContainer*) { Log().push_back("after"); };
    Obj->Process();
    // Each event comes before its notice: "before" and then -990, "process" and then -999. An
    // object of another install type stops there; for one that is included, the installing,
    // "after" and -989 follow.
    std::vector<std::string> Expected{"before", "Receiver -990", "process", "Receiver -999"};
    if (Case.Installs) Expected.insert(Expected.end(), {"Obj install", "after", "Receiver -989"});
    EXPECT_EQ(Log(), Expected);
    EXPECT_EQ(Obj->FDone, Case.Installs);
    EXPECT_EQ(Obj->IsIncluded(), Case.Installs);
}

// An object for itCompact is also installed when the run type is itCustom, which is not in its
// set, but not when it is itFull.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessByInstallType,
                         ::testing::Values(TProcessCase{TInstallTypeSet{itCompact}, itCompact, true},
                                           TProcessCase{TInstallTypeSet{itCompact}, itCustom, true},
                                           TProcessCase{TInstallTypeSet{itCompact}, itFull, false},
                                           TProcessCase{AllInstallTypes, itDefault, true}));

TEST_F(InstallTree, AnObjectForAnotherWindowsVersionIsExcludedByProcess) {
    TProbe* Obj = Probe("Obj", 500);
    Probe("Receiver", 9000)->SetContainer(Obj);
    // Picks a Windows version that is not the running one: XP on ME, and ME on anything else. The
    // mismatch therefore holds on whatever machine runs the test.
    Obj->SetOS(OSSet{GetOSVersion() == oswinME ? oswinXP : oswinME});
    Obj->OnBeforeProcess = [](TInstallContainer*) { Log().push_back("before"); };
    Obj->OnProcess = [](TInstallContainer*) { Log().push_back("process"); };
    // The version is compared inside Process and not when SetOS is called, so the object still
    // counts as included up to this point.
    EXPECT_TRUE(Obj->IsIncluded());
    Obj->Process();
    // The mismatch ends processing earlier than a wrong install type does: OnProcess is not called
    // and -999 is not sent. Afterwards Include itself has been turned off.
    EXPECT_EQ(Log(), (std::vector<std::string>{"before", "Receiver -990"}));
    EXPECT_FALSE(Obj->GetInclude());
    EXPECT_FALSE(Obj->IsIncluded());
}

TEST_F(InstallTree, ProcessSwallowsOnlyTheSilentAbort) {
    TProbe* Obj = Probe("Obj", 500);
    Obj->OnProcess = [](TInstallContainer*) { Abort(); };
    EXPECT_NO_THROW(Obj->Process());
    // Abort ends the processing quietly, but the object must not count as installed. Other
    // exceptions, such as the one below, reach the caller of Process.
    EXPECT_FALSE(Obj->FDone);
    Obj->OnProcess = [](TInstallContainer*) { throw IEInstallContainer("boom"); };
    EXPECT_EQ(MessageOf<IEInstallContainer>([&] { Obj->Process(); }), "boom");
}

TEST_F(InstallTree, WithoutAnInstallComponentNoUninstallInformationIsWritten) {
    // CurrentInstall is global, so an install component left over from another test would spoil
    // this one. With none present, the distribution type falls back to dtTraditionalNet and no run
    // is reported.
    ASSERT_EQ(CurrentInstall, nullptr);
    EXPECT_EQ(GetDistributeType(), dtTraditionalNet);
    EXPECT_FALSE(IsInstallRunning());
    TProbe* Obj = Probe("Obj", 500);
    Obj->Process();
    EXPECT_TRUE(Obj->FDone);
    Log().clear();
    // With one, Process names the product's uninstall key.
    TTestInstall* Install = New<TTestInstall>(Root);
    // Making the component was enough to register it as the current install, and GetDistributeType
    // now answers with its setting.
    Install->SetName("Install");
    Install->ProductName = "Tovak Quillon";
    Install->Distribute = dtWeb;
    EXPECT_EQ(GetDistributeType(), dtWeb);
    Install->Process();
    // The product name is the last part of the key, so it has to be set before Process is called.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Install uninstall \\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovak Quillon"}));
}

TEST_F(InstallTree, InstallObjectsProcessesOnlyHelpersThatInstallWithTheContainer) {
    TProbe* C = Probe("C", 500);
    TProbe* With = Probe("With", 2000);
    TProbe* Without = Probe("Without", 9000);
    // Without keeps the default, so the two helpers differ in this flag as well as in type. The
    // flag decides which of them is handled together with C.
    With->SetWithContainer(true);
    With->SetContainer(C);
    Without->SetContainer(C);
    // InstallObjects is called directly and not through Process, so no events or notices appear in
    // the log, just the two installs with the container first.
    C->InstallObjects();
    EXPECT_EQ(Log(), (std::vector<std::string>{"C install", "With install"}));
    EXPECT_TRUE(C->FDone);
    EXPECT_FALSE(Without->FDone);
}

TEST_F(InstallTree, DuringARunAnObjectWaitsForItsContainer) {
    TTestInstall* Install = New<TTestInstall>(Root);
    Install->SetName("Install");
    TProbe* C = Probe("C", 500);
    TProbe* Obj = Probe("Obj", 2000);
    C->SetContainer(Install);
    Obj->SetContainer(C);
    Obj->OnBeforeProcess = [](TInstallContainer*) { Log().push_back("before"); };
    // The flag is set by hand to put the program in the middle of a run without processing Install
    // itself.
    Install->Running = true;
    Obj->Process();   // C not processed: skipped without any event
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_FALSE(Obj->FDone);
    C->FDone = true;
    Obj->Process();
    EXPECT_TRUE(Obj->FDone);
    Install->Running = false;
    // The container goes back to not done, so the next Process can succeed only because no run is
    // active. Obj is done already, and that does not keep it from being processed again.
    C->FDone = false;
    Log().clear();
    Obj->Process();   // outside a run it is processed
    EXPECT_EQ(Log(), (std::vector<std::string>{"before", "Obj install"}));
}

// ---------------------------------------------------------------------------
// Groups and directories in a loaded project
const char* const GroupsText =
    "  object Install: TTestInstall\n"
    "    DestDir = '\\Tovak\\Quillon 5\\'\n"
    "    DestDirType = psProgramFiles\n"
    "  end\n"
    "  object G1: TInstallGroup\n    Container = Install\n    DestDirType = psContainerDestDir\n  end\n"
    "  object G2: TInstallGroup\n    Container = Install\n    DestDirType = psContainerDestDir\n    DestDir = '\\Two'\n  end\n"
    "  object Inner: TInstallGroup\n    Container = G1\n    DestDirType = psContainerDestDir\n  end\n"
    "  object D1: TInstallDirectory\n    Container = G1\n    DestDir = '\\bin'\n"
    "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n  end\n"
    "  object F1: TInstallFile\n    Container = G1\n    FileName = 'a.txt'\n  end\n";

// The fixture for tests that start from a loaded tree. The pointers are looked up once and own
// nothing; a test that destroys one of these objects must not use its pointer afterwards.
class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        Root = LoadProject(GroupsText);
        Install = Find<TTestInstall>(Root, "Install");
        G1 = Find<TInstallGroup>(Root, "G1");
        G2 = Find<TInstallGroup>(Root, "G2");
        D1 = Find<TInstallDirectory>(Root, "D1");
    }
    void TearDown() override {
        if (Root) Root->Free();
    }
    TTestRoot* Root = nullptr;
    TTestInstall* Install = nullptr;
    TInstallGroup *G1 = nullptr, *G2 = nullptr;
    TInstallDirectory* D1 = nullptr;
};

TEST_F(Groups, TheLoadedTreeAndItsDestinations) {
    // G1 and G2 have the same type, so the one added later stands in front. In G1 the types put
    // the group first, then the directory, then the file.
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"G2", "G1"}));
    EXPECT_EQ(HelperNames(G1), (std::vector<std::string>{"Inner", "D1", "F1"}));
    // The folder differs from one machine to another, so the expected paths are built on what the
    // specifier returns and not on a fixed text.
    const String ProgramFiles = Find<TCustomPathSpecifier>(Root, "psProgramFiles")->GetPath(Install);
    ASSERT_FALSE(ProgramFiles.empty());
    // The stored DestDir ends in a backslash, which the destination must drop. Otherwise G2 would
    // come out with two of them before "Two".
    EXPECT_EQ(Install->GetDestination(), ProgramFiles + "\\Tovak\\Quillon 5");
    // G1 has no DestDir of its own, so psContainerDestDir alone gives it exactly the destination
    // of its container.
    EXPECT_EQ(G1->GetDestination(), ProgramFiles + "\\Tovak\\Quillon 5");
    EXPECT_EQ(G2->GetDestination(), ProgramFiles + "\\Tovak\\Quillon 5\\Two");
    EXPECT_EQ(D1->GetDestination(), ProgramFiles + "\\Tovak\\Quillon 5\\bin");
}

TEST_F(Groups, AGroupOnlySitsInTheInstallOrAnotherGroup) {
    EXPECT_EQ(MessageOf<IEInstallGroup>([&] { G2->SetContainer(D1); }),
              "A TInstallGroup component can only be contained by a TInstall, or another TInstallGroup component");
    EXPECT_EQ(G2->GetContainer(), Install);
    G2->SetContainer(G1);
    EXPECT_EQ(G2->GetContainer(), G1);
    // G2 joins as the latest of two groups of equal type and so goes in front of Inner, while the
    // directory and the file keep their places.
    EXPECT_EQ(HelperNames(G1), (std::vector<std::string>{"G2", "Inner", "D1", "F1"}));
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"G1"}));
    G2->SetContainer(nullptr);   // falls back to the install component
    EXPECT_EQ(G2->GetContainer(), Install);
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"G2", "G1"}));
}

TEST_F(Groups, WithoutAnInstallComponentAGroupHasNoContainer) {
    TTestRoot* Other = New<TTestRoot>(nullptr);
    // Loose belongs to a second root, which TearDown does not know, so the test has to free that
    // root itself.
    TInstallGroup* Loose = New<TInstallGroup>(Other);
    Install->Free();   // also clears CurrentInstall
    Install = nullptr;
    EXPECT_EQ(CurrentInstall, nullptr);
    EXPECT_EQ(G1->GetContainer(), nullptr);   // the destroyed install's groups have none
    // Loose is first put into a real container, so that the null in the next call is a change.
    // With no install component left to fall back on, the group ends up without a container.
    Loose->SetContainer(G2);
    Loose->SetContainer(nullptr);
    EXPECT_EQ(Loose->GetContainer(), nullptr);
    Other->Free();
}

TEST_F(Groups, SettingTheSameContainerAgainChangesNothing) {
    // A real move empties DestDir, as the next test shows. The value survives here because setting
    // the present container again does not count as a move.
    D1->SetDestDir("\\kept");
    D1->SetContainer(G1);
    EXPECT_EQ(D1->GetDestDir(), "\\kept");
}

TEST_F(Groups, MovingADirectoryResetsItsDestinationAndArchive) {
    // All these settings are moved away from what a new container gives, so that every reset after
    // the move can be seen.
    D1->SetDestDirType(Find<TCustomPathSpecifier>(Root, "psProgramFiles"));
    D1->SetArchiveFileType(nullptr);
    D1->SetArchiveFile("c:\\elsewhere\\files.1");
    D1->SetContainer(G2);
    EXPECT_EQ(HelperNames(G1), (std::vector<std::string>{"Inner", "F1"}));
    EXPECT_EQ(HelperNames(G2), (std::vector<std::string>{"D1"}));
    EXPECT_EQ(D1->GetDestDirType(), Root->FindComponent("psContainerDestDir"));
    EXPECT_EQ(D1->GetDestDir(), "");
    EXPECT_EQ(D1->GetArchiveFileType(), Root->FindComponent("psContainerArchiveFile"));
    EXPECT_EQ(D1->GetArchiveFile(), "");
    // without a container the container specifiers are dropped, others kept
    D1->SetContainer(nullptr);
    // Unlike a group, a directory does not fall back to the install component. With no container
    // there is nothing for the container specifiers to refer to, so both become null.
    EXPECT_EQ(D1->GetDestDirType(), nullptr);
    EXPECT_EQ(D1->GetArchiveFileType(), nullptr);
}

TEST_F(Groups, DestroyingAGroupFreesItsFilesAndReleasesTheRest) {
    const int ContainersBefore = InstallContainerList->GetCount();
    TInstallGroup* Inner = Find<TInstallGroup>(Root, "Inner");
    G1->Free();
    EXPECT_EQ(Root->FindComponent("G1"), nullptr);
    EXPECT_EQ(Root->FindComponent("F1"), nullptr);   // its file went with it
    // The directory is released and not destroyed, so D1 is still a valid pointer here. Files
    // share the fate of their container; directories and groups do not.
    EXPECT_EQ(D1->GetContainer(), nullptr);
    // Losing its container counts for a group as being given none, so Inner moves up to the
    // install component. As the latest arrival of its type it stands in front of G2.
    EXPECT_EQ(Inner->GetContainer(), Install);
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"Inner", "G2"}));
    // Two objects are gone, G1 and its file F1. Inner and D1 are still listed, since they live on.
    EXPECT_EQ(InstallContainerList->GetCount(), ContainersBefore - 2);
    for (int I = 0; I < InstallContainerList->GetCount(); ++I)
        EXPECT_NE(InstallContainerList->Items(I)->GetName(), "G1");
}

// An object that goes alone while the project lives is dropped by every
// object that holds it: the containers whose helper it is (also one that
// took it by AddHelper beside its own container), the objects whose
// container it is (also one that its container no longer lists), and a
// container of another owner.
TEST_F(Groups, AnObjectThatGoesAloneIsDroppedByAllThatHoldIt) {
    TTestRoot* Elsewhere = New<TTestRoot>(nullptr);
    TInstallGroup* Outside = New<TInstallGroup>(Elsewhere);
    Outside->SetName("Outside");
    TInstallFile* F1 = Find<TInstallFile>(Root, "F1");
    TInstallGroup* Inner = Find<TInstallGroup>(Root, "Inner");
    D1->AddHelper(F1);
    Outside->AddHelper(D1);
    G1->RemoveHelper(Inner);   // Inner's container is still G1
    ASSERT_EQ(Inner->GetContainer(), G1);

    F1->Free();
    EXPECT_EQ(HelperNames(G1), (std::vector<std::string>{"D1"}));
    EXPECT_EQ(HelperNames(D1), (std::vector<std::string>{}));
    D1->Free();
    EXPECT_EQ(HelperNames(G1), (std::vector<std::string>{}));
    EXPECT_EQ(HelperNames(Outside), (std::vector<std::string>{}));
    G1->Free();
    EXPECT_EQ(Inner->GetContainer(), Install);   // a group without one falls back to the install
    EXPECT_EQ(HelperNames(Install), (std::vector<std::string>{"Inner", "G2"}));
    // the whole project goes: the other owner's group holds none of it
    Outside->AddHelper(G2);
    Root->Free();
    Root = nullptr;
    EXPECT_EQ(HelperNames(Outside), (std::vector<std::string>{}));
    EXPECT_EQ(CurrentInstall, nullptr);
    Elsewhere->Free();
}

TEST_F(Groups, EveryInstallObjectIsListedInCreationOrder) {
    std::vector<std::string> Names;
    for (int I = 0; I < InstallContainerList->GetCount(); ++I) Names.push_back(InstallContainerList->Items(I)->GetName());
    // The order is that of the stored text, in which the objects are created. It has nothing to do
    // with the tree, where G2 stands before G1.
    EXPECT_EQ(Names, (std::vector<std::string>{"Install", "G1", "G2", "Inner", "D1", "F1"}));
    EXPECT_EQ(MessageOf<IEContainerList>([] { InstallContainerList->Add(nullptr); }),
              "Cannot add a blank entry to the TInstallContainerList object");
}

TEST(GroupDialogOptions, PasswordKeepsHasPasswordAndNeverTheText) {
    TObjectPtr<TInstallGroupDialogOptions> Options(New<TInstallGroupDialogOptions>());
    EXPECT_FALSE(Options->GetHasPassword());
    Options->SetPassword("secret");
    EXPECT_TRUE(Options->GetHasPassword());
    EXPECT_EQ(Options->GetPassword(), PasswordDigest("secret"));
    Options->SetPassword("");
    // The flag does not follow the text back: once a password has been set, giving an empty one
    // leaves HasPassword on.
    EXPECT_TRUE(Options->GetHasPassword());
    EXPECT_EQ(Options->GetPassword(), "");
}

// The stored form holds a group's password in digest form: loading keeps
// that digest, and only a text that is no digest is digested.
TEST(GroupDialogOptions, AStoredPasswordDigestIsKeptAsStored) {
    // The digest is computed here and not written out, so the test does not depend on how
    // PasswordDigest works.
    const String Digest = PasswordDigest("secret");
    TTestRoot* Root = LoadProject("  object Install: TTestInstall\n  end\n"
                                  "  object Kept: TInstallGroup\n    Container = Install\n"
                                  "    DialogOptions.Password = '" + Digest + "'\n  end\n"
                                  "  object Plain: TInstallGroup\n    Container = Install\n"
                                  "    DialogOptions.Password = 'secret'\n  end\n");
    TInstallGroupDialogOptions* Kept = Find<TInstallGroup>(Root, "Kept")->GetDialogOptions();
    EXPECT_EQ(Kept->GetPassword(), Digest);
    EXPECT_TRUE(Kept->GetHasPassword());
    // Plain starts from the text and Kept from its digest, yet both must end with the same value.
    // Digesting Kept's value again while loading would make the password useless after one save
    // and load.
    EXPECT_EQ(Find<TInstallGroup>(Root, "Plain")->GetDialogOptions()->GetPassword(), Digest);
    // after loading every text given is digested, a digest too
    Kept->SetPassword(Digest);
    EXPECT_EQ(Kept->GetPassword(), PasswordDigest(Digest));
    Root->Free();
}

// The options' small icon: read from the stored form's icon data (an .ICO
// file), published between Password and ShowRegardlessOfInclude, and copied
// when a group's options are set.
TEST(GroupDialogOptions, SmallIconIsReadFromTheStoredFormAndCopied) {
    // one 1 x 1 image, 32 bits per pixel
    std::vector<uint8_t> Ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0,
                                40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    // The list above gives 38 bytes; this extends it to 70 with zeros, so one single byte remains
    // to be set.
    Ico.resize(22 + 48, 0);
    Ico[22 + 40] = 0x80;   // the pixel's blue; mask and the rest zero
    String Hex;
    // Each byte becomes two hex digits, the high half first, so 0x80 is written as "80". The comma
    // joins both appends into the one statement that forms the loop body.
    for (uint8_t B : Ico) Hex += "0123456789ABCDEF"[B >> 4], Hex += "0123456789ABCDEF"[B & 15];

    std::vector<String> Names;
    // The list is compared in the order in which the properties are published. That order is not
    // alphabetical, since SmallIcon comes before ShowRegardlessOfInclude.
    for (const TPropInfo* P : GetPropList(TInstallGroupDialogOptions::StaticClass())) Names.push_back(P->Name);
    EXPECT_EQ(Names, (std::vector<String>{"AllowChangeDir", "AllowExcludeInclude", "Description", "DisplayDirectory",
                                          "HasPassword", "Password", "SmallIcon", "ShowRegardlessOfInclude"}));

    TTestRoot* Root = LoadProject("  object Install: TTestInstall\n  end\n"
                                  "  object G: TInstallGroup\n    Container = Install\n"
                                  "    DialogOptions.SmallIcon.Data = {\n      " + Hex + "}\n  end\n"
                                  "  object Plain: TInstallGroup\n    Container = Install\n  end\n");
    TInstallGroupDialogOptions* Stored = Find<TInstallGroup>(Root, "G")->GetDialogOptions();
    ASSERT_NE(Stored->GetSmallIcon(), nullptr);
    EXPECT_EQ(Stored->GetSmallIcon()->Bytes(), Ico);
    EXPECT_EQ(Stored->GetSmallIcon()->GetWidth(), 1);
    TInstallGroup* Plain = Find<TInstallGroup>(Root, "Plain");
    // A group without stored icon data still has an icon object, which is empty; callers test
    // Empty() and not for null.
    EXPECT_TRUE(Plain->GetDialogOptions()->GetSmallIcon()->Empty());

    // Setting the options copies the icon into the group's own options.
    TInstallGroupDialogOptions* Own = Plain->GetDialogOptions();
    Plain->SetDialogOptions(Stored);
    // The group keeps its own options object and takes over the contents only, so a pointer
    // obtained earlier, such as Own, stays valid.
    EXPECT_EQ(Plain->GetDialogOptions(), Own);
    EXPECT_NE(Own->GetSmallIcon(), Stored->GetSmallIcon());
    EXPECT_EQ(Own->GetSmallIcon()->Bytes(), Ico);
    // Emptying the source shows that the icon data was really copied: had the two shared it, Own's
    // icon would be empty as well.
    Stored->GetSmallIcon()->Clear();
    EXPECT_EQ(Own->GetSmallIcon()->Bytes(), Ico);
    // the property's setter copies too
    TObjectPtr<TIcon> Other(New<TIcon>());
    Own->SetSmallIcon(Other.get());
    // Setting an empty icon empties the group's own one. Own does not take over Other, which its
    // TObjectPtr still frees at the end.
    EXPECT_TRUE(Own->GetSmallIcon()->Empty());
    Root->Free();
}

// ---------------------------------------------------------------------------
// Design-time defaults: an object made in the designer gets the install
// component as container and the container specifiers; Loaded withdraws
// what the stored form did not confirm.
TEST(DesignTimeDefaults, AreWithdrawnUnlessTheStoredFormAssignsThem) {
    TTestRoot* Root = New<TTestRoot>(nullptr);
    // The flag must be on before the components are read, because the defaults are given to them
    // as they are made. That is why the root is made by hand here and LoadProject is not used.
    Root->SetDesigning(true);
    ReadRootComponent(Root, std::string("object Root: TTestRoot\n") + StandardSpecifiersText() +
                                "  object Install: TTestInstall\n  end\n"
                                "  object Kept: TInstallDirectory\n    Container = Install\n"
                                "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n  end\n"
                                "  object Bare: TInstallDirectory\n  end\n"
                                "end\n");
    // Kept stores exactly the values that the defaults would give it, and Bare stores none.
    // Whatever differs between the two afterwards is therefore the work of Loaded.
    auto* Install = Find<TTestInstall>(Root, "Install");
    auto* Kept = Find<TInstallDirectory>(Root, "Kept");
    auto* Bare = Find<TInstallDirectory>(Root, "Bare");
    EXPECT_EQ(Kept->GetContainer(), Install);
    EXPECT_EQ(Kept->GetDestDirType(), Root->FindComponent("psContainerDestDir"));
    EXPECT_EQ(Kept->GetArchiveFileType(), Root->FindComponent("psContainerArchiveFile"));
    EXPECT_EQ(Bare->GetContainer(), nullptr);
    EXPECT_EQ(Bare->GetDestDirType(), nullptr);
    EXPECT_EQ(Bare->GetArchiveFileType(), nullptr);
    EXPECT_EQ(HelperNames(Install), std::vector<std::string>{"Kept"});
    // The flags mark values that came from a default and still await confirmation. None of them
    // may remain set once loading is over.
    EXPECT_FALSE(Bare->FContainerDefaulted || Bare->FDestDirTypeDefaulted || Bare->FArchiveFileTypeDefaulted);
    // In the designer a new directory gets a caption by its number.
    EXPECT_EQ(Kept->GetDescription(), "Install Directory 2");
    EXPECT_EQ(Bare->GetDescription(), "Install Directory 3");
    Root->Free();
}

TEST(DesignTimeDefaults, AreNotAppliedInTheSetupProgram) {
    TTestRoot* Root = LoadProject("  object Install: TTestInstall\n  end\n  object Dir: TInstallDirectory\n  end\n");
    auto* Dir = Find<TInstallDirectory>(Root, "Dir");
    // Outside the designer the directory is not given the install component in the first place, so
    // there is nothing to withdraw and the flags below stay false.
    EXPECT_EQ(Dir->GetContainer(), nullptr);
    EXPECT_EQ(Dir->GetDescription(), "");
    EXPECT_FALSE(Dir->FContainerDefaulted || Dir->FDestDirTypeDefaulted || Dir->FArchiveFileTypeDefaulted);
    Root->Free();
}

}  // namespace
