/*
 * Builds labels, buttons, edits, group boxes and list boxes on the standard Windows controls. For
 * the windowed ones CreateParams picks the window class and styles, InitializeWnd sends the state
 * that styles cannot carry, and CNCommand turns notification codes into calls such as Click or
 * Change. Their setters store a value in its field and pass it on only when a handle exists, so
 * properties can be set before the window is created. The label has no window of its own: Paint
 * draws it, and a static child of the parent carries its caption. The registrations at the end
 * bind property names to getters and setters.
 */
#include <windows.h>

#include "StdCtrls.h"

#include "Forms.h"

// ---------------------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 17;
    FColor = clBtnFace;
    FParentColor = true;
}

TCustomLabel::~TCustomLabel() { DestroyTextWnd(); }

void TCustomLabel::DestroyTextWnd() {
    // Windows destroys child windows together with their parent, so the handle may be dead
    // already; IsWindow guards against destroying it twice.
    if (FTextWnd && IsWindow(FTextWnd)) DestroyWindow(FTextWnd);
    FTextWnd = nullptr;
}

void TCustomLabel::SetParent(TWinControl* AParent) {
    // The static window is a child of the old parent's window, so it goes before the parent
    // changes. ParentHandleCreated makes a new one.
    if (AParent != FParent) DestroyTextWnd();
    TGraphicControl::SetParent(AParent);
}

// Does nothing while a live static window exists, so repeated calls create no second one. A handle
// left from a destroyed parent window is dropped and replaced.
void TCustomLabel::ParentHandleCreated() {
    if (FTextWnd && IsWindow(FTextWnd)) return;
    FTextWnd = nullptr;
    if (!FParent || !FParent->HandleAllocated()) return;
    DWORD Style = WS_CHILD | SS_LEFT | (FShowAccelChar ? 0 : SS_NOPREFIX);
    if (FVisible) Style |= WS_VISIBLE;
    if (!FEnabled) Style |= WS_DISABLED;
    // Created with width and height 0, so it shows nothing itself; the visible text comes from
    // Paint.
    FTextWnd = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", FText.c_str(), Style, FLeft, FTop, 0, 0,
                               FParent->GetHandle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // Under everything else, so it can never cover a sibling.
    if (FTextWnd) SetWindowPos(FTextWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomLabel::SyncTextWnd() {
    if (!FTextWnd) return;
    if (!IsWindow(FTextWnd)) {
        FTextWnd = nullptr;
        return;
    }
    SetWindowTextA(FTextWnd, FText.c_str());
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(FTextWnd, FVisible ? SW_SHOWNA : SW_HIDE);
    EnableWindow(FTextWnd, FEnabled);
    // SWP_NOSIZE keeps the window at zero size, and SWP_NOZORDER keeps it at the bottom, where
    // ParentHandleCreated put it.
    SetWindowPos(FTextWnd, nullptr, FLeft, FTop, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

void TCustomLabel::TextChanged() {
    SyncTextWnd();
    AdjustSize();
}

void TCustomLabel::VisibleChanged() {
    SyncTextWnd();
    TGraphicControl::VisibleChanged();
}

void TCustomLabel::EnabledChanged() { SyncTextWnd(); }

void TCustomLabel::BoundsChanged() {
    if (FTextWnd && IsWindow(FTextWnd))
        SetWindowPos(FTextWnd, nullptr, FLeft, FTop, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // Drops the pointer when the linked control is removed, so that it never points to a destroyed
    // component.
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool V) {
    if (V == FAutoSize) return;
    FAutoSize = V;
    AdjustSize();
}
void TCustomLabel::SetAlignment(TAlignment V) {
    FAlignment = V;
    Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout V) {
    FLayout = V;
    Invalidate();
}
void TCustomLabel::SetTransparent(bool V) {
    FTransparent = V;
    Invalidate();
}
void TCustomLabel::SetWordWrap(bool V) {
    if (V == FWordWrap) return;
    FWordWrap = V;
    AdjustSize();
    Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool V) {
    if (V == FShowAccelChar) return;
    FShowAccelChar = V;
    AdjustSize();
    Invalidate();
}

// Shared by AdjustSize and Paint, so that the text is measured with the same wrapping and prefix
// rules it is drawn with.
unsigned TCustomLabel::DrawFlags() const {
    unsigned F = DT_EXPANDTABS;
    if (FWordWrap) F |= DT_WORDBREAK;
    if (!FShowAccelChar) F |= DT_NOPREFIX;
    if (FAlignment == taRightJustify) F |= DT_RIGHT;
    else if (FAlignment == taCenter) F |= DT_CENTER;
    return F;
}

void TCustomLabel::AdjustSize() {
    // SetBounds below may lead back here; FSizing stops that recursion. While loading, the stored
    // bounds are left alone.
    if (!FAutoSize || IsLoading() || FSizing) return;
    // The screen DC will do for measuring, so a label can be sized before its parent has a window.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
    // With word wrap the current width is fixed and only the height is measured; without it the
    // width comes from the text.
    RECT R{0, 0, FWordWrap ? FWidth : 0, 0};
    // A blank stands in for an empty caption, so that the label keeps the height of one line.
    String T = FText.empty() ? String(" ") : FText;
    DrawTextA(DC, T.c_str(), static_cast<int>(T.size()), &R, DrawFlags() | DT_CALCRECT);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    int W = FWordWrap ? FWidth : R.right - R.left;
    int H = R.bottom - R.top;
    // Example for the right-aligned case: left 100, width 65 and a new width of 40 give 100 + 65 -
    // 40 = 125, so the right edge stays at 165.
    int L = FLeft;
    // A right-aligned label keeps its right edge.
    if (!FWordWrap && FAlignment == taRightJustify) L = FLeft + FWidth - W;
    FSizing = true;
    try {
        SetBounds(L, FTop, W, H);
    } catch (...) {
        // Left set, the flag would stop every later automatic resize.
        FSizing = false;
        throw;
    }
    FSizing = false;
}

void TCustomLabel::Paint() {
    TCanvas* C = GetCanvas();
    HDC DC = C->GetHandle();
    RECT R{0, 0, FWidth, FHeight};
    if (!FTransparent) {
        C->GetBrush()->SetColor(FColor);
        C->FillRect(Rect(0, 0, FWidth, FHeight));
    }
    HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
    SetBkMode(DC, TRANSPARENT);
    unsigned Flags = DrawFlags();
    // DrawTextA aligns vertically only for single lines, so the block is measured and its
    // rectangle moved. With height 40 and text 13 high, centring gives top (40 - 13) / 2 = 13 and
    // bottom alignment gives 27.
    if (FLayout != tlTop) {
        RECT Calc = R;
        DrawTextA(DC, FText.c_str(), static_cast<int>(FText.size()), &Calc, Flags | DT_CALCRECT);
        int H = Calc.bottom - Calc.top;
        R.top = FLayout == tlBottom ? FHeight - H : (FHeight - H) / 2;
        R.bottom = R.top + H;
    }
    // Disabled text is drawn twice for an etched look: a highlight copy one pixel right and down,
    // then the shadow-coloured text over it at the original place.
    if (!FEnabled) {
        OffsetRect(&R, 1, 1);
        SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(DC, FText.c_str(), static_cast<int>(FText.size()), &R, Flags);
        OffsetRect(&R, -1, -1);
        SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
    } else {
        SetTextColor(DC, ColorToRGB(FFont->GetColor()));
    }
    DrawTextA(DC, FText.c_str(), static_cast<int>(FText.size()), &R, Flags);
    // The font handle belongs to FFont, so the DC must not keep it selected.
    SelectObject(DC, Old);
}

// ---------------------------------------------------------------------------
void TButtonControl::SetDefault(bool V) {
    FDefault = V;
    // BM_SETSTYLE changes the style of a live button, with TRUE asking for a repaint; without a
    // window, CreateParams picks the style up from FDefault later.
    if (HandleAllocated()) SendMessageA(FHandle, BM_SETSTYLE, V ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButtonControl::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    P.SysClassName = "BUTTON";
    P.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButtonControl::CNCommand(unsigned Code) {
    if (Code == BN_CLICKED) Click();
}

void TButtonControl::Click() {
    // The form gets the result before the inherited Click, so code run from there already finds it
    // set. With mrNone the form's result is left as it is.
    if (FModalResult != mrNone)
        if (TCustomForm* F = GetParentForm()) F->SetModalResult(FModalResult);
    TWinControl::Click();
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
    FColor = clBtnFace;
}

// ---------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
}

void TCustomEdit::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    P.SysClassName = "EDIT";
    P.Style |= ES_AUTOHSCROLL;
    if (FReadOnly) P.Style |= ES_READONLY;
    // ES_PASSWORD alone would show the system's default character; InitializeWnd then sends the
    // chosen one.
    if (FPasswordChar) P.Style |= ES_PASSWORD;
    if (FCharCase == ecUpperCase) P.Style |= ES_UPPERCASE;
    if (FCharCase == ecLowerCase) P.Style |= ES_LOWERCASE;
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::InitializeWnd() {
    // At 0 nothing is sent and the new window keeps its default limit.
    if (FMaxLength) SendMessageA(FHandle, EM_LIMITTEXT, FMaxLength, 0);
    // The cast avoids sign extension: where char is signed, the character 0x95 is -107 and has to
    // arrive as 149.
    if (FPasswordChar) SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(FPasswordChar), 0);
}

void TCustomEdit::SetMaxLength(int V) {
    FMaxLength = V;
    if (HandleAllocated()) SendMessageA(FHandle, EM_LIMITTEXT, V, 0);
}

void TCustomEdit::SetReadOnly(bool V) {
    FReadOnly = V;
    if (HandleAllocated()) SendMessageA(FHandle, EM_SETREADONLY, V, 0);
}

void TCustomEdit::SetPasswordChar(char V) {
    FPasswordChar = V;
    if (HandleAllocated()) {
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(V), 0);
        Invalidate();
    }
}

void TCustomEdit::SelectAll() {
    // Start 0 with end -1 selects the whole text.
    if (HandleAllocated()) SendMessageA(FHandle, EM_SETSEL, 0, -1);
}

// With a window, setting its text sends EN_CHANGE, and CNCommand calls Change from there. Without
// one no notification comes, so Change is called directly at the end, except while loading.
// FSettingText makes a nested call return at once.
void TCustomEdit::TextChanged() {
    if (FSettingText) return;
    if (HandleAllocated()) {
        // The edit reports the change itself (EN_CHANGE).
        FSettingText = true;
        SetWindowTextA(FHandle, FText.c_str());
        FSettingText = false;
        // The window may have cut the text (MaxLength).
        char Buf[1];
        int Len = GetWindowTextLengthA(FHandle);
        (void)Buf;
        // The string has room for Len characters plus its own terminating zero, which is why Len +
        // 1 may be passed as the buffer size.
        String T(Len, '\0');
        GetWindowTextA(FHandle, T.data(), Len + 1);
        FText = T;
        return;
    }
    if (!IsLoading()) Change();
}

// Copies the window's text to FText before Change, so that an OnChange handler reads the new text.
// FText is assigned directly, which avoids writing the same text back to the window.
void TCustomEdit::CNCommand(unsigned Code) {
    if (Code != EN_CHANGE) return;
    int Len = GetWindowTextLengthA(FHandle);
    String T(Len, '\0');
    GetWindowTextA(FHandle, T.data(), Len + 1);
    FText = T;
    if (!IsLoading()) Change();
}

void TCustomEdit::WndProc(TMessage& M) {
    if (M.Msg == WM_SETFOCUS && FAutoSelect) {
        // The inherited handling runs first, so the selection is made in an edit that already has
        // the focus.
        TWinControl::WndProc(M);
        // The high bit means that the button is down: focus gained by a mouse click selects
        // nothing, so the click can place the caret. Tabbing in selects all.
        if ((GetKeyState(VK_LBUTTON) & 0x8000) == 0) SelectAll();
        return;
    }
    TWinControl::WndProc(M);
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 185;
    FHeight = 105;
    FColor = clBtnFace;
    FParentColor = true;
}

void TCustomGroupBox::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    P.SysClassName = "BUTTON";
    // WS_CLIPCHILDREN keeps the background fill in WndProc from painting over child windows.
    P.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
}

void TCustomGroupBox::AdjustClientRect(TRect& R) const {
    // Below the caption line and inside the frame.
    int Text = -FFont->GetHeight();
    // A font height of -11 gives 11 and moves the top down by 13. A positive height turns negative
    // here and falls back to 13, moving the top by 15.
    if (Text < 8) Text = 13;
    R.Top += Text + 2;
    R.Left += 2;
    R.Right -= 2;
    R.Bottom -= 2;
}

void TCustomGroupBox::WndProc(TMessage& M) {
    // The group box paints its background with its own colour (a system
    // group box leaves it to its parent).
    if (M.Msg == WM_ERASEBKGND) {
        RECT R;
        ::GetClientRect(FHandle, &R);
        ::FillRect(reinterpret_cast<HDC>(M.WParam), &R, static_cast<HBRUSH>(BackgroundBrush()));
        // A non-zero result tells Windows that the background is erased.
        M.Result = 1;
        return;
    }
    TWinControl::WndProc(M);
}

// ---------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(New<TStringList>()) {
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    // The list is owned here and freed in the destructor. Through this handler each change it
    // reports reaches the window.
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() { FItems->Free(); }

void TCustomListBox::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    P.SysClassName = "LISTBOX";
    // LBS_NOTIFY is what makes the window send the selection and double-click codes that CNCommand
    // handles. LBS_SORT is left out: FItems does the sorting, so that window and list indexes
    // agree.
    P.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// A newly created window is empty; this fills it from FItems and restores the selection.
void TCustomListBox::InitializeWnd() { ItemsChanged(); }

void TCustomListBox::ItemsChanged() {
    // With index 2 and three items, removing one leaves a count of 2, so the selection is dropped.
    // While loading, the index may simply be ahead of its items and is kept.
    if (FItemIndex >= FItems->GetCount() && !IsLoading()) FItemIndex = -1;
    if (!HandleAllocated()) return;
    // Painting is off while the list is rebuilt, to avoid flicker; the final InvalidateRect then
    // draws the result once.
    SendMessageA(FHandle, WM_SETREDRAW, FALSE, 0);
    SendMessageA(FHandle, LB_RESETCONTENT, 0, 0);
    for (int I = 0; I < FItems->GetCount(); ++I)
        SendMessageA(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FItems->Get(I).c_str()));
    // Needed because the reset also clears the selection; -1 means none. LB_SETCURSEL sends no
    // LBN_SELCHANGE, so this does not cause a Click.
    SendMessageA(FHandle, LB_SETCURSEL, FItemIndex, 0);
    SendMessageA(FHandle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomListBox::Loaded() {
    TWinControl::Loaded();
    // Checks the index that SetItemIndex stored unchecked during loading, now that the items are
    // there.
    SetItemIndex(FItemIndex);
}

int TCustomListBox::GetItemIndex() const {
    // The window's selection counts once it exists; LB_GETCURSEL gives -1 when nothing is
    // selected.
    if (HandleAllocated()) return static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(int V) {
    if (IsLoading()) {   // the items may come later in the stored form
        FItemIndex = V;
        return;
    }
    // An index out of range clears the selection instead of raising an error.
    if (V < -1 || V >= FItems->GetCount()) V = -1;
    FItemIndex = V;
    if (HandleAllocated()) SendMessageA(FHandle, LB_SETCURSEL, V, 0);
}

void TCustomListBox::SetSorted(bool V) {
    if (V == FSorted) return;
    FSorted = V;
    FItems->SetSorted(V);
}

void TCustomListBox::CNCommand(unsigned Code) {
    if (Code == LBN_SELCHANGE) {
        // Stored before Click so that handlers find the new index, and so that ItemsChanged can
        // restore it after a rebuild.
        FItemIndex = static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0));
        Click();
    } else if (Code == LBN_DBLCLK) {
        DblClick();
    }
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TCustomLabel) {
    // The last argument repeats the value set in the constructor, here clBtnFace; keep the two in
    // step when changing either.
    R.Prop("Color", &TCustomLabel::GetColor, &TCustomLabel::SetColor, clBtnFace).Idents(IdentToColorValue);
    R.Prop("ParentColor", &TCustomLabel::GetParentColor, &TCustomLabel::SetParentColor, true);
    R.Prop("Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment, taLeftJustify);
    R.Prop("AutoSize", &TCustomLabel::GetAutoSize, &TCustomLabel::SetAutoSize, true);
    R.Prop("FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl);
    R.Prop("Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout, tlTop);
    R.Prop("ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar, true);
    R.Prop("Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent, false);
    R.Prop("WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap, false);
}
KIT_REGISTER_CLASS(TLabel) { R.Prop("Caption", &TLabel::GetCaption, &TLabel::SetCaption, String()); }

KIT_REGISTER_CLASS(TButtonControl) {
    R.Prop("Cancel", &TButtonControl::GetCancel, &TButtonControl::SetCancel, false);
    R.Prop("Default", &TButtonControl::GetDefault, &TButtonControl::SetDefault, false);
    R.Prop("ModalResult", &TButtonControl::GetModalResult, &TButtonControl::SetModalResult, mrNone)
        .Idents(IdentToModalResult);
}
KIT_REGISTER_CLASS(TButton) {
    R.Prop("Caption", &TButton::GetCaption, &TButton::SetCaption, String());
    R.Prop("Color", &TButton::GetColor, &TButton::SetColor, clBtnFace).Idents(IdentToColorValue);
    R.Prop("TabStop", &TButton::GetTabStop, &TButton::SetTabStop, true);
}

KIT_REGISTER_CLASS(TCustomEdit) {
    R.Prop("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, true);
    R.Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, bsSingle);
    R.Prop("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, ecNormal);
    R.Prop("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, 0);
    R.Prop("PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar, char(0));
    R.Prop("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, false);
    R.Prop("TabStop", &TCustomEdit::GetTabStop, &TCustomEdit::SetTabStop, true);
    R.Prop("OnChange", &TCustomEdit::OnChange);
}
KIT_REGISTER_CLASS(TEdit) { R.Prop("Text", &TEdit::GetText, &TEdit::SetText, String()); }

KIT_REGISTER_CLASS(TCustomGroupBox) {
    R.Prop("Color", &TCustomGroupBox::GetColor, &TCustomGroupBox::SetColor, clBtnFace).Idents(IdentToColorValue);
    R.Prop("ParentColor", &TCustomGroupBox::GetParentColor, &TCustomGroupBox::SetParentColor, true);
}
KIT_REGISTER_CLASS(TGroupBox) { R.Prop("Caption", &TGroupBox::GetCaption, &TGroupBox::SetCaption, String()); }

KIT_REGISTER_CLASS(TCustomListBox) {
    R.Prop("BorderStyle", &TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle, bsSingle);
    R.Prop("ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight, 13);
    // May be set before Items has its content: SetItemIndex keeps the number while loading, and
    // Loaded checks it.
    R.Prop("ItemIndex", &TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex, -1);
    R.Prop("Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems);
    R.Prop("Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted, false);
    R.Prop("TabStop", &TCustomListBox::GetTabStop, &TCustomListBox::SetTabStop, true);
}
KIT_REGISTER_CLASS(TListBox) {}
