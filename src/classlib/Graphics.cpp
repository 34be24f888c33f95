/*
 * Wraps the Windows drawing objects in classes that keep plain settings or file bytes and make the
 * matching handle when it is first asked for. Fonts, brushes and pens drop their cached handle on
 * a change and then call OnChange; a canvas selects them into a device context just for the length
 * of one drawing call. Bitmaps and icons hold the whole .BMP or .ICO file in memory, and loaders
 * check the bytes before replacing the old ones, since size, handle and drawing code read offsets
 * straight from them. A picture owns one such graphic, passes its changes on and stores it behind
 * its class name. Colour and charset names are translated for the stored-form properties
 * registered at the end.
 */
#include <windows.h>

#include "Graphics.h"

#include <cstring>
#include <fstream>
#include <iterator>

// ---------------------------------------------------------------------------
namespace {

// Searched from the top in both directions, so if two names shared a value, both could be read but
// the earlier one would be written.
const struct {
    TColor Value;
    const char* Name;
} kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

// Asked once and kept for the life of the program, so a later change of the screen's resolution is
// not seen. Falls back to 96 when there is no screen DC or it reports nothing usable.
int ScreenPixelsPerInch() {
    static int Ppi = [] {
        HDC DC = GetDC(nullptr);
        int R = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
        if (DC) ReleaseDC(nullptr, DC);
        return R > 0 ? R : 96;
    }();
    return Ppi;
}

// Reads from the stream's current position, not from its start, until a read returns nothing. The
// length need not be known beforehand, which lets it serve files and binary properties alike.
std::vector<uint8_t> ReadAll(TStream& S) {
    std::vector<uint8_t> Data;
    uint8_t Buf[65536];
    for (;;) {
        int32_t N = S.Read(Buf, sizeof Buf);
        if (N <= 0) break;
        Data.insert(Data.end(), Buf, Buf + N);
    }
    return Data;
}

std::vector<uint8_t> ReadFileBytes(const String& FileName) {
    HANDLE H = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file \"" + FileName + "\"");
    std::vector<uint8_t> Data(GetFileSize(H, nullptr));
    DWORD Got = 0;
    // An empty file skips the read; Got stays 0, equals the size, and an empty vector is returned.
    BOOL Ok = Data.empty() || ReadFile(H, Data.data(), static_cast<DWORD>(Data.size()), &Got, nullptr);
    // Closed before the result is judged, so the throw below does not leave the file open.
    CloseHandle(H);
    if (!Ok || Got != Data.size()) throw EReadError("Cannot read file \"" + FileName + "\"");
    return Data;
}

// CREATE_ALWAYS empties an existing file at once, before the new bytes are written, so callers
// should have the data complete before they come here. A short write counts as a failure.
void WriteFileBytes(const String& FileName, const std::vector<uint8_t>& Data) {
    HANDLE H = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file \"" + FileName + "\"");
    DWORD Put = 0;
    BOOL Ok = Data.empty() || WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &Put, nullptr);
    CloseHandle(H);
    if (!Ok || Put != Data.size()) throw EWriteError("Cannot write file \"" + FileName + "\"");
}

// A stream over a byte vector, for the file helpers above.
class TBytesStream : public TStream {
public:
    // The vector is borrowed, not copied: it must outlive the stream, and writes grow the caller's
    // own vector.
    explicit TBytesStream(std::vector<uint8_t>& D) : FData(D) {}
    int32_t Read(void* Buffer, int32_t Count) override {
        // Limits the read to what is left: with 10 bytes, position 8 and Count 4 it copies 2. When
        // the position is at or past the end the result is zero or negative, and the read returns
        // 0, which is what ends ReadAll.
        int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, int64_t(FData.size()) - FPos));
        if (N <= 0) return 0;
        std::memcpy(Buffer, FData.data() + FPos, N);
        FPos += N;
        return N;
    }
    int32_t Write(const void* Buffer, int32_t Count) override {
        // Grows the vector only when the write passes its end; earlier bytes are overwritten in
        // place. After a Seek beyond the end, resize fills the gap with zeros.
        if (FPos + Count > int64_t(FData.size())) FData.resize(FPos + Count);
        std::memcpy(FData.data() + FPos, Buffer, Count);
        FPos += Count;
        return Count;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : int64_t(FData.size());
        // The position cannot go below 0 but may lie past the end; Read and Write both allow for
        // that.
        FPos = std::max<int64_t>(0, Base + Offset);
        return FPos;
    }

private:
    std::vector<uint8_t>& FData;
    int64_t FPos = 0;
};

}  // namespace

// System colours are negative because their top bit is set, and the low byte is the index Windows
// knows them by: $8000000F asks for index 15. Other values already are RGB and pass unchanged.
// Drawing code must convert through here, as GDI does not understand the negative form.
int32_t ColorToRGB(TColor Color) {
    if (Color < 0) return static_cast<int32_t>(GetSysColor(Color & 0xFF));
    return Color;
}

// Ident is left alone when the colour has no name, so the caller has to test the result.
bool ColorToIdent(TColor Color, String& Ident) {
    for (auto& E : kColorNames)
        if (E.Value == Color) {
            Ident = E.Name;
            return true;
        }
    return false;
}

// Names match without regard to case. Color is set only on success.
bool IdentToColor(const String& Ident, TColor& Color) {
    for (auto& E : kColorNames)
        if (lstrcmpiA(E.Name, Ident.c_str()) == 0) {
            Color = E.Value;
            return true;
        }
    return false;
}

// Gives the name if there is one, otherwise eight hex digits, such as $00123456. StringToColor
// reads both forms back.
String ColorToString(TColor Color) {
    String S;
    if (ColorToIdent(Color, S)) return S;
    char Buf[16];
    wsprintfA(Buf, "$%.8X", static_cast<unsigned>(Color));
    return Buf;
}

TColor StringToColor(const String& S) {
    TColor C;
    if (IdentToColor(S, C)) return C;
    String T = S;
    // The dollar sign becomes 0x so that stoll, called with base 0, recognises hex: "$FF" is read
    // as "0xFF" and gives 255. Base 0 also means that a plain number with a leading zero is read
    // as octal, so "010" gives 8.
    if (!T.empty() && T[0] == '$') T = "0x" + T.substr(1);
    try {
        size_t Used = 0;
        long long V = std::stoll(T, &Used, 0);
        // Text left over after the number makes the whole string invalid. The step through
        // uint32_t keeps the bit pattern, so "$80000005" becomes a negative system colour instead
        // of a large positive number.
        if (Used == T.size()) return static_cast<TColor>(static_cast<uint32_t>(V));
    } catch (...) {
    }
    // Reached for unparsable, empty and out-of-range text too, because the exceptions of stoll are
    // swallowed above; callers see one exception type only.
    throw EConvertError("'" + S + "' is not a valid colour value");
}

// ---------------------------------------------------------------------------
TFont::TFont() : FPixelsPerInch(ScreenPixelsPerInch()) {}
TFont::~TFont() { FreeHandle(); }

// Copies the fields directly instead of using the setters, so listeners hear of one change and not
// one for each field. Any source that is not a font, null included, is left to the base class.
void TFont::Assign(TPersistent* Source) {
    if (auto* F = dynamic_cast<TFont*>(Source)) {
        if (F == this) return;
        FName = F->FName;
        FHeight = F->FHeight;
        FCharset = F->FCharset;
        FColor = F->FColor;
        FStyle = F->FStyle;
        FPitch = F->FPitch;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

// The handle goes first, so a listener that calls GetHandle gets a font made from the new
// settings. Every setter must end here, or the cached handle would keep the old look.
void TFont::Changed() {
    FreeHandle();
    if (OnChange) OnChange(this);
}

void TFont::SetName(const String& V) {
    // An empty name is ignored and the present face stays.
    if (V.empty() || V == FName) return;
    FName = V;
    Changed();
}
void TFont::SetHeight(int V) {
    if (V == FHeight) return;
    FHeight = V;
    Changed();
}
// Height is in pixels and negative for a character height, size is in points. At 96 pixels per
// inch a height of -11 gives 8.25, rounded to size 8.
int TFont::GetSize() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
// The reverse of GetSize: size 8 at 96 pixels per inch is 10.67, rounded to 11 and stored as
// height -11. Only the height is kept, so a size survives only as exactly as whole pixels allow.
void TFont::SetSize(int V) { SetHeight(-MulDiv(V, FPixelsPerInch, 72)); }
void TFont::SetCharset(TFontCharset V) {
    if (V == FCharset) return;
    FCharset = V;
    Changed();
}
void TFont::SetColor(TColor V) {
    if (V == FColor) return;
    FColor = V;
    Changed();
}
void TFont::SetStyle(TFontStyles V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}
void TFont::SetPitch(TFontPitch V) {
    if (V == FPitch) return;
    FPitch = V;
    Changed();
}

// The font object keeps ownership: callers must not delete the handle, nor hold it across a change
// of the font, since Changed deletes it. The colour is not part of the handle; TCanvas::Prepare
// sets it on the device context.
HFONT TFont::GetHandle() {
    if (!FHandle) {
        LOGFONTA LF{};
        LF.lfHeight = FHeight;
        LF.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        LF.lfItalic = FStyle.Contains(fsItalic);
        LF.lfUnderline = FStyle.Contains(fsUnderline);
        LF.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        LF.lfCharSet = FCharset;
        LF.lfOutPrecision = OUT_DEFAULT_PRECIS;
        LF.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        LF.lfQuality = DEFAULT_QUALITY;
        LF.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH
                                                                                     : DEFAULT_PITCH;
        // The face is raw bytes; a face longer than Windows keeps is cut.
        std::memcpy(LF.lfFaceName, FName.data(), std::min<size_t>(FName.size(), LF_FACESIZE - 1));
        // LF was zeroed and at most 31 of the 32 face bytes were filled, so the name is always
        // terminated.
        FHandle = CreateFontIndirectA(&LF);
    }
    return FHandle;
}

// ---------------------------------------------------------------------------
TBrush::~TBrush() {
    if (FHandle) DeleteObject(FHandle);
}
void TBrush::Assign(TPersistent* Source) {
    if (auto* B = dynamic_cast<TBrush*>(Source)) {
        FColor = B->FColor;
        FStyle = B->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}
void TBrush::Changed() {
    // The handle may be the stock null brush from GetHandle; Windows allows DeleteObject on stock
    // objects, so no separate case is needed.
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor V) {
    // A clear brush goes on even when the colour is the same, because giving it a colour also
    // makes it solid again.
    if (V == FColor && FStyle != bsClear) return;
    FColor = V;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}
HBRUSH TBrush::GetHandle() {
    if (!FHandle) {
        // Indexed by the style itself, so the order must follow TBrushStyle. The first two places
        // are fillers for the solid and clear styles, which are handled before the table is used.
        static const int Hatch[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL,
                                    HS_CROSS, HS_DIAGCROSS};
        if (FStyle == bsClear) FHandle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        else if (FStyle == bsSolid) FHandle = CreateSolidBrush(ColorToRGB(FColor));
        else FHandle = CreateHatchBrush(Hatch[FStyle], ColorToRGB(FColor));
    }
    return FHandle;
}

TPen::~TPen() {
    if (FHandle) DeleteObject(FHandle);
}
void TPen::Assign(TPersistent* Source) {
    if (auto* P = dynamic_cast<TPen*>(Source)) {
        FColor = P->FColor;
        FWidth = P->FWidth;
        FStyle = P->FStyle;
        FMode = P->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}
// As with the brush, the old handle must go before listeners run, so that they cannot pick up a
// pen with outdated settings.
void TPen::Changed() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    if (OnChange) OnChange(this);
}
void TPen::SetColor(TColor V) {
    if (V == FColor) return;
    FColor = V;
    Changed();
}
void TPen::SetWidth(int V) {
    if (V == FWidth) return;
    FWidth = V;
    Changed();
}
void TPen::SetStyle(TPenStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}
HPEN TPen::GetHandle() {
    if (!FHandle) {
        // Indexed by FStyle, so the order must match TPenStyle.
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                     PS_INSIDEFRAME};
        // Windows draws the dashed and dotted styles as solid lines when the width is above one.
        // The pen's mode is not part of the handle; the canvas applies it when it selects the pen.
        FHandle = CreatePen(Styles[FStyle], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

// ---------------------------------------------------------------------------
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}
// The device context is borrowed. The canvas does not release it when destroyed or when SetHandle
// replaces it.
TCanvas::TCanvas(HDC DC) : TCanvas() { FHandle = DC; }
TCanvas::~TCanvas() = default;
void TCanvas::SetHandle(HDC DC) { FHandle = DC; }

// Selects the objects a call needs and remembers those they displace. Each call must be paired
// with Unprepare before another Prepare: a nested one would overwrite the remembered objects with
// the canvas's own. Text colour, background mode and pen mode are not put back afterwards; each
// Prepare sets the ones it relies on.
void TCanvas::Prepare(bool NeedFont, bool NeedBrush, bool NeedPen) {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    if (NeedFont) {
        FOldFont = SelectObject(FHandle, FFont->GetHandle());
        SetTextColor(FHandle, ColorToRGB(FFont->GetColor()));
        // The brush decides the background of text: a clear brush lets what is underneath show
        // through, any other paints the character cells in the brush colour.
        if (FBrush->GetStyle() == bsClear) SetBkMode(FHandle, TRANSPARENT);
        else {
            SetBkMode(FHandle, OPAQUE);
            SetBkColor(FHandle, ColorToRGB(FBrush->GetColor()));
        }
    }
    if (NeedBrush) FOldBrush = SelectObject(FHandle, FBrush->GetHandle());
    if (NeedPen) {
        FOldPen = SelectObject(FHandle, FPen->GetHandle());
        // Indexed by the pen's mode, so the order must match the mode's enumeration.
        static const int Rop[] = {R2_COPYPEN, R2_NOTXORPEN, R2_XORPEN, R2_NOT};
        SetROP2(FHandle, Rop[FPen->GetMode()]);
    }
}

// Puts the former objects back, which frees the canvas's own for deletion: Windows will not
// properly delete a pen, brush or font that is still selected. Entries not prepared are null and
// skipped, and resetting all three keeps them out of the next call.
void TCanvas::Unprepare() {
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    FOldFont = FOldBrush = FOldPen = nullptr;
}

// Windows takes the brush as an argument here, so nothing is selected and Prepare is not needed;
// the handle check has to be made separately. The right and bottom edges are not painted.
void TCanvas::FillRect(const TRect& R) {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    RECT W{R.Left, R.Top, R.Right, R.Bottom};
    ::FillRect(FHandle, &W, FBrush->GetHandle());
}
void TCanvas::FrameRect(const TRect& R) {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    RECT W{R.Left, R.Top, R.Right, R.Bottom};
    ::FrameRect(FHandle, &W, FBrush->GetHandle());
}
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    Prepare(false, true, true);
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
    Unprepare();
}
void TCanvas::MoveTo(int X, int Y) {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    MoveToEx(FHandle, X, Y, nullptr);
    FPenPos = {X, Y};
}
void TCanvas::LineTo(int X, int Y) {
    Prepare(false, false, true);
    // The canvas's own pen position counts, not that of the device context, which other code may
    // have moved. The end point itself is not drawn, so joined lines do not paint their corners
    // twice.
    MoveToEx(FHandle, FPenPos.X, FPenPos.Y, nullptr);
    ::LineTo(FHandle, X, Y);
    Unprepare();
    FPenPos = {X, Y};
}
void TCanvas::Pixel(int X, int Y, TColor C) {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    SetPixel(FHandle, X, Y, ColorToRGB(C));
}
TColor TCanvas::Pixel(int X, int Y) const {
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    // For a point outside the clipping region Windows returns CLR_INVALID, which comes through as
    // a value with all bits set.
    return static_cast<TColor>(GetPixel(FHandle, X, Y));
}
void TCanvas::TextOut(int X, int Y, const String& Text) {
    Prepare(true, false, false);
    TextOutA(FHandle, X, Y, Text.data(), static_cast<int>(Text.size()));
    Unprepare();
    // Measured only after Unprepare, because TextWidth does its own Prepare. The pen ends up at
    // the right edge of the text, so that text written from there follows on.
    FPenPos = {X + TextWidth(Text), Y};
}
void TCanvas::TextRect(const TRect& R, int X, int Y, const String& Text) {
    Prepare(true, false, false);
    RECT W{R.Left, R.Top, R.Right, R.Bottom};
    // With a visible brush the whole rectangle is filled, not only the part behind the characters,
    // so old text under it disappears. With a clear brush the text is only clipped.
    UINT Opt = ETO_CLIPPED | (FBrush->GetStyle() != bsClear ? ETO_OPAQUE : 0);
    ExtTextOutA(FHandle, X, Y, Opt, &W, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    Unprepare();
}
int TCanvas::TextWidth(const String& Text) {
    Prepare(true, false, false);
    SIZE S{};
    GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &S);
    Unprepare();
    return S.cx;
}
int TCanvas::TextHeight(const String& Text) {
    Prepare(true, false, false);
    SIZE S{};
    // Empty text would measure 0 high; two sample letters give the height of a line in the current
    // font instead.
    GetTextExtentPoint32A(FHandle, Text.empty() ? "Wg" : Text.data(),
                          Text.empty() ? 2 : static_cast<int>(Text.size()), &S);
    Unprepare();
    return S.cy;
}
// Null and empty graphics draw nothing, so callers need not test for them. The graphic appears at
// its own size, while StretchDraw fits it to the rectangle.
void TCanvas::Draw(int X, int Y, TGraphic* G) {
    if (G && !G->Empty()) G->Draw(this, Bounds(X, Y, G->GetWidth(), G->GetHeight()));
}
void TCanvas::StretchDraw(const TRect& R, TGraphic* G) {
    if (G && !G->Empty()) G->Draw(this, R);
}

// ---------------------------------------------------------------------------
void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}
// The file is read whole and closed before it is parsed, so the parser of each graphic class needs
// to handle streams only.
void TGraphic::LoadFromFile(const String& FileName) {
    std::vector<uint8_t> Data = ReadFileBytes(FileName);
    TBytesStream S(Data);
    LoadFromStream(S);
}
void TGraphic::SaveToFile(const String& FileName) const {
    std::vector<uint8_t> Data;
    TBytesStream S(Data);
    // The graphic is written to memory first; if that throws, the target file has not been touched
    // yet.
    SaveToStream(S);
    WriteFileBytes(FileName, Data);
}

TBitmap::~TBitmap() { FreeHandle(); }

void TBitmap::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

// Copies the file bytes but not the handle, which the copy makes for itself when asked. Assigning
// null empties the bitmap.
void TBitmap::Assign(TPersistent* Source) {
    if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        if (B == this) return;
        FreeHandle();
        FData = B->FData;
        Changed();
        return;
    }
    if (Source == nullptr) {
        Clear();
        return;
    }
    TPersistent::Assign(Source);
}

void TBitmap::Clear() {
    FreeHandle();
    // Clearing an empty bitmap is not a change, so listeners are not called.
    if (FData.empty()) return;
    FData.clear();
    Changed();
}

// The DIB header follows directly after the file header. This and Bits need loaded data; callers
// test FData for empty first.
const void* TBitmap::BitsInfo() const { return FData.data() + sizeof(BITMAPFILEHEADER); }
const void* TBitmap::Bits() const {
    auto* FH = reinterpret_cast<const BITMAPFILEHEADER*>(FData.data());
    return FData.data() + FH->bfOffBits;
}

int TBitmap::GetWidth() const {
    if (FData.empty()) return 0;
    auto* IH = static_cast<const BITMAPINFOHEADER*>(BitsInfo());
    // The old core header is shorter and keeps its sizes in 16-bit fields, so reading it as the
    // newer structure would give a wrong width. The first field, the header's own size, tells the
    // two apart.
    if (IH->biSize == sizeof(BITMAPCOREHEADER)) return static_cast<const BITMAPCOREHEADER*>(BitsInfo())->bcWidth;
    return IH->biWidth;
}
int TBitmap::GetHeight() const {
    if (FData.empty()) return 0;
    auto* IH = static_cast<const BITMAPINFOHEADER*>(BitsInfo());
    if (IH->biSize == sizeof(BITMAPCOREHEADER)) return static_cast<const BITMAPCOREHEADER*>(BitsInfo())->bcHeight;
    // A negative height marks a bitmap stored from the top row down; callers get the plain number
    // of rows.
    return IH->biHeight < 0 ? -IH->biHeight : IH->biHeight;
}

// All loading of bitmaps ends here. The checks come before anything is changed, so rejected bytes
// leave the old image in place.
void TBitmap::LoadFromBytes(const std::vector<uint8_t>& Bmp) {
    if (Bmp.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPCOREHEADER) || Bmp[0] != 'B' || Bmp[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid");
    auto* FH = reinterpret_cast<const BITMAPFILEHEADER*>(Bmp.data());
    DWORD HeaderSize = *reinterpret_cast<const DWORD*>(Bmp.data() + sizeof(BITMAPFILEHEADER));
    // The pixel offset must lie behind both headers and inside the data. With the usual 40-byte
    // header that means at least 14 + 40 = 54.
    if (HeaderSize < sizeof(BITMAPCOREHEADER) || sizeof(BITMAPFILEHEADER) + HeaderSize > Bmp.size() ||
        FH->bfOffBits > Bmp.size() || FH->bfOffBits < sizeof(BITMAPFILEHEADER) + HeaderSize)
        throw EInvalidGraphic("Bitmap image is not valid");
    FreeHandle();
    FData = Bmp;
    Changed();
}

// A packed DIB as a resource keeps it: header, colour table, bits.
void TBitmap::LoadFromDib(const uint8_t* Dib, size_t Size) {
    if (Size < sizeof(BITMAPCOREHEADER)) throw EInvalidGraphic("Bitmap image is not valid");
    auto* IH = reinterpret_cast<const BITMAPINFOHEADER*>(Dib);
    size_t Colors = 0, HeaderSize = IH->biSize;
    if (IH->biSize == sizeof(BITMAPCOREHEADER)) {
        auto* CH = reinterpret_cast<const BITMAPCOREHEADER*>(Dib);
        if (CH->bcBitCount <= 8) Colors = size_t(1) << CH->bcBitCount;
        HeaderSize += Colors * sizeof(RGBTRIPLE);
    } else {
        // Up to 8 bits per pixel there is a colour table, and a count of 0 means the full one: 8
        // bits give 256 entries of 4 bytes, so the bits start 40 + 1024 = 1064 bytes into the DIB.
        if (IH->biBitCount <= 8) Colors = IH->biClrUsed ? IH->biClrUsed : size_t(1) << IH->biBitCount;
        HeaderSize += Colors * sizeof(RGBQUAD);
        // Three colour masks of four bytes each follow the 40-byte header in this format; larger
        // headers hold the masks themselves.
        if (IH->biCompression == BI_BITFIELDS && IH->biSize == sizeof(BITMAPINFOHEADER)) HeaderSize += 12;
    }
    if (HeaderSize > Size) throw EInvalidGraphic("Bitmap image is not valid");
    std::vector<uint8_t> Bmp(sizeof(BITMAPFILEHEADER) + Size);
    BITMAPFILEHEADER FH{};
    // The letters "BM" as a little-endian word, which LoadFromBytes looks for.
    FH.bfType = 0x4D42;
    FH.bfSize = static_cast<DWORD>(Bmp.size());
    // Counted from the start of the file, so the new file header is added: for the 8-bit case 14 +
    // 1064 = 1078.
    FH.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + HeaderSize);
    std::memcpy(Bmp.data(), &FH, sizeof FH);
    std::memcpy(Bmp.data() + sizeof FH, Dib, Size);
    LoadFromBytes(Bmp);
}

// Bitmap resources lack the file header, hence the way through LoadFromDib. The locked resource
// memory belongs to the module and needs no release; the bytes are copied.
void TBitmap::LoadFromResourceName(HINSTANCE Instance, const String& Name) {
    HRSRC R = FindResourceA(Instance, Name.c_str(), reinterpret_cast<LPCSTR>(RT_BITMAP));
    HGLOBAL G = R ? LoadResource(Instance, R) : nullptr;
    if (!G) throw EResNotFound("Resource " + Name + " not found");
    LoadFromDib(static_cast<const uint8_t*>(LockResource(G)), SizeofResource(Instance, R));
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int Id) {
    HRSRC R = FindResourceA(Instance, MAKEINTRESOURCEA(Id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    HGLOBAL G = R ? LoadResource(Instance, R) : nullptr;
    if (!G) throw EResNotFound("Resource " + std::to_string(Id) + " not found");
    LoadFromDib(static_cast<const uint8_t*>(LockResource(G)), SizeofResource(Instance, R));
}

void TBitmap::LoadFromStream(TStream& Stream) { LoadFromBytes(ReadAll(Stream)); }

void TBitmap::SaveToStream(TStream& Stream) const {
    if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TBitmap::Draw(TCanvas* Canvas, const TRect& R) {
    if (FData.empty() || !Canvas || !Canvas->GetHandle()) return;
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining them, which
    // would spoil colours. The former mode is restored, as the device context is not the bitmap's
    // own.
    int OldMode = SetStretchBltMode(Canvas->GetHandle(), COLORONCOLOR);
    // Draws straight from the file bytes, so painting does not create the cached handle.
    StretchDIBits(Canvas->GetHandle(), R.Left, R.Top, R.Width(), R.Height(), 0, 0, GetWidth(), GetHeight(),
                  Bits(), static_cast<const BITMAPINFO*>(BitsInfo()), DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(Canvas->GetHandle(), OldMode);
}

HBITMAP TBitmap::GetHandle() {
    if (!FHandle && !FData.empty()) {
        HDC DC = GetDC(nullptr);
        // The screen DC makes the bitmap match the display's format. The handle stays owned by
        // this object and is deleted when the content changes.
        FHandle = CreateDIBitmap(DC, static_cast<const BITMAPINFOHEADER*>(BitsInfo()), CBM_INIT, Bits(),
                                 static_cast<const BITMAPINFO*>(BitsInfo()), DIB_RGB_COLORS);
        ReleaseDC(nullptr, DC);
    }
    return FHandle;
}

// ---------------------------------------------------------------------------
namespace {

// The directory at the head of an .ICO file and its 16-byte entries.
const size_t IconDirSize = 6, IconEntrySize = 16;

// Little-endian reads without a range check: the caller must know that the bytes are there. In
// Word32 the top byte is widened first, so that the shift does not run into a sign bit.
uint16_t Word16(const std::vector<uint8_t>& D, size_t At) { return uint16_t(D[At] | D[At + 1] << 8); }
uint32_t Word32(const std::vector<uint8_t>& D, size_t At) {
    return D[At] | D[At + 1] << 8 | D[At + 2] << 16 | uint32_t(D[At + 3]) << 24;
}

}  // namespace

TIcon::~TIcon() { FreeHandle(); }

void TIcon::FreeHandle() {
    if (FHandle) DestroyIcon(FHandle);
    FHandle = nullptr;
}

void TIcon::Assign(TPersistent* Source) {
    if (auto* I = dynamic_cast<TIcon*>(Source)) {
        if (I == this) return;
        FreeHandle();
        FData = I->FData;
        Changed();
        return;
    }
    if (Source == nullptr) {
        Clear();
        return;
    }
    TPersistent::Assign(Source);
}

void TIcon::Clear() {
    FreeHandle();
    if (FData.empty()) return;
    FData.clear();
    Changed();
}

void TIcon::LoadFromBytes(const std::vector<uint8_t>& Ico) {
    const auto Invalid = [] { throw EInvalidGraphic("Icon image is not valid"); };
    // The directory starts with a zero word and then the type, 1 for icons; cursor files carry 2
    // and are refused.
    if (Ico.size() < IconDirSize || Word16(Ico, 0) != 0 || Word16(Ico, 2) != 1) Invalid();
    const size_t Count = Word16(Ico, 4);
    if (Count == 0 || IconDirSize + Count * IconEntrySize > Ico.size()) Invalid();
    for (size_t I = 0; I < Count; ++I) {
        const size_t Entry = IconDirSize + I * IconEntrySize;
        // Held in 64 bits so that Offset + Size cannot wrap round and slip past the check below.
        // Every image must lie behind the directory, which for one entry ends at 6 + 16 = 22.
        const uint64_t Size = Word32(Ico, Entry + 8), Offset = Word32(Ico, Entry + 12);
        if (Size == 0 || Offset < IconDirSize + Count * IconEntrySize || Offset + Size > Ico.size()) Invalid();
    }
    // All entries have passed by now, so a bad file leaves the former icon untouched.
    FreeHandle();
    FData = Ico;
    Changed();
}

// A width or height of 0 in the directory stands for 256.
int TIcon::GetWidth() const { return FData.empty() ? 0 : (FData[IconDirSize] ? FData[IconDirSize] : 256); }
int TIcon::GetHeight() const { return FData.empty() ? 0 : (FData[IconDirSize + 1] ? FData[IconDirSize + 1] : 256); }

void TIcon::LoadFromStream(TStream& Stream) { LoadFromBytes(ReadAll(Stream)); }

void TIcon::SaveToStream(TStream& Stream) const {
    if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

HICON TIcon::GetHandle() {
    if (!FHandle && !FData.empty()) {
        // Uses the first image of the file, whatever others it holds; GetWidth and GetHeight read
        // the same entry. The offsets need no further check, as LoadFromBytes has tested them.
        const uint32_t Size = Word32(FData, IconDirSize + 8), Offset = Word32(FData, IconDirSize + 12);
        FHandle = CreateIconFromResourceEx(FData.data() + Offset, Size, TRUE, 0x00030000, GetWidth(), GetHeight(),
                                           LR_DEFAULTCOLOR);
    }
    return FHandle;
}

void TIcon::Draw(TCanvas* Canvas, const TRect& R) {
    if (FData.empty() || !Canvas || !Canvas->GetHandle()) return;
    // If Windows cannot make an icon from the image, the handle stays null and nothing is drawn.
    if (HICON H = GetHandle()) DrawIconEx(Canvas->GetHandle(), R.Left, R.Top, H, R.Width(), R.Height(), 0, nullptr, DI_NORMAL);
}

// The property is the plain .ICO file with no size in front, unlike the bitmap's. It is written
// only when there is an icon, and empty data read back clears it.
void TIcon::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& S) {
            std::vector<uint8_t> D = ReadAll(S);
            if (D.empty()) Clear();
            else LoadFromBytes(D);
        },
        [this](TStream& S) { SaveToStream(S); }, !Empty());
}

// ---------------------------------------------------------------------------
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Takes over the graphic and destroys the previous one, so pointers got earlier from GetBitmap or
// GetIcon are no longer valid. The hook makes later edits of the graphic itself count as changes
// of the picture.
void TPicture::Adopt(std::unique_ptr<TGraphic> G) {
    FGraphic = std::move(G);
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        Clear();
        return;
    }
    if (auto* P = dynamic_cast<TPicture*>(Source)) {
        if (P == this) return;
        SetGraphic(P->GetGraphic());
        return;
    }
    if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(G);
        return;
    }
    TPersistent::Assign(Source);
}

// Stores a copy; the caller keeps G. Anything but an icon is copied into a bitmap.
void TPicture::SetGraphic(TGraphic* G) {
    if (!G) {
        Clear();
        return;
    }
    std::unique_ptr<TGraphic> Copy;
    if (dynamic_cast<TIcon*>(G)) Copy = std::make_unique<TIcon>();
    else Copy = std::make_unique<TBitmap>();
    // Filled before Adopt hooks OnChange, so the picture reports one change and not two. G is also
    // still alive here if it is this picture's own graphic, which Adopt then replaces.
    Copy->Assign(G);
    Adopt(std::move(Copy));
}

// Never returns null: if the picture is empty or holds an icon, that content is replaced by a new
// empty bitmap and a change is reported. Code that only wants to look should test the type of
// GetGraphic first. GetIcon does the same the other way round.
TBitmap* TPicture::GetBitmap() {
    if (!dynamic_cast<TBitmap*>(FGraphic.get())) Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::GetIcon() {
    if (!dynamic_cast<TIcon*>(FGraphic.get())) Adopt(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::Clear() {
    if (!FGraphic) return;
    FGraphic.reset();
    Changed();
}

// Reads bitmap files only. Loading into a separate object keeps the present picture if the file is
// bad.
void TPicture::LoadFromFile(const String& FileName) {
    auto B = std::make_unique<TBitmap>();
    B->LoadFromFile(FileName);
    Adopt(std::move(B));
}

void TPicture::SaveToFile(const String& FileName) const {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

// The data is a length byte, the class name and then the graphic's own bytes: an icon starts with
// 5 and "TIcon", a bitmap with 7 and "TBitmap". Each graphic is loaded completely before Adopt, so
// an exception leaves the old picture.
void TPicture::ReadData(const std::vector<uint8_t>& Data) {
    if (Data.empty()) {
        Clear();
        return;
    }
    size_t NameLen = Data[0];
    if (1 + NameLen > Data.size()) throw EReadError("Invalid picture data");
    String ClassName(reinterpret_cast<const char*>(Data.data() + 1), NameLen);
    std::vector<uint8_t> Rest(Data.begin() + 1 + NameLen, Data.end());
    if (lstrcmpiA(ClassName.c_str(), "TIcon") == 0) {
        // The icon's own data: the .ICO file.
        auto I = std::make_unique<TIcon>();
        if (!Rest.empty()) I->LoadFromBytes(Rest);
        Adopt(std::move(I));
        return;
    }
    if (lstrcmpiA(ClassName.c_str(), "TBitmap") != 0)
        throw EInvalidGraphic("Unknown picture class " + ClassName);
    auto B = std::make_unique<TBitmap>();
    if (!Rest.empty()) {
        // The bitmap's own data: its size as four bytes, then the .BMP file;
        // data written without the size starts with the file at once.
        if (Rest.size() >= 6 && !(Rest[0] == 'B' && Rest[1] == 'M')) {
            uint32_t Size = Rest[0] | Rest[1] << 8 | Rest[2] << 16 | uint32_t(Rest[3]) << 24;
            // The size must fit in what follows its own four bytes. Bytes beyond it are dropped:
            // with a size of 60 and 70 bytes behind it, the last 10 are ignored.
            if (Size > Rest.size() - 4) throw EReadError("Invalid picture data");
            Rest = std::vector<uint8_t>(Rest.begin() + 4, Rest.begin() + 4 + Size);
        }
        if (!Rest.empty()) B->LoadFromBytes(Rest);
    }
    Adopt(std::move(B));
}

std::vector<uint8_t> TPicture::WriteData() const {
    std::vector<uint8_t> Out;
    if (!FGraphic) return Out;
    if (auto* I = dynamic_cast<TIcon*>(FGraphic.get())) {
        const String Name = "TIcon";
        Out.push_back(static_cast<uint8_t>(Name.size()));
        Out.insert(Out.end(), Name.begin(), Name.end());
        Out.insert(Out.end(), I->Bytes().begin(), I->Bytes().end());
        return Out;
    }
    const String Name = "TBitmap";
    Out.push_back(static_cast<uint8_t>(Name.size()));
    Out.insert(Out.end(), Name.begin(), Name.end());
    auto* B = static_cast<TBitmap*>(FGraphic.get());
    uint32_t Size = static_cast<uint32_t>(B->Bytes().size());
    // Lowest byte first, as ReadData puts it together: 1078 is written as 36 04 00 00 in hex.
    for (int I = 0; I < 4; ++I) Out.push_back(static_cast<uint8_t>(Size >> (8 * I)));
    Out.insert(Out.end(), B->Bytes().begin(), B->Bytes().end());
    return Out;
}

void TBitmap::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& S) {
            std::vector<uint8_t> D = ReadAll(S);
            // Accepts data with or without the leading size, telling them apart by the "BM" that
            // opens a bitmap file. A size of 0 leaves no bytes, and the bitmap is cleared.
            if (D.size() >= 4 && !(D[0] == 'B' && D[1] == 'M')) {
                uint32_t Size = D[0] | D[1] << 8 | D[2] << 16 | uint32_t(D[3]) << 24;
                if (Size > D.size() - 4) throw EReadError("Invalid bitmap data");
                D = std::vector<uint8_t>(D.begin() + 4, D.begin() + 4 + Size);
            }
            if (D.empty()) Clear();
            else LoadFromBytes(D);
        },
        [this](TStream& S) {
            uint32_t Size = static_cast<uint32_t>(FData.size());
            // Written straight from memory, which on Windows gives the little-endian order that
            // the reader above expects.
            S.WriteBuffer(&Size, 4);
            if (Size) S.WriteBuffer(FData.data(), static_cast<int32_t>(Size));
        },
        !Empty());
}

void TPicture::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream& S) { ReadData(ReadAll(S)); },
        [this](TStream& S) {
            std::vector<uint8_t> D = WriteData();
            if (!D.empty()) S.WriteBuffer(D.data(), static_cast<int32_t>(D.size()));
        },
        !Empty());
}

// ---------------------------------------------------------------------------
bool IdentToColorValue(const String& Ident, int64_t& Value) {
    TColor C;
    if (!IdentToColor(Ident, C)) return false;
    Value = C;
    return true;
}

// Matches without regard to case, and leaves Value unset for an unknown name.
bool IdentToCharset(const String& Ident, int64_t& Value) {
    static const struct {
        const char* N;
        int V;
    } Table[] = {{"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
                 {"MAC_CHARSET", 77},         {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
                 {"JOHAB_CHARSET", 130},      {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
                 {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
                 {"HEBREW_CHARSET", 177},     {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
                 {"RUSSIAN_CHARSET", 204},    {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
                 {"OEM_CHARSET", 255}};
    for (auto& E : Table)
        if (lstrcmpiA(E.N, Ident.c_str()) == 0) {
            Value = E.V;
            return true;
        }
    return false;
}

KIT_REGISTER_CLASS(TFont) {
    R.Prop("Charset", &TFont::GetCharset, &TFont::SetCharset, 1).Idents(IdentToCharset);
    R.Prop("Color", &TFont::GetColor, &TFont::SetColor, clWindowText).Idents(IdentToColorValue);
    R.Prop("Height", &TFont::GetHeight, &TFont::SetHeight, 0).NoDefault();
    R.Prop("Name", &TFont::GetName, &TFont::SetName, String());
    R.Prop("Pitch", &TFont::GetPitch, &TFont::SetPitch, fpDefault);
    // Size is Height in other units, so it is never stored; writing both could let rounding in one
    // disturb the other.
    R.Prop("Size", &TFont::GetSize, &TFont::SetSize, 0).StoredIf([](TFont*) { return false; });
    R.Prop("Style", &TFont::GetStyle, &TFont::SetStyle, TFontStyles{});
}

KIT_REGISTER_CLASS(TBrush) {
    R.Prop("Color", &TBrush::GetColor, &TBrush::SetColor, clWhite).Idents(IdentToColorValue);
    R.Prop("Style", &TBrush::GetStyle, &TBrush::SetStyle, bsSolid);
}

KIT_REGISTER_CLASS(TPen) {
    R.Prop("Color", &TPen::GetColor, &TPen::SetColor, clBlack).Idents(IdentToColorValue);
    R.Prop("Mode", &TPen::GetMode, &TPen::SetMode, pmCopy);
    R.Prop("Style", &TPen::GetStyle, &TPen::SetStyle, psSolid);
    R.Prop("Width", &TPen::GetWidth, &TPen::SetWidth, 1);
}

KIT_REGISTER_CLASS(TCanvas) {}
KIT_REGISTER_CLASS(TGraphic) {}
// No properties are listed for bitmaps, icons and pictures, because their content travels as
// binary data through DefineProperties.
KIT_REGISTER_CLASS(TBitmap) {}
KIT_REGISTER_CLASS(TIcon) {}
KIT_REGISTER_CLASS(TPicture) {}
