/*
 * Paints a panel as a two-colour gradient and tracks which backdrop is the current one. Paint
 * turns the direction into a from/to pair, an axis and a mirror flag, and PaintGradient draws the
 * bands. The property setters store a value and repaint at once. The shared pointer
 * CurrentBackdrop follows the Tag: SetTag moves it and the destructor clears it, so a Tag changed
 * by another route would leave the pointer out of step.
 */
#include "cmp_TBackDrop.h"

#include <windows.h>

TBackdrop* CurrentBackdrop = nullptr;

KIT_REGISTER_CLASS(TBackdrop) {
    // The backdrop paints only its gradient: no caption, colour, font or
    // bevel of the panel, and none of its events, are published.
    R.Unpublish({"Alignment", "BevelInner", "BevelOuter", "BevelWidth", "Color", "Font", "ParentColor", "ParentFont",
                 "OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyUp", "OnKeyPress"});
    R.Prop("Direction", &TBackdrop::GetDirection, &TBackdrop::SetDirection, bdUp);
    R.Prop("StartColor", &TBackdrop::GetStartColor, &TBackdrop::SetStartColor, clBlue).Idents(IdentToColorValue);
    R.Prop("EndColor", &TBackdrop::GetEndColor, &TBackdrop::SetEndColor, clBlack).Idents(IdentToColorValue);
    R.Prop("Tag", &TBackdrop::GetTag, &TBackdrop::SetTag, 0);
    R.Prop("Align", &TBackdrop::GetAlign, &TBackdrop::SetAlign, alClient);
}

TBackdrop::TBackdrop(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetAlign(alClient);
    // At design time a new backdrop takes the mark by itself if no other holds it; a later one
    // finds CurrentBackdrop set and keeps its Tag.
    if (IsDesigning() && !CurrentBackdrop) SetTag(-1);
}

TBackdrop::~TBackdrop() {
    if (CurrentBackdrop == this) CurrentBackdrop = nullptr;
}

void TBackdrop::Assign(TPersistent* Source) {
    if (auto* Other = dynamic_cast<TBackdrop*>(Source)) {
        // The fields are written directly so that a single Invalidate covers all three. The Tag
        // stays out of the copy, since setting -1 here would take the mark away from Source.
        FDirection = Other->FDirection;
        FEndColor = Other->FEndColor;
        FStartColor = Other->FStartColor;
        SetAlign(Other->GetAlign());
        Invalidate();
        return;
    }
    inherited::Assign(Source);
}

void TBackdrop::SetDirection(TDirection Value) {
    if (Value == FDirection) return;
    FDirection = Value;
    Repaint();
}

void TBackdrop::SetStartColor(TColor Value) {
    if (Value == FStartColor) return;
    FStartColor = Value;
    Repaint();
}

void TBackdrop::SetEndColor(TColor Value) {
    if (Value == FEndColor) return;
    FEndColor = Value;
    Repaint();
}

void TBackdrop::SetTag(int Value) {
    if (Value == GetTag()) return;
    TComponent::SetTag(Value);
    if (Value == -1) {
        // The previous holder's SetTag(0) runs the branch below and sets CurrentBackdrop to
        // nullptr, so the new holder has to be stored after this call.
        if (CurrentBackdrop && CurrentBackdrop != this) CurrentBackdrop->SetTag(0);
        CurrentBackdrop = this;
    } else if (CurrentBackdrop == this) {
        CurrentBackdrop = nullptr;
    }
}

void TBackdrop::Paint() {
    const TColor S = FStartColor, E = FEndColor;
    switch (FDirection) {
        case bdUp: PaintGradient(S, E, false, false); break;
        case bdDown: PaintGradient(E, S, false, false); break;
        case bdLeft: PaintGradient(S, E, true, false); break;
        case bdRight: PaintGradient(E, S, true, false); break;
        case bdHorzIn: PaintGradient(E, S, false, true); break;
        case bdHorzOut: PaintGradient(S, E, false, true); break;
        case bdVertIn: PaintGradient(S, E, true, true); break;
        case bdVertOut: PaintGradient(E, S, true, true); break;
    }
}

void TBackdrop::PaintGradient(TColor From, TColor To, bool AlongX, bool Mirrored) {
    TCanvas* C = GetCanvas();
    if (!C || !C->GetHandle()) return;
    // System colours are resolved to RGB before the bytes are split; red is the lowest byte.
    const uint32_t F = static_cast<uint32_t>(ColorToRGB(From));
    const uint32_t T = static_cast<uint32_t>(ColorToRGB(To));
    const int FR = F & 0xFF, FG = (F >> 8) & 0xFF, FB = (F >> 16) & 0xFF;
    const int DR = int(T & 0xFF) - FR, DG = int((T >> 8) & 0xFF) - FG, DB = int((T >> 16) & 0xFF) - FB;

    C->GetPen()->SetStyle(psSolid);
    C->GetPen()->SetMode(pmCopy);
    C->GetBrush()->SetStyle(bsSolid);
    const int N = Mirrored ? 127 : 255;
    const int Size = AlongX ? GetWidth() : GetHeight();
    const int Across = AlongX ? GetHeight() : GetWidth();
    auto Band = [&](int From, int To) {
        if (AlongX)
            C->FillRect(Rect(From, 0, To, Across));
        else
            C->FillRect(Rect(0, From, Across, To));
    };
    for (int n = 0; n <= N; ++n) {
        // At n = N MulDiv returns the whole difference, so the last band has exactly the To
        // colour. From blue 255 to 0, DB is -255 and B falls from 255 at n = 0 to 0 at n = 255.
        const int R = FR + MulDiv(n, DR, N), G = FG + MulDiv(n, DG, N), B = FB + MulDiv(n, DB, N);
        C->GetBrush()->SetColor(static_cast<TColor>(R | (G << 8) | (B << 16)));
        // A band ends where the next begins, so rounding leaves no gaps: with Size 400 the first
        // bands are 0 to 2, 2 to 3 and 3 to 5, and the last ends at 400. Mirrored, n stops at 127
        // and the second Band fills the other half from the far edge.
        Band(MulDiv(n, Size, 256), MulDiv(n + 1, Size, 256));
        if (Mirrored) Band(MulDiv(255 - n, Size, 256), MulDiv(256 - n, Size, 256));
    }
}
