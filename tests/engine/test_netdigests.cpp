// The install run of a net distribution reads the digests of the net
// archives from beside the program before it fetches anything: the file
// list, then the archives, are downloaded only once the list is known.
#include "cmp_TInstallContainerNet.h"
#include "cmp_TNetInstallLocation.h"
#include "engine_test_support.h"
#include "uNetDigestList.h"

using namespace enginetest;

namespace {

// An install whose program folder is a folder of the test.
class TDigestInstall : public TInstall {
    KIT_CLASS(TDigestInstall, TInstall)
public:
    using TInstall::TInstall;
    // Points the run at the test's folder, where the digest list is looked for, instead of the
    // folder of the running test program.
    String GetProgramDir() const override { return Folder; }
    // Static because the form reader creates the object from text, which leaves the test no chance
    // to hand it a folder. It must be set before the install reads its info.
    static String Folder;
};
String TDigestInstall::Folder;
KIT_REGISTER_CLASS(TDigestInstall) {}

// A location that serves an empty "filelist.lst" and records what it is asked.
class TEmptyListLocation : public TNetInstallLocation {
    KIT_CLASS(TEmptyListLocation, TNetInstallLocation)
public:
    using TNetInstallLocation::TNetInstallLocation;
    // Nothing goes over the network: the name is recorded and four zero bytes are written as the
    // fetched file.
    void DownloadFile(const String& RemoteName, const String& LocalFileName) override {
        Requests.push_back(RemoteName);
        Write(LocalFileName, std::string(4, '\0'));
    }
    static std::vector<String> Requests;
};
std::vector<String> TEmptyListLocation::Requests;
KIT_REGISTER_CLASS(TEmptyListLocation) {}

// Forty hex digits, a digest of full length.
const std::string D1 = "0123456789ABCDEF0123456789ABCDEF01234567";

struct NetDigestsOfTheRun : InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        TDigestInstall::Folder = TempDir("engine_test_netdigests");
        RemoveTree(TDigestInstall::Folder);
        CreateDirectoryA(TDigestInstall::Folder.c_str(), nullptr);
        // The digests and the flag are globals that outlive a test, so they are reset both before
        // and after each one.
        NetArchiveDigests->Clear();
        NetArchiveDigestsRead = false;
        TEmptyListLocation::Requests.clear();
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        RemoveTree(TDigestInstall::Folder);
        NetArchiveDigests->Clear();
        NetArchiveDigestsRead = false;
    }
    void LoadNet(const char* Distribution) {
        // The location comes before the install that names it in NetLocation. Both classes are
        // registered above so that the reader can create them by name. The host is not contacted,
        // since DownloadFile is overridden.
        ReadRootComponent(Form, "object EngineTestForm: TForm\n" + SpecifierObjects() +
                                    "  object Web: TEmptyListLocation\n    LoginInformation.Hostname = 'www.example.test'\n"
                                    "  end\n  object Install1: TDigestInstall\n    DistributeType = " +
                                    Distribution + "\n    NetLocation = Web\n  end\nend\n");
    }
};

}  // namespace

TEST_F(NetDigestsOfTheRun, TheListBesideTheProgramIsReadBeforeTheFileList) {
    // A null List means no file and "" means an empty file. Both count as read and leave no
    // digests; only the damaged list leaves the flag false. The rows are built after SetUp, so the
    // folder in the error text is already set.
    const struct {
        const char* Why;
        const char* Distribution;
        const char* List;   // nullptr: no list
        String Digests;
        bool Read;
        String Error;
    } Rows[] = {
        {"a web distribution", "dtWeb", "list", "Directory.1=" + D1 + "\r\n", true, ""},
        {"a traditional-net one", "dtTraditionalNet", "list", "Directory.1=" + D1 + "\r\n", true, ""},
        {"an empty list", "dtWeb", "", "", true, ""},
        {"no list: every archive will be refused", "dtWeb", nullptr, "", true, ""},
        {"a damaged list", "dtWeb", "damaged", "", false,
         "The list of the net archives' digests " + TDigestInstall::Folder + "\\" + NetDigestListName +
             " is damaged (line 1: it is shorter than a digest)"},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Why);
        Renew();
        // The row before may have left this true, which would spoil the damaged row's expectation
        // of false.
        NetArchiveDigestsRead = false;
        TEmptyListLocation::Requests.clear();
        const String List = TDigestInstall::Folder + "\\" + NetDigestListName;
        // Removes the previous row's file, so that the row without a list really has none.
        DeleteFileA(List.c_str());
        if (R.List)
            Write(List, std::string(R.List) == "list"      ? FormatNetDigestList({{"Directory.1", D1}})
                        : std::string(R.List) == "damaged" ? std::string("Directory.1\r\n")
                                                           : std::string());
        LoadNet(R.Distribution);
        if (R.Error.empty()) {
            Install()->ReadInfoFromArchive();
            // Exactly one request: the file list is empty, so no archive follows it.
            EXPECT_EQ(TEmptyListLocation::Requests, std::vector<String>{"filelist.lst"});
        } else {
            EXPECT_EQ(MessageOf<IEFileRelated>([&] { Install()->ReadInfoFromArchive(); }), R.Error);
            // No request at all shows that the digests are read first and that their failure stops
            // the run before any download.
            EXPECT_TRUE(TEmptyListLocation::Requests.empty()) << "fetched before the list was read";
        }
        EXPECT_EQ(NetArchiveDigestsRead, R.Read);
        // Also catches digests left over from an earlier row, as the rows after the second expect
        // none.
        EXPECT_EQ(NetArchiveDigests->GetText(), R.Digests);
    }
}

// A traditional distribution fetches nothing and reads no list.
TEST_F(NetDigestsOfTheRun, ATraditionalDistributionReadsNoList) {
    // The content is not a valid list, so reading it would raise the error tested above; the call
    // below must pass without one.
    Write(TDigestInstall::Folder + "\\" + NetDigestListName, "damaged");
    LoadNet("dtTraditional");
    Install()->ReadInfoFromArchive();
    EXPECT_FALSE(NetArchiveDigestsRead);
    EXPECT_TRUE(TEmptyListLocation::Requests.empty());
}
