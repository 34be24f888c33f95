// The install step of file objects: files extracted from a real archive
// under each overwrite rule, the codes and the progress they report upward,
// a file skipped by its handler, the question of the asking rule, and a file
// in use that is replaced at the next restart.
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>

#include "fileops_support.h"
#include "routines_API.h"

using namespace fileops;

namespace {

// Packs small source files into a real archive under their objects' ids, installs them through Dir
// or directly, and then reads the destination, the objects' flags and the log. Several tests hook
// an event to throw or abort at a chosen moment. Questions that block in a message box are
// answered by TBoxAnswerer from a second thread, and THeldFile has another process lock the
// destination. Two tests cause entries in the machine's registry and take them out again as soon
// as they have been read, before the checks.
class FileInstallTest : public FileOpsTest {
protected:
    const char* WorkName() const override { return "kit_fileinstall_test"; }
    // src\Name with Text, dated FixtureAge(), archived under the file's id.
    TInstallFile* ArchivedFile(const char* ObjName, const String& Name, const std::string& Text) {
        WriteText(Src(Name), Text);
        FileSetDate(Src(Name), FixtureAge());
        TInstallFile* F = NewFile(ObjName, Name, Work + "\\files.1");
        // The first file of a test starts the archive afresh and later ones are appended, decided
        // by the counter's value before it is raised: 0 replaces, 1 and up add. Resetting Archived
        // to 0 therefore begins a new archive.
        AddToArchive(Work + "\\files.1", Src(Name), F->GetUniqueID(), Archived++ ? lzcOnlyAdd : lzcOverwrite);
        return F;
    }
    // The log without the file-status broadcasts and with one entry per run
    // of progress codes.
    static std::vector<std::string> Codes() {
        std::vector<std::string> Out;
        for (const std::string& S : Log()) {
            // file-status broadcasts, and the process codes of the file's own Process
            if (S == "Probe -998" || S == "Probe -990" || S == "Probe -999" || S == "Probe -989") continue;
            // Progress is the one code that is folded. Any other code that comes twice in a row
            // stays in the list and fails the comparison.
            if (!Out.empty() && Out.back() == S && S == "up 1008") continue;
            Out.push_back(S);
        }
        return Out;
    }
    int Archived = 0;
};

// The name matters: Codes() drops the broadcasts by the text "Probe", and the expected lists spell
// it the same way. The probe shares the file's owner and hangs below the file as its helper.
TProbe* ProbeOf(TInstallFile* F) {
    TProbe* P = New<TProbe>(F->GetOwner(), 9000);
    P->SetName("Probe");
    P->SetContainer(F);
    return P;
}

const std::vector<std::string> CopiedCodes = {"up 1002", "Probe -997", "up 1003", "up 1008", "up 1001", "Probe -996"};
// A file that is kept sends its helpers neither -997 nor -996, so this list holds with or without
// a probe.
const std::vector<std::string> KeptCodes = {"up 1002", "up 1016", "up 1001"};

// One row of the decision table: the rule, the state of the destination before the install, and
// whether the archived file must win.
struct OverwriteCase {
    const char* Name;
    TOverwriteType Rule;
    int ExistingDay;   // 0: no file at the destination
    bool Copied;
};

class OverwriteDecision : public FileInstallTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteDecision, CopiesOrKeepsTheDestination) {
    const OverwriteCase& C = GetParam();
    TInstallFile* F = ArchivedFile("F", "readme.txt", "new contents");
    F->SetOverwriteMode(C.Rule);
    ProbeOf(F);
    // Day 0 leaves the destination missing. Otherwise an old file is laid down whose text differs
    // from the archived one, so that the contents show which of them survived.
    if (C.ExistingDay) {
        WriteText(Dst("readme.txt"), "old");
        FileSetDate(Dst("readme.txt"), FixtureAge(C.ExistingDay));
    }
    Dir->InstallObjects();

    EXPECT_EQ(ReadText(Dst("readme.txt")), C.Copied ? "new contents" : "old");
    EXPECT_EQ(F->FCopyFile, C.Copied);
    std::vector<std::string> Expected = C.Copied ? CopiedCodes : KeptCodes;
    EXPECT_EQ(Codes(), Expected);
    if (C.Copied) {
        EXPECT_EQ(FileAge(Dst("readme.txt")), FixtureAge());   // the archived date
    }
    // Keeping the destination is a finished install too, so the file counts as done in both
    // outcomes.
    EXPECT_TRUE(F->FDone);
    EXPECT_FALSE(F->FReplacePending);
    EXPECT_EQ(F->GetState(), ifsNone);
}

// Under the date rule a destination of day 10 is replaced, while days 14 and 20 are kept, so an
// equal date does not copy. A missing destination is written under each rule tried here, owNever
// included. The row names become part of the test names and so have to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Rules, OverwriteDecision,
                         ::testing::Values(OverwriteCase{"AlwaysMissing", owAlways, 0, true},
                                           OverwriteCase{"AlwaysExisting", owAlways, 20, true},
                                           OverwriteCase{"NeverExisting", owNever, 10, false},
                                           OverwriteCase{"NeverMissing", owNever, 0, true},
                                           OverwriteCase{"DateOlder", owDate, 10, true},
                                           OverwriteCase{"DateNewer", owDate, 20, false},
                                           OverwriteCase{"DateSame", owDate, 14, false},
                                           OverwriteCase{"VersionMissing", owVersion, 0, true},
                                           OverwriteCase{"VersionDateMissing", owVersionDate, 0, true},
                                           OverwriteCase{"VersionDateSameDate", owVersionDate, 14, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The container totals its files: the last report of the first of two equal
// files stands at half, the last of the second at the whole. (The file added
// last stands first among the helpers.)
TEST_F(FileInstallTest, ProgressReachesTheContainerAsItsOwnTotal) {
    const std::string Data(100000, 'x');
    ArchivedFile("A", "a.bin", Data);
    ArchivedFile("B", "b.bin", Data);
    std::vector<std::pair<std::string, int>> Reports;
    Dir->OnStatus = [&](TCustomInstallFile* F, int FilePercent, int TotalPercent) {
        Reports.emplace_back(F->GetName(), TotalPercent);
    };
    Dir->InstallObjects();
    // The list must not be empty, because back() is called on it below.
    ASSERT_FALSE(Reports.empty());
    int LastFirst = -1;
    for (size_t I = 0; I < Reports.size(); ++I) {
        // Each report of B overwrites the one before, so the value that remains is B's last:
        // 100000 of 200000 bytes, or 50 percent. A then carries the same total on to 100.
        if (Reports[I].first == "B") LastFirst = Reports[I].second;
        if (I) {
            EXPECT_LE(Reports[I - 1].second, Reports[I].second);
        }
    }
    EXPECT_EQ(LastFirst, 50);
    EXPECT_EQ(Reports.back(), std::make_pair(std::string("A"), 100));
    EXPECT_EQ(ReadText(Dst("a.bin")), Data);
}

TEST_F(FileInstallTest, ASilentAbortBeforeTheInstallSkipsEverything) {
    TInstallFile* F = ArchivedFile("F", "help.hlp", "help");
    // Without this the registry check at the end would pass for a file that is not registered in
    // any case.
    ASSERT_TRUE(F->GetRegisterAsHelp());
    ProbeOf(F);
    // EAbort is the silent exception: it ends this file's install, and Dir->InstallObjects still
    // returns normally.
    F->OnBeforeInstall = [](TCustomInstallFile*) { throw EAbort(); };
    Dir->InstallObjects();
    EXPECT_EQ(Codes(), std::vector<std::string>({"up 1002", "up 1015"}));
    EXPECT_FALSE(FileExists(Dst("help.hlp")));
    // "none" is the fallback for a missing value, so this shows that the help registration was
    // skipped along with the copy.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help", "HELP.HLP", "none"), "none");
}

TEST_F(FileInstallTest, ASilentAbortWhileReplacingCancelsOnlyTheCopy) {
    TInstallFile* F = ArchivedFile("F", "kit_replacing.hlp", "help");
    // The same exception, thrown at a later event, gives up the copy alone; the rest of the
    // install goes on.
    F->OnReplacing = [](TCustomInstallFile*) { throw EAbort(); };
    Dir->InstallObjects();
    const String Help = ReadRegistryString(rrLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help", "KIT_REPLACING.HLP", "none");
    HKEY Key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", 0, KEY_ALL_ACCESS, &Key) == ERROR_SUCCESS) {
        // The value is removed before the checks, so a failed expectation does not leave it on the
        // machine. The distinctive file name keeps this from deleting the entry of a real help
        // file.
        RegDeleteValueA(Key, "KIT_REPLACING.HLP");
        RegCloseKey(Key);
    }
    EXPECT_EQ(Codes(), KeptCodes);
    EXPECT_FALSE(FileExists(Dst("kit_replacing.hlp")));
    EXPECT_EQ(Help, Work + "\\dest");   // the registrations run all the same
    EXPECT_TRUE(F->FDone);
}

TEST_F(FileInstallTest, ABlankDestinationOrArchiveIsRefused) {
    TInstallFile* F = ArchivedFile("F", "a.txt", "a");
    // A destination made of spaces counts as blank. It is repaired below so that the second
    // refusal can be put down to the archive alone.
    F->SetDestDir("  ");
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { F->InstallObjects(); }),
              "Cannot compress,copy, or install the following file because it's destination directory is blank. "
              "File is :F");
    F->SetDestDir(Work + "\\dest");
    F->SetArchiveFile("");
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { F->InstallObjects(); }),
              "Cannot either compress or decompress the following file because it's archive file property is blank. "
              "File is :a.txt");
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_FALSE(FileExists(Dst("a.txt")));
}

// A file of the install's own archive is extracted by the shared component,
// whose abort (the copy-progress form's Cancel) ends the run as a user abort.
TEST_F(FileInstallTest, TheInstallsArchiveGoesThroughTheSharedComponent) {
    TInstallFile* F = ArchivedFile("F", "big.bin", std::string(300000, 'b'));
    Install->SetArchiveFileType(nullptr);
    // The install now names the archive that F already uses, and this match is what sends the
    // extraction through the shared component.
    Install->SetArchiveFile(Work + "\\files.1");
    Dir->InstallObjects();
    EXPECT_TRUE(SameText(SharedCompressor->GetCompressedFile(), Work + "\\files.1"));
    // The component goes on living after the run, so the install has to take its progress handler
    // off again.
    EXPECT_FALSE(SharedCompressor->OnStatus);
    EXPECT_EQ(ReadText(Dst("big.bin")).size(), 300000u);

    // The file of the first run is removed, or it could be mistaken below for the result of the
    // aborted one.
    DeleteFile(Dst("big.bin"));
    F->OnStatus = [](TCustomInstallFile*, int, int) { SharedCompressor->SetAbort(true); };
    EXPECT_THROW(Dir->InstallObjects(), EAIUserAbort);
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_EQ(Dir->GetState(), ifsNone);
    // F was installed once before, and an abort may leave part of a file. What is ruled out is the
    // combination of a done mark with a complete file of 300000 bytes.
    EXPECT_FALSE(F->FDone && FileExists(Dst("big.bin")) && ReadText(Dst("big.bin")).size() == 300000u);
}

// In a web install a file comes from its container's downloaded archive
// through a private component; the copy form's Cancel, which sets the shared
// component's Abort, stops it at its next block all the same, and nothing of
// the file stays.
TEST_F(FileInstallTest, ACancelStopsTheExtractionFromADownloadedArchive) {
    std::string Random(400000, '\0');
    uint32_t X = 777;
    for (char& C : Random) C = char((X = X * 1103515245u + 12345u) >> 24);
    TInstallFile* F = ArchivedFile("F", "large.bin", Random);
    F->SetOverwriteMode(owAlways);
    Install->Distribute = dtWeb;
    // The directory's archive was downloaded and checked in this run.
    Dir->FLocalArchivePath = Work + "\\files.1";
    Dir->FCheckedArchivePath = Dir->FLocalArchivePath;
    SharedCompressor->SetCompressedFile("");   // what an earlier test left of an archive of this name
    int Reports = 0;
    F->OnStatus = [&](TCustomInstallFile*, int, int) {
        if (++Reports == 3) SharedCompressor->SetAbort(true);
    };
    EXPECT_THROW(Dir->InstallObjects(), EAIUserAbort);
    EXPECT_FALSE(SameText(SharedCompressor->GetCompressedFile(), Work + "\\files.1")) << "not a private component";
    EXPECT_LE(Reports, 4) << "the extraction went on after the Cancel";
    EXPECT_FALSE(FileExists(Dst("large.bin")));
    EXPECT_EQ(F->GetState(), ifsNone);
    EXPECT_TRUE(SharedCompressor->GetAbort());

    // Without the Cancel the same file is extracted whole from there.
    SharedCompressor->SetAbort(false);
    F->OnStatus = nullptr;
    Dir->InstallObjects();
    EXPECT_EQ(ReadText(Dst("large.bin")), Random);
}

// An update over an installed file that is cancelled in the middle of the
// file, or fails on its damaged entry (the whole file written, its check
// value wrong), leaves the installed file as it was, bytes and date, and no
// file of its own beside it; a file done before stays replaced; the next
// install puts the new file in place.
TEST_F(FileInstallTest, ACancelledOrFailedUpdateLeavesTheInstalledFileAsItWas) {
    std::string Random(200000, '\0');
    uint32_t X = 12345;
    for (char& C : Random) C = char((X = X * 1103515245u + 12345u) >> 24);
    TInstallFile* Big = ArchivedFile("Big", "big.bin", Random);   // stands second among the helpers
    ArchivedFile("Done", "done.txt", "done, new");
    Install->SetArchiveFileType(nullptr);
    Install->SetArchiveFile(Work + "\\files.1");
    SharedCompressor->SetCompressedFile("");   // what an earlier test left of an archive of this name
    const String Archive = Work + "\\files.1";
    const std::string Good = ReadText(Archive);
    std::string Damaged = Good;
    int32_t Start = 0, End = 0;
    std::memcpy(&Start, Good.data() + 5 + 136, 4);
    std::memcpy(&End, Good.data() + 5 + 20, 4);
    ASSERT_GT(End - Start, 100000);
    Damaged[size_t(Start + End) / 2] ^= 0x5A;   // inside a stored block: only the check value tells

    const std::string DamagedMessage = "The file " + Src("big.bin") +
                                       " cannot be decompressed, because its data in the compressed file " + Archive +
                                       " is damaged. The setup's files are damaged; please copy or download the "
                                       "setup again.";
    for (bool Cancel : {true, false}) {
        SCOPED_TRACE(Cancel ? "cancelled" : "damaged entry");
        SharedCompressor->SetAbort(false);
        WriteText(Dst("big.bin"), "the installed version");
        FileSetDate(Dst("big.bin"), FixtureAge(3));
        WriteText(Dst("done.txt"), "done, old");
        WriteText(Archive, Cancel ? Good : Damaged);
        int Reports = 0;
        Big->OnStatus = [&](TCustomInstallFile*, int, int) {
            if (++Reports == 3 && Cancel) SharedCompressor->SetAbort(true);
        };
        if (Cancel)
            EXPECT_THROW(Dir->InstallObjects(), EAIUserAbort);
        else
            EXPECT_EQ(MessageOf<EHnwlCompress>([&] { Dir->InstallObjects(); }), DamagedMessage);
        EXPECT_GE(Reports, 3) << "stopped before the file was being written";
        EXPECT_EQ(ReadText(Dst("big.bin")), "the installed version");
        EXPECT_EQ(FileAge(Dst("big.bin")), FixtureAge(3));
        EXPECT_EQ(ReadText(Dst("done.txt")), "done, new");
        std::vector<std::string> Left;
        TSearchRec Found;
        for (int R = FindFirst(Work + "\\dest\\*", faAnyFile, Found); R == 0; R = FindNext(Found))
            if (!(Found.Attr & faDirectory)) Left.push_back(Found.Name);
        FindClose(Found);
        std::sort(Left.begin(), Left.end());
        EXPECT_EQ(Left, (std::vector<std::string>{"big.bin", "done.txt"}));
        EXPECT_FALSE(Big->FReplacePending);
        EXPECT_EQ(Big->GetState(), ifsNone);

        // the next install completes
        SharedCompressor->SetAbort(false);
        Big->OnStatus = nullptr;
        WriteText(Archive, Good);
        Dir->InstallObjects();
        EXPECT_EQ(ReadText(Dst("big.bin")), Random);
        EXPECT_EQ(FileAge(Dst("big.bin")), FixtureAge());
    }
}

// ---------------------------------------------------------------------------
// The asking rule: the answer comes from a thread that presses a button of
// the box and keeps its text.
struct TBoxAnswerer {
    // The thread starts here, while members are initialised in the order of their declaration.
    // Thread is declared last so that Texts and Stop exist before Run touches them.
    explicit TBoxAnswerer(int Button) : Thread([this, Button] { Run(Button); }) {}
    // A joinable std::thread ends the program when it is destroyed, so the destructor stops and
    // joins it unless the test has already done so.
    ~TBoxAnswerer() {
        Stop = true;
        if (Thread.joinable()) Thread.join();
    }
    void Run(int Button) {
        // With no box in sight the loop gives up after about 1000 times 20 ms, or 20 seconds, so
        // the thread cannot run on for ever.
        for (int I = 0; I < 1000 && !Stop; ++I) {
            // "#32770" is the window class of Windows dialogs, message boxes included. Other
            // programs have such windows as well, hence the check of the process id below.
            HWND Box = FindWindowA("#32770", nullptr);
            DWORD Pid = 0;
            if (Box) GetWindowThreadProcessId(Box, &Pid);
            if (Box && Pid == GetCurrentProcessId() && IsWindowVisible(Box)) {
                char Buffer[512] = {};
                // 0xFFFF is the control id of the text in a message box. A longer text is cut to
                // 511 characters by the buffer.
                GetDlgItemTextA(Box, 0xFFFF, Buffer, sizeof(Buffer));
                Texts.push_back(Buffer);
                // The click is posted, not sent, so this thread does not wait for the box to
                // handle it.
                PostMessageA(GetDlgItem(Box, Button), BM_CLICK, 0, 0);
                // The pause gives the box time to close; otherwise the next round would find it
                // again and record the same question twice.
                Sleep(300);
                continue;
            }
            Sleep(20);
        }
    }
    std::vector<std::string> Texts;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

TEST_F(FileInstallTest, TheAskingRuleAsksOnceAndFollowsTheAnswer) {
    for (int Button : {IDNO, IDYES}) {
        SCOPED_TRACE(Button);
        Log().clear();
        TInstallFile* F = ArchivedFile(Button == IDNO ? "No" : "Yes", Button == IDNO ? "no.txt" : "yes.txt", "new");
        F->SetOverwriteMode(owAsk);
        // An existing destination gives the rule something to ask about, and its text shows
        // whether the answer was followed.
        WriteText(Dst(F->GetFileName()), "old");
        std::vector<std::string> Texts;
        {
            // The answering thread has to be running before Process is called, because the box
            // blocks this thread until a button is pressed.
            TBoxAnswerer Answerer(Button);
            F->Process();
            Answerer.Stop = true;
            // Texts has no lock, so it is read after the join, when the other thread can no longer
            // add to it.
            Answerer.Thread.join();
            Texts = Answerer.Texts;
        }
        EXPECT_EQ(Texts, std::vector<std::string>({"Copy This File " + F->GetFileName() + "?"}));
        EXPECT_EQ(ReadText(Dst(F->GetFileName())), Button == IDYES ? "new" : "old");
    }
}

// ---------------------------------------------------------------------------
// A request for the next disk of a spanned archive
TEST_F(FileInstallTest, AHandlerOfTheNewDiskNamesTheFolder) {
    TInstallFile* F = ArchivedFile("F", "a.txt", "a");
    ProbeOf(F);
    Dir->FState = ifsInstall;   // the directory is busy and relays the request
    std::vector<std::string> Seen;
    Dir->OnNewDisk = [&](TCustomInstallFile* File, int Disk, String& Path) {
        // The handler is given the archive's folder as its starting path, not the "unchanged" that
        // the caller passed in.
        Seen.push_back(std::to_string(Disk) + " " + Path + " tag " + std::to_string(File->GetTag()));
        Path = "A:\\disk2\\";
    };
    TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
    String Path = "unchanged";
    F->NewDisk(K.get(), 2, Path);
    // FState was written directly to pose as a running install, and it is put back by hand because
    // no install step will do so.
    Dir->FState = ifsNone;
    EXPECT_EQ(Seen, std::vector<std::string>({"2 " + Work + " tag 0"}));
    // The trailing backslash of the handler's answer is cut off, both in the returned path and in
    // the directory that psMainArchiveFile remembers.
    EXPECT_EQ(Path, "A:\\disk2");
    EXPECT_EQ(F->GetTag(), 0);
    EXPECT_FALSE(K->GetAbort());
    EXPECT_EQ(Find<TpsMainArchiveFile>(Root, "psMainArchiveFile")->ArchiveDirectory, "A:\\disk2");
    EXPECT_EQ(Codes(), std::vector<std::string>({"Probe -993", "up 1011"}));
}

TEST_F(FileInstallTest, WithoutAHandlerTheUserIsAskedForTheDisk) {
    TInstallFile* F = ArchivedFile("F", "a.txt", "a");
    for (int Button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(Button);
        TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
        // The flag starts as the opposite of what is expected: Cancel has to raise it from false
        // and OK has to clear it from true, so neither check can pass by doing nothing.
        K->SetAbort(Button == IDOK);
        String Path;
        std::vector<std::string> Texts;
        {
            TBoxAnswerer Answerer(Button);
            F->NewDisk(K.get(), 3, Path);
            Answerer.Stop = true;
            Answerer.Thread.join();
            Texts = Answerer.Texts;
        }
        EXPECT_EQ(Texts, std::vector<std::string>({"Please insert disk #3"}));
        EXPECT_EQ(K->GetAbort(), Button == IDCANCEL);
        EXPECT_EQ(Path, Work);
    }
}

// ---------------------------------------------------------------------------
// A file in use
std::string PendingRenames() {
    HKEY Key;
    // The registry functions return 0 on success, so a true condition here means that the key
    // could not be opened.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &Key))
        return "";
    DWORD Size = 0, Type = 0;
    std::string Data;
    // The value is asked for twice, first for its size and then for its bytes. The zeros between
    // the strings stay in the result, and find can still search across them.
    if (!RegQueryValueExA(Key, "PendingFileRenameOperations", nullptr, &Type, nullptr, &Size) && Size) {
        Data.resize(Size);
        RegQueryValueExA(Key, "PendingFileRenameOperations", nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()),
                         &Size);
    }
    RegCloseKey(Key);
    return Data;
}

// Drops the pending renames whose source names Marker.
void DropPendingRenames(const std::string& Marker) {
    const std::string Data = PendingRenames();
    std::vector<std::string> Items;
    // Cuts the raw value at its zeros and keeps empty strings as items, since an empty one can be
    // the second half of a pair. For example "a", zero, "b", zero, zero gives "a", "b" and an
    // empty item from the list's end mark.
    for (size_t P = 0; P < Data.size();) {
        size_t E = Data.find('\0', P);
        if (E == std::string::npos) E = Data.size();
        Items.push_back(Data.substr(P, E - P));
        P = E + 1;
    }
    while (!Items.empty() && Items.back().empty()) Items.pop_back();
    std::string Kept;
    // The value is a flat list of pairs, source and then destination, hence the step of two. The
    // marker is looked for in the source, and a match drops both halves so that the remaining
    // pairs stay aligned.
    for (size_t I = 0; I + 1 < Items.size(); I += 2) {
        if (Items[I].find(Marker) != std::string::npos) continue;
        // The zeros are added as characters; a string literal holding a zero would append nothing,
        // because it would be read as empty.
        Kept += Items[I] + '\0' + Items[I + 1] + '\0';
    }
    HKEY Key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_ALL_ACCESS,
                      &Key))
        return;
    // With no pair left the value is deleted instead of being written back as an empty list.
    if (Kept.empty()) {
        RegDeleteValueA(Key, "PendingFileRenameOperations");
    } else {
        // A list of strings ends with one more zero after the last string's own.
        Kept += '\0';
        RegSetValueExA(Key, "PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(Kept.data()),
                       static_cast<DWORD>(Kept.size()));
    }
    RegCloseKey(Key);
}

// Another Windows program holds a file open without sharing.
struct THeldFile {
    explicit THeldFile(const String& Path) {
        // Both events are created before the process starts, so the names on its command line
        // already exist. They are manual-reset and begin unsignalled, so a signal is not lost if
        // it comes before the wait.
        Done = CreateEventA(nullptr, TRUE, FALSE, "KitFileInstallTestDone");
        Ready = CreateEventA(nullptr, TRUE, FALSE, "KitFileInstallTestReady");
        String Command = "\"" + Fixture("holdfile.exe") + "\" \"" + Path + "\" KitFileInstallTestDone KitFileInstallTestReady";
        STARTUPINFOA Startup{};
        Startup.cb = sizeof(Startup);
        Started = CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process);
        // A started process is not enough: the file counts as held once the helper has signalled
        // Ready, with 20 seconds allowed for that.
        if (Started) Started = WaitForSingleObject(Ready, 20000) == WAIT_OBJECT_0;
    }
    // Signals the helper to finish and waits for it to exit, so that the file is free again when
    // the tests go on to read it. If the process did not start, its handle is still null from the
    // initialiser and the wait is skipped.
    ~THeldFile() {
        SetEvent(Done);
        if (Process.hProcess) {
            WaitForSingleObject(Process.hProcess, 20000);
            CloseHandle(Process.hProcess);
            CloseHandle(Process.hThread);
        }
        CloseHandle(Done);
        CloseHandle(Ready);
    }
    HANDLE Done, Ready;
    PROCESS_INFORMATION Process{};
    bool Started = false;
};

TEST_F(FileInstallTest, AFileInUseIsWrittenUnderATemporaryNameAndReplacedAtTheRestart) {
    TInstallFile* F = ArchivedFile("F", "readme.wri", "new version");
    WriteText(Dst("readme.wri"), "old version");
    WriteText(Dst("readme.1"), "taken");
    {
        THeldFile Held(Dst("readme.wri"));
        ASSERT_TRUE(Held.Started);
        Dir->InstallObjects();
    }
    const std::string Pending = PendingRenames();
    DropPendingRenames(WorkName());

    EXPECT_TRUE(F->FReplacePending);
    EXPECT_EQ(F->GetDestName(), "readme.2");
    EXPECT_EQ(ReadText(Dst("readme.2")), "new version");
    EXPECT_EQ(ReadText(Dst("readme.wri")), "old version");
    EXPECT_EQ(ReadText(Dst("readme.1")), "taken");
    EXPECT_TRUE(Install->Reboot);
    EXPECT_NE(Pending.find("readme.2"), std::string::npos);
    EXPECT_NE(Pending.find("readme.wri"), std::string::npos);
    // The attributes (and an ActiveX registration) wait for the restart.
    EXPECT_EQ(Install->Unfinished, std::vector<std::string>({"F|0"}));
    // The uninstall log names the temporary file and the one it becomes.
    const String LogKey = String(UninstallBase) + Install->ProductName;
    DeleteRegistryKeyTree(rrLocalMachine, LogKey);
    F->WriteUninstallInfo(LogKey);
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, LogKey + "\\Files", "Entries", ""), "2");
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, LogKey + "\\Files", "File1", ""), Dst("readme.2"));
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, LogKey + "\\Files", "File2", ""), Dst("readme.wri"));
    DeleteRegistryKeyTree(rrLocalMachine, LogKey);
}

// A stage knows the names it wrote into a folder it made: a later file of
// the same name finds the earlier one there, here held open by another
// program, and is written under a temporary name, as in any other folder.
TEST_F(FileInstallTest, AFolderMadeByTheStageStillShowsTheFilesItWrote) {
    const String Made = Work + "\\dest\\made";
    TInstallFile* A = ArchivedFile("A", "a.txt", "first");
    TInstallFile* B = ArchivedFile("B", "b.txt", "second");
    for (TInstallFile* F : {A, B}) F->SetDestDir(Made);
    B->SetDestName("a.txt");
    std::unique_ptr<THeldFile> Held;
    for (TInstallFile* F : {A, B})
        F->OnAfterInstall = [&](TCustomInstallFile*) {
            if (!Held) Held = std::make_unique<THeldFile>(Made + "\\a.txt");
        };
    Dir->InstallObjects();
    const bool Started = Held && Held->Started;
    Held.reset();
    DropPendingRenames(WorkName());
    ASSERT_TRUE(Started);
    // Files of one type are installed in the reverse order of their adding.
    EXPECT_EQ(ReadText(Made + "\\a.txt"), "second");
    EXPECT_TRUE(A->FReplacePending);
    EXPECT_EQ(A->GetDestName(), "a.1");
    EXPECT_EQ(ReadText(Made + "\\a.1"), "first");
    EXPECT_TRUE(Install->Reboot);
}

// On the 95 family the replacement goes into "WININIT.INI": section Rename,
// key the old file's short path, value the temporary file's. The case runs
// in a copy of this program that Wine runs as Windows 98 (KIT_FILEINSTALL_95
// is set there).
TEST_F(FileInstallTest, DISABLED_InUseOnThe95FamilyChild) {
    ASSERT_NE(std::getenv("KIT_FILEINSTALL_95"), nullptr);
    ASSERT_EQ(GetOSVersion(), oswin98);
    const String Wininit = AddBackslash(GetWindowsDir()) + "WININIT.INI";
    const bool Existed = FileExists(Wininit);
    TInstallFile* F = ArchivedFile("F", "readme.wri", "new version");
    WriteText(Dst("readme.wri"), "old version");
    const String ShortDest = ShortPathOf(Dst("readme.wri"));
    ASSERT_FALSE(ShortDest.empty());
    const std::string PendingBefore = PendingRenames();
    {
        THeldFile Held(Dst("readme.wri"));
        ASSERT_TRUE(Held.Started);
        Dir->InstallObjects();
    }
    char Value[MAX_PATH] = {};
    GetPrivateProfileStringA("Rename", ShortDest.c_str(), "none", Value, sizeof(Value), Wininit.c_str());
    WritePrivateProfileStringA("Rename", ShortDest.c_str(), nullptr, Wininit.c_str());
    if (!Existed) DeleteFileA(Wininit.c_str());

    EXPECT_EQ(F->GetDestName(), "readme.1");
    EXPECT_EQ(ReadText(Dst("readme.1")), "new version");
    EXPECT_EQ(String(Value), ExtractFilePath(ShortDest) + "readme.1");
    EXPECT_TRUE(Install->Reboot);
    EXPECT_EQ(PendingRenames(), PendingBefore);   // nothing for the NT family's way
    EXPECT_EQ(Install->Unfinished, std::vector<std::string>({"F|0"}));
}

TEST(FileInUse, OnThe95FamilyTheReplacementGoesIntoWininit) {
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, sizeof(Self)), 0u);
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const String ExeName = "model_test_fileinstall_win98.exe";
    const String Copy = String(Temp) + ExeName;
    const String AppKey = "Software\\Wine\\AppDefaults\\" + ExeName;
    ASSERT_TRUE(CopyFileA(Self, Copy.c_str(), FALSE)) << Copy;
    HKEY Key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, AppKey.c_str(), &Key), ERROR_SUCCESS);
    RegSetValueExA(Key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(Key);
    SetEnvironmentVariableA("KIT_FILEINSTALL_95", "1");
    String Command = "\"" + Copy + "\" --gtest_also_run_disabled_tests --gtest_filter=*InUseOnThe95FamilyChild";
    STARTUPINFOA SI{};
    SI.cb = sizeof(SI);
    PROCESS_INFORMATION PI{};
    DWORD Exit = 99;
    const bool Started = CreateProcessA(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &SI, &PI);
    if (Started) {
        if (WaitForSingleObject(PI.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(PI.hProcess, 98);
        GetExitCodeProcess(PI.hProcess, &Exit);
        CloseHandle(PI.hThread);
        CloseHandle(PI.hProcess);
    }
    SetEnvironmentVariableA("KIT_FILEINSTALL_95", nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, AppKey.c_str());
    DeleteFileA(Copy.c_str());
    ASSERT_TRUE(Started) << Command;
    EXPECT_EQ(Exit, 0u);
}

// Gives the machine's pending-rename key a list that lets nobody write it,
// so that a replacement at the restart cannot be scheduled; the key's own
// list comes back when the guard goes.
struct TRenamesRefused {
    TRenamesRefused() {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManager, 0, READ_CONTROL | WRITE_DAC, &Key)) return;
        DWORD Size = 0;
        RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, nullptr, &Size);
        Saved.resize(Size);
        if (!Size || RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, Saved.data(), &Size)) return;
        SID_IDENTIFIER_AUTHORITY World = SECURITY_WORLD_SID_AUTHORITY;
        PSID Everyone = nullptr;
        if (!AllocateAndInitializeSid(&World, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &Everyone)) return;
        EXPLICIT_ACCESSA Entry{};
        Entry.grfAccessPermissions = KEY_READ | READ_CONTROL | WRITE_DAC;
        Entry.grfAccessMode = SET_ACCESS;
        Entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        Entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        Entry.Trustee.ptstrName = static_cast<LPSTR>(Everyone);
        PACL Acl = nullptr;
        if (SetEntriesInAclA(1, &Entry, nullptr, &Acl) == ERROR_SUCCESS) {
            SECURITY_DESCRIPTOR Sd;
            InitializeSecurityDescriptor(&Sd, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&Sd, TRUE, Acl, FALSE);
            Active = RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, &Sd) ==
                     ERROR_SUCCESS;
            LocalFree(Acl);
        }
        FreeSid(Everyone);
    }
    ~TRenamesRefused() {
        if (Active) RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION, Saved.data());
        if (Key) RegCloseKey(Key);
    }
    static constexpr const char* SessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
    HKEY Key = nullptr;
    std::vector<BYTE> Saved;
    bool Active = false;
};

String RunOnceValue(const String& Name) {
    return ReadRegistryString(rrCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", Name, "none");
}

void DeleteRunOnceValue(const String& Name) {
    HKEY Key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_ALL_ACCESS,
                      &Key))
        return;
    RegDeleteValueA(Key, Name.c_str());
    RegCloseKey(Key);
}

// Installs F over its held destination Name while Windows refuses to
// schedule the replacement at the restart; the batch file registered to run
// once at the next logon ("HarnwellBatFile", numbered when that name is
// taken). Refused is false when the platform cannot be made to refuse.
struct TRefusedReplacement {
    bool Refused = false;
    String Command;   // the RunOnce value
    String Named;     // the batch file as the value names it, without quotes
    String Bat;       // the batch file it starts, by its long name
};
TRefusedReplacement ReplaceRefused(TLogDir* Dir, const String& Work, const String& Dest, const String& WorkName) {
    TRefusedReplacement Result;
    const String Taken = RunOnceValue("HarnwellBatFile");
    EXPECT_EQ(RunOnceValue("HarnwellBatFile1"), "none") << "left by an earlier run";
    WriteRegistryString(rrCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "HarnwellBatFile",
                        "taken");
    {
        THeldFile Held(Dest);
        EXPECT_TRUE(Held.Started);
        TRenamesRefused Guard;
        if (Held.Started && Guard.Active) {
            // the platform must refuse now, or the case cannot be made
            const String Probe = Work + "\\probe.tmp";
            WriteText(Probe, "x");
            Result.Refused = !MoveFileExA(Probe.c_str(), (ExtractFilePath(Dest) + "probe.txt").c_str(), 5);
            if (Result.Refused) Dir->InstallObjects();
        }
    }
    Result.Command = RunOnceValue("HarnwellBatFile1");
    // one argument, in quotes where a character of it would end the command
    Result.Named = Result.Bat = Result.Command;
    if (Result.Named.size() > 2 && Result.Named.front() == '"' && Result.Named.back() == '"')
        Result.Named = Result.Bat = Result.Named.substr(1, Result.Named.size() - 2);
    char Long[MAX_PATH];
    const DWORD N = GetLongPathNameA(Result.Named.c_str(), Long, MAX_PATH);
    if (N > 0 && N < MAX_PATH) Result.Bat = Long;
    if (Taken == "none") DeleteRunOnceValue("HarnwellBatFile");
    else WriteRegistryString(rrCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                             "HarnwellBatFile", Taken);
    DeleteRunOnceValue("HarnwellBatFile1");
    DropPendingRenames(WorkName);
    return Result;
}

// Runs a RunOnce value as the next logon does, as a command line of its
// own; its exit code, or -1.
long RunCommand(String Command) {
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION PI{};
    if (!CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Startup,
                        &PI))
        return -1;
    DWORD Exit = DWORD(-1);
    if (WaitForSingleObject(PI.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(PI.hProcess, DWORD(-1));
    GetExitCodeProcess(PI.hProcess, &Exit);
    CloseHandle(PI.hThread);
    CloseHandle(PI.hProcess);
    return long(Exit);
}

// When Windows refuses the replacement at the restart, a batch file does it
// at the next logon: it erases the old file and moves the new one in place,
// runs once ("HarnwellBatFile", numbered when that name is taken) and is
// removed with the unfinished business.
TEST_F(FileInstallTest, ARefusedReplacementIsLeftToABatchFileAtTheNextLogon) {
    ASSERT_TRUE(NTFamilyOSes.Contains(GetOSVersion()));
    TInstallFile* F = ArchivedFile("F", "readme.wri", "new version");
    WriteText(Dst("readme.wri"), "old version");
    const String ShortDest = ShortPathOf(Dst("readme.wri"));
    const std::string PendingBefore = PendingRenames();
    const TRefusedReplacement R = ReplaceRefused(Dir, Work, Dst("readme.wri"), WorkName());
    if (!R.Refused) GTEST_SKIP() << "the pending renames cannot be refused on this system";

    const String Bat = R.Bat;
    ASSERT_NE(Bat, "none");
    const std::string Lines = ReadText(Bat);
    DeleteFileA(Bat.c_str());
    EXPECT_TRUE(SameText(ExtractFileExt(Bat), ".bat")) << Bat;
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    EXPECT_TRUE(SameText(ExtractFilePath(Bat), AddBackslash(RemoveBackslash(Temp)))) << Bat;
    EXPECT_EQ(Lines, "erase " + ShortDest + "\r\nmove " + ExtractFilePath(ShortDest) + "readme.1 " +
                         ExtractFilePath(ShortDest) + "readme.wri\r\n");
    EXPECT_EQ(F->GetDestName(), "readme.1");
    EXPECT_TRUE(Install->Reboot);
    EXPECT_EQ(PendingRenames(), PendingBefore);
    EXPECT_EQ(Install->Unfinished, std::vector<std::string>({Bat + "|1", "F|0"}));
}

// The same, run as the next logon runs it: the new file goes in place under
// its own name (the erased file's short name would give a file of that
// name), in a folder whose path holds blanks, beside files named like the
// pieces of the paths, which stay as they are. Name is the file's name,
// Pieces the files named like the pieces, TempFolder the temporary folder's
// path below Work.
void ExpectReplacedByTheBatchFile(TLogDir* Dir, const String& Work, const String& WorkName, TInstallFile* F,
                                  const String& Name, const std::vector<String>& Pieces,
                                  const String& TempFolder = "my temp") {
    const String Folder = Work + "\\dest\\My Docs";
    F->SetDestDir(Folder);
    const String Dest = Folder + "\\" + Name, TempName = ChangeFileExt(Name, ".1");
    WriteText(Dest, "old version");
    std::vector<String> Decoys = {Work + "\\dest\\My"};
    for (const String& P : Pieces) Decoys.push_back(Folder + "\\" + P);
    for (const String& D : Decoys) WriteText(D, "decoy");
    // the batch file goes into a temporary folder whose path holds a blank
    const String Temp = Work + "\\" + TempFolder;
    ForceDirectories(Temp);
    char OldTmp[MAX_PATH] = "", OldTemp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", OldTmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", OldTemp, MAX_PATH);
    SetEnvironmentVariableA("TMP", Temp.c_str());
    SetEnvironmentVariableA("TEMP", Temp.c_str());
    const TRefusedReplacement R = ReplaceRefused(Dir, Work, Dest, WorkName);
    SetEnvironmentVariableA("TMP", OldTmp[0] ? OldTmp : nullptr);
    SetEnvironmentVariableA("TEMP", OldTemp[0] ? OldTemp : nullptr);
    if (!R.Refused) GTEST_SKIP() << "the pending renames cannot be refused on this system";
    ASSERT_NE(R.Bat, "none");
    EXPECT_EQ(F->GetDestName(), TempName);
    ASSERT_EQ(ReadText(Folder + "\\" + TempName), "new version");
    // the next logon runs the value as a command line: no blank may split it
    EXPECT_TRUE(SameText(ExtractFilePath(R.Bat), AddBackslash(Temp))) << R.Bat;
    EXPECT_EQ(R.Named.find(' '), String::npos) << R.Command;
    EXPECT_EQ(ReadText(R.Named), ReadText(R.Bat));
    const String ShortFolder = ShortPathOf(Folder);
    ASSERT_EQ(ShortFolder.find(' '), String::npos) << ShortFolder;
    auto Argument = [](const String& P) { return P.find(' ') == String::npos ? P : "\"" + P + "\""; };
    EXPECT_EQ(ReadText(R.Bat), "erase " + ShortPathOf(Dest) + "\r\nmove " + Argument(ShortFolder + "\\" + TempName) +
                                   " " + Argument(ShortFolder + "\\" + Name) + "\r\n");
    EXPECT_EQ(RunCommand(R.Command), 0) << R.Command;
    DeleteFileA(R.Bat.c_str());
    EXPECT_EQ(ReadText(Dest), "new version");
    EXPECT_FALSE(FileExists(Folder + "\\" + TempName));
    for (const String& D : Decoys) EXPECT_EQ(ReadText(D), "decoy") << D;
    // nothing beside them, such as a file under the erased file's short name
    WIN32_FIND_DATAA Found;
    std::vector<String> Names;
    HANDLE H = FindFirstFileA((Folder + "\\*").c_str(), &Found);
    for (bool More = H != INVALID_HANDLE_VALUE; More; More = FindNextFileA(H, &Found))
        if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Names.push_back(Found.cFileName);
    if (H != INVALID_HANDLE_VALUE) FindClose(H);
    EXPECT_EQ(Names.size(), Pieces.size() + 1) << Names.size();
}

TEST_F(FileInstallTest, ARefusedReplacementOfANameWithBlanksIsDoneByItsBatchFile) {
    ASSERT_TRUE(NTFamilyOSes.Contains(GetOSVersion()));
    ForceDirectories(Work + "\\dest\\My Docs");
    TInstallFile* F = ArchivedFile("F", "read me.wri", "new version");
    ExpectReplacedByTheBatchFile(Dir, Work, WorkName(), F, "read me.wri", {"read", "me.wri", "me.1"});
}

TEST_F(FileInstallTest, ARefusedReplacementOfALongNameIsDoneByItsBatchFile) {
    ASSERT_TRUE(NTFamilyOSes.Contains(GetOSVersion()));
    ForceDirectories(Work + "\\dest\\My Docs");
    TInstallFile* F = ArchivedFile("F", "readmefirst.wri", "new version");
    ExpectReplacedByTheBatchFile(Dir, Work, WorkName(), F, "readmefirst.wri", {});
}

// The RunOnce value is a command line that the command processor reads: a
// temporary folder whose short form keeps "&" and "%" ("R&D", "100%") and
// whose long form holds the other characters that end a command or an
// argument still names the batch file.
TEST_F(FileInstallTest, ARefusedReplacementIsDoneFromATemporaryFolderOfTheProcessorsCharacters) {
    ASSERT_TRUE(NTFamilyOSes.Contains(GetOSVersion()));
    ForceDirectories(Work + "\\dest\\My Docs");
    TInstallFile* F = ArchivedFile("F", "readme.wri", "new version");
    ExpectReplacedByTheBatchFile(Dir, Work, WorkName(), F, "readme.wri", {}, "R&D\\100%\\x (1), a;b ^!");
}

// A file whose name, and so its archive entry's name and its destination
// name, leads out of its folder is refused before the destination is
// looked at: the file that the name points at is neither replaced nor
// deleted, and nothing is written.
TEST_F(FileInstallTest, ANameThatLeadsOutOfTheDestinationIsRefused) {
    // The third row writes into this folder, so it has to exist beforehand.
    ForceDirectories(Work + "\\src\\sub");
    const struct { const char* Name; const char* Lands; } Rows[] = {
        {"../E.txt", "E.txt"},            // the destination name would point at Work\E.txt
        {"..\\E.txt", "E.txt"},
        {"sub/E.txt", "src\\sub\\E.txt"},
        {"sub\\..\\..\\E.txt", "E.txt"},
    };
    for (const auto& R : Rows) {
        // Starts a new archive for each row, so the refused entry of the row before is not in it.
        Archived = 0;
        const String There = Work + "\\" + R.Lands;
        TInstallFile* F = ArchivedFile(("F" + std::to_string(&R - Rows)).c_str(), R.Name, "archived");
        // what lies where the name points, beside the destination
        WriteText(There, "beside");
        // This is the place the name would reach from the destination folder: dest\.. is Work
        // itself. For some rows it is the same file as There.
        WriteText(Work + "\\dest\\..\\E.txt", "beside");
        EXPECT_EQ(MessageOf<EHnwlCompress>([&] { F->InstallObjects(); }),
                  "Cannot extract the file <" + F->SourcePath() + "> of the archive <" + Work + "\\files.1>: <" +
                      R.Name + "> is not the name of a file")
            << R.Name;
        // Both places still hold their own text, so the refusal came before anything was replaced
        // or deleted there.
        EXPECT_EQ(ReadText(There), "beside") << R.Name;
        EXPECT_EQ(ReadText(Work + "\\E.txt"), "beside") << R.Name;
        EXPECT_FALSE(FileExists(Dst("E.txt"))) << R.Name;
        EXPECT_EQ(F->GetState(), ifsNone) << R.Name;
        F->Free();
    }
    // a plain name with trailing dots is the same name to Windows
    TInstallFile* F = ArchivedFile("Plain", "plain.txt", "archived");
    // Windows drops trailing dots from a file name, so the file written is plain.txt, and the name
    // must not be refused for differing from the archive entry by the dot.
    F->SetDestName("plain.txt.");
    F->InstallObjects();
    EXPECT_EQ(ReadText(Dst("plain.txt")), "archived");
}

}  // namespace
