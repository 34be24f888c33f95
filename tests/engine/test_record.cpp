// The per-setup record, the unfinished business, the RunOnce value and the
// completion after a restart, against Wine's registry and files.
#include <cmath>
#include <fstream>
#include "Registry.h"
#include "cmp_TTranslator.h"
#include "engine_test_support.h"
#include "routines_API.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

using namespace enginetest;

namespace {

// The parent of the records, which are numbered keys such as Install0 and Install1. The fixture
// deletes this whole tree before and after each test.
const String SRoot = "\\SOFTWARE\\OBX\\Install";
// Compared character by character with the message of the exception, so it must change together
// with the engine's text.
const char* const SNoRecord = "The TInstall could not either write or read unfinished business from the registry";
const String SRunOnce = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The size and last-write date of this program, as the record keeps them.
void ProgramIdentity(int32_t& Size, double& Date) {
    // The results go out through references because ASSERT_TRUE can be used only in a function
    // that returns void.
    WIN32_FILE_ATTRIBUTE_DATA A;
    ASSERT_TRUE(GetFileAttributesExA(Application->GetExeName().c_str(), GetFileExInfoStandard, &A));
    Size = int32_t(A.nFileSizeLow);
    FILETIME L;
    WORD D, T;
    // The order matters: the file time is in UTC and is turned into local time before it is packed
    // as a DOS date. That form counts in steps of two seconds, so the date kept is coarser than
    // the file's own.
    FileTimeToLocalFileTime(&A.ftLastWriteTime, &L);
    FileTimeToDosDateTime(&L, &D, &T);
    // The date goes into the high word and the time into the low word, the form that
    // FileDateToDateTime takes. D = 0x5A6F and T = 0x63C0, for example, give 0x5A6F63C0.
    Date = FileDateToDateTime(int32_t((uint32_t(D) << 16) | T));
}

// Each call gives a new object with no key open yet, so a caller has to open its key on the same
// object that it reads from.
std::unique_ptr<TRegistry> Machine() {
    auto R = std::make_unique<TRegistry>();
    R->SetRootKey(HKEY_LOCAL_MACHINE);
    return R;
}

// A key that cannot be opened gives -1, which stays distinct from 0, the date recorded while a run
// has not started.
double ReadDate(const String& Key, const String& Name) {
    auto R = Machine();
    double V = -1;
    if (R->OpenKeyReadOnly(Key)) R->ReadBinaryData(Name, &V, sizeof V);
    return V;
}

// A record made by hand: Size as an integer, or as a text when SizeAsText.
void MakeRecord(const String& Name, int32_t Size, double Date, bool SizeAsText = false) {
    auto R = Machine();
    ASSERT_TRUE(R->OpenKey(SRoot + "\\" + Name, true));
    // This is not the path of the running program, so a later check of Path shows whether the
    // search brought a matching record up to date.
    R->WriteString("Path", "C:\\old\\setup.exe");
    // The date is stored as the raw bytes of the double, the form that ReadDate reads back.
    // Differences as small as 0.5e-7 thus survive the registry.
    R->WriteBinaryData("CreationDate", &Date, sizeof Date);
    if (SizeAsText)
        R->WriteString("Size", IntToStr(Size));
    else
        R->WriteInteger("Size", Size);
}

bool KeyExists(const String& Key) { return Machine()->KeyExists(Key); }

void DeleteRunOnce(TRegistry& R) {
    // The names are copied out first, so that deleting values does not disturb the enumeration.
    // The caller must already have the RunOnce key open in R.
    TObjectPtr<TStringList> Names(New<TStringList>());
    R.GetValueNames(Names.get());
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix. It takes HarnwellUnfinished as well as HarnwellUnfinished1 and leaves the RunOnce
    // values of other programs alone.
    for (int I = 0; I < Names->GetCount(); ++I)
        if (Names->Get(I).rfind("HarnwellUnfinished", 0) == 0) R.DeleteValue(Names->Get(I));
}

std::unique_ptr<TRegistry> RunOnceKey() {
    auto R = std::make_unique<TRegistry>();
    // The NT family gets the value under the current user and other Windows versions under the
    // local machine. The tests find what RegisterRunOnce wrote only while the engine chooses in
    // the same way.
    R->SetRootKey(NTFamilyOSes.Contains(GetOSVersion()) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
    R->OpenKey(SRunOnce, true);
    return R;
}

// An install object that counts its completions after a restart.
class TCountingObject : public TInstallContainer {
public:
    using TInstallContainer::TInstallContainer;
    // Does no work of its own, so the count tells exactly how often the completion reached this
    // object.
    void FinishAfterReboot() override { ++Count; }
    int Count = 0;
};

// The registry and the engine's globals outlive a single test, so the same state is cleared on
// both sides: before, in case an earlier run was cut off, and after, so that nothing is left on
// the machine. A new test that changes another global has to reset it itself.
struct RecordTest : InstallOnForm {
    void SetUp() override {
        InstallOnForm::SetUp();
        DeleteRegistryKeyTree(rrLocalMachine, SRoot);
        InstallRegKey.clear();
        InstallStartTime = 0;
        auto R = RunOnceKey();
        DeleteRunOnce(*R);
    }
    void TearDown() override {
        InstallOnForm::TearDown();
        DeleteRegistryKeyTree(rrLocalMachine, SRoot);
        InstallRegKey.clear();
        InstallStartTime = 0;
        auto R = RunOnceKey();
        DeleteRunOnce(*R);
    }
};

}  // namespace

// Each row starts from an empty tree, plants its records and asks for the entry. Size and creation
// date decide the match, while Path does not. A free number is sought only when no record matches:
// Install7 is found although 2 to 6 are free.
TEST_F(RecordTest, FindsTheRecordBySizeAndDateOrMakesTheFirstFreeNumber) {
    int32_t Size;
    double Date;
    ProgramIdentity(Size, Date);
    // The dates count in days. The row at 0.5e-7 is off by about 4 milliseconds and still matches;
    // the one at 2e-7, about 17 milliseconds, does not. INSTALL1 is in capitals because registry
    // keys ignore case: the number 1 is taken, and the next record becomes Install2.
    const struct Row {
        std::function<void()> Before;
        const char* Expected;   // the record found or made
        bool Made;
    } Rows[] = {
        {[] {}, "Install0", true},
        {[&] { MakeRecord("Install0", Size, Date + 0.5e-7); }, "Install0", false},   // within the tolerance
        {[&] { MakeRecord("Install0", Size, Date, true); }, "Install1", true},       // Size stored as a text
        {[&] { MakeRecord("Install0", Size + 1, Date); }, "Install1", true},
        {[&] { MakeRecord("Install0", Size, Date + 2e-7); }, "Install1", true},
        {[&] { MakeRecord("Install0", 1, Date); MakeRecord("INSTALL1", 2, Date); MakeRecord("Install7", Size, Date); },
         "Install7", false},
        {[&] { MakeRecord("Install0", 1, Date); MakeRecord("INSTALL1", 2, Date); }, "Install2", true},
    };
    Load();
    for (const Row& R : Rows) {
        DeleteRegistryKeyTree(rrLocalMachine, SRoot);
        R.Before();
        // A quarter has an exact binary form, so the date can be compared below without a
        // tolerance.
        InstallStartTime = 45000.25;
        const String Key = Install()->FindInstallEntry(true);
        EXPECT_EQ(Key, SRoot + "\\" + R.Expected) << R.Expected;
        EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key, "Path", ""), Application->GetExeName()) << R.Expected;
        EXPECT_EQ(ReadDate(Key, "LastRunDate"), 45000.25) << R.Expected;
        // The exact comparison is for new records. A found one may carry a date slightly off, as
        // in the row with Date + 0.5e-7.
        if (R.Made) {
            EXPECT_EQ(ReadDate(Key, "CreationDate"), Date) << R.Expected;
            EXPECT_EQ(ReadRegistryInteger(rrLocalMachine, Key, "Size", -1), Size) << R.Expected;
        }
        EXPECT_FALSE(Machine()->OpenKeyReadOnly(Key) && Machine()->ValueExists("SelfExtract"));
    }
    // without Create nothing is made
    DeleteRegistryKeyTree(rrLocalMachine, SRoot);
    EXPECT_EQ(Install()->FindInstallEntry(false), "");
    EXPECT_FALSE(KeyExists(SRoot + "\\Install0"));
}

TEST_F(RecordTest, SecondStartMatchesAtLoadAndTheSelfExtractingSetupIsNoted) {
    CommandLine = "setup.exe -eSetup.exe \"-sC:\\Dist\"";
    Load();
    EXPECT_EQ(InstallRegKey, "");   // no record yet, and none made at load
    // Any value but zero would do: the second load below must replace it with 0.
    InstallStartTime = 100;
    InstallRegKey = Install()->FindInstallEntry(true);
    ASSERT_EQ(InstallRegKey, SRoot + "\\Install0");
    // The path is put together from two switches, the folder after -s and the file name after -e,
    // with a backslash between them.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, InstallRegKey, "SelfExtract", ""), "C:\\Dist\\Setup.exe");
    // A wrong path is planted, so that the last check can pass only if the second load wrote the
    // real one.
    WriteRegistryString(rrLocalMachine, InstallRegKey, "Path", "C:\\moved\\setup.exe");
    // the next start of the same program finds it while loading; the run has
    // not started, so its last run is zero
    InstallStartTime = 0;
    // Without this the key from the first run would still be there, and the check after Load would
    // prove nothing.
    InstallRegKey.clear();
    Renew();
    Load();
    EXPECT_EQ(InstallRegKey, SRoot + "\\Install0");
    EXPECT_EQ(ReadDate(InstallRegKey, "LastRunDate"), 0.0);
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, InstallRegKey, "Path", ""), Application->GetExeName());
}

TEST_F(RecordTest, RemovalTakesDownloadedCopiesAndEmptyParents) {
    Load();
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const String Local = String(Temp) + "engine_test_record_local.1";
    std::ofstream(Local.c_str()) << "archive";
    InstallRegKey = Install()->FindInstallEntry(true);
    // The blanks around the path are part of the test: they must be trimmed before the file can be
    // found and deleted.
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\NetFiles", "LocalFile", "  " + Local + " ");
    // Trimmed, this is empty and names no file; the removal must pass over it.
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\Blank", "LocalFile", "   ");
    Install()->AddUnfinished("Anything", 0);
    // After the first removal Install5 is still there, so SRoot stays. The second removal empties
    // SRoot, which then goes too, while the key above it remains.
    MakeRecord("Install5", 1, 1);   // another setup's record keeps the parent
    Install()->RemoveInstallEntry();
    EXPECT_FALSE(KeyExists(InstallRegKey));
    EXPECT_FALSE(FileExists(Local));
    EXPECT_TRUE(KeyExists(SRoot));
    // The removal works on whatever record this global names, so pointing it at Install5 is enough
    // to remove that one.
    InstallRegKey = SRoot + "\\Install5";
    Install()->RemoveInstallEntry();
    EXPECT_FALSE(KeyExists(SRoot));
    EXPECT_TRUE(KeyExists("\\SOFTWARE\\OBX"));
    // nothing left to remove: no failure
    Install()->RemoveInstallEntry();
    // Two cases of nothing to do are covered: a key that names a record already gone, and no key
    // at all.
    InstallRegKey.clear();
    Install()->RemoveInstallEntry();
}

TEST_F(RecordTest, UnfinishedBusinessNeedsARecord) {
    Load();
    TInstall* I = Install();
    TObjectPtr<TStringList> List(New<TStringList>());
    // The entry shows that ReadUnfinished empties the list before it raises, so a caller never
    // takes old entries for the record's.
    List->Add("stale");
    EXPECT_EQ(MessageOf<IEInstall>([&] { I->AddUnfinished("File1", 0); }), SNoRecord);
    EXPECT_EQ(MessageOf<IEInstall>([&] { I->ReadUnfinished(List.get()); }), SNoRecord);
    EXPECT_EQ(List->GetCount(), 0);
    EXPECT_EQ(MessageOf<IEInstall>([&] { I->ClearUnfinished(); }), SNoRecord);

    InstallRegKey = I->FindInstallEntry(true);
    I->ReadUnfinished(List.get());   // no key yet: an empty list
    EXPECT_EQ(List->GetCount(), 0);
    I->AddUnfinished("File1", 0);
    I->AddUnfinished("C:\\temp\\x.bat", 1);
    EXPECT_EQ(I->FUnfinishedCount, 2);
    I->ReadUnfinished(List.get());
    ASSERT_EQ(List->GetCount(), 2);
    List->Sort();   // in the registry's order
    // An entry reads back as its name, a semicolon and its kind. In the completion test below,
    // kind 0 names an install object and kind 1 a file to delete.
    EXPECT_EQ(List->Get(0), "C:\\temp\\x.bat;1");
    EXPECT_EQ(List->Get(1), "File1;0");
    // Clearing removes the entries and keeps the record, so the read that follows gives an empty
    // list and not the error for a missing record.
    I->ClearUnfinished();
    I->ReadUnfinished(List.get());
    EXPECT_EQ(List->GetCount(), 0);
    I->ClearUnfinished();   // twice is fine
}

TEST_F(RecordTest, RunOnceCommandRepeatsTheSwitchesAndTakesAFreeName) {
    const String Exe = Application->GetExeName();
    // The command puts -r first and quotes the switches that carry a name. In the first row the
    // folder loses its last backslash: in front of the closing quote, the usual Windows rules
    // would read it as an escaped quote, and -c would run into the folder's name.
    const struct { const char* Line; String Command; } Rows[] = {
        {"setup.exe -eSetup.exe \"-sC:\\Dist\\\" -c",
         "\"" + Exe + "\" -r \"-eSetup.exe\" \"-sC:\\Dist\" -c"},
        {"setup.exe \"-sC:\\Dist\"", "\"" + Exe + "\" -r \"-sC:\\Dist\""},
        // a program is started without the command processor: nothing of
        // the folder's name is read, and the quotes keep it whole
        {"setup.exe \"-sC:\\R&D (1) 100%OS%, a;b ^!\" -c", "\"" + Exe + "\" -r \"-sC:\\R&D (1) 100%OS%, a;b ^!\" -c"},
    };
    for (const auto& R : Rows) {
        CommandLine = R.Line;
        Renew();
        Load();
        Install()->RegisterRunOnce();
        // The second call finds HarnwellUnfinished taken and must write HarnwellUnfinished1 beside
        // it, without overwriting the first.
        Install()->RegisterRunOnce();
        auto Key = RunOnceKey();
        EXPECT_EQ(Key->ReadString("HarnwellUnfinished"), R.Command) << R.Line;
        // the program reads back the switches it was started with
        std::vector<String> Switches = SplitCommandLine(R.Line), Again = SplitCommandLine(R.Command);
        Switches.insert(Switches.begin(), "-r");
        for (String& A : Switches)
            if (A.size() > 2 && A[1] == 's') A = RemoveBackslash(A);
        EXPECT_EQ(Again, Switches) << R.Line;
        EXPECT_EQ(Key->ReadString("HarnwellUnfinished1"), R.Command) << R.Line;
        EXPECT_FALSE(Key->ValueExists("HarnwellUnfinished2"));
        // The next row expects the plain name again, so both values have to go first.
        DeleteRunOnce(*Key);
    }
}

TEST_F(RecordTest, LanguageIsKeptInTheRecord) {
    Load();
    TInstall* I = Install();
    EXPECT_EQ(I->LoadLanguage(), hlUser);   // no translator, no record
    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    // Creating a translator makes it the global one. The calls below get no translator passed to
    // them, so the test depends on this.
    ASSERT_EQ(GlobalTranslator, T.get());
    T->SetTranslateIntoLanguage(hlGerman);
    I->SaveLanguage();   // no record: nothing written, nothing raised
    InstallRegKey = I->FindInstallEntry(true);
    I->SaveLanguage();
    EXPECT_EQ(ReadRegistryInteger(rrLocalMachine, InstallRegKey, "Language", -1), int(hlGerman));
    // The translator now differs from the record, so German can come only from the record.
    T->SetTranslateIntoLanguage(hlFrench);
    EXPECT_EQ(I->LoadLanguage(), hlGerman);
    // Replaces the integer with a text, a type that the reading has to survive.
    WriteRegistryString(rrLocalMachine, InstallRegKey, "Language", "garbage");
    EXPECT_EQ(I->LoadLanguage(), hlFrench);   // unreadable: the translator's own
}

// A run that leaves unfinished business behind, Windows restarted (pending
// renames done), the next logon simulated by running the RunOnce command.
TEST_F(RecordTest, CompletionAfterRestartFinishesTheWorkAndEndsAsASuccess) {
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const String Batch = String(Temp) + "engine_test_record_batch.bat";
    const String Pending = String(Temp) + "engine_test_record_pending.new";
    const String Renamed = String(Temp) + "engine_test_record_pending.dll";
    std::ofstream(Batch.c_str()) << "rem";
    std::ofstream(Pending.c_str()) << "new";
    // A file left from an earlier run would make the check after the restart pass without any
    // rename.
    DeleteFileA(Renamed.c_str());

    CommandLine = "setup.exe \"-sC:\\Dist\" -c";
    Load("    UseLoadingProgram = False\n");
    InstallRegKey = Install()->FindInstallEntry(true);
    // Four entries, of which two have work to do: an object found by its name and a file to
    // delete. The name without an object and the unknown kind must be passed over without stopping
    // the completion.
    Install()->AddUnfinished("CountMe", 0);
    Install()->AddUnfinished(Batch, 1);
    Install()->AddUnfinished("NoSuchObject", 0);
    Install()->AddUnfinished("Other", 7);   // a kind without work
    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    T->SetTranslateIntoLanguage(hlDutch);
    Install()->SaveLanguage();
    Install()->RegisterRunOnce();
    // The rename is only queued here, as for a file that was in use. The simulated restart has to
    // carry it out.
    ASSERT_TRUE(MoveFileExA(Pending.c_str(), Renamed.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    // InstallRegKey is cleared below, and the record's name is still needed at the end to see that
    // it was removed.
    const String Key = InstallRegKey;
    Form->Free();
    Form = nullptr;
    InstallRegKey.clear();
    // From here on the Dutch setting exists only in the record, as it would after a real restart.
    // The form and the key were dropped for the same reason.
    T->SetTranslateIntoLanguage(hlUser);

    // the restart
    STARTUPINFOA Si = {sizeof Si};
    PROCESS_INFORMATION Pi;
    // An array and not a literal, since CreateProcessA takes a pointer to characters that may be
    // written to.
    char Line[] = "wineboot.exe -r";
    ASSERT_TRUE(CreateProcessA(nullptr, Line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi));
    WaitForSingleObject(Pi.hProcess, 60000);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    EXPECT_TRUE(FileExists(Renamed));
    EXPECT_FALSE(FileExists(Pending));

    // the next logon runs the RunOnce command and deletes it
    auto RunOnce = RunOnceKey();
    // Read before the values are deleted, because the command is used below as the command line of
    // the next start.
    const String Command = RunOnce->ReadString("HarnwellUnfinished");
    ASSERT_FALSE(Command.empty());
    DeleteRunOnce(*RunOnce);
    TObjectPtr<TCountingObject> A(New<TCountingObject>(nullptr)), B(New<TCountingObject>(nullptr)),
        C(New<TCountingObject>(nullptr));
    // The objects must exist before Load, as the completion runs inside it. The entry is
    // "CountMe": the first two names differ from it only in case and are both expected to finish,
    // while the third merely begins with it and must not.
    A->SetName("countme");
    B->SetName("COUNTME");
    C->SetName("CountMeNot");
    CommandLine = Command;
    Form = New<TForm>(Application);
    Form->SetName("EngineTestForm");
    // A failure code is set beforehand, so the check after Load shows that the completion itself
    // reported success.
    ExitCode = ExitInstallFailed;
    Load("    UseLoadingProgram = False\n");
    EXPECT_EQ(ExitCode, ExitInstallCompleted);   // the install has completed now
    ExitCode = 0;
    EXPECT_EQ(A->Count, 1);
    EXPECT_EQ(B->Count, 1);
    EXPECT_EQ(C->Count, 0);
    EXPECT_FALSE(FileExists(Batch));
    EXPECT_EQ(T->GetTranslateIntoLanguage(), hlDutch);
    EXPECT_FALSE(KeyExists(Key));   // a success removes the record
    EXPECT_FALSE(Install()->GetRunning());
    // The completion ends the program by posting a quit message; there is no wizard to wait for.
    EXPECT_TRUE(QuitPending());
    DeleteFileA(Renamed.c_str());
}

TEST_F(RecordTest, CompletionStopsAtAnInvalidEntryOrWithoutARecord) {
    CommandLine = "setup.exe -r";
    EXPECT_EQ(MessageOf<IEInstall>([&] { Load(); }),
              "Cannot complete the installation after the restart: no record of this setup program was found in the "
              "registry");
    EXPECT_FALSE(KeyExists(SRoot + "\\Install0"));   // none is made
    // The failed load leaves a form that cannot be loaded into again, so a new start begins with a
    // new one.
    Renew();
    CommandLine = "setup.exe";
    Load();
    InstallRegKey = Install()->FindInstallEntry(true);
    // The kind should be a number, and "one" is not. The message shows the entry as it is joined,
    // Bad;one.
    WriteRegistryString(rrLocalMachine, InstallRegKey + "\\Unfinished", "Bad", "one");
    const String Key = InstallRegKey;
    Renew();
    CommandLine = "setup.exe -r";
    EXPECT_EQ(MessageOf<IEInstall>([&] { Load(); }), "There is an invalid entry for the unfinished install list Bad;one");
    EXPECT_TRUE(KeyExists(Key));   // the record stays
    EXPECT_FALSE(QuitPending());
}

TEST_F(RecordTest, CompletionStartsTheFilesToRunThatSuitThisWindows) {
    // A load without -r comes first, since the completion needs a record and makes none itself.
    Load();
    InstallRegKey = Install()->FindInstallEntry(true);
    Renew();
    const String Probe = enginetest::Probe();
    // The objects below take the probe's own folder as their destination, so the path to run is
    // the probe itself and nothing has to be installed first.
    const String Folder = RemoveBackslash(ExtractFilePath(Probe));
    const String Report = TempDir("engine_test_record_probe.txt");
    DeleteFileA(Report.c_str());
    // The probe inherits this variable and learns from it where to write its report.
    SetEnvironmentVariableA("KIT_PROBE_OUT", Report.c_str());
    // The run parameters contain the object's name, so the report shows which object started the
    // probe: Started gives the arguments "after" and "Started".
    auto FileObject = [&](const String& Name, const String& File, const String& More) {
        return "  object " + Name + ": TInstallFile\n    Container = Install1\n    FileName = '" + File +
               "'\n    DestName = '" + File + "'\n    DestDir = '" + Folder + "'\n    RunAfterInstall = True\n    RunParameters = 'after " + Name +
               "'\n" + More + "  end\n";
    };
    CommandLine = "setup.exe -r";
    std::vector<String> Texts;
    {
        // The load shows a message box for the missing program and would wait on it; the helper
        // answers while this block lasts.
        BoxAnswerer Boxes;
        Load("    UseLoadingProgram = False\n",
             FileObject("Missing", "no_such_program.exe", "") + FileObject("Started", ExtractFileName(Probe), "") +
                 FileObject("OtherWindows", ExtractFileName(Probe), "    OS = []\n"));
        // Waits up to 400 times 25 milliseconds, ten seconds in all, for the probe's report. The
        // pause after it gives a wrongly started OtherWindows time to show up too.
        for (int I = 0; I < 400 && Bytes(Report).find("arg=Started") == std::string::npos; ++I) Sleep(25);
        Sleep(300);
        Texts = Boxes.Texts();
    }
    SetEnvironmentVariableA("KIT_PROBE_OUT", nullptr);
    // a file that cannot be started does not stop the next one (its box
    // closes at once: the program has already been asked to end); the file
    // for other Windows versions is left alone
    const std::string Got = Bytes(Report);
    EXPECT_NE(Got.find("arg=after"), std::string::npos);
    EXPECT_NE(Got.find("arg=Started"), std::string::npos);
    // Its OS set is empty, so it suits no Windows version and must not be started.
    EXPECT_EQ(Got.find("OtherWindows"), std::string::npos);
    EXPECT_TRUE(QuitPending());
    DeleteFileA(Report.c_str());
}

// The destination read back at the completion: the pair from the record
// replaces the project's, and anything that cannot be used as it stands
// leaves the project's as it is.
TEST_F(RecordTest, DestinationIsReadBackFromTheRecordOrLeftAsTheProjectSays) {
    // The folder and the specifier's name count only as a pair. If one is missing, has the wrong
    // type or names a specifier that cannot be used, both stay as the project has them, so a
    // folder never ends up under the wrong base.
    const struct Row {
        const char* Case;
        std::function<void(const String& Key)> Write;
        const char* Type;   // the specifier's name expected, empty for none
        const char* Dir;
    } Rows[] = {
        {"an older record without the pair", [](const String&) {}, "psProgramFiles", "\\MyApplication"},
        {"a whole path of its own",
         [](const String& K) {
             WriteRegistryString(rrLocalMachine, K, "DestDir", "D:\\Chosen");
             // An empty name is a valid answer and means no specifier, so the folder stands as a
             // whole path. This differs from a missing value, which the row with the folder alone
             // covers.
             WriteRegistryString(rrLocalMachine, K, "DestDirType", "");
         },
         "", "D:\\Chosen"},
        {"another specifier, named in other case",
         [](const String& K) {
             WriteRegistryString(rrLocalMachine, K, "DestDir", "\\Quillon");
             WriteRegistryString(rrLocalMachine, K, "DestDirType", "PSCOMMONFILES");
         },
         "psCommonFiles", "\\Quillon"},
        {"a specifier not on the project",
         [](const String& K) {
             WriteRegistryString(rrLocalMachine, K, "DestDir", "\\Quillon");
             WriteRegistryString(rrLocalMachine, K, "DestDirType", "psNoSuchPlace");
         },
         "psProgramFiles", "\\MyApplication"},
        {"a specifier that refuses the install",
         [](const String& K) {
             WriteRegistryString(rrLocalMachine, K, "DestDir", "\\Quillon");
             WriteRegistryString(rrLocalMachine, K, "DestDirType", "psContainerDestDir");
         },
         "psProgramFiles", "\\MyApplication"},
        {"the folder alone",
         [](const String& K) { WriteRegistryString(rrLocalMachine, K, "DestDir", "D:\\Chosen"); },
         "psProgramFiles", "\\MyApplication"},
        {"a folder of another type",
         [](const String& K) {
             WriteRegistryInteger(rrLocalMachine, K, "DestDir", 7);
             WriteRegistryString(rrLocalMachine, K, "DestDirType", "");
         },
         "psProgramFiles", "\\MyApplication"},
        {"a specifier name of another type",
         [](const String& K) {
             // The folder could be used by itself, but the name beside it is an integer, so it is
             // rejected along with it.
             WriteRegistryString(rrLocalMachine, K, "DestDir", "D:\\Chosen");
             WriteRegistryInteger(rrLocalMachine, K, "DestDirType", 0);
         },
         "psProgramFiles", "\\MyApplication"},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Case);
        Renew();
        Load();
        InstallRegKey = Install()->FindInstallEntry(true);
        R.Write(InstallRegKey);
        Install()->LoadDestination();
        TCustomPathSpecifier* Type = Install()->GetDestDirType();
        // A destination without a specifier gives a null pointer, which is compared as an empty
        // name.
        EXPECT_EQ(Type ? Type->GetName() : String(), String(R.Type));
        EXPECT_EQ(Install()->GetDestDir(), String(R.Dir));
        // The next row must get a new record; otherwise it would find this one with the values
        // planted here.
        Install()->RemoveInstallEntry();
        InstallRegKey.clear();
    }
}

// The user chose another folder in the wizard and a file there waits for
// the restart: the completion finishes the file in the chosen folder, not
// in the project's default one.
TEST_F(RecordTest, CompletionFinishesTheFileInTheChosenFolder) {
    const String Chosen = TempDir("engine_test_record_chosen");
    const String File = Chosen + "\\bin\\quillon.txt";
    ASSERT_TRUE(ForceDirectories(Chosen + "\\bin"));
    // The completion makes this file read-only. If an earlier run was cut off before its cleanup,
    // the file could not be written again without this.
    SetFileAttributesA(File.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream(File.c_str()) << "product";
    ASSERT_TRUE(FileExists(File));
    const String Objects =
        "  object QuillonText: TInstallFile\n    Container = Install1\n    FileName = 'quillon.txt'\n"
        "    DestName = 'quillon.txt'\n    DestDirType = psMainInstall\n    DestDir = '\\bin'\n"
        "    InstallAttributes = [hfaReadOnly]\n  end\n";
    // The project's default points to another folder, so a completion that ignored the record
    // would leave the file in the chosen folder unchanged.
    const String Settings = "    UseLoadingProgram = False\n    DestDir = '\\engine_test_record_nowhere'\n";

    Load(Settings, Objects);
    Install()->SaveDestination();   // no record: nothing written, nothing raised
    InstallRegKey = Install()->FindInstallEntry(true);
    // what the destination page does with a typed folder
    Install()->SetDestDirType(nullptr);
    Install()->SetDestDir(Chosen);
    Install()->AddUnfinished("QuillonText", 0);
    Install()->SaveDestination();
    const String Key = InstallRegKey;
    // The default "?" tells a missing value from an empty one. That matters for DestDirType, where
    // the empty text must really have been written.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key, "DestDir", "?"), Chosen);
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, Key, "DestDirType", "?"), "");

    // the completion reads the project, with its default destination, again
    Renew();
    InstallRegKey.clear();
    CommandLine = "setup.exe -r";
    EXPECT_NO_THROW(Load(Settings, Objects));
    const DWORD Attributes = GetFileAttributesA(File.c_str());
    EXPECT_NE(Attributes, INVALID_FILE_ATTRIBUTES);
    // The error value has all bits set, the read-only bit among them, so a missing file would pass
    // the bit test without the comparison in front.
    EXPECT_TRUE(Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY))
        << "the file's attributes were not set in the chosen folder";
    EXPECT_FALSE(KeyExists(Key)) << "a success removes the record";
    EXPECT_TRUE(QuitPending());

    // Windows does not delete a read-only file, so the attribute goes first; then the file, bin
    // and its parent are removed from the inside out.
    SetFileAttributesA(File.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(File.c_str());
    RemoveDir(Chosen + "\\bin");
    RemoveDir(Chosen);
}
