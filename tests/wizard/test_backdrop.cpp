// Colour helpers and the gradient backdrop.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>

#include "ColorUtils.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "StoredForm.h"
#include "TypInfo.h"
#include "cmp_TBackDrop.h"

namespace {

// Checks the colour arithmetic exactly, then paints backdrops into a memory bitmap and compares
// pixels with colours worked out from the band rule, and last loads backdrops from stored form
// text and reads them off the screen. The expected colours are packed with red in the low byte,
// the order the pixel reads also return. The backdrop tests share a fixture whose form owns what
// they make, so each test's backdrops go when its form does. That matters because CurrentBackdrop
// is global: the defaults test expects it to be null, so an earlier test must not leave one
// behind.
TColor RGBOf(int R, int G, int B) { return R | (G << 8) | (B << 16); }

TEST(ColorUtils, DisplayDepthIsMeasured) {
    // The test display runs at 24 bits per pixel.
    EXPECT_TRUE(HighColorDisplay);
}

TEST(ColorUtils, BlendColors) {
    const struct {
        TColor C1, C2;
        int Percent;
        // Compared as a raw TColor, so at 0 and at 100 or more the result must be the argument
        // itself: clWindow comes back as the system colour constant, not as the RGB value it
        // stands for at the moment.
        TColor Want;
    } Cases[] = {
        // 45 x (c - 255) / 100 on (212, 208, 200): -19.35, -21.15 and -24.75.
        {clWhite, RGBOf(212, 208, 200), 45, RGBOf(236, 234, 230)},
        {clBtnFace, clWindow, 100, clWindow},   // 100 or more: the second colour unchanged
        {clWindow, clBtnFace, 100, clBtnFace},
        {clWindow, clBtnFace, 255, clBtnFace},
        {clWindow, clBtnFace, 0, clWindow},     // 0: the first unchanged
        {clBlack, clWhite, 50, RGBOf(128, 128, 128)},    // 127.5 to the even 128
        {clBlack, RGBOf(1, 3, 5), 50, RGBOf(0, 2, 2)},   // 0.5, 1.5, 2.5 to even
        {clWhite, clBlack, 1, RGBOf(252, 252, 252)},     // -2.55
        {RGBOf(10, 20, 30), RGBOf(20, 40, 60), 99, RGBOf(20, 40, 60)},   // 9.9, 19.8, 29.7
    };
    for (const auto& C : Cases)
        EXPECT_EQ(BlendColors(C.C1, C.C2, C.Percent), C.Want)
            << std::hex << C.C1 << " " << C.C2 << " " << std::dec << C.Percent;

    // The wizard pages' colour: system colours are blended by their current values.
    const TColor Window = ColorToRGB(clWindow), BtnFace = ColorToRGB(clBtnFace);
    // The result depends on the machine's colour scheme, so the expected value is computed from
    // the current colours. With a window channel of 255 and a button face channel of 240, 45 x -15
    // / 100 is -6.75, rounded to -7, which gives 248.
    const TColor Page = BlendColors(clWindow, clBtnFace, 45);
    for (int Shift : {0, 8, 16}) {
        const int W = (Window >> Shift) & 0xFF, B = (BtnFace >> Shift) & 0xFF;
        EXPECT_EQ((Page >> Shift) & 0xFF, W + Round(45.0L * (B - W) / 100));
    }
    // Darkening by 50 percent halves the three channels; the values are even, so rounding plays no
    // part here.
    EXPECT_EQ(DarkenColor(RGBOf(200, 100, 50), 50), RGBOf(100, 50, 25));
}

// The expected greys fit weights of 0.2 for red, 0.5 for green and 0.3 for blue: 255 x 0.2 = 51,
// 255 x 0.5 = 127.5 and 255 x 0.3 = 76.5. The last two cases pin the limit for a light colour
// between grey 95 and grey 96.
TEST(ColorUtils, GreyLevels) {
    const struct {
        TColor C;
        int Grey;
        bool Light;
    } Cases[] = {
        {clBlue, 76, false},   // 76.5 to the even 76
        {clLime, 128, true},   // 127.5 to the even 128
        {clRed, 51, false},
        {clWhite, 255, true},
        {clBlack, 0, false},
        {RGBOf(96, 96, 96), 96, true},
        {RGBOf(95, 95, 95), 95, false},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(GreyLevel(C.C), RGBOf(C.Grey, C.Grey, C.Grey)) << std::hex << C.C;
        EXPECT_EQ(IsLightColor(C.C), C.Light) << std::hex << C.C;
    }
}

// ---------------------------------------------------------------------------
// A backdrop painted into a memory bitmap.
class TTestBackdrop : public TBackdrop {
public:
    using TBackdrop::TBackdrop;
    // Paints the backdrop at its size into a bitmap and answers the pixels.
    std::vector<COLORREF> Render() {
        const int W = GetWidth(), H = GetHeight();
        HDC Screen = GetDC(nullptr);
        HDC DC = CreateCompatibleDC(Screen);
        // Made compatible with the screen and not with the memory DC: a new memory DC holds a
        // monochrome bitmap, and a bitmap made to match it would lose the colours.
        HBITMAP Bmp = CreateCompatibleBitmap(Screen, W, H);
        HGDIOBJ Old = SelectObject(DC, Bmp);
        RECT All{0, 0, W, H};
        // A new bitmap's contents are undefined. Filling it first makes a pixel that Paint misses
        // come out black.
        FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Paint draws through the canvas, so the canvas borrows this DC for the call and gives it
        // up before the DC is deleted below.
        GetCanvas()->SetHandle(DC);
        Paint();
        GetCanvas()->SetHandle(nullptr);
        // Row by row: the pixel at (X, Y) is at index Y * W + X, which the tests rely on when they
        // probe.
        std::vector<COLORREF> Pixels(size_t(W) * H);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Pixels[size_t(Y) * W + X] = GetPixel(DC, X, Y);
        // The bitmap has to be out of the DC before it can be deleted, and the pixels must be read
        // before this point.
        SelectObject(DC, Old);
        DeleteObject(Bmp);
        DeleteDC(DC);
        ReleaseDC(nullptr, Screen);
        return Pixels;
    }
};

struct BackdropTest : ::testing::Test {
    TObjectPtr<TForm> Form{New<TForm>(nullptr)};
    // Answers a backdrop of a fixed size, owned by Form, so callers don't free it. The default
    // alignment is alClient, so it is set to alNone before the bounds; otherwise the form's layout
    // could decide the size.
    TTestBackdrop* Make(int W, int H) {
        auto* B = New<TTestBackdrop>(Form.get());
        B->SetAlign(alNone);
        B->SetBounds(0, 0, W, H);
        return B;
    }
};

TEST_F(BackdropTest, Defaults) {
    TBackdrop* B = New<TBackdrop>(Form.get());
    EXPECT_EQ(B->GetAlign(), alClient);
    EXPECT_EQ(B->GetDirection(), bdUp);
    EXPECT_EQ(B->GetStartColor(), clBlue);
    EXPECT_EQ(B->GetEndColor(), clBlack);
    EXPECT_EQ(B->GetTag(), 0);
    EXPECT_EQ(CurrentBackdrop, nullptr);
    for (const char* Hidden : {"Caption"}) EXPECT_EQ(GetPropInfo(B, Hidden), nullptr) << Hidden;
}

TEST_F(BackdropTest, EveryDirectionRunsBetweenItsColours) {
    // With 250 as the range, the two central bands round to the same value: 127 x 250 / 255 =
    // 124.5 and 128 x 250 / 255 = 125.5, a little above and a little below the half, both give
    // 125. The middle probe therefore holds whichever edge the bands are counted from; a range of
    // 255 would give 127 and 128.
    const TColor S = RGBOf(250, 0, 0), E = RGBOf(0, 0, 250), M = RGBOf(125, 0, 125);
    // Probes on a 256 x 256 backdrop, one band per pixel row or column.
    const struct {
        TDirection D;
        TColor Near, Middle, Far;   // top/left edge, middle, bottom/right edge
        bool AlongX;
    } Cases[] = {
        {bdUp, S, M, E, false},       {bdDown, E, M, S, false},
        {bdLeft, S, M, E, true},      {bdRight, E, M, S, true},
        {bdHorzIn, E, S, E, false},   {bdHorzOut, S, E, S, false},
        {bdVertIn, S, E, S, true},    {bdVertOut, E, S, E, true},
    };
    TTestBackdrop* B = Make(256, 256);
    B->SetStartColor(S);
    B->SetEndColor(E);
    for (const auto& C : Cases) {
        SCOPED_TRACE(GetEnumName(C.D));
        B->SetDirection(C.D);
        const std::vector<COLORREF> P = B->Render();
        // Along follows the gradient and Across runs parallel to the bands, so one set of probes
        // serves both the horizontal and the vertical directions.
        auto At = [&](int Along, int Across) -> TColor {
            return C.AlongX ? P[size_t(Across) * 256 + Along] : P[size_t(Along) * 256 + Across];
        };
        // Both ends and a point between them show that a band reaches across the whole backdrop.
        for (int Across : {0, 100, 255}) {
            EXPECT_EQ(At(0, Across), C.Near);
            EXPECT_EQ(At(255, Across), C.Far);
            EXPECT_EQ(At(128, Across), C.Middle);
        }
        // Every band is one pixel wide and the colour moves one way to the middle.
        for (int I = 1; I < 128; ++I) {
            // Red alone is enough, since it differs between the near and the middle colour in all
            // eight cases. Equal neighbours are allowed: a one-way run has 256 bands for 251
            // levels of red, so some repeat.
            const int R0 = GetRValue(At(I - 1, 7)), R1 = GetRValue(At(I, 7));
            if (GetRValue(C.Near) > GetRValue(C.Middle)) EXPECT_LE(R1, R0) << I;
            else EXPECT_GE(R1, R0) << I;
        }
    }
}

TEST_F(BackdropTest, ShortBackdropPaintsOneBandPerRow) {
    // 35 rows: band n covers the rows MulDiv(n, 35, 256) up to MulDiv(n + 1, 35, 256).
    TTestBackdrop* B = Make(20, 35);
    B->SetStartColor(clWhite);
    B->SetEndColor(13416629);
    const std::vector<COLORREF> P = B->Render();
    const int F[3] = {255, 255, 255}, T[3] = {0xB5, 0xB8, 0xCC};
    int Painted = 0;
    for (int n = 0; n <= 255; ++n) {
        // Most bands are empty at this height. Band 3 runs from MulDiv(3, 35, 256) = 0 to
        // MulDiv(4, 35, 256) = 1, so it paints row 0, in (254, 254, 254); bands 0 to 2 cover
        // nothing.
        const int Top = MulDiv(n, 35, 256), Bottom = MulDiv(n + 1, 35, 256);
        if (Top == Bottom) continue;
        ASSERT_EQ(Bottom, Top + 1);
        ++Painted;
        const TColor Want = RGBOf(F[0] + MulDiv(n, T[0] - F[0], 255), F[1] + MulDiv(n, T[1] - F[1], 255),
                                  F[2] + MulDiv(n, T[2] - F[2], 255));
        for (int X : {0, 19}) EXPECT_EQ(TColor(P[size_t(Top) * 20 + X]), Want) << "row " << Top;
    }
    // Together with the one-row check above, this shows that the bands leave no row out.
    EXPECT_EQ(Painted, 35);
    EXPECT_GE(GetRValue(P[0]), 250);                   // near the start colour at the top
    // The last row belongs to band 252, not 255: 255 + MulDiv(252, -74, 255) = 182, one above the
    // end colour's 181.
    EXPECT_LE(GetRValue(P[34 * 20]) - 0xB5, 1);        // near the end colour at the bottom
}

TEST_F(BackdropTest, CurrentBackdropFollowsTag) {
    TBackdrop* A = New<TBackdrop>(Form.get());
    TBackdrop* B = New<TBackdrop>(Form.get());
    // A tag of -1 claims the role of current backdrop. When B claims it next, A's tag drops back
    // to 0, so the two don't both carry the mark.
    A->SetTag(-1);
    EXPECT_EQ(CurrentBackdrop, A);
    B->SetTag(-1);
    EXPECT_EQ(CurrentBackdrop, B);
    EXPECT_EQ(A->GetTag(), 0);
    // Another tag value on the current backdrop gives the role up; it does not pass back to A.
    B->SetTag(5);
    EXPECT_EQ(CurrentBackdrop, nullptr);
    A->SetTag(-1);
    // Freeing the current backdrop must clear the global pointer, or it would be left pointing at
    // a destroyed object.
    A->Free();
    EXPECT_EQ(CurrentBackdrop, nullptr);

    // Made in the designer, the first backdrop becomes the current one.
    TObjectPtr<TComponent> Designer(New<TComponent>(nullptr));
    // Set before the backdrops are made, because the claim happens during their construction. The
    // second finds the role taken and keeps tag 0.
    Designer->SetDesigning(true);
    TBackdrop* D1 = New<TBackdrop>(Designer.get());
    TBackdrop* D2 = New<TBackdrop>(Designer.get());
    EXPECT_EQ(D1->GetTag(), -1);
    EXPECT_EQ(D2->GetTag(), 0);
    EXPECT_EQ(CurrentBackdrop, D1);
    Designer.reset();
    EXPECT_EQ(CurrentBackdrop, nullptr);
}

TEST_F(BackdropTest, Assign) {
    TBackdrop* A = New<TBackdrop>(Form.get());
    TBackdrop* B = New<TBackdrop>(Form.get());
    A->SetDirection(bdVertOut);
    A->SetStartColor(clRed);
    A->SetEndColor(clLime);
    A->SetAlign(alTop);
    A->SetTag(7);
    B->Assign(A);
    EXPECT_EQ(B->GetDirection(), bdVertOut);
    EXPECT_EQ(B->GetStartColor(), clRed);
    EXPECT_EQ(B->GetEndColor(), clLime);
    EXPECT_EQ(B->GetAlign(), alTop);
    // The tag stays behind, so copying a backdrop's settings does not bring its mark along.
    EXPECT_EQ(B->GetTag(), 0);
    TObjectPtr<TFont> Font(New<TFont>());
    EXPECT_THROW(B->Assign(Font.get()), EConvertError);
}

// The backdrop publishes its gradient and the panel's placement settings,
// but no caption, colour, font, bevel or event: a stored form that sets one
// does not load.
TEST_F(BackdropTest, PublishesNoCaptionColourFontOrBevel) {
    std::vector<String> Names;
    for (const TPropInfo* P : GetPropList(TBackdrop::StaticClass())) Names.push_back(P->Name);
    // Sorted so that the comparison doesn't depend on the order in which properties are listed.
    // The match is exact: publishing one more property, or one fewer, fails the test.
    std::sort(Names.begin(), Names.end());
    const std::vector<String> Want = {"Align",    "Anchors", "BorderStyle", "BorderWidth", "Cursor",   "Direction",
                                      "Enabled",  "EndColor", "Height",     "HelpContext", "Hint",     "Left",
                                      "Locked",   "Name",     "ShowHint",   "StartColor",  "TabOrder", "TabStop",
                                      "Tag",      "Top",      "Visible",    "Width"};
    EXPECT_EQ(Names, Want);
    EXPECT_NE(GetPropInfo(TCustomPanel::StaticClass(), "BevelOuter"), nullptr);   // the panel keeps them

    for (const char* Line : {"Caption = 'Title'", "Color = clRed", "BevelOuter = bvNone", "Font.Height = -20",
                             "ParentFont = False"}) {
        SCOPED_TRACE(Line);
        // A fresh form for each line, so that what a failed load leaves half read does not reach
        // the next case.
        TObjectPtr<TForm> F(New<TForm>(Application));
        EXPECT_THROW(ReadRootComponent(F.get(), String("object BackdropPropForm: TForm\n  object B: TBackdrop\n    ") +
                                                    Line + "\n  end\nend\n"),
                     Exception);
    }
}

TEST_F(BackdropTest, StoredBackdropsPaintOnScreen) {
    ReadRootComponent(Form.get(),
                      "object BackdropForm: TForm\n"
                      "  Left = 0\n  Top = 0\n  Width = 300\n  Height = 200\n"
                      "  BorderStyle = bsNone\n"
                      "  object Backdrop1: TBackdrop\n"
                      "    Tag = -1\n    Align = alTop\n    Height = 35\n"
                      "    StartColor = clWhite\n    EndColor = 13416629\n"
                      "    object Label1: TLabel\n"
                      "      Align = alClient\n      Alignment = taCenter\n      Transparent = True\n"
                      "      Caption = 'Title band'\n"
                      "    end\n"
                      "  end\n"
                      "  object Backdrop2: TBackdrop\n"
                      "    Direction = bdLeft\n    StartColor = clRed\n    EndColor = clBlue\n"
                      "  end\n"
                      "end\n");
    auto* B1 = dynamic_cast<TBackdrop*>(Form->FindComponent("Backdrop1"));
    auto* B2 = dynamic_cast<TBackdrop*>(Form->FindComponent("Backdrop2"));
    ASSERT_TRUE(B1 && B2);
    EXPECT_EQ(CurrentBackdrop, B1);
    EXPECT_EQ(B1->GetHeight(), 35);
    EXPECT_EQ(B1->GetEndColor(), 13416629);
    // The stored text gives Backdrop2 no alignment, so this is the constructor's default, and it
    // fills the form below the 35-pixel band.
    EXPECT_EQ(B2->GetAlign(), alClient);
    EXPECT_EQ(B2->GetDirection(), bdLeft);

    Form->Show();
    // The pixels are read from the window itself, so the pending paint messages have to be handled
    // first.
    Application->ProcessMessages();
    UpdateWindow(Form->GetHandle());
    HDC DC = GetDC(B2->GetHandle());
    const int W = B2->GetWidth(), H = B2->GetHeight();
    EXPECT_GT(W, 200);
    // At a width of 300 the middle is column 150, which by the band rule falls to band 128: red
    // 127 and blue 128, within the tolerance below.
    const COLORREF Left = GetPixel(DC, 0, H / 2), Right = GetPixel(DC, W - 1, H / 2),
                   Mid = GetPixel(DC, W / 2, H / 2);
    ReleaseDC(B2->GetHandle(), DC);
    EXPECT_EQ(Left, RGB(255, 0, 0));
    EXPECT_LE(GetRValue(Right), 2);
    EXPECT_GE(GetBValue(Right), 253);
    EXPECT_NEAR(GetRValue(Mid), 128, 3);
    EXPECT_NEAR(GetBValue(Mid), 128, 3);
    Form->Hide();
}

}  // namespace
