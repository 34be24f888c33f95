/*
 * Runs the window that holds the pages of one wizard. BuildPages creates the pages that belong to
 * CurrentDialogManager, and ShowPage then brings one of them to the front; the Next, Back, show
 * and tab handlers all go through ShowPage. The hidden tab control holds one tab for each page,
 * and its TabIndex is the sole record of the current page. FFinished tells FormClose that the
 * window may close. The caller sets the size, then calls PlaceForm and BuildPages, then shows the
 * window.
 */
#include <windows.h>

#include "dlgcmp_TBaseContainer.h"

#include <cmath>

#include "StoredForm.h"
#include "cmp_TTranslator.h"
#include "dlgcmp_TBaseDlg.h"

namespace {

// The window's stored form. It is kept in the kit itself rather than as a
// resource of each program, so that every program linking the kit has it.
const char* const kBaseFormContainerForm = R"(object BaseFormContainer: TBaseFormContainer
  Left = 200
  Top = 150
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'BaseFormContainer'
  ClientHeight = 368
  ClientWidth = 487
  Color = clWindow
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clBtnText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  OldCreateOrder = True
  Position = poScreenCenter
  Scaled = False
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnResize = FormResize
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 14
  object Tabs: TTabControl
    Left = 0
    Top = 0
    Width = 487
    Height = 0
    Align = alTop
    TabOrder = 1
    Visible = False
    OnChange = TabsChange
    OnChanging = TabsChanging
  end
  object DisplayPanel: TPanel
    Left = 0
    Top = 0
    Width = 487
    Height = 368
    Align = alClient
    Color = clYellow
    TabOrder = 0
  end
end
)";

// A half in single precision, truncated toward zero or rounded to even.
float Half(int V, bool Round) {
    float H = static_cast<float>(V) / 2.0f;
    // Ties go to the even neighbour under the default rounding mode: 5 gives 2.5 and then 2, while
    // 7 gives 3.5 and then 4.
    return Round ? std::nearbyint(H) : H;
}

}  // namespace

void CalcDialogPlacement(THarnwellDialogPosition Position, int LeftOffset, int TopOffset, int W, int H, int SW,
                         int SH, int CH, bool RoundHalves, int& Left, int& Top) {
    // The two modes can differ by a pixel. With SW 1366 and W 477 the halves are 683 and 238.5:
    // unrounded, 444.5 is cut to 444; rounded, 683 - 238 gives 445.
    const int CX = static_cast<int>(Half(SW, RoundHalves) - Half(W, RoundHalves));
    const int CY = static_cast<int>(Half(SH, RoundHalves) - Half(H, RoundHalves));
    switch (Position) {
        case hdpCenter:
        case hdpBottomCenter:
        case hdpTopCenter: Left = CX + LeftOffset; break;
        case hdpCenterLeft:
        case hdpBottomLeft:
        case hdpTopLeft: Left = LeftOffset; break;
        default: Left = SW - W - LeftOffset; break;
    }
    switch (Position) {
        case hdpCenterLeft:
        case hdpCenter:
        case hdpCenterRight: Top = CY + TopOffset; break;
        case hdpTopLeft:
        case hdpTopCenter:
        case hdpTopRight: Top = TopOffset; break;
        // The bottom row also leaves one caption height free: SH 1080, CH 23, H 395 and TopOffset
        // 10 give 652.
        default: Top = SH - CH - H - TopOffset; break;
    }
}

int DialogCaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

// ---------------------------------------------------------------------------
TBaseFormContainer::TBaseFormContainer(TComponent* AOwner) : TForm(AOwner) {
    ReadRootComponent(this, kBaseFormContainerForm);
}

TBaseFormContainer::~TBaseFormContainer() = default;

void TBaseFormContainer::FormCreate(TObject*) {
    GetFont()->SetCharset(0);
    // The stored client area gives way to the size set here.
    FClientWidth = FClientHeight = -1;
    // FormResize returns at once while this flag is set, so the two size changes below do not
    // trigger a page layout.
    FSizing = true;
    SetHeight(395);
    SetWidth(478);
    FSizing = false;
    FFinished = false;
}

void TBaseFormContainer::FormDestroy(TObject*) {
    if (IsDesigning()) return;
    FPages.clear();
    FPagesBuilt = false;
}

void TBaseFormContainer::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove)
        for (auto It = FPages.begin(); It != FPages.end(); ++It)
            if (static_cast<TComponent*>(*It) == AComponent) {
                // A page freed by someone else must leave the list, or FormResize and ShowPage
                // would use a dead pointer. The loop has to stop here because erase invalidates
                // the iterator.
                FPages.erase(It);
                break;
            }
}

int TBaseFormContainer::BuildPages() {
    if (!CurrentDialogManager) throw Exception(TranslateKitText("The current dialog manager is not defined"));
    FPages.clear();
    FPagesBuilt = true;
    const int Count = InstallFormCount();
    for (int I = 0; I < Count; ++I) {
        TBIFEntry* Entry = GetInstallFormEntry(I);
        TCustomBaseInstallDlg* Dialog = Entry->Dialog;
        // An entry with a dialog is judged before its form exists. Without a dialog the manager is
        // known only from the page's own DM, so such a page is created first and freed again below
        // if it belongs elsewhere.
        if (Dialog && (Dialog->GetDialogManager() != CurrentDialogManager || !Dialog->CanShow())) continue;
        if (!Entry->FormClass) continue;
        TComponent* Made = Entry->FormClass->NewComponent(this);
        auto* Page = dynamic_cast<TBaseInstallForm*>(Made);
        if (!Page) {
            Made->Free();
            throw Exception("The class " + Entry->FormClass->Name + " is not a wizard page");
        }
        if (!Dialog && Page->GetDM() != CurrentDialogManager) {
            Page->Free();
            continue;
        }
        Page->SetDC(Dialog);
        if (Dialog) {
            Page->InstallContainer = Dialog->GetContainer();
            // The dialog's Order replaces the one stored in the page and has to be in place before
            // the sort below.
            Page->SetOrder(Dialog->Order);
            Dialog->Form = Page;
            Dialog->AssignDialogProperties();
        }
        // One tab is added for each page kept, so that page indices are also tab indices.
        Tabs->GetTabs()->Add(ClassName());
        Page->SetBounds(DisplayPanel->GetLeft(), DisplayPanel->GetTop(), DisplayPanel->GetWidth(),
                        DisplayPanel->GetHeight());
        Page->Translate();
        Page->Show();
        FPages.push_back(Page);
    }
    const int N = PageCount();
    // Exchange sort, ascending: orders 30, 10, 20 become 10, 30, 20 after the first pass and 10,
    // 20, 30 after the second.
    for (int I = 0; I < N; ++I)
        for (int J = I + 1; J < N; ++J)
            if (FPages[J]->GetOrder() < FPages[I]->GetOrder()) std::swap(FPages[I], FPages[J]);
    return N;
}

int TBaseFormContainer::CurrentPageIndex() const { return Tabs ? Tabs->GetTabIndex() : -1; }

bool TBaseFormContainer::ShowPage(int Index, bool Backward) {
    if (Index < 0 || Index >= PageCount()) return false;
    TBaseInstallForm* Page = FPages[static_cast<size_t>(Index)];
    // The recursion ends at a page that can be shown or when the index leaves the list; in the
    // latter case the current page and tab stay as they were.
    if (Page->SkipPage()) return ShowPage(Backward ? Index - 1 : Index + 1, Backward);
    // The index moves before ActivatePage, so that a page asking IsFirstPage or IsLastPage while
    // it prepares itself gets the answer for its new position.
    Tabs->SetTabIndex(Index);
    SetCaption(Page->GetCaption());
    Page->ActivatePage();
    return true;
}

void TBaseFormContainer::NextPage() {
    const int C = CurrentPageIndex();
    // If nothing ahead can be shown, the search runs back from C + 1 and normally lands on C
    // again. With three pages, C = 1 and page 2 skipped, the index is still 1 afterwards, and that
    // unchanged index is what ends the wizard.
    if (!ShowPage(C + 1, false)) ShowPage(C + 1, true);
    if (CurrentPageIndex() == C) {
        FFinished = true;
        // A modal window ends its loop on the result itself; closing it
        // would turn the result into mrCancel.
        if (!IsModal()) Close();
        SetModalResult(mrOk);
    }
}

bool TBaseFormContainer::PreviousPage() {
    const int C = CurrentPageIndex();
    if (ShowPage(C - 1, true)) return true;
    // With all earlier pages skipped, the forward search comes back to the current page and
    // activates it again, so true does not prove that the page changed.
    return ShowPage(C - 1, false);
}

bool TBaseFormContainer::IsFirstPage() {
    const int C = CurrentPageIndex();
    // A page counts as the first one when all pages before it ask to be skipped, not just at index
    // 0.
    for (int I = 0; I < C && I < PageCount(); ++I)
        if (!FPages[static_cast<size_t>(I)]->SkipPage()) return false;
    return true;
}

bool TBaseFormContainer::IsLastPage() { return CurrentPageIndex() == PageCount() - 1; }

void TBaseFormContainer::FormShow(TObject*) {
    // Going backward from 0 can succeed only with page 0 itself; the second call looks for the
    // first page after it that can be shown.
    if (!ShowPage(0, true) && !ShowPage(0, false)) {
        // Nothing to show: the wizard is over at once rather than waiting
        // with no page and no way out.
        FFinished = true;
        SetModalResult(mrOk);
    }
    if (HandleAllocated()) SetForegroundWindow(GetHandle());
}

void TBaseFormContainer::FormClose(TObject*, TCloseAction& Action) {
    // Closing is refused until the last page has been passed or AbortWizard has set mrAbort. Code
    // that closes the window must therefore set FFinished first, as NextPage does.
    if (!FFinished && GetModalResult() != mrAbort) Action = caNone;
}

void TBaseFormContainer::FormResize(TObject*) {
    if (FSizing || !FPagesBuilt || !DisplayPanel) return;
    // The pages are children of the window and not of DisplayPanel, so the panel's alignment does
    // not carry them along.
    for (TBaseInstallForm* Page : FPages)
        Page->SetBounds(DisplayPanel->GetLeft(), DisplayPanel->GetTop(), DisplayPanel->GetWidth(),
                        DisplayPanel->GetHeight());
}

void TBaseFormContainer::TabsChanging(TObject*, bool&) {
    const int I = CurrentPageIndex();
    // The tab index is still the old one here, so this reaches the page being left; AllowChange is
    // not touched.
    if (I >= 0 && I < PageCount() && FPages[static_cast<size_t>(I)]) FPages[static_cast<size_t>(I)]->PageLeaving();
}

void TBaseFormContainer::TabsChange(TObject*) {
    const int I = CurrentPageIndex();
    if (!ShowPage(I, true)) ShowPage(I, false);
}

void TBaseFormContainer::PlaceForm(THarnwellDialogPosition Position, int LeftOffset, int TopOffset) {
    int L = 0, T = 0;
    // The present width and height enter the calculation, so the size must be set before this
    // call.
    CalcDialogPlacement(Position, LeftOffset, TopOffset, GetWidth(), GetHeight(), GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), DialogCaptionHeight(), false, L, T);
    SetBounds(L, T, GetWidth(), GetHeight());
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TBaseFormContainer) {
    using T = TBaseFormContainer;
    // These names tie the stored form to the class: its objects Tabs and DisplayPanel and its
    // event handlers are looked up by them, so a rename must be made in both places.
    R.Field("DisplayPanel", &T::DisplayPanel);
    R.Field("Tabs", &T::Tabs);
    R.Method("FormCreate", &T::FormCreate);
    R.Method("FormDestroy", &T::FormDestroy);
    R.Method("FormClose", &T::FormClose);
    R.Method("FormResize", &T::FormResize);
    R.Method("FormShow", &T::FormShow);
    R.Method("TabsChange", &T::TabsChange);
    R.Method("TabsChanging", &T::TabsChanging);
}
