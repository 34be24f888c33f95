// The uninstall program's file object: the Add/Remove Programs values in
// Wine's registry under a product name of this test, the optional values,
// the references to installed files, and the install's build setting.
#include <windows.h>

#include "Registry.h"
#include "cmp_TUninstallEXE.h"
#include "model_support.h"
#include "routines_Registry.h"

namespace {

// The install's settings that the entry reads, as the install component publishes them.
class TTestInformation : public TPersistent {
    KIT_CLASS(TTestInformation, TPersistent)
public:
    String CompanyName, ProductName, Version;
};

class TTestExtended : public TPersistent {
    KIT_CLASS(TTestExtended, TPersistent)
public:
    String Comments, Contact, HelpLink, HelpTelephone, ProductID, URLInfoAbout, URLUpdateInfo;
    // Points at a file object elsewhere in the project. The entry holds that file's installed
    // path, and the tests below show that it appears after the file's FDone is set and not before.
    TCustomInstallFile* DisplayIcon = nullptr;
    TCustomInstallFile* ReadMe = nullptr;
};

class TTestBuildInfo : public TPersistent {
    KIT_CLASS(TTestBuildInfo, TPersistent)
public:
    // Starts true so that LeavingClearsTheBuildSetting can see the change to false. The default
    // registered at the end of this file has the same value.
    bool AddUninstallOnCreate = true;
};

class TDetailedInstall : public TTestInstall {
    KIT_CLASS(TDetailedInstall, TTestInstall)
public:
    using TTestInstall::TTestInstall;
    // The getters hand out addresses of members, so the settings live exactly as long as the
    // install and must not be freed through these pointers.
    TTestInformation* GetInformation() { return &Information; }
    TTestExtended* GetExtended() { return &Extended; }
    TTestBuildInfo* GetBuildInfo() { return &BuildInfo; }
    TTestInformation Information;
    TTestExtended Extended;
    TTestBuildInfo BuildInfo;
};

// The stored form names the class only; this links its module in.
[[maybe_unused]] const TClass UninstallClass = TUninstallEXE::StaticClass();

// Ends in two blanks, like the ProductName set in SetUp, while the expected DisplayName has none.
// The tests pass this key to WriteUninstallInfo themselves.
const char* const Key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\L Uninstall Test  ";

// Folders build up through the containers: Install1 gives the program folder, idMisc adds
// \Uninstall, and the uninstall program adds its own name. The two plain files sit directly in
// Install1.
const char* const ProjectText =
    "  object Install1: TDetailedInstall\n"
    "    DestDir = 'C:\\L Uninstall Test\\Program Folder'\n"
    "  end\n"
    "  object idMisc: TInstallDirectory\n"
    "    Container = Install1\n    DestDir = '\\Uninstall'\n    DestDirType = psContainerDestDir\n"
    "  end\n"
    "  object ifUninstallEXE: TUninstallEXE\n"
    "    Container = idMisc\n    FileName = 'uninstall.exe'\n    DestName = 'uninstall.exe'\n"
    "    DestDirType = psContainerDestDir\n    Order = -1\n    UniqueID = 0\n"
    "  end\n"
    "  object Program: TInstallFile\n"
    "    Container = Install1\n    FileName = 'quill.exe'\n    DestName = 'quill.exe'\n"
    "    DestDirType = psContainerDestDir\n    UniqueID = 1\n"
    "  end\n"
    "  object Readme: TInstallFile\n"
    "    Container = Install1\n    FileName = 'Readme.wri'\n    DestName = 'Readme.wri'\n"
    "    DestDirType = psContainerDestDir\n    UniqueID = 2\n"
    "  end\n";

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the test as well as after it, so values left by a run that broke off
        // cannot pass for values written now.
        DeleteRegistryKeyTree(rrLocalMachine, Key);
        // This table lives outside the fixture, so its flag is set before the load instead of
        // being inherited from an earlier test.
        UniqueIDTable.Rebuilt = false;
        Root = LoadProject(ProjectText);
        Install = Find<TDetailedInstall>(Root, "Install1");
        Install->ProductName = "L Uninstall Test  ";
        Install->Information.CompanyName = "Tovak Software";
        Install->Information.Version = "5.00";
        // Comments and HelpTelephone stay empty on purpose: EntryValues expects no registry value
        // for them.
        TTestExtended& X = Install->Extended;
        X.Contact = "Support desk";
        X.HelpLink = "http://example.com/help";
        X.ProductID = "Quill  5";
        X.URLInfoAbout = "http://example.com";
        X.URLUpdateInfo = " ";   // blanks count as a text
        X.DisplayIcon = Find<TInstallFile>(Root, "Program");
        X.ReadMe = Find<TInstallFile>(Root, "Readme");
        Exe = Find<TUninstallEXE>(Root, "ifUninstallEXE");
    }
    void TearDown() override {
        // Root is null if loading failed. Install and Exe point into its tree, so they are not
        // freed separately here.
        if (Root) Root->Free();
        DeleteRegistryKeyTree(rrLocalMachine, Key);
    }
    // The fallback text tells a missing value from one that was written empty.
    static String Value(const char* Name) { return ReadRegistryString(rrLocalMachine, Key, Name, "<none>"); }

    TTestRoot* Root = nullptr;
    TDetailedInstall* Install = nullptr;
    TUninstallEXE* Exe = nullptr;
};

TEST_F(Uninstall, StoredFormAndDefaults) {
    EXPECT_EQ(Exe->GetUniqueID(), 0);
    EXPECT_TRUE(Exe->GetNet());   // the stored default of the uninstall program
    EXPECT_TRUE(Exe->GetUninstall());
    EXPECT_EQ(Exe->RegisteredType(), 2000);
    EXPECT_EQ(Exe->DestPath(), "C:\\L Uninstall Test\\Program Folder\\Uninstall\\uninstall.exe");
    // "Order = -1" is 10 characters long, hence the count. The replacement also adds a Net line to
    // the same object, so this one load checks two stored values that differ from the fixture's.
    TTestRoot* Other = LoadProject(std::string(ProjectText).replace(
        std::string(ProjectText).find("Order = -1"), 10, "Order = 3\n    Net = False"));
    auto Cleanup = [&] { Other->Free(); };
    auto* E = Find<TUninstallEXE>(Other, "ifUninstallEXE");
    EXPECT_FALSE(E->GetNet());
    EXPECT_EQ(E->GetOrder(), 3);
    Cleanup();
}

TEST_F(Uninstall, EntryValues) {
    Find<TInstallFile>(Root, "Readme")->FDone = true;   // the program file was left out
    Exe->WriteUninstallInfo(Key);
    // The command quotes the program's path but not the product name, and drops the name's
    // trailing blanks. Blanks inside a text stay, as in "Quill  5". Readme is done and gives a
    // path, while DisplayIcon points at a file that is not done and gives no value.
    const std::vector<std::pair<const char*, String>> Expected = {
        {"DisplayName", "L Uninstall Test"},
        {"UninstallString", "\"C:\\L Uninstall Test\\Program Folder\\Uninstall\\uninstall.exe\" L Uninstall Test"},
        {"Comments", "<none>"},
        {"Contact", "Support desk"},
        {"DisplayIcon", "<none>"},
        {"DisplayVersion", "5.00"},
        {"HelpLink", "http://example.com/help"},
        {"HelpTelephone", "<none>"},
        {"Publisher", "Tovak Software"},
        {"ProductID", "Quill  5"},
        {"Readme", "C:\\L Uninstall Test\\Program Folder\\Readme.wri"},
        {"URLInfoAbout", "http://example.com"},
        {"URLUpdateInfo", " "},
        {"RegCompany", "<none>"},
        {"RegOwner", "<none>"},
    };
    for (const auto& [Name, Text] : Expected) EXPECT_EQ(Value(Name), Text) << Name;
    // The uninstall program itself gets no line in the uninstall log.
    TRegistry R;
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(R.KeyExists(String(Key) + "\\Files"));
}

TEST_F(Uninstall, SecondRunOverwritesAndKeepsWhatItDoesNotWrite) {
    // Extended.Comments is empty, so neither run writes this value and the seeded text must
    // survive both.
    WriteRegistryString(rrLocalMachine, Key, "Comments", "from before");
    Exe->WriteUninstallInfo(Key);
    Install->Information.Version = "5.01";
    // The first run wrote no DisplayIcon because this file was not done yet. Setting the flag
    // between the runs makes the second one add the value.
    Find<TInstallFile>(Root, "Program")->FDone = true;
    Exe->WriteUninstallInfo(Key);
    EXPECT_EQ(Value("DisplayVersion"), "5.01");
    EXPECT_EQ(Value("DisplayIcon"), "C:\\L Uninstall Test\\Program Folder\\quill.exe");
    EXPECT_EQ(Value("Comments"), "from before");
}

TEST_F(Uninstall, WithoutAnInstall) {
    // WriteUninstallInfo finds the install through this global, so clearing it is enough to bring
    // on the exception, although the install object still exists.
    CurrentInstall = nullptr;
    EXPECT_EQ(MessageOf<IEUninstallEXE>([&] { Exe->WriteUninstallInfo(Key); }),
              "ifUninstallEXE could not write information about the uninstall to the registry because there was no "
              "TInstall component");
    // Put back before TearDown frees the tree, so the objects are destroyed with the global as
    // they expect it.
    CurrentInstall = Install;
    TRegistry R;
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    // SetUp deleted the key, so its absence here shows that the failing call stopped before
    // creating anything.
    EXPECT_FALSE(R.KeyExists(Key));
}

TEST_F(Uninstall, LeavingClearsTheBuildSetting) {
    EXPECT_TRUE(Install->BuildInfo.AddUninstallOnCreate);
    // Frees the uninstall program alone. The install stays alive in Root, so its setting can still
    // be read on the next line.
    Exe->Free();
    EXPECT_FALSE(Install->BuildInfo.AddUninstallOnCreate);
}

// The settings classes are local to this file, so the code under test reaches their values through
// the names registered here. A changed name breaks that link even if the C++ member stays the
// same.
KIT_REGISTER_CLASS(TTestInformation) {
    R.Prop("CompanyName", &TTestInformation::CompanyName).NoDefault();
    R.Prop("ProductName", &TTestInformation::ProductName).NoDefault();
    R.Prop("Version", &TTestInformation::Version).NoDefault();
}
KIT_REGISTER_CLASS(TTestExtended) {
    using C = TTestExtended;
    R.Prop("Comments", &C::Comments).NoDefault();
    R.Prop("Contact", &C::Contact).NoDefault();
    R.Prop("DisplayIcon", &C::DisplayIcon);
    R.Prop("HelpLink", &C::HelpLink).NoDefault();
    R.Prop("HelpTelephone", &C::HelpTelephone).NoDefault();
    R.Prop("ProductID", &C::ProductID).NoDefault();
    R.Prop("ReadMe", &C::ReadMe);
    R.Prop("URLInfoAbout", &C::URLInfoAbout).NoDefault();
    R.Prop("URLUpdateInfo", &C::URLUpdateInfo).NoDefault();
}
KIT_REGISTER_CLASS(TTestBuildInfo) {
    R.Prop("AddUninstallOnCreate", &TTestBuildInfo::AddUninstallOnCreate, true);
}
KIT_REGISTER_CLASS(TDetailedInstall) {
    R.Prop("Information", &TDetailedInstall::GetInformation);
    // The published name differs from the C++ names Extended and GetExtended, and it is the
    // published one that counts for a lookup by name.
    R.Prop("win2KExtendedInformation", &TDetailedInstall::GetExtended);
    R.Prop("BuildInfo", &TDetailedInstall::GetBuildInfo);
}

}  // namespace
