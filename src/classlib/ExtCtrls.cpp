/*
 * Implements panels with bevels, bevel lines, images and radio groups, and registers their
 * properties. The panel and the bevel draw with GDI on their canvas's device context and share
 * Frame3D, while the image hands its picture to the canvas. Setters store a value and then
 * repaint, lay out again or do both, depending on what the value affects. The radio group keeps
 * one button window for each string in its item list; a click on a button goes back to the group,
 * which owns the selection and sets the checks. While a form is loading, the group stores its
 * values and builds the buttons in Loaded.
 */
#include <windows.h>

#include "ExtCtrls.h"

#include "Forms.h"

namespace {

// Draws a 3-D frame of Width pixels and shrinks R to its inside.
void Frame3D(HDC DC, RECT& R, COLORREF TopLeft, COLORREF BottomRight, int Width) {
    // LineTo leaves out its end point, hence the coordinates one pixel beyond the last one drawn.
    // The dark pen goes second and takes the top right and bottom left corners. With R = {0, 0,
    // 10, 10}, the light lines cover column 0 and row 0, the dark ones column 9 and row 9, and R
    // becomes {1, 1, 9, 9} for the next pass.
    HPEN Light = CreatePen(PS_SOLID, 1, TopLeft), Dark = CreatePen(PS_SOLID, 1, BottomRight);
    HGDIOBJ Old = SelectObject(DC, Light);
    for (int I = 0; I < Width; ++I) {
        SelectObject(DC, Light);
        MoveToEx(DC, R.left, R.bottom - 1, nullptr);
        LineTo(DC, R.left, R.top);
        LineTo(DC, R.right - 1, R.top);
        SelectObject(DC, Dark);
        MoveToEx(DC, R.right - 1, R.top, nullptr);
        LineTo(DC, R.right - 1, R.bottom - 1);
        LineTo(DC, R.left - 1, R.bottom - 1);
        InflateRect(&R, -1, -1);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(DC, Old);
    DeleteObject(Light);
    DeleteObject(Dark);
}

// Asked for at each paint, so a change of the system colours shows the next time a control is
// drawn.
COLORREF Sys(int Index) { return GetSysColor(Index); }

}  // namespace

// ---------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // The fields are set directly, so construction starts no layout or repaint. The colour is the
    // same one registered for Color below.
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
}

void TCustomPanel::Changed() {
    // Bevels and borders change the area that AdjustClientRect leaves to aligned children, so a
    // repaint alone would leave the children in their old places.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel V) {
    FBevelInner = V;
    Changed();
}
void TCustomPanel::SetBevelOuter(TPanelBevel V) {
    FBevelOuter = V;
    Changed();
}
void TCustomPanel::SetBevelWidth(int V) {
    // 0 and negative widths become 1; a panel without a bevel is made with bvNone, not with a zero
    // width.
    FBevelWidth = V < 1 ? 1 : V;
    Changed();
}
void TCustomPanel::SetBorderWidth(int V) {
    FBorderWidth = V < 0 ? 0 : V;
    Changed();
}
void TCustomPanel::SetBorderStyle(TBorderStyle V) {
    if (V == FBorderStyle) return;
    FBorderStyle = V;
    if (HandleAllocated()) {
        // An existing window has its style changed in place; otherwise CreateParams applies
        // FBorderStyle when the window is made.
        LONG Ex = GetWindowLongA(FHandle, GWL_EXSTYLE);
        SetWindowLongA(FHandle, GWL_EXSTYLE, V == bsSingle ? Ex | WS_EX_CLIENTEDGE : Ex & ~WS_EX_CLIENTEDGE);
        // Windows keeps the old frame measurements until SWP_FRAMECHANGED makes it work out the
        // client area again. The other flags keep position, size, z-order and activation as they
        // are.
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Changed();
}
void TCustomPanel::SetAlignment(TAlignment V) {
    FAlignment = V;
    // Alignment moves just the caption, so the children need no new layout.
    Invalidate();
}

void TCustomPanel::CreateParams(TCreateParams& P) {
    TCustomControl::CreateParams(P);
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
    // The bevel and the caption depend on the full size, so a resize has to redraw the whole
    // client area and not just the newly exposed strip.
    P.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

void TCustomPanel::AdjustClientRect(TRect& R) const {
    // The inset must match what Paint uses up, or aligned children would cover the frame. bvSpace
    // counts like a drawn bevel. With a border of 3, a raised outer bevel of width 2 and no inner
    // one, B is 5, and a client area of 185 by 41 leaves 175 by 31.
    int B = FBorderWidth;
    if (FBevelOuter != bvNone) B += FBevelWidth;
    if (FBevelInner != bvNone) B += FBevelWidth;
    R.Left += B;
    R.Top += B;
    R.Right -= B;
    R.Bottom -= B;
}

void TCustomPanel::Resize() { Invalidate(); }

void TCustomPanel::Paint() {
    TCanvas* C = GetCanvas();
    HDC DC = C->GetHandle();
    TRect CR = GetClientRect();
    // R shrinks as the drawing moves inwards: outer bevel, border, inner bevel, then the caption
    // in what is left. Changing the order of these steps changes the look and the place of the
    // text.
    RECT R{CR.Left, CR.Top, CR.Right, CR.Bottom};
    auto Bevel = [&](TPanelBevel B) {
        if (B == bvNone) return;
        if (B == bvSpace) {
            InflateRect(&R, -FBevelWidth, -FBevelWidth);
            return;
        }
        COLORREF Light = Sys(COLOR_BTNHIGHLIGHT), Dark = Sys(COLOR_BTNSHADOW);
        // Swapping the two colours puts the shadow at the top left, which makes the frame look
        // sunken.
        if (B == bvLowered) std::swap(Light, Dark);
        Frame3D(DC, R, Light, Dark, FBevelWidth);
    };
    Bevel(FBevelOuter);
    if (FBorderWidth > 0) {
        HBRUSH Br = CreateSolidBrush(ColorToRGB(FColor));
        RECT Inner = R;
        InflateRect(&Inner, -FBorderWidth, -FBorderWidth);
        // Four strips form the border ring without overlapping: top and bottom take the full
        // width, the sides fit between them. For a 100 by 50 area and a border of 5, the top is
        // 100 by 5 and each side 5 by 40. The middle is not filled.
        RECT Parts[4] = {{R.left, R.top, R.right, Inner.top}, {R.left, Inner.bottom, R.right, R.bottom},
                         {R.left, Inner.top, Inner.left, Inner.bottom}, {Inner.right, Inner.top, R.right, Inner.bottom}};
        for (auto& P : Parts) FillRect(DC, &P, Br);
        DeleteObject(Br);
        R = Inner;
    }
    Bevel(FBevelInner);
    if (!FText.empty()) {
        HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
        SetBkMode(DC, TRANSPARENT);
        SetTextColor(DC, ColorToRGB(FFont->GetColor()));
        // DT_VCENTER takes effect only together with DT_SINGLELINE.
        UINT Flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
                     (FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT);
        DrawTextA(DC, FText.c_str(), static_cast<int>(FText.size()), &R, Flags);
        SelectObject(DC, Old);
    }
}

// ---------------------------------------------------------------------------
TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape V) {
    FShape = V;
    Invalidate();
}
void TBevel::SetStyle(TBevelStyle V) {
    FStyle = V;
    Invalidate();
}

void TBevel::Paint() {
    HDC DC = GetCanvas()->GetHandle();
    // C1 is the colour of the upper or left line and C2 that of its neighbour; shadow first looks
    // lowered, highlight first looks raised.
    COLORREF C1 = Sys(COLOR_BTNSHADOW), C2 = Sys(COLOR_BTNHIGHLIGHT);
    if (FStyle == bsRaised) std::swap(C1, C2);
    int W = FWidth, H = FHeight;
    // The end point is not drawn, so passing W or H as the end reaches the last pixel at W - 1 or
    // H - 1.
    auto Line = [&](COLORREF C, int X1, int Y1, int X2, int Y2) {
        HPEN P = CreatePen(PS_SOLID, 1, C);
        HGDIOBJ Old = SelectObject(DC, P);
        MoveToEx(DC, X1, Y1, nullptr);
        LineTo(DC, X2, Y2);
        SelectObject(DC, Old);
        DeleteObject(P);
    };
    RECT R{0, 0, W, H};
    switch (FShape) {
        case bsBox: Frame3D(DC, R, C1, C2, 1); break;
        case bsFrame: {
            // Two one-colour rectangles, one pixel apart, make a groove or a ridge. At 50 by 50
            // the outer one has its sides in columns 0 and 48, the inner one in 1 and 49. Outer is
            // drawn last and so wins where they cross.
            RECT Outer{0, 0, W - 1, H - 1}, Inner{1, 1, W, H};
            Frame3D(DC, Inner, C2, C2, 1);
            Frame3D(DC, Outer, C1, C1, 1);
            break;
        }
        case bsTopLine: Line(C1, 0, 0, W, 0); Line(C2, 0, 1, W, 1); break;
        case bsBottomLine: Line(C1, 0, H - 2, W, H - 2); Line(C2, 0, H - 1, W, H - 1); break;
        case bsLeftLine: Line(C1, 0, 0, 0, H); Line(C2, 1, 0, 1, H); break;
        case bsRightLine: Line(C1, W - 2, 0, W - 2, H); Line(C2, W - 1, 0, W - 1, H); break;
        // A spacer takes up room on the form and draws nothing.
        case bsSpacer: break;
    }
}

// ---------------------------------------------------------------------------
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FWidth = 105;
    FHeight = 105;
    // Runs when the picture reports a change; the size is adjusted first, so that the repaint is
    // asked for with the new bounds.
    FPicture->OnChange = [this](TObject*) {
        AdjustSize();
        Invalidate();
    };
}

TImage::~TImage() = default;

void TImage::SetCenter(bool V) {
    FCenter = V;
    Invalidate();
}
void TImage::SetStretch(bool V) {
    FStretch = V;
    Invalidate();
}
void TImage::SetAutoSize(bool V) {
    FAutoSize = V;
    // Switching it off keeps the current size, since AdjustSize then does nothing.
    AdjustSize();
}

void TImage::AdjustSize() {
    // An empty picture is skipped so that clearing it does not shrink the control to nothing, and
    // loading is skipped so that bounds being read are not overwritten.
    if (FAutoSize && !IsLoading() && !FPicture->Empty())
        SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
}

void TImage::Paint() {
    TGraphic* G = FPicture->GetGraphic();
    if (!G || G->Empty()) return;
    TRect R;
    // Stretch takes precedence over Center and does not keep the proportions.
    if (FStretch) {
        R = Rect(0, 0, FWidth, FHeight);
    } else {
        // A picture 45 wide in a control 105 wide starts at 30. One that is 145 wide starts at
        // -20, so equal parts are cut off on both sides.
        int X = FCenter ? (FWidth - G->GetWidth()) / 2 : 0;
        int Y = FCenter ? (FHeight - G->GetHeight()) / 2 : 0;
        R = Bounds(X, Y, G->GetWidth(), G->GetHeight());
    }
    GetCanvas()->StretchDraw(R, G);
}

// ---------------------------------------------------------------------------
namespace {

// One radio button of a group. Its index is fixed at construction and it has no owner; the group
// creates it and frees it when the item list gets shorter.
class TGroupButton : public TButtonControl {
public:
    TGroupButton(TCustomRadioGroup* Group, int Index) : TButtonControl(nullptr), FGroup(Group), FIndex(Index) {
        FTabStop = false;
        FColor = clBtnFace;
        FParentColor = true;
    }
    void SetChecked(bool V) {
        FChecked = V;
        if (HandleAllocated()) SendMessageA(FHandle, BM_SETCHECK, V ? BST_CHECKED : BST_UNCHECKED, 0);
        // The tab stop follows the check, so the Tab key enters the group at the chosen button.
        SetTabStop(V);
    }
    // The inherited Click is not called: the group decides what a click means and runs its own
    // Click.
    void Click() override { FGroup->ButtonClicked(FIndex); }

protected:
    void CreateParams(TCreateParams& P) override {
        TWinControl::CreateParams(P);
        P.SysClassName = "BUTTON";
        // BS_RADIOBUTTON, unlike the automatic kind, does not change its check when clicked; the
        // group does that through SetChecked.
        P.Style |= BS_RADIOBUTTON;
    }
    void InitializeWnd() override {
        // A check set before the window existed was kept in FChecked alone, so it is sent to the
        // new window here.
        SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    }

private:
    TCustomRadioGroup* FGroup;
    int FIndex;
    bool FChecked = false;
};

}  // namespace

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner), FItems(New<TStringList>()) {
    FItems->OnChange = [this](TObject*) {
        // While loading, changes to the strings build no buttons; Loaded does it once at the end.
        if (!IsLoading()) UpdateButtons();
    };
}

TCustomRadioGroup::~TCustomRadioGroup() { FItems->Free(); }

TWinControl* TCustomRadioGroup::GetButton(int Index) const {
    return Index >= 0 && Index < static_cast<int>(FButtons.size()) ? FButtons[Index] : nullptr;
}

void TCustomRadioGroup::UpdateButtons() {
    // Buttons are added and removed at the end, so the index stored in each one keeps matching its
    // place in FButtons. When the first of three items is deleted, the third button goes and the
    // other two get new captions.
    while (static_cast<int>(FButtons.size()) > FItems->GetCount()) {
        TWinControl* B = FButtons.back();
        // Taken out of the list before it is freed, so FButtons never holds a pointer to a
        // destroyed button.
        FButtons.pop_back();
        B->Free();
    }
    while (static_cast<int>(FButtons.size()) < FItems->GetCount()) {
        auto* B = New<TGroupButton>(this, static_cast<int>(FButtons.size()));
        B->SetEnabled(FEnabled);
        B->SetParent(this);
        FButtons.push_back(B);
    }
    for (int I = 0; I < static_cast<int>(FButtons.size()); ++I) {
        FButtons[I]->SetCaption(FItems->Get(I));
        static_cast<TGroupButton*>(FButtons[I])->SetChecked(I == FItemIndex);
    }
    // A selection past the end of a shortened list is dropped without a Click. No button was
    // checked for it in the loop above.
    if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty()) return;
    TRect R = GetClientRect();
    AdjustClientRect(R);
    int Cols = FColumns < 1 ? 1 : FColumns;
    // Rounds up, and the buttons fill one column from top to bottom before the next. With 5 items
    // and 2 columns there are 3 rows: items 0 to 2 go into the first column, 3 and 4 into the
    // second.
    int Rows = (static_cast<int>(FButtons.size()) + Cols - 1) / Cols;
    int ColWidth = (R.Width() - 8) / Cols;
    int RowHeight = Rows ? R.Height() / Rows : 0;
    // A negative font height is the character height in pixels: -11 gives 11 + 6 = 17. Results
    // under 16 are raised to 16.
    int TextHeight = -FFont->GetHeight() + 6;
    if (TextHeight < 16) TextHeight = 16;
    for (int I = 0; I < static_cast<int>(FButtons.size()); ++I) {
        int Col = I / Rows, Row = I % Rows;
        int Top = R.Top + Row * RowHeight + (RowHeight - TextHeight) / 2;
        FButtons[I]->SetBounds(R.Left + 6 + Col * ColWidth, Top, ColWidth - 4, TextHeight);
    }
}

void TCustomRadioGroup::ButtonClicked(int Index) {
    // A click on the button already chosen changes nothing and does not run the group's Click
    // again.
    if (Index == FItemIndex) return;
    SetItemIndex(Index);
}

void TCustomRadioGroup::SetItemIndex(int V) {
    // The items may not have been read yet, so the index is stored unchecked; Loaded compares it
    // with the final count.
    if (IsLoading()) {
        FItemIndex = V;
        return;
    }
    // An index outside the list clears the selection: with 3 items, 7 becomes -1.
    if (V < -1 || V >= FItems->GetCount()) V = -1;
    if (V == FItemIndex) return;
    FItemIndex = V;
    for (int I = 0; I < static_cast<int>(FButtons.size()); ++I)
        static_cast<TGroupButton*>(FButtons[I])->SetChecked(I == V);
    // Runs for changes made by code as well as by the user, after the field and the buttons are up
    // to date, so a handler sees the new selection.
    Click();
}

void TCustomRadioGroup::SetColumns(int V) {
    FColumns = V < 1 ? 1 : V;
    ArrangeButtons();
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    // Does the range check that SetItemIndex put off, then builds the buttons from the complete
    // list. Click does not run for the loaded selection.
    if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
    UpdateButtons();
}

void TCustomRadioGroup::BoundsChanged() { ArrangeButtons(); }

void TCustomRadioGroup::FontChanged() {
    TCustomGroupBox::FontChanged();
    // The height of the buttons comes from the font, so they are placed again.
    ArrangeButtons();
}

void TCustomRadioGroup::EnabledChanged() {
    TCustomGroupBox::EnabledChanged();
    // The buttons are windows of their own and have to be told; ones created later take FEnabled
    // in UpdateButtons.
    for (TWinControl* B : FButtons) B->SetEnabled(FEnabled);
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TCustomPanel) {
    R.Prop("Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment, taCenter);
    R.Prop("BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner, bvNone);
    R.Prop("BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter, bvRaised);
    R.Prop("BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth, 1);
    R.Prop("BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle, bsNone);
    R.Prop("BorderWidth", &TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth, 0);
    R.Prop("Color", &TCustomPanel::GetColor, &TCustomPanel::SetColor, clBtnFace).Idents(IdentToColorValue);
    R.Prop("Locked", &TCustomPanel::GetLocked, &TCustomPanel::SetLocked, false);
}
KIT_REGISTER_CLASS(TPanel) { R.Prop("Caption", &TPanel::GetCaption, &TPanel::SetCaption, String()); }

KIT_REGISTER_CLASS(TBevel) {
    R.Prop("Shape", &TBevel::GetShape, &TBevel::SetShape, bsBox);
    R.Prop("Style", &TBevel::GetStyle, &TBevel::SetStyle, bsLowered);
}

KIT_REGISTER_CLASS(TImage) {
    R.Prop("AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize, false);
    R.Prop("Center", &TImage::GetCenter, &TImage::SetCenter, false);
    R.Prop("Picture", &TImage::GetPicture, &TImage::SetPicture);
    R.Prop("Stretch", &TImage::GetStretch, &TImage::SetStretch, false);
    R.Prop("Transparent", &TImage::GetTransparent, &TImage::SetTransparent, false);
}

KIT_REGISTER_CLASS(TCustomRadioGroup) {
    R.Prop("Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns, 1);
    // ItemIndex can be set before Items while loading, because SetItemIndex does not check the
    // range then.
    R.Prop("ItemIndex", &TCustomRadioGroup::GetItemIndex, &TCustomRadioGroup::SetItemIndex, -1);
    R.Prop("Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems);
}
KIT_REGISTER_CLASS(TRadioGroup) {
    R.Prop("Caption", &TRadioGroup::GetCaption, &TRadioGroup::SetCaption, String());
}
