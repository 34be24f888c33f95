// Standard controls: labels, buttons, edits, group boxes and list boxes.
#pragma once
#include "Controls.h"

KIT_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
KIT_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)

// A text drawn on its parent. So that the text can be read from outside
// the program (WM_GETTEXT, as tests and assistive tools read windows), each
// label also keeps a zero-size static window in its parent's window that
// holds its caption and follows its visibility and enabled state; it is
// never drawn and never takes the mouse or the keyboard.
class TCustomLabel : public TGraphicControl {
    KIT_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool V);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout V);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool V);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool V);
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* V) { FFocusControl = V; }

    void Paint() override;
    void SetParent(TWinControl* AParent) override;
    // The handle of the text window (nullptr while the parent has none).
    HWND GetTextHandle() const { return FTextWnd; }

protected:
    void AdjustSize() override;
    void TextChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void BoundsChanged() override;
    void ParentHandleCreated() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DestroyTextWnd();
    void SyncTextWnd();
    unsigned DrawFlags() const;
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FTransparent = false;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
    HWND FTextWnd = nullptr;
    bool FSizing = false;
};

class TLabel : public TCustomLabel {
    KIT_CLASS(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// ---------------------------------------------------------------------------
// A push button. Default: Enter on its form clicks it; Cancel: Esc does. A
// click sets the form's ModalResult to the button's own when that is not
// mrNone (which ends a modal form).
class TButtonControl : public TWinControl {
    KIT_CLASS(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool V);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool V) { FCancel = V; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult V) { FModalResult = V; }
    // What a user's click does.
    void Click() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CNCommand(unsigned Code) override;
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

class TButton : public TButtonControl {
    KIT_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* AOwner);
};

// ---------------------------------------------------------------------------
// A one-line edit. OnChange fires on every change of the text, also one made
// by code.
class TCustomEdit : public TWinControl {
    KIT_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int V);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    char GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char V);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase V) { FCharCase = V; }
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool V) { FAutoSelect = V; }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V) { FBorderStyle = V; }
    void SelectAll();
    void Clear() { SetText(String()); }

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void InitializeWnd() override;
    void CNCommand(unsigned Code) override;
    void TextChanged() override;
    void WndProc(TMessage& Message) override;
    virtual void Change();

private:
    int FMaxLength = 0;
    bool FReadOnly = false;
    char FPasswordChar = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FSettingText = false;
};

class TEdit : public TCustomEdit {
    KIT_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ---------------------------------------------------------------------------
class TCustomGroupBox : public TWinControl {
    KIT_CLASS(TCustomGroupBox, TWinControl)
public:
    explicit TCustomGroupBox(TComponent* AOwner);

protected:
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(TRect& R) const override;
    void WndProc(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
    KIT_CLASS(TGroupBox, TCustomGroupBox)
public:
    explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// ---------------------------------------------------------------------------
// A list of texts to choose one from. OnClick fires when the user selects
// an item (not when ItemIndex is set by code).
class TCustomListBox : public TWinControl {
    KIT_CLASS(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;
    TStrings* GetItems() const { return FItems; }
    void SetItems(TStrings* V) { FItems->Assign(V); }
    int GetItemIndex() const;
    void SetItemIndex(int V);
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool V);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V) { FBorderStyle = V; }
    void Clear() { FItems->Clear(); }
    int GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int V) { FItemHeight = V; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void InitializeWnd() override;
    void CNCommand(unsigned Code) override;
    void Loaded() override;

private:
    void ItemsChanged();
    TStringList* FItems;
    int FItemIndex = -1;
    bool FSorted = false;
    TBorderStyle FBorderStyle = bsSingle;
    int FItemHeight = 13;
};

class TListBox : public TCustomListBox {
    KIT_CLASS(TListBox, TCustomListBox)
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
