/*
 * Maps a button kind to its caption and modal result through two tables, and applies both when the
 * kind changes. SetKind replaces a caption only while it is empty or still the old kind's text.
 * The registration at the end publishes the button's properties by name.
 */
#include "Buttons.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {}
TBitBtn::~TBitBtn() = default;

String TBitBtn::KindCaption(TBitBtnKind Kind) {
    // Indexed by the enum value, so this table and the one in KindModalResult must keep the order
    // of TBitBtnKind.
    static const char* const Captions[] = {"",       "OK",     "Cancel", "&Help",   "&Yes",  "&No",
                                           "&Close", "Abort",  "&Retry", "&Ignore", "&All"};
    return Captions[Kind];
}

TModalResult TBitBtn::KindModalResult(TBitBtnKind Kind) {
    static const TModalResult Results[] = {mrNone, mrOk,   mrCancel, mrNone,   mrYes, mrNo,
                                           mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    return Results[Kind];
}

void TBitBtn::SetKind(TBitBtnKind V) {
    if (V == FKind) return;
    // A caption that only came from the previous kind follows the new one.
    if (GetCaption().empty() || GetCaption() == KindCaption(FKind)) SetCaption(KindCaption(V));
    FKind = V;
    // Changing to bkCustom leaves the default, cancel and modal result settings of the previous
    // kind in place.
    if (V != bkCustom) {
        SetDefault(V == bkOK || V == bkYes);
        SetCancel(V == bkCancel || V == bkNo);
        SetModalResult(KindModalResult(V));
    }
}

KIT_REGISTER_CLASS(TBitBtn) {
    R.Prop("Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph);
    R.Prop("Kind", &TBitBtn::GetKind, &TBitBtn::SetKind, bkCustom);
    R.Prop("Layout", &TBitBtn::GetLayout, &TBitBtn::SetLayout, blGlyphLeft);
    R.Prop("Margin", &TBitBtn::GetMargin, &TBitBtn::SetMargin, -1);
    R.Prop("NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs, 1);
    R.Prop("Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing, 4);
}
