// Colours, fonts, brushes, pens, the drawing surface and bitmaps.
//
// The header does not include <windows.h>: the handle types below are the
// same types the Windows headers declare, so both can be used together.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Classes.h"
#include "TypInfo.h"
#include "Sets.h"
#include "SysUtils.h"

struct HDC__;     typedef HDC__* HDC;
struct HFONT__;   typedef HFONT__* HFONT;
struct HBRUSH__;  typedef HBRUSH__* HBRUSH;
struct HPEN__;    typedef HPEN__* HPEN;
struct HBITMAP__; typedef HBITMAP__* HBITMAP;
struct HICON__;   typedef HICON__* HICON;
struct HINSTANCE__; typedef HINSTANCE__* HINSTANCE;

#ifdef TextOut
#undef TextOut
#endif

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR, or a system colour 0x80000000 | COLOR_xxx.
using TColor = int32_t;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// A system colour becomes the current RGB value of that colour; any other
// colour is returned as it is.
int32_t ColorToRGB(TColor Color);
// "clBtnFace" <-> clBtnFace; names of the colours above only.
bool ColorToIdent(TColor Color, String& Ident);
bool IdentToColor(const String& Ident, TColor& Color);
String ColorToString(TColor Color);       // a name, or "$00BBGGRR"
TColor StringToColor(const String& S);    // a name or a number; EConvertError otherwise

struct TPoint {
    int X = 0, Y = 0;
};
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
inline TRect Rect(int L, int T, int R, int B) { return TRect{L, T, R, B}; }
inline TRect Bounds(int L, int T, int W, int H) { return TRect{L, T, L + W, T + H}; }

// ---------------------------------------------------------------------------
KIT_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

KIT_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
KIT_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
using TFontCharset = uint8_t;   // the Windows font character sets (0 ANSI, 1 default ...)

// Identifiers of the stored form for colours and character sets.
bool IdentToColorValue(const String& Ident, int64_t& Value);
bool IdentToCharset(const String& Ident, int64_t& Value);

// A font description. Name is passed to Windows as raw bytes of the system
// code page (it may hold any byte sequence, also one that is not valid text).
// Height is in pixels (negative: character height without internal leading);
// Size is in points at the screen's resolution; setting one sets the other.
class TFont : public TPersistent {
    KIT_CLASS(TFont, TPersistent)
public:
    TFont();
    ~TFont() override;
    void Assign(TPersistent* Source) override;

    String GetName() const { return FName; }
    void SetName(const String& V);
    int GetHeight() const { return FHeight; }
    void SetHeight(int V);
    int GetSize() const;
    void SetSize(int V);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset V);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor V);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles V);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch V);
    int GetPixelsPerInch() const { return FPixelsPerInch; }

    // A font handle for these settings, made on first use; the font keeps it.
    HFONT GetHandle();

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    void FreeHandle();
    String FName = "MS Sans Serif";
    int FHeight = -11;
    TFontCharset FCharset = 1;   // DEFAULT_CHARSET
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
    HFONT FHandle = nullptr;
};

KIT_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
         bsDiagCross)
class TBrush : public TPersistent {
    KIT_CLASS(TBrush, TPersistent)
public:
    ~TBrush() override;
    void Assign(TPersistent* Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor V);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle V);
    HBRUSH GetHandle();
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    HBRUSH FHandle = nullptr;
};

KIT_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
KIT_ENUM(TPenMode, pmCopy, pmNotXor, pmXor, pmNot)
class TPen : public TPersistent {
    KIT_CLASS(TPen, TPersistent)
public:
    ~TPen() override;
    void Assign(TPersistent* Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor V);
    int GetWidth() const { return FWidth; }
    void SetWidth(int V);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle V);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode V) { FMode = V; }
    HPEN GetHandle();
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
    HPEN FHandle = nullptr;
};

class TGraphic;

// Drawing over a device context. The canvas selects its font, brush and pen
// into the context when it draws and restores the context's own afterwards.
class TCanvas : public TPersistent {
    KIT_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    explicit TCanvas(HDC DC);
    ~TCanvas() override;

    HDC GetHandle() const { return FHandle; }
    void SetHandle(HDC DC);

    TFont* GetFont() const { return FFont.get(); }
    TBrush* GetBrush() const { return FBrush.get(); }
    TPen* GetPen() const { return FPen.get(); }
    TPoint GetPenPos() const { return FPenPos; }

    void FillRect(const TRect& R);                 // with the brush
    void FrameRect(const TRect& R);                // a one-pixel frame in the brush colour
    void Rectangle(int X1, int Y1, int X2, int Y2);  // outline with the pen, inside with the brush
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Pixel(int X, int Y, TColor C);
    TColor Pixel(int X, int Y) const;
    void TextOut(int X, int Y, const String& Text);
    void TextRect(const TRect& R, int X, int Y, const String& Text);
    int TextWidth(const String& Text);
    int TextHeight(const String& Text);
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);

private:
    void Prepare(bool NeedFont, bool NeedBrush, bool NeedPen);
    void Unprepare();
    HDC FHandle = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TPoint FPenPos;
    void* FOldFont = nullptr;
    void* FOldBrush = nullptr;
    void* FOldPen = nullptr;
};

// ---------------------------------------------------------------------------
class TGraphic : public TPersistent {
    KIT_CLASS(TGraphic, TPersistent)
public:
    virtual bool Empty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void Draw(TCanvas* Canvas, const TRect& R) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) const = 0;
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName) const;
    TNotifyEvent OnChange;

protected:
    void Changed();
};

// A device-independent bitmap kept as the bytes of a .BMP file.
class TBitmap : public TGraphic {
    KIT_CLASS(TBitmap, TGraphic)
public:
    TBitmap() = default;
    ~TBitmap() override;
    void Assign(TPersistent* Source) override;   // copies the picture data

    bool Empty() const override { return FData.empty(); }
    int GetWidth() const override;
    int GetHeight() const override;
    void Draw(TCanvas* Canvas, const TRect& R) override;
    void LoadFromStream(TStream& Stream) override;   // a .BMP file
    void SaveToStream(TStream& Stream) const override;
    // A bitmap resource (RT_BITMAP) of a module; EResNotFound when absent.
    void LoadFromResourceName(HINSTANCE Instance, const String& Name);
    void LoadFromResourceID(HINSTANCE Instance, int Id);
    void LoadFromBytes(const std::vector<uint8_t>& Bmp);
    // The stored "Data": the size of the .BMP file as four bytes, then the file.
    void DefineProperties(TFiler* Filer) override;
    const std::vector<uint8_t>& Bytes() const { return FData; }
    void Clear();
    // A device-dependent bitmap handle for these bits, made on first use.
    HBITMAP GetHandle();

private:
    void LoadFromDib(const uint8_t* Dib, size_t Size);
    void FreeHandle();
    const void* BitsInfo() const;   // the BITMAPINFO inside FData
    const void* Bits() const;
    std::vector<uint8_t> FData;
    HBITMAP FHandle = nullptr;
};

// An icon kept as the bytes of an .ICO file: a directory of one or more
// images. Its size and what it draws are those of the first image.
class TIcon : public TGraphic {
    KIT_CLASS(TIcon, TGraphic)
public:
    TIcon() = default;
    ~TIcon() override;
    void Assign(TPersistent* Source) override;   // copies the icon data

    bool Empty() const override { return FData.empty(); }
    int GetWidth() const override;
    int GetHeight() const override;
    void Draw(TCanvas* Canvas, const TRect& R) override;
    void LoadFromStream(TStream& Stream) override;   // an .ICO file
    void SaveToStream(TStream& Stream) const override;
    // EInvalidGraphic "Icon image is not valid" for anything but an .ICO file
    // whose images lie inside it.
    void LoadFromBytes(const std::vector<uint8_t>& Ico);
    // The stored "Data": the .ICO file.
    void DefineProperties(TFiler* Filer) override;
    const std::vector<uint8_t>& Bytes() const { return FData; }
    void Clear();
    // An icon handle for the first image, made on first use.
    HICON GetHandle();

private:
    void FreeHandle();
    std::vector<uint8_t> FData;
    HICON FHandle = nullptr;
};

// A picture holding one graphic (a bitmap or an icon). In a stored form its data is the
// graphic's class name as a short string followed by the graphic's data.
class TPicture : public TPersistent {
    KIT_CLASS(TPicture, TPersistent)
public:
    TPicture() = default;
    ~TPicture() override;
    void Assign(TPersistent* Source) override;   // copies the graphic

    TGraphic* GetGraphic() const { return FGraphic.get(); }
    void SetGraphic(TGraphic* G);                // takes a copy
    TBitmap* GetBitmap();                           // the bitmap, made (empty) when there is none
    TIcon* GetIcon();                               // the icon, made (empty) when there is none
    bool Empty() const { return !FGraphic || FGraphic->Empty(); }
    int GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName) const;
    void Clear();

    void DefineProperties(TFiler* Filer) override;   // the stored "Data"
    // The stored form's binary "Data" of a picture.
    void ReadData(const std::vector<uint8_t>& Data);
    std::vector<uint8_t> WriteData() const;

    TNotifyEvent OnChange;

private:
    void Changed();
    void Adopt(std::unique_ptr<TGraphic> G);
    std::unique_ptr<TGraphic> FGraphic;
};

