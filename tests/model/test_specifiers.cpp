// Path specifiers: the registries and their lookups, the 14 standard
// specifiers against Wine's registry and folders, the folder lookups'
// defaults (with the registry roots redirected to keys of this test), and
// the meta-variables.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <map>
#include "cmp_TInstallContainer.h"
#include "cmp_TPathSpecifier.h"
#include "exceptions_Harnwell.h"
#include "routines_ExpandPaths.h"

namespace {

// --- test doubles -----------------------------------------------------------
class TSpecOwner : public TComponent {
public:
    using TComponent::TComponent;
};

// Stands in for the install component: the root of the tree, with a source
// folder and switches.
class TSpecInstall : public TInstallRoot, public TInstallSourceInfo {
public:
    // Making an install publishes it through the global CurrentInstall, which the install
    // specifiers and the %i code depend on. The newest install made is the current one.
    explicit TSpecInstall(TComponent* AOwner) : TInstallRoot(AOwner) { CurrentInstall = this; }
    ~TSpecInstall() override {
        // The pointer is cleared only while it still names this object, so destroying an older
        // install cannot unset a newer one. InstallSpecifiersNeedAnInstall frees its install and
        // then relies on the null left here.
        if (CurrentInstall == this) CurrentInstall = nullptr;
    }
    bool GetRunning() const override { return false; }
    TDistributeType GetDistributeType() const override { return dtTraditional; }
    String GetProductName() const override { return "Spec product"; }
    String GetSourceDir() const override { return Source; }
    // The result tells an absent switch from an empty one: no entry gives false and leaves Value
    // as it was, while an entry holding "" gives true. The main archive table needs both cases,
    // since an absent 'e' gives files.1 and an empty one raises.
    bool GetSwitchValue(char Letter, String& Value) const override {
        auto It = Switches.find(Letter);
        if (It == Switches.end()) return false;
        Value = It->second;
        return true;
    }
    // No trailing backslash here. SourceDestinationAndMainArchive sets one to show that it is
    // removed.
    String Source = "C:\\Dist";
    std::map<char, String> Switches;
};

// An install object that is not file-related (a container of another kind).
class TOtherObject : public TInstallObject {
public:
    using TInstallObject::TInstallObject;
    int RegisteredType() override { return 7000; }
};

// Adds nothing but a class of its own, so that a lookup by the base class can be told from a
// lookup by the exact class.
class TpsMyProgramFiles : public TpsProgramFiles {
public:
    using TpsProgramFiles::TpsProgramFiles;
};

// Runs Fn and turns the outcome into text, so one string comparison checks both the class and the
// message of an exception. E is given by the caller and F is deduced. The handler for E stands
// first because the general Exception handler would otherwise take its descendants too. A wrong
// class or a missing exception gives a text that shows up in the failed comparison.
template <class E, class F>
String MessageOf(F Fn) {
    try {
        Fn();
    } catch (E& X) {
        return X.Message;
    } catch (Exception& X) {
        return "wrong class: " + X.Message;
    }
    return "no exception";
}

String RegValue(HKEY Root, const char* Key, const char* Name) {
    HKEY H;
    if (RegOpenKeyExA(Root, Key, 0, KEY_READ, &H) != ERROR_SUCCESS) return "<none>";
    char Buf[1024];
    // Size goes in as the capacity of the buffer and comes back as the length of the data.
    DWORD Size = sizeof(Buf), Type = 0;
    String R = "<none>";
    if (RegQueryValueExA(H, Name, nullptr, &Type, reinterpret_cast<BYTE*>(Buf), &Size) == ERROR_SUCCESS &&
        Type == REG_SZ)
        R = Buf;
    RegCloseKey(H);
    return R;
}

// Removes at most one backslash: "C:\Menu\" becomes "C:\Menu", and a doubled one at the end leaves
// one behind. The empty test must come first, because back() needs at least one character.
String NoSlash(String S) {
    if (!S.empty() && S.back() == '\\') S.pop_back();
    return S;
}

// Windows gives this path without a trailing backslash unless the folder is the root of a drive,
// so callers pass the result through NoSlash before appending to it.
String WindowsDir() {
    char B[MAX_PATH];
    GetWindowsDirectoryA(B, sizeof(B));
    return B;
}
String SystemDir() {
    char B[MAX_PATH];
    GetSystemDirectoryA(B, sizeof(B));
    return B;
}

// Deletes depth first, because RegDeleteKeyA does not remove a key that still has subkeys. A key
// that cannot be opened, such as one that does not exist, is passed over silently, so cleaning up
// needs no check beforehand.
void DeleteTree(HKEY Root, const String& Key) {
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_ALL_ACCESS, &H) != ERROR_SUCCESS) return;
    char Name[256];
    for (;;) {
        // The call below overwrites Size with the length of the name it found, so the capacity has
        // to be set again on each pass.
        DWORD Size = sizeof(Name);
        // The index stays 0 because each pass deletes the subkey it found and the others move
        // down. With a, b and c, deleting a puts b at index 0; counting upwards would go on to c
        // and miss b.
        if (RegEnumKeyExA(H, 0, Name, &Size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DeleteTree(H, Name);
    }
    // The handle is closed before the key is deleted by name through its parent, so this function
    // does not hold open what it removes.
    RegCloseKey(H);
    RegDeleteKeyA(Root, Key.c_str());
}

const char* const ShellKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const VersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A form-like owner with the 14 standard specifiers on it.
struct SpecFixture : ::testing::Test {
    // Creating the specifiers also enters them in the global lists, which is where Spec() looks
    // for them.
    void SetUp() override {
        Owner = New<TSpecOwner>(nullptr);
        StandardPathSpecList->CreateMissingSpecifiers(Owner);
    }
    // Freeing the owner destroys everything the test made on it, installs included, which empties
    // the global lists and clears CurrentInstall for the next test.
    void TearDown() override { Owner->Free(); }
    template <class T>
    T* Spec() {
        return StandardPathSpecList->FindByClass<T>();
    }
    TSpecOwner* Owner = nullptr;
};

// --- the framework ------------------------------------------------------------
TEST(PathSpecifierRegistries, StandardClassesInRegistrationOrder) {
    const char* const Names[] = {"psBDEDLL", "psCommonFiles", "psContainerArchiveFile", "psContainerDestDir",
                                 "psDesktopMenu", "psInstallSource", "psMainInstall", "psProgramFiles",
                                 "psProgramMenu", "psStartMenu", "psStartupMenu", "psSystem",
                                 "psMainArchiveFile", "psWindow"};
    ASSERT_GE(PathSpecifierClassList->GetCount(), 14);
    TObjectPtr<TSpecOwner> Owner(New<TSpecOwner>(nullptr));
    EXPECT_EQ(PathSpecifierList->GetCount(), 0);
    StandardPathSpecList->CreateMissingSpecifiers(nullptr);
    EXPECT_EQ(PathSpecifierList->GetCount(), 0);
    StandardPathSpecList->CreateMissingSpecifiers(Owner.get());
    ASSERT_EQ(Owner->GetComponentCount(), PathSpecifierClassList->GetCount());
    for (int I = 0; I < 14; ++I) {
        EXPECT_EQ(Owner->GetComponent(I)->GetName(), Names[I]);
        EXPECT_TRUE(IsSpecifierOf(static_cast<TCustomPathSpecifier*>(Owner->GetComponent(I)),
                                  PathSpecifierClassList->Items(I)));
        EXPECT_EQ(PathSpecifierList->Items(I), Owner->GetComponent(I));
        EXPECT_EQ(StandardPathSpecList->Items(I), Owner->GetComponent(I));
    }
    // every class present: a second call makes nothing
    StandardPathSpecList->CreateMissingSpecifiers(Owner.get());
    EXPECT_EQ(Owner->GetComponentCount(), PathSpecifierClassList->GetCount());
    // one freed: the next call makes that one again, and only that one
    Owner->FindComponent("psSystem")->Free();
    ASSERT_EQ(Owner->GetComponentCount(), PathSpecifierClassList->GetCount() - 1);
    StandardPathSpecList->CreateMissingSpecifiers(Owner.get());
    EXPECT_EQ(Owner->GetComponentCount(), PathSpecifierClassList->GetCount());
    EXPECT_NE(Owner->FindComponent("psSystem"), nullptr);
    Owner.reset();
    EXPECT_EQ(PathSpecifierList->GetCount(), 0);
    EXPECT_EQ(StandardPathSpecList->GetCount(), 0);
}

TEST(PathSpecifierRegistries, DescendantsCountAsTheirClassAndTheFirstIsFound) {
    TObjectPtr<TSpecOwner> Owner(New<TSpecOwner>(nullptr));
    auto* Mine = New<TpsMyProgramFiles>(Owner.get());
    // A name of its own leaves "psProgramFiles" free for the specifier created further down under
    // its default name.
    Mine->SetName("Mine");
    // The last argument asks for creation only if the class is missing from the registry. With
    // false, as below, a specifier is made even though one is already there.
    CreatePathSpecifier(PathSpecifierClassOf<TpsProgramFiles>(), Owner.get(), true);
    EXPECT_EQ(Owner->GetComponentCount(), 1);   // the descendant counts
    EXPECT_EQ(StandardPathSpecList->FindByClass<TpsProgramFiles>(), Mine);
    CreatePathSpecifier(PathSpecifierClassOf<TpsProgramFiles>(), Owner.get(), false);
    ASSERT_EQ(Owner->GetComponentCount(), 2);
    EXPECT_EQ(Owner->GetComponent(1)->GetName(), "psProgramFiles");
    EXPECT_EQ(PathSpecifierList->FindByClass<TpsProgramFiles>(), Mine);   // the one made first
    // A class with no specifier raises instead of giving null, so callers need no null check.
    EXPECT_EQ(MessageOf<IEPathSpecifier>([] { PathSpecifierList->FindByClass<TpsWindow>(); }),
              "Could not find the path specifier");
    EXPECT_EQ(PathSpecifierList->FindByClass<TpsMyProgramFiles>(), Mine);   // and by its own class
}

TEST(PathSpecifierRegistries, NilEntriesAreRefused) {
    // Both lists use the same message, so the exception class is what tells the two cases apart.
    EXPECT_EQ(MessageOf<IEPathSpecifierList>([] { PathSpecifierList->Add(nullptr); }),
              "Tried to add a nil object to the path specifier list");
    EXPECT_EQ(MessageOf<IEPathSpecifierClassList>([] { PathSpecifierClassList->Add(nullptr); }),
              "Tried to add a nil object to the path specifier list");
}

TEST(PathSpecifierRegistries, NameClashPropagatesAndLeavesNoSpecifier) {
    TObjectPtr<TSpecOwner> Owner(New<TSpecOwner>(nullptr));
    // This component takes the name but is no specifier. The class therefore counts as missing,
    // creation goes ahead, and the clash comes when the default name is given.
    TComponent* Other = New<TSpecOwner>(Owner.get());
    Other->SetName("psWindow");
    EXPECT_THROW(CreatePathSpecifier(PathSpecifierClassOf<TpsWindow>(), Owner.get(), true), EComponentError);
    // The one component left is the name holder: the half-made specifier is gone from its owner as
    // well as from the list.
    EXPECT_EQ(Owner->GetComponentCount(), 1);
    EXPECT_EQ(PathSpecifierList->GetCount(), 0);
}

TEST(PathSpecifierRegistries, BasePathComesFromTheHandler) {
    TObjectPtr<TSpecOwner> Owner(New<TSpecOwner>(nullptr));
    auto* S = New<TCustomPathSpecifier>(Owner.get());
    EXPECT_EQ(PathSpecifierList->GetCount(), 1);
    // A specifier of the base class joins the general list but not the standard one.
    EXPECT_EQ(StandardPathSpecList->GetCount(), 0);
    // With no handler assigned the path is empty and nothing is raised. Once a handler is set it
    // receives the object and fills in the path.
    EXPECT_EQ(S->GetPath(Owner.get()), "");
    EXPECT_EQ(S->GetDescription(), "Unspecified");
    EXPECT_EQ(S->GetObjectShortDescription(Owner.get()), "Unspecified");
    S->OnGetPath = [](TComponent* Obj, String& Path) { Path = "X:\\" + Obj->GetName(); };
    Owner->SetName("Obj");
    EXPECT_EQ(S->GetPath(Owner.get()), "X:\\Obj");
}

TEST(PathSpecifierRegistries, SpecifierOutlivingTheRegistriesLeavesThemAlone) {
    // At exit the registries go before the form's specifiers: a specifier
    // destroyed (or made) then must not reach them.
    TPathSpecifierList* All = PathSpecifierList;
    TStandardPathSpecList* Std = StandardPathSpecList;
    auto* S = New<TpsWindow>(nullptr);
    ASSERT_EQ(All->GetCount(), 1);
    PathSpecifierList = nullptr;
    StandardPathSpecList = nullptr;
    // Kept as an untyped pointer because the object is destroyed on the next line. From then on it
    // serves just as the value to look for when the stale entry is taken out.
    void* const Entry = All->Get(0);
    S->Free();
    // Covers making as well as destroying a specifier while the registries are gone. Had it
    // reached either list, the counts checked below would not be 1.
    TpsWindow* Late = New<TpsWindow>(nullptr);
    Late->Free();
    PathSpecifierList = All;
    StandardPathSpecList = Std;
    EXPECT_EQ(All->GetCount(), 1);   // untouched: still the entry of the destroyed one
    EXPECT_EQ(Std->GetCount(), 1);
    // The destroyed specifier could not take itself out, so its entries are removed by hand. Left
    // in, they would break later tests, which expect empty lists and search them.
    All->Remove(static_cast<TCustomPathSpecifier*>(Entry));
    Std->Remove(static_cast<TCustomPathSpecifier*>(Entry));
    EXPECT_EQ(All->GetCount(), 0);
}

// --- the standard specifiers against Wine's registry and folders ------------
TEST_F(SpecFixture, MachineFoldersMatchWine) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    const String ProgramFiles = RegValue(HKEY_LOCAL_MACHINE, VersionKey, "ProgramFilesDir");
    const String CommonFiles = RegValue(HKEY_LOCAL_MACHINE, VersionKey, "CommonFilesDir");
    ASSERT_NE(ProgramFiles, "<none>");
    const struct { TCustomPathSpecifier* S; String Expected; } Table[] = {
        {Spec<TpsProgramFiles>(), NoSlash(ProgramFiles)},
        {Spec<TpsCommonFiles>(), NoSlash(CommonFiles)},
        {Spec<TpsWindow>(), NoSlash(WindowsDir())},
        {Spec<TpsSystem>(), NoSlash(SystemDir())},
    };
    for (const auto& R : Table) EXPECT_EQ(R.S->GetPath(Install), R.Expected) << R.S->GetName();
    EXPECT_EQ(GetProgramFilesDir(), NoSlash(ProgramFiles));
    EXPECT_EQ(GetCommonFilesDir(), NoSlash(CommonFiles));
}

TEST_F(SpecFixture, UserFoldersMatchWine) {
    // A fresh prefix may lack some of the values: then the default applies.
    const String Win = NoSlash(WindowsDir());
    // Gives what a lookup should return: the stored value less one trailing backslash, or the
    // default if the value is missing.
    auto Value = [](const char* Name, const String& Default) {
        const String V = RegValue(HKEY_CURRENT_USER, ShellKey, Name);
        return V == "<none>" ? Default : NoSlash(V);
    };
    // Worked out first because the default of the Programs folder is built on it, whether it was
    // stored or is itself a default.
    const String StartMenu = Value("Start Menu", Win + "\\Startmen");
    // Each row checks the free function and the specifier against the same expectation, so a
    // failure shows which of the two is off.
    const struct { TCustomPathSpecifier* S; String (*Lookup)(); String Expected; } Table[] = {
        {Spec<TpsStartMenu>(), GetStartMenuDir, StartMenu},
        {Spec<TpsProgramMenu>(), GetProgramsMenuDir, Value("Programs", StartMenu + "\\Programs")},
        {Spec<TpsDesktopMenu>(), GetDesktopDir, Value("Desktop", Win + "\\Desktop")},
        {Spec<TpsStartupMenu>(), GetStartupMenuDir, Value("Startup", Win + "\\Startup")},
    };
    for (const auto& R : Table) {
        EXPECT_EQ(R.Lookup(), R.Expected) << R.S->GetName();
        EXPECT_EQ(R.S->GetPath(Owner), R.Expected) << R.S->GetName();
    }
}

// The registry roots redirected to keys of this test, so that values can be
// missing or odd without touching the prefix's own settings.
struct RedirectedRegistry : SpecFixture {
    static constexpr const char* Base = "Software\\KitTests\\model_test_specifiers";
    // Both keys are created under the real user root before any root is redirected, since
    // afterwards the same path would resolve inside the redirected key. The key standing in for
    // the machine root lies there too, so the test writes nothing to the real machine settings.
    void SetUp() override {
        SpecFixture::SetUp();
        RegCreateKeyExA(HKEY_CURRENT_USER, (String(Base) + "\\cu").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &User, nullptr);
        RegCreateKeyExA(HKEY_CURRENT_USER, (String(Base) + "\\lm").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &Machine, nullptr);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, User), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, Machine), ERROR_SUCCESS);
        // Saved because the program folder defaults follow the current directory and tests change
        // it; TearDown restores it.
        GetCurrentDirectoryA(sizeof(SavedDir), SavedDir);
    }
    void TearDown() override {
        SetCurrentDirectoryA(SavedDir);
        // Passing null gives the predefined root back. This must come before DeleteTree, which
        // would otherwise look for the test's path inside the redirected key and leave the real
        // one behind.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(User);
        RegCloseKey(Machine);
        DeleteTree(HKEY_CURRENT_USER, "Software\\KitTests\\model_test_specifiers");
        SpecFixture::TearDown();
    }
    // Creates the key if needed and overwrites an earlier value, so a table can call it once per
    // row.
    void Set(HKEY Root, const char* Key, const char* Name, const String& Value) {
        HKEY H;
        RegCreateKeyExA(Root, Key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr);
        // The size counts the terminating zero, which REG_SZ data includes; an empty string is
        // stored as one byte.
        RegSetValueExA(H, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
        RegCloseKey(H);
    }
    HKEY User = nullptr, Machine = nullptr;
    char SavedDir[MAX_PATH] = {};
};

TEST_F(RedirectedRegistry, MissingValuesGiveTheDefaults) {
    const String Win = NoSlash(WindowsDir());
    // Shows that the redirection works: the real user settings may well hold this value, the
    // test's empty key does not.
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, ShellKey, "Start Menu"), "<none>");
    EXPECT_EQ(GetStartMenuDir(), Win + "\\Startmen");
    EXPECT_EQ(GetProgramsMenuDir(), Win + "\\Startmen\\Programs");
    EXPECT_EQ(GetDesktopDir(), Win + "\\Desktop");
    EXPECT_EQ(GetStartupMenuDir(), Win + "\\Startup");
    // the start menu's value is used by the programs folder's default
    Set(HKEY_CURRENT_USER, ShellKey, "Start Menu", "C:\\Menu\\");
    // The stored value loses its backslash before the subfolder is added, so the result has one
    // separator and not two.
    EXPECT_EQ(GetProgramsMenuDir(), "C:\\Menu\\Programs");
    // program and common files fall back to the drive of the current directory
    ASSERT_TRUE(SetCurrentDirectoryA(Win.c_str()));
    // The first two characters are the drive letter and colon, so a Windows folder of C:\windows
    // gives "C:\Program Files".
    EXPECT_EQ(GetProgramFilesDir(), Win.substr(0, 2) + "\\Program Files");
    EXPECT_EQ(GetCommonFilesDir(), Win.substr(0, 2) + "\\Program Files\\Common Files");
    // Needs a Z: drive, which Wine maps to the host's file system by default. Moving to a second
    // drive shows that the default is worked out on each call.
    ASSERT_TRUE(SetCurrentDirectoryA("Z:\\"));
    EXPECT_EQ(GetProgramFilesDir(), "Z:\\Program Files");
    EXPECT_EQ(Spec<TpsProgramFiles>()->GetPath(Owner), "Z:\\Program Files");
    EXPECT_EQ(Spec<TpsCommonFiles>()->GetPath(Owner), "Z:\\Program Files\\Common Files");
    EXPECT_EQ(Spec<TpsBDEDLL>()->GetPath(Owner), "Z:\\Program Files\\Borland\\Common Files\\BDE");
}

TEST_F(RedirectedRegistry, TrailingBackslashesAndChangesShowAtOnce) {
    const struct { const char* Value; const char* Lookup; const char* Specifier; } Table[] = {
        {"C:\\Desk", "C:\\Desk", "C:\\Desk"},
        {"C:\\Desk\\", "C:\\Desk", "C:\\Desk"},
        {"C:\\Desk\\\\", "C:\\Desk\\", "C:\\Desk"},   // the lookup removes one, the specifier another
    };
    for (const auto& R : Table) {
        Set(HKEY_CURRENT_USER, ShellKey, "Desktop", R.Value);   // nothing is cached
        EXPECT_EQ(GetDesktopDir(), R.Lookup) << R.Value;
        EXPECT_EQ(Spec<TpsDesktopMenu>()->GetPath(Owner), R.Specifier) << R.Value;
    }
}

TEST_F(RedirectedRegistry, DatabaseEngineFolder) {
    const char* const Key = "Software\\Borland\\Database Engine";
    // A drive that no DLLPath row uses, so a default result cannot be mistaken for a stored one.
    Set(HKEY_LOCAL_MACHINE, VersionKey, "ProgramFilesDir", "D:\\Progs");
    // The first entry of the semicolon-separated list is the folder. If it is empty the default
    // applies even when a second entry follows, as in the last row.
    const struct { const char* DLLPath; const char* Expected; } Table[] = {
        {"C:\\BDE;C:\\IDAPI", "C:\\BDE"},
        {"C:\\BDE\\", "C:\\BDE\\"},   // no backslash is removed
        {"", "D:\\Progs\\Borland\\Common Files\\BDE"},
        {";C:\\IDAPI", "D:\\Progs\\Borland\\Common Files\\BDE"},
    };
    for (const auto& R : Table) {
        Set(HKEY_LOCAL_MACHINE, Key, "DLLPath", R.DLLPath);
        EXPECT_EQ(Spec<TpsBDEDLL>()->GetPath(Owner), R.Expected) << R.DLLPath;
    }
}

// --- specifiers of the current install --------------------------------------
TEST_F(SpecFixture, InstallSpecifiersNeedAnInstall) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    TInstallDirectory* Dir = New<TInstallDirectory>(Owner);
    Dir->SetName("Dir1");
    // The install is made and freed again, so the specifiers are asked after one has existed, not
    // merely before the first.
    Install->Free();
    ASSERT_EQ(CurrentInstall, nullptr);
    TCustomPathSpecifier* const Specs[] = {Spec<TpsInstallSource>(), Spec<TpsMainInstall>(), Spec<TpsMainArchiveFile>()};
    for (TCustomPathSpecifier* S : Specs)
        EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { S->GetPath(Dir); }),
                  "There is no TInstall component so the path specifier could not be expanded for Dir1")
            << S->GetName();
}

TEST_F(SpecFixture, SourceDestinationAndMainArchive) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    Install->Source = "C:\\Dist\\";
    Install->SetDestDirType(Spec<TpsProgramFiles>());
    // The folder is appended to the path of its type. The leading backslash is the separator and
    // the trailing one is dropped, as Dest below shows.
    Install->SetDestDir("\\Tovak\\Quillon 5\\");
    TInstallDirectory* Dir = New<TInstallDirectory>(Owner);
    Dir->SetName("Dir1");
    EXPECT_EQ(Spec<TpsInstallSource>()->GetPath(Dir), "C:\\Dist");
    const String Dest = NoSlash(GetProgramFilesDir()) + "\\Tovak\\Quillon 5";
    EXPECT_EQ(Spec<TpsMainInstall>()->GetPath(Dir), Dest);
    // This specifier stands for the install's own destination, so using it for the install itself
    // would make the path refer to itself. It raises instead.
    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { Spec<TpsMainInstall>()->GetPath(Install); }),
              "Cannot use the ddMainInstallDir path specifier for a TInstall component");

    TpsMainArchiveFile* Main = Spec<TpsMainArchiveFile>();
    // Without the 'e' switch the result is the archive directory, or the source folder if that is
    // blank, plus files.1; "A:" and "A:\" give the same path. With the switch the archive
    // directory plays no part and the value is the file name in the source folder. A value of
    // blanks counts as forgotten and raises, marked by a null Expected.
    const struct { const char* ArchiveDirectory; bool E; const char* EValue; const char* Expected; } Table[] = {
        {"", false, "", "C:\\Dist\\files.1"},
        {"A:\\", false, "", "A:\\files.1"},
        {"A:", false, "", "A:\\files.1"},
        {"   ", false, "", "C:\\Dist\\files.1"},
        {"", true, "Setup.exe", "C:\\Dist\\Setup.exe"},
        {"A:\\", true, " Setup.exe", "C:\\Dist\\ Setup.exe"},   // the value is taken untrimmed
        {"", true, "", nullptr},
        {"A:\\", true, "  ", nullptr},
    };
    for (const auto& R : Table) {
        Main->ArchiveDirectory = R.ArchiveDirectory;
        // All rows share one install, so a switch left from the row before would change the result
        // of this one.
        Install->Switches.clear();
        // Rows without the switch add no entry at all; an entry with "" would mean a switch given
        // without a value.
        if (R.E) Install->Switches['e'] = R.EValue;
        if (R.Expected)
            EXPECT_EQ(Main->GetPath(Install), R.Expected) << R.ArchiveDirectory << "|" << R.EValue;
        else
            EXPECT_EQ(MessageOf<IEInstall>([&] { Main->GetPath(Install); }),
                      "You forgot to pass in the name of the self-extracting executable. Usage example: "
                      "\"-eSetup.exe\"");
    }
}

TEST_F(SpecFixture, ContainerSpecifiersFollowTheTree) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    Install->SetDestDirType(Spec<TpsProgramFiles>());
    Install->SetDestDir("\\Tovak\\Quillon 5\\");
    Install->SetArchiveFileType(Spec<TpsMainArchiveFile>());
    auto* Group = New<TInstallGroup>(Owner);
    Group->SetName("Group");
    Group->SetDescription("Program files");
    Group->SetContainer(Install);
    auto* Dir = New<TInstallDirectory>(Owner);
    Dir->SetName("Uninstall");
    Dir->SetDescription("bin");
    Dir->SetContainer(Group);
    Dir->SetDestDir("\\Uninstall\\");
    auto* File = New<TInstallFile>(Owner);
    File->SetName("File1");
    File->SetContainer(Dir);

    const String Base = NoSlash(GetProgramFilesDir()) + "\\Tovak\\Quillon 5";
    // The group's type was not set in this test: an object inside a container resolves against
    // that container.
    EXPECT_EQ(Group->GetDestDirType(), Spec<TpsContainerDestDir>());
    EXPECT_EQ(Spec<TpsContainerDestDir>()->GetPath(Group), Base);
    // The group has no folder of its own, so its destination equals the install's and the
    // directory inside it starts from the same base.
    EXPECT_EQ(Spec<TpsContainerDestDir>()->GetPath(Dir), Base);
    EXPECT_EQ(Dir->GetDestination(), Base + "\\Uninstall");
    EXPECT_EQ(Spec<TpsContainerDestDir>()->GetPath(File), Base + "\\Uninstall");
    // The archive type was set on the install alone. The file gets it through the directory and
    // the group, ending at the install's source folder plus files.1.
    EXPECT_EQ(Spec<TpsContainerArchiveFile>()->GetPath(File), "C:\\Dist\\files.1");

    // captions of the container's path
    TpsContainerDestDir* CD = Spec<TpsContainerDestDir>();
    auto* Other = New<TOtherObject>(Owner);
    Other->SetName("Other");
    auto* InOther = New<TOtherObject>(Owner);
    InOther->SetName("InOther");
    InOther->SetContainer(Other);
    // The caption names the container by its description, or by its component name if it has none,
    // as with Other. A TInstallDirectory is called a directory and other containers a group, while
    // the install has a fixed text. An object that fails the check gets a general caption and no
    // exception.
    const struct { TComponent* Obj; const char* Long; const char* Short; } Captions[] = {
        {Group, "Main installation directory", "Main installation directory"},
        {Dir, "Path of the <Program files> group", "<Program files>"},
        {File, "Path of the <bin> directory", "<bin>"},
        {InOther, "Path of the <Other> group", "<Other>"},
        {Install, "Path of the group (container)", "Path of the group (container)"},   // the check fails
    };
    for (const auto& C : Captions) {
        EXPECT_EQ(CD->GetObjectDescription(C.Obj), C.Long) << C.Obj->GetName();
        EXPECT_EQ(CD->GetObjectShortDescription(C.Obj), C.Short) << C.Obj->GetName();
    }
}

TEST_F(SpecFixture, ContainerSpecifiersRefuseObjectsOutsideTheTree) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    auto* Plain = New<TSpecOwner>(Owner);
    Plain->SetName("Plain");
    auto* Loose = New<TInstallDirectory>(Owner);
    Loose->SetName("Loose");
    auto* Other = New<TOtherObject>(Owner);
    Other->SetName("Other");
    auto* InOther = New<TOtherObject>(Owner);
    InOther->SetName("InOther");
    InOther->SetContainer(Other);
    TCustomPathSpecifier* Dest = Spec<TpsContainerDestDir>();
    TCustomPathSpecifier* Arch = Spec<TpsContainerArchiveFile>();
    // The rows go through the checks in turn: the wrong kind of object, no container, and for the
    // archive specifier a container that is not file-related. An install counts as the wrong kind
    // here, as it has no place inside a container.
    const struct { TCustomPathSpecifier* S; TComponent* Obj; const char* Message; } Table[] = {
        {Dest, Plain, "Plain must be a TInstallObject to use the psContainerDestDir path specifier"},
        {Dest, Install, "Install1 must be a TInstallObject to use the psContainerDestDir path specifier"},
        {Arch, Plain, "Plain must be a TInstallObject to use the psContainerArchiveFile path specifier"},
        {Dest, Loose, "Cannot use ddContainerDestDir for Loose unless you assign a Container"},
        {Arch, Loose, "Cannot use ddContainerArchiveFile for Loose unless you assign a Container"},
        {Arch, InOther,
         "Cannot use the ddContainerArchiveFile path specifier for InOther because the Container is not a "
         "TFileRelated descendant"},
    };
    for (const auto& R : Table) {
        EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { R.S->CheckObject(R.Obj); }), R.Message);
        // GetPath makes the same check itself, so callers get the same message without calling
        // CheckObject first.
        EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { R.S->GetPath(R.Obj); }), R.Message);
    }
    // the setters check outside loading and leave the setting as it was
    TCustomPathSpecifier* Before = Loose->GetDestDirType();
    // The check comes before the assignment, so a refused type leaves the old one in place.
    EXPECT_THROW(Loose->SetDestDirType(Dest), IEPathSpecifier);
    EXPECT_EQ(Loose->GetDestDirType(), Before);
}

// --- the paths of an install stage ---------------------------------------------
// The program-files specifier, counting the paths it is asked for.
class TpsCountingProgramFiles : public TpsProgramFiles {
public:
    using TpsProgramFiles::TpsProgramFiles;
    String GetPath(TComponent* Object) override {
        ++Asked;
        return TpsProgramFiles::GetPath(Object);
    }
    int Asked = 0;
};

// The sample's road: a file in a folder object in a group of the install,
// whose destination lies under the program-files folder.
struct StageTree {
    explicit StageTree(TComponent* Owner) {
        Counting = New<TpsCountingProgramFiles>(Owner);
        Install = New<TSpecInstall>(Owner);
        Install->SetName("Install1");
        Install->SetDestDirType(Counting);
        Install->SetDestDir("\\Maker\\Product\\");
        Group = New<TInstallGroup>(Owner);
        Group->SetName("Group");
        Group->SetContainer(Install);
        for (TInstallDirectory** D : {&Dir, &Other}) {
            *D = New<TInstallDirectory>(Owner);
            (*D)->SetName(D == &Dir ? "Dir" : "Other");
            (*D)->SetContainer(Group);
            (*D)->SetDestDir(D == &Dir ? "\\bin" : "\\lib");
        }
        for (int I = 0; I < 3; ++I) {
            Files[I] = New<TInstallFile>(Owner);
            Files[I]->SetName("File" + IntToStr(I));
            Files[I]->SetFileName("file" + IntToStr(I) + ".txt");
            Files[I]->SetContainer(Dir);
        }
    }
    TpsCountingProgramFiles* Counting;
    TSpecInstall* Install;
    TInstallGroup* Group;
    TInstallDirectory *Dir, *Other;
    TInstallFile* Files[3];
};

// Within a stage the install's folder is asked for once, whatever the files;
// outside one every destination asks again. A path that a handler gives is
// asked for each time, and so is every path made of it.
TEST_F(SpecFixture, AStageResolvesEachPathOnceExceptAHandlers) {
    StageTree T(Owner);
    const String Bin = NoSlash(GetProgramFilesDir()) + "\\Maker\\Product\\bin";
    for (TInstallFile* F : T.Files) EXPECT_EQ(F->GetDestination(), Bin);
    EXPECT_EQ(T.Counting->Asked, 3);
    {
        TPathValuesHold Stage;
        for (int Round = 0; Round < 2; ++Round)
            for (TInstallFile* F : T.Files) {
                EXPECT_EQ(F->GetDestination(), Bin);
                EXPECT_EQ(F->DestPath(), Bin + "\\" + F->GetDestName());
            }
        EXPECT_EQ(ExpandMetaVariables("%a|%i", T.Files[0]), Bin + "|" + NoSlash(GetProgramFilesDir()) + "\\Maker\\Product");
        EXPECT_EQ(T.Counting->Asked, 4);
        // the specifier itself still answers afresh
        EXPECT_EQ(T.Counting->GetPath(T.Install), NoSlash(GetProgramFilesDir()));
        EXPECT_EQ(T.Counting->Asked, 5);

        auto* Handler = New<TCustomPathSpecifier>(Owner);
        int Calls = 0;
        Handler->OnGetPath = [&](TComponent*, String& Path) { Path = "H:\\" + IntToStr(++Calls); };
        T.Dir->SetDestDirType(Handler);
        EXPECT_EQ(T.Files[0]->GetDestination(), "H:\\1\\bin");
        EXPECT_EQ(T.Files[1]->GetDestination(), "H:\\2\\bin");
        EXPECT_EQ(T.Files[0]->GetDestination(), "H:\\3\\bin");
        // the other folder's files still have theirs remembered
        T.Files[2]->SetContainer(T.Other);
        EXPECT_EQ(T.Files[2]->GetDestination(), NoSlash(GetProgramFilesDir()) + "\\Maker\\Product\\lib");
        EXPECT_EQ(T.Files[2]->GetDestination(), NoSlash(GetProgramFilesDir()) + "\\Maker\\Product\\lib");
        EXPECT_EQ(T.Counting->Asked, 6);
    }
    T.Files[2]->GetDestination();
    EXPECT_EQ(T.Counting->Asked, 7);
}

// Whatever changes a destination during a stage is seen by the next path
// resolved: the install's destination and specifier, a folder object's, a
// file's container and settings, a specifier that goes.
TEST_F(SpecFixture, ChangesDuringAStageAreSeen) {
    const String PF = NoSlash(GetProgramFilesDir()), Win = NoSlash(WindowsDir());
    const struct {
        const char* What;
        std::function<void(StageTree&)> Change;
        String File0, File1;
    } Table[] = {
        {"install's folder", [](StageTree& T) { T.Install->SetDestDir("\\Other"); }, PF + "\\Other\\bin",
         PF + "\\Other\\bin"},
        {"install's specifier", [this](StageTree& T) { T.Install->SetDestDirType(Spec<TpsWindow>()); },
         Win + "\\Maker\\Product\\bin", Win + "\\Maker\\Product\\bin"},
        {"the wizard's typed destination",
         [](StageTree& T) {
             T.Install->SetDestDirType(nullptr);
             T.Install->SetDestDir("D:\\Apps");
         },
         "D:\\Apps\\bin", "D:\\Apps\\bin"},
        {"group's folder", [](StageTree& T) { T.Group->SetDestDir("\\Sub"); }, PF + "\\Maker\\Product\\Sub\\bin",
         PF + "\\Maker\\Product\\Sub\\bin"},
        {"folder object's folder", [](StageTree& T) { T.Dir->SetDestDir("\\x64"); }, PF + "\\Maker\\Product\\x64",
         PF + "\\Maker\\Product\\x64"},
        {"folder object's specifier", [this](StageTree& T) { T.Dir->SetDestDirType(Spec<TpsWindow>()); },
         Win + "\\bin", Win + "\\bin"},
        {"file's container", [](StageTree& T) { T.Files[1]->SetContainer(T.Other); }, PF + "\\Maker\\Product\\bin",
         PF + "\\Maker\\Product\\lib"},
        {"file's specifier", [this](StageTree& T) { T.Files[1]->SetDestDirType(Spec<TpsWindow>()); },
         PF + "\\Maker\\Product\\bin", Win},
        {"a specifier that goes",
         [](StageTree& T) {
             T.Counting->Free();
             T.Counting = nullptr;
         },
         "\\Maker\\Product\\bin", "\\Maker\\Product\\bin"},
    };
    for (const auto& R : Table) {
        TSpecOwner* Own = New<TSpecOwner>(nullptr);
        {
            StageTree T(Own);
            TPathValuesHold Stage;
            EXPECT_EQ(T.Files[1]->GetDestination(), PF + "\\Maker\\Product\\bin") << R.What;
            R.Change(T);
            EXPECT_EQ(T.Files[0]->GetDestination(), R.File0) << R.What;
            EXPECT_EQ(T.Files[1]->GetDestination(), R.File1) << R.What;
        }
        Own->Free();
    }
}

// The folder lookups read the registry once in a stage: a value changed
// during it shows after it.
TEST_F(RedirectedRegistry, AStageReadsEachFolderOnce) {
    Set(HKEY_LOCAL_MACHINE, VersionKey, "ProgramFilesDir", "D:\\Progs");
    Set(HKEY_CURRENT_USER, ShellKey, "Programs", "D:\\Menu");
    StageTree T(Owner);
    EXPECT_EQ(T.Files[0]->GetDestination(), "D:\\Progs\\Maker\\Product\\bin");
    {
        TPathValuesHold Stage;
        EXPECT_EQ(T.Files[0]->GetDestination(), "D:\\Progs\\Maker\\Product\\bin");
        EXPECT_EQ(Spec<TpsProgramMenu>()->GetPath(Owner), "D:\\Menu");
        Set(HKEY_LOCAL_MACHINE, VersionKey, "ProgramFilesDir", "E:\\Progs");
        Set(HKEY_CURRENT_USER, ShellKey, "Programs", "E:\\Menu");
        EXPECT_EQ(GetProgramFilesDir(), "D:\\Progs");
        EXPECT_EQ(Spec<TpsProgramFiles>()->GetPath(T.Files[1]), "D:\\Progs");
        EXPECT_EQ(ExpandMetaVariables("%p;%b", nullptr), "D:\\Progs;D:\\Menu");
        EXPECT_EQ(T.Files[1]->GetDestination(), "D:\\Progs\\Maker\\Product\\bin");
    }
    EXPECT_EQ(GetProgramFilesDir(), "E:\\Progs");
    EXPECT_EQ(T.Files[0]->GetDestination(), "E:\\Progs\\Maker\\Product\\bin");
    EXPECT_EQ(GetProgramsMenuDir(), "E:\\Menu");
}

// --- meta-variables -----------------------------------------------------------
TEST_F(SpecFixture, MetaVariables) {
    TSpecInstall* Install = New<TSpecInstall>(Owner);
    Install->SetName("Install1");
    Install->SetDestDirType(Spec<TpsProgramFiles>());
    Install->SetDestDir("\\App\\");
    auto* Dir = New<TInstallDirectory>(Owner);
    Dir->SetName("Dir1");
    Dir->SetContainer(Install);
    Dir->SetDestDir("\\Sub");
    const String Win = NoSlash(WindowsDir());
    const String Inst = NoSlash(GetProgramFilesDir()) + "\\App";
    // An unknown code vanishes together with its percent sign: "%x%1% end" loses "%x", "%1" and
    // then "% ", which leaves "end". A percent sign at the very end is dropped alone, so the last
    // row keeps its final blank. Letters work in either case. Here %c equals %i because the
    // container of Dir is the install, while %a adds the object's own folder.
    const struct { const char* Text; String Expected; } Table[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"%%", "%"},
        {"%%a", "%a"},
        {"100%", "100"},
        {"%x%1% end", "end"},
        {"%W\\notepad.exe", Win + "\\notepad.exe"},
        {"%w%s", Win + NoSlash(SystemDir())},
        {"%p|%P", NoSlash(GetProgramFilesDir()) + "|" + NoSlash(GetProgramFilesDir())},
        {"%f", NoSlash(GetCommonFilesDir())},
        {"%m;%b;%d", GetStartMenuDir() + ";" + GetProgramsMenuDir() + ";" + GetDesktopDir()},
        {"%i\\x", Inst + "\\x"},
        {"%a", Inst + "\\Sub"},
        {"%c", Inst},
        {"%a%c", Inst + "\\Sub" + Inst},
        {"-s\"%A\" %", "-s\"" + Inst + "\\Sub\" "},
    };
    for (const auto& R : Table) EXPECT_EQ(ExpandMetaVariables(R.Text, Dir), R.Expected) << R.Text;
}

TEST_F(SpecFixture, MetaVariableErrors) {
    auto* Loose = New<TInstallDirectory>(Owner);
    Loose->SetName("Loose");
    // codes without a need of object or install expand without them
    EXPECT_EQ(ExpandMetaVariables("%w", nullptr), NoSlash(WindowsDir()));
    EXPECT_EQ(MessageOf<EAICannotExpandContainerDirMV>([] { ExpandMetaVariables("x%a", nullptr); }),
              "Cannot expand the %a meta variable because the component is Nil");
    // The message gives the code in lower case however it was written in the text.
    EXPECT_EQ(MessageOf<EAICannotExpandContainerDirMV>([] { ExpandMetaVariables("%C", nullptr); }),
              "Cannot expand the %c meta variable because the component is Nil");
    // An object is given this time but it has no container, which has a message of its own.
    EXPECT_EQ(MessageOf<EAICannotExpandContainerDirMV>([&] { ExpandMetaVariables("%c", Loose); }),
              "Cannot expand the %c meta variable because the Container property is Nil");
    // The %i case depends on no install being left over from an earlier test.
    ASSERT_EQ(CurrentInstall, nullptr);
    // The %w in front could be expanded, but the error in %i ends the whole call, so no partly
    // expanded text is returned.
    EXPECT_EQ(MessageOf<EAICannotExpandInstallDirMV>([&] { ExpandMetaVariables("%w%i", Loose); }),
              "Cannot expand the %i meta variable because there is no TInstall component");
}

}  // namespace
