// Buttons with a kind (OK, Cancel, Yes ...) and a glyph.
#pragma once
#include "StdCtrls.h"

KIT_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
KIT_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)

// A push button whose Kind gives it a standard caption and modal result:
// bkOK is a default button, bkCancel a cancel button. The glyph bitmap is
// kept with the button (a stored form may hold one); the button shows its
// caption.
class TBitBtn : public TButton {
    KIT_CLASS(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    TBitBtnKind GetKind() const { return FKind; }
    void SetKind(TBitBtnKind V);
    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* V) { FGlyph->Assign(V); }
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int V) { FNumGlyphs = V < 1 ? 1 : V; }
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout V) { FLayout = V; }
    int GetMargin() const { return FMargin; }
    void SetMargin(int V) { FMargin = V; }
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int V) { FSpacing = V; }
    // The caption that a kind gives ("OK", "&Yes" ...); "" for bkCustom.
    static String KindCaption(TBitBtnKind Kind);
    static TModalResult KindModalResult(TBitBtnKind Kind);

private:
    TBitBtnKind FKind = bkCustom;
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
};
