/*
 * Wraps the Windows tab control, progress bar and read-only rich-text view as components. Each
 * class keeps its settings in its own fields, so they can be set before a window exists;
 * CreateParams picks the system window class, and InitializeWnd then sends the kept state to the
 * new window. Setters update the field first and send a message only when a handle is allocated.
 * User tab changes travel the other way, through CNNotify. The registrations at the end publish
 * the properties by their getters and setters.
 */
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "ComCtrls.h"

#include <cstring>

#include "Forms.h"

namespace {

// Registers the window classes named in Classes, which must happen before a window of such a class
// is created. Repeated calls are harmless because registrations add up.
void InitCommon(DWORD Classes) {
    INITCOMMONCONTROLSEX I{sizeof I, Classes};
    InitCommonControlsEx(&I);
}

}  // namespace

// ---------------------------------------------------------------------------
TTabControl::TTabControl(TComponent* AOwner) : TWinControl(AOwner), FTabs(New<TStringList>()) {
    FWidth = 289;
    FHeight = 193;
    FTabStop = true;
    FColor = clBtnFace;
    // Capturing this is sound because the control owns the list and frees it in its destructor.
    FTabs->OnChange = [this](TObject*) { TabsChanged(); };
}

TTabControl::~TTabControl() { FTabs->Free(); }

void TTabControl::CreateParams(TCreateParams& P) {
    InitCommon(ICC_TAB_CLASSES);
    TWinControl::CreateParams(P);
    P.SysClassName = WC_TABCONTROLA;
    P.Style |= WS_CLIPCHILDREN;
}

void TTabControl::InitializeWnd() { TabsChanged(); }

// Rebuilds every tab from FTabs, both for a new window and after a list change. An index past the
// end moves to the last tab: with index 2 and one tab left it becomes 0, and with none left -1.
// While loading the index is left alone, since the tabs may not have been read yet.
void TTabControl::TabsChanged() {
    if (!IsLoading() && FTabIndex >= FTabs->GetCount()) FTabIndex = FTabs->GetCount() - 1;
    if (!HandleAllocated()) return;
    SendMessageA(FHandle, TCM_DELETEALLITEMS, 0, 0);
    for (int I = 0; I < FTabs->GetCount(); ++I) {
        String T = FTabs->Get(I);
        TCITEMA Item{};
        Item.mask = TCIF_TEXT;
        Item.pszText = T.data();
        SendMessageA(FHandle, TCM_INSERTITEMA, I, reinterpret_cast<LPARAM>(&Item));
    }
    SendMessageA(FHandle, TCM_SETCURSEL, FTabIndex, 0);
}

int TTabControl::GetTabIndex() const {
    if (HandleAllocated()) return static_cast<int>(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
    return FTabIndex;
}

void TTabControl::SetTabIndex(int V) {
    if (IsLoading()) {
        FTabIndex = V;
        return;
    }
    // Unlike TabsChanged, an index out of range selects nothing: with three tabs, 5 becomes -1.
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so OnChange fires only for changes made in the control
    // itself.
    if (V < -1 || V >= FTabs->GetCount()) V = -1;
    FTabIndex = V;
    if (HandleAllocated()) SendMessageA(FHandle, TCM_SETCURSEL, V, 0);
}

void TTabControl::Loaded() {
    // The inherited call must come first because it clears csLoading; otherwise SetTabIndex would
    // store the index again without checking it.
    TWinControl::Loaded();
    SetTabIndex(FTabIndex);
}

intptr_t TTabControl::CNNotify(void* Header) {
    auto* H = static_cast<NMHDR*>(Header);
    if (H->code == TCN_SELCHANGING) {
        bool Allow = true;
        if (OnChanging) OnChanging(this, Allow);
        // For TCN_SELCHANGING the control takes TRUE as a refusal, so the answer is the reverse of
        // Allow.
        return Allow ? FALSE : TRUE;
    }
    if (H->code == TCN_SELCHANGE) {
        // The control has already switched. Copying its selection keeps FTabIndex right for the
        // next rebuild in TabsChanged, and for OnChange handlers.
        FTabIndex = static_cast<int>(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
        if (OnChange) OnChange(this);
    }
    return 0;
}

void TTabControl::AdjustClientRect(TRect& R) const {
    if (!HandleAllocated() || FTabs->GetCount() == 0) return;
    RECT W{R.Left, R.Top, R.Right, R.Bottom};
    // FALSE asks for the display area inside a given window rectangle, which leaves out the tab
    // row and borders.
    SendMessageA(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&W));
    R = Rect(W.left, W.top, W.right, W.bottom);
}

// ---------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 150;
    FHeight = 16;
    FColor = clBtnFace;
}

void TProgressBar::CreateParams(TCreateParams& P) {
    InitCommon(ICC_PROGRESS_CLASS);
    TWinControl::CreateParams(P);
    P.SysClassName = PROGRESS_CLASSA;
}

void TProgressBar::InitializeWnd() {
    SendMessageA(FHandle, PBM_SETRANGE32, FMin, FMax);
    SendMessageA(FHandle, PBM_SETSTEP, FStep, 0);
    SendMessageA(FHandle, PBM_SETPOS, FPosition, 0);
}

void TProgressBar::SetMin(int V) {
    FMin = V;
    if (FPosition < V) FPosition = V;
    if (HandleAllocated()) InitializeWnd();
}
void TProgressBar::SetMax(int V) {
    FMax = V;
    if (FPosition > V) FPosition = V;
    if (HandleAllocated()) InitializeWnd();
}
int TProgressBar::GetPosition() const { return FPosition; }
void TProgressBar::SetPosition(int V) {
    if (V < FMin) V = FMin;
    if (V > FMax) V = FMax;
    FPosition = V;
    if (HandleAllocated()) SendMessageA(FHandle, PBM_SETPOS, V, 0);
}
void TProgressBar::SetStep(int V) {
    FStep = V;
    if (HandleAllocated()) SendMessageA(FHandle, PBM_SETSTEP, V, 0);
}
void TProgressBar::StepIt() {
    int P = FPosition + FStep;
    // With range 0 to 100, position 95 and step 10, P is 105 and becomes 5. Landing exactly on
    // FMax does not wrap, and SetPosition clamps whatever is still outside the range.
    if (P > FMax) P = FMin + (P - FMax);   // the bar wraps like the system one
    SetPosition(P);
}

// ---------------------------------------------------------------------------
namespace {

struct TStreamInState {
    const String* Data;
    size_t Pos;
};

// Called repeatedly by the control during EM_STREAMIN. Each call copies at most Count bytes and
// advances Pos; at the end N is 0, which ends the transfer. Returning 0 means no error.
DWORD CALLBACK RtfReadProc(DWORD_PTR Cookie, LPBYTE Buffer, LONG Count, LONG* Done) {
    auto* S = reinterpret_cast<TStreamInState*>(Cookie);
    size_t N = std::min<size_t>(Count, S->Data->size() - S->Pos);
    std::memcpy(Buffer, S->Data->data() + S->Pos, N);
    S->Pos += N;
    *Done = static_cast<LONG>(N);
    return 0;
}

}  // namespace

TRichEditView::TRichEditView(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 185;
    FHeight = 89;
    FTabStop = true;
    FColor = clWindow;
}

void TRichEditView::CreateParams(TCreateParams& P) {
    // Loading the library registers the rich-edit window class, so it precedes window creation.
    // The static runs once and the library stays loaded; a failed load is remembered too, and
    // later calls throw again.
    static HMODULE Lib = LoadLibraryA("riched20.dll");
    if (!Lib) throw EOSError("The rich-text control (riched20.dll) cannot be loaded");
    TWinControl::CreateParams(P);
    P.SysClassName = RICHEDIT_CLASSA;
    P.Style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    if (FScrollBars) P.Style |= WS_VSCROLL;
    if (!FWordWrap) P.Style |= WS_HSCROLL | ES_AUTOHSCROLL;
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TRichEditView::InitializeWnd() {
    SendMessageA(FHandle, EM_SETBKGNDCOLOR, 0, ColorToRGB(FColor));
    // FRtf is kept after loading, so a window created later gets the same text.
    if (FHasRtf) StreamIn();
}

void TRichEditView::StreamIn() {
    // S can live on the stack because EM_STREAMIN finishes all its callbacks before SendMessageA
    // returns.
    TStreamInState S{&FRtf, 0};
    EDITSTREAM ES{};
    ES.dwCookie = reinterpret_cast<DWORD_PTR>(&S);
    ES.pfnCallback = &RtfReadProc;
    // Text that is not RTF is shown as plain text.
    bool IsRtf = FRtf.compare(0, 5, "{\\rtf") == 0;
    SendMessageA(FHandle, EM_STREAMIN, IsRtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&ES));
    SendMessageA(FHandle, EM_SETSEL, 0, 0);
    SendMessageA(FHandle, EM_SCROLLCARET, 0, 0);
}

void TRichEditView::LoadFromString(const String& Rtf) {
    FRtf = Rtf;
    FHasRtf = true;
    if (HandleAllocated()) StreamIn();
}

void TRichEditView::LoadFromStream(TStream& Stream) {
    String Data;
    char Buf[65536];
    for (;;) {
        int32_t N = Stream.Read(Buf, sizeof Buf);
        // A short read is not the end; only a count of zero or less stops the loop.
        if (N <= 0) break;
        Data.append(Buf, N);
    }
    LoadFromString(Data);
}

void TRichEditView::LoadFromFile(const String& FileName) {
    HANDLE H = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file \"" + FileName + "\"");
    String Data(GetFileSize(H, nullptr), '\0');
    DWORD Got = 0;
    // An empty file skips ReadFile and passes the check below with Got and the size both 0.
    BOOL Ok = Data.empty() || ReadFile(H, Data.data(), static_cast<DWORD>(Data.size()), &Got, nullptr);
    CloseHandle(H);
    if (!Ok || Got != Data.size()) throw EReadError("Cannot read file \"" + FileName + "\"");
    LoadFromString(Data);
}

String TRichEditView::GetPlainText() {
    HWND W = GetHandle();
    int Len = GetWindowTextLengthA(W);
    String T(Len, '\0');
    // Len + 1 makes room for the terminating NUL, which lands on the string's own terminator.
    GetWindowTextA(W, T.data(), Len + 1);
    // The reported length can exceed the text actually copied, so the string is cut at the first
    // NUL.
    T.resize(std::strlen(T.c_str()));
    return T;
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TTabControl) {
    R.Prop("TabIndex", &TTabControl::GetTabIndex, &TTabControl::SetTabIndex, -1);
    R.Prop("Tabs", &TTabControl::GetTabs, &TTabControl::SetTabs);
    R.Prop("TabStop", &TTabControl::GetTabStop, &TTabControl::SetTabStop, true);
    R.Prop("OnChange", &TTabControl::OnChange);
    R.Prop("OnChanging", &TTabControl::OnChanging);
}

KIT_REGISTER_CLASS(TProgressBar) {
    R.Prop("Max", &TProgressBar::GetMax, &TProgressBar::SetMax, 100);
    R.Prop("Min", &TProgressBar::GetMin, &TProgressBar::SetMin, 0);
    // SetPosition clamps to the range of the moment, even while loading. With range 0 to 100,
    // setting 150 and then Max to 200 leaves 100, so the range has to be set first.
    R.Prop("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition, 0);
    R.Prop("Step", &TProgressBar::GetStep, &TProgressBar::SetStep, 10);
}

KIT_REGISTER_CLASS(TRichEditView) {
    R.Prop("BorderStyle", &TRichEditView::GetBorderStyle, &TRichEditView::SetBorderStyle, bsSingle);
    R.Prop("ScrollBars", &TRichEditView::GetScrollBars, &TRichEditView::SetScrollBars, true);
    R.Prop("TabStop", &TRichEditView::GetTabStop, &TRichEditView::SetTabStop, true);
    R.Prop("WordWrap", &TRichEditView::GetWordWrap, &TRichEditView::SetWordWrap, true);
}
