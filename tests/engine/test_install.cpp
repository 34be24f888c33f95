// The install component: the command line, construction rules, the choice
// of road when its stored form has loaded, the activation hook, the setters
// and the stored settings.
#include <gtest/gtest.h>
#include <windows.h>
#include "Forms.h"
#include "StoredForm.h"
#include "cmp_TInstall.h"
#include "engine_test_support.h"
#include "exceptions_Harnwell.h"
#include "routines_crypto.h"

namespace {

using namespace enginetest;

// An install whose build road only notes which of the form's other
// components were still loading when it ran.
class TRoadProbeInstall : public TInstall {
    KIT_CLASS(TRoadProbeInstall, TInstall)
public:
    using TInstall::TInstall;
    // Names of the other components that still reported IsLoading() when the road ran. The test
    // expects this list to stay empty.
    std::vector<String> StillLoading;
    // Replaces the real build, so the -b switch can be tested without writing an install. It walks
    // all components of the form and leaves itself out, so only the others can end up in the list.
    void BuildFromBuildInf() override {
        for (int I = 0; I < GetOwner()->GetComponentCount(); ++I)
            if (GetOwner()->GetComponent(I) != this && GetOwner()->GetComponent(I)->IsLoading())
                StillLoading.push_back(GetOwner()->GetComponent(I)->GetName());
    }
};
// The form text of the test names this class as a word ("object Install1: TRoadProbeInstall"), so
// the class has to be registered before the form is read.
KIT_REGISTER_CLASS(TRoadProbeInstall) {}

// Kept as the complete text because the tests compare whole messages. The %s is filled in by
// Invalid().
const char* const SInvalid =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f (Transfer to floppies), "
    "-e (Called by self-extractor), -r (After reboot)";

// Replaces the one %s, two characters long, with the argument as it was given: "-q" yields
// "Invalid parameter <-q>. Valid ...", and an empty argument yields "<>". The pattern has to
// contain %s, since replace() throws for a position that was not found.
String Invalid(const String& Arg) {
    String S = SInvalid;
    S.replace(S.find("%s"), 2, Arg);
    return S;
}

// --- the command line ---------------------------------------------------------
TEST(InstallCommandLine, SplittingFollowsTheRunTimeRules) {
    // The program name, quoted or not, is never among the results. Quotes only switch blank
    // handling on and off inside an argument and are dropped: -s"C:\My Build"x stays one argument,
    // -sC:\My Buildx. A pair of quotes with nothing around it gives no argument at all, not an
    // empty one.
    const struct { const char* Line; std::vector<String> Args; } Table[] = {
        {"setup.exe", {}},
        {"\"C:\\My Dir\\setup.exe\" -b", {"-b"}},
        {"setup.exe   -d  \"-sC:\\My Build\"", {"-d", "-sC:\\My Build"}},
        {"setup.exe -s\"C:\\My Build\"x", {"-sC:\\My Buildx"}},
        {"setup.exe \"\" -r", {"-r"}},
        {"setup.exe \"\"\"\"-c", {"-c"}},
        {"setup.exe -e\"Set up.exe", {"-eSet up.exe"}},   // an open quote runs to the end
        {"setup.exe\t-b\t*TODISK", {"-b", "*TODISK"}},
        {"setup.exe back\\slash\\ \\\"", {"back\\slash\\", "\\"}},   // backslashes are plain characters
    };
    for (const auto& R : Table) EXPECT_EQ(SplitCommandLine(R.Line), R.Args) << R.Line;
}

TEST(InstallCommandLine, SwitchesAndValues) {
    // Switches is the complete expected set, while Values lists only the entries worth checking.
    // The row with -B and *F therefore says nothing about its values.
    const struct {
        std::vector<String> Args;
        TInstallSwitches Switches;
        std::vector<std::pair<TInstallSwitch, String>> Values;
    } Table[] = {
        {{}, {}, {}},
        {{"-b"}, {swBuild}, {{swBuild, ""}}},
        {{"-B", "*F"}, {swBuild, swFloppies}, {}},                              // either case, either prefix
        {{"*TODISK"}, {}, {}},                                                  // another letter after * is ignored
        {{"*FOO", "*bar", "*Restart", "*debug", "*cx", "*n1"}, {}, {}},         // and a word after *
        {{"*FOO", "-FOO"}, {swFloppies}, {{swFloppies, "OO"}}},                  // but not after -
        {{"*eSetup.exe", "*sC:\\Dist", "*f", "*b"}, {swBuild, swFloppies, swSelfExtract, swSourceDir},
         {{swSelfExtract, "Setup.exe"}, {swSourceDir, "C:\\Dist"}}},
        {{"-eSetup.exe", "-sC:\\Dist"}, {swSelfExtract, swSourceDir}, {{swSelfExtract, "Setup.exe"}, {swSourceDir, "C:\\Dist"}}},
        {{"-sC:\\One", "-SC:\\Two"}, {swSourceDir}, {{swSourceDir, "C:\\Two"}}},  // the later one wins
        {{"-s"}, {swSourceDir}, {{swSourceDir, ""}}},
        {{"-d", "-r", "-c", "-n", "-cextra"}, {swDebug, swAfterReboot, swCleanup, swDiscardUnfinished}, {{swCleanup, "extra"}}},
        {{"*s  blanks "}, {swSourceDir}, {{swSourceDir, "  blanks "}}},
    };
    for (const auto& R : Table) {
        TInstallSwitches S;
        TParameterContentArray V;
        // Dirties the array before the call. A parser that only stored the values it found would
        // leave this text standing.
        V[3] = "left over";
        ParseInstallArguments(R.Args, S, V);
        // Comparing the bits of the whole set also catches a switch that was set without being
        // asked for.
        EXPECT_EQ(S.Bits(), R.Switches.Bits()) << R.Args.size();
        for (const auto& [Sw, Val] : R.Values) EXPECT_EQ(V[Sw], Val) << GetEnumName(Sw);
        // Rows with the e switch are left out here because they carry a value of their own, which
        // the loop over Values has compared.
        if (!R.Switches.Contains(swSelfExtract)) {
            EXPECT_EQ(V[swSelfExtract], "");   // values are cleared first
        }
    }
}

TEST(InstallCommandLine, MalformedArgumentsAreRefused) {
    // Covers an unknown letter, a prefix alone, a missing or foreign prefix and an empty argument.
    // "-TODISK" belongs here although "*TODISK" is accepted and ignored: the leniency towards
    // words holds for the asterisk only.
    for (const String Arg : {"-x", "-", "*", "b", "/b", "x-b", "-1", "-TODISK", ""}) {
        TInstallSwitches S;
        TParameterContentArray V;
        // A valid -b goes first, so the message has to name the argument that is at fault and not
        // just the first one.
        EXPECT_EQ(MessageOf<IException>([&] { ParseInstallArguments({"-b", Arg}, S, V); }), Invalid(Arg)) << Arg;
    }
}

// A run that asks for the build, whatever else its command line holds.
TEST(InstallCommandLine, AskingForTheBuild) {
    // AsksForBuild answers without throwing, also for arguments that ParseInstallArguments
    // refuses: "-b" beside "-x" gives true, "-x" beside "*TODISK" gives false. In "-sC:\b" the b
    // is part of the value of s and does not count.
    const struct { std::vector<String> Args; bool Build; } Table[] = {
        {{}, false},
        {{"-b"}, true},
        {{"*B"}, true},
        {{"-f", "-b"}, true},
        {{"-b", "-x"}, true},      // malformed beside it: still a build that fails
        {{"*build"}, false},       // a word after *
        {{"-sC:\\b"}, false},
        {{"-x", "*TODISK"}, false},
    };
    for (const auto& R : Table) EXPECT_EQ(AsksForBuild(R.Args), R.Build) << R.Args.size();
}

// --- the component on a form ----------------------------------------------------
struct InstallFixture : ::testing::Test {
    // Drops a quit message left over from an earlier test, which QuitPending() would otherwise
    // report here. The command line source reads the member each time it is called, so a test may
    // change CommandLine at any point before it loads the form.
    void SetUp() override {
        DropQuit();
        Form = New<TForm>(Application);
        Form->SetName("InstallTestForm");
        CommandLine = "setup.exe";
        InstallCommandLineSource = [this] { return CommandLine; };
    }
    // Freeing the form also frees the components it owns, the install among them, which is why
    // CurrentInstall has to be null at the end of every test.
    void TearDown() override {
        if (Form) Form->Free();
        // The function set in SetUp holds a pointer to this fixture and must not outlive it.
        InstallCommandLineSource = [] { return String(GetCommandLineA()); };
        DropQuit();
        EXPECT_EQ(CurrentInstall, nullptr);
    }
    // Loads a form holding the specifiers and an install with Settings.
    void Load(const String& Settings = "") {
        // Settings is pasted unchanged between the object's first line and its "end", so each
        // setting has to bring its own line break. The specifiers stand ahead of the install,
        // whose settings refer to them by name, as in DestDirType = psProgramFiles.
        ReadRootComponent(Form, "object InstallTestForm: TForm\n" + SpecifierObjects() +
                                    "  object Install1: TInstall\n" + Settings + "  end\nend\n");
    }
    // Gives null when no component has that name, as after a failed load, and also when the
    // component is not a TInstall.
    TInstall* Install() { return dynamic_cast<TInstall*>(Form->FindComponent("Install1")); }
    // TearDown frees whatever this points to, so a test that frees the form itself has to put a
    // new one here.
    TForm* Form = nullptr;
    String CommandLine;
};

TEST_F(InstallFixture, ConstructionRules) {
    EXPECT_EQ(MessageOf<IEInstall>([] { New<TInstall>(nullptr); }),
              "The owner of the TInstall component must be of class TCustomForm or TForm");
    // An owner that exists but is no form is refused with the same message as a null owner.
    TObjectPtr<TComponent> Plain(New<TComponent>(nullptr));
    EXPECT_EQ(MessageOf<IEInstall>([&] { New<TInstall>(Plain.get()); }),
              "The owner of the TInstall component must be of class TCustomForm or TForm");
    // A constructor that throws must not leave the global pointer set, or the next install would
    // be refused as a second one.
    EXPECT_EQ(CurrentInstall, nullptr);

    TInstall* First = New<TInstall>(Form);
    EXPECT_EQ(CurrentInstall, First);
    EXPECT_EQ(MessageOf<IEInstall>([&] { New<TInstall>(Form); }),
              "The TInstall component does not currently support the use of 2 TInstall components in the same project");
    // The refused second install must neither replace nor clear the registration of the first.
    EXPECT_EQ(CurrentInstall, First);
    EXPECT_TRUE(static_cast<bool>(Application->OnException));
    First->Free();
    EXPECT_EQ(CurrentInstall, nullptr);
    EXPECT_FALSE(static_cast<bool>(Application->OnException));   // no handler of a freed component stays behind
}

TEST_F(InstallFixture, InitialValues) {
    // Made directly and not read from a form, so the values below are what the constructor sets.
    TInstall* I = New<TInstall>(Form);
    EXPECT_TRUE(I->GetAutoMaximizeWindow());
    EXPECT_FALSE(I->GetHideMainForm());
    EXPECT_EQ(I->GetDestDir(), "\\MyApplication");
    // Specifiers are compared by identity: the property has to point at the very object in the
    // standard list.
    EXPECT_EQ(I->GetDestDirType(), StandardPathSpecList->FindByClass<TpsProgramFiles>());
    EXPECT_EQ(I->GetArchiveFileType(), StandardPathSpecList->FindByClass<TpsMainArchiveFile>());
    EXPECT_EQ(I->GetArchiveFile(), "");
    EXPECT_EQ(I->GetDescription(), "TInstall component");
    EXPECT_EQ(I->GetDistributeType(), dtTraditional);
    EXPECT_EQ(I->GetInstallTypes().Bits(), TInstallTypeSet{itFull}.Bits());
    EXPECT_EQ(I->GetNetLocation(), nullptr);
    EXPECT_FALSE(I->GetNoUninstall());
    EXPECT_EQ(I->GetPresetupFiles()->GetCount(), 0);
    EXPECT_FALSE(I->GetReboot());
    EXPECT_TRUE(I->GetRunAutomatic());
    EXPECT_TRUE(I->GetUseLoadingProgram());
    EXPECT_FALSE(I->NeedsContainerSpecifier());
    EXPECT_EQ(I->RegisteredType(), 1000);
    EXPECT_EQ(I->GetInformation()->CompanyName, "My Company");
    EXPECT_EQ(I->GetInformation()->ProductName, "My product");
    EXPECT_EQ(I->GetInformation()->Version, "1.0");
    EXPECT_EQ(I->GetProductName(), "My product");
    EXPECT_EQ(I->GetBuildInfo()->BuildDirectory, "c:\\build");
    EXPECT_EQ(I->GetBuildInfo()->OCXName, "hwsetup");
    EXPECT_TRUE(I->GetBuildInfo()->AddUninstallOnCreate);
    EXPECT_EQ(I->GetBuildInfo()->GetHnwlVersion(), "5.20.00");
    EXPECT_EQ(I->GetPasswordInfo()->GetPassword(), "");   // never assigned: not the digest of ""
    EXPECT_EQ(I->GetPasswordInfo()->GetPasswordTries(), 3);
    EXPECT_EQ(I->GetRegistrationInformation()->RegOwner, "");
    EXPECT_EQ(I->GetWin2KExtendedInformation()->DisplayIcon, nullptr);
    // the specifiers were made on the form before the install
    EXPECT_LT(StandardPathSpecList->FindByClass<TpsProgramFiles>()->GetComponentIndex(), I->GetComponentIndex());
}

TEST_F(InstallFixture, RoadsByTheFirstSwitchThatApplies) {
    // A null Error stands for the message about the malformed -q. Under -d, a missing s, an s
    // without a value and an s holding only blanks all count as no build directory.
    const struct { const char* Line; const char* Error; } Table[] = {
        {"setup.exe -R", "Cannot complete the installation after the restart: no record of this setup program was "
                         "found in the registry"},
        {"setup.exe -d", "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
                         "\"-sC:\\My Build\""},
        {"setup.exe -d -s", "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
                            "\"-sC:\\My Build\""},
        {"setup.exe -d \"-s   \"", "You forgot to pass in the build directory. In Run | Parameters, follow this "
                                   "format: -d \"-sC:\\My Build\""},
        {"setup.exe -b -q", nullptr},   // a malformed argument fails before any road
    };
    for (const auto& R : Table) {
        CommandLine = R.Line;
        const String Expected = R.Error ? String(R.Error) : Invalid("-q");
        // All rows read into the same form, which works only because a failed read takes its
        // install away again.
        EXPECT_EQ(MessageOf<IException>([&] { Load(); }), Expected) << R.Line;
        // the failed read leaves no install behind
        EXPECT_EQ(Install(), nullptr) << R.Line;
        // An install left registered here would make the next row fail with the message about two
        // components instead of its own.
        EXPECT_EQ(CurrentInstall, nullptr) << R.Line;
    }
}

TEST_F(InstallFixture, NormalRoadHooksTheActivation) {
    int Calls = 0;
    TObject* SeenSender = nullptr;
    // Has to be set before the load, because that is when the install puts its hook in place of
    // the handler it finds.
    Form->OnActivate = [&](TObject* Sender) { ++Calls; SeenSender = Sender; };
    // Mixes an ignored word with two source folders. The later one wins despite its capital S, and
    // its closing backslash is kept.
    CommandLine = "setup.exe *TODISK \"-sC:\\First\" -SC:\\Dist\\ -n";
    Load("    HideMainForm = True\n");
    TInstall* I = Install();
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->GetSourceDir(), "C:\\Dist\\");
    EXPECT_EQ(I->GetMainForm(), Form);
    // Twice the size puts the whole window off the screen: a form 300 wide would start at -600 and
    // end at -300.
    EXPECT_EQ(Form->GetLeft(), -2 * Form->GetWidth());
    EXPECT_EQ(Form->GetTop(), -2 * Form->GetHeight());
    EXPECT_EQ(InstallRegKey, "");
    // the first activation calls the project's handler, then starts the run,
    // which has nothing to install and ends as a success
    ASSERT_TRUE(static_cast<bool>(Form->OnActivate));
    int Successes = 0;
    // Set after the load and before the activation, since the run happens inside the OnActivate
    // call below.
    I->OnAfterNotifyGoodInstall = [&](TObject*) { ++Successes; };
    EXPECT_NO_THROW(Form->OnActivate(Form));
    EXPECT_EQ(Successes, 1);
    EXPECT_TRUE(QuitPending());
    DropQuit();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(SeenSender, Form);
    EXPECT_TRUE(I->FStarted);
    // the project's handler is back in place; the hook never starts a second run
    Form->OnActivate(Form);
    EXPECT_EQ(Calls, 2);
    // Called directly, because the form no longer points at the hook. With FStarted set it neither
    // calls the project's handler nor starts a run, so Calls stays at 2.
    I->FormActivateHook(Form);
    EXPECT_EQ(Calls, 2);
    // The first activation maximizes the window, although HideMainForm had moved it off the screen
    // at load.
    EXPECT_EQ(Form->GetWindowState(), wsMaximized);
}

TEST_F(InstallFixture, ClosingHandlerStopsTheRun) {
    Form->OnActivate = [](TObject*) { Application->Terminate(); };
    Load();
    EXPECT_NO_THROW(Form->OnActivate(Form));   // no run is started
    // The activation is used up even though the handler ended the program before a run could
    // begin.
    EXPECT_TRUE(Install()->FStarted);
    EXPECT_TRUE(QuitPending());
}

TEST_F(InstallFixture, RoadsInsideTheLoadSeeTheWholeProjectLoaded) {
    CommandLine = "setup.exe -b";
    // Bin and Prog stand after the install and name it, directly or through Bin, as their
    // container. The install is thus read before them, and a road taken too early could meet them
    // half loaded.
    ReadRootComponent(Form, "object InstallTestForm: TForm\n" + SpecifierObjects() +
                                "  object Install1: TRoadProbeInstall\n  end\n"
                                "  object Bin: TInstallDirectory\n    Container = Install1\n"
                                "    DestDirType = psContainerDestDir\n  end\n"
                                "  object Prog: TInstallFile\n    Container = Bin\n    FileName = 'prog.exe'\n"
                                "    DestDirType = psContainerDestDir\n  end\n"
                                "end\n");
    auto* I = dynamic_cast<TRoadProbeInstall*>(Form->FindComponent("Install1"));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->StillLoading, std::vector<String>{});
    DropQuit();
}

TEST_F(InstallFixture, ActivationWhileTheProjectHandlerRunsIsNoFirstActivation) {
    int Calls = 0;
    // The handler's own box going away activates the form again, inside the handler.
    Form->OnActivate = [&](TObject*) {
        // Only the first call activates again, which keeps the recursion finite. At that moment
        // Form->OnActivate must still be the hook: were the project's handler already back, the
        // nested call would raise Calls to 2.
        if (++Calls == 1) Form->OnActivate(Form);
        // Ends the program, so that no run follows and the test stays limited to the nested
        // activation.
        Application->Terminate();
    };
    Load();
    EXPECT_NO_THROW(Form->OnActivate(Form));
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(Install()->FStarted);
}

TEST_F(InstallFixture, WithoutRunAutomaticTheHookStaysAndRunsNothing) {
    // AutoMaximizeWindow is on by default and has to be switched off for the window to stay
    // normal.
    Load("    RunAutomatic = False\n    AutoMaximizeWindow = False\n");
    EXPECT_NO_THROW(Form->OnActivate(Form));
    EXPECT_EQ(Form->GetWindowState(), wsNormal);
    EXPECT_NE(Form->GetLeft(), -2 * Form->GetWidth());   // not hidden: HideMainForm is off
    // a form that outlives the install keeps no handler of it
    Install()->Free();
    EXPECT_FALSE(static_cast<bool>(Form->OnActivate));
}

TEST_F(InstallFixture, SourceFolderDefaultsToTheProgramFolder) {
    Load();
    char Exe[MAX_PATH];
    GetModuleFileNameA(nullptr, Exe, sizeof(Exe));
    String Dir = Exe;
    // Cuts at the last backslash and drops it too: "C:\Test\engine.exe" becomes "C:\Test". The
    // archive path checked below therefore adds its own backslash.
    Dir.erase(Dir.rfind('\\'));
    EXPECT_EQ(Install()->GetProgramDir(), Dir);
    EXPECT_EQ(Install()->GetSourceDir(), Dir);
    EXPECT_EQ(StandardPathSpecList->FindByClass<TpsMainArchiveFile>()->GetPath(Install()), Dir + "\\files.1");
    EXPECT_EQ(TCustomInstall::GetModulePath(), String(Exe));
}

TEST_F(InstallFixture, CurrentInstallTypeFromInstallTypes) {
    // itDefault goes before itCompact, and itCompact before itFull. A set with none of these, such
    // as [itCustom] or the empty one, still gives itFull, even though itFull is not in it.
    const struct { const char* Types; TInstallType Current; } Table[] = {
        {"[itFull]", itFull}, {"[itFull, itCompact]", itCompact}, {"[itCompact, itDefault]", itDefault},
        {"[itCustom]", itFull}, {"[]", itFull}};
    for (const auto& R : Table) {
        Load(String("    InstallTypes = ") + R.Types + "\n");
        EXPECT_EQ(Install()->GetCurrentInstallType(), R.Current) << R.Types;
        // Only one install may exist at a time, so each row needs the previous form gone before it
        // loads.
        Form->Free();
        Form = New<TForm>(Application);
        Form->SetName("InstallTestForm");
    }
}

TEST_F(InstallFixture, StoredSettingsAndThePasswordDigest) {
    const String Digest = PasswordDigest("secret");
    Load("    DestDir = '\\Tovak\\Quillon 5\\'\n"
         "    DestDirType = psProgramFiles\n"
         "    UseLoadingProgram = True\n"
         "    BuildInfo.BuildDirectory = 'z:\\admin\\quillon\\build'\n"
         "    BuildInfo.SignCode = False\n"
         "    Information.CompanyName = 'Tovak Software'\n"
         "    Information.ProductName = 'Tovak Quillon for NetWare 5.0'\n"
         "    Information.Version = '5.00'\n"
         "    win2KExtendedInformation.ProductID = 'Tovak Quillon  5'\n"
         "    PasswordInfo.Password = '" + Digest + "'\n"
         "    PasswordInfo.PasswordTries = 0\n"
         "    PresetupFiles.Strings = (\n      'Z:\\ADMIN\\quillon\\install\\data\\LICENSE.rtf'\n      '  ')\n");
    TInstall* I = Install();
    EXPECT_EQ(I->GetDestDir(), "\\Tovak\\Quillon 5\\");
    EXPECT_EQ(I->GetInformation()->ProductName, "Tovak Quillon for NetWare 5.0");
    EXPECT_EQ(I->GetProductName(), "Tovak Quillon for NetWare 5.0");
    EXPECT_EQ(I->GetBuildInfo()->BuildDirectory, "z:\\admin\\quillon\\build");
    EXPECT_EQ(I->GetWin2KExtendedInformation()->ProductID, "Tovak Quillon  5");
    // The second stored line holds only blanks and is dropped.
    EXPECT_EQ(I->GetPresetupFiles()->GetCount(), 1);
    // the stored digest is kept as stored, not hashed a second time
    EXPECT_EQ(I->GetPasswordInfo()->GetPassword(), Digest);
    // The stored 0 is raised to 1, the smallest number of tries, while loading as well.
    EXPECT_EQ(I->GetPasswordInfo()->GetPasswordTries(), 1);
    // after loading, every text is hashed, also one that looks like a digest
    I->GetPasswordInfo()->SetPassword(Digest);
    EXPECT_EQ(I->GetPasswordInfo()->GetPassword(), PasswordDigest(Digest));
    I->GetPasswordInfo()->SetPassword("");
    // An empty password that was assigned has a digest, unlike one never assigned, which stays an
    // empty text (see InitialValues).
    EXPECT_EQ(I->GetPasswordInfo()->GetPassword(), PasswordDigest(""));
    // The destination is the specifier's path followed by DestDir without its closing backslash.
    EXPECT_EQ(I->GetDestination(), StandardPathSpecList->FindByClass<TpsProgramFiles>()->GetPath(I) +
                                       "\\Tovak\\Quillon 5");
}

TEST_F(InstallFixture, PasswordTextStoredInTheFormIsHashed) {
    // A stored text that is not in digest form is hashed while loading too.
    Load("    PasswordInfo.Password = 'plain'\n");
    EXPECT_EQ(Install()->GetPasswordInfo()->GetPassword(), PasswordDigest("plain"));
}

TEST_F(InstallFixture, Setters) {
    TInstall* I = New<TInstall>(Form);
    // Hiding and maximizing exclude each other: switching one on switches the other off.
    I->SetHideMainForm(true);
    EXPECT_FALSE(I->GetAutoMaximizeWindow());
    I->SetAutoMaximizeWindow(true);
    EXPECT_FALSE(I->GetHideMainForm());
    // Switching one off does not bring the other back, so both can be off together.
    I->SetAutoMaximizeWindow(false);
    EXPECT_FALSE(I->GetHideMainForm());

    const struct { int Value, Stored; } Tries[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
    for (const auto& T : Tries) {
        I->GetPasswordInfo()->SetPasswordTries(T.Value);
        EXPECT_EQ(I->GetPasswordInfo()->GetPasswordTries(), T.Stored) << T.Value;
    }

    EXPECT_EQ(MessageOf<IEInstall>([&] { I->SetDistributeType(dtWeb); }), "DistributeType can only be set at design-time");
    // Refused even though dtTraditional is already the current value. Reading a stored form can
    // still set the property, as NetLocationThatGoesResetsTheDistribution does.
    EXPECT_EQ(MessageOf<IEInstall>([&] { I->SetDistributeType(dtTraditional); }),
              "DistributeType can only be set at design-time");

    TObjectPtr<TStringList> Files(New<TStringList>());
    // The empty line, the one with blanks and the one with a tab are all left out; the two names
    // keep their order.
    Files->SetText("a.txt\r\n\r\n   \r\nb.txt\r\n\t\r\n");
    I->SetPresetupFiles(Files.get());
    EXPECT_EQ(I->GetPresetupFiles()->GetText(), "a.txt\r\nb.txt\r\n");

    // Both properties get other values first, so that the reset done by SetUseLoadingProgram(true)
    // can be seen.
    I->SetArchiveFileType(StandardPathSpecList->FindByClass<TpsInstallSource>());
    I->SetArchiveFile("other.1");
    I->SetUseLoadingProgram(true);
    EXPECT_EQ(I->GetArchiveFileType(), StandardPathSpecList->FindByClass<TpsMainArchiveFile>());
    EXPECT_EQ(I->GetArchiveFile(), "");

    bool QuitOut = false;
    // Q serves both ways: the handler finds True in it, and the False it leaves there becomes the
    // result of QueryUserAbort.
    I->OnUserAbort = [&](TCustomInstall* Sender, bool& Q) { QuitOut = Q; Q = false; };
    EXPECT_FALSE(I->QueryUserAbort());
    EXPECT_TRUE(QuitOut);   // QuitOut starts True
    // A handler that sets Q to False prevents the shutdown. This case comes before the one without
    // a handler, because a quit message, once posted, would still be pending and spoil the check.
    I->OnBeforeShutdown = [](TCustomInstall*, bool& Q) { Q = false; };
    I->Shutdown();
    EXPECT_FALSE(QuitPending());
    I->OnBeforeShutdown = nullptr;
    I->Shutdown();
    EXPECT_TRUE(QuitPending());
}

TEST_F(InstallFixture, SwitchesReachTheSpecifiers) {
    CommandLine = "setup.exe -sC:\\Dist -eSetup.exe";
    Load();
    TpsMainArchiveFile* Main = StandardPathSpecList->FindByClass<TpsMainArchiveFile>();
    // The s folder and the e name are joined with one backslash. Without these switches the same
    // specifier gives files.1 in the program's folder.
    EXPECT_EQ(Main->GetPath(Install()), "C:\\Dist\\Setup.exe");
    EXPECT_EQ(StandardPathSpecList->FindByClass<TpsInstallSource>()->GetPath(Install()), "C:\\Dist");
}

}  // namespace

namespace {

// An install object of a registered type of its own, for the passes.
class TPassObject : public TInstallObject {
public:
    TPassObject(TComponent* AOwner, int AType) : TInstallObject(AOwner), Type(AType) {}
    // InstallObjectsOfOrder picks its objects by this number.
    int RegisteredType() override { return Type; }
    // Records the code, and the message only when PO carries one; a notification without text
    // appears as "Listener -973".
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override {
        String Text = GetName() + " " + std::to_string(Code);
        if (auto* M = dynamic_cast<TMessageParameter*>(PO)) Text += " " + M->Message;
        Seen.push_back(Text);
    }
    void InstallObjects() override { Seen.push_back(GetName() + " processed"); }
    int Type;
    // Shared by all objects of the class, so that one list shows the order of events across them.
    static std::vector<String> Seen;
};
std::vector<String> TPassObject::Seen;

TEST_F(InstallFixture, PassesPostTheirTextOncePerPassThatFindsObjects) {
    Load();
    TInstall* I = Install();
    auto* Listener = New<TPassObject>(Form, 9000);
    Listener->SetName("Listener");
    // Of the three objects only Listener is put into the install, and only Listener receives the
    // notifications. A and B have no container and are processed all the same, since they belong
    // to the same form.
    Listener->SetContainer(I);
    auto* A = New<TPassObject>(Form, 7000);
    A->SetName("A");
    auto* B = New<TPassObject>(Form, 7000);
    B->SetName("B");
    // Anything noted while the objects were being set up must not count.
    TPassObject::Seen.clear();
    I->InstallObjectsOfOrder(7000, "Installing shell links...");
    I->InstallObjectsOfOrder(8000, "Installing shell links...");   // finds nothing: posts nothing
    I->InstallObjectsOfOrder(9000, "   ");                         // a blank text is not posted
    // The pass of 7000 gives the first four entries: the text under -974, A and B in the order
    // they were made, then -973 to close. The pass of 9000 adds only the last one, since with a
    // blank text the closing -973 is left out too.
    const std::vector<String> Expected = {"Listener -974 Installing shell links...", "A processed", "B processed",
                                          "Listener -973", "Listener processed"};
    EXPECT_EQ(TPassObject::Seen, Expected);
}

TEST_F(InstallFixture, UserAbortDuringARunEndsItAsAFailedInstall) {
    Load();
    TInstall* I = Install();
    std::vector<String> Events;
    I->OnBeforeNotifyBadInstall = [&](TObject*) { Events.push_back("before bad"); };
    I->OnAfterNotifyBadInstall = [&](TObject*) { Events.push_back("after bad"); };
    // Set by hand to put the install in the middle of a run without starting one.
    I->FRunning = true;
    EAIUserAbort Abort;
    ASSERT_TRUE(static_cast<bool>(Application->OnException));
    // Calls the handler that the install's constructor set on the application, in the way an
    // exception escaping from a run would reach it.
    Application->OnException(I, Abort);
    EXPECT_FALSE(I->GetRunning());
    EXPECT_FALSE(IsInstallRunning());
    EXPECT_TRUE(I->FAborted);
    EXPECT_EQ(Events, (std::vector<String>{"before bad", "after bad"}));
    // without c nothing is cleaned up; without a record none is removed
    EXPECT_TRUE(QuitPending());
}

}  // namespace

namespace {

// GetTempPathA returns the folder with a closing backslash, so the name can follow directly and an
// empty name gives the folder itself.
String TempPath(const char* Name) {
    char Dir[MAX_PATH];
    GetTempPathA(sizeof(Dir), Dir);
    return String(Dir) + Name;
}

// The batch file runs wherever the temporary folder is, also in a folder
// whose path the command processor would read otherwise: "&" ends a
// command, "%OS%" names a variable, and so on.
TEST_F(InstallFixture, DestructorStartsThePendingCleanupBatch) {
    const String Marker = TempPath("engine_test_install_cleanup.txt");
    const String Root = TempPath("engine_test_install_cleanup");
    for (const char* Folder : {"", "\\Rel Test\\R&D (1) 100%OS%, a;b ^!"}) {
        SCOPED_TRACE(Folder);
        ForceDirectories(Root + Folder);
        const String Batch = Root + Folder + "\\cleanup.bat";
        // A marker left by an earlier round would pass for the work of this batch file.
        DeleteFileA(Marker.c_str());
        FILE* F = fopen(Batch.c_str(), "w");
        ASSERT_NE(F, nullptr);
        fprintf(F, "echo done > \"%s\"\r\n", Marker.c_str());
        fclose(F);
        TInstall* I = New<TInstall>(Form);
        I->FCleanupBatchFile = Batch;
        // The destructor looks at this flag; both fields are set by hand here in place of a
        // finished install.
        I->FCleanupBatchPending = true;
        I->Free();
        bool Seen = false;
        // The batch file runs in a process of its own, so its marker is polled for, at most 100
        // times 50 ms, or five seconds.
        for (int N = 0; N < 100 && !Seen; ++N) {
            Sleep(50);
            Seen = GetFileAttributesA(Marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        EXPECT_TRUE(Seen);
        // The marker can appear while the batch file is still open in the command processor; the
        // pause lets it end before the file is deleted.
        Sleep(200);
        DeleteFileA(Marker.c_str());
        DeleteFileA(Batch.c_str());
    }
    // Windows does not remove a folder that is the current directory of a process, so this one
    // steps out of Root first.
    SetCurrentDir(TempPath(""));
    RemoveTree(Root);
    // a batch file that cannot be started does not stop the destruction
    TInstall* I = New<TInstall>(Form);
    I->FCleanupBatchFile = TempPath("engine_test_install_missing.bat");
    I->FCleanupBatchPending = true;
    EXPECT_NO_THROW(I->Free());
    // The destruction has to get as far as clearing the global pointer, or no further install
    // could be made.
    EXPECT_EQ(CurrentInstall, nullptr);
}

TEST_F(InstallFixture, NetLocationThatGoesResetsTheDistribution) {
    Load("    DistributeType = dtWeb\n    NetLocation = psWindow\n");
    TInstall* I = Install();
    EXPECT_EQ(I->GetDistributeType(), dtWeb);
    EXPECT_EQ(GetDistributeType(), dtWeb);
    EXPECT_EQ(I->GetNetLocation(), Form->FindComponent("psWindow"));
    // Frees a component the install still refers to. The install must let go of the pointer, and
    // dtWeb falls back to dtTraditional along with it.
    Form->FindComponent("psWindow")->Free();
    EXPECT_EQ(I->GetNetLocation(), nullptr);
    EXPECT_EQ(I->GetDistributeType(), dtTraditional);
}

TEST_F(InstallFixture, RecordedLocalArchiveIsTakenAtLoad) {
    // Without a per-setup record the "LocalFile" value lies in a key named
    // after the component directly under HKEY_LOCAL_MACHINE.
    const String Archive = TempPath("engine_test_install_local.1");
    FILE* F = fopen(Archive.c_str(), "w");
    ASSERT_NE(F, nullptr);
    fclose(F);
    HKEY Key;
    // The key has the same name as the component in the form text below and must exist before the
    // form is read, since the value is picked up during the load.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "EngineTestInstallLocal", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &Key, nullptr),
              ERROR_SUCCESS);
    // The length of a REG_SZ value includes the closing null character, hence the 1 added.
    RegSetValueExA(Key, "LocalFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(Archive.c_str()),
                   DWORD(Archive.size() + 1));
    RegCloseKey(Key);
    // Load() always names its component Install1, so the form text is written out here to give it
    // the name of the key.
    ReadRootComponent(Form, "object InstallTestForm: TForm\n" + SpecifierObjects() +
                                "  object EngineTestInstallLocal: TInstall\n  end\nend\n");
    auto* I = dynamic_cast<TInstall*>(Form->FindComponent("EngineTestInstallLocal"));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->FLocalArchivePath, Archive);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "EngineTestInstallLocal");
    DeleteFileA(Archive.c_str());
}

}  // namespace
