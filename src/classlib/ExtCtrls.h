// Panels, bevels, images and radio groups.
#pragma once
#include "StdCtrls.h"

KIT_ENUM(TPanelBevel, bvNone, bvLowered, bvRaised, bvSpace)
KIT_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
KIT_ENUM(TBevelStyle, bsLowered, bsRaised)

// A container with an outer and an inner bevel and a centred caption.
// Descendants may paint something else entirely (override Paint).
class TCustomPanel : public TCustomControl {
    KIT_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TPanelBevel GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel V);
    TPanelBevel GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel V);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int V);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int V);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    bool GetLocked() const { return FLocked; }
    void SetLocked(bool V) { FLocked = V; }

protected:
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(TRect& R) const override;
    void Resize() override;

private:
    void Changed();
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
    bool FLocked = false;
};

class TPanel : public TCustomPanel {
    KIT_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// Draws 3-D edges on its parent: a box, a frame or one line.
class TBevel : public TGraphicControl {
    KIT_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape V);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle V);
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Shows a picture: at the top left, centred, or stretched over the control.
class TImage : public TGraphicControl {
    KIT_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* V) { FPicture->Assign(V); }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool V);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool V);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool V);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool V) { FTransparent = V; }
    void Paint() override;

protected:
    void AdjustSize() override;

private:
    std::unique_ptr<TPicture> FPicture;
    bool FCenter = false;
    bool FStretch = false;
    bool FAutoSize = false;
    bool FTransparent = false;
};

// A group box of radio buttons, one per item. OnClick fires when the
// selection changes, by the user or by code.
class TCustomRadioGroup : public TCustomGroupBox {
    KIT_CLASS(TCustomRadioGroup, TCustomGroupBox)
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;
    TStrings* GetItems() const { return FItems; }
    void SetItems(TStrings* V) { FItems->Assign(V); }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int V);
    int GetColumns() const { return FColumns; }
    void SetColumns(int V);
    // The radio button of an item (nullptr while there is none).
    TWinControl* GetButton(int Index) const;
    void ButtonClicked(int Index);

protected:
    void Loaded() override;
    void BoundsChanged() override;
    void FontChanged() override;
    void EnabledChanged() override;

private:
    void UpdateButtons();
    void ArrangeButtons();
    TStringList* FItems;
    std::vector<TWinControl*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FReading = false;
};

class TRadioGroup : public TCustomRadioGroup {
    KIT_CLASS(TRadioGroup, TCustomRadioGroup)
public:
    explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};
