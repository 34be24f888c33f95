// The status protocol: the downward broadcast to helpers of type 2000 and
// above, and the upward codes 1001-1016 that busy file containers handle,
// with their totals, percentages, events and errors.
#include "model_support.h"

namespace {

// Checks status traffic on one small project tree: Install holds Group, Top and Manager, Group
// holds Dir, and Dir holds F1 and F2. The fixture loads this text afresh for each test. Container
// events and recording helpers write to one shared log, so the order of its lines shows the path a
// code took. Tests of upward codes usually mark the levels busy, send the code in at Dir, then
// compare the log and the byte counts.
const char* const TreeText =
    "  object Install: TTestInstall\n  end\n"
    "  object Group: TInstallGroup\n    Container = Install\n  end\n"
    "  object Dir: TInstallDirectory\n    Container = Group\n  end\n"
    "  object F1: TRecordingFile\n    Container = Dir\n    FileName = 'one.txt'\n  end\n"
    "  object F2: TRecordingFile\n    Container = Dir\n    FileName = 'two.txt'\n  end\n"
    "  object Top: TRecordingFile\n    Container = Install\n    FileName = 'top.txt'\n  end\n"
    "  object Manager: TProbe\n    Container = Install\n    Type = 9000\n  end\n";

class Status : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the tests, so lines left by an earlier one would spoil the exact
        // comparisons.
        Log().clear();
        Root = LoadProject(TreeText);
        Install = Find<TTestInstall>(Root, "Install");
        Group = Find<TInstallGroup>(Root, "Group");
        Dir = Find<TInstallDirectory>(Root, "Dir");
        F1 = Find<TRecordingFile>(Root, "F1");
        F2 = Find<TRecordingFile>(Root, "F2");
        for (TFileContainer* C : Levels()) {
            // A container's line reads name, "status", file, file percent, total percent, as in
            // "Dir status F1 50 50". A helper's line is just its name and the code, as in "F2
            // -998". The lambda captures C by value because the loop variable changes.
            C->OnStatus = [C](TCustomInstallFile* F, int FilePercent, int TotalPercent) {
                Log().push_back(C->GetName() + " status " + F->GetName() + " " + std::to_string(FilePercent) + " " +
                                std::to_string(TotalPercent));
            };
        }
    }
    void TearDown() override {
        // Root is still null here when loading the project failed, and the other pointers lead
        // into its tree, so they must not be used after this.
        if (Root) Root->Free();
    }
    // Innermost level first, the same order in which an upward code climbs from Dir to Install.
    std::vector<TFileContainer*> Levels() const { return {Dir, Group, Install}; }
    void Busy(TInstallFileState State = ifsInstall) {
        // Writes the state directly, so a level counts as busy without an install step running and
        // adding its own events to the log.
        for (TFileContainer* C : Levels()) C->FState = State;
    }
    void Totals(int32_t DirTotal, int32_t GroupTotal, int32_t InstallTotal) {
        Dir->FProgressTotal = DirTotal;
        Group->FProgressTotal = GroupTotal;
        Install->FProgressTotal = InstallTotal;
    }
    // A progress report of F: FileBytesDone bytes of the file; Done when it finished.
    void Report(TCustomInstallFile* F, int32_t FileBytesDone, int32_t FileSize, bool Done) {
        TObjectPtr<TFileStatusParameter> P(New<TFileStatusParameter>());
        P->FileBytesDone = FileBytesDone;
        // The file's own percentage is worked out by the sender, from the file's size. It
        // therefore stays at 50 for 500 of 1000 bytes even when a container's total is zero.
        P->FilePercent = StatusPercent(FileBytesDone, FileSize);
        P->FileName = F->GetFileName();
        P->Stats.FileSize = FileSize;
        P->Stats.Done = Done;
        TObjectPtr<TList> L(New<TList>());
        // The order is part of the protocol: the file first, then the parameter. The BadParameter
        // cases show that the reverse order raises an exception.
        L->Add(static_cast<TObject*>(F));
        L->Add(static_cast<TObject*>(P.get()));
        Dir->DoInformationEventControl(F, icInstallStatus, L.get());
        // The levels write their figures into this one parameter as the code climbs, so what is
        // left at the end comes from the last level that handled it.
        Last = {P->TotalBytesDone, P->TotalPercent};
    }
    TTestRoot* Root = nullptr;
    TTestInstall* Install = nullptr;
    TInstallGroup* Group = nullptr;
    TInstallDirectory* Dir = nullptr;
    TRecordingFile *F1 = nullptr, *F2 = nullptr;
    std::pair<int32_t, int32_t> Last;   // what the parameter held when the report came back
};

// Files of one type stand in the reverse order of their adding: F2 before F1.
TEST_F(Status, BroadcastReachesOnlyOwnHelpersOfType2000AndAbove) {
    // Install's broadcast stays with its direct helpers: F1 and F2, two levels further down, are
    // not in the expected log.
    Install->Broadcast(Install, scReboot, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Top -987", "Manager -987"}));
    Log().clear();
    Dir->PostStatusMessage("reading");
    Dir->EndStatusMessage();
    EXPECT_EQ(Log(), (std::vector<std::string>{"F2 -974", "F1 -974", "F2 -973", "F1 -973"}));
}

// A container passes over its helpers that do nothing with the codes (the
// kit's own file objects) and reaches every other one, as its helpers are
// at the moment of the broadcast.
TEST_F(Status, ABroadcastReachesTheHelpersAsTheyAreAtThatMoment) {
    // Plain writes no line of its own, so the check is that its presence leaves the calls to F2
    // and F1 and their order unchanged.
    auto* Plain = New<TInstallFile>(Root);
    Plain->SetName("Plain");
    Plain->SetContainer(Dir);
    Dir->Broadcast(Dir, scReboot, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"F2 -987", "F1 -987"}));
    Log().clear();
    F2->SetContainer(Group);
    Dir->Broadcast(Dir, scReboot, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"F1 -987"}));
    Log().clear();
    F1->SetContainer(Group);
    Dir->Broadcast(Dir, scReboot, nullptr);
    EXPECT_TRUE(Log().empty());
    // The broadcast just before found no listener in Dir. A helper that arrives afterwards must
    // still be reached, so a container may not hold on to an earlier finding that nobody listens.
    auto* Probe = New<TProbe>(Root, 9000);
    Probe->SetName("Late");
    Probe->SetContainer(Dir);
    Dir->Broadcast(Dir, scReboot, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Late -987"}));
    Log().clear();
    Group->Broadcast(Group, scReboot, nullptr);
    // F2 moved into Group first and F1 second, and the later arrival stands in front, hence F1
    // before F2 here.
    EXPECT_EQ(Log(), (std::vector<std::string>{"F1 -987", "F2 -987"}));
}

TEST_F(Status, TheStatusTextTravelsInAMessageParameter) {
    class TTextReader : public TProbe {
    public:
        using TProbe::TProbe;
        void StatusNotify(TObject*, int Code, TObject* PO) override {
            // The cast passes over codes that carry another kind of object or none. The text is
            // copied into the probe, so it can be read after the call has returned.
            if (auto* M = dynamic_cast<TMessageParameter*>(PO)) Text = std::to_string(Code) + " " + M->Message;
        }
        std::string Text;
    };
    // Type 9000 lies above the limit of 2000, so the broadcast reaches this probe.
    auto* R = New<TTextReader>(Root, 9000);
    R->SetContainer(Install);
    Install->PostStatusMessage("Reading archive information");
    EXPECT_EQ(R->Text, "-974 Reading archive information");
}

// Bytes done, bytes in total, and the whole percentage expected from them.
struct TPercentCase {
    int32_t Done, Total, Percent;
};

class Percent : public ::testing::TestWithParam<TPercentCase> {};

TEST_P(Percent, RoundsHalvesToEven) {
    EXPECT_EQ(StatusPercent(GetParam().Done, GetParam().Total), GetParam().Percent);
}

// The halves decide the rounding: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, 23 of
// 40 is 57.5 and gives 58. A total of 0 gives 0 instead of a division, and 600 of 400 gives 150,
// so the result is not capped at 100.
INSTANTIATE_TEST_SUITE_P(Cases, Percent,
                         ::testing::Values(TPercentCase{200, 400, 50}, TPercentCase{1, 8, 12}, TPercentCase{3, 8, 38},
                                           TPercentCase{5, 0, 0}, TPercentCase{0, 0, 0}, TPercentCase{23, 40, 58},
                                           TPercentCase{600, 400, 150}));

TEST_F(Status, EachBusyLevelMeasuresTheFileAgainstItsOwnTotals) {
    Busy();
    Totals(1000, 4000, 8000);
    // Bytes of files finished earlier. Each level adds the report's 500 to its own count, so Group
    // reaches 1500 of 4000, which is 37.5 and rounds to 38, and Install reaches 3500 of 8000,
    // which is 43.75 and rounds to 44.
    Group->FBytesDone = 1000;
    Install->FBytesDone = 3000;
    Report(F1, 500, 1000, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Dir status F1 50 50", "F2 -998", "F1 -998",      // Dir: 500 of 1000
                         "Group status F1 50 38",                           // Group: 1500 of 4000
                         "Install status F1 50 44", "Top -998", "Manager -998"}));   // Install: 3500 of 8000
    EXPECT_EQ(Last, (std::pair<int32_t, int32_t>{3500, 44}));   // the top level's figures
    // An interim report is used for the percentage but not stored; otherwise the next report of
    // the same file would count its bytes twice.
    EXPECT_EQ(Dir->FBytesDone, 0);
    Report(F1, 1000, 1000, true);   // finished: every level counts the file
    EXPECT_EQ(Dir->FBytesDone, 1000);
    EXPECT_EQ(Group->FBytesDone, 2000);
    EXPECT_EQ(Install->FBytesDone, 4000);
}

TEST_F(Status, AnIdleContainerNeitherHandlesNorPassesOn) {
    Busy();
    // Dir is where the report enters, so with Dir idle the busy levels above it get nothing, and
    // even a finished file leaves their counts alone.
    Dir->FState = ifsNone;
    Report(F1, 500, 1000, true);
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_EQ(Group->FBytesDone, 0);
    // a busy directory in an idle group: the install never hears of it
    Busy();
    Group->FState = ifsNone;
    Totals(1000, 1000, 1000);
    Report(F1, 500, 1000, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dir status F1 50 50", "F2 -998", "F1 -998"}));
}

TEST_F(Status, WithAZeroTotalEveryPercentageIsZero) {
    // Compressing counts as busy just as installing does.
    Busy(ifsCompress);
    Totals(0, 0, 0);
    Report(F1, 500, 1000, false);
    EXPECT_EQ(Last.second, 0);
    EXPECT_EQ(Log()[0], "Dir status F1 50 0");
}

TEST_F(Status, AFileKeptOrSkippedCountsAsDone) {
    Busy();
    Totals(4000, 4000, 4000);
    Dir->FBytesDone = 1000;
    Group->FBytesDone = 1000;
    Install->FBytesDone = 1000;
    F1->SetSize(1000);
    // The counts are not reset between the two rounds: F1's 1000 bytes take each level from 1000
    // to 2000 (50 percent), then to 3000 (75 percent). Swapping the codes would break the expected
    // values.
    for (int Code : {icFileNotCopied, icInstallSkipped}) {
        Log().clear();
        // These two codes take the file itself as the parameter, not a list, and report the file
        // as 100 percent.
        Dir->DoInformationEventControl(F1, Code, F1);
        const int Done = Code == icFileNotCopied ? 2000 : 3000;
        const std::string Percent = std::to_string(StatusPercent(Done, 4000));
        EXPECT_EQ(Log()[0], "Dir status F1 100 " + Percent);
        EXPECT_EQ(Dir->FBytesDone, Done);
        EXPECT_EQ(Install->FBytesDone, Done);
    }
}

TEST_F(Status, NewDiskRunsEachLevelsHandlerAndAsksTheHelpers) {
    Busy();
    // Only Group has a handler, so it alone adds a "disk" line. Path is a reference: what the
    // handler assigns ends up in the parameter that the sender reads afterwards.
    Group->OnNewDisk = [](TCustomInstallFile* F, int Disk, String& Path) {
        Log().push_back("Group disk " + std::to_string(Disk) + " " + Path);
        Path = "b:\\second";
    };
    TObjectPtr<TDiskParameter> P(New<TDiskParameter>());
    P->NewDisk = 2;
    P->Path = "a:";
    TObjectPtr<TList> L(New<TList>());
    L->Add(static_cast<TObject*>(F1));
    L->Add(static_cast<TObject*>(P.get()));
    Dir->DoInformationEventControl(F1, icNewDisk, L.get());
    // Group's answer does not end the climb, since Install's helpers are still asked after it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"F2 -993", "F1 -993", "Group disk 2 a:", "Top -993", "Manager -993"}));
    EXPECT_EQ(P->Path, "b:\\second");
    EXPECT_EQ(F1->GetTag(), 1);   // the request was dealt with
}

TEST_F(Status, ReplacingAndDownloadProgressReachEveryLevel) {
    Busy();
    Dir->OnReplacing = [](TCustomInstallFile* F) { Log().push_back("Dir replacing " + F->GetName()); };
    // The expected line "Group data Group F1.1 4 8 0 none" shows two things about the passed-on
    // event: the sender is the container that fires it, not the file, and the buffer is null
    // although the download was given Block.
    Group->OnDataReceived = [](TObject* Sender, const String& Name, int Bytes, int Total, int Size, const void* Buffer) {
        Log().push_back("Group data " + dynamic_cast<TComponent*>(Sender)->GetName() + " " + Name + " " +
                        std::to_string(Bytes) + " " + std::to_string(Total) + " " + std::to_string(Size) +
                        (Buffer ? " buffer" : " none"));
    };
    Dir->DoInformationEventControl(F1, icReplacing, F1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Dir replacing F1", "F2 -997", "F1 -997", "Top -997", "Manager -997"}));
    Log().clear();
    // a file's download: its own event and helpers, then up the tree
    char Block[4] = {};
    F1->DataReceived(nullptr, "F1.1", 4, 8, 0, Block);
    EXPECT_EQ(Log(), (std::vector<std::string>{"F2 -988", "F1 -988", "Group data Group F1.1 4 8 0 none", "Top -988",
                                               "Manager -988"}));
}

TEST_F(Status, ADownloadOfUnknownSizeReportsZeroPercent) {
    // Starts at -1 so that the expected 0 proves that the reader was really called.
    int Percent = -1;
    class TPercentReader : public TProbe {
    public:
        TPercentReader(TComponent* Owner, int* Out) : TProbe(Owner, 9000), FOut(Out) {}
        void StatusNotify(TObject*, int Code, TObject* PO) override {
            if (auto* D = dynamic_cast<TDownloadStatusParameter*>(PO)) *FOut = D->Percent;
        }
        int* FOut;
    };
    auto* R = New<TPercentReader>(Root, &Percent);
    // The reader sits inside the file, so it hears the file's own notice. No container has been
    // made busy for this test.
    R->SetContainer(F1);
    F1->DataReceived(nullptr, "F1.1", 10, 10, 0, nullptr);
    EXPECT_EQ(Percent, 0);
    // The percentage comes from the running total, 30 of 40, which is 75. The 10 bytes of this
    // block alone would give 25.
    F1->DataReceived(nullptr, "F1.1", 10, 30, 40, nullptr);
    EXPECT_EQ(Percent, 75);
}

// Upward codes that are passed on without handling reach the top unchanged.
TEST_F(Status, OtherCodesArePassedOnUnhandled) {
    Busy();
    int Seen = 0;
    // Replaces the logging handler at the top level, so Seen watches Install while the empty log
    // answers for Dir and Group.
    Install->OnStatus = [&](TCustomInstallFile*, int, int) { ++Seen; };
    // These codes are sent with a nil parameter and must not raise, unlike the handled codes in
    // the BadParameter cases, where nil is an error.
    for (int Code : {icFileInstalled, icBeforeInstallFile, icBeforeCompress, icAfterCompress, icBeforeCopy, icAfterCopy,
                     icContainerBegin, icContainerEnd, 4711})
        EXPECT_NO_THROW(Dir->DoInformationEventControl(F1, Code, nullptr)) << Code;
    EXPECT_EQ(Seen, 0);
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
struct TBadCase {
    const char* Title;
    int Code;
    int Shape;   // what the parameter object is (below)
    // Compared with the exception's text letter for letter, so a reworded message has to be
    // changed here too.
    const char* Message;
};
// The names of the list shapes give the entries in order: poListParamFile holds the parameter
// first and the file second.
enum { poNil, poFile, poParam, poListShort, poListParamFile, poListFileFile, poListFileStatus, poDisk };

// Status is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BadParameter : public Status, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(BadParameter, RaisesAndStopsTheCode) {
    const TBadCase& Case = GetParam();
    Busy();
    TObjectPtr<TFileStatusParameter> P(New<TFileStatusParameter>());
    TObjectPtr<TList> L(New<TList>());
    // Stays null for poNil, which has no case below. Otherwise it points at the file, the
    // parameter or the list.
    TObject* PO = nullptr;
    switch (Case.Shape) {
    case poFile: PO = F1; break;
    case poParam: PO = P.get(); break;
    case poListShort: L->Add(static_cast<TObject*>(F1)); PO = L.get(); break;
    case poListParamFile: L->Add(static_cast<TObject*>(P.get())); L->Add(static_cast<TObject*>(F1)); PO = L.get(); break;
    case poListFileFile: L->Add(static_cast<TObject*>(F1)); L->Add(static_cast<TObject*>(F2)); PO = L.get(); break;
    case poListFileStatus: L->Add(static_cast<TObject*>(F1)); L->Add(static_cast<TObject*>(P.get())); PO = L.get(); break;
    default: break;
    }
    EXPECT_EQ(MessageOf<IEFileContainer>([&] { Dir->DoInformationEventControl(F1, Case.Code, PO); }), Case.Message);
    EXPECT_EQ(Log(), std::vector<std::string>{});   // nothing handled, nothing passed on
}

// The rows for lists follow the checks one by one: is it a list, has it two entries, is the first
// a file, is the second the parameter that the code needs. Test names use the index because titles
// repeat and hold blanks, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadParameter,
    ::testing::Values(
        TBadCase{"nil", icReplacing, poNil, "Dir got a nil PO parameter"},
        TBadCase{"nil", icInstallStatus, poNil, "Dir got a nil PO parameter"},
        TBadCase{"nil", icNewDisk, poNil, "Dir got a nil PO parameter"},
        TBadCase{"nil", icDownloadStatus, poNil, "Dir got a nil PO parameter"},
        TBadCase{"nil", icInstallSkipped, poNil, "Dir got a nil PO parameter"},
        TBadCase{"nil", icFileNotCopied, poNil, "Dir got a nil PO parameter"},
        TBadCase{"not a file", icReplacing, poParam, "DoInformationEventControl parameter is not TInstallFile"},
        TBadCase{"not a list", icCopyStatus, poFile, "DoInformationEventControl--PO is not a TList object"},
        TBadCase{"short", icCompressStatus, poListShort, "DoInformationEventControl--Not engouh parameters for status event"},
        TBadCase{"reversed", icInstallStatus, poListParamFile, "DoInformationEventControl says bad first parameter"},
        TBadCase{"second", icInstallStatus, poListFileFile, "DoInformationEventControl says bad second parameter"},
        TBadCase{"disk first", icNewDisk, poListParamFile, "DoInformationEventControl says bad 1 parameter"},
        TBadCase{"disk second", icNewDisk, poListFileStatus, "DoInformationEventControl says bad 2 parameter"},
        TBadCase{"download", icDownloadStatus, poFile, "The PO object passed to Dir is not a TDownloadStatusParameter object"},
        TBadCase{"skipped", icInstallSkipped, poParam, "DoInformationEventControl says bad first parameter"}),
    [](const auto& Info) { return "case" + std::to_string(Info.index); });

// ---------------------------------------------------------------------------
// The install step of a container.
TEST_F(Status, InstallObjectsTotalsTheSubtreeAndEndsCleanly) {
    F1->SetSize(300);
    F2->SetSize(100);
    // An excluded file adds nothing to the total, so 300 is expected and not 400. It is not
    // processed either, yet as a helper it still hears the directory's codes.
    F2->SetInclude(false);
    std::vector<std::string> Seen;
    // Records the total and the state at the moment of the event, which proves that both are set
    // before the handler runs.
    Dir->OnBeforeInstallObjects = [&](TInstallContainer* C) {
        Seen.push_back("before " + std::to_string(Dir->FProgressTotal) + " " + std::to_string(int(Dir->GetState())));
    };
    Dir->OnAfterInstallObjects = [&](TInstallContainer* C, bool WasAborted) {
        Seen.push_back(std::string("after ") + (WasAborted ? "aborted" : "normal"));
    };
    Group->FState = ifsInstall;   // the group hears of the directory's begin and end
    Group->OnStatus = nullptr;
    Dir->InstallObjects();
    EXPECT_EQ(Seen, (std::vector<std::string>{"before 300 2", "after normal"}));
    // The directory must be idle again after the step, or it would go on handling codes that reach
    // it later.
    EXPECT_EQ(Dir->GetState(), ifsNone);
    EXPECT_TRUE(Dir->FDone);
    // the files were processed; the directory told its helpers it began and finished
    EXPECT_EQ(Log(), (std::vector<std::string>{"F2 -992", "F1 -992", "F2 -996", "F1 -996"}));
    EXPECT_TRUE(F1->FDone);
    EXPECT_FALSE(F2->FDone);
}

TEST_F(Status, InstallObjectsEndsCleanlyWhenAFileRaises) {
    F1->OnBeforeProcess = [](TInstallContainer*) { throw IECustomInstallFile("disk on fire"); };
    bool After = false, Aborted = false;
    Dir->OnAfterInstallObjects = [&](TInstallContainer*, bool WasAborted) {
        After = true;
        Aborted = WasAborted;
    };
    // The flag belongs to a shared object outside the fixture, so it is lowered again right after
    // the run; left up, it would carry over into later tests.
    SharedCompressor->SetAbort(true);
    // The file's exception must come out of InstallObjects with its message intact, after the
    // closing event and codes have gone out.
    EXPECT_EQ(MessageOf<IECustomInstallFile>([&] { Dir->InstallObjects(); }), "disk on fire");
    SharedCompressor->SetAbort(false);
    EXPECT_TRUE(After);
    EXPECT_TRUE(Aborted);
    EXPECT_EQ(Dir->GetState(), ifsNone);
    EXPECT_EQ(Log().back(), "F1 -996");   // scOperationFinished all the same
}

TEST_F(Status, TheInstallComponentDoesNotFireItsOwnAfterInstallObjects) {
    bool Fired = false;
    Install->OnAfterInstallObjects = [&](TInstallContainer*, bool) { Fired = true; };
    Install->InstallObjects();
    EXPECT_FALSE(Fired);
    // Shows that the run did go down the tree, so the missing event cannot be put down to a run
    // that did nothing.
    EXPECT_TRUE(Dir->FDone);
    EXPECT_TRUE(F1->FDone);
}

}  // namespace
