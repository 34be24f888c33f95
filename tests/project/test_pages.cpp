// The project's wizard pages and copy-progress form, on the main form made
// from the stored project in this process. A wizard runs modally on this
// thread while a second thread works it through the window driver as a user
// would and records what it saw; the checks run here once the wizard is over.
// With PAGES_SCREENSHOT_DIR set, each page is saved there as a bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WinDriver.h"
#include "cmp_TInstall.h"
#include "cmp_TInstallShellLink.h"
#include "cmp_TNetInstallLocation.h"
#include "dlgcmp_TBaseDlg.h"
#include "exceptions_Harnwell.h"
#include "ordlg_BadInstallForm.h"
#include "ordlg_CopyFile.h"
#include "ordlg_GoodInstallForm.h"
#include "ordlg_License.h"
#include "ordlg_Pages.h"
#include "ordlg_Reboot.h"
#include "ordlg_SelectDestination.h"
#include "ordlg_SelectFolder.h"
#include "routines_ExpandPaths.h"
#include "specifiers_windows.h"
#include "uInstMain.h"

using namespace windriver;

namespace {

// Its first sentence is 23 characters long, the length the licence page test compares. Changing
// the text means changing that test too.
const char* const kLicenceRtf = "{\\rtf1\\ansi Licence of the product.\\par Second line.}";

std::string TempRoot() {
    char Buf[MAX_PATH];
    GetTempPathA(MAX_PATH, Buf);
    std::string P = Buf;
    // GetTempPathA ends its path with a backslash. It is removed so that joining the folder name
    // below does not double it.
    if (!P.empty() && P.back() == '\\') P.pop_back();
    return P + "\\project_test_pages";
}

bool IsDir(const std::string& P) {
    DWORD A = GetFileAttributesA(P.c_str());
    // The failure value has all bits set, so it would pass the directory test; it must be ruled
    // out first.
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

// The window of the wizard (or form) showing Caption, in this process.
HWND WaitCaption(const std::string& Caption) { return FindTopWindow(Caption, 10000, GetCurrentProcessId()); }

// The Index-th visible control of the class.
HWND Visible(HWND W, const std::string& Class, int Index = 0) {
    // Index is counted down only at a visible control of the right class, since the conditions run
    // from left to right. With Index 1 the first match is passed over and the second returned.
    // Window class names ignore case, hence the comparison used.
    for (const ControlInfo& C : ListControls(W))
        if (C.Visible && _stricmp(C.ClassName.c_str(), Class.c_str()) == 0 && Index-- == 0) return C.Handle;
    return nullptr;
}

// A control's text and whether it shows, or "<none>" without one.
struct TSeen {
    // A plain copy of what the driver thread saw, which can still be checked after the window is
    // gone.
    std::string Class, Text;
    bool Visible;
    bool operator==(const TSeen& O) const { return Class == O.Class && Text == O.Text && Visible == O.Visible; }
};
// The test framework uses this to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& S, const TSeen& X) {
    return S << X.Class << " \"" << X.Text << "\" " << (X.Visible ? "shown" : "hidden");
}
TSeen Seen(HWND W, const std::string& Class, const std::string& Text) {
    // Hidden controls are found too, so a button that exists but is hidden can be told from one
    // that is absent.
    for (const ControlInfo& C : ListControls(W))
        if (_stricmp(C.ClassName.c_str(), Class.c_str()) == 0 && C.Text == Text) return {Class, Text, C.Visible};
    // The marker changes the text, so a missing control differs from the expected one even where
    // the test expects it hidden.
    return {Class, Text + " <none>", false};
}

// Saves the window as a bitmap file when PAGES_SCREENSHOT_DIR is set.
void Snap(HWND W, const std::string& Name) {
    const char* Dir = std::getenv("PAGES_SCREENSHOT_DIR");
    if (!Dir || !W) return;
    // The picture is taken from the screen, so the window needs time to finish painting first.
    Settle(W);
    Sleep(200);
    RECT R;
    GetWindowRect(W, &R);
    const int Wd = R.right - R.left, Ht = R.bottom - R.top;
    HDC Screen = GetDC(nullptr);
    HDC Mem = CreateCompatibleDC(Screen);
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof BI.bmiHeader;
    BI.bmiHeader.biWidth = Wd;
    // A positive height stores the rows from the bottom up, which is the order a bitmap file uses,
    // so the pixels can be written out unchanged.
    BI.bmiHeader.biHeight = Ht;
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 24;
    void* Bits = nullptr;
    // The bitmap's memory is reachable through Bits, so what is drawn into it below can be written
    // to the file directly.
    HBITMAP Bmp = CreateDIBSection(Screen, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Mem, Bmp);
    // Copies the screen area under the window's rectangle, so anything lying over the window shows
    // in the picture as well.
    BitBlt(Mem, 0, 0, Wd, Ht, Screen, R.left, R.top, SRCCOPY);
    // The bitmap has to leave the device context before it can be deleted below.
    SelectObject(Mem, Old);
    // Rows are padded to a multiple of four bytes: a width of 101 takes 303 bytes and is stored as
    // 304.
    const DWORD Stride = ((Wd * 3 + 3) & ~3), Size = Stride * Ht;
    BITMAPFILEHEADER FH{};
    FH.bfType = 0x4D42;
    // With 24 bits per pixel there is no colour table, so the pixels follow directly after the two
    // headers, at 14 + 40 = 54 bytes.
    FH.bfOffBits = sizeof FH + sizeof BI.bmiHeader;
    FH.bfSize = FH.bfOffBits + Size;
    if (FILE* F = std::fopen((std::string(Dir) + "\\" + Name + ".bmp").c_str(), "wb")) {
        std::fwrite(&FH, sizeof FH, 1, F);
        std::fwrite(&BI.bmiHeader, sizeof BI.bmiHeader, 1, F);
        std::fwrite(Bits, Size, 1, F);
        std::fclose(F);
    }
    DeleteObject(Bmp);
    DeleteDC(Mem);
    ReleaseDC(nullptr, Screen);
}

void ClickButton(HWND W, const std::string& Text) {
    // A missing button is passed over quietly here; the driver notices when the page it waits for
    // next does not come.
    if (HWND B = FindControl(W, Text, "Button")) Click(B);
}

// Waits for the caption to change from Old to New (the wizard window keeps
// its handle and shows the page's caption).
bool CaptionBecomes(HWND W, const std::string& New) {
    return WaitUntil([&] { return GetText(W) == New; }, 10000);
}

// The before-install wizard once its licence page shows, past it with
// "Accept >"; null when the page does not show.
HWND AcceptLicence() {
    HWND W = WaitCaption("Software license agreement");
    if (W) ClickButton(W, "Accept >");
    return W;
}

// Gives each test a new main form with everything the wizards need, and RunWizard to work a modal
// wizard from a second thread. The licence file is written once for the whole suite.
class Pages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pages register themselves when their modules start, so without that there would be
        // no pages for the wizards to show.
        ASSERT_TRUE(PageModulesStarted);
        Application->Initialize();
        // The before-install wizard opens this file when it prepares the licence page, so it must
        // exist before the first test that shows that wizard.
        FILE* F = std::fopen(TLicenseForm::LicenseFileName().c_str(), "wb");
        ASSERT_NE(F, nullptr);
        std::fputs(kLicenceRtf, F);
        std::fclose(F);
    }
    static void TearDownTestSuite() { DeleteFileA(TLicenseForm::LicenseFileName().c_str()); }
    void SetUp() override {
        InstallCommandLineSource = [] { return String("Install.exe -sC:\\Dist"); };
        Form = New<TmainForm>(Application);
        // The global is set while the main form is made, so it is read after that and belongs to
        // the form of this test.
        Install = dynamic_cast<TCustomInstall*>(CurrentInstall);
        ASSERT_NE(Install, nullptr);
        // The tests look up a dialog manager for each of these five kinds. A kind the form already
        // has keeps its own manager, and a missing one is made here.
        const TManagerType Kinds[] = {dmBeforeInstall, dmAfterGoodInstall, dmAfterBadInstall, dmDuringCopyFiles,
                                      dmReboot};
        for (TManagerType K : Kinds)
            if (!FindDialogManager(K)) {
                auto* M = New<TDialogManager>(Form);
                // The kind is set before the manager joins the install, so it is known from the
                // moment the manager is in the container.
                M->ManagerType = K;
                M->SetContainer(Install);
            }
        // The start-menu page is skipped without this group. The folder given here is the one the
        // page tests expect to see in the edit field.
        if (!MainLinkGroup) {
            auto* G = New<TMainLinkGroup>(Form);
            G->SetContainer(Install);
            G->SetDestDir("\\Tovak Quillon 5");
        }
        // The result is ignored, since the folder may be left over from an earlier run.
        CreateDirectoryA(TempRoot().c_str(), nullptr);
    }
    void TearDown() override {
        if (Form) Form->Free();
        InstallCommandLineSource = [] { return String(GetCommandLineA()); };
        // Goes from the innermost folder outwards, because RemoveDirectoryA removes empty folders
        // only. In tests that never made these folders the calls fail harmlessly.
        RemoveDirectoryA((TempRoot() + "\\Made\\Dest").c_str());
        RemoveDirectoryA((TempRoot() + "\\Made").c_str());
        RemoveDirectoryA(TempRoot().c_str());
    }
    // Shows the wizard of the kind here while Driver works it; answers
    // whether the wizard ended with a user abort.
    bool RunWizard(TManagerType Kind, const std::function<void()>& Driver) {
        TDialogManager* M = FindDialogManager(Kind);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line returns.
        EXPECT_NE(M, nullptr);
        if (!M) return false;
        // The thread has to start before ShowWizard, which does not return until the wizard ends.
        // The driver first waits for the window to appear, so its early start does no harm.
        std::thread T(Driver);
        bool Aborted = false;
        try {
            M->ShowWizard();
        } catch (EAIUserAbort&) {
            // An abort by the user is one of the expected outcomes, so it becomes the return value
            // instead of failing the test.
            Aborted = true;
        } catch (...) {
            // Destroying a thread that has not been joined terminates the program, so it is joined
            // before the error travels on.
            T.join();
            throw;
        }
        // The drivers write into the caller's local variables by reference. Joining first means
        // that those writes are finished when the caller checks them.
        T.join();
        return Aborted;
    }
    TmainForm* Form = nullptr;
    // Belongs to Form and goes with it, so it must not be used or freed after Form is freed.
    TCustomInstall* Install = nullptr;
};

}  // namespace

// The registration order is compared as a whole, because it is also the order in which a wizard
// goes through its pages: licence, destination, then start-menu folder.
TEST_F(Pages, ModulesRegisterTheirFormsInOrder) {
    std::vector<TFormClass> Classes;
    for (int I = 0; I < InstallFormCount(); ++I) Classes.push_back(GetInstallFormEntry(I)->FormClass);
    const std::vector<TFormClass> Want = {TLicenseForm::StaticClass(), TSelectDestinationForm::StaticClass(),
                                          TSelectFolderForm::StaticClass(), TBadInstallForm::StaticClass(),
                                          TGoodInstallForm::StaticClass(), TRebootForm::StaticClass()};
    EXPECT_EQ(Classes, Want);
    // Ties the two ends of the list to the entries their modules keep, so that those variables are
    // known to refer to registered forms.
    EXPECT_EQ(GetInstallFormEntry(0), LicenseFormEntry);
    EXPECT_EQ(GetInstallFormEntry(5), RebootFormEntry);
    // The copy-progress form is registered in a list of its own, which is why it is not among the
    // six page classes above.
    ASSERT_EQ(DCFList->GetCount(), 1);
    EXPECT_EQ(DCFList->Get(0), CopyFileFormEntry);
    EXPECT_EQ(CopyFileFormEntry->FormClass, TCopyFileForm::StaticClass());
}

// The before-install wizard from the licence to the start-menu folder and
// back: the texts of each page, and what the pages write.
TEST_F(Pages, BeforeInstallWizardShowsAndEditsTheSettings) {
    const std::string Dest = GetProgramFilesDir() + "\\Tovak\\Quillon 5";
    std::vector<TSeen> Licence, Destination, Folder;
    std::string Rich, DestShown, FolderShown, DestAgain;
    bool Ended = false;
    // A file's destination remembered as an install stage remembers it
    // follows what the destination page writes.
    auto* File = dynamic_cast<TCustomInstallFile*>(Form->FindComponent("InstallFile2"));
    ASSERT_NE(File, nullptr);
    TPathValuesHold Paths;
    const String FileDest = File->GetDestination();
    EXPECT_EQ(FileDest.substr(0, Dest.size()), Dest);
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = WaitCaption("Software license agreement");
        if (!W) return;
        Snap(W, "licence");
        Licence = {Seen(W, "Static", "Please read the following License Agreement."),
                   Seen(W, "Static",
                        "By clicking on the Next button below, you agree to all terms stated in the License "
                        "Agreement. You may cancel the installation by clicking on the Cancel button."),
                   Seen(W, "Static", "v5.0"), Seen(W, "Button", "< Previous"), Seen(W, "Button", "Accept >"),
                   Seen(W, "Button", "Cancel")};
        Rich = GetText(Visible(W, "RichEdit20A"));
        ClickButton(W, "Accept >");
        if (!CaptionBecomes(W, "Choose Destination Location")) return;
        Snap(W, "destination");
        Destination = {Seen(W, "Static", "Which directory do you want to install this program into?"),
                       Seen(W, "Static", "To install to the directory displayed below, click Next."),
                       Seen(W, "Static",
                            "To install to a different directory, click Browse and select another directory."),
                       Seen(W, "Button", "Destination Directory"), Seen(W, "Button", "&Browse"),
                       Seen(W, "Button", "< Back"), Seen(W, "Button", "Next >")};
        HWND Edit = Visible(W, "Edit");
        DestShown = GetText(Edit);
        SetText(Edit, "D:\\Apps");
        Settle(W);
        ClickButton(W, "Next >");
        if (!CaptionBecomes(W, "Select folder in start menu")) return;
        Snap(W, "startmenu");
        Folder = {Seen(W, "Static",
                       "Setup will add program icons to the Program Folder listed below. You may type a new "
                       "folder name, or select from the E&xisting Folders list."),
                  Seen(W, "Static", "&Program Folder"), Seen(W, "Static", "E&xisting Folders"),
                  Seen(W, "Button", "< Back"), Seen(W, "Button", "Cancel")};
        FolderShown = GetText(Visible(W, "Edit"));
        ClickButton(W, "< Back");
        if (!CaptionBecomes(W, "Choose Destination Location")) return;
        DestAgain = GetText(Visible(W, "Edit"));
        ClickButton(W, "Next >");
        if (!CaptionBecomes(W, "Select folder in start menu")) return;
        ClickButton(W, "Next >");
        Ended = WaitWindowGone(W, 10000);
    });
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
    for (const TSeen& S : Licence) EXPECT_EQ(S, (TSeen{S.Class, S.Text, S.Text != "< Previous"}));
    EXPECT_EQ(Rich.substr(0, 23), "Licence of the product.");
    for (const TSeen& S : Destination) EXPECT_EQ(S, (TSeen{S.Class, S.Text, true}));
    for (const TSeen& S : Folder) EXPECT_EQ(S, (TSeen{S.Class, S.Text, true}));
    EXPECT_EQ(DestShown, Dest);
    EXPECT_EQ(DestAgain, "D:\\Apps");
    EXPECT_EQ(FolderShown, "Tovak Quillon 5");
    // The typed text is the whole destination.
    EXPECT_EQ(Install->GetDestDir(), "D:\\Apps");
    EXPECT_EQ(Install->GetDestDirType(), nullptr);
    EXPECT_EQ(Install->GetDestination(), "D:\\Apps");
    EXPECT_EQ(File->GetDestination(), "D:\\Apps" + FileDest.substr(Dest.size()));
    EXPECT_EQ(MainLinkGroup->GetDestDir(), "\\Tovak Quillon 5");
    EXPECT_TRUE(dynamic_cast<TpsProgramMenu*>(MainLinkGroup->GetDestDirType()));
}

// Cancel ends the wizard with a user abort when the project allows it, and
// does nothing when it refuses.
TEST_F(Pages, CancelAbortsOnlyWhenTheProjectAllows) {
    const struct Row {
        const char* Page;   // the caption of the page where Cancel is pressed
        // How many pages to go forward before pressing Cancel: 0 stays on the licence, 2 reaches
        // the start-menu folder.
        int NextClicks;
        bool Allow;
    } Rows[] = {
        {"Software license agreement", 0, true},
        {"Choose Destination Location", 1, true},
        {"Select folder in start menu", 2, true},
        {"Software license agreement", 0, false},
        {"Select folder in start menu", 2, false},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(std::string(R.Page) + (R.Allow ? " allowed" : " refused"));
        int Asked = 0;
        // Set anew for each row, because it refers to that row's counter and answer.
        Install->OnUserAbort = [&](TCustomInstall*, bool& QuitOut) {
            ++Asked;
            QuitOut = R.Allow;
        };
        bool StayedOpen = false;
        const bool Aborted = RunWizard(dmBeforeInstall, [&] {
            HWND W = WaitCaption("Software license agreement");
            if (!W) return;
            for (int I = 0; I < R.NextClicks; ++I) {
                // The button that goes forward is labelled "Accept >" on the licence page and
                // "Next >" on the later ones.
                ClickButton(W, I == 0 ? "Accept >" : "Next >");
                Settle(W);
            }
            CaptionBecomes(W, R.Page);
            ClickButton(W, "Cancel");
            Settle(W);
            // A window that has been destroyed counts as not visible, so this is false once Cancel
            // was granted. The caption shows that a refused Cancel also left the page where it
            // was.
            StayedOpen = IsWindowVisible(W) && GetText(W) == R.Page;
            if (StayedOpen)
                for (int I = R.NextClicks; I < 3; ++I) {
                    // After a refusal the wizard is still running and ShowWizard has not returned,
                    // so the remaining pages are clicked through: three clicks from the licence,
                    // one from the start-menu page.
                    ClickButton(W, I == 0 ? "Accept >" : "Next >");
                    Settle(W);
                }
            WaitWindowGone(W, 10000);
        });
        EXPECT_EQ(Aborted, R.Allow);
        EXPECT_EQ(StayedOpen, !R.Allow);
        // One press must ask the project once, whether the answer was yes or no.
        EXPECT_EQ(Asked, 1);
    }
}

// Without a main link group the start-menu page is passed over: Next on the
// destination page ends the wizard.
TEST_F(Pages, StartMenuPageSkippedWithoutAMainLinkGroup) {
    MainLinkGroup->Free();
    ASSERT_EQ(MainLinkGroup, nullptr);
    bool Ended = false;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        if (!CaptionBecomes(W, "Choose Destination Location")) return;
        ClickButton(W, "Next >");
        Ended = WaitWindowGone(W, 10000);
    });
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
}

// The start-menu page's folder name, written back as soon as the page shows;
// a list item clicked becomes the folder.
TEST_F(Pages, StartMenuPageTakesTheLastLevelOrTheFirstExistingFolder) {
    // The exclamation mark sorts ahead of letters and digits, which should put this folder first
    // among those in the Programs menu, where the checks below expect it.
    const std::string Mine = GetProgramsMenuDir() + "\\!project_test_pages";
    ASSERT_TRUE(CreateDirectoryA(Mine.c_str(), nullptr) || IsDir(Mine));
    // Removes the folder when the test ends, including when an assertion leaves it early.
    struct TRemove {
        std::string D;
        ~TRemove() { RemoveDirectoryA(D.c_str()); }
    } Remove{Mine};

    // The page is made by itself, without a wizard, so PreparePage can be called directly on this
    // thread for each case.
    TObjectPtr<TSelectFolderForm> Page(New<TSelectFolderForm>(nullptr));
    ASSERT_EQ(Page->InstallContainer, MainLinkGroup);
    // "\A\B" shows its last level, "B". "\" has no level to show, so the first existing folder is
    // taken instead.
    const struct Row {
        const char* DestDir;
        const char* Shows;
    } Rows[] = {{"\\A\\B", "B"}, {"\\Tovak Quillon 5", "Tovak Quillon 5"}, {"\\", "!project_test_pages"}};
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.DestDir);
        MainLinkGroup->SetDestDir(R.DestDir);
        Page->PreparePage();
        EXPECT_EQ(Page->FolderEdit->GetText(), R.Shows);
        // What is shown is written back as a single level, so "\A\B" becomes "\B" and the level
        // above it is dropped.
        EXPECT_EQ(MainLinkGroup->GetDestDir(), std::string("\\") + R.Shows);
    }
    TStrings* Items = Page->FolderListBox->GetItems();
    ASSERT_GT(Items->GetCount(), 0);
    EXPECT_EQ(Items->Get(0), "!project_test_pages");

    // An install object whose folder is under another specifier: the first
    // existing Programs folder, and the object moves under the Programs menu.
    Page->InstallContainer = Form->idMiscellaneous;
    // This directory is stored with "\Uninstall" below its container's folder. That name is not a
    // Programs menu folder, so the page passes over it.
    Page->PreparePage();
    EXPECT_EQ(Page->FolderEdit->GetText(), "!project_test_pages");
    EXPECT_EQ(Form->idMiscellaneous->GetDestDir(), "\\!project_test_pages");
    EXPECT_TRUE(dynamic_cast<TpsProgramMenu*>(Form->idMiscellaneous->GetDestDirType()));
}

// Browse opens the folder browser on the destination, made for it when it
// is missing and taken away afterwards (its new parents stay); the folder
// chosen becomes the whole destination, a drive root without its backslash.
TEST_F(Pages, BrowseMakesTheMissingDestinationForTheBrowserOnly) {
    const std::string Missing = TempRoot() + "\\Made\\Dest";
    Install->SetDestDirType(nullptr);
    Install->SetDestDir(Missing);
    bool ExistedWhileOpen = false, RemovedAfter = false;
    std::string Shown, AfterRoot;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        if (!CaptionBecomes(W, "Choose Destination Location")) return;
        Shown = GetText(Visible(W, "Edit"));
        ClickButton(W, "&Browse");
        HWND B = FindTopWindow("Browse for Folder", 10000, GetCurrentProcessId(), true);
        if (!B) return;
        WaitUntil([&] { return FindControlByClass(B, "Edit") != nullptr; }, 5000);
        ExistedWhileOpen = IsDir(Missing);
        Snap(B, "browse");
        ClickButton(B, "Cancel");
        WaitWindowGone(B);
        Settle(W);
        RemovedAfter = !IsDir(Missing) && IsDir(TempRoot() + "\\Made");
        // Again, choosing a drive root by typing it.
        ClickButton(W, "&Browse");
        B = FindTopWindow("Browse for Folder", 10000, GetCurrentProcessId(), true);
        if (!B) return;
        WaitUntil([&] { return FindControlByClass(B, "Edit") != nullptr; }, 5000);
        HWND E = FindControlByClass(B, "Edit");
        SetText(E, "C:\\");
        PostMessageA(E, WM_KEYUP, VK_END, 0xC0000001);
        Settle(B);
        ClickButton(B, "OK");
        WaitWindowGone(B);
        Settle(W);
        AfterRoot = GetText(Visible(W, "Edit"));
        ClickButton(W, "Next >");
        CaptionBecomes(W, "Select folder in start menu");
        ClickButton(W, "Next >");
        WaitWindowGone(W, 10000);
    });
    EXPECT_FALSE(Aborted);
    EXPECT_EQ(Shown, Missing);
    EXPECT_TRUE(ExistedWhileOpen);
    EXPECT_TRUE(RemovedAfter);
    EXPECT_FALSE(IsDir(Missing));
    EXPECT_EQ(AfterRoot, "C:");
    EXPECT_EQ(Install->GetDestDir(), "C:");
    EXPECT_EQ(Install->GetDestDirType(), nullptr);
}

namespace {

const char* const kBrowserCaption = "Browse for Folder";

// A user's click into an edit (which selects its whole text).
void ClickInto(HWND Edit) {
    PostMessageA(Edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(Edit, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// Cancels the folder browser when it is open; answers whether it was.
bool CancelBrowser(DWORD TimeoutMs) {
    HWND B = FindTopWindow(kBrowserCaption, TimeoutMs, GetCurrentProcessId(), true);
    if (!B) return false;
    ClickButton(B, "Cancel");
    WaitWindowGone(B);
    return true;
}

// A wizard left open by a driver that lost its way is cancelled, so that the
// test ends.
void CancelWizardLeftOpen(HWND W) {
    CancelBrowser(0);
    // a message box over the page would keep the wizard from its Cancel
    if (HWND Box = FindTopWindow("Error", 0, GetCurrentProcessId())) {
        ClickButton(Box, "OK");
        WaitWindowGone(Box, 10000);
    }
    if (W && IsWindowVisible(W)) ClickButton(W, "Cancel");
}

// Next on the start-menu page ends the wizard; a wizard left open elsewhere
// is cancelled. Answers whether Next ended it.
bool EndFromStartMenu(HWND W) {
    bool Ended = false;
    if (CaptionBecomes(W, "Select folder in start menu")) {
        ClickButton(W, "Next >");
        Ended = WaitWindowGone(W, 10000);
    }
    if (!Ended) CancelWizardLeftOpen(W);
    return Ended;
}

}  // namespace

// Letters typed on the pages, as the keyboard sends them to the control with
// the focus: with Alt, the destination page's "&Browse" opens the folder
// browser and the start-menu page's labels focus the edit and the list they
// name ("E&xisting" is underlined in the text above the edit as well, and
// names the list there too). Without Alt the letter clicks "&Browse" while
// the focus is on a button, and is typed while it is in the edit.
TEST_F(Pages, LettersTypedWithAltReachTheControlsThatUnderlineThem) {
    enum TWant { kBrowser, kTyped, kFocusEdit, kFocusList };
    const struct Step {
        const char* Page;
        bool ClickEdit;   // into the page's edit first
        char Key;
        bool Alt;
        TWant Want;
    } Steps[] = {
        {"Choose Destination Location", false, 'B', false, kBrowser},   // the focus on "Next >"
        {"Choose Destination Location", false, 'B', true, kBrowser},
        {"Choose Destination Location", true, 'B', false, kTyped},
        {"Choose Destination Location", false, 'B', true, kBrowser},    // from inside the edit
        {"Select folder in start menu", false, 'X', true, kFocusList},  // the focus on "Next >"
        {"Select folder in start menu", false, 'P', true, kFocusEdit},
        {"Select folder in start menu", false, 'X', true, kFocusList},
        {"Select folder in start menu", false, 'P', true, kFocusEdit},
    };
    const char* const Names[] = {"browser opens", "typed", "edit focused", "list focused"};
    std::vector<std::string> Got;
    bool Ended = false;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        std::string Page = "Software license agreement";
        for (const Step& S : Steps) {
            if (Page != S.Page) {
                // the letter typed is no full path: one takes its place
                if (Page == "Choose Destination Location") {
                    SetText(Visible(W, "Edit"), "C:\\Letters");
                    Settle(W);
                }
                if (Page != "Software license agreement") ClickButton(W, "Next >");
                Page = S.Page;
                if (!CaptionBecomes(W, Page)) break;
                if (!WaitForFocus(W, FindControl(W, "Next >", "Button"), 10000)) break;
            }
            HWND Edit = Visible(W, "Edit");
            if (S.ClickEdit) {
                ClickInto(Edit);
                if (!WaitForFocus(W, Edit, 10000)) break;
            }
            PressKey(W, static_cast<UINT>(S.Key), S.Alt);
            bool Done = false;
            switch (S.Want) {
                case kBrowser: Done = CancelBrowser(10000); break;
                case kTyped:
                    Done = WaitUntil([&] { return GetText(Edit) == "b"; }, 10000) && !CancelBrowser(0);
                    break;
                case kFocusEdit: Done = WaitForFocus(W, Edit, 10000); break;
                case kFocusList: Done = WaitForFocus(W, Visible(W, "ListBox"), 10000); break;
            }
            Got.push_back(Done ? Names[S.Want] : "not: " + std::string(Names[S.Want]));
            Settle(W);
        }
        Ended = EndFromStartMenu(W);
    });
    std::vector<std::string> Want;
    for (const Step& S : Steps) Want.push_back(Names[S.Want]);
    EXPECT_EQ(Got, Want);
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
    EXPECT_EQ(Install->GetDestDir(), "C:\\Letters");
}

// A typed destination that is not a full path would be taken from the
// folder that the setup program runs in (the loader's temporary copy): Next
// refuses it with a message, and the page stays with the focus in the edit.
// A full path, a drive alone (its root) and a share go on, and so does a
// blank destination, which the install refuses.
TEST_F(Pages, NextRefusesADestinationThatIsNotAFullPath) {
    const char* const Refusal =
        "Please type the full path of the directory to install into, beginning with a drive (such as C:\\) or a "
        "network share (such as \\\\Server\\Share), or click Browse and select a directory.";
    const struct Row {
        const char* Typed;
        bool Refused;
    } Rows[] = {
        {"Quillon 5", true},        {"Apps\\Quillon", true},     {"\\Apps\\Quillon", true},
        {"C:Apps", true},           {"..\\Quillon", true},       {"C:/Apps/x/../Quillon", false},
        {"\\\\Server\\Share\\Q", false}, {"D:", false},               {"  ", false},
        {"D:\\Apps", false},
    };
    std::vector<std::string> Got;
    bool Ended = false;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        if (!CaptionBecomes(W, "Choose Destination Location")) return;
        for (const Row& R : Rows) {
            HWND Edit = Visible(W, "Edit");
            SetText(Edit, R.Typed);
            Settle(W);
            ClickButton(W, "Next >");
            if (HWND Box = R.Refused ? FindTopWindow("Error", 10000, GetCurrentProcessId()) : nullptr) {
                char Text[1024] = {};
                GetDlgItemTextA(Box, 0xFFFF, Text, sizeof Text);
                ClickButton(Box, "OK");
                WaitWindowGone(Box, 10000);
                const bool Stayed = GetText(W) == "Choose Destination Location" && WaitForFocus(W, Edit, 10000);
                Got.push_back(std::string(Text) + (Stayed ? "" : " (and the page went on)"));
            } else if (CaptionBecomes(W, "Select folder in start menu")) {
                Got.push_back("on");
                ClickButton(W, "< Back");
                if (!CaptionBecomes(W, "Choose Destination Location")) break;
            } else {
                Got.push_back("neither a message nor the next page");
                break;
            }
        }
        ClickButton(W, "Next >");
        Ended = EndFromStartMenu(W);
    });
    std::vector<std::string> Want;
    for (const Row& R : Rows) Want.push_back(R.Refused ? Refusal : "on");
    EXPECT_EQ(Got, Want);
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
    EXPECT_EQ(Install->GetDestDir(), "D:\\Apps");
}

// A hidden button's letter does nothing: without a destination the page
// hides the directory box with "&Browse" in it. Tab, pressed after the
// letter, still moves the focus on the page.
TEST_F(Pages, TheLetterOfAHiddenButtonDoesNothing) {
    Install->SetDestDirType(nullptr);
    Install->SetDestDir("");
    bool Hidden = false, TabMoved = false, BrowserOpened = true, Ended = false;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        if (CaptionBecomes(W, "Choose Destination Location") &&
            WaitForFocus(W, FindControl(W, "Next >", "Button"), 10000)) {
            Hidden = !IsVisible(FindControl(W, "&Browse", "Button"));
            PressKey(W, 'B', true);
            PressKey(W, VK_TAB);
            TabMoved = WaitForFocus(W, FindControl(W, "Cancel", "Button"), 10000);
            BrowserOpened = CancelBrowser(0);
            ClickButton(W, "Next >");
            if (CaptionBecomes(W, "Select folder in start menu")) {
                ClickButton(W, "Next >");
                Ended = WaitWindowGone(W, 10000);
            }
        }
        if (!Ended) CancelWizardLeftOpen(W);
    });
    EXPECT_TRUE(Hidden);
    EXPECT_TRUE(TabMoved);
    EXPECT_FALSE(BrowserOpened);
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
}

// Alt+F4 while a page shows leaves it open; the keys after it still work.
// Two keys follow, so that the close that Alt+F4 asks for has been handled
// by the time the second has acted.
TEST_F(Pages, AltF4LeavesThePageOpen) {
    bool Focused = false, StillOpen = false, Ended = false;
    const bool Aborted = RunWizard(dmBeforeInstall, [&] {
        HWND W = AcceptLicence();
        if (!W) return;
        if (CaptionBecomes(W, "Choose Destination Location")) ClickButton(W, "Next >");
        if (CaptionBecomes(W, "Select folder in start menu") &&
            WaitForFocus(W, FindControl(W, "Next >", "Button"), 10000)) {
            PressKey(W, VK_F4, true);
            PressKey(W, 'X', true);
            if (WaitForFocus(W, Visible(W, "ListBox"), 10000)) {
                PressKey(W, 'P', true);
                Focused = WaitForFocus(W, Visible(W, "Edit"), 10000);
            }
            StillOpen = IsWindowVisible(W) && GetText(W) == "Select folder in start menu";
            ClickButton(W, "Next >");
            Ended = WaitWindowGone(W, 10000);
        }
        if (!Ended) CancelWizardLeftOpen(W);
    });
    EXPECT_TRUE(Focused);
    EXPECT_TRUE(StillOpen);
    EXPECT_FALSE(Aborted);
    EXPECT_TRUE(Ended);
}

// The pages after the install: a single page shows Finish only, and Finish
// ends the wizard normally.
TEST_F(Pages, AfterInstallPagesShowFinishOnly) {
    const struct Row {
        TManagerType Kind;
        const char* Caption;
        const char* Text;
    } Rows[] = {
        {dmAfterGoodInstall, "Setup complete",
         "The software has been properly installed. You may start the software by clicking on the icon."},
        {dmAfterBadInstall, "Setup incomplete",
         "This software has not been properly installed and will not work correctly if you try to use it."},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Caption);
        std::vector<TSeen> Got;
        bool Ended = false;
        const bool Aborted = RunWizard(R.Kind, [&] {
            HWND W = WaitCaption(R.Caption);
            if (!W) return;
            Snap(W, R.Kind == dmAfterGoodInstall ? "good" : "bad");
            // Next and Back are looked for although they should not show: they must be present and
            // hidden, not absent.
            Got = {Seen(W, "Static", R.Text), Seen(W, "Button", "Finish"), Seen(W, "Button", "Next >"),
                   Seen(W, "Button", "< Back")};
            ClickButton(W, "Finish");
            Ended = WaitWindowGone(W, 10000);
        });
        EXPECT_FALSE(Aborted);
        EXPECT_TRUE(Ended);
        // The list is still empty if the page never appeared, so its size is checked before it is
        // indexed.
        ASSERT_EQ(Got.size(), 4u);
        EXPECT_EQ(Got[0], (TSeen{"Static", R.Text, true}));
        EXPECT_EQ(Got[1], (TSeen{"Button", "Finish", true}));
        EXPECT_EQ(Got[2], (TSeen{"Button", "Next >", false}));
        EXPECT_EQ(Got[3], (TSeen{"Button", "< Back", false}));
    }
}

// The restart page opens on Yes; the install's Reboot follows the answer.
TEST_F(Pages, RestartPageAnswerSetsReboot) {
    const struct Row {
        // Buttons pressed in order before Finish. None tests the answer the page opens with, and
        // No followed by Yes tests that the last choice wins.
        std::vector<const char*> Clicks;
        bool Reboot;
    } Rows[] = {
        {{}, true},
        {{"No, I would not like to reboot windows"}, false},
        {{"No, I would not like to reboot windows", "Yes, I would like to reboot windows"}, true},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Clicks.size());
        // Starts each row from the same value, so the false of the second row can come from its
        // click alone.
        Install->SetReboot(true);
        bool YesFirst = false;
        std::string Text;
        const bool Aborted = RunWizard(dmReboot, [&] {
            HWND W = WaitCaption("Reboot windows");
            if (!W) return;
            if (R.Clicks.empty()) Snap(W, "restart");
            // Read before any click, so it shows the state in which the page opens.
            YesFirst = IsChecked(FindControl(W, "Yes, I would like to reboot windows", "Button")) &&
                       !IsChecked(FindControl(W, "No, I would not like to reboot windows", "Button"));
            Text = Seen(W, "Static",
                        "Several components could not be installed on your system because they were in use. For "
                        "the installation to proceed, you will need to reboot your computer. If you decide not to "
                        "reboot now, the software will probably not work until you do reboot.")
                       .Text;
            for (const char* C : R.Clicks) {
                ClickButton(W, C);
                Settle(W);
            }
            ClickButton(W, "Finish");
            WaitWindowGone(W, 10000);
        });
        EXPECT_FALSE(Aborted);
        EXPECT_TRUE(YesFirst);
        EXPECT_EQ(Text.find("<none>"), std::string::npos);
        EXPECT_EQ(Install->GetReboot(), R.Reboot);
    }
}

// The copy-progress form opens with the first progress, shows a file's and a
// download's progress, and hides when the install has dealt with its files;
// Cancel raises the abort flags only when the project allows it.
TEST_F(Pages, CopyFormShowsProgressAndCancels) {
    // No second thread is needed here: the progress form is not modal, so this thread can send it
    // progress and look at it in turn.
    TFileStatusParameter File;
    File.FileName = "vquillon.exe";
    File.FilePercent = 40;
    File.TotalPercent = 70;
    Install->Broadcast(Install, scFileStatus, &File);
    HWND W = WaitCaption("Copying installation files");
    ASSERT_NE(W, nullptr);
    TDialogManager* M = FindDialogManager(dmDuringCopyFiles);
    ASSERT_EQ(M->GetDuringCopyForms()->GetCount(), 1);
    // The cast relies on the count checked above and on the copy-progress form being the one class
    // registered for this list.
    auto* C = static_cast<TCopyFileForm*>(M->GetDuringCopyForms()->Get(0));
    Snap(W, "copy");
    // Reads the position from the progress bar window itself, so it covers what the user sees and
    // not merely a value kept by the form.
    EXPECT_EQ(GetProgress(C->ProgressBar1->GetHandle()).Position, 40);
    EXPECT_EQ(GetProgress(C->ProgressBar2->GetHandle()).Position, 70);
    EXPECT_EQ(GetProgress(C->ProgressBar1->GetHandle()).Max, 100);
    EXPECT_NE(FindControl(W, "vquillon.exe", "Static"), nullptr);
    EXPECT_NE(FindControl(W, "Processing", "Static"), nullptr);
    EXPECT_NE(FindControl(W, "File progress", "Static"), nullptr);
    EXPECT_NE(FindControl(W, "Total progress", "Static"), nullptr);
    EXPECT_FALSE(C->TransferBitmap->GetVisible());

    TDownloadStatusParameter Down;
    Down.FileName = "files.1";
    Down.Percent = 25;
    Install->Broadcast(Install, scDownloadStatus, &Down);
    EXPECT_TRUE(C->TransferBitmap->GetVisible());
    // A download reports a single percentage, which drives the upper bar from 40 to 25. The total
    // stays at 70 from the file progress before it.
    EXPECT_EQ(GetProgress(C->ProgressBar1->GetHandle()).Position, 25);
    EXPECT_EQ(GetProgress(C->ProgressBar2->GetHandle()).Position, 70);
    EXPECT_NE(FindControl(W, "files.1", "Static"), nullptr);
    Snap(W, "copy-download");

    // The refusal comes first and must leave both flags down; the second round must raise both.
    for (bool Allow : {false, true}) {
        SCOPED_TRACE(Allow);
        Install->OnUserAbort = [Allow](TCustomInstall*, bool& QuitOut) { QuitOut = Allow; };
        // Both flags are lowered before each click, so a raised flag can only come from this
        // round.
        SharedCompressor->SetAbort(false);
        DownloadAborted = false;
        Click(FindControl(W, "Cancel", "Button"));
        WaitUntil([] { return false; }, 300);   // lets this thread handle the click
        EXPECT_EQ(SharedCompressor->GetAbort(), Allow);
        EXPECT_EQ(DownloadAborted, Allow);
        // Cancel raises the flags and nothing more; the form stays up until the install reports
        // that it has finished.
        EXPECT_TRUE(IsWindowVisible(W));
    }
    // The flags are shared with the rest of the process, so they are lowered again before anything
    // else runs.
    SharedCompressor->SetAbort(false);
    DownloadAborted = false;

    Install->Broadcast(Install, scOperationFinished, nullptr);
    EXPECT_TRUE(WaitWindowGone(W, 5000));
    // The form must also leave the manager's list, so that no pointer to a closed form remains
    // there.
    EXPECT_EQ(M->GetDuringCopyForms()->GetCount(), 0);
}

// Without "License.rtf" beside the program the licence page cannot be
// prepared: its file-open error leaves the wizard, which shows nothing.
TEST_F(Pages, MissingLicenceFileEndsTheWizardWithTheOpenError) {
    const String Licence = TLicenseForm::LicenseFileName();
    const String Aside = Licence + ".aside";
    // The file serves the whole suite, so it is moved aside and not deleted.
    ASSERT_TRUE(MoveFileA(Licence.c_str(), Aside.c_str()));
    struct TPutBack {
        String From, To;
        // Puts the file back however the test ends, so that later tests find their licence page
        // again.
        ~TPutBack() { MoveFileA(From.c_str(), To.c_str()); }
    } PutBack{Aside, Licence};
    // The count is compared after the error, to show that the failed wizard left no form behind.
    const int FormsBefore = Screen->GetFormCount();
    // This runs without a driver thread, because the error comes before any window is shown that
    // would need working.
    EXPECT_THROW(FindDialogManager(dmBeforeInstall)->ShowWizard(), EFOpenError);
    EXPECT_EQ(Screen->GetFormCount(), FormsBefore);
    // With a timeout of 0 the search does not wait, which is enough because ShowWizard has already
    // returned.
    EXPECT_EQ(FindTopWindow("Software license agreement", 0, GetCurrentProcessId()), nullptr);
}
