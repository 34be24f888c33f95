// A panel that paints nothing but a two-colour gradient.
#pragma once
#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "TypInfo.h"

// Where the gradient runs (S = StartColor, E = EndColor):
//   bdUp      S at the top, E at the bottom      bdDown    E at the top, S at the bottom
//   bdLeft    S at the left, E at the right      bdRight   E at the left, S at the right
//   bdHorzIn  E at top and bottom, S between     bdHorzOut S at top and bottom, E between
//   bdVertIn  S at left and right, E between     bdVertOut E at left and right, S between
KIT_ENUM(TDirection, bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut)

class TBackdrop : public TCustomPanel {
    KIT_CLASS(TBackdrop, TCustomPanel)
public:
    explicit TBackdrop(TComponent* AOwner);
    ~TBackdrop() override;
    // From another backdrop: direction, colours and alignment.
    void Assign(TPersistent* Source) override;

    TDirection GetDirection() const { return FDirection; }
    void SetDirection(TDirection Value);
    TColor GetStartColor() const { return FStartColor; }
    void SetStartColor(TColor Value);
    TColor GetEndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    // A Tag of -1 makes this the current backdrop (the one before it gets 0).
    int GetTag() const { return TComponent::GetTag(); }
    void SetTag(int Value);

protected:
    void Paint() override;

private:
    // Bands from From to To, stacked along X (else along Y); a mirrored
    // gradient runs from both edges to the middle.
    void PaintGradient(TColor From, TColor To, bool AlongX, bool Mirrored);
    TDirection FDirection = bdUp;
    TColor FEndColor = clBlack;
    TColor FStartColor = clBlue;
};

// The one backdrop whose Tag is -1, or nullptr.
extern TBackdrop* CurrentBackdrop;
