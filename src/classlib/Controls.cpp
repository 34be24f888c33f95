#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include "Controls.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

#include "Forms.h"

namespace {


std::set<String>& RegisteredClasses() {
    static std::set<String> S;
    return S;
}

TShiftState KeyShift() {
    // GetKeyState returns a negative value while a key is down. It reports the state as of the
    // message being handled, not of the keyboard right now, so the shift state fits the key event
    // it goes with.
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S += ssShift;
    if (GetKeyState(VK_CONTROL) < 0) S += ssCtrl;
    if (GetKeyState(VK_MENU) < 0) S += ssAlt;
    return S;
}

}  // namespace

// Call this from inside a catch block: only Sender is handed on, so the handler has to find the
// exception while it is still current. It lets nothing escape, which its callers rely on.
void HandleCurrentException(TObject* Sender) {
    try {
        if (Application) Application->HandleException(Sender);
    } catch (...) {
        // The handler itself failed: nothing more can be done here.
    }
}

// Runs Body and reports an exception instead of letting it reach the caller, for code entered from
// a place that cannot take a C++ exception.
void GuardCallback(TObject* Sender, const std::function<void()>& Body) {
    try {
        Body();
    } catch (...) {
        HandleCurrentException(Sender);
    }
}

// The one window procedure of every window of this library.
struct TWindowGlue {
    // The control whose CreateWindowExA call is running, or null. It is a single variable for the
    // whole program, so CreateWnd saves and restores it around each creation.
    static TWinControl*& Creating() {
        static TWinControl* C = nullptr;
        return C;
    }

    // Which control each window of this library belongs to. Kept here
    // rather than as a window property: every message asks, and a property
    // is a round trip to the window system on some systems.
    static std::mutex& MapLock() {
        static std::mutex M;
        return M;
    }
    static std::unordered_map<HWND, TWinControl*>& Map() {
        static std::unordered_map<HWND, TWinControl*> M;
        return M;
    }
    static TWinControl* Lookup(HWND W) {
        std::lock_guard<std::mutex> Lock(MapLock());
        auto It = Map().find(W);
        return It == Map().end() ? nullptr : It->second;
    }
    static void Bind(HWND W, TWinControl* C) {
        std::lock_guard<std::mutex> Lock(MapLock());
        Map()[W] = C;
    }
    // Forgets the window, when it is still C's.
    static bool Unbind(HWND W, TWinControl* C) {
        std::lock_guard<std::mutex> Lock(MapLock());
        auto It = Map().find(W);
        if (It == Map().end() || It->second != C) return false;
        Map().erase(It);
        return true;
    }

    static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP) {
        auto* C = Lookup(W);
        if (!C && Creating() && Creating()->FOwnClass) {
            C = Creating();
            C->FHandle = W;
            C->FDefWndProc = reinterpret_cast<void*>(&DefWindowProcA);
            Bind(W, C);
        }
        if (!C) return DefWindowProcA(W, Msg, WP, LP);
        TMessage M;
        M.Msg = Msg;
        M.WParam = WP;
        M.LParam = LP;
        void* DefProc = C->FDefWndProc;
        try {
            C->WndProc(M);
        } catch (...) {
            HandleCurrentException(C);
        }
        if (Msg == WM_NCDESTROY) {
            if (Unbind(W, C) && C->FHandle == W) C->FHandle = nullptr;
            (void)DefProc;
        }
        return M.Result;
    }

    static void Attach(TWinControl* C, HWND W) {
        C->FHandle = W;
        Bind(W, C);
        C->FDefWndProc = reinterpret_cast<void*>(
            SetWindowLongPtrA(W, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindowGlue::Proc)));
    }
};

TWinControl* TWinControl::FromHandle(HWND W) {
    if (!W) return nullptr;
    return TWindowGlue::Lookup(W);
}

TWinControl* FindControl(HWND Handle) { return TWinControl::FromHandle(Handle); }

char AccelCharOf(const String& Caption) {
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&') continue;
        if (Caption[I + 1] != '&') return Caption[I + 1];
        ++I;   // "&&": a literal '&'
    }
    return 0;
}

bool IsAccelChar(char Key, const String& Caption) {
    const char A = AccelCharOf(Caption);
    return A != 0 && Key != 0 && AnsiSameText(String(1, A), String(1, Key));
}

// Looks the name up without regard to case. Value is written only on success, so the caller's
// number survives an unknown name.
bool IdentToCursor(const String& Ident, int64_t& Value) {
    static const std::pair<const char*, int> Table[] = {
        {"crDefault", crDefault}, {"crNone", crNone}, {"crArrow", crArrow}, {"crCross", crCross},
        {"crIBeam", crIBeam}, {"crSizeNESW", crSizeNESW}, {"crSizeNS", crSizeNS},
        {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE}, {"crUpArrow", crUpArrow},
        {"crHourGlass", crHourGlass}, {"crNo", crNo}, {"crAppStart", crAppStart}, {"crHelp", crHelp},
        {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll}};
    for (auto& E : Table)
        if (lstrcmpiA(E.first, Ident.c_str()) == 0) {
            Value = E.second;
            return true;
        }
    return false;
}

bool IdentToModalResult(const String& Ident, int64_t& Value) {
    static const std::pair<const char*, int> Table[] = {
        {"mrNone", mrNone}, {"mrOk", mrOk}, {"mrCancel", mrCancel}, {"mrAbort", mrAbort},
        {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore}, {"mrYes", mrYes}, {"mrNo", mrNo},
        {"mrAll", mrAll}, {"mrNoToAll", mrNoToAll}, {"mrYesToAll", mrYesToAll}};
    for (auto& E : Table)
        if (lstrcmpiA(E.first, Ident.c_str()) == 0) {
            Value = E.second;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // Changes made directly to the font object also reach the control this way. The control owns
    // the font, so the captured pointer lives as long as the callback is needed.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    if (FParent) FParent->RemoveControl(this);
}

// Leaves the parent while the object still has its full type. RemoveControl uses dynamic_cast to
// find windowed controls; in the TControl destructor that cast would fail, and the tab list entry
// would stay behind.
void TControl::BeforeDestruction() {
    TComponent::BeforeDestruction();
    if (FParent) FParent->RemoveControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    if (auto* W = dynamic_cast<TWinControl*>(Value)) SetParent(W);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // Leaving the old parent destroys the control's window, unless that parent is itself being
    // destroyed. InsertControl then makes a new one if the new parent has a window, so a handle
    // should not be kept across a change of parent.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::Loaded() {
    TComponent::Loaded();
    AdjustSize();
}

void TControl::SetBounds(int L, int T, int W, int H) {
    if (W < 0) W = 0;
    if (H < 0) H = 0;
    if (L == FLeft && T == FTop && W == FWidth && H == FHeight) return;
    // The parent is invalidated before and after the move, so that the old place is erased as well
    // as the new one drawn.
    if (FParent && FVisible) FParent->Invalidate();
    FLeft = L;
    FTop = T;
    FWidth = W;
    FHeight = H;
    if (FParent && FVisible) FParent->Invalidate();
    BoundsChanged();
    RequestAlign();
}

TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

// Adds the present difference between outer and client width. With a width of 100 and a client
// width of 96, asking for 200 sets the width to 204.
void TControl::SetClientWidth(int V) { SetWidth(V + FWidth - GetClientWidth()); }
void TControl::SetClientHeight(int V) { SetHeight(V + FHeight - GetClientHeight()); }

// Climbs the tree, adding each control's offset, until it meets a control with a window, which
// Windows can convert. For a label at (10, 5), its point (2, 3) becomes (12, 8) in the parent.
// With no window on the way up, the result is relative to the topmost control.
TPoint TControl::ClientToScreen(TPoint P) const {
    const TControl* C = this;
    if (auto* W = dynamic_cast<const TWinControl*>(C); W && W->HandleAllocated()) {
        POINT Q{P.X, P.Y};
        ::ClientToScreen(W->FHandle, &Q);
        return {Q.x, Q.y};
    }
    if (FParent) return FParent->ClientToScreen({P.X + FLeft, P.Y + FTop});
    return P;
}

TPoint TControl::ScreenToClient(TPoint P) const {
    TPoint Origin = ClientToScreen({0, 0});
    return {P.X - Origin.X, P.Y - Origin.Y};
}

void TControl::SetAlign(TAlign V) {
    if (V == FAlign) return;
    FAlign = V;
    RequestAlign();
}

// An aligned control that moves or changes size affects its siblings too, so the parent lays out
// all of them. While the parent is already aligning, its Realign returns at once, which ends the
// recursion.
void TControl::RequestAlign() {
    if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetVisible(bool V) {
    if (V == FVisible) return;
    FVisible = V;
    VisibleChanged();
}

void TControl::VisibleChanged() {
    // Calls the parent's Invalidate, because TControl::Invalidate does nothing for a hidden
    // control and would leave its old image on the screen.
    if (FParent) FParent->Invalidate();
    if (FParent && FAlign != alNone) FParent->Realign();
}

bool TControl::IsShowing() const {
    for (const TControl* C = this; C; C = C->FParent)
        if (!C->FVisible) return false;
    return true;
}

void TControl::SetEnabled(bool V) {
    if (V == FEnabled) return;
    FEnabled = V;
    EnabledChanged();
    Invalidate();
}

String TControl::GetText() const { return FText; }

void TControl::SetText(const String& V) {
    if (V == FText) return;
    FText = V;
    TextChanged();
    Invalidate();
}

void TControl::SetColor(TColor V) {
    // A colour set by the program ends the link to the parent, even when it equals the present
    // one. FFromParent marks a colour that is being passed down and must keep the link.
    if (!FFromParent) FParentColor = false;
    if (V == FColor) return;
    FColor = V;
    ColorChanged();
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetParentColor(bool V) {
    FParentColor = V;
    if (V && FParent) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    // SetColor and FontChanged would otherwise take the inherited value for one the program chose
    // and clear the Parent flag. For a windowed control the change goes on to its own children
    // through ColorChanged.
    FFromParent = true;
    SetColor(FParent->GetColor());
    FFromParent = false;
}

void TControl::SetParentFont(bool V) {
    FParentFont = V;
    if (V && FParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    FFromParent = true;
    try {
        FFont->Assign(FParent->GetFont());
    } catch (...) {
        // The flag must be reset on failure too; left set, it would make later font changes by the
        // program look inherited.
        FFromParent = false;
        throw;
    }
    FFromParent = false;
}

void TControl::FontChanged() {
    if (!FFromParent) FParentFont = false;
    AdjustSize();
    Invalidate();
}

void TControl::Invalidate() {
    if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
    // A control without a window lies on its parent's surface, so the rectangle is in the parent's
    // client coordinates.
    RECT R{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    InvalidateRect(FParent->FHandle, &R, TRUE);
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (!FParent) return;
    // List order is the stacking order of controls without a window: PaintControls draws the last
    // one on top, and the click search in WndProc starts from the end.
    auto& L = FParent->FControls;
    L.erase(std::find(L.begin(), L.end(), this));
    L.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!FParent) return;
    auto& L = FParent->FControls;
    L.erase(std::find(L.begin(), L.end(), this));
    L.insert(L.begin(), this);
    Invalidate();
}

// Calls WndProc directly, bypassing Proc, so an exception reaches the caller. The result is 0 for
// a control without a window.
intptr_t TControl::Perform(unsigned Msg, uintptr_t WParam, intptr_t LParam) {
    TMessage M;
    M.Msg = Msg;
    M.WParam = WParam;
    M.LParam = LParam;
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
        if (W->HandleAllocated()) {
            W->WndProc(M);
            return M.Result;
        }
    }
    return 0;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(this); }

// ---------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// BeforeDestruction normally has destroyed the window already; DestroyHandle then does nothing.
// The brush is owned here and is freed only after the window that may use it.
TWinControl::~TWinControl() {
    DestroyHandle();
    if (FBrush) DeleteObject(static_cast<HBRUSH>(FBrush));
}

void TWinControl::BeforeDestruction() {
    // Children go with their parent, also those that another component owns
    // (each leaves its owner as it is freed).
    TControl::BeforeDestruction();
    // Each freed child removes itself from FControls in its own BeforeDestruction, which is what
    // makes the loop end. A child already being destroyed is only taken out of the list, as
    // freeing it again would delete it twice.
    while (!FControls.empty()) {
        TControl* C = FControls.back();
        if (C->IsDestroying()) {
            RemoveControl(C);
            continue;
        }
        C->Free();
    }
    DestroyHandle();
}

bool TWinControl::ContainsControl(const TControl* C) const {
    for (; C; C = C->FParent)
        if (C == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* C) {
    // The parent must be set before CreateHandle, because CreateParams takes the parent window
    // from it. If this control has no window yet, the child gets none either; CreateHandle makes
    // both later.
    C->FParent = this;
    FControls.push_back(C);
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
        FTabList.push_back(W);
        if (FHandle) {
            // A child can arrive with a window it got through SetParentWindow. That window is
            // moved over, not created anew.
            if (W->FHandle) ::SetParent(W->FHandle, FHandle);
            else W->CreateHandle();
        }
    } else if (FHandle) {
        C->ParentHandleCreated();
    }
    C->ParentFontChanged();
    C->ParentColorChanged();
    if (C->FAlign != alNone) Realign();
    C->Invalidate();
}

void TWinControl::RemoveControl(TControl* C) {
    auto It = std::find(FControls.begin(), FControls.end(), C);
    if (It == FControls.end()) return;
    // Must come before FParent is cleared, since a control without a window finds the area to
    // redraw through its parent.
    C->Invalidate();
    FControls.erase(It);
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), W), FTabList.end());
        // While this control is itself being destroyed the window is left alone here, and the
        // child destroys it in its own BeforeDestruction.
        if (W->FHandle && !IsDestroying()) W->DestroyHandle();
    }
    C->FParent = nullptr;
    if (C->FAlign != alNone && !IsDestroying()) Realign();
}

void TWinControl::SetParentWindow(HWND V) {
    if (V == FParentWindow) return;
    FParentWindow = V;
    // FParentWindow counts only for a control without a parent control. When there is no window
    // yet, the stored value is used by the next CreateParams.
    if (FParent || !FHandle) return;
    if (V) ::SetParent(FHandle, V);
    else DestroyHandle();
}

void TWinControl::SetTabStop(bool V) {
    FTabStop = V;
    if (FHandle) {
        LONG S = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, V ? S | WS_TABSTOP : S & ~WS_TABSTOP);
    }
}

int TWinControl::GetTabOrder() const {
    if (!FParent) return -1;
    auto& L = FParent->FTabList;
    return static_cast<int>(std::find(L.begin(), L.end(), this) - L.begin());
}

// Moves the control within its parent's tab list. The index applies after the control has been
// taken out: in A, B, C, giving A the order 1 yields B, A, C. A negative or too large value puts
// it last.
void TWinControl::SetTabOrder(int V) {
    if (!FParent) return;
    auto& L = FParent->FTabList;
    L.erase(std::find(L.begin(), L.end(), this));
    if (V < 0 || V > static_cast<int>(L.size())) V = static_cast<int>(L.size());
    L.insert(L.begin() + V, this);
}

// Appends the controls depth first, each one before its own children. A form placed inside another
// control is left out with all it contains.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* C : FTabList) {
        if (dynamic_cast<TCustomForm*>(C)) continue;
        List.push_back(C);
        C->GetTabOrderList(List);
    }
}

bool TWinControl::CanFocus() const {
    for (const TControl* C = this; C; C = C->FParent)
        if (!C->FVisible || !C->FEnabled) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(GetHandle());
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

HWND TWinControl::GetHandle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

// Collects what the window is created with; a descendant calls this first and then changes the
// fields. Setting SysClassName makes CreateWnd use that system class in place of one registered
// here.
void TWinControl::CreateParams(TCreateParams& P) {
    P.Caption = FText;
    P.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FVisible) P.Style |= WS_VISIBLE;
    if (!FEnabled) P.Style |= WS_DISABLED;
    if (FTabStop) P.Style |= WS_TABSTOP;
    P.X = FLeft;
    P.Y = FTop;
    P.Width = FWidth;
    P.Height = FHeight;
    // Asking for the parent's handle may create the parent's window, and with it those of its
    // other children.
    P.WndParent = FParent ? FParent->GetHandle() : FParentWindow;
    P.WinClassName = ClassName();
    P.ClassStyle = CS_DBLCLKS;
}

void TWinControl::CreateWnd() {
    TCreateParams P;
    CreateParams(P);
    if ((P.Style & WS_CHILD) && !P.WndParent)
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    HINSTANCE Inst = GetModuleHandleA(nullptr);
    String Class = P.SysClassName;
    FOwnClass = Class.empty();
    if (FOwnClass) {
        Class = P.WinClassName;
        // A class is registered once per name, so the ClassStyle of the first control with that
        // name holds for all later ones.
        if (!RegisteredClasses().count(Class)) {
            WNDCLASSEXA WC{};
            WC.cbSize = sizeof WC;
            WC.style = P.ClassStyle;
            WC.lpfnWndProc = &TWindowGlue::Proc;
            WC.hInstance = Inst;
            WC.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            WC.lpszClassName = Class.c_str();
            if (!RegisterClassExA(&WC) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                throw EOSError("Cannot register the window class " + Class);
            RegisteredClasses().insert(Class);
        }
        // Keeps this window's background from being painted over its child windows, which would
        // make them flicker.
        P.Style |= WS_CLIPCHILDREN;
    }
    TWinControl*& Creating = TWindowGlue::Creating();
    // Creating one window can cause another to be created before CreateWindowExA returns. The
    // saved pointer gives the outer creation its control back.
    TWinControl* Saved = Creating;
    Creating = this;
    HWND W = CreateWindowExA(P.ExStyle, Class.c_str(), P.Caption.c_str(), P.Style, P.X, P.Y, P.Width,
                             P.Height, P.WndParent, nullptr, Inst, nullptr);
    Creating = Saved;
    if (!W) throw EOSError("Cannot create the window of " + GetName() + " (" + Class + ")");
    if (!FOwnClass) TWindowGlue::Attach(this, W);
}

void TWinControl::CreateHandle() {
    // FCreating matters when a child is asked for its handle first: CreateParams makes the parent
    // create its window, the parent then calls CreateHandle on all its children, and the call for
    // this one has to return here or it would get two windows.
    if (FHandle || FCreating) return;
    FCreating = true;
    try {
        CreateWnd();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
    // The order counts: InitializeWnd finds the font already set, the bounds are read after it has
    // run, and the children exist before Realign places them.
    SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), FALSE);
    InitializeWnd();
    UpdateBoundsFromWindow();
    // Loops over a copy, as creating a child can run code that changes FControls.
    for (TControl* C : std::vector<TControl*>(FControls)) {
        if (auto* W = dynamic_cast<TWinControl*>(C)) W->CreateHandle();
        else C->ParentHandleCreated();
    }
    Realign();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children go first, so that each one detaches properly. Destroying this window would take
    // their windows along and leave the work to Proc.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C)) W->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd() {
    HWND W = FHandle;
    if (!W) return;
    // The window goes without telling this object any more: no event of a
    // control that is being destroyed reaches the program's handlers.
    TWindowGlue::Unbind(W, this);
    if (!FOwnClass && FDefWndProc)
        SetWindowLongPtrA(W, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    FHandle = nullptr;
    if (IsWindow(W)) DestroyWindow(W);
}

void TWinControl::UpdateBoundsFromWindow() {
    if (!FHandle) return;
    RECT R;
    GetWindowRect(FHandle, &R);
    HWND P = ::GetParent(FHandle);
    // Only a child window has coordinates relative to its parent. The style is checked because
    // GetParent also returns the owner of a top-level window, whose bounds must stay in screen
    // coordinates.
    if (P && (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, P, reinterpret_cast<POINT*>(&R), 2);
    FLeft = R.left;
    FTop = R.top;
    FWidth = R.right - R.left;
    FHeight = R.bottom - R.top;
}

void TWinControl::SetBounds(int L, int T, int W, int H) {
    if (W < 0) W = 0;
    if (H < 0) H = 0;
    bool Sized = W != FWidth || H != FHeight;
    if (L == FLeft && T == FTop && !Sized) return;
    // The fields are set before SetWindowPos, which sends WM_MOVE and WM_SIZE at once and so runs
    // handlers that read them. They are read back afterwards, as the window may accept a different
    // size from the one requested.
    FLeft = L;
    FTop = T;
    FWidth = W;
    FHeight = H;
    if (FHandle) {
        SetWindowPos(FHandle, nullptr, L, T, W, H, SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateBoundsFromWindow();
    }
    BoundsChanged();
    RequestAlign();
    if (Sized) {
        Realign();
        // With a window, the WM_SIZE handler has already called Resize; calling it here too would
        // report one change twice.
        if (!FHandle) Resize();
    }
}

TRect TWinControl::GetClientRect() const {
    if (FHandle) {
        RECT R;
        ::GetClientRect(FHandle, &R);
        return Rect(R.left, R.top, R.right, R.bottom);
    }
    return TControl::GetClientRect();
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControl::BringToFront() {
    if (FParent) {
        auto& L = FParent->FControls;
        L.erase(std::find(L.begin(), L.end(), this));
        L.push_back(this);
    }
    if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
    if (FParent) {
        auto& L = FParent->FControls;
        L.erase(std::find(L.begin(), L.end(), this));
        L.insert(L.begin(), this);
    }
    if (FHandle) SetWindowPos(FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Counts down nested locks; the last one to go does the layout that Realign skipped meanwhile. A
// call without a matching lock has no effect.
void TWinControl::EnableAlign() {
    if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

void TWinControl::Realign() {
    // FAligning stops the recursion through the children's SetBounds. Calls made during loading
    // are dropped because positions are still incomplete; Loaded makes up for them.
    if (FAlignDisabled || FAligning || IsLoading() || IsDestroying()) return;
    TRect R = GetClientRect();
    AdjustClientRect(R);
    AlignControls(R);
}

// Docks the visible children, one alignment after another, each taking its strip off R. In a
// client area of 200 by 100, a top bar 20 high and a left panel 50 wide leave the alClient control
// 150 by 80 at (50, 20). Several alClient controls get the same rectangle, as they take nothing
// off it.
void TWinControl::AlignControls(TRect R) {
    FAligning = true;
    try {
        for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) {
            std::vector<TControl*> L;
            for (TControl* C : FControls)
                if (C->FAlign == A && C->FVisible) L.push_back(C);
            // The present position decides who is nearest the edge, so moving a control past its
            // neighbour swaps them. The sort is stable: controls at the same position keep their
            // order in FControls.
            std::stable_sort(L.begin(), L.end(), [A](TControl* X, TControl* Y) {
                switch (A) {
                    case alTop: return X->FTop < Y->FTop;
                    case alBottom: return X->FTop + X->FHeight > Y->FTop + Y->FHeight;
                    case alLeft: return X->FLeft < Y->FLeft;
                    case alRight: return X->FLeft + X->FWidth > Y->FLeft + Y->FWidth;
                    default: return false;
                }
            });
            for (TControl* C : L) {
                switch (A) {
                    case alTop:
                        C->SetBounds(R.Left, R.Top, R.Width(), C->FHeight);
                        // Uses the height after SetBounds, as the window may have settled on
                        // another one than it was given.
                        R.Top += C->FHeight;
                        break;
                    case alBottom:
                        C->SetBounds(R.Left, R.Bottom - C->FHeight, R.Width(), C->FHeight);
                        R.Bottom -= C->FHeight;
                        break;
                    case alLeft:
                        C->SetBounds(R.Left, R.Top, C->FWidth, R.Height());
                        R.Left += C->FWidth;
                        break;
                    case alRight:
                        C->SetBounds(R.Right - C->FWidth, R.Top, C->FWidth, R.Height());
                        R.Right -= C->FWidth;
                        break;
                    default:
                        C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
                        break;
                }
                // When the children need more room than there is, the rest becomes empty instead
                // of negative.
                if (R.Bottom < R.Top) R.Bottom = R.Top;
                if (R.Right < R.Left) R.Right = R.Left;
            }
        }
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

void TWinControl::UpdateWindowText() {
    if (FHandle) SetWindowTextA(FHandle, FText.c_str());
}

void TWinControl::TextChanged() { UpdateWindowText(); }

void TWinControl::FontChanged() {
    TControl::FontChanged();
    if (FHandle) {
        SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), TRUE);
        Invalidate();
    }
    // Children that follow the parent's font take it over and pass it on in the same way;
    // ParentFontChanged returns at once for the others.
    for (TControl* C : FControls) C->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    Invalidate();
    for (TControl* C : FControls) C->ParentColorChanged();
}

void TWinControl::VisibleChanged() {
    // SW_SHOWNA shows the window without activating it, so making a control visible does not take
    // the focus.
    if (FHandle) ShowWindow(FHandle, FVisible ? SW_SHOWNA : SW_HIDE);
    TControl::VisibleChanged();
}

void TWinControl::EnabledChanged() {
    if (FHandle) EnableWindow(FHandle, FEnabled);
}

// Keeps one brush and makes a new one only when the colour has changed. The brush belongs to the
// control: callers must not delete it, nor keep it, since the next call after a colour change
// frees it.
void* TWinControl::BackgroundBrush() {
    if (!FBrush || FBrushColor != FColor) {
        if (FBrush) DeleteObject(static_cast<HBRUSH>(FBrush));
        FBrush = CreateSolidBrush(ColorToRGB(FColor));
        FBrushColor = FColor;
    }
    return FBrush;
}

// Called when a child's parent receives a WM_CTLCOLOR message for it. The device context gets the
// text colours, and Windows fills the background with the returned brush.
void* TWinControl::CNCtlColor(void* DC) {
    HDC D = static_cast<HDC>(DC);
    SetTextColor(D, ColorToRGB(FFont->GetColor()));
    SetBkColor(D, ColorToRGB(FColor));
    return BackgroundBrush();
}

// Draws the children that have no window onto DC, in list order. Each one sees its own top left
// corner as (0, 0) and cannot draw outside its bounds.
void TWinControl::PaintControls(void* DC) {
    HDC D = static_cast<HDC>(DC);
    for (TControl* C : std::vector<TControl*>(FControls)) {
        auto* G = dynamic_cast<TGraphicControl*>(C);
        if (!G || !G->FVisible || G->FWidth <= 0 || G->FHeight <= 0) continue;
        int Saved = SaveDC(D);
        // Clipping comes before the shift of the origin, because the rectangle is given in the
        // parent's coordinates.
        IntersectClipRect(D, G->FLeft, G->FTop, G->FLeft + G->FWidth, G->FTop + G->FHeight);
        OffsetViewportOrgEx(D, G->FLeft, G->FTop, nullptr);
        G->FCanvas->SetHandle(D);
        try {
            G->Paint();
        } catch (...) {
            // The canvas must let go of the device context even on failure, as it is valid only
            // during this paint.
            G->FCanvas->SetHandle(nullptr);
            RestoreDC(D, Saved);
            throw;
        }
        G->FCanvas->SetHandle(nullptr);
        RestoreDC(D, Saved);
    }
}

void TWinControl::DefaultHandler(TMessage& M) {
    // A handler that ran earlier for the same message may have destroyed the window; then there is
    // nothing left to pass the message to.
    if (!FHandle) return;
    if (FDefWndProc)
        M.Result = CallWindowProcA(reinterpret_cast<WNDPROC>(FDefWndProc), FHandle, M.Msg, M.WParam, M.LParam);
    else
        M.Result = DefWindowProcA(FHandle, M.Msg, M.WParam, M.LParam);
}

void TWinControl::WndProc(TMessage& M) {
    switch (M.Msg) {
        case WM_COMMAND:
            // LParam is the window of the sending control and is zero for menus and accelerators.
            // Windows notifies the parent, but the child knows what the code means, so it is sent
            // there. Comparing with this keeps a control from sending its own message to itself.
            if (M.LParam) {
                if (TWinControl* C = FromHandle(reinterpret_cast<HWND>(M.LParam)); C && C != this) {
                    C->CNCommand(HIWORD(M.WParam));
                    return;
                }
            }
            break;
        case WM_NOTIFY: {
            auto* H = reinterpret_cast<NMHDR*>(M.LParam);
            if (TWinControl* C = FromHandle(H->hwndFrom); C && C != this) {
                M.Result = C->CNNotify(H);
                return;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            if (TWinControl* C = FromHandle(reinterpret_cast<HWND>(M.LParam)); C && C != this) {
                M.Result = reinterpret_cast<LRESULT>(C->CNCtlColor(reinterpret_cast<HDC>(M.WParam)));
                return;
            }
            break;
        case WM_ERASEBKGND:
            if (FOwnClass) {
                RECT R;
                ::GetClientRect(FHandle, &R);
                ::FillRect(reinterpret_cast<HDC>(M.WParam), &R, static_cast<HBRUSH>(BackgroundBrush()));
                // A nonzero result tells Windows that the background is done and need not be
                // erased again in BeginPaint.
                M.Result = 1;
                return;
            }
            break;
        case WM_PAINT:
            if (FOwnClass) {
                PAINTSTRUCT PS;
                HDC D = BeginPaint(FHandle, &PS);
                try {
                    PaintWindow(D);
                    PaintControls(D);
                } catch (...) {
                    EndPaint(FHandle, &PS);
                    throw;
                }
                EndPaint(FHandle, &PS);
                return;
            }
            if (std::any_of(FControls.begin(), FControls.end(),
                            [](TControl* C) { return dynamic_cast<TGraphicControl*>(C) != nullptr; })) {
                // The system control paints itself first, and its painting marks the window as
                // valid. BeginPaint would then allow no drawing, so the children are drawn over it
                // through GetDC.
                DefaultHandler(M);
                HDC D = GetDC(FHandle);
                try {
                    PaintControls(D);
                } catch (...) {
                    ReleaseDC(FHandle, D);
                    throw;
                }
                ReleaseDC(FHandle, D);
                return;
            }
            break;
        case WM_SIZE:
            // The default procedure adjusts the control first, so that the layout below works with
            // the final client area.
            DefaultHandler(M);
            UpdateBoundsFromWindow();
            Realign();
            Resize();
            return;
        case WM_MOVE:
            DefaultHandler(M);
            UpdateBoundsFromWindow();
            return;
        case WM_LBUTTONUP:
            // A click counts only if the button is released over the control. The coordinates are
            // signed, since the mouse may be to the left of or above the window by then.
            if (FControlState.Contains(csClicked)) {
                DefaultHandler(M);
                FControlState.Exclude(csClicked);
                RECT R;
                ::GetClientRect(FHandle, &R);
                POINT P{GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)};
                if (PtInRect(&R, P)) Click();
                return;
            }
            if (FOwnClass) {
                int X = GET_X_LPARAM(M.LParam), Y = GET_Y_LPARAM(M.LParam);
                // Searches from the end, so that of overlapping controls the one drawn on top gets
                // the click. Nothing is used after Click, as the handler may change the list.
                for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
                    auto* G = dynamic_cast<TGraphicControl*>(*It);
                    if (G && G->FVisible && G->FEnabled && X >= G->FLeft && X < G->FLeft + G->FWidth &&
                        Y >= G->FTop && Y < G->FTop + G->FHeight) {
                        DefaultHandler(M);
                        G->Click();
                        return;
                    }
                }
            }
            break;
        case WM_SETFOCUS:
            DefaultHandler(M);
            if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD)
                if (TCustomForm* F = TCustomForm::FormOfWindow(::GetParent(FHandle))) F->ControlFocused(this);
            if (OnEnter) OnEnter(this);
            return;
        case WM_KILLFOCUS:
            DefaultHandler(M);
            if (OnExit) OnExit(this);
            return;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (OnKeyDown) {
                unsigned short Key = static_cast<unsigned short>(M.WParam);
                OnKeyDown(this, Key, KeyShift());
                // A handler swallows the key by setting it to 0; another value replaces the key
                // that the default procedure sees.
                if (Key == 0) return;
                M.WParam = Key;
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Here the default procedure runs first, so a handler cannot suppress or replace a key
            // that is being released.
            DefaultHandler(M);
            if (OnKeyUp) {
                unsigned short Key = static_cast<unsigned short>(M.WParam);
                OnKeyUp(this, Key, KeyShift());
            }
            return;
        case WM_CHAR:
            if (OnKeyPress) {
                char Key = static_cast<char>(M.WParam);
                OnKeyPress(this, Key);
                if (Key == 0) return;
                // Goes through unsigned char because char may be signed: a character with code 233
                // is held as -23 and would otherwise become a huge WParam.
                M.WParam = static_cast<unsigned char>(Key);
            }
            break;
        case WM_SETCURSOR:
            if (Screen && Screen->GetCursor() != crDefault) {
                ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
                M.Result = TRUE;
                return;
            }
            break;
        default:
            break;
    }
    DefaultHandler(M);
}

// ---------------------------------------------------------------------------
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::CreateParams(TCreateParams& P) { TWinControl::CreateParams(P); }

void TCustomControl::PaintWindow(void* DC) {
    // The canvas borrows the device context for one paint and must let go of it on every way out.
    // Font and brush are set afresh each time, so changes Paint made to them last time do not
    // carry over.
    FCanvas->SetHandle(static_cast<HDC>(DC));
    FCanvas->GetFont()->Assign(FFont.get());
    FCanvas->GetBrush()->SetColor(FColor);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

void TCustomControl::Paint() {}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TControl) {
    R.Prop("Left", &TControl::GetLeft, &TControl::SetLeft, 0).NoDefault();
    R.Prop("Top", &TControl::GetTop, &TControl::SetTop, 0).NoDefault();
    R.Prop("Width", &TControl::GetWidth, &TControl::SetWidth, 0).NoDefault();
    R.Prop("Height", &TControl::GetHeight, &TControl::SetHeight, 0).NoDefault();
    R.Prop("Align", &TControl::GetAlign, &TControl::SetAlign, alNone);
    R.Prop("Anchors", &TControl::GetAnchors, &TControl::SetAnchors, TAnchors{akLeft, akTop});
    R.Prop("Color", &TControl::GetColor, &TControl::SetColor, clWindow).Idents(IdentToColorValue);
    R.Prop("Cursor", &TControl::GetCursor, &TControl::SetCursor, crDefault).Idents(IdentToCursor);
    R.Prop("Enabled", &TControl::GetEnabled, &TControl::SetEnabled, true);
    // Registered without a setter: the font object itself is modified, and its OnChange brings the
    // change to FontChanged.
    R.Prop("Font", &TControl::GetFont);
    R.Prop("HelpContext", &TControl::GetHelpContext, &TControl::SetHelpContext, 0);
    R.Prop("Hint", &TControl::GetHint, &TControl::SetHint, String());
    R.Prop("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, false);
    R.Prop("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont, true);
    R.Prop("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint, false);
    R.Prop("Tag", &TControl::GetTag, &TControl::SetTag, 0);
    R.Prop("Visible", &TControl::GetVisible, &TControl::SetVisible, true);
    R.Prop("OnClick", &TControl::OnClick);
    R.Prop("OnDblClick", &TControl::OnDblClick);
}

KIT_REGISTER_CLASS(TWinControl) {
    // The value -1 is what GetTabOrder returns for a control without a parent; passed to
    // SetTabOrder, it means the last place.
    R.Prop("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder, -1);
    R.Prop("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, false);
    R.Prop("OnEnter", &TWinControl::OnEnter);
    R.Prop("OnExit", &TWinControl::OnExit);
    R.Prop("OnKeyDown", &TWinControl::OnKeyDown);
    R.Prop("OnKeyUp", &TWinControl::OnKeyUp);
    R.Prop("OnKeyPress", &TWinControl::OnKeyPress);
}

KIT_REGISTER_CLASS(TGraphicControl) {}
KIT_REGISTER_CLASS(TCustomControl) {}
