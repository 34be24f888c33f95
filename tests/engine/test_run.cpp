// The install run against Wine's registry and files: how a run ends (success,
// failure, user abort, restart), the passes' texts, the files started after
// the install, the net file list and the removal of the loader's copy.
#include <cstring>
#include "Registry.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_TTranslator.h"
#include "engine_test_support.h"
#include "routines_API.h"
#include "routines_Registry.h"
#include "routines_Strings.h"
#include "uFileList.h"

using namespace enginetest;

namespace {

// EndsOfARun compares this text and SRebootFailed with the whole text of the box that the run
// shows, so a changed word, space or quote in the program's message fails the row that expects it.
const char* const SNoLoaderPath =
    "The path of the loading program was not passed correctly. If you are running your install project in the IDE, "
    "then you need to add two command line parameters. In Run | Parameters | \"Run Parameters\", type in: -d "
    "\"-sBUILDPATH\" where BUILDPATH is the path into which you built the distributables. Example: -d \"-sC:\\My "
    "Build\".";
const char* const SRebootFailed = "Could not reboot windows. Please manually reboot windows.";
const String SRoot = "\\SOFTWARE\\OBX\\Install";
const String SRunOnce = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const String SProduct = "Engine run test";
// Built from SProduct, which therefore has to be defined above it. LoadProject writes the same
// constant as the product name, so the key that TearDown deletes follows a change of the name.
const String SUninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + SProduct;

std::unique_ptr<TRegistry> Machine() {
    auto R = std::make_unique<TRegistry>();
    R->SetRootKey(HKEY_LOCAL_MACHINE);
    return R;
}

// The per-setup records whose program is this test program.
std::vector<String> OwnRecords() {
    // Key names under SRoot are matched by their Path value, compared with this program's file
    // name without regard to case, so records of other setups stay out of the result. A missing
    // root key gives an empty list.
    std::vector<String> Keys;
    auto R = Machine();
    if (!R->OpenKeyReadOnly(SRoot)) return Keys;
    TObjectPtr<TStringList> Names(New<TStringList>());
    R->GetKeyNames(Names.get());
    for (int I = 0; I < Names->GetCount(); ++I) {
        const String Key = SRoot + "\\" + Names->Get(I);
        if (SameText(ReadRegistryString(rrLocalMachine, Key, "Path", ""), Application->GetExeName()))
            Keys.push_back(Key);
    }
    return Keys;
}

void RemoveOwnRecords() {
    // OwnRecords has finished its enumeration and released its registry object before the first
    // tree is deleted, so no key disappears while the names are still being listed.
    for (const String& Key : OwnRecords()) DeleteRegistryKeyTree(rrLocalMachine, Key);
}

std::unique_ptr<TRegistry> RunOnceKey() {
    auto R = std::make_unique<TRegistry>();
    // The NT family keeps the command under the current user, the other systems under the local
    // machine. The tests have to look in the same place as the run, or a pending restart would go
    // unseen and uncleaned.
    R->SetRootKey(NTFamilyOSes.Contains(GetOSVersion()) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
    R->OpenKey(SRunOnce, true);
    return R;
}

// The RunOnce commands that restart this test program.
std::vector<String> OwnRunOnceCommands(bool Delete) {
    std::vector<String> Commands;
    auto R = RunOnceKey();
    // The value names are copied first, so deleting a value inside the loop does not shift the
    // ones still to be visited.
    TObjectPtr<TStringList> Names(New<TStringList>());
    R->GetValueNames(Names.get());
    for (int I = 0; I < Names->GetCount(); ++I) {
        // Two conditions must hold before a value is touched: its name starts with this prefix,
        // and its command contains this program's file name. Commands of other programs are
        // neither returned nor deleted.
        if (Names->Get(I).rfind("HarnwellUnfinished", 0) != 0) continue;
        const String Command = R->ReadString(Names->Get(I));
        if (Command.find(Application->GetExeName()) == String::npos) continue;
        Commands.push_back(Command);
        if (Delete) R->DeleteValue(Names->Get(I));
    }
    return Commands;
}

// Receives the install's broadcasts as a dialog manager does, and reacts to
// them as a test row says.
class TRunListener : public TInstallObject {
public:
    using TInstallObject::TInstallObject;
    int RegisteredType() override { return 9000; }
    // The code is stored before React is called, so a broadcast whose reaction throws is still on
    // record. Texts grows only for broadcasts that carry a message parameter, so its indexes do
    // not line up with those of Codes.
    void StatusNotify(TObject*, int Code, TObject* PO) override {
        Codes.push_back(Code);
        if (auto* M = dynamic_cast<TMessageParameter*>(PO)) Texts.push_back(M->Message);
        if (React) React(Code);
    }
    void InstallObjects() override {}
    // The codes that end a run or hand it over to a restart, in order.
    std::vector<int> Ends() const {
        // Filters Codes without sorting or removing duplicates, so an end announced twice, or a
        // bad end after a good one, shows up in the comparison.
        std::vector<int> E;
        for (int C : Codes)
            if (C == scGoodInstall || C == scAfterGoodInstall || C == scBadInstall || C == scAfterBadInstall ||
                C == scReboot)
                E.push_back(C);
        return E;
    }
    std::vector<int> Codes;
    std::vector<String> Texts;
    std::function<void(int)> React;
};

// An object of a pass: it notes that it was processed.
class TPassObject : public TInstallObject {
public:
    TPassObject(TComponent* AOwner, int AType) : TInstallObject(AOwner), Type(AType) {}
    int RegisteredType() override { return Type; }
    void StatusNotify(TObject*, int, TObject*) override {}
    // Counts instead of setting a flag, so that an object processed twice in one run is told apart
    // from one processed once.
    void InstallObjects() override { ++Processed; }
    int Type;
    int Processed = 0;
};

// A wizard page's Cancel: the exception is raised inside the page's window
// and handled there by the class library, while the run waits.
void CancelInsideAWindow(TObject* Sender) {
    // The exception does not leave this function, so the run cannot learn of the abort by catching
    // it. HandleException is called within the catch block, while the exception is still the
    // current one.
    try {
        throw EAIUserAbort();
    } catch (...) {
        Application->HandleException(Sender);
    }
}

struct RunTest : InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        Base = TempDir("engine_test_run");
        RemoveTree(Base);
        CreateDirectoryA(Base.c_str(), nullptr);
        Report = Base + "\\probe.txt";
        SetEnvironmentVariableA("KIT_PROBE_OUT", Report.c_str());
        SavedCalls = RestartCalls;
        // A real restart request would end the Wine session: never make one.
        RestartCalls.RequestRestart = [this](unsigned Flags) {
            ExitFlags.push_back(Flags);
            return ExitResult;
        };
        RemoveOwnRecords();
        OwnRunOnceCommands(true);
        InstallRegKey.clear();
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        RestartCalls = SavedCalls;
        if (SharedCompressor) SharedCompressor->SetOffset(0);
        RemoveOwnRecords();
        OwnRunOnceCommands(true);
        InstallRegKey.clear();
        DeleteRegistryKeyTree(rrLocalMachine, SUninstallKey);
        SetEnvironmentVariableA("KIT_PROBE_OUT", nullptr);
        RemoveTree(Base);
    }
    // The probe program as the product's one file, installed into
    // Base\Dest and started after the install; files.1 is built in Base.
    void LoadProject(const String& Settings, bool Build = true, const String& Class = "TInstall") {
        const String ProbeDir = RemoveBackslash(ExtractFilePath(Probe()));
        Load("    Information.ProductName = '" + SProduct + "'\n" + Settings,
             "  object Product: TInstallFile\n    Container = Install1\n    FileName = '" + ExtractFileName(Probe()) +
                 "'\n    DestName = 'product.exe'\n    DestDir = '" + Base + "\\Dest'\n"
                 "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + ProbeDir +
                 "'\n    RunAfterInstall = True\n    RunParameters = 'after install'\n    UniqueID = 5\n  end\n",
             Class);
        Listener = New<TRunListener>(Form);
        Listener->SetName("Listener");
        Listener->SetContainer(Install());
        if (Build) {
            Install()->Compress(TCompressOptions{coForceNetFilesLocal});
            ASSERT_TRUE(FileExists(Base + "\\files.1"));
        }
    }
    // Runs the install as the main form's activation does: an exception
    // that leaves it is handled by the class library.
    void Run() {
        try {
            Install()->Process();
        } catch (...) {
            Application->HandleException(Install());
        }
    }
    bool Launched() {
        for (int I = 0; I < 200 && Bytes(Report).find("arg=install") == std::string::npos; ++I) Sleep(25);
        return Bytes(Report).find("arg=install") != std::string::npos;
    }
    String Installed() const { return Base + "\\Dest\\product.exe"; }
    String Source() const { return "\"-s" + Base + "\""; }

    String Base, Report;
    TRunListener* Listener = nullptr;
    TRestartCalls SavedCalls;
    std::vector<unsigned> ExitFlags;
    bool ExitResult = true;
};

}  // namespace

// How a run ends, from outside: notifications, boxes, the record, the
// request to end the program, the installed and started product.
TEST_F(RunTest, EndsOfARun) {
    enum TReact { rNone, rCancelInWindow, rCancelThrown, rDeclineRestart, rBreakLaunch };
    const std::vector<int> Good = {scGoodInstall, scAfterGoodInstall}, Bad = {scBadInstall, scAfterBadInstall},
                           GoodThenBad = {scGoodInstall, scAfterGoodInstall, scBadInstall, scAfterBadInstall},
                           Restart = {scReboot};
    const struct Row {
        const char* Name;
        bool WithSource;     // the s switch names the folder of the distributables
        const char* Settings;
        TReact React;
        bool ExitResult;     // what the restart request answers
        bool FailedRebootHandler;
        bool VetoShutdown;
        std::vector<int> Ends;
        std::vector<String> Boxes;   // "*": one box, whatever its text
        bool RecordStays, Quit, Running, Installed, Started;
        size_t ExitCalls;
        int FailedReboots;
        int Status;          // the program's exit status
    } Rows[] = {
        {"success", true, "", rNone, true, false, false, Good, {}, false, true, false, true, true, 0, 0,
         ExitInstallCompleted},
        {"no s under UseLoadingProgram", false, "", rNone, true, false, false, Bad, {SNoLoaderPath}, false, true,
         false, false, false, 0, 0, ExitInstallFailed},
        {"Cancel on the licence page", true, "", rCancelInWindow, true, false, false, Bad, {}, false, true, false,
         false, false, 0, 0, ExitInstallCancelled},
        {"Cancel raised out of the broadcast", true, "", rCancelThrown, true, false, false, Bad, {}, false, true,
         false, false, false, 0, 0, ExitInstallCancelled},
        {"restart declined", true, "    Reboot = True\n", rDeclineRestart, true, false, false, Restart, {}, true, true,
         true, true, false, 0, 0, ExitRestartPending},
        {"restart accepted", true, "    Reboot = True\n", rNone, true, false, false, Restart, {}, true, true, true,
         true, false, 1, 0, ExitRestartPending},
        {"restart fails without OnFailedReboot", true, "    Reboot = True\n", rNone, false, false, false, Restart,
         {SRebootFailed}, true, true, true, true, false, 1, 0, ExitRestartPending},
        {"restart fails with OnFailedReboot", true, "    Reboot = True\n", rNone, false, true, false, Restart, {}, true,
         true, true, true, false, 1, 1, ExitRestartPending},
        {"OnBeforeShutdown vetoes", true, "", rNone, true, false, true, Good, {}, false, false, false, true, true, 0,
         0, ExitInstallCompleted},
        {"file to run cannot start", true, "", rBreakLaunch, true, false, true, GoodThenBad, {"*"}, false, false,
         false, true, false, 0, 0, ExitInstallFailed},
    };
    // the language is kept over a restart
    TObjectPtr<TTranslator> Translator(New<TTranslator>(nullptr));
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        Renew();
        RemoveOwnRecords();
        DeleteFileA(Report.c_str());
        RemoveTree(Base + "\\Dest");
        ExitFlags.clear();
        ExitResult = R.ExitResult;
        // without s the run fails before it reads the archive: none is built
        CommandLine = R.WithSource ? "setup.exe " + Source() : String("setup.exe");
        LoadProject(R.Settings, R.WithSource);
        ASSERT_TRUE(OwnRecords().empty());
        // not installed until the run has completed
        EXPECT_EQ(ExitCode, ExitInstallFailed);
        TInstall* I = Install();
        int FailedReboots = 0;
        if (R.FailedRebootHandler) I->OnFailedReboot = [&](TObject*) { ++FailedReboots; };
        if (R.VetoShutdown) I->OnBeforeShutdown = [](TCustomInstall*, bool& QuitOut) { QuitOut = false; };
        int RunFileCalls = 0;
        I->OnBeforeRunFile = [&](TCustomInstall*, TCustomInstallFile* File, bool&) {
            ++RunFileCalls;
            if (R.React == rBreakLaunch) DeleteFileA(File->DestPath().c_str());
        };
        Listener->React = [&](int Code) {
            if (Code == scBeforeInstall && R.React == rCancelInWindow) CancelInsideAWindow(Listener);
            if (Code == scBeforeInstall && R.React == rCancelThrown) throw EAIUserAbort();
            if (Code == scReboot && R.React == rDeclineRestart) I->SetReboot(false);
        };
        std::vector<String> Boxes;
        {
            BoxAnswerer Answerer;
            Run();
            Boxes = Answerer.Texts();
        }
        EXPECT_EQ(Listener->Ends(), R.Ends);
        if (R.Boxes.size() == 1 && R.Boxes[0] == "*")
            EXPECT_EQ(Boxes.size(), 1u);
        else
            EXPECT_EQ(Boxes, R.Boxes);
        EXPECT_EQ(OwnRecords().size(), R.RecordStays ? 1u : 0u);
        EXPECT_EQ(QuitPending(), R.Quit);
        EXPECT_EQ(I->GetRunning(), R.Running);
        EXPECT_EQ(FileExists(Installed()), R.Installed && R.React != rBreakLaunch);
        if (R.Installed && R.React != rBreakLaunch) {
            EXPECT_EQ(Bytes(Installed()), Bytes(Probe()));
        }
        // the files to run are taken up only at a successful end
        EXPECT_EQ(RunFileCalls, R.Ends == Good || R.Ends == GoodThenBad ? 1 : 0);
        if (R.Started) {
            EXPECT_TRUE(Launched());
        }
        EXPECT_EQ(ExitFlags.size(), R.ExitCalls);
        for (unsigned F : ExitFlags) EXPECT_EQ(F, unsigned(EWX_REBOOT));
        EXPECT_EQ(FailedReboots, R.FailedReboots);
        EXPECT_EQ(ExitCode, R.Status);
        // a pending restart is registered and the language kept for it
        const std::vector<String> Commands = OwnRunOnceCommands(true);
        EXPECT_EQ(Commands.size(), R.RecordStays ? 1u : 0u);
        if (R.RecordStays && !Commands.empty()) {
            EXPECT_NE(Commands[0].find(" -r"), String::npos) << Commands[0];
            const std::vector<String> Records = OwnRecords();
            ASSERT_EQ(Records.size(), 1u);
            auto Rec = Machine();
            ASSERT_TRUE(Rec->OpenKeyReadOnly(Records[0]));
            EXPECT_TRUE(Rec->ValueExists("Language"));
        }
        DropQuit();
    }
    ExitCode = 0;
}

// The destination as the destination page takes it, typed as the user
// typed it: the install puts the file, and the uninstall log names it, in
// the destination's full, plain form, which the install also keeps.
TEST_F(RunTest, ATypedDestinationIsUsedAndLoggedInItsPlainForm) {
    String Slashed = Base;
    for (char& C : Slashed)
        if (C == '\\') C = '/';
    const struct {
        String Typed, Plain, NotMade;
    } Rows[] = {
        {Slashed + "/Rel Slash/x/../Q\\", Base + "\\Rel Slash\\Q", Base + "\\Rel Slash\\x"},
        {" " + Base + "\\.\\A\\\\B. \\..\\C. ", Base + "\\A\\C", Base + "\\A\\B"},
        {"\\\\?\\" + Base + "\\Long", Base + "\\Long", ""},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Typed);
        Renew();
        RemoveOwnRecords();
        DeleteRegistryKeyTree(rrLocalMachine, SUninstallKey);
        DeleteFileA(Report.c_str());
        CommandLine = "setup.exe " + Source();
        LoadProject("");
        // the product goes into the install's destination
        auto* Product = dynamic_cast<TInstallFile*>(Form->FindComponent("Product"));
        ASSERT_NE(Product, nullptr);
        Product->SetDestDirType(dynamic_cast<TCustomPathSpecifier*>(Form->FindComponent("psContainerDestDir")));
        Product->SetDestDir("");
        TInstall* I = Install();
        Listener->React = [&](int Code) {
            if (Code != scBeforeInstall) return;
            I->SetDestDirType(nullptr);   // as the page's edit sets it
            I->SetDestDir(R.Typed);
        };
        std::vector<String> Boxes;
        {
            BoxAnswerer Answerer;
            Run();
            Boxes = Answerer.Texts();
        }
        EXPECT_EQ(Boxes, std::vector<String>{});
        EXPECT_EQ(Listener->Ends(), (std::vector<int>{scGoodInstall, scAfterGoodInstall}));
        EXPECT_EQ(I->GetDestDir(), R.Plain);
        EXPECT_EQ(Bytes(R.Plain + "\\product.exe"), Bytes(Probe()));
        EXPECT_EQ(ReadRegistryString(rrLocalMachine, SUninstallKey + "\\Files", "File1", ""), R.Plain + "\\product.exe");
        if (!R.NotMade.empty()) {
            EXPECT_FALSE(DirectoryExists(R.NotMade)) << R.NotMade;
        }
        if (Boxes.empty()) {
            EXPECT_TRUE(Launched());
        }
        DropQuit();
    }
}

// One object of type 7000 and two of type 8000 share the run. Each object of type 8000 brings its
// own shell link text, the one of type 7000 brings none, and with the archive text this makes
// three messages.
TEST_F(RunTest, ShellLinkPassesPostTheirTextOnceEachAndTheArchiveIsReadOnce) {
    CommandLine = "setup.exe " + Source();
    LoadProject("");
    auto* Folders = New<TPassObject>(Form, 7000);
    Folders->SetName("Folders");
    Folders->SetContainer(Install());
    auto* Links = New<TPassObject>(Form, 8000);
    Links->SetName("Links");
    Links->SetContainer(Install());
    auto* MoreLinks = New<TPassObject>(Form, 8000);
    MoreLinks->SetName("MoreLinks");
    MoreLinks->SetContainer(Install());
    std::vector<bool> AfterInstallObjects;
    Install()->OnAfterInstallObjects = [&](TObject*, bool WasAborted) { AfterInstallObjects.push_back(WasAborted); };
    Run();
    // Comparing the whole vector checks two things at once: the handler was called a single time
    // for the run, not once for each object, and it was told that nothing was aborted.
    EXPECT_EQ(AfterInstallObjects, std::vector<bool>{false});
    EXPECT_EQ(Listener->Texts,
              (std::vector<String>{"Reading file information...", "Installing shell links...", "Installing shell links..."}));
    std::vector<int> Messages;
    int ArchiveReads = 0;
    for (int C : Listener->Codes) {
        if (C == scMessage || C == scMessageEnd) Messages.push_back(C);
        if (C == scBeforeReadArchiveInfo) ++ArchiveReads;
    }
    // The strict alternation shows that each text is ended before the next one is posted.
    EXPECT_EQ(Messages, (std::vector<int>{scMessage, scMessageEnd, scMessage, scMessageEnd, scMessage, scMessageEnd}));
    EXPECT_EQ(ArchiveReads, 1);
    // the run's own announcements, in the order of its steps
    std::vector<int> Steps;
    for (int C : Listener->Codes)
        if (C == scBeforeReadArchiveInfo || C == scAfterReadArchiveInfo || C == scInitialized ||
            C == scBeforeInstall || C == scGoodInstall || C == scAfterGoodInstall)
            Steps.push_back(C);
    EXPECT_EQ(Steps, (std::vector<int>{scBeforeReadArchiveInfo, scAfterReadArchiveInfo, scInitialized, scBeforeInstall,
                                       scGoodInstall, scAfterGoodInstall}));
    EXPECT_EQ(Folders->Processed, 1);
    EXPECT_EQ(Links->Processed, 1);
    EXPECT_EQ(MoreLinks->Processed, 1);
    EXPECT_EQ(Listener->Ends(), (std::vector<int>{scGoodInstall, scAfterGoodInstall}));
    EXPECT_TRUE(Launched());
}

namespace {

// The base of the install's destination, counting the paths it is asked for.
class TCountingSpecifier : public TCustomPathSpecifier {
public:
    using TCustomPathSpecifier::TCustomPathSpecifier;
    String GetPath(TComponent*) override {
        ++Asked;
        return Path;
    }
    String Path;
    int Asked = 0;
};

}  // namespace

// A run resolves the install's destination once for all its files, and
// again only after a handler changed a destination: the files after the
// change go where it says.
TEST_F(RunTest, HandlersThatMoveADestinationDuringTheStageAreFollowed) {
    CommandLine = "setup.exe " + Source();
    const String Src = Base + "\\src";
    CreateDirectoryA(Src.c_str(), nullptr);
    String Files;
    for (const char* Name : {"a", "b", "c", "d"}) {
        Write(Src + "\\" + Name + ".txt", std::string("file ") + Name);
        Files += String("  object File_") + Name + ": TInstallFile\n    ArchiveFileType = psContainerArchiveFile\n"
                 "    Container = Dir\n    DestDirType = psContainerDestDir\n    FileName = '" + Name +
                 ".txt'\n    DestName = '" + Name + ".txt'\n    IncludeFromDir = '" + Src + "'\n    UniqueID = " + IntToStr(Name[0] - 'a' + 1) + "\n  end\n";
    }
    Load("    Information.ProductName = '" + SProduct + "'\n",
         "  object Dir: TInstallDirectory\n    ArchiveFileType = psContainerArchiveFile\n    Container = Install1\n"
         "    DestDirType = psContainerDestDir\n    DestDir = '\\first'\n  end\n" + Files);
    Listener = New<TRunListener>(Form);
    Listener->SetName("Listener");
    Listener->SetContainer(Install());
    Install()->Compress(TCompressOptions{coForceNetFilesLocal});
    ASSERT_TRUE(FileExists(Base + "\\files.1"));
    auto* Counting = New<TCountingSpecifier>(Form);
    Counting->Path = Base;
    Install()->SetDestDirType(Counting);
    Install()->SetDestDir("\\Dest");
    auto* Dir = dynamic_cast<TInstallDirectory*>(Form->FindComponent("Dir"));
    auto File = [&](const char* Name) { return dynamic_cast<TInstallFile*>(Form->FindComponent(String("File_") + Name)); };
    ASSERT_TRUE(Dir && File("a") && File("d"));
    int AtStart = -1, AtEnd = -1;
    Dir->OnBeforeInstallObjects = [&](TInstallContainer*) { AtStart = Counting->Asked; };
    // The files install in helper order, the last one stored first: d, c, b, a.
    File("d")->OnAfterInstall = [&](TCustomInstallFile*) { Dir->SetDestDir("\\second"); };
    File("b")->OnAfterInstall = [&](TCustomInstallFile*) { Install()->SetDestDir("\\Moved"); };
    Install()->OnAfterInstallObjects = [&](TInstallContainer*, bool) { AtEnd = Counting->Asked; };
    Run();
    EXPECT_EQ(Bytes(Base + "\\Dest\\first\\d.txt"), "file d");
    EXPECT_EQ(Bytes(Base + "\\Dest\\second\\c.txt"), "file c");
    EXPECT_EQ(Bytes(Base + "\\Dest\\second\\b.txt"), "file b");
    EXPECT_EQ(Bytes(Base + "\\Moved\\second\\a.txt"), "file a");
    EXPECT_EQ(AtEnd - AtStart, 3);   // for the first file, and again after each change
    EXPECT_EQ(Listener->Ends(), (std::vector<int>{scGoodInstall, scAfterGoodInstall}));
}

namespace {

// A file whose server registration fails as often as a test says.
class TFlakyServer : public TInstallFile {
    KIT_CLASS(TFlakyServer, TInstallFile)
public:
    using TInstallFile::TInstallFile;
    void RegisterActiveX() override {
        // Noted before the throw, so failed calls count too. With Failures at 1, the first call
        // finds one entry and throws, while the second finds two and succeeds. With Failures at 2,
        // both throw.
        Raised.push_back(RaiseActiveXErrors);
        if (int(Raised.size()) <= Failures) throw Exception("the server refused its registration");
    }
    // Static, because the object is created from the project text and the test has no instance to
    // set up before that.
    static int Failures;
    static std::vector<bool> Raised;   // RaiseActiveXErrors at each call
};
int TFlakyServer::Failures = 0;
std::vector<bool> TFlakyServer::Raised;
// Registration lets the project text create the class by its name, as in "object Server:
// TFlakyServer".
KIT_REGISTER_CLASS(TFlakyServer) {}

}  // namespace

// A failed server registration is remembered and tried again after all
// files; failing a second time, it fails the install.
TEST_F(RunTest, FailedServerRegistrationIsRetriedOnce) {
    // After two failures the run ends badly and its record stays, unlike the cancelled runs of
    // EndsOfARun, which leave none.
    const struct { int Failures; std::vector<int> Ends; std::vector<String> Boxes; bool RecordStays; } Rows[] = {
        {1, {scGoodInstall, scAfterGoodInstall}, {}, false},
        {2, {scBadInstall, scAfterBadInstall}, {"the server refused its registration"}, true},
    };
    const String ProbeDir = RemoveBackslash(ExtractFilePath(Probe()));
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Failures);
        Renew();
        RemoveOwnRecords();
        TFlakyServer::Failures = R.Failures;
        // The static state lasts through the whole program, so the calls of the previous row must
        // be cleared or the failures would be counted from the wrong start.
        TFlakyServer::Raised.clear();
        CommandLine = "setup.exe " + Source();
        Load("    Information.ProductName = '" + SProduct + "'\n",
             "  object Server: TFlakyServer\n    Container = Install1\n    FileName = '" + ExtractFileName(Probe()) +
                 "'\n    DestName = 'server.dll'\n    DestDir = '" + Base + "\\Dest'\n"
                 "    ArchiveFileType = psContainerArchiveFile\n    IncludeFromDir = '" + ProbeDir +
                 "'\n    ActiveX = True\n    UniqueID = 6\n  end\n");
        Listener = New<TRunListener>(Form);
        Listener->SetContainer(Install());
        Install()->Compress(TCompressOptions{coForceNetFilesLocal});
        std::vector<String> Boxes;
        {
            BoxAnswerer Answerer;
            Run();
            Boxes = Answerer.Texts();
        }
        // Exactly two calls in both rows: one with the file, one after all files. Even the last
        // failure is not followed by a third attempt, and RaiseActiveXErrors is off each time.
        EXPECT_EQ(TFlakyServer::Raised, (std::vector<bool>{false, false}));
        EXPECT_EQ(Listener->Ends(), R.Ends);
        EXPECT_EQ(Boxes, R.Boxes);
        EXPECT_EQ(OwnRecords().size(), R.RecordStays ? 1u : 0u);
        EXPECT_TRUE(QuitPending());
        DropQuit();
    }
}

// Started from a self-extracting setup, the run reads "files.1" inside it,
// where its self-extract record says.
TEST_F(RunTest, SelfExtractingSetupServesTheArchiveFromInside) {
    CommandLine = "setup.exe " + Source();
    // This first load serves only to build a genuine files.1, which is then packed into the setup
    // file. No run takes place until the second load.
    LoadProject("");
    const std::string Head = "loader program and setup.1 stand here";
    const std::string Files1 = Bytes(Base + "\\files.1");
    TSelfExtractInfo Info = {};
    // The first byte is 14, the number of letters after it. Copying 15 bytes takes the count and
    // the letters but not the terminating zero of the literal.
    std::memcpy(Info.Signature, "\x0eSELFEXTRACTING", 15);
    Info.SetupStart = 0;
    // The end positions are inclusive. Head has 37 characters, so the setup part covers 0 to 36
    // and the archive starts at 37; with an archive of n bytes, FilesEnd is 36 + n.
    Info.SetupEnd = int32_t(Head.size()) - 1;
    Info.FilesStart = int32_t(Head.size());
    Info.FilesEnd = int32_t(Head.size() + Files1.size()) - 1;
    // The order is head, archive, record and then 40 more characters, so the record does not stand
    // at the very end of the file. The positions stored in Info hold only for this order.
    Write(Base + "\\Setup.exe", Head + Files1 + std::string(reinterpret_cast<const char*>(&Info), sizeof Info) +
                                     std::string(40, '0'));
    // With the separate archive gone, a successful run can only have read the one inside the setup
    // file. For the same reason the next load must not build, as that would create files.1 again.
    DeleteFileA((Base + "\\files.1").c_str());
    Renew();
    CommandLine = "setup.exe " + Source() + " -eSetup.exe";
    LoadProject("", false);
    Run();
    EXPECT_EQ(SharedCompressor->GetOffset(), Info.FilesStart);
    EXPECT_EQ(Listener->Ends(), (std::vector<int>{scGoodInstall, scAfterGoodInstall}));
    EXPECT_EQ(Bytes(Installed()), Bytes(Probe()));
    EXPECT_TRUE(Launched());
}

// The restart by the Windows version: the 95 family asks at once, the NT
// family needs the shutdown privilege first, anything else fails.
TEST_F(RunTest, RestartByWindowsVersion) {
    CommandLine = "setup.exe " + Source();
    LoadProject("", false);
    // PrivilegeCalls and ExitCalls show how far the attempt got. Windows 98 restarts although
    // Privilege is false, since it is not asked for; 2000 with the privilege refused stops before
    // the request; NT 3.51 does neither and fails at once.
    const struct {
        TOSVerType OS;
        bool Privilege, Exit;
        int PrivilegeCalls;
        size_t ExitCalls;
        bool Fails;
    } Rows[] = {
        {oswin95, true, true, 0, 1, false},   {oswin98, false, true, 0, 1, false},
        {oswinME, true, false, 0, 1, true},   {oswinNT, true, true, 1, 1, false},
        {oswin2K, false, true, 1, 0, true},   {oswinXP, true, false, 1, 1, true},
        {oswinNT351, true, true, 0, 0, true}, {osUnidentified, true, true, 0, 0, true},
        {os31win32, true, true, 0, 0, true},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(int(R.OS));
        int PrivilegeCalls = 0, Failures = 0;
        ExitFlags.clear();
        ExitResult = R.Exit;
        RestartCalls.OSVersion = [&] { return R.OS; };
        RestartCalls.EnableShutdownPrivilege = [&] {
            ++PrivilegeCalls;
            return R.Privilege;
        };
        Install()->OnFailedReboot = [&](TObject* Sender) {
            EXPECT_EQ(Sender, Install());
            ++Failures;
        };
        // Called directly, without a run, so only the choice by version and the failure path are
        // exercised. With OnFailedReboot set, a failure ends in the handler and not in a message
        // box.
        Install()->RebootWindows();
        EXPECT_EQ(PrivilegeCalls, R.PrivilegeCalls);
        EXPECT_EQ(ExitFlags.size(), R.ExitCalls);
        EXPECT_EQ(Failures, R.Fails ? 1 : 0);
    }
    // a Windows that refuses to tell its version is not restarted
    RestartCalls.OSVersion = []() -> TOSVerType { throw EAPIRoutines("no version"); };
    int Failures = 0;
    ExitFlags.clear();
    // A new handler is needed, as the one from the loop counts in a variable that ended with the
    // loop.
    Install()->OnFailedReboot = [&](TObject*) { ++Failures; };
    // The exception from the version query must not leave this call. It is turned into an ordinary
    // failure: one handler call and no request.
    Install()->RebootWindows();
    EXPECT_EQ(Failures, 1);
    EXPECT_TRUE(ExitFlags.empty());
    // the process of this session may take the shutdown privilege
    EXPECT_TRUE(SavedCalls.EnableShutdownPrivilege());
}

// A handler that takes the file out of the run stops its launch; a file
// whose program is missing shows whether a launch was tried.
TEST_F(RunTest, BeforeRunFileHandlerIsHeardBeforeTheLaunch) {
    enum TAct { aNothing, aClearInclude, aClearRunAfterInstall, aNoDefault };
    const struct { TAct Act; bool Tried; } Rows[] = {
        {aNothing, true}, {aClearInclude, false}, {aClearRunAfterInstall, false}, {aNoDefault, false}};
    // With the product missing, an attempted launch raises EProgramLauncherFailed and a prevented
    // one returns quietly. This tells the two apart without starting anything.
    for (const auto& R : Rows) {
        SCOPED_TRACE(int(R.Act));
        Renew();
        CommandLine = "setup.exe " + Source();
        LoadProject("", false);   // nothing is installed: the program to run is missing
        int Heard = 0;
        Install()->OnBeforeRunFile = [&](TCustomInstall*, TCustomInstallFile* File, bool& DefaultAction) {
            ++Heard;
            if (R.Act == aClearInclude) File->SetInclude(false);
            if (R.Act == aClearRunAfterInstall) File->SetRunAfterInstall(false);
            if (R.Act == aNoDefault) DefaultAction = false;
        };
        bool Raised = false;
        try {
            Install()->RunFilesAfterInstall();
        } catch (EProgramLauncherFailed&) {
            Raised = true;
        }
        // The handler is heard once in each row, also in those where it prevents the launch, so
        // the file's flags are looked at again after the handler returns.
        EXPECT_EQ(Heard, 1);
        EXPECT_EQ(Raised, R.Tried);
    }
}

namespace {

// A net location that serves "filelist.lst" from memory.
class TListLocation : public TNetInstallLocation {
    KIT_CLASS(TListLocation, TNetInstallLocation)
public:
    using TNetInstallLocation::TNetInstallLocation;
    // Stands in for a transfer: it notes the requested name and the local path and writes Content
    // to that path. The cursor is sampled here because it is changed only for the duration of the
    // transfer.
    void DownloadFile(const String& RemoteName, const String& LocalFileName) override {
        Requests.push_back(RemoteName);
        LocalName = LocalFileName;
        if (auto* Form = dynamic_cast<TControl*>(GetOwner())) CursorSeen = Form->GetCursor();
        Write(LocalFileName, Content);
    }
    // The location is created from the project text, so the test passes the content in and reads
    // the observations back through statics.
    static std::string Content;
    static std::vector<String> Requests;
    static String LocalName;
    static TCursor CursorSeen;
};
std::string TListLocation::Content;
std::vector<String> TListLocation::Requests;
String TListLocation::LocalName;
TCursor TListLocation::CursorSeen = crDefault;
KIT_REGISTER_CLASS(TListLocation) {}

std::string Int32(int32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); }

// Builds one record of 80 bytes: size at 0, date at 8, name from 16 to 55, version from 56 to 79.
// Bytes 4 to 7 stay zero. Longer texts are cut to their field and shorter ones are padded with
// zeros.
std::string ListRecord(int32_t Size, double Date, const std::string& Name, const std::string& Version) {
    std::string R(80, '\0');
    std::memcpy(&R[0], &Size, 4);
    std::memcpy(&R[8], &Date, 8);
    std::memcpy(&R[16], Name.data(), std::min<size_t>(Name.size(), 40));
    std::memcpy(&R[56], Version.data(), std::min<size_t>(Version.size(), 24));
    return R;
}

}  // namespace

TEST(FileList, RecordsAndShortLists) {
    // The second record fills both text fields to the last byte, leaving no terminator, so a
    // reader that looks for one would run on into the next field.
    const std::string Two = Int32(2) + ListRecord(11, 40000.5, "Alpha", "1.0") +
                            ListRecord(-1, 1.25, std::string(40, 'N'), std::string(24, 'v'));
    const std::vector<TFileListEntry> E = ParseFileList(reinterpret_cast<const uint8_t*>(Two.data()), Two.size());
    ASSERT_EQ(E.size(), 2u);
    EXPECT_EQ(E[0].Size, 11);
    EXPECT_EQ(E[0].Date, 40000.5);
    EXPECT_EQ(E[0].Name, "Alpha");
    EXPECT_EQ(E[0].Version, "1.0");
    EXPECT_EQ(E[1].Size, -1);
    EXPECT_EQ(E[1].Name, std::string(40, 'N'));      // no terminator: all 40
    EXPECT_EQ(E[1].Version, std::string(20, 'v'));   // at most 20
    // Two records need 4 + 2 * 80 = 164 bytes, so 163 are too few. The count 0x7fffffff times 80
    // does not fit in 32 bits, so a size check in that width would wrap round. Zero and negative
    // counts give an empty list, and bytes after the last record are ignored.
    const struct { std::string Data; bool Short; size_t Count; } Rows[] = {
        {"", true, 0},
        {"\x01\x00\x00", true, 0},
        {Int32(0), false, 0},
        {Int32(-3) + "x", false, 0},
        {Int32(3) + Two.substr(4), true, 0},
        {Two.substr(0, Two.size() - 1), true, 0},
        {Int32(0x7fffffff) + Two.substr(4), true, 0},
        {Two + "trailing", false, 2},
    };
    for (const auto& R : Rows) {
        const auto* P = reinterpret_cast<const uint8_t*>(R.Data.data());
        if (R.Short) {
            EXPECT_THROW(ParseFileList(P, R.Data.size()), EFileListTruncated) << R.Data.size();
        } else {
            EXPECT_EQ(ParseFileList(P, R.Data.size()).size(), R.Count) << R.Data.size();
        }
    }
}

TEST_F(RunTest, RemoteFileListGivesTheFilesTheirInformation) {
    CommandLine = "setup.exe " + Source();
    Load("    DistributeType = dtWeb\n    NetLocation = Web\n",
         "  object Web: TListLocation\n    LoginInformation.Hostname = 'www.example.test'\n  end\n"
         "  object Alpha: TInstallFile\n    Container = Install1\n    FileName = 'alpha.txt'\n  end\n"
         "  object Beta: TInstallFile\n    Container = Install1\n    FileName = 'beta.txt'\n  end\n");
    auto* Listener = New<TRunListener>(Form);
    Listener->SetContainer(Install());
    auto* Beta = dynamic_cast<TCustomInstallFile*>(Form->FindComponent("Beta"));
    // Remembered before any list is read, to show later that a file without a record keeps its
    // value.
    const int32_t BetaSize = Beta->GetSize();

    // a list shorter than its count: the run's message, no temporary file
    const struct { std::string Content; } Short[] = {
        {Int32(2) + ListRecord(5, 1.0, "ALPHA", "2.0")}, {Int32(0x7fffffff) + ListRecord(5, 1.0, "ALPHA", "2.0")},
        {"\x02"}, {""}};
    for (const auto& S : Short) {
        TListLocation::Content = S.Content;
        TListLocation::Requests.clear();
        Listener->Codes.clear();
        // LocalName is known only after the download has been made, so the message is fetched
        // first and compared afterwards.
        const String Message = MessageOf<IEInstall>([&] { Install()->ReadInfoFromArchive(); });
        EXPECT_EQ(Message, "Cannot read the remote list of files: " + TListLocation::LocalName);
        EXPECT_EQ(TListLocation::Requests, std::vector<String>{"filelist.lst"});
        EXPECT_FALSE(FileExists(TListLocation::LocalName));
        EXPECT_EQ(TListLocation::CursorSeen, crHourGlass);
        // The cursor is restored although the read ended in an exception.
        EXPECT_EQ(Form->GetCursor(), crDefault);
        // the status text was ended, and the information is not counted as read
        EXPECT_EQ(Listener->Codes,
                  (std::vector<int>{scBeforeReadArchiveInfo, scMessage, scMessageEnd}));
    }

    // ALPHA has to find the component Alpha, so case does not matter. The version has 23
    // characters, of which 20 are kept. A record such as Nobody, which matches no file, is passed
    // over without an error.
    TListLocation::Content = Int32(2) + ListRecord(5, 40000.25, "ALPHA", "12345678901234567890XYZ") +
                             ListRecord(9, 2.0, "Nobody", "1");
    TListLocation::Requests.clear();
    // This succeeds on the same install that has just failed four times, so a failed read does not
    // block a later one.
    Install()->ReadInfoFromArchive();
    auto* Alpha = dynamic_cast<TCustomInstallFile*>(Form->FindComponent("Alpha"));
    EXPECT_EQ(Alpha->GetSize(), 5);
    EXPECT_EQ(Alpha->GetDate(), 40000.25);
    EXPECT_EQ(Alpha->GetVersion(), "12345678901234567890");
    EXPECT_EQ(Beta->GetSize(), BetaSize);   // no record of its name
    EXPECT_FALSE(FileExists(TListLocation::LocalName));
    EXPECT_EQ(Listener->Codes.back(), scAfterReadArchiveInfo);
    // once per program
    Install()->ReadInfoFromArchive();
    // The second call after the success makes no further request: the count stays at 1 from the
    // download before it.
    EXPECT_EQ(TListLocation::Requests.size(), 1u);
}

namespace {

// An install whose program folder is a folder of the test: the loader's
// temporary copy, with the files the loader put beside it.
class TCopyInstall : public TInstall {
    KIT_CLASS(TCopyInstall, TInstall)
public:
    using TInstall::TInstall;
    // Points the removal at a folder made by the test. Without this override it would work on the
    // folder that the test program itself runs from.
    String GetProgramDir() const override { return CopyDir; }
    static String CopyDir;
};
String TCopyInstall::CopyDir;
KIT_REGISTER_CLASS(TCopyInstall) {}

}  // namespace

// Where Windows gives it, the short form of Path; for a path that is not
// there, the short form of its folder and its own name, in quotes when that
// name holds a blank.
String ShortFormOf(const String& Path) {
    const String Short = ShortPathOf(Path);
    if (!Short.empty()) return Short;
    const String Made = AddBackslash(ShortPathOf(ExtractFilePath(Path))) + ExtractFileName(Path);
    return Made.find(' ') == String::npos ? Made : "\"" + Made + "\"";
}

// The cleanup batch names every path by its short form, in which no blank
// splits the argument: the copy's folder with blanks in its path, beside
// folders named like the pieces, gives one argument per line that names
// the copy's folder and nothing else.
TEST_F(RunTest, CancelRemovesTheLoadersCopyWhenAskedTo) {
    const struct { const char* Folder; bool SubFolder; bool FolderGoes; } Rows[] = {
        {"Copy", false, true},
        {"Copy", true, false},
        {"My Temp\\Local Settings\\Copy 1", true, false},
        {"My Temp\\Local Settings\\Copy 1", false, true},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(String(R.Folder) + (R.SubFolder ? " with a subfolder" : ""));
        Renew();
        TCopyInstall::CopyDir = Base + "\\" + R.Folder;
        ForceDirectories(TCopyInstall::CopyDir);
        for (const char* Decoy : {"\\My", "\\My Temp\\Local"}) CreateDirectoryA((Base + Decoy).c_str(), nullptr);
        Write(TCopyInstall::CopyDir + "\\License.rtf", "{\\rtf1 licence}");
        Write(TCopyInstall::CopyDir + "\\setup.1", "archive");
        if (R.SubFolder) CreateDirectoryA((TCopyInstall::CopyDir + "\\Sub").c_str(), nullptr);
        CommandLine = "setup.exe " + Source() + " -c";
        ReadRootComponent(Form, "object EngineTestForm: TForm\n" + SpecifierObjects() +
                                    "  object Install1: TCopyInstall\n  end\nend\n");
        TInstall* I = Install();
        ASSERT_NE(I, nullptr);
        auto* L = New<TRunListener>(Form);
        L->SetContainer(I);
        L->React = [&](int Code) {
            if (Code == scBeforeInstall) CancelInsideAWindow(L);
        };
        Run();
        EXPECT_EQ(L->Ends(), (std::vector<int>{scBadInstall, scAfterBadInstall}));
        EXPECT_TRUE(OwnRecords().empty());
        EXPECT_FALSE(FileExists(TCopyInstall::CopyDir + "\\License.rtf"));
        EXPECT_FALSE(FileExists(TCopyInstall::CopyDir + "\\setup.1"));
        EXPECT_EQ(GetFileAttributesA(TCopyInstall::CopyDir.c_str()) == INVALID_FILE_ATTRIBUTES, R.FolderGoes);
        // the batch file that removes the rest when the program has ended;
        // the name reserved for it is not left behind
        ASSERT_TRUE(I->FCleanupBatchPending);
        const String Batch = I->FCleanupBatchFile;
        EXPECT_TRUE(SameText(ExtractFileExt(Batch), ".bat")) << Batch;
        EXPECT_FALSE(FileExists(ChangeFileExt(Batch, ".tmp")));
        const String Exe = ShortPathOf(Application->GetExeName()), Dir = ShortFormOf(TCopyInstall::CopyDir);
        const String BatchDir = ShortPathOf(ExtractFilePath(Batch));
        ASSERT_FALSE(Exe.empty());
        ASSERT_FALSE(BatchDir.empty());
        // the program is erased once it can be, after it has ended, and
        // only then its folder
        const std::string Expected = "SET HNWLTRY=\r\n:HNWLTRY\r\nERASE " + Exe + "\r\nIF NOT EXIST " + Exe +
                                     " GOTO HNWLDONE\r\nPING -n 2 127.0.0.1 >NUL\r\nSET HNWLTRY=%HNWLTRY%.\r\n"
                                     "IF NOT \"%HNWLTRY%\"==\"" + std::string(30, '.') + "\" GOTO HNWLTRY\r\n"
                                     ":HNWLDONE\r\nSET HNWLTRY=\r\nDELTREE /Y " + Dir + "\r\nRMDIR /S /Q " + Dir +
                                     "\r\nERASE " + AddBackslash(BatchDir) +
                                     ExtractFileName(ChangeFileExt(Batch, ".PIF")) + "\r\nERASE " +
                                     AddBackslash(BatchDir) + ExtractFileName(Batch) + "\r\n";
        EXPECT_EQ(Bytes(Batch), Expected);
        // the folder's argument is the copy's folder itself
        if (!R.FolderGoes) {
            EXPECT_EQ(Dir.find(' '), String::npos) << Dir;
            char Long[MAX_PATH] = "";
            GetLongPathNameA(Dir.c_str(), Long, MAX_PATH);
            EXPECT_TRUE(SameText(Long, TCopyInstall::CopyDir)) << Long;
        }
        // it would erase this test program: it is not started here
        I->FCleanupBatchPending = false;
        DeleteFileA(Batch.c_str());
        RemoveTree(Base + "\\Copy");
        RemoveTree(Base + "\\My Temp");
        RemoveTree(Base + "\\My");
        DropQuit();
    }
}

// A run that fails (a page's error, a damaged entry of the archive) shows
// its reason and removes the loader's copy as a cancelled one does, but
// keeps its record.
TEST_F(RunTest, AFailedRunRemovesTheLoadersCopyAndKeepsTheRecord) {
    enum TEnd { ePageError, eDamagedEntry };
    const struct {
        const char* Name;
        TEnd End;
        bool SubFolder, FolderGoes;
    } Rows[] = {
        {"a page's error", ePageError, false, true},
        {"a page's error, a folder in the copy's", ePageError, true, false},
        {"a damaged entry", eDamagedEntry, false, true},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Name);
        Renew();
        RemoveOwnRecords();
        RemoveTree(Base + "\\Dest");
        TCopyInstall::CopyDir = Base + "\\Copy";
        CreateDirectoryA(TCopyInstall::CopyDir.c_str(), nullptr);
        Write(TCopyInstall::CopyDir + "\\License.rtf", "{\\rtf1 licence}");
        Write(TCopyInstall::CopyDir + "\\setup.1", "archive");
        if (R.SubFolder) CreateDirectoryA((TCopyInstall::CopyDir + "\\Sub").c_str(), nullptr);
        CommandLine = "setup.exe " + Source() + " -c";
        std::vector<String> WantBoxes;
        if (R.End == eDamagedEntry) {
            // the stream's check value is wrong: the whole file is inflated
            // before the damage shows
            LoadProject("", true, "TCopyInstall");
            std::string Arc = Bytes(Base + "\\files.1");
            int32_t DataEnd = 0;
            std::memcpy(&DataEnd, Arc.data() + 5 + 20, 4);
            Arc[size_t(DataEnd)] ^= 0x5A;
            Write(Base + "\\files.1", Arc);
            const std::string Entry(Arc.data() + 5 + 25, size_t(uint8_t(Arc[5 + 24])));
            WantBoxes = {"The file " + Entry + " cannot be decompressed, because its data in the compressed file " +
                         Base + "\\files.1 is damaged. The setup's files are damaged; please copy or download the "
                         "setup again."};
        } else {
            ReadRootComponent(Form, "object EngineTestForm: TForm\n" + SpecifierObjects() +
                                        "  object Install1: TCopyInstall\n  end\nend\n");
            Listener = New<TRunListener>(Form);
            Listener->SetContainer(Install());
        }
        if (R.End == ePageError) WantBoxes = {"the page could not be shown"};
        TInstall* I = Install();
        ASSERT_NE(I, nullptr);
        Listener->React = [&](int Code) {
            if (Code != scBeforeInstall) return;
            if (R.End == ePageError) {
                try {
                    throw Exception("the page could not be shown");
                } catch (...) {
                    Application->HandleException(Listener);
                }
            }
        };
        std::vector<String> Boxes;
        {
            BoxAnswerer Answerer;
            Run();
            Boxes = Answerer.Texts();
        }
        EXPECT_EQ(Listener->Ends(), (std::vector<int>{scBadInstall, scAfterBadInstall}));
        EXPECT_EQ(Boxes, WantBoxes);
        EXPECT_EQ(OwnRecords().size(), 1u) << "the record goes after a failure";
        EXPECT_FALSE(FileExists(TCopyInstall::CopyDir + "\\License.rtf"));
        EXPECT_FALSE(FileExists(TCopyInstall::CopyDir + "\\setup.1"));
        EXPECT_EQ(GetFileAttributesA(TCopyInstall::CopyDir.c_str()) == INVALID_FILE_ATTRIBUTES, R.FolderGoes);
        if (R.End == eDamagedEntry) {
            // nothing of the damaged file, under its name or another
            WIN32_FIND_DATAA F;
            HANDLE H = FindFirstFileA((Base + "\\Dest\\*").c_str(), &F);
            for (bool More = H != INVALID_HANDLE_VALUE; More; More = FindNextFileA(H, &F))
                EXPECT_TRUE(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) << "left: " << F.cFileName;
            if (H != INVALID_HANDLE_VALUE) FindClose(H);
        }
        // the batch file that removes the rest when the program has ended
        ASSERT_TRUE(I->FCleanupBatchPending);
        const String Batch = I->FCleanupBatchFile;
        EXPECT_TRUE(FileExists(Batch)) << Batch;
        // it would erase this test program: it is not started here
        I->FCleanupBatchPending = false;
        DeleteFileA(Batch.c_str());
        RemoveTree(TCopyInstall::CopyDir);
        DropQuit();
    }
}
