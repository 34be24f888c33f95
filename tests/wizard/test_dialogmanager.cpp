// Dialog managers and the form registries: the registries and their order,
// the lookup of a page's manager, which broadcasts each kind of manager
// answers, the progress forms, and the wizard's end and cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include "cmp_TInstall.h"
#include "cmp_TNetInstallLocation.h"
#include "cmp_TTranslator.h"
#include "dlgcmp_TBaseDlg.h"
#include "StoredForm.h"
#include "exceptions_Harnwell.h"
#include "wizard_test_pages.h"

// Puts dialog managers to work under a test install, mostly by broadcasting status codes, and
// checks which windows, forms, errors and aborts come of it. The fixture owns a form that holds
// the install and its managers, while page behaviour is set through the shared TestPages array and
// read back from PrepareLog. Form classes reach the managers through program-wide lists, so a test
// has to take its own entries out again. Windows that run a modal loop are answered from timer
// callbacks, because the call that opened them does not return until they close.
KIT_REGISTER_CLASS(TTestPageA) {}
KIT_REGISTER_CLASS(TTestPageB) {}
KIT_REGISTER_CLASS(TTestPageC) {}
KIT_REGISTER_CLASS(TTestPageD) {}
KIT_REGISTER_CLASS(TTestCopyForm) {}

namespace {

// Turns an expected failure into a text that can be compared: the message of a thrown Exception,
// or "no exception" when Fn returns, so a missing throw fails the comparison. Something thrown
// that is not an Exception passes through to the test.
template <class F>
std::string MessageOf(F Fn) {
    try {
        Fn();
    } catch (Exception& X) {
        return X.Message;
    }
    return "no exception";
}

// A manager that records the windows it would open instead of opening them.
class TRecordingManager : public TDialogManager {
    KIT_CLASS(TRecordingManager, TDialogManager)
public:
    using TDialogManager::TDialogManager;
    // Both overrides note a word and return, so a broadcast comes straight back and no timer is
    // needed to close a window.
    void ShowWizard() override { Log.push_back("wizard"); }
    void ShowChangeDisk(TObject*) override { Log.push_back("disk"); }
    std::vector<std::string> Log;
};

// A form with the install component and the dialog managers a test asks for.
struct WizardTest : ::testing::Test {
    // TestPages and PrepareLog outlive a test, so both are reset here; otherwise settings and log
    // entries of an earlier test would show up in this one.
    void SetUp() override {
        Form = New<TForm>(Application);
        Form->SetName("DialogManagerTestForm");
        Install = New<TInstall>(Form);
        Install->SetName("Install1");
        for (auto& P : TestPages) P = TTestPageSettings();
        PrepareLog.clear();
    }
    // Entries leave their list before they are freed, so the lists never hold a dead pointer.
    // Freeing the form then takes the install and the managers with it, and the last check proves
    // that no wizard left its manager behind as the current one.
    void TearDown() override {
        for (TBIFEntry* E : Registered) {
            BIFList->Remove(E);
            E->Free();
        }
        for (TDCFEntry* E : RegisteredCopy) {
            DCFList->Remove(E);
            E->Free();
        }
        Form->Free();
        EXPECT_EQ(CurrentDialogManager, nullptr);
    }
    // The manager belongs to Form, so tests need not free it. Without a container it hangs
    // directly on Install; passing a group places it one level lower, where the lookup by kind
    // does not see it.
    template <class M = TDialogManager>
    M* Manager(TManagerType Kind, TInstallContainer* Container = nullptr) {
        M* D = New<M>(Form);
        D->ManagerType = Kind;
        D->SetContainer(Container ? Container : Install);
        return D;
    }
    // Registers a page without a dialog component and remembers the entry, so that TearDown can
    // take it out of the list.
    void Register(TFormClass Class) { Registered.push_back(RegisterInstallForm(Class, nullptr, 0)); }
    TForm* Form = nullptr;
    TInstall* Install = nullptr;
    std::vector<TBIFEntry*> Registered;
    std::vector<TDCFEntry*> RegisteredCopy;
};

// A change-disk form that answers with the folder and result a test sets.
class TTestDiskForm : public TBaseChangeDiskForm {
    KIT_CLASS(TTestDiskForm, TBaseChangeDiskForm)
public:
    explicit TTestDiskForm(TComponent* AOwner) : TBaseChangeDiskForm(AOwner) {
        // The manager is looked up while the form is being constructed, so a dmChangeDisk manager
        // has to exist before the form is opened.
        SetDM(FindDialogManager(dmChangeDisk));
    }
    // The manager creates the form itself and the test holds no pointer to it. Static members
    // therefore carry the answer in and the number of showings out.
    static inline TModalResult Answer = mrOk;
    static inline int Shown = 0;
};

// Runs from the modal loop's message dispatch. The IsModal test passes over a form that is not yet
// running its loop. The new path is built from the requested disk, so NewDisk 2 gives "B:\Disk2",
// and setting the modal result lets the loop end.
void CALLBACK AnswerTheDiskForm(HWND, UINT, UINT_PTR, DWORD) {
    for (int I = 0; I < Screen->GetFormCount(); ++I)
        if (auto* F = dynamic_cast<TTestDiskForm*>(Screen->GetForm(I)); F && F->IsModal()) {
            ++TTestDiskForm::Shown;
            F->DiskParameter->Path = "B:\\Disk" + std::to_string(F->DiskParameter->NewDisk);
            F->SetModalResult(TTestDiskForm::Answer);
        }
}

// A dialog component that shows a page of its own.
class TTestDialog : public TCustomBaseInstallDlg {
    KIT_CLASS(TTestDialog, TCustomBaseInstallDlg)
public:
    using TCustomBaseInstallDlg::TCustomBaseInstallDlg;
    // Names the form class the component opens; page D is also the class that AnswerTheDialogPage
    // looks for, so the two must stay in step.
    TFormClass DialogClass() override { return TTestPageD::StaticClass(); }
    bool CanShow() override { return Showable; }
    // A test sets this to false to make CanShow refuse, which keeps the page out of a wizard.
    bool Showable = true;
};

// A progress form read from a stored form, as the project's forms are.
class TStoredCopyForm : public TBaseDuringCopyForm {
    KIT_CLASS(TStoredCopyForm, TBaseDuringCopyForm)
public:
    // The stored text gives the form its name as well as its caption. Closed progress forms stay
    // alive, so the next one read from the same text meets a name already in use; the test of
    // repeated operations depends on this.
    explicit TStoredCopyForm(TComponent* AOwner) : TBaseDuringCopyForm(AOwner) {
        ReadRootComponent(this, "object StoredCopyForm: TStoredCopyForm\n  Caption = 'Copying'\nend\n");
        SetDM(FindDialogManager(dmDuringCopyFiles));
    }
};

// Read by the callback at each tick, so it has to be set before the page is executed.
TModalResult DialogAnswer = mrOk;
void CALLBACK AnswerTheDialogPage(HWND, UINT, UINT_PTR, DWORD) {
    for (int I = 0; I < Screen->GetFormCount(); ++I)
        if (auto* F = dynamic_cast<TTestPageD*>(Screen->GetForm(I)); F && F->IsModal()) F->SetModalResult(DialogAnswer);
}

// Presses Next once per tick on the first modal wizard window and stops there, as the step may
// change the list of forms being walked. Exceptions are caught here because they must not travel
// through the system's timer dispatch; they become a test failure instead.
void CALLBACK PressNextOnTheWizard(HWND, UINT, UINT_PTR, DWORD) {
    try {
        for (int I = 0; I < Screen->GetFormCount(); ++I)
            if (auto* W = dynamic_cast<TBaseFormContainer*>(Screen->GetForm(I)); W && W->IsModal()) {
                W->NextPage();
                return;
            }
    } catch (...) {
        ADD_FAILURE() << "Next failed";
    }
}

}  // namespace

KIT_REGISTER_CLASS(TRecordingManager) {}
KIT_REGISTER_CLASS(TTestDiskForm) {}
KIT_REGISTER_CLASS(TTestDialog) {}
KIT_REGISTER_CLASS(TStoredCopyForm) {}

TEST(FormRegistries, ExistFromStartUpAndKeepRegistrationOrder) {
    ASSERT_NE(BIFList, nullptr);
    ASSERT_NE(DCFList, nullptr);
    ASSERT_NE(UIFList, nullptr);
    ASSERT_NE(ChangeDiskFormList, nullptr);
    EXPECT_EQ(CurrentDialogManager, nullptr);
    // Positions are counted from what is already registered, so the test holds whatever entries
    // the program itself added at start-up.
    const int Before = InstallFormCount();
    TBIFEntry* A = RegisterInstallForm(TTestPageA::StaticClass(), nullptr, 7);
    TBIFEntry* B = RegisterInstallForm(TTestPageB::StaticClass(), nullptr, 0);
    EXPECT_EQ(InstallFormCount(), Before + 2);
    EXPECT_EQ(GetInstallFormEntry(Before), A);
    EXPECT_EQ(GetInstallFormEntry(Before + 1), B);
    EXPECT_EQ(A->FormClass, TTestPageA::StaticClass());
    EXPECT_EQ(A->Tag, 7);
    TDCFEntry* C = RegisterDuringCopyForm(TTestCopyForm::StaticClass(), nullptr, 0);
    EXPECT_EQ(DCFList->Last(), C);

    // The entry checks, in order: bad indexes, then an empty slot.
    BIFList->Add(nullptr);
    // The null entry just added is the last one. With Before at 0, A and B take 0 and 1, Empty is
    // 2, and 3 is the first index past the end.
    const int Empty = InstallFormCount() - 1;
    const struct { int Index; std::string Message; } Errors[] = {
        {-1, "-1 is an invalid index in the BIFList"},
        {Empty + 1, std::to_string(Empty + 1) + " is an invalid index in the BIFList"},
        {Empty, "The " + std::to_string(Empty) + " 'th entry in the BIFList is NIL"},
    };
    for (const auto& E : Errors) EXPECT_EQ(MessageOf([&] { GetInstallFormEntry(E.Index); }), E.Message);
    // The empty slot goes first and by index, as there is no entry to remove it by. A and B follow
    // by pointer, which brings the count back to Before.
    BIFList->Delete(Empty);
    for (TBIFEntry* E : {A, B}) {
        BIFList->Remove(E);
        E->Free();
    }
    DCFList->Remove(C);
    C->Free();
    EXPECT_EQ(InstallFormCount(), Before);
}

TEST_F(WizardTest, ManagerDefaultsAndStoredProperties) {
    TDialogManager* M = Manager(dmBeforeInstall);
    EXPECT_EQ(M->RegisteredType(), 9000);
    EXPECT_FALSE(M->FInstallWithContainer);
    EXPECT_EQ(M->Height, 395);
    EXPECT_EQ(M->Width, 478);
    EXPECT_EQ(M->Position, hdpCenter);
    EXPECT_EQ(GetEnumProp(M, "ManagerType"), "dmBeforeInstall");
    // Enum properties are read and written by name here, in the same form as a stored form spells
    // them, such as "ManagerType = dmReboot".
    SetEnumProp(M, "ManagerType", "dmReboot");
    EXPECT_EQ(M->ManagerType, dmReboot);
    EXPECT_EQ(GetEnumProp(M, "Position"), "hdpCenter");
    EXPECT_FALSE(GetPropInfo(M, "RelativeLeftOffset")->HasDefault);   // always written
    // Height still has its initial 395, which must agree with the default declared for the
    // property; if the two drifted apart, this check would fail.
    EXPECT_TRUE(GetPropInfo(M, "Height")->IsDefaultValue(M));
    EXPECT_EQ(GetObjectProp(M, "Container"), Install);
    // It is one of the install's helpers and so hears its broadcasts.
    bool Found = false;
    for (int I = 0; I < Install->HelperCount(); ++I) Found |= Install->Helpers(I) == M;
    EXPECT_TRUE(Found);
}

TEST_F(WizardTest, FindDialogManagerTakesTheFirstOfTheCurrentInstall) {
    EXPECT_EQ(FindDialogManager(dmReboot), nullptr);
    TInstallGroup* Group = New<TInstallGroup>(Form);
    Group->SetContainer(Install);
    // Made first and of the wanted kind, but its container is the group. The lookup must still
    // answer First, so only managers directly under the install count.
    TDialogManager* Elsewhere = Manager(dmReboot, Group);
    TDialogManager* First = Manager(dmReboot);
    TDialogManager* Second = Manager(dmReboot);
    TDialogManager* Other = Manager(dmAfterGoodInstall);
    EXPECT_NE(Elsewhere, nullptr);
    EXPECT_EQ(FindDialogManager(dmReboot), First);
    EXPECT_EQ(FindDialogManager(dmAfterGoodInstall), Other);
    // Freeing a manager takes it out of the lookup, and the next one of its kind moves up.
    First->Free();
    EXPECT_EQ(FindDialogManager(dmReboot), Second);
}

TEST_F(WizardTest, EachKindAnswersItsOwnCodes) {
    // The order matters, because the Answering column below holds indexes into this array: 4 is
    // dmChangeDisk, 5 is dmReboot. Kinds 3 and 7, dmDuringCopyFiles and dmUninstall, open nothing
    // for the codes listed.
    const TManagerType Kinds[] = {dmBeforeInstall, dmAfterGoodInstall, dmAfterBadInstall, dmDuringCopyFiles,
                                  dmChangeDisk,    dmReboot,           dmRegistration,    dmUninstall};
    std::vector<TRecordingManager*> Managers;
    for (TManagerType K : Kinds) Managers.push_back(Manager<TRecordingManager>(K));
    const struct {
        int Code;
        int Answering;   // index into Kinds, -1 for none
        const char* Action;
    } Table[] = {
        {scBeforeInstall, 0, "wizard"},    {scAfterGoodInstall, 1, "wizard"}, {scAfterBadInstall, 2, "wizard"},
        {scChangeDisk, 4, "disk"},         {scReboot, 5, "wizard"},           {scRegistration, 6, "wizard"},
        {scGoodInstall, -1, ""},           {scBadInstall, -1, ""},            {scInitialized, -1, ""},
        {scMessage, -1, ""},               {scMessageEnd, -1, ""},            {scProcess, -1, ""},
        {scOperationFinished, -1, ""},     // the progress manager closes forms; none are open
    };
    for (const auto& R : Table) {
        // The logs are emptied before each code, so an entry can only come from the broadcast that
        // follows.
        for (auto* M : Managers) M->Log.clear();
        TObjectPtr<TMessageParameter> P(New<TMessageParameter>());
        // Only scMessage is sent with a parameter object; the other codes in the table go out with
        // null.
        Install->Broadcast(Install, R.Code, R.Code == scMessage ? P.get() : nullptr);
        // Every manager is checked for every code, which proves both that the right one answers
        // and that the other seven keep quiet.
        for (size_t I = 0; I < Managers.size(); ++I) {
            std::vector<std::string> Want;
            if (static_cast<int>(I) == R.Answering) Want.push_back(R.Action);
            EXPECT_EQ(Managers[I]->Log, Want) << "code " << R.Code << ", kind " << GetEnumName(Kinds[I]);
        }
    }
}

TEST_F(WizardTest, ProgressFormsOpenWithTheFirstCodeAndCloseWhenTheOperationEnds) {
    // Must exist before the first status code, since the progress forms are opened and kept by the
    // manager of this kind.
    TDialogManager* M = Manager(dmDuringCopyFiles);
    M->SetName("CopyManager");
    TDialogManager* Before = Manager(dmBeforeInstall);
    RegisteredCopy.push_back(RegisterDuringCopyForm(TTestCopyForm::StaticClass(), nullptr, 0));
    TObjectPtr<TFileStatusParameter> F(New<TFileStatusParameter>());
    F->FileName = "one.dll";
    F->TotalPercent = 40;
    TObjectPtr<TDownloadStatusParameter> D(New<TDownloadStatusParameter>());
    D->FileName = "files.1";
    D->Percent = 12;

    // Finished with no form open: nothing happens.
    Install->Broadcast(Install, scOperationFinished, nullptr);
    EXPECT_EQ(M->GetDuringCopyForms()->GetCount(), 0);

    Install->Broadcast(Install, scFileStatus, F.get());
    ASSERT_EQ(M->GetDuringCopyForms()->GetCount(), 1);
    // The cast relies on the count of one just asserted and on TTestCopyForm being the class
    // registered above.
    auto* Open = static_cast<TTestCopyForm*>(M->GetDuringCopyForms()->Get(0));
    EXPECT_TRUE(Open->GetVisible());
    // The text is made from the parameter object, here FileName "one.dll" and TotalPercent 40,
    // which shows that the first code is also passed on to the form it has just opened.
    EXPECT_EQ(Open->LastText, "file one.dll 40");
    Install->Broadcast(Install, scDownloadStatus, D.get());
    EXPECT_EQ(M->GetDuringCopyForms()->GetCount(), 1);   // the same form
    EXPECT_EQ(Open->Updates, 2);
    EXPECT_EQ(Open->LastText, "download files.1 12");

    // Closed, not freed; the next code opens a fresh form.
    Install->Broadcast(Install, scOperationFinished, nullptr);
    EXPECT_EQ(M->GetDuringCopyForms()->GetCount(), 0);
    EXPECT_FALSE(Open->GetVisible());
    // The application still owns the closed form, so Open remains a valid pointer and can be
    // compared further down.
    EXPECT_EQ(Open->GetOwner(), Application);
    Install->Broadcast(Install, scFileStatus, F.get());
    ASSERT_EQ(M->GetDuringCopyForms()->GetCount(), 1);
    // The old form is still alive, so its address cannot have been used again; a different pointer
    // therefore means a new form.
    EXPECT_NE(M->GetDuringCopyForms()->Get(0), Open);
    Install->Broadcast(Install, scOperationFinished, nullptr);
    EXPECT_EQ(Before->GetDuringCopyForms()->GetCount(), 0);   // the form's DM is the copy manager only

    // Missing and wrong parameter objects.
    const struct { int Code; TObject* PO; const char* Message; } Errors[] = {
        {scFileStatus, nullptr, "CopyManager got a nil PO parameter"},
        {scDownloadStatus, nullptr, "CopyManager got a nil PO parameter"},
        {scFileStatus, D.get(), "The PO object passed to CopyManager is not a TFileStatusParameter object"},
        {scDownloadStatus, F.get(), "The PO object passed to CopyManager is not a TDownloadStatusParameter object"},
    };
    // StatusNotify is called on the manager itself, so the text comes from its own checks and no
    // other helper takes part.
    for (const auto& E : Errors)
        EXPECT_EQ(MessageOf([&] { M->StatusNotify(Install, E.Code, E.PO); }), E.Message);
    EXPECT_EQ(M->GetDuringCopyForms()->GetCount(), 0);
    // The forms that were opened stay with the application until it ends.
    for (int I = Application->GetComponentCount() - 1; I >= 0; --I)
        if (dynamic_cast<TTestCopyForm*>(Application->GetComponent(I))) Application->GetComponent(I)->Free();
}

// The manager's messages pass through the translator once: with English A
// and B translated to B and C, a text A reads B, never C.
TEST_F(WizardTest, ParameterErrorsAreTranslatedOnce) {
    TDialogManager* M = Manager(dmDuringCopyFiles);
    M->SetName("CopyManager");
    // A translator makes itself the global one when it is created. It has no owner here, so the
    // smart pointer frees it when the test ends.
    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    ASSERT_EQ(GlobalTranslator, T.get());
    const char* const Texts[] = {"%s got a nil PO parameter",
                                 "The PO object passed to %s is not a TFileStatusParameter object"};
    for (const char* Text : Texts) {
        const String Once = String("Once ") + Text;
        const String Twice = String("Twice ") + Text;
        T->lgEnglish()->GetStrings()->Add(std::to_string(T->lgEnglish()->GetStrings()->GetCount() + 1) + ";" + Text);
        T->lgEnglish()->GetStrings()->Add(std::to_string(T->lgEnglish()->GetStrings()->GetCount() + 1) + ";" + Once);
        T->lgGerman()->GetStrings()->Add(std::to_string(T->lgGerman()->GetStrings()->GetCount() + 1) + ";" + Once);
        T->lgGerman()->GetStrings()->Add(std::to_string(T->lgGerman()->GetStrings()->GetCount() + 1) + ";" + Twice);
    }
    T->SetTranslateIntoLanguage(hlGerman);
    TObjectPtr<TDownloadStatusParameter> D(New<TDownloadStatusParameter>());
    // The stored texts contain %s, so the lookup has to come before the name is filled in; with
    // "CopyManager" already in place no English line would match.
    EXPECT_EQ(MessageOf([&] { M->StatusNotify(Install, scFileStatus, nullptr); }),
              "Once CopyManager got a nil PO parameter");
    EXPECT_EQ(MessageOf([&] { M->StatusNotify(Install, scFileStatus, D.get()); }),
              "Once The PO object passed to CopyManager is not a TFileStatusParameter object");
}

TEST_F(WizardTest, CancelOnTheProgressFormSetsTheAbortFlagsUnlessRefused) {
    Manager(dmDuringCopyFiles);
    RegisteredCopy.push_back(RegisterDuringCopyForm(TTestCopyForm::StaticClass(), nullptr, 0));
    TObjectPtr<TFileStatusParameter> F(New<TFileStatusParameter>());
    // The refusal runs first and must leave both flags false; the second round lets the abort
    // through and must set both.
    for (bool Refuse : {true, false}) {
        SCOPED_TRACE(Refuse);
        Install->OnUserAbort = [&](TCustomInstall*, bool& QuitOut) { QuitOut = !Refuse; };
        // Both flags belong to the whole program, so each round starts from a known state.
        SharedCompressor->SetAbort(false);
        DownloadAborted = false;
        Install->Broadcast(Install, scFileStatus, F.get());
        auto* Open = static_cast<TTestCopyForm*>(FindDialogManager(dmDuringCopyFiles)->GetDuringCopyForms()->Get(0));
        Open->CancelCopy();
        EXPECT_EQ(SharedCompressor->GetAbort(), !Refuse);
        EXPECT_EQ(DownloadAborted, !Refuse);
        // The form's own result is mrAbort in both rounds, refused or not; only the abort flags
        // depend on the project's answer.
        EXPECT_EQ(Open->GetModalResult(), mrAbort);
        EXPECT_TRUE(Open->GetVisible());   // a modeless form stays
        Install->Broadcast(Install, scOperationFinished, nullptr);
        // The end of the operation closes the form but leaves it with the application, so the test
        // frees it itself.
        Open->Free();
    }
    // The accepted round has left both flags set, and a later test would otherwise start with an
    // aborted operation.
    SharedCompressor->SetAbort(false);
    DownloadAborted = false;
}

TEST_F(WizardTest, WizardWithoutPagesShowsNothing) {
    // Two managers of one kind: every page takes the first, the second keeps none.
    TDialogManager* First = Manager(dmAfterGoodInstall);
    // The page looks up its manager by kind and gets First. A wizard run by Second keeps only
    // pages whose manager is Second, so it has none and returns without waiting for a user.
    TDialogManager* Second = Manager(dmAfterGoodInstall);
    TestPages[0].Kind = dmAfterGoodInstall;
    Register(TTestPageA::StaticClass());
    const int FormsBefore = Screen->GetFormCount();
    Second->ShowWizard();
    EXPECT_TRUE(PrepareLog.empty());
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);   // window and pages are gone
    EXPECT_EQ(CurrentDialogManager, nullptr);
    EXPECT_NE(First, nullptr);
    // A manager that is not the current install's is never found by the pages.
    TInstallGroup* Group = New<TInstallGroup>(Form);
    Group->SetContainer(Install);
    // The only dmReboot manager sits under the group, so the page's lookup finds no manager and
    // this wizard stays empty too.
    TDialogManager* Elsewhere = Manager(dmReboot, Group);
    TestPages[0].Kind = dmReboot;
    Elsewhere->ShowWizard();
    EXPECT_TRUE(PrepareLog.empty());
}

TEST_F(WizardTest, CancelRaisesTheUserAbortUnlessTheProjectRefuses) {
    TDialogManager* M = Manager(dmBeforeInstall);
    TestPages[0] = {dmBeforeInstall, 1, false, true};   // cancels as it shows
    TestPages[1] = {dmBeforeInstall, 2, false, false};
    Register(TTestPageA::StaticClass());
    Register(TTestPageB::StaticClass());
    int Asked = 0;
    // The handler leaves its flag untouched, and that counts as consent: the broadcast ends in
    // EAIUserAbort.
    Install->OnUserAbort = [&](TCustomInstall*, bool&) { ++Asked; };
    const int FormsBefore = Screen->GetFormCount();
    // The abort has to come out of the window's modal loop and through Broadcast to the caller,
    // with the window freed and the current manager cleared on the way.
    EXPECT_THROW(Install->Broadcast(Install, scBeforeInstall, nullptr), EAIUserAbort);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);
    EXPECT_EQ(CurrentDialogManager, nullptr);

    // Refused: the page stays; the wizard then goes on as the user moves.
    Install->OnUserAbort = [&](TCustomInstall*, bool& QuitOut) {
        ++Asked;
        QuitOut = false;
    };
    // Next is pressed from inside the window's modal loop, once per tick:
    // after the refusal it moves to the second page and then ends the wizard.
    UINT_PTR Timer = SetTimer(nullptr, 0, 50, &PressNextOnTheWizard);
    Install->Broadcast(Install, scBeforeInstall, nullptr);   // returns normally
    KillTimer(nullptr, Timer);
    EXPECT_EQ(Asked, 2);
    // The log is not emptied between the runs. The first A comes from the aborted wizard; the
    // second A and the B come from the one that went on after the refusal.
    EXPECT_EQ(PrepareLog, (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_EQ(CurrentDialogManager, nullptr);
    EXPECT_NE(M, nullptr);
}

TEST_F(WizardTest, ChangeDiskFormAnswersTheRequestOrAborts) {
    TDialogManager* M = Manager(dmChangeDisk);
    // No change-disk form registered: the code is left to the file itself.
    TInstallFile* File = New<TInstallFile>(Form);
    TObjectPtr<TDiskParameter> Disk(New<TDiskParameter>());
    Disk->NewDisk = 2;
    Disk->Path = "A:";
    // The request is a list with a fixed order, the file first and the disk parameter second, and
    // the manager checks both places.
    TObjectPtr<TList> Request(New<TList>());
    Request->Add(File);
    Request->Add(Disk.get());
    Install->Broadcast(Install, scChangeDisk, Request.get());
    // Tag stays 0, the sign that nobody has answered for the file.
    EXPECT_EQ(File->GetTag(), 0);

    // This entry is built by hand and not recorded in the fixture's lists, so the test has to
    // remove and free it at its end.
    TBIFEntry* Entry = New<TBIFEntry>();
    Entry->FormClass = TTestDiskForm::StaticClass();
    ChangeDiskFormList->Add(Entry);
    TObjectPtr<TList> Short(New<TList>());
    Short->Add(File);
    TObjectPtr<TList> Swapped(New<TList>());
    Swapped->Add(Disk.get());
    Swapped->Add(File);
    TObjectPtr<TList> BadSecond(New<TList>());
    BadSecond->Add(File);
    BadSecond->Add(File);
    // Each row gets one check further than the row before: null, not a list, too short, wrong
    // first item, wrong second item. Swapped is wrong in both places and must report the first.
    const struct { TObject* PO; const char* Message; } Errors[] = {
        {nullptr, "The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form"},
        {Disk.get(), "TChangeDiskDlg--PO is not a TList object"},
        {Short.get(), "TChangeDiskDlg--Not engouh parameters for status event"},
        {Swapped.get(), "TChangeDiskDlg says bad first parameter"},
        {BadSecond.get(), "TChangeDiskDlg says bad second parameter"},
    };
    const int FormsBefore = Screen->GetFormCount();
    for (const auto& E : Errors) EXPECT_EQ(MessageOf([&] { M->ShowChangeDisk(E.PO); }), E.Message);
    // A rejected request must leave neither a form on screen nor a mark on the file.
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);
    EXPECT_EQ(File->GetTag(), 0);

    // One timer serves both broadcasts below; only Answer changes between them.
    UINT_PTR Timer = SetTimer(nullptr, 0, 30, &AnswerTheDiskForm);
    TTestDiskForm::Answer = mrOk;
    Install->Broadcast(Install, scChangeDisk, Request.get());
    EXPECT_EQ(TTestDiskForm::Shown, 1);
    EXPECT_EQ(File->GetTag(), 1);   // answered: the file does not ask itself
    // The form works on the request's own disk parameter, so the "A:" set above is replaced and
    // the caller reads the new path there.
    EXPECT_EQ(Disk->Path, "B:\\Disk2");
    TTestDiskForm::Answer = mrAbort;
    EXPECT_THROW(Install->Broadcast(Install, scChangeDisk, Request.get()), EAIUserAbort);
    KillTimer(nullptr, Timer);
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);
    EXPECT_EQ(CurrentDialogManager, nullptr);
    ChangeDiskFormList->Remove(Entry);
    Entry->Free();
}

TEST_F(WizardTest, DialogComponentsSupplyPagesAndShowTheirOwnForm) {
    TDialogManager* M = Manager(dmBeforeInstall);
    M->SetName("Before");
    TDialogManager* Other = Manager(dmReboot);
    EXPECT_EQ(MessageOf([&] { M->AddDialog(nullptr); }), "Cannot add a NIL Dialog to the Dialog Manager Before");
    TTestDialog* Dialog = New<TTestDialog>(Form);
    Dialog->SetName("Dialog1");
    Dialog->SetContainer(Install);
    Dialog->Order = 7;
    Dialog->SetDialogManager(M);
    EXPECT_EQ(M->DialogCount(), 1);
    EXPECT_EQ(Dialog->GetInstallTypes(), AllInstallTypes);
    // No page exists for the component yet, and it must say so by name instead of working on a
    // null form.
    EXPECT_EQ(MessageOf([&] { Dialog->AssignDialogProperties(); }),
              "Cannot AssignDialogProperties for Dialog1 because the Dialog is Nil");

    // As the supplier of a registered page: its manager's wizard keeps the
    // page whatever the page's own DM, with the component's order and container.
    TestPages[3] = {dmReboot, 99, false, false};
    Registered.push_back(RegisterInstallForm(TTestPageD::StaticClass(), Dialog, 0));
    // BuildPages reads the current manager, which is set by hand because the window is built
    // without running a wizard. It has to be cleared again below, as TearDown expects null.
    CurrentDialogManager = M;
    TBaseFormContainer* W = New<TBaseFormContainer>(Application);
    ASSERT_EQ(W->BuildPages(), 1);
    EXPECT_EQ(W->Pages(0)->GetOrder(), 7);
    EXPECT_EQ(W->Pages(0)->GetDC(), Dialog);
    EXPECT_EQ(W->Pages(0)->InstallContainer, Install);
    EXPECT_EQ(Dialog->Form, W->Pages(0));
    W->Free();
    // The page is freed with its window and the component must drop its pointer, or Execute would
    // later meet a dead form.
    EXPECT_EQ(Dialog->Form, nullptr);
    // Two ways to lose the page: a wizard of another manager, although that one has the kind the
    // page itself asks for, and the right manager while CanShow refuses. Inside the loop Manager
    // is the pair's first half and hides the fixture's method.
    for (auto [Manager, Showable] : {std::pair{Other, true}, std::pair{M, false}}) {
        Dialog->Showable = Showable;
        CurrentDialogManager = Manager;
        W = New<TBaseFormContainer>(Application);
        EXPECT_EQ(W->BuildPages(), 0);
        W->Free();
    }
    CurrentDialogManager = nullptr;
    Dialog->Showable = true;

    // Execute: mrOk answers true; another result is a user abort; the
    // silent abort of the before-event answers false.
    std::vector<std::string> Events;
    Dialog->OnBeforeExecute = [&](TObject*) { Events.push_back("before"); };
    // Writes 1 when the component no longer holds its page, so "after 1" shows that the page is
    // gone before the event runs.
    Dialog->OnAfterExecute = [&](TObject*) { Events.push_back("after " + std::to_string(Dialog->Form == nullptr)); };
    UINT_PTR Timer = SetTimer(nullptr, 0, 30, &AnswerTheDialogPage);
    DialogAnswer = mrOk;
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Events, (std::vector<std::string>{"before", "after 1"}));
    DialogAnswer = mrCancel;
    EXPECT_THROW(Dialog->Execute(), EAIUserAbort);
    KillTimer(nullptr, Timer);
    // Moving the component takes it off the old manager's list, so it is never counted by both.
    Dialog->SetDialogManager(Other);
    EXPECT_EQ(M->DialogCount(), 0);
    EXPECT_EQ(Other->DialogCount(), 1);
    // Placement: the wizard window's table with the halves rounded to even.
    Dialog->Width = 477;
    Dialog->Height = 395;
    int L, T, W2, H2;
    Dialog->CalcPlacement(768, 1024, L, T, W2, H2);
    EXPECT_EQ(std::vector<int>({L, T, W2, H2}), std::vector<int>({274, 186, 477, 395}));
    Dialog->Position = hdpBottomRight;
    Dialog->RelativeLeftOffset = Dialog->RelativeTopOffset = 10;
    Dialog->CalcPlacement(768, 1024, L, T, W2, H2);
    // From the right edge: 1024 - 477 - 10 = 537. The top also gives up the caption height, which
    // is read from the system because it differs between machines.
    EXPECT_EQ(L, 537);
    EXPECT_EQ(T, 768 - GetSystemMetrics(SM_CYCAPTION) - 395 - 10);
    // The timer is already stopped, so a page opened here would have nobody to close it; the abort
    // has to end Execute before that.
    Dialog->OnBeforeExecute = [&](TObject*) { throw EAbort("silent"); };
    EXPECT_FALSE(Dialog->Execute());
    Dialog->Free();
    EXPECT_EQ(Other->DialogCount(), 0);
    // The registry entry still points to the component just freed, so the pointer is cleared
    // before anything walks the list.
    Registered.back()->Dialog = nullptr;
}

TEST_F(WizardTest, EveryOperationOpensAFreshStoredProgressForm) {
    Manager(dmDuringCopyFiles);
    RegisteredCopy.push_back(RegisterDuringCopyForm(TStoredCopyForm::StaticClass(), nullptr, 0));
    TObjectPtr<TFileStatusParameter> F(New<TFileStatusParameter>());
    std::vector<TComponent*> Opened;
    // Each round opens one form and closes it, so three closed forms remain with the application.
    for (int Run = 0; Run < 3; ++Run) {
        Install->Broadcast(Install, scFileStatus, F.get());
        Install->Broadcast(Install, scOperationFinished, nullptr);
    }
    for (int I = 0; I < Application->GetComponentCount(); ++I)
        if (dynamic_cast<TStoredCopyForm*>(Application->GetComponent(I))) Opened.push_back(Application->GetComponent(I));
    ASSERT_EQ(Opened.size(), 3u);   // the closed ones stay with the application
    // The first form takes the stored name as it is; the later ones find it in use and get _1 and
    // _2.
    EXPECT_EQ(Opened[0]->GetName(), "StoredCopyForm");
    EXPECT_EQ(Opened[1]->GetName(), "StoredCopyForm_1");
    EXPECT_EQ(Opened[2]->GetName(), "StoredCopyForm_2");
    // Left alive, these forms would keep their names taken for any later form read from the same
    // text.
    for (TComponent* C : Opened) C->Free();
}

TEST_F(WizardTest, AFirstPageThatCannotBePreparedEndsTheWizardWithItsError) {
    Manager(dmAfterBadInstall);
    // The last value makes the page fail while it is being prepared.
    TestPages[0] = {dmAfterBadInstall, 10, false, false, true};
    Register(TTestPageA::StaticClass());
    const int FormsBefore = Screen->GetFormCount();
    // The page's error must reach the caller of Broadcast with its text unchanged. No timer runs
    // here, so a window that swallowed the error and stayed open would never return.
    EXPECT_EQ(MessageOf([&] { Install->Broadcast(Install, scAfterBadInstall, nullptr); }),
              "The page cannot be prepared");
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);
    EXPECT_EQ(CurrentDialogManager, nullptr);
}

TEST(DialogManagerStoredForm, SettingsAndContainerAreReadFromTheStoredForm) {
    TForm* Form = New<TForm>(Application);
    // Container is stored as a component name and has to be resolved to the group while reading.
    // Manager2 leaves out kind, position and size to show what a missing property means.
    ReadRootComponent(Form,
                      "object StoredManagerForm: TForm\n"
                      "  object Group1: TInstallGroup\n  end\n"
                      "  object Manager1: TDialogManager\n"
                      "    Container = Group1\n    Height = 400\n    ManagerType = dmReboot\n"
                      "    Position = hdpTopRight\n    RelativeLeftOffset = -4\n    RelativeTopOffset = 6\n"
                      "    Width = 500\n  end\n"
                      "  object Manager2: TDialogManager\n"
                      "    Container = Group1\n    RelativeLeftOffset = 0\n    RelativeTopOffset = 0\n  end\n"
                      "end\n");
    auto* Group = dynamic_cast<TInstallGroup*>(Form->FindComponent("Group1"));
    auto* M = dynamic_cast<TDialogManager*>(Form->FindComponent("Manager1"));
    auto* D = dynamic_cast<TDialogManager*>(Form->FindComponent("Manager2"));
    // A component that is missing or of another class gives null from the cast, so this stops the
    // test before the pointers are used.
    ASSERT_TRUE(Group && M && D);
    EXPECT_EQ(M->GetContainer(), Group);
    EXPECT_EQ(std::vector<int>({M->Height, M->ManagerType, M->Position, M->RelativeLeftOffset,
                                M->RelativeTopOffset, M->Width}),
              std::vector<int>({400, dmReboot, hdpTopRight, -4, 6, 500}));
    // Properties absent from the stored text keep the values the constructor gave them.
    EXPECT_EQ(std::vector<int>({D->Height, D->ManagerType, D->Position, D->Width}),
              std::vector<int>({395, dmBeforeInstall, hdpCenter, 478}));
    // Reading the Container property must also enter both managers as helpers of the group, not
    // merely store the pointer.
    EXPECT_EQ(Group->HelperCount(), 2);
    Form->Free();
}
