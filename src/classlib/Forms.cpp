#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "Forms.h"

#include <algorithm>

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "StoredForm.h"

#ifdef MessageBox
#undef MessageBox
#endif

namespace {

// Posted by Release and answered in WndProc with Free, so a form can ask for its own deletion from
// inside one of its handlers.
const UINT kReleaseMessage = WM_APP + 0x3F00;

// What ShowModal hands to DisableProc: the window to leave alone, and the windows that were really
// disabled and must be enabled again afterwards.
struct TDisabledWindows {
    HWND Except;
    std::vector<HWND> List;
};

BOOL CALLBACK DisableProc(HWND W, LPARAM L) {
    auto* D = reinterpret_cast<TDisabledWindows*>(L);
    // Windows that are already disabled are not recorded. With two nested modal forms, ending the
    // inner one therefore leaves disabled what the outer one had disabled.
    if (W != D->Except && IsWindowVisible(W) && IsWindowEnabled(W)) {
        EnableWindow(W, FALSE);
        D->List.push_back(W);
    }
    // TRUE keeps the enumeration going to the next window.
    return TRUE;
}

// The visible forms that live as child windows of W, the front one first.
std::vector<TCustomForm*> ChildForms(HWND W) {
    std::vector<TCustomForm*> L;
    if (!W) return L;
    // GW_CHILD gives the top of the Z order and GW_HWNDNEXT goes down from there, so callers may
    // take front() as the page in front. IsWindowVisible also takes the parents into account, so a
    // hidden W gives an empty list.
    for (HWND C = GetWindow(W, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
        if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(C)); F && IsWindowVisible(C))
            L.push_back(F);
    return L;
}

// A control that a mnemonic reaches: Target takes the focus, and is clicked
// when Press is set (a button).
struct TMnemonicHit {
    TWinControl* Target;
    bool Press;
};

// The control can take the focus now: shown and enabled, also its window.
bool Reachable(TWinControl* C) {
    if (!C || !C->CanFocus()) return false;
    if (!C->HandleAllocated()) return true;
    HWND W = C->GetHandle();
    return IsWindowVisible(W) && IsWindowEnabled(W);
}

// The first control that Tab stops at: C itself, or else one inside it.
TWinControl* FirstTabStop(TWinControl* C) {
    if (C->GetTabStop() && Reachable(C)) return C;
    std::vector<TWinControl*> List;
    C->GetTabOrderList(List);
    for (TWinControl* X : List)
        if (X->GetTabStop() && Reachable(X)) return X;
    return nullptr;
}

// The control that a label without FocusControl names: the next control
// after it, in the order the controls were placed, that Tab stops at; the
// search goes on after the label's parent, within its form.
TWinControl* ControlAfter(TControl* Label) {
    for (TControl* C = Label; C->GetParent() && !dynamic_cast<TCustomForm*>(C); C = C->GetParent()) {
        TWinControl* P = C->GetParent();
        bool Past = false;
        for (int I = 0; I < P->GetControlCount(); ++I) {
            TControl* X = P->GetControl(I);
            if (X == C) {
                Past = true;
                continue;
            }
            auto* W = dynamic_cast<TWinControl*>(X);
            if (!Past || !W || dynamic_cast<TCustomForm*>(W)) continue;
            if (TWinControl* T = FirstTabStop(W)) return T;
        }
    }
    return nullptr;
}

// The controls inside Container (forms inside it left out) that Key reaches.
void CollectMnemonics(TWinControl* Container, char Key, std::vector<TMnemonicHit>& Hits) {
    for (int I = 0; I < Container->GetControlCount(); ++I) {
        TControl* C = Container->GetControl(I);
        if (dynamic_cast<TCustomForm*>(C) || !C->GetVisible() || !C->GetEnabled()) continue;
        if (auto* L = dynamic_cast<TCustomLabel*>(C)) {
            if (L->GetShowAccelChar() && IsAccelChar(Key, L->GetCaption())) {
                TWinControl* T = L->GetFocusControl() ? L->GetFocusControl() : ControlAfter(L);
                if (Reachable(T)) Hits.push_back({T, false});
            }
        } else if (auto* B = dynamic_cast<TButtonControl*>(C)) {
            if (IsAccelChar(Key, B->GetCaption()) && Reachable(B)) Hits.push_back({B, true});
        } else if (auto* G = dynamic_cast<TCustomGroupBox*>(C)) {
            if (IsAccelChar(Key, G->GetCaption()))
                if (TWinControl* T = FirstTabStop(G)) Hits.push_back({T, false});
        }
        if (auto* W = dynamic_cast<TWinControl*>(C)) CollectMnemonics(W, Key, Hits);
    }
}

// The frame around an empty client area. Left and top come out negative, so the added size is a
// difference: {-8, -31, 8, 8} means 16 more in width and 39 more in height. FALSE means no menu
// bar is counted.
RECT FrameOf(DWORD Style, DWORD ExStyle) {
    RECT R{0, 0, 0, 0};
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
    return R;
}

}  // namespace

// Both pointers are null until these initialisers have run, and the form code tests them before
// use.
TApplication* Application = New<TApplication>(nullptr);
TScreen* Screen = New<TScreen>(nullptr);

// Climbs to the outermost parent and returns it if it is a form. The result is nullptr for a null
// Control or when the topmost parent is something else; a form without a parent returns itself.
TCustomForm* GetParentForm(const TControl* Control) {
    const TControl* C = Control;
    while (C && C->GetParent()) C = C->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(C));
}

// ---------------------------------------------------------------------------
TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
    // The fields are set directly, so no setter or change notification runs on a half-built form.
    FVisible = false;
    FColor = clBtnFace;
    FParentFont = false;
    FParentColor = false;
    FWidth = 320;
    FHeight = 240;
    if (Screen) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
    // The screen's list and FMainForm hold plain pointers, which would dangle if the form did not
    // take itself out.
    if (Screen) {
        auto& L = Screen->FForms;
        L.erase(std::remove(L.begin(), L.end(), this), L.end());
    }
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
}

// Must run after the whole constructor, when ClassName() and virtual calls refer to the final
// class. The stored form is read before DoCreate, so an OnCreate handler named in it is already
// connected when the event fires.
void TCustomForm::AfterConstruction() {
    TCustomControl::AfterConstruction();
    // A form class of its own keeps its stored form as a resource named after it.
    if (!ClassNameIs("TForm") && !ClassNameIs("TCustomForm"))
        ReadRootComponentFromResource(this, ClassName());
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    // OnDestroy fires first, while the form is still whole and is still the main form if it was
    // one.
    DoDestroy();
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
    TCustomControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        // Handed over here because an exception that got as far as FinishCreateForm would have the
        // form freed.
        HandleCurrentException(this);
    }
}

void TCustomForm::DoDestroy() {
    if (!OnDestroy) return;
    try {
        OnDestroy(this);
    } catch (...) {
        HandleCurrentException(this);
    }
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}
void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}
void TCustomForm::Resize() {
    if (OnResize) OnResize(this);
}
void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::Loaded() {
    TCustomControl::Loaded();
    // A form stored as visible shows once it has been read.
    if (FVisible && !(HandleAllocated() && IsWindowVisible(FHandle))) VisibleChanged();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // FActiveControl is not owned. For a control with another owner this call depends on the
    // FreeNotification made when it became active.
    if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetBorderStyle(TBorderStyle V) {
    if (V == FBorderStyle) return;
    FBorderStyle = V;
    if (HandleAllocated()) {
        TCreateParams P;
        CreateParams(P);
        // The style is rebuilt from CreateParams, which does not set WS_VISIBLE, so that bit is
        // carried over from the live window. Without it a shown window would lose its visible
        // state.
        SetWindowLongA(FHandle, GWL_STYLE, (GetWindowLongA(FHandle, GWL_STYLE) & WS_VISIBLE) | P.Style);
        SetWindowLongA(FHandle, GWL_EXSTYLE, P.ExStyle);
        // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it
        // work the frame out again; the other flags leave position, size and order as they are.
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TCustomForm::SetBorderIcons(TBorderIcons V) {
    FBorderIcons = V;
    if (HandleAllocated()) {
        TCreateParams P;
        CreateParams(P);
        SetWindowLongA(FHandle, GWL_STYLE, (GetWindowLongA(FHandle, GWL_STYLE) & WS_VISIBLE) | P.Style);
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

TWindowState TCustomForm::GetWindowState() const {
    // The user can maximise or minimise the window without FWindowState changing, so a shown
    // window is asked directly. Otherwise the stored wish is the answer.
    if (HandleAllocated() && FVisible) {
        if (IsZoomed(FHandle)) return wsMaximized;
        if (IsIconic(FHandle)) return wsMinimized;
        return wsNormal;
    }
    return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState V) {
    FWindowState = V;
    // For a hidden form the state is only remembered; VisibleChanged applies it when the form is
    // shown.
    if (HandleAllocated() && FVisible) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
    // Indexed by TWindowState, so the entries must stay in the order of its enumerators.
    static const int Show[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, Show[FWindowState]);
}

// Works in a fixed order: styles, then outer size, then position, because the frame depends on the
// styles and centring depends on the size. It also runs for forms that have no window yet, from
// GetClientRect and the client size setters, so it must not create one.
void TCustomForm::CreateParams(TCreateParams& P) {
    TCustomControl::CreateParams(P);
    // Replaces the styles from the base call instead of adding to them. With no parent window the
    // form is top-level unless a descendant changes these parameters.
    P.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    P.ExStyle = 0;
    P.WndParent = nullptr;
    P.ClassStyle = CS_DBLCLKS;
    bool Dialog = false;
    switch (FBorderStyle) {
        case bsNone: P.Style |= WS_POPUP; break;
        case bsSingle: P.Style |= WS_CAPTION | WS_BORDER; break;
        case bsSizeable: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
        case bsDialog:
            P.Style |= WS_POPUP | WS_CAPTION;
            P.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            Dialog = true;
            break;
        case bsToolWindow:
            P.Style |= WS_CAPTION;
            P.ExStyle |= WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            P.Style |= WS_CAPTION | WS_THICKFRAME;
            P.ExStyle |= WS_EX_TOOLWINDOW;
            break;
    }
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
        P.Style |= WS_SYSMENU;
        // The minimise and maximise boxes need WS_SYSMENU, so they are decided inside this branch.
        // The help button is limited to dialogs, which get neither box here; Windows does not
        // combine it with them.
        if (!Dialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
            if (FBorderIcons.Contains(biMinimize)) P.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) P.Style |= WS_MAXIMIZEBOX;
        }
        if (Dialog && FBorderIcons.Contains(biHelp)) P.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (FFormStyle == fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
    if (!FEnabled) P.Style |= WS_DISABLED;
    // The outer size follows a client size set before the window existed.
    RECT Fr = FrameOf(P.Style, P.ExStyle);
    // A negative value means that no client size is waiting. A client width of 400 with a frame of
    // 8 on each side gives an outer width of 416.
    if (FClientWidth >= 0) P.Width = FClientWidth + (Fr.right - Fr.left);
    if (FClientHeight >= 0) P.Height = FClientHeight + (Fr.bottom - Fr.top);
    int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
    TCustomForm* Center = nullptr;
    switch (FPosition) {
        case poScreenCenter:
        case poDesktopCenter:
            // Both centre positions use the primary screen: a width of 800 on a screen 1920 wide
            // gives X = 560.
            P.X = (SW - P.Width) / 2;
            P.Y = (SH - P.Height) / 2;
            break;
        case poMainFormCenter:
            Center = Application ? Application->GetMainForm() : nullptr;
            break;
        case poOwnerFormCenter:
            Center = dynamic_cast<TCustomForm*>(GetOwner());
            break;
        case poDefault:
        case poDefaultPosOnly:
            // Windows honours CW_USEDEFAULT for overlapped windows only, so borderless forms and
            // dialogs, which are WS_POPUP, keep their own coordinates.
            if (!(P.Style & (WS_POPUP | WS_CHILD))) P.X = P.Y = CW_USEDEFAULT;
            if (FPosition == poDefault && !(P.Style & (WS_POPUP | WS_CHILD))) P.Width = P.Height = CW_USEDEFAULT;
            break;
        default:
            break;
    }
    if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        // The other form must be a different one that already has a window to measure; failing
        // that, the screen is used. A form 400 wide over one at left 100 and 600 wide gets X = 100
        // + 200 / 2 = 200.
        if (Center && Center != this && Center->HandleAllocated()) {
            RECT R;
            GetWindowRect(Center->FHandle, &R);
            P.X = R.left + (R.right - R.left - P.Width) / 2;
            P.Y = R.top + (R.bottom - R.top - P.Height) / 2;
        } else {
            P.X = (SW - P.Width) / 2;
            P.Y = (SH - P.Height) / 2;
        }
    }
}

void TCustomForm::CreateWnd() {
    TCustomControl::CreateWnd();
    // From here on the window itself knows its client size. If the waiting values stayed, creating
    // the window again later would bring back the old size.
    FClientWidth = FClientHeight = -1;
}

TRect TCustomForm::GetClientRect() const {
    if (HandleAllocated()) return TCustomControl::GetClientRect();
    // The frame that this form's border style gives (asked without making
    // any window: a descendant's parameters may need its owner's window).
    TCreateParams P;
    // The qualified call bypasses overrides in descendants. The const_cast is needed because
    // CreateParams is not const, though it writes only to P.
    const_cast<TCustomForm*>(this)->TCustomForm::CreateParams(P);
    RECT Fr = FrameOf(P.Style, P.ExStyle);
    // A waiting client size wins; otherwise the frame is taken off the outer size. A width of 320
    // with a frame of 16 gives 304, and a form smaller than its frame gives 0, not a negative
    // size.
    int W = FClientWidth >= 0 ? FClientWidth : FWidth - (Fr.right - Fr.left);
    int H = FClientHeight >= 0 ? FClientHeight : FHeight - (Fr.bottom - Fr.top);
    return Rect(0, 0, std::max(W, 0), std::max(H, 0));
}

void TCustomForm::SetClientWidth(int V) {
    if (HandleAllocated()) {
        TCustomControl::SetClientWidth(V);
        return;
    }
    // Stored before CreateParams is called, because that reads it to work out P.Width. The height
    // passed on is the current one.
    FClientWidth = V;
    TCreateParams P;
    TCustomForm::CreateParams(P);
    SetBounds(FLeft, FTop, P.Width, FHeight);
    Realign();
}

void TCustomForm::SetClientHeight(int V) {
    if (HandleAllocated()) {
        TCustomControl::SetClientHeight(V);
        return;
    }
    FClientHeight = V;
    TCreateParams P;
    TCustomForm::CreateParams(P);
    SetBounds(FLeft, FTop, FWidth, P.Height);
    Realign();
}

void TCustomForm::SetActiveControl(TWinControl* V) {
    if (V == FActiveControl) return;
    // While loading, the control may not have been placed on the form yet, so this check and the
    // focus change below are both skipped.
    if (V && !ContainsControl(V) && !IsLoading())
        throw EInvalidOperation("Invalid active control");
    FActiveControl = V;
    // A control with another owner has to be asked to report its end, so that Notification can
    // clear the pointer.
    if (V && V->GetOwner() != this) V->FreeNotification(this);
    if (V && !IsLoading() && Active() && V->CanFocus()) V->SetFocus();
}

// Only records where the focus went; unlike SetActiveControl it does not move it. The form itself
// and controls outside it leave the previous active control in place.
void TCustomForm::ControlFocused(TWinControl* C) {
    if (C == this || !ContainsControl(C)) return;
    if (C != FActiveControl && C->GetOwner() != this) C->FreeNotification(this);
    FActiveControl = C;
}

bool TCustomForm::Active() const {
    if (!HandleAllocated()) return false;
    HWND A = GetActiveWindow();
    // A form embedded at any depth in the active window counts as active too.
    return A == FHandle || (A && IsChild(A, FHandle));
}

void TCustomForm::SelectNext(TWinControl* Current, bool Forward) {
    std::vector<TWinControl*> All, List;
    GetTabOrderList(All);
    for (TWinControl* C : All)
        if (C->GetTabStop() && C->CanFocus()) List.push_back(C);
    if (List.empty()) {
        // A form that only hosts pages passes the key to the front page.
        auto Pages = ChildForms(HandleAllocated() ? FHandle : nullptr);
        if (!Pages.empty()) Pages.front()->SelectNext(Current, Forward);
        return;
    }
    // Stays -1 when Current is null or lies in none of the listed controls; the move then starts
    // at the first control, or at the last when going backwards.
    int Index = -1;
    for (int I = 0; I < static_cast<int>(List.size()); ++I)
        if (Current && List[I]->ContainsControl(Current)) Index = I;
    int N = static_cast<int>(List.size());
    // Going back adds N - 1 instead of subtracting 1, so the remainder is not negative. With N =
    // 4, going back from 0 gives (0 + 3) % 4 = 3, and going forward from 3 gives 0.
    int Next = Index < 0 ? (Forward ? 0 : N - 1) : (Index + (Forward ? 1 : N - 1)) % N;
    List[Next]->SetFocus();
}

// Tries the active control, then the first tab stop that can take the focus, then the front page,
// and as a last resort the form's own window.
void TCustomForm::FocusControlOnShow() {
    if (!HandleAllocated()) return;
    if (FActiveControl && FActiveControl->CanFocus()) {
        FActiveControl->SetFocus();
        return;
    }
    std::vector<TWinControl*> All;
    GetTabOrderList(All);
    for (TWinControl* C : All)
        if (C->GetTabStop() && C->CanFocus()) {
            C->SetFocus();
            return;
        }
    auto Pages = ChildForms(FHandle);
    if (!Pages.empty()) {
        Pages.front()->FocusControlOnShow();
        return;
    }
    ::SetFocus(FHandle);
}

// Searches depth first and takes the first match that can have the focus, so hidden or disabled
// buttons do not answer Enter or Escape. Embedded forms are searched last and through their
// windows, since they need not be in the control list.
TButtonControl* TCustomForm::FindDefaultButton(bool CancelButton) {
    std::function<TButtonControl*(TWinControl*)> Find = [&](TWinControl* W) -> TButtonControl* {
        for (int I = 0; I < W->GetControlCount(); ++I) {
            TControl* C = W->GetControl(I);
            if (auto* B = dynamic_cast<TButtonControl*>(C))
                if ((CancelButton ? B->GetCancel() : B->GetDefault()) && B->CanFocus()) return B;
            if (auto* Child = dynamic_cast<TWinControl*>(C))
                if (TButtonControl* B = Find(Child)) return B;
        }
        return nullptr;
    };
    if (TButtonControl* B = Find(this)) return B;
    for (TCustomForm* Page : ChildForms(HandleAllocated() ? FHandle : nullptr))
        if (TButtonControl* B = Page->FindDefaultButton(CancelButton)) return B;
    return nullptr;
}

// Returns true when the key is used up, in which case ProcessMessage does not dispatch it. Tab
// counts as used even if there was nothing to move to.
bool TCustomForm::DialogKey(unsigned Key, bool Shift, HWND Target) {
    // The key's own window, so that a key still waiting in the queue when
    // the program loses the activation moves on from where it was typed.
    TWinControl* Focus = TWinControl::FromHandle(Target);
    if (!Focus) Focus = TWinControl::FromHandle(GetFocus());
    switch (Key) {
        case VK_TAB:
            SelectNext(Focus && ContainsControl(Focus) ? Focus : nullptr, !Shift);
            return true;
        case VK_RETURN:
        case VK_ESCAPE: {
            // Enter on a focused button presses that button, not the form's default one.
            if (Key == VK_RETURN)
                if (auto* B = dynamic_cast<TButtonControl*>(Focus); B && ContainsControl(B)) {
                    B->Click();
                    return true;
                }
            // This form first, then the forms it is inside.
            for (TCustomForm* F = this; F;) {
                if (TButtonControl* B = F->FindDefaultButton(Key == VK_ESCAPE)) {
                    B->Click();
                    return true;
                }
                // For a top-level window GetParent returns its owner. Without this test, Escape in
                // a dialog with no cancel button could press the one on the form behind it.
                if (!F->HandleAllocated() || !(GetWindowLongA(F->FHandle, GWL_STYLE) & WS_CHILD)) break;
                F = FormOfWindow(::GetParent(F->FHandle));
            }
            return false;
        }
        default:
            return false;
    }
}

bool TCustomForm::DialogChar(char Key, HWND Target) {
    if (static_cast<unsigned char>(Key) <= ' ') return false;
    // The whole window: the outermost form, and the front page inside it
    // (and inside that page, its own front page).
    TCustomForm* Root = this;
    while (Root->HandleAllocated() && (GetWindowLongA(Root->FHandle, GWL_STYLE) & WS_CHILD))
        if (TCustomForm* Up = FormOfWindow(::GetParent(Root->FHandle))) Root = Up;
        else break;
    std::vector<TWinControl*> Order;
    std::vector<TMnemonicHit> Hits;
    for (TCustomForm* F = Root; F;) {
        F->GetTabOrderList(Order);
        CollectMnemonics(F, Key, Hits);
        auto Pages = ChildForms(F->HandleAllocated() ? F->FHandle : nullptr);
        F = Pages.empty() ? nullptr : Pages.front();
    }
    // Two labels may name the same control: it counts once.
    std::vector<TMnemonicHit> Unique;
    for (const TMnemonicHit& H : Hits)
        if (std::none_of(Unique.begin(), Unique.end(), [&](const TMnemonicHit& U) { return U.Target == H.Target; }))
            Unique.push_back(H);
    if (Unique.empty()) return false;
    if (Unique.size() == 1) {
        TMnemonicHit H = Unique.front();
        H.Target->SetFocus();
        if (H.Press) static_cast<TButtonControl*>(H.Target)->Click();
        return true;
    }
    // Several: the focus moves on to the next of them after the focused
    // control, in tab order, round to the first.
    auto Position = [&](TWinControl* C) {
        return static_cast<size_t>(std::find(Order.begin(), Order.end(), C) - Order.begin());
    };
    std::stable_sort(Unique.begin(), Unique.end(), [&](const TMnemonicHit& A, const TMnemonicHit& B) {
        return Position(A.Target) < Position(B.Target);
    });
    TWinControl* Focus = TWinControl::FromHandle(Target);
    if (!Focus) Focus = TWinControl::FromHandle(GetFocus());
    size_t Current = Order.size();
    for (size_t I = 0; I < Order.size(); ++I)
        if (Focus && Order[I]->ContainsControl(Focus)) Current = I;
    TWinControl* Next = Unique.front().Target;
    if (Current < Order.size())
        for (const TMnemonicHit& H : Unique)
            if (Position(H.Target) > Current && Position(H.Target) < Order.size()) {
                Next = H.Target;
                break;
            }
    Next->SetFocus();
    return true;
}

// Finds the innermost form around W, which may be an embedded page, whereas GetParentForm goes to
// the outermost parent. It stops at the first window that is not a child, so it does not cross
// over to an owner.
TCustomForm* TCustomForm::FormOfWindow(HWND W) {
    while (W) {
        if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(W))) return F;
        if (!(GetWindowLongA(W, GWL_STYLE) & WS_CHILD)) break;
        W = ::GetParent(W);
    }
    return nullptr;
}

void TCustomForm::VisibleChanged() {
    if (IsLoading()) return;   // shown, if at all, when the whole form has been read
    if (FVisible) {
        bool First = !HandleAllocated();
        HandleNeeded();
        (void)First;
        // Called once the window exists but before it is shown, so that OnShow can still change
        // the form unseen.
        DoShow();
        if (!FVisible) return;   // OnShow hid it again
        // Read from the real window, because a descendant's CreateParams may have made it a child.
        bool Child = GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD;
        if (Child) {
            ShowWindow(FHandle, SW_SHOWNA);
        } else if (FWindowState != wsNormal) {
            ApplyWindowState();
        } else {
            ShowWindow(FHandle, SW_SHOW);
        }
        // Child windows get no WM_ACTIVATE, so the focus of an embedded form is set here, and only
        // when its top-level window is active, so that it is not pulled away from another one.
        if (!Child) SetForegroundWindow(FHandle);
        else if (HWND Root = GetAncestor(FHandle, GA_ROOT); Root && GetActiveWindow() == Root)
            FocusControlOnShow();
    } else {
        // A form that never had a window is hidden without OnHide being called.
        if (HandleAllocated()) {
            DoHide();
            ShowWindow(FHandle, SW_HIDE);
        }
    }
    TControl::VisibleChanged();
}

void TCustomForm::Show() {
    SetVisible(true);
    // Also raises a form that was visible already.
    BringToFront();
}

void TCustomForm::BringToFront() {
    if (!HandleAllocated()) return;
    bool Child = GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD;
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (Child ? SWP_NOACTIVATE : 0));
    if (!Child && FVisible) SetForegroundWindow(FHandle);
    if (Child && FVisible)
        if (HWND Root = GetAncestor(FHandle, GA_ROOT); Root && GetActiveWindow() == Root) FocusControlOnShow();
}

// The order matters: the window must exist before the others are disabled, because its handle is
// the exception, and the active window must be noted before that changes. The other windows of
// this thread stay disabled until Restore runs.
int TCustomForm::ShowModal() {
    if (FVisible || FModal) throw EInvalidOperation("Cannot make a visible window modal");
    // A window that held the mouse capture would go on receiving mouse messages after being
    // disabled.
    if (GetCapture()) ReleaseCapture();
    HandleNeeded();
    HWND Previous = GetActiveWindow();
    TDisabledWindows D{FHandle, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableProc, reinterpret_cast<LPARAM>(&D));
    FModal = true;
    FModalResult = mrNone;
    auto Restore = [&] {
        // The others are enabled before this form hides; if they were still disabled, Windows
        // would have to activate another program's window. Some may have been destroyed meanwhile,
        // hence IsWindow.
        for (HWND W : D.List)
            if (IsWindow(W)) EnableWindow(W, TRUE);
        FModal = false;
        SetVisible(false);
        if (Previous && IsWindow(Previous)) SetActiveWindow(Previous);
    };
    try {
        Show();
        while (FModalResult == mrNone) {
            Application->HandleMessage();
            // The terminated flag stays set, so enclosing loops end as well once this call
            // returns.
            if (Application->GetTerminated()) {
                FModalResult = mrCancel;
                break;
            }
            if (FModalResult != mrNone) {
                // The form may refuse to close (its OnClose answers caNone).
                TCloseAction Action = caHide;
                if (!CloseQuery()) Action = caNone;
                else DoClose(Action);
                // Back to mrNone keeps the loop running with the form still open.
                if (Action == caNone) FModalResult = mrNone;
            }
        }
    } catch (...) {
        // ProcessMessage catches what message handlers throw, so what arrives here comes mainly
        // from Show, CloseQuery or DoClose. The windows are enabled again before it is passed on.
        Restore();
        throw;
    }
    Restore();
    return FModalResult;
}

bool TCustomForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::Close() {
    if (FModal) {
        // Sets the result only. The loop in ShowModal then asks CloseQuery and OnClose, so asking
        // here too would fire the events twice.
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone) return;
    // Closing the main form ends the program whatever action OnClose chose, except caNone, which
    // has already returned.
    if (Application && Application->GetMainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (Action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Release(); break;
        default: break;
    }
}

// The posted message is handled after the current handler has returned. Without a window there is
// nowhere to post it and the form is gone at once, so callers must not use the form afterwards.
void TCustomForm::Release() {
    if (HandleAllocated()) PostMessageA(FHandle, kReleaseMessage, 0, 0);
    else Free();
}

void TCustomForm::WndProc(TMessage& M) {
    switch (M.Msg) {
        case WM_CLOSE:
            // Returns without the default handling, which would destroy the window even when the
            // close was refused.
            Close();
            return;
        case WM_ACTIVATE:
            if (LOWORD(M.WParam) != WA_INACTIVE) {
                // A nonzero high word means the window is minimised, and then no control is given
                // the focus.
                if (!HIWORD(M.WParam)) FocusControlOnShow();
                Activate();
            } else {
                Deactivate();
            }
            M.Result = 0;
            return;
        case WM_SETFOCUS:
            // The form itself got the focus: pass it on to its active control.
            DefaultHandler(M);
            // The focus is checked again because the default handling may already have moved it.
            if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HandleAllocated() &&
                GetFocus() == FHandle)
                ::SetFocus(FActiveControl->GetHandle());
            return;
        case WM_GETMINMAXINFO:
            DefaultHandler(M);
            return;
        default:
            if (M.Msg == kReleaseMessage) {
                // The object no longer exists after this call, so nothing may follow it but the
                // return.
                Free();
                return;
            }
            break;
    }
    TCustomControl::WndProc(M);
}

// ---------------------------------------------------------------------------
TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() {
    if (FInitialized) return;
    FInitialized = true;
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX I{sizeof I, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&I);
}

String TApplication::GetExeName() const {
    char Buf[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, Buf, MAX_PATH);
    return Buf;
}

// Second half of creating a form, and the first form that gets through becomes the main form. On
// failure the caller's reference is cleared before the error is shown, because the message box
// dispatches messages and handlers could otherwise reach the broken form.
void TApplication::FinishCreateForm(TCustomForm* Form, const std::function<void()>& ClearReference) {
    try {
        Form->AfterConstruction();
    } catch (...) {
        ClearReference();
        // Shown first, then the half-made form goes.
        HandleException(this);
        try {
            Form->Free();
        } catch (...) {
        }
        // Without a main form there is nothing to run, so a quit message is posted.
        if (!FMainForm) Terminate();
        return;
    }
    if (!FMainForm) FMainForm = Form;
}

void TApplication::Run() {
    FRunning = true;
    if (FMainForm) {
        try {
            FMainForm->Show();
        } catch (...) {
            HandleException(this);
        }
        while (!FTerminated) HandleMessage();
    }
    FRunning = false;
    try {
        // Frees the owned components here, while Application and Screen still exist for the form
        // destructors to use.
        DestroyComponents();
    } catch (...) {
        HandleException(this);
    }
}

// Only posts the request. FTerminated becomes true when ProcessMessage takes WM_QUIT from the
// queue, so the code after this call still runs.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::IsKeyMsg(void* P) {
    MSG& Msg = *static_cast<MSG*>(P);
    if (Msg.message == WM_SYSCHAR || Msg.message == WM_CHAR) {
        TCustomForm* F = TCustomForm::FormOfWindow(Msg.hwnd);
        if (!F || !IsWindowEnabled(GetAncestor(Msg.hwnd, GA_ROOT))) return false;
        // A character typed without Alt belongs to a control that takes
        // characters (an edit, a list's search); elsewhere it is a mnemonic.
        if (Msg.message == WM_CHAR) {
            LRESULT Code = SendMessageA(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&Msg));
            if (Code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
        }
        return F->DialogChar(static_cast<char>(Msg.wParam), Msg.hwnd);
    }
    if (Msg.message != WM_KEYDOWN) return false;
    unsigned Key = static_cast<unsigned>(Msg.wParam);
    if (Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE) return false;
    if (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0) return false;
    TCustomForm* F = TCustomForm::FormOfWindow(Msg.hwnd);
    if (!F || !IsWindowEnabled(GetAncestor(Msg.hwnd, GA_ROOT))) return false;
    return F->DialogKey(Key, GetKeyState(VK_SHIFT) < 0, Msg.hwnd);
}

// Returns true if a message was taken from the queue, WM_QUIT included. Exceptions end here, so a
// failing handler does not stop the loop.
bool TApplication::ProcessMessage() {
    MSG Msg;
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    try {
        if (!IsKeyMsg(&Msg)) {
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
    } catch (...) {
        HandleException(this);
    }
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

void TApplication::HandleMessage() {
    // Sleeps only when the queue was empty, so an idle program does not keep the processor busy.
    if (!ProcessMessage()) WaitMessage();
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and with none active the program would terminate.
void TApplication::HandleException(TObject* Sender) {
    try {
        throw;
    } catch (EAbort&) {
        // The silent abort ends the operation and nothing more.
    } catch (Exception& E) {
        // An error raised by OnException itself is shown or dropped here and does not escape to
        // the message loop.
        try {
            if (OnException) OnException(Sender, E);
            else ShowException(E);
        } catch (EAbort&) {
        } catch (Exception& Inner) {
            ShowException(Inner);
        } catch (...) {
        }
    } catch (std::exception& E) {
        // Wrapped so that OnException receives the library's own type. Exceptions of unknown type,
        // further down, skip OnException and are shown directly.
        Exception Wrapped(E.what());
        try {
            if (OnException) OnException(Sender, Wrapped);
            else ShowException(Wrapped);
        } catch (...) {
        }
    } catch (...) {
        Exception Unknown("Unknown error");
        try {
            ShowException(Unknown);
        } catch (...) {
        }
    }
}

void TApplication::ShowException(Exception& E) {
    if (FEchoErrors) WriteToStdErr(E.Message);
    MessageBox(E.Message, GetTitle(), MB_OK | MB_ICONSTOP);
}

// Chooses the owner for message boxes: the thread's active window, else the visible main form,
// else none. The owner is disabled while the box is open.
HWND TApplication::ActiveWindowHandle() const {
    HWND A = GetActiveWindow();
    if (A) {
        DWORD Pid = 0;
        if (GetWindowThreadProcessId(A, &Pid) == GetCurrentThreadId()) return A;
    }
    if (FMainForm && FMainForm->HandleAllocated() && IsWindowVisible(FMainForm->GetHandle()))
        return FMainForm->GetHandle();
    return nullptr;
}

int TApplication::MessageBox(const String& Text, const String& Caption, unsigned Flags) {
    return MessageBoxA(ActiveWindowHandle(), Text.c_str(), Caption.c_str(), Flags);
}

// ---------------------------------------------------------------------------
int TScreen::GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::GetPixelsPerInch() const {
    HDC DC = GetDC(nullptr);
    int R = GetDeviceCaps(DC, LOGPIXELSY);
    ReleaseDC(nullptr, DC);
    return R;
}

void TScreen::SetCursor(TCursor V) {
    FCursor = V;
    POINT P;
    GetCursorPos(&P);
    ::SetCursor(LoadCursorA(nullptr, V == crHourGlass ? IDC_WAIT : V == crAppStart ? IDC_APPSTARTING : IDC_ARROW));
    SetCursorPos(P.x, P.y);   // makes Windows ask the window under the mouse again
}

// Gives nullptr when this thread has no active window or when that window belongs to no form.
TCustomForm* TScreen::GetActiveForm() const { return TCustomForm::FormOfWindow(GetActiveWindow()); }

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TCustomForm) {
    R.Prop("ActiveControl", &TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl);
    R.Prop("BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons,
           TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    R.Prop("BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle, bsSizeable);
    R.Prop("Caption", &TCustomForm::GetCaption, &TCustomForm::SetCaption, String());
    R.Prop("ClientHeight", &TCustomForm::GetClientHeight, &TCustomForm::SetClientHeight, 0).NoDefault();
    R.Prop("ClientWidth", &TCustomForm::GetClientWidth, &TCustomForm::SetClientWidth, 0).NoDefault();
    // The defaults for Color, ParentFont and Visible repeat what the constructor sets, so a change
    // to one belongs in both places.
    R.Prop("Color", &TCustomForm::GetColor, &TCustomForm::SetColor, clBtnFace).Idents(IdentToColorValue);
    R.Prop("FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle, fsNormal);
    R.Prop("KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview, false);
    R.Prop("OldCreateOrder", &TCustomForm::GetOldCreateOrder, &TCustomForm::SetOldCreateOrder, false);
    R.Prop("ParentFont", &TCustomForm::GetParentFont, &TCustomForm::SetParentFont, false);
    R.Prop("PixelsPerInch", &TCustomForm::GetPixelsPerInch, &TCustomForm::SetPixelsPerInch, 96);
    R.Prop("Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition, poDesigned);
    R.Prop("Scaled", &TCustomForm::GetScaled, &TCustomForm::SetScaled, true);
    R.Prop("TextHeight", &TCustomForm::GetTextHeight, &TCustomForm::SetTextHeight, 13);
    // May be read before WindowState: VisibleChanged does nothing while loading, and Loaded shows
    // the form when all properties are in place.
    R.Prop("Visible", &TCustomForm::GetVisible, &TCustomForm::SetVisible, false);
    R.Prop("WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState, wsNormal);
    R.Prop("OnActivate", &TCustomForm::OnActivate);
    R.Prop("OnClose", &TCustomForm::OnClose);
    R.Prop("OnCloseQuery", &TCustomForm::OnCloseQuery);
    R.Prop("OnCreate", &TCustomForm::OnCreate);
    R.Prop("OnDeactivate", &TCustomForm::OnDeactivate);
    R.Prop("OnDestroy", &TCustomForm::OnDestroy);
    R.Prop("OnHide", &TCustomForm::OnHide);
    R.Prop("OnPaint", &TCustomForm::OnPaint);
    R.Prop("OnResize", &TCustomForm::OnResize);
    R.Prop("OnShow", &TCustomForm::OnShow);
}
KIT_REGISTER_CLASS(TForm) {}
KIT_REGISTER_CLASS(TApplication) {}
KIT_REGISTER_CLASS(TScreen) {}

// Every control class of the library is registered whenever forms are used,
// so that any stored form can name them.
static const TClass KitVisualClasses[] = {
    TLabel::StaticClass(),    TButton::StaticClass(),      TEdit::StaticClass(),
    TGroupBox::StaticClass(), TListBox::StaticClass(),     TPanel::StaticClass(),
    TBevel::StaticClass(),    TImage::StaticClass(),       TRadioGroup::StaticClass(),
    TBitBtn::StaticClass(),   TTabControl::StaticClass(),  TProgressBar::StaticClass(),
    TRichEditView::StaticClass(),
};
