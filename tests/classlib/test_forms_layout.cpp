// The visual classes inside this process: alignment, fonts and colours,
// pictures, change and click events, the exception boundary of the window
// procedures, and the modal loop.
#include <gtest/gtest.h>
#include <windows.h>

#include "Buttons.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WinDriver.h"

#include <cctype>
#include <thread>

namespace {

// The new control is owned by the form that holds Parent, or by Parent itself when there is no
// form, so the tests keep plain pointers and never free what Make returns. The parent is set
// before the bounds, which are therefore relative to it.
template <class T>
T* Make(TWinControl* Parent, int L = 0, int T_ = 0, int W = 10, int H = 10) {
    TCustomForm* Form = GetParentForm(Parent);
    T* C = New<T>(Form ? static_cast<TComponent*>(Form) : Parent);
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    return C;
}

// The form has no owner, so the TObjectPtr frees it, together with the controls it owns, when the
// test ends. Without a border the client area of 300 x 200 is also the whole window.
struct FormHolder {
    TObjectPtr<TForm> Form{New<TForm>(nullptr)};
    FormHolder() {
        Form->SetBorderStyle(bsNone);
        Form->SetClientWidth(300);
        Form->SetClientHeight(200);
    }
};

TRect BoundsOf(TControl* C) { return C->GetBoundsRect(); }

// Takes the four edges, not a width and height. EXPECT is used so that one wrong edge does not
// hide the others in the report.
void ExpectRect(const TRect& R, int L, int T, int Rt, int B) {
    EXPECT_EQ(R.Left, L);
    EXPECT_EQ(R.Top, T);
    EXPECT_EQ(R.Right, Rt);
    EXPECT_EQ(R.Bottom, B);
}

}  // namespace

TEST(Align, EdgesThenClientAndInvisibleControlsTakeNoSpace) {
    FormHolder H;
    TForm* F = H.Form.get();
    auto* Top = Make<TPanel>(F, 0, 0, 50, 30);
    auto* Hidden = Make<TPanel>(F, 0, 0, 50, 20);
    Hidden->SetVisible(false);
    auto* Bottom = Make<TPanel>(F, 0, 0, 50, 40);
    auto* Left = Make<TPanel>(F, 0, 0, 50, 10);
    auto* Right = Make<TPanel>(F, 0, 0, 60, 10);
    auto* Client = Make<TPanel>(F, 0, 0, 5, 5);
    auto* Free = Make<TPanel>(F, 7, 8, 9, 10);   // not aligned: stays where it is
    // The alignments are set in the reverse of the order of creation, the client first. The result
    // must not depend on that: top and bottom take the full width, left and right the height
    // between them, and the client what remains.
    Client->SetAlign(alClient);
    Right->SetAlign(alRight);
    Left->SetAlign(alLeft);
    Bottom->SetAlign(alBottom);
    Hidden->SetAlign(alTop);
    Top->SetAlign(alTop);

    // Two sizes, so that the second pass proves that the controls follow a resize and do not just
    // keep their first placement.
    struct Case {
        int W, H;
    } const Sizes[] = {{300, 200}, {400, 300}};
    for (auto S : Sizes) {
        SCOPED_TRACE(S.W);
        F->SetClientWidth(S.W);
        F->SetClientHeight(S.H);
        ExpectRect(BoundsOf(Top), 0, 0, S.W, 30);
        ExpectRect(BoundsOf(Bottom), 0, S.H - 40, S.W, S.H);
        ExpectRect(BoundsOf(Left), 0, 30, 50, S.H - 40);
        ExpectRect(BoundsOf(Right), S.W - 60, 30, S.W, S.H - 40);
        // At 300 x 200 this is 50, 30, 240, 160: 50 taken on the left, 30 at the top, 300 - 60 on
        // the right and 200 - 40 at the bottom. The hidden panel's 20 pixels are not counted.
        ExpectRect(BoundsOf(Client), 50, 30, S.W - 60, S.H - 40);
        ExpectRect(BoundsOf(Free), 7, 8, 16, 18);
        // Shown only after the first checks, so the first pass tests the layout before Show and
        // the second one after it.
        if (S.W == 300) F->Show();   // the second size is applied to a real window
    }
    // Showing the hidden top panel pushes the others down, below the first
    // top panel (top-aligned controls keep their order from top to bottom).
    Hidden->SetTop(100);
    // The top of 100 set above only decides the order: it is greater than the first panel's 0, so
    // this panel comes second and lands at 30, keeping its height of 20.
    Hidden->SetVisible(true);
    ExpectRect(BoundsOf(Top), 0, 0, 400, 30);
    ExpectRect(BoundsOf(Hidden), 0, 30, 400, 50);
    // The client's top moves from 30 to 50. The other edges come from the 400 x 300 form: 400 - 60
    // = 340 and 300 - 40 = 260.
    ExpectRect(BoundsOf(Client), 50, 50, 340, 260);
}

TEST(Align, PanelBevelsAndBorderNarrowTheAlignedArea) {
    FormHolder H;
    auto* P = Make<TPanel>(H.Form.get(), 0, 0, 100, 80);
    P->SetBevelInner(bvLowered);   // outer raised + inner lowered: 2 pixels
    P->SetBorderWidth(3);
    auto* C = Make<TPanel>(P);
    C->SetAlign(alClient);
    // Two bevel pixels and a border width of 3 take 5 pixels from each side of the 100 x 80 panel,
    // leaving 5, 5, 95, 75 in the panel's own coordinates.
    ExpectRect(BoundsOf(C), 5, 5, 95, 75);
}

TEST(Fonts, ParentFontFollowsUntilTheControlGetsItsOwn) {
    FormHolder H;
    TForm* F = H.Form.get();
    auto* Follows = Make<TLabel>(F);
    auto* Own = Make<TButton>(F);
    // Changing the control's own font is enough to cut it off from the parent's. No call to
    // SetParentFont is needed, as the two checks below show.
    Own->GetFont()->SetName("Courier New");
    EXPECT_TRUE(Follows->GetParentFont());
    EXPECT_FALSE(Own->GetParentFont());
    F->GetFont()->SetName("Arial");
    F->GetFont()->SetSize(12);
    EXPECT_EQ(Follows->GetFont()->GetName(), "Arial");
    EXPECT_EQ(Follows->GetFont()->GetSize(), 12);
    EXPECT_TRUE(Follows->GetParentFont());
    EXPECT_EQ(Own->GetFont()->GetName(), "Courier New");
    // Turning the flag on again takes over the parent's present font at once, not just at its next
    // change.
    Own->SetParentFont(true);
    EXPECT_EQ(Own->GetFont()->GetName(), "Arial");
}

TEST(Fonts, SizeAndHeightAtScreenResolutionAndRawFaceBytes) {
    // The pairs hold at 96 pixels per inch, where size = -height * 72 / 96, rounded: 11 gives
    // 8.25, so 8, and 13 gives 9.75, so 10. A negative height is the character height without the
    // internal leading.
    struct Row {
        int Height, Size;
    } const Rows[] = {{-11, 8}, {-13, 10}, {-16, 12}, {-12, 9}};
    for (auto R : Rows) {
        TFont F;
        F.SetHeight(R.Height);
        EXPECT_EQ(F.GetSize(), R.Size) << R.Height;
        F.SetSize(R.Size);
        // MulDiv rounds to the nearest whole number, so the way back meets the same height: size 8
        // gives 8 * 96 / 72 = 10.67, so -11.
        EXPECT_EQ(F.GetHeight(), -MulDiv(R.Size, F.GetPixelsPerInch(), 72));
    }
    // A face name is kept byte for byte, also a cut-off double-byte sequence.
    const String Chinese("\xB7\x73\xB2\xD3\xA9\xFA\xC5", 7);
    TFont F, Copy;
    F.SetName(Chinese);
    F.SetCharset(136);
    F.SetStyle({fsBold, fsItalic});
    F.SetColor(clRed);
    int Changes = 0;
    // Set before Assign, to count how often the copy reports a change. Name, charset, style and
    // colour all change, yet one Assign must give a single event.
    Copy.OnChange = [&](TObject*) { ++Changes; };
    Copy.Assign(&F);
    EXPECT_EQ(Copy.GetName(), Chinese);
    EXPECT_EQ(Copy.GetName().size(), 7u);
    EXPECT_EQ(Copy.GetCharset(), 136);
    EXPECT_EQ(Copy.GetStyle(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(Copy.GetColor(), clRed);
    EXPECT_EQ(Changes, 1);
    LOGFONTA LF{};
    // Asks GDI what the font handle was really made from, so the name and charset are checked
    // beyond the object's own fields.
    ASSERT_NE(GetObjectA(Copy.GetHandle(), sizeof LF, &LF), 0);
    EXPECT_EQ(String(LF.lfFaceName), Chinese);
    EXPECT_EQ(LF.lfCharSet, 136);
}

TEST(Colors, SystemColorsAndNames) {
    struct Row {
        TColor Color;
        int SysIndex;   // -1: a plain colour
        const char* Name;
    } const Rows[] = {
        {clBtnFace, COLOR_BTNFACE, "clBtnFace"},       {clWindow, COLOR_WINDOW, "clWindow"},
        {clWindowText, COLOR_WINDOWTEXT, "clWindowText"}, {clHighlight, COLOR_HIGHLIGHT, "clHighlight"},
        {clBlue, -1, "clBlue"},                        {0x123456, -1, "$00123456"},
    };
    for (auto R : Rows) {
        SCOPED_TRACE(R.Name);
        if (R.SysIndex >= 0) {
            // A system colour is the high bit plus the Windows index, so COLOR_BTNFACE, 15,
            // becomes 0x8000000F. ColorToRGB looks up the current value, which depends on the
            // user's settings, so it is compared with GetSysColor and not with a constant.
            EXPECT_EQ(static_cast<uint32_t>(R.Color), 0x80000000u | R.SysIndex);
            EXPECT_EQ(static_cast<DWORD>(ColorToRGB(R.Color)), GetSysColor(R.SysIndex));
        } else {
            EXPECT_EQ(ColorToRGB(R.Color), R.Color);
        }
        // A colour without a name is written as "$" and eight hex digits, and StringToColor must
        // read both forms back to the same value.
        EXPECT_EQ(ColorToString(R.Color), R.Name);
        EXPECT_EQ(StringToColor(R.Name), R.Color);
    }
    EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
}

TEST(Pictures, FromResourceStoredDataAndCopies) {
    TPicture P;
    EXPECT_TRUE(P.Empty());
    // GetBitmap on an empty picture gives a bitmap that can be loaded into, and the picture counts
    // as filled once that bitmap has content.
    P.GetBitmap()->LoadFromResourceName(GetModuleHandleA(nullptr), "FIXTURE_BITMAP");
    EXPECT_FALSE(P.Empty());
    EXPECT_EQ(P.GetWidth(), 16);
    EXPECT_EQ(P.GetHeight(), 16);
    EXPECT_THROW(TBitmap().LoadFromResourceName(GetModuleHandleA(nullptr), "NO_SUCH_BITMAP"), EResNotFound);

    // The stored form's data: the class name, then the bitmap's own data.
    std::vector<uint8_t> Data = P.WriteData();
    ASSERT_GT(Data.size(), 8u);
    // The class name is stored with its length in front: one byte of 7, then the seven letters of
    // "TBitmap". The bitmap's own data starts at index 8, hence the size check above.
    EXPECT_EQ(Data[0], 7);
    EXPECT_EQ(String(reinterpret_cast<char*>(&Data[1]), 7), "TBitmap");
    TPicture Read;
    Read.ReadData(Data);
    EXPECT_EQ(Read.GetBitmap()->Bytes(), P.GetBitmap()->Bytes());

    // Assign copies: clearing the source leaves the copy whole.
    TPicture Copy;
    Copy.Assign(&P);
    P.Clear();
    EXPECT_TRUE(P.Empty());
    EXPECT_FALSE(Copy.Empty());
    EXPECT_EQ(Copy.GetWidth(), 16);

    // Each row breaks a later step of reading: the length of the name, the class it names, the
    // four-byte size after it (0xFF, 0, 0, 0 is 255, with two bytes following), and last the
    // bitmap data, which should begin with "BM".
    struct Bad {
        const char* What;
        std::vector<uint8_t> Data;
    } const Bads[] = {
        {"class name longer than the data", {9, 'T', 'B'}},
        {"unknown class", {9, 'T', 'M', 'e', 't', 'a', 'f', 'i', 'l', 'e'}},
        {"size beyond the data", {7, 'T', 'B', 'i', 't', 'm', 'a', 'p', 0xFF, 0, 0, 0, 'B', 'M'}},
        {"not a bitmap file", {7, 'T', 'B', 'i', 't', 'm', 'a', 'p', 2, 0, 0, 0, 'X', 'Y'}},
    };
    for (const auto& B : Bads) {
        // A fresh picture for each row, so that no row depends on what a failed read before it
        // left behind.
        TPicture T;
        EXPECT_THROW(T.ReadData(B.Data), Exception) << B.What;
    }
}

// An .ICO file of one 16 x 16 image, 32 bits per pixel, all in one colour
// (B, G, R bytes) and fully opaque.
std::vector<uint8_t> SmallIco(uint8_t B, uint8_t G, uint8_t R) {
    const int W = 16, H = 16;
    std::vector<uint8_t> Image(sizeof(BITMAPINFOHEADER));
    auto* IH = reinterpret_cast<BITMAPINFOHEADER*>(Image.data());
    IH->biSize = sizeof(BITMAPINFOHEADER);
    IH->biWidth = W;
    IH->biHeight = 2 * H;   // colour bits, then the mask
    IH->biPlanes = 1;
    IH->biBitCount = 32;
    // The rows need no padding at 32 bits per pixel, and with a single colour the bottom-up row
    // order of the format makes no difference.
    for (int I = 0; I < W * H; ++I) Image.insert(Image.end(), {B, G, R, 0xFF});
    // The mask has one bit per pixel: 16 bits are 2 bytes, padded to 4 per row, so 64 bytes in
    // all. A zero bit means that the pixel is drawn.
    Image.insert(Image.end(), size_t(H) * 4, 0);   // mask rows of 4 bytes: all drawn
    // The 6-byte file header (reserved 0, type 1 for an icon, one image), then the start of the
    // directory entry: width, height, no palette, reserved, 1 plane, 32 bits. The size and offset
    // added below complete its 16 bytes.
    std::vector<uint8_t> Ico = {0, 0, 1, 0, 1, 0, uint8_t(W), uint8_t(H), 0, 0, 1, 0, 32, 0};
    const uint32_t Size = uint32_t(Image.size()), Offset = 6 + 16;
    // Both numbers go in lowest byte first. The image is 40 + 1024 + 64 = 1128 bytes, 0x468,
    // written as 68 04 00 00. The offset is 22, right behind the header and the single entry.
    for (int I = 0; I < 4; ++I) Ico.push_back(uint8_t(Size >> (8 * I)));
    for (int I = 0; I < 4; ++I) Ico.push_back(uint8_t(Offset >> (8 * I)));
    Ico.insert(Ico.end(), Image.begin(), Image.end());
    return Ico;
}

TEST(Pictures, IconsFromTheirFileDataDrawAndCopy) {
    const std::vector<uint8_t> Ico = SmallIco(0x20, 0x40, 0xC0);
    TIcon I;
    EXPECT_TRUE(I.Empty());
    I.LoadFromBytes(Ico);
    EXPECT_EQ(I.GetWidth(), 16);
    EXPECT_EQ(I.GetHeight(), 16);
    // The icon answers the very bytes it was loaded from, which the copies and the stored form
    // below rely on for their comparisons.
    EXPECT_EQ(I.Bytes(), Ico);

    // Drawn on a canvas, in its own colour.
    HDC Screen = GetDC(nullptr);
    HDC Mem = CreateCompatibleDC(Screen);
    // Made from the screen's context, not from Mem: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with that would lose the colours.
    HBITMAP Target = CreateCompatibleBitmap(Screen, 32, 32);
    ReleaseDC(nullptr, Screen);
    HGDIOBJ Old = SelectObject(Mem, Target);
    {
        // The inner block ends the canvas's life before the bitmap is taken out and the context
        // deleted.
        TCanvas C(Mem);
        C.GetBrush()->SetColor(clWhite);
        C.FillRect(Rect(0, 0, 32, 32));
        C.Draw(8, 8, &I);
        // The icon covers 8 to 23 in both directions, so (12, 12) lies inside it and (2, 2) on the
        // white ground. SmallIco takes blue first, hence the reversed order of the bytes in RGB.
        EXPECT_EQ(C.Pixel(12, 12), TColor(RGB(0xC0, 0x40, 0x20)));
        EXPECT_EQ(C.Pixel(2, 2), clWhite);
    }
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first.
    SelectObject(Mem, Old);
    DeleteObject(Target);
    DeleteDC(Mem);

    // Assign copies; a picture keeps an icon as an icon, also through its
    // stored data.
    TIcon Copy;
    Copy.Assign(&I);
    // Clearing the source before the comparison proves that the copy does not depend on it.
    I.Clear();
    EXPECT_EQ(Copy.Bytes(), Ico);
    TPicture P;
    P.Assign(&Copy);
    ASSERT_NE(dynamic_cast<TIcon*>(P.GetGraphic()), nullptr);
    const std::vector<uint8_t> Data = P.WriteData();
    ASSERT_GT(Data.size(), 6u);
    // The first byte is the length of the class name, used here to cut the name out: 5 for
    // "TIcon".
    EXPECT_EQ(String(reinterpret_cast<const char*>(&Data[1]), Data[0]), "TIcon");
    TPicture Read;
    Read.ReadData(Data);
    EXPECT_EQ(Read.GetIcon()->Bytes(), Ico);

    // Not const, unlike the other tables, because the cursor row starts as a good icon and is
    // changed below. The directory row claims two images, which needs 6 + 2 * 16 = 38 bytes where
    // 8 are given. The last row lacks just the final byte.
    struct Bad {
        const char* What;
        std::vector<uint8_t> Data;
    } Bads[] = {
        {"too short", {0, 0, 1}},
        {"a cursor, not an icon", Ico},
        {"no images", {0, 0, 1, 0, 0, 0}},
        {"directory beyond the data", {0, 0, 1, 0, 2, 0, 16, 16}},
        {"image beyond the data", std::vector<uint8_t>(Ico.begin(), Ico.end() - 1)},
    };
    // Byte 2 is the low byte of the type field: 1 is an icon, 2 a cursor. The rest of the data
    // stays valid, so only the type can cause the refusal.
    Bads[1].Data[2] = 2;
    for (const auto& B : Bads) {
        TIcon T;
        EXPECT_THROW(T.LoadFromBytes(B.Data), EInvalidGraphic) << B.What;
        // A refused load must leave the icon empty, not half filled.
        EXPECT_TRUE(T.Empty()) << B.What;
    }
}

TEST(Events, ChangesMadeByCodeFireLikeThoseOfTheUser) {
    FormHolder H;
    TForm* F = H.Form.get();
    auto* Edit = Make<TEdit>(F, 0, 0, 100, 21);
    auto* Radio = Make<TRadioGroup>(F, 0, 30, 100, 90);
    auto* List = Make<TListBox>(F, 0, 130, 100, 60);
    // One list for all three controls, so the order of the events is checked along with their
    // number.
    std::vector<String> Seen;
    Edit->OnChange = [&](TObject*) { Seen.push_back("edit:" + Edit->GetText()); };
    Radio->OnClick = [&](TObject*) { Seen.push_back("radio:" + std::to_string(Radio->GetItemIndex())); };
    List->OnClick = [&](TObject*) { Seen.push_back("list"); };
    Radio->GetItems()->SetText("a\nb\nc");
    List->SetSorted(true);
    List->GetItems()->SetText("pear\napple\nfig");

    Edit->SetText("before the window");   // no window yet
    Radio->SetItemIndex(2);
    List->SetItemIndex(1);                // no click from code
    // Text, choice and list go into the new windows here without firing events: the expected list
    // has nothing between "radio:2" and "edit:in the window".
    F->Show();                            // the windows are made
    Edit->SetText("in the window");
    Radio->SetItemIndex(0);
    Radio->SetItemIndex(0);               // no change, no click
    // Any index outside the three items becomes -1. Since that differs from the 0 before it, the
    // click event still fires, with -1.
    Radio->SetItemIndex(7);               // out of range: none selected
    EXPECT_EQ(Seen, (std::vector<String>{"edit:before the window", "radio:2", "edit:in the window", "radio:0",
                                         "radio:-1"}));
    // The items were set with "\n" between them but come back sorted, each line ended by "\r\n".
    EXPECT_EQ(List->GetItems()->GetText(), "apple\r\nfig\r\npear\r\n");
    // Index 1 was set before the window existed and must survive its creation.
    EXPECT_EQ(List->GetItemIndex(), 1);
    // Asks the list box window itself, to show that the items and their sorted order reached
    // Windows and not only the control's own list.
    EXPECT_EQ(SendMessageA(List->GetHandle(), LB_GETCOUNT, 0, 0), 3);
    char Buf[16] = {};
    SendMessageA(List->GetHandle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(Buf));
    EXPECT_STREQ(Buf, "apple");
    // The user's choice in the window is what the control answers.
    SendMessageA(Radio->GetButton(1)->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Radio->GetItemIndex(), 1);
    EXPECT_EQ(Seen.back(), "radio:1");
}

TEST(Events, AnExceptionInAHandlerStopsAtTheWindowProcedure) {
    FormHolder H;
    auto* B = Make<TButton>(H.Form.get(), 0, 0, 75, 25);
    std::vector<String> Handled;
    // Application is shared by the whole process and this handler refers to a local of the test,
    // so it must be taken off again before the test ends.
    Application->OnException = [&](TObject* Sender, Exception& E) { Handled.push_back(E.Message); };
    // Abort raises an exception that ends the handler silently, so nothing is reported. One from
    // outside the library's hierarchy, such as std::runtime_error, arrives as an Exception
    // carrying its what() text.
    struct Row {
        std::function<void()> Raise;
        const char* Reaches;   // nullptr: nothing reaches the handler
    } const Rows[] = {
        {[] { throw Exception("plain failure"); }, "plain failure"},
        {[] { throw EInOutError("derived failure"); }, "derived failure"},
        {[] { Abort(); }, nullptr},
        {[] { throw std::runtime_error("foreign failure"); }, "foreign failure"},
    };
    H.Form->Show();
    for (const auto& R : Rows) {
        Handled.clear();
        // Raises from inside a click handler, so the exception starts below the window procedures
        // that BM_CLICK runs through.
        B->OnClick = [&](TObject*) { R.Raise(); };
        SendMessageA(B->GetHandle(), BM_CLICK, 0, 0);   // returns: nothing unwound through Windows
        if (R.Reaches) EXPECT_EQ(Handled, std::vector<String>{R.Reaches});
        else EXPECT_TRUE(Handled.empty());
    }
    Application->OnException = nullptr;
}

TEST(Modal, EndsWithTheButtonsResultUnlessOnCloseRefuses) {
    FormHolder H;
    TForm* F = H.Form.get();
    F->SetBorderStyle(bsDialog);
    auto* Ok = Make<TBitBtn>(F, 10, 10, 75, 25);
    // The kind alone brings the caption, the default flag and the modal result, as the three
    // checks show. The modal loop below relies on that result, as the button has no OnClick.
    Ok->SetKind(bkOK);
    EXPECT_EQ(Ok->GetCaption(), "OK");
    EXPECT_TRUE(Ok->GetDefault());
    EXPECT_EQ(Ok->GetModalResult(), mrOk);
    int Closes = 0;
    F->OnClose = [&](TObject*, TCloseAction& A) {
        if (++Closes == 1) A = caNone;   // the first attempt is refused
    };
    // The button's window must exist before messages can be posted to it, and ShowModal does not
    // return until the form closes.
    F->HandleNeeded();
    // Both clicks wait in the thread's queue until ShowModal fetches them. The first is refused by
    // OnClose and the second ends the loop. With one click only, the loop would go on waiting.
    PostMessageA(Ok->GetHandle(), BM_CLICK, 0, 0);
    PostMessageA(Ok->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(F->ShowModal(), mrOk);
    EXPECT_EQ(Closes, 2);
    EXPECT_FALSE(F->GetVisible());
    // The form is hidden, not destroyed, so its handle can still be asked.
    EXPECT_FALSE(IsWindowVisible(F->GetHandle()));
}

TEST(Modal, ShowingAVisibleFormModallyFails) {
    FormHolder H;
    H.Form->Show();
    // The form must be hidden before it is shown modally. The refusal is an exception and not a
    // modal result, so a caller cannot take it for an answer.
    EXPECT_THROW(H.Form->ShowModal(), EInvalidOperation);
}

TEST(Forms, PlacementAndMaximizedState) {
    FormHolder H;
    TForm* F = H.Form.get();
    F->SetBorderStyle(bsDialog);
    F->SetPosition(poScreenCenter);
    // The client size is set on a form with a frame, so the window is larger than 301 x 151.
    // GetClientRect must give exactly these numbers.
    F->SetClientWidth(301);
    F->SetClientHeight(151);
    F->Show();
    RECT W, C;
    GetWindowRect(F->GetHandle(), &W);
    GetClientRect(F->GetHandle(), &C);
    EXPECT_EQ(C.right, 301);
    EXPECT_EQ(C.bottom, 151);
    EXPECT_EQ(F->GetClientWidth(), 301);
    // The whole window, frame included, is centred, so the outer rectangle is measured and not the
    // client area.
    EXPECT_EQ(W.left, (Screen->GetWidth() - (W.right - W.left)) / 2);
    EXPECT_EQ(W.top, (Screen->GetHeight() - (W.bottom - W.top)) / 2);

    FormHolder Big;   // a borderless form maximized fills the screen
    // Set before the form is shown, so the state has to be kept until then and applied to the
    // window by Show.
    Big.Form->SetWindowState(wsMaximized);
    Big.Form->Show();
    EXPECT_EQ(Big.Form->GetWindowState(), wsMaximized);
    EXPECT_EQ(Big.Form->GetWidth(), Screen->GetWidth());
    EXPECT_EQ(Big.Form->GetClientHeight(), Screen->GetHeight());
}

TEST(Forms, HourGlassCursorOverEveryWindow) {
    FormHolder H;
    H.Form->Show();
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->GetCursor(), crHourGlass);
    // This is the message Windows sends when the mouse moves over a window: the hit-test code in
    // the low word, the mouse message in the high word. TRUE means that the cursor has been set
    // and default handling must not replace it.
    EXPECT_EQ(SendMessageA(H.Form->GetHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(H.Form->GetHandle()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    // Screen is shared by the tests of this process, so the default cursor is put back for those
    // that follow.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

namespace {

// "#32770" is the window class of Windows dialogs, message boxes included. L points to the HWND to
// fill, which stays as it was when nothing fits. The enumeration runs to the end, so the last
// match wins.
BOOL CALLBACK FindBox(HWND W, LPARAM L) {
    char Cls[16] = {};
    GetClassNameA(W, Cls, sizeof Cls);
    if (IsWindowVisible(W) && String(Cls) == "#32770") *reinterpret_cast<HWND*>(L) = W;
    return TRUE;
}

// Answers the next message box of this process from another thread, as a
// user would: reads it, then clicks Button. What it read is in Caption/Text.
struct BoxAnswer {
    // The strings are declared before the thread and so exist when it starts. Button must match
    // the caption with its ampersand, such as "&No". The worker writes Caption and Text without a
    // lock, so join Worker before reading them.
    std::string Button, Caption, Text;
    std::thread Worker;
    explicit BoxAnswer(std::string B) : Button(std::move(B)) {
        Worker = std::thread([this] {
            HWND Box = nullptr;
            windriver::WaitUntil([&] {
                Box = nullptr;
                // The main thread's id is passed because this code runs on the worker, which owns
                // no message box.
                EnumThreadWindows(MainThread, &FindBox, reinterpret_cast<LPARAM>(&Box));
                return Box != nullptr;
            }, 10000);
            if (!Box) return;
            // The box may still be filling itself in.
            windriver::WaitUntil([&] {
                // Static controls without text are passed over, and the last one with text is kept
                // as the message.
                for (const auto& C : windriver::ListControls(Box))
                    if (C.ClassName == "Static" && !C.Text.empty()) Text = C.Text;
                return !Text.empty();
            }, 5000);
            // Read before the click, because the click closes the box.
            Caption = windriver::GetText(Box);
            windriver::Click(windriver::FindControl(Box, Button, "Button"));
        });
    }
    ~BoxAnswer() {
        // Destroying a std::thread that is still joinable ends the program. The test to be joined
        // only once is needed because the tests usually join Worker themselves to read the
        // results.
        if (Worker.joinable()) Worker.join();
    }
    // Set during static initialization, which runs on the thread that starts the program and later
    // runs the tests. Calling GetCurrentThreadId inside the worker would give the worker's own id.
    static inline DWORD MainThread = GetCurrentThreadId();
};

}  // namespace

TEST(Dialogs, MessageDlgCaptionsButtonsAndResults) {
    struct Row {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        const char* Click;
        const char* Caption;
        int Result;
    } const Rows[] = {
        {mtWarning, {mbOK}, "OK", "Warning", mrOk},
        {mtError, {mbOK}, "OK", "Error", mrOk},
        {mtInformation, {mbOK}, "OK", "Information", mrOk},
        {mtConfirmation, {mbYes, mbNo}, "&No", "Confirm", mrNo},
        {mtConfirmation, mbYesNoCancel, "Cancel", "Confirm", mrCancel},
        {mtWarning, mbOKCancel, "OK", "Warning", mrOk},
        {mtError, mbAbortRetryIgnore, "&Retry", "Error", mrRetry},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Caption);
        // Must start before MessageDlg, which blocks this thread until the box is answered.
        BoxAnswer A(R.Click);
        int Got = MessageDlg("Line one\rLine two", R.Type, R.Buttons);
        A.Worker.join();
        EXPECT_EQ(Got, R.Result);
        EXPECT_EQ(A.Caption, R.Caption);
        // Only the first line is looked for, so the test does not fix the form in which the "\r"
        // reaches the box.
        EXPECT_NE(A.Text.find("Line one"), std::string::npos);
    }
    // ShowMessage has no message type to name the box after and uses the application's title,
    // unlike the rows above.
    Application->SetTitle("Layout Tests");
    BoxAnswer A("OK");
    ShowMessage("Just so");
    A.Worker.join();
    EXPECT_EQ(A.Caption, "Layout Tests");
    EXPECT_EQ(A.Text, "Just so");
}

TEST(Dialogs, InputQueryAnswersTheTypedTextOnlyOnOk) {
    for (bool Ok : {true, false}) {
        String Value = "start";
        // InputQuery blocks this thread, so another one does the typing. It takes Ok by value and
        // touches neither Value nor Answer, which belong to the test.
        std::thread Worker([Ok] {
            HWND Box = windriver::FindTopWindow("Name please", 10000);
            if (!Box) return;
            HWND Edit = windriver::FindControlByClass(Box, "Edit");
            // Waits until the edit has the focus, so that the dialog has finished opening before
            // text and key are sent.
            windriver::WaitUntil([&] { return windriver::FocusedWindow(Box) == Edit; }, 3000);
            windriver::SetText(Edit, "typed");
            windriver::PressKey(Box, Ok ? VK_RETURN : VK_ESCAPE);
        });
        bool Answer = InputQuery("Name please", "Your name:", Value);
        Worker.join();
        EXPECT_EQ(Answer, Ok);
        // Esc must leave the caller's string alone even though "typed" already stood in the edit.
        EXPECT_EQ(Value, Ok ? "typed" : "start");
    }
}

namespace {

// A form that lives as a child window of the form that owns it, as a page.
class TPageForm : public TForm {
public:
    explicit TPageForm(TComponent* AOwner) : TForm(AOwner) {}

protected:
    // Runs the inherited version first and then replaces the parent and the whole style, so no
    // frame or popup bits of a normal form remain. The position is 0, 0 because a child is placed
    // within its parent's client area. With an owner that is not a form, the inherited values
    // stand.
    void CreateParams(TCreateParams& P) override {
        TForm::CreateParams(P);
        if (auto* Owner = dynamic_cast<TCustomForm*>(GetOwner())) {
            P.WndParent = Owner->GetHandle();
            P.Style = WS_CHILD | WS_CLIPSIBLINGS;
            P.X = P.Y = 0;
        }
    }
};

}  // namespace

TEST(Forms, APageLivesInsideItsOwnerAndTakesItsKeys) {
    // Enter must end in the default button's result and Esc in the cancel button's. Two different
    // results show which of the buttons was clicked.
    struct Row {
        UINT Key;
        int Result;
    } const Rows[] = {{VK_RETURN, mrOk}, {VK_ESCAPE, mrAbort}};
    for (auto R : Rows) {
        FormHolder H;
        TForm* Outer = H.Form.get();
        Outer->SetBorderStyle(bsDialog);
        auto* Page = New<TPageForm>(Outer);
        Page->SetBorderStyle(bsNone);
        Page->SetBounds(0, 0, 200, 100);
        auto* Edit = Make<TEdit>(Page, 8, 8, 100, 21);
        auto* Next = Make<TButton>(Page, 8, 40, 75, 25);
        Next->SetDefault(true);
        // The outer form runs the modal loop, so the page's buttons set that form's result and not
        // the page's own.
        Next->OnClick = [&](TObject*) { Outer->SetModalResult(mrOk); };
        auto* Cancel = Make<TButton>(Page, 90, 40, 75, 25);
        Cancel->SetCancel(true);
        Cancel->OnClick = [&](TObject*) { Outer->SetModalResult(mrAbort); };
        Page->Show();
        EXPECT_EQ(GetParent(Page->GetHandle()), Outer->GetHandle());
        EXPECT_TRUE(GetWindowLongA(Page->GetHandle(), GWL_STYLE) & WS_CHILD);
        // When the outer form shows, the page's first control gets the focus,
        // and Enter and Esc reach the page's buttons.
        Outer->OnActivate = [&](TObject*) {
            // Posted from OnActivate, so the key is in the queue only once the outer form is
            // active and its modal loop can handle it. The lambda may use locals by reference
            // because ShowModal returns before they go.
            PostMessageA(Edit->GetHandle(), WM_KEYDOWN, R.Key, 1);
        };
        EXPECT_EQ(Outer->ShowModal(), R.Result);
        EXPECT_EQ(Page->GetActiveControl(), Edit);
    }
}

// Pages lie on top of one another inside their owner, all of them shown:
// Alt+letter reaches the front page's controls only. Esc, pressed after the
// letter, ends the form (with mrAbort) when the letter clicked nothing.
TEST(Forms, AMnemonicReachesOnlyTheFrontPage) {
    struct Row {
        int Front;
        int Result;
    } const Rows[] = {{0, mrYes}, {1, mrNo}};
    for (auto R : Rows) {
        SCOPED_TRACE(R.Front);
        FormHolder H;
        TForm* Outer = H.Form.get();
        Outer->SetBorderStyle(bsDialog);
        std::vector<TPageForm*> Pages;
        // The first page answers mrYes and the second mrNo, under the same letter, so the modal
        // result tells which page the letter reached.
        for (TModalResult Result : {mrYes, mrNo}) {
            auto* Page = New<TPageForm>(Outer);
            Page->SetBorderStyle(bsNone);
            Page->SetBounds(0, 0, 200, 100);
            auto* Go = Make<TButton>(Page, 8, 40, 75, 25);
            Go->SetCaption("&Go");
            // Result is captured by value: it is the loop's variable and no longer exists when the
            // click comes.
            Go->OnClick = [Outer, Result](TObject*) { Outer->SetModalResult(Result); };
            auto* Cancel = Make<TButton>(Page, 90, 40, 75, 25);
            Cancel->SetCancel(true);
            // Both pages answer Esc alike, so mrAbort stands for a letter that clicked nothing,
            // whichever page takes the key.
            Cancel->OnClick = [Outer](TObject*) { Outer->SetModalResult(mrAbort); };
            Page->Show();
            Pages.push_back(Page);
        }
        Pages[R.Front]->BringToFront();
        // The character of Alt+G as the message loop makes it from the key
        // (made here, so that it comes before the Esc).
        Outer->OnActivate = [&](TObject*) {
            HWND Focus = GetFocus();
            // The low word is a repeat count of 1, and bit 29 says that Alt is held down, as
            // Windows sets it for a real Alt+letter.
            PostMessageA(Focus, WM_SYSCHAR, 'g', 1 | (1 << 29));
            PostMessageA(Focus, WM_KEYDOWN, VK_ESCAPE, 1);
        };
        EXPECT_EQ(Outer->ShowModal(), R.Result);
    }
}

// The character that a caption underlines, as Alt+letter finds it.
TEST(Controls, TheUnderlinedCharacterOfACaption) {
    // AccelCharOf gives the character in the caption's own case, or 0 when there is none. Pairs
    // are read from the left: in "&&&Three" the first two make a plain '&' and the third marks the
    // T.
    struct Row {
        const char* Caption;
        char Accel;
    } const Rows[] = {
        {"&Browse", 'B'},
        {"E&xisting Folders", 'x'},
        {"&&Sauce", 0},            // "&&" is a plain '&'
        {"Fish && &Chips", 'C'},
        {"&&&Three", 'T'},
        {"a&b&c", 'b'},            // the first one counts
        {"Ends with &", 0},
        {"Next >", 0},
        {"", 0},
    };
    for (auto R : Rows) {
        SCOPED_TRACE(R.Caption);
        EXPECT_EQ(AccelCharOf(R.Caption), R.Accel);
        if (R.Accel) {
            // IsAccelChar ignores case, so both forms are tried. The cast to unsigned char is
            // needed because toupper and tolower are not defined for negative values.
            EXPECT_TRUE(IsAccelChar(static_cast<char>(std::toupper(static_cast<unsigned char>(R.Accel))), R.Caption));
            EXPECT_TRUE(IsAccelChar(static_cast<char>(std::tolower(static_cast<unsigned char>(R.Accel))), R.Caption));
        }
        // A doubled ampersand is text and does not make '&' itself a key, so this holds for each
        // caption in the table.
        EXPECT_FALSE(IsAccelChar('&', R.Caption));
    }
}

TEST(Canvas, FillsLinesAndTextOverADeviceContext) {
    HDC Screen = GetDC(nullptr);
    HDC DC = CreateCompatibleDC(Screen);
    HBITMAP Bmp = CreateCompatibleBitmap(Screen, 40, 20);
    ReleaseDC(nullptr, Screen);
    HGDIOBJ Old = SelectObject(DC, Bmp);
    TCanvas C(DC);
    C.GetBrush()->SetColor(clWhite);
    C.FillRect(Rect(0, 0, 40, 20));
    C.GetBrush()->SetColor(clRed);
    // The right and bottom edges are not filled: the red square covers 0 to 9, so (15, 5) stays
    // white.
    C.FillRect(Rect(0, 0, 10, 10));
    C.GetPen()->SetColor(clBlue);
    C.MoveTo(0, 15);
    // The line is one pixel thick, so row 15 turns blue and row 16 stays white. The pen ends at
    // the given point, x = 40, although that lies outside the bitmap.
    C.LineTo(40, 15);
    struct Row {
        int X, Y;
        TColor Want;
    } const Rows[] = {{5, 5, clRed}, {15, 5, clWhite}, {20, 15, clBlue}, {20, 16, clWhite}};
    for (auto R : Rows) EXPECT_EQ(ColorToRGB(C.Pixel(R.X, R.Y)), R.Want) << R.X << "," << R.Y;
    EXPECT_EQ(C.GetPenPos().X, 40);
    // Text in the font's colour over a clear brush leaves the background.
    C.GetFont()->SetColor(clBlack);
    C.GetBrush()->SetStyle(bsClear);
    // Counts black pixels in columns 10 to 39 and rows 0 to 13, to the right of the red square and
    // above the blue line. Only "some" is asked for after the text, since the exact shapes depend
    // on the font.
    int Before = 0, After = 0;
    for (int X = 10; X < 40; ++X)
        for (int Y = 0; Y < 14; ++Y) Before += C.Pixel(X, Y) == clBlack;
    C.TextOut(12, 0, "Wg");
    for (int X = 10; X < 40; ++X)
        for (int Y = 0; Y < 14; ++Y) After += C.Pixel(X, Y) == clBlack;
    EXPECT_EQ(Before, 0);
    EXPECT_GT(After, 0);
    EXPECT_GT(C.TextWidth("Wg"), 0);
    EXPECT_GT(C.TextHeight("Wg"), 0);
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
    // A canvas without a device context must refuse to draw by raising an exception, not ignore
    // the call.
    EXPECT_THROW(TCanvas().FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(Controls, AButtonInAForeignWindowIsClickedThroughItsClickedState) {
    HWND Foreign = CreateWindowExA(0, "STATIC", "foreign", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(Foreign, nullptr);
    // There is no form to own this button, so the test holds it itself.
    TObjectPtr<TButton> B(New<TButton>(nullptr));
    int Clicks = 0;
    B->OnClick = [&](TObject*) { ++Clicks; };
    B->SetParentWindow(Foreign);
    B->SetBounds(10, 10, 80, 25);
    B->SetCaption("Make");
    EXPECT_EQ(GetParent(B->GetHandle()), Foreign);
    // BM_CLICK makes Windows notify the button's parent with WM_COMMAND. In a form the parent
    // hands that back to the control, but a plain STATIC window does nothing with it.
    SendMessageA(B->GetHandle(), BM_CLICK, 0, 0);   // the foreign window hears of it, not the button
    EXPECT_EQ(Clicks, 0);
    // With csClicked set, the button runs its click handler itself on the next BM_CLICK and clears
    // the mark, so a further BM_CLICK without it counts nothing.
    B->SetControlState(B->GetControlState() + csClicked);
    SendMessageA(B->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(B->GetControlState().Contains(csClicked));   // once per mark
    SendMessageA(B->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks, 1);
    // The button goes first: DestroyWindow also destroys child windows, which would take the
    // button's window away while the object still exists.
    B.reset();
    DestroyWindow(Foreign);
}

TEST(Forms, EventsOfAFormsLifeInOrder) {
    Application->Initialize();
    // S_FALSE means that COM was already initialized on this thread. The call still counts, so it
    // needs the matching CoUninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);   // COM is already there for this thread
    CoUninitialize();

    std::vector<String> Seen;
    // Held by a plain pointer, not a FormHolder, because the test frees the form itself to record
    // "destroy" before the final comparison.
    TForm* F = New<TForm>(nullptr);
    F->SetBorderStyle(bsSingle);
    F->OnShow = [&](TObject*) { Seen.push_back("show"); };
    F->OnActivate = [&](TObject*) { Seen.push_back("activate"); };
    F->OnResize = [&](TObject*) { Seen.push_back("resize"); };
    F->OnCloseQuery = [&](TObject*, bool& CanClose) { Seen.push_back("closequery"); };
    F->OnClose = [&](TObject*, TCloseAction& A) {
        Seen.push_back("close");
        // The handler is offered caHide and leaves it, so Close hides the form and the object
        // stays alive for the checks below.
        EXPECT_EQ(A, caHide);
    };
    F->OnHide = [&](TObject*) { Seen.push_back("hide"); };
    F->OnDestroy = [&](TObject*) { Seen.push_back("destroy"); };
    F->Show();
    Application->ProcessMessages();
    // How often the form is sized while first shown is not part of this test. Once these entries
    // are gone, the "resize" in the expected list can only come from the new client width.
    Seen.erase(std::remove(Seen.begin(), Seen.end(), "resize"), Seen.end());   // the first sizing
    // The activation handler can be replaced while the program runs.
    F->OnActivate = [&](TObject*) { Seen.push_back("activate again"); };
    // Sent directly, so the replaced handler runs now and does not depend on another window taking
    // the activation first.
    SendMessageA(F->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    F->SetClientWidth(333);
    // Close asks OnCloseQuery first, then OnClose, and hides the form last. Free, after that, adds
    // "destroy".
    F->Close();
    EXPECT_FALSE(F->GetVisible());
    F->Free();
    EXPECT_EQ(Seen, (std::vector<String>{"show", "activate", "activate again", "resize", "closequery", "close",
                                         "hide", "destroy"}));
}
