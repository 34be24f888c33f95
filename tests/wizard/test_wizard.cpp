// The wizard window: placement, the pages it keeps and their order, and how
// Back and Next move over pages that skip themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include "cmp_TInstall.h"
#include "dlgcmp_TBaseContainer.h"
#include "dlgcmp_TBaseDlg.h"
#include "wizard_test_pages.h"

// Checks the wizard window itself: first the placement arithmetic from a table without any window,
// then real windows built for one manager and moved through page by page. A test registers its
// pages, builds the window, which reads the current dialog manager and the registered forms, and
// then shows it or calls the pages directly. Captions tell which pages were kept and in what
// order, and PrepareLog tells which were prepared and how often. The last tests use pages outside
// a wizard, the theme picture and the translator's font rules.
KIT_REGISTER_CLASS(TTestPageA) {}
KIT_REGISTER_CLASS(TTestPageB) {}
KIT_REGISTER_CLASS(TTestPageC) {}
KIT_REGISTER_CLASS(TTestPageD) {}
KIT_REGISTER_CLASS(TTestCopyForm) {}

namespace {

// Builds a list of strings that compares directly with PrepareLog.
std::vector<std::string> Log(std::initializer_list<const char*> L) { return {L.begin(), L.end()}; }

// An install with one before-install manager, the test pages registered,
// and a wizard window built for that manager but not shown modally.
struct WindowTest : ::testing::Test {
    void SetUp() override {
        Form = New<TForm>(Application);
        Form->SetName("WizardWindowTestForm");
        Install = New<TInstall>(Form);
        Install->SetName("Install1");
        // The kind is not set, so the manager keeps its default, dmBeforeInstall.
        Manager = New<TDialogManager>(Form);
        Manager->SetContainer(Install);
        for (auto& P : TestPages) P = TTestPageSettings();
        PrepareLog.clear();
    }
    // The window goes before the registry entries and the form, because its pages refer to the
    // manager that the form owns. Pointers and list are cleared as well, since one test calls
    // TearDown and SetUp again for each row; a leftover entry would be freed twice.
    void TearDown() override {
        CurrentDialogManager = nullptr;
        FreeAndNil(Window);
        for (TBIFEntry* E : Registered) {
            BIFList->Remove(E);
            E->Free();
        }
        Registered.clear();
        FreeAndNil(Form);
    }
    // Registers pages A, B, ... with these orders and skip flags.
    void Pages(std::vector<std::pair<int, bool>> Settings) {
        const TFormClass Classes[] = {TTestPageA::StaticClass(), TTestPageB::StaticClass(),
                                      TTestPageC::StaticClass(), TTestPageD::StaticClass()};
        for (size_t I = 0; I < Settings.size(); ++I) {
            TestPages[I].Order = Settings[I].first;
            TestPages[I].Skip = Settings[I].second;
            Registered.push_back(RegisterInstallForm(Classes[I], nullptr, 0));
        }
    }
    // Overwrites Window without freeing it, so a test that builds a second time has to free the
    // first window itself.
    int Build() {
        CurrentDialogManager = Manager;
        Window = New<TBaseFormContainer>(Application);
        return Window->BuildPages();
    }
    std::string Order() {
        std::string S;
        // The last letter of a caption identifies the page: "Page A" adds an A.
        for (int I = 0; I < Window->PageCount(); ++I) S += Window->Pages(I)->GetCaption().back();
        return S;
    }
    TForm* Form = nullptr;
    TInstall* Install = nullptr;
    TDialogManager* Manager = nullptr;
    TBaseFormContainer* Window = nullptr;
    std::vector<TBIFEntry*> Registered;
};

}  // namespace

TEST(WizardPlacement, PositionsAndOffsets) {
    // L and T are the offsets, SW and SH the screen, CH the caption height. Bottom right takes all
    // of them from the far edge: 1024 - 478 - 10 = 536 and 768 - 18 - 395 - 10 = 345. A centred
    // top ignores the caption: 373 / 2 = 186.5 gives 186.
    const struct {
        THarnwellDialogPosition P;
        int L, T, W, H, SW, SH, CH;
        bool Round;
        int Left, Top;
    } Table[] = {
        {hdpCenter, 0, 0, 479, 395, 1024, 768, 18, false, 272, 186},      // the half pixel is dropped
        {hdpBottomRight, 10, 10, 478, 395, 1024, 768, 18, false, 536, 345},
        {hdpCenter, 0, 0, 1025, 395, 1024, 768, 18, false, 0, 186},      // -0.5 truncates to 0
        {hdpCenter, 5, -5, 478, 395, 1024, 768, 18, false, 278, 181},    // a centred window is shifted
        {hdpCenterLeft, 7, 3, 478, 395, 1024, 768, 18, false, 7, 189},
        {hdpCenterRight, 7, 3, 478, 395, 1024, 768, 18, false, 539, 189},
        {hdpBottomLeft, 7, 3, 478, 395, 1024, 768, 18, false, 7, 352},
        {hdpBottomCenter, 0, 0, 478, 395, 1024, 768, 18, false, 273, 355},
        {hdpTopLeft, 7, 3, 478, 395, 1024, 768, 18, false, 7, 3},
        {hdpTopCenter, 7, 3, 478, 395, 1024, 768, 18, false, 280, 3},
        {hdpTopRight, 7, 3, 478, 395, 1024, 768, 18, false, 539, 3},
        // The dialog component rounds each half to even instead.
        {hdpCenter, 0, 0, 477, 395, 1024, 768, 18, true, 274, 186},      // 238.5 -> 238
        {hdpCenter, 0, 0, 479, 397, 1024, 768, 18, true, 272, 186},      // 239.5 -> 240, 198.5 -> 198
        {hdpCenter, 0, 0, 477, 395, 1024, 768, 18, false, 273, 186},
    };
    for (const auto& R : Table) {
        // No row expects -1, so an output that is never written shows up as a failure.
        int Left = -1, Top = -1;
        CalcDialogPlacement(R.P, R.L, R.T, R.W, R.H, R.SW, R.SH, R.CH, R.Round, Left, Top);
        EXPECT_EQ(Left, R.Left) << GetEnumName(R.P) << " " << R.W << " round " << R.Round;
        EXPECT_EQ(Top, R.Top) << GetEnumName(R.P) << " " << R.H << " round " << R.Round;
    }
}

TEST_F(WindowTest, StoredFormAndPlacementOnThisScreen) {
    CurrentDialogManager = Manager;
    Window = New<TBaseFormContainer>(Application);
    EXPECT_EQ(Window->GetCaption(), "BaseFormContainer");
    EXPECT_EQ(Window->GetBorderStyle(), bsDialog);
    EXPECT_TRUE(Window->GetBorderIcons().Empty());
    ASSERT_NE(Window->DisplayPanel, nullptr);
    ASSERT_NE(Window->Tabs, nullptr);
    EXPECT_FALSE(Window->Tabs->GetVisible());
    EXPECT_EQ(Window->GetWidth(), 478);   // the creation handler's size
    EXPECT_EQ(Window->GetHeight(), 395);
    // Differs from the creation size, so the placement has to use the window's present width and
    // not the initial 478.
    Window->SetWidth(479);
    Window->PlaceForm(hdpBottomRight, 10, 10);
    const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(Window->GetLeft(), SW - 479 - 10);
    EXPECT_EQ(Window->GetTop(), SH - GetSystemMetrics(SM_CYCAPTION) - 395 - 10);
}

TEST_F(WindowTest, BuildPagesNeedsAManagerAndKeepsOnlyItsPages) {
    // No manager is current at this point, so building must stop with an error.
    Window = New<TBaseFormContainer>(Application);
    try {
        Window->BuildPages();
        ADD_FAILURE() << "no exception";
    } catch (Exception& E) {
        EXPECT_EQ(E.Message, "The current dialog manager is not defined");
    }
    Window->Free();
    Window = nullptr;
    Pages({{1, false}, {2, false}, {3, false}});
    // Has to be set before Build, as the page is matched with its manager there. This install has
    // no dmReboot manager, so page B finds none and is left out.
    TestPages[1].Kind = dmReboot;   // another wizard's page
    EXPECT_EQ(Build(), 2);
    EXPECT_EQ(Order(), "AC");
    EXPECT_EQ(Window->Tabs->GetTabs()->GetCount(), 2);
    for (int I = 0; I < 2; ++I) {
        TBaseInstallForm* P = Window->Pages(I);
        // The window owns its pages, so freeing it frees them. The checks below add that each page
        // is a real child window, filling the panel's width.
        EXPECT_EQ(P->GetOwner(), Window);
        EXPECT_EQ(P->GetDM(), Manager);
        EXPECT_TRUE(GetWindowLongA(P->GetHandle(), GWL_STYLE) & WS_CHILD);
        EXPECT_EQ(::GetParent(P->GetHandle()), Window->GetHandle());
        EXPECT_EQ(P->GetWidth(), Window->DisplayPanel->GetWidth());
    }
    EXPECT_TRUE(PrepareLog.empty());   // pages are prepared when they show
}

TEST_F(WindowTest, PagesAreSortedByOrderWithTheExchangeSort) {
    const struct {
        std::vector<std::pair<int, bool>> Pages;
        const char* Order;
    } Table[] = {
        {{{5, false}, {5, false}, {1, false}}, "CBA"},   // the two pages of order 5 change places
        {{{1, false}, {45, false}, {60, false}}, "ABC"},
        {{{3, false}, {2, false}, {1, false}, {0, false}}, "DCBA"},
    };
    for (const auto& R : Table) {
        // Every row needs an empty registry and a new window; the framework's own TearDown cleans
        // up after the last row.
        TearDown();
        SetUp();
        Pages(R.Pages);
        Build();
        EXPECT_EQ(Order(), R.Order);
    }
}

TEST_F(WindowTest, NextAndBackPassOverSkippedPages) {
    // The before-install wizard's orders; the start-menu page skips itself.
    Pages({{1, false}, {45, false}, {60, true}});
    Build();
    Window->Show();   // as the modal show does: the first page opens
    EXPECT_EQ(Window->CurrentPageIndex(), 0);
    EXPECT_EQ(Window->GetCaption(), "Page A");
    EXPECT_TRUE(Window->Pages(0)->IsFirstPage());
    Window->Pages(0)->PreviousPage();   // nothing moves on the first page
    EXPECT_EQ(Window->CurrentPageIndex(), 0);
    Window->Pages(0)->NextPage();
    EXPECT_EQ(Window->CurrentPageIndex(), 1);
    EXPECT_EQ(Window->GetCaption(), "Page B");
    EXPECT_FALSE(Window->Pages(1)->IsFirstPage());
    EXPECT_FALSE(Window->Pages(1)->IsLastPage());   // the skipped page still counts here
    Window->Pages(1)->PreviousPage();
    EXPECT_EQ(Window->CurrentPageIndex(), 0);
    Window->Pages(0)->NextPage();
    EXPECT_FALSE(Window->GetFinished());
    Window->Pages(1)->NextPage();   // nowhere to go: B is shown again and the wizard ends
    EXPECT_TRUE(Window->GetFinished());
    EXPECT_EQ(Window->GetModalResult(), mrOk);
    // A on showing, B on Next, A on Back, B on Next, and B once more when the step past the
    // skipped page finds nothing. Back on the first page adds no entry.
    EXPECT_EQ(PrepareLog, Log({"A", "B", "A", "B", "B"}));
}

TEST_F(WindowTest, SkippedFirstPagesAndAWizardWithNothingToShow) {
    Pages({{1, true}, {2, false}, {3, false}});
    Build();
    Window->Show();
    EXPECT_EQ(Window->CurrentPageIndex(), 1);
    // Page A was passed over, so B counts as the first page although its index is 1.
    EXPECT_TRUE(Window->Pages(1)->IsFirstPage());
    Window->Pages(1)->PreviousPage();   // B is activated again
    EXPECT_EQ(Window->CurrentPageIndex(), 1);
    Window->Pages(1)->NextPage();
    EXPECT_TRUE(Window->Pages(2)->IsLastPage());
    EXPECT_EQ(PrepareLog, Log({"B", "B", "C"}));
    EXPECT_FALSE(Window->GetFinished());

    // The flags are read by the pages of the new window, so they are set before it is built.
    for (auto& P : TestPages) P.Skip = true;
    Window->Free();
    Window = nullptr;
    Build();
    // No timer is running, so this returns only because the window finds no page to show and ends
    // itself.
    EXPECT_EQ(Window->ShowModal(), mrOk);   // ends at once
    EXPECT_TRUE(Window->GetFinished());
}

TEST_F(WindowTest, APageOutsideAWizardIsAnOrdinaryForm) {
    // Owned by the application and not by a wizard window, so the page has no neighbours and no
    // container to call.
    TTestPageA* Page = New<TTestPageA>(Application);
    EXPECT_FALSE(GetWindowLongA(Page->GetHandle(), GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(Page->IsFirstPage());
    EXPECT_FALSE(Page->IsLastPage());
    // Without a wizard these three calls must do nothing, and the empty log confirms that no
    // preparation took place.
    Page->NextPage();
    Page->PreviousPage();
    Page->ActivatePage();
    EXPECT_TRUE(PrepareLog.empty());
    Page->CancelWizard();   // no refusal: the page's own result
    EXPECT_EQ(Page->GetModalResult(), mrAbort);
    EXPECT_NE(WizardFormList->IndexOf(Page), -1);
    Page->Free();
    // Only the address is compared after the page is freed; a page takes itself off the list when
    // it dies.
    EXPECT_EQ(WizardFormList->IndexOf(Page), -1);
}

// An install whose project stores no theme picture has the program's own,
// 117 x 290, and a page takes a copy of it.
TEST_F(WindowTest, WithoutAStoredThemeThePagesGetTheProgramsPicture) {
    TPicture* Theme = Install->GetDialogThemeBitmap();
    ASSERT_NE(Theme->GetBitmap(), nullptr);
    ASSERT_FALSE(Theme->GetBitmap()->Empty());
    EXPECT_EQ(Theme->GetWidth(), 117);
    EXPECT_EQ(Theme->GetHeight(), 290);

    TTestPageA* Page = New<TTestPageA>(Application);
    TObjectPtr<TPicture> Shown(New<TPicture>());
    Page->LoadThemeBitmap(Shown.get());
    // The page is freed before the picture is examined, so Shown must hold data that does not
    // depend on the page.
    Page->Free();
    ASSERT_NE(Shown->GetBitmap(), nullptr);
    EXPECT_EQ(Shown->GetWidth(), 117);
    EXPECT_EQ(Shown->GetHeight(), 290);
    EXPECT_EQ(Shown->GetBitmap()->Bytes(), Theme->GetBitmap()->Bytes());
}

TEST_F(WindowTest, PagesTakeTheTranslatorsEnglishFontRules) {
    // Belongs to Form but is freed at the end of the test, to show that the global pointer is
    // cleared with it.
    TTranslator* Translator = New<TTranslator>(Form);   // holds no text for any language
    ASSERT_EQ(GlobalTranslator, Translator);
    Pages({{1, false}});
    Build();
    TBaseInstallForm* Page = Window->Pages(0);
    EXPECT_EQ(Page->GetFont()->GetCharset(), 0);
    // Name and size are both set to values the English rules change: the font becomes Arial and
    // the size is raised to at least 8.
    Page->GetFont()->SetName("Courier New");
    Page->GetFont()->SetSize(6);
    Page->SetCaption("Untranslated");
    Page->Translate();
    EXPECT_EQ(Page->GetFont()->GetName(), "Arial");
    EXPECT_GE(Page->GetFont()->GetSize(), 8);
    EXPECT_EQ(Page->GetCaption(), "Untranslated");   // no text to put in its place
    // With this flag off the text is still translated but the chosen font stays.
    Page->ApplyLanguageFonts = false;
    Page->GetFont()->SetName("Courier New");
    Page->Translate();
    EXPECT_EQ(Page->GetFont()->GetName(), "Courier New");
    Translator->Free();
    EXPECT_EQ(GlobalTranslator, nullptr);
}
