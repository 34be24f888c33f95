// Controls: the visual component base classes over Win32 windows.
//
// TControl is anything placed on a form; TWinControl has a window of its
// own (created on first need, with its children); TGraphicControl is drawn
// by its parent into the parent's window. TCustomControl is a windowed
// control that paints itself on its Canvas.
//
// Every window procedure of this library catches every C++ exception at its
// boundary and hands it to the application's handler (Application->
// HandleException); none unwinds through a Win32 frame.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "TypInfo.h"

struct HWND__; typedef HWND__* HWND;

KIT_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
KIT_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;
KIT_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
KIT_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
KIT_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = TSet<TShiftStateItem>;
KIT_ENUM(TBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
using TFormBorderStyle = TBorderStyle;

// States of a control while it works. csClicked: the next release of the
// left mouse button inside the control clicks it (for a control whose
// parent window is not one of ours, which never hears of its clicks).
KIT_ENUM(TControlStateItem, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
         csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking)
using TControlState = TSet<TControlStateItem>;

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;
bool IdentToCursor(const String& Ident, int64_t& Value);

// Modal results; the numbers of the Windows dialog box answers.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
bool IdentToModalResult(const String& Ident, int64_t& Value);

using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// A window message as the controls see it (the Win32 WPARAM, LPARAM and
// LRESULT: as wide as a pointer).
struct TMessage {
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// What a windowed control asks of the window it gets.
struct TCreateParams {
    String Caption;
    unsigned long Style = 0;
    unsigned long ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    String SysClassName;    // a system window class to base the window on ("BUTTON"), or empty
    String WinClassName;    // our own window class (registered on first use) when SysClassName is empty
    unsigned ClassStyle = 0;
};

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
    KIT_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    void BeforeDestruction() override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    // The area for children and drawing, in the control's own coordinates.
    virtual TRect GetClientRect() const;
    int GetClientWidth() const { return GetClientRect().Width(); }
    int GetClientHeight() const { return GetClientRect().Height(); }
    virtual void SetClientWidth(int V);
    virtual void SetClientHeight(int V);
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign V);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors V) { FAnchors = V; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool V);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent (and the top one shown).
    bool IsShowing() const;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool V);
    String GetText() const;               // Caption / Text
    void SetText(const String& V);
    String GetCaption() const { return GetText(); }
    void SetCaption(const String& V) { SetText(V); }
    String GetHint() const { return FHint; }
    void SetHint(const String& V) { FHint = V; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool V) { FShowHint = V; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor V);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool V);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* V) { FFont->Assign(V); }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool V);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor V) { FCursor = V; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int V) { FHelpContext = V; }
    TControlState GetControlState() const { return FControlState; }
    void SetControlState(TControlState V) { FControlState = V; }

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void BringToFront();
    virtual void SendToBack();
    // Sends a message to the control as if it came from Windows.
    intptr_t Perform(unsigned Msg, uintptr_t WParam, intptr_t LParam);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // The form (the outermost one) that this control is on, or nullptr.
    TCustomForm* GetParentForm() const;

protected:
    void Loaded() override;
    virtual void Click();
    virtual void DblClick();
    // Reactions to the control's own settings.
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void VisibleChanged();
    virtual void EnabledChanged() {}
    virtual void BoundsChanged() {}
    // Called when the parent's window has been made (graphic controls keep
    // helper windows in it).
    virtual void ParentHandleCreated() {}
    // Called by the parent when its font or colour changes.
    void ParentFontChanged();
    void ParentColorChanged();
    // Asks the parent to lay out its aligned children again.
    void RequestAlign();
    // Where on the parent's window this control is (parent client coordinates).
    TRect ParentRect() const { return GetBoundsRect(); }
    // Resizes the control to its contents when it does so.
    virtual void AdjustSize() {}

    friend class TWinControl;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    String FText;
    String FHint;
    bool FShowHint = false;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TCursor FCursor = crDefault;
    int FHelpContext = 0;
    TControlState FControlState;
    bool FFromParent = false;   // a font or colour being copied from the parent
};

class TWinControl : public TControl {
    KIT_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    void BeforeDestruction() override;

    // The window, made on first use (the parent's first).
    HWND GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { GetHandle(); }
    // The object of one of this library's windows, or nullptr.
    static TWinControl* FromHandle(HWND W);

    int GetControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* GetControl(int Index) const { return FControls.at(Index); }
    bool ContainsControl(const TControl* C) const;   // a descendant (or itself)
    void InsertControl(TControl* C);
    void RemoveControl(TControl* C);

    // A window of another kind (not a control of this library) to live in
    // when the control has no Parent.
    HWND GetParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND V);

    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool V);
    int GetTabOrder() const;
    void SetTabOrder(int V);
    // The windowed children that take the keyboard, in tab order, descending
    // into child containers (forms inside this one are not entered).
    void GetTabOrderList(std::vector<TWinControl*>& List);

    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect GetClientRect() const override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void BringToFront() override;
    void SendToBack() override;

    // Lays out the aligned children again.
    void Realign();
    void DisableAlign() { ++FAlignDisabled; }
    void EnableAlign();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // The message handler; the default passes to DefaultHandler.
    virtual void WndProc(TMessage& Message);
    // What Windows would do with the message (the window class's procedure).
    void DefaultHandler(TMessage& Message);

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void CreateHandle();
    // Settings put into a new window (texts, items, states).
    virtual void InitializeWnd() {}
    void DestroyHandle();
    virtual void DestroyWnd();
    // Notifications from Windows about this control (reflected from the parent).
    virtual void CNCommand(unsigned Code) {}
    virtual intptr_t CNNotify(void* Header) { return 0; }
    // Colours of a system control: the brush to paint its background with.
    virtual void* CNCtlColor(void* DC);
    // Adjusts the area in which aligned children are placed.
    virtual void AdjustClientRect(TRect& R) const {}
    virtual void AlignControls(TRect R);
    virtual void PaintWindow(void* DC) {}
    // Graphic children on top of what the window painted.
    void PaintControls(void* DC);
    virtual bool WantsKey(unsigned Key) const { return false; }
    // Called after the window has changed its size (forms fire OnResize).
    virtual void Resize() {}
    void UpdateBoundsFromWindow();

    void TextChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void Loaded() override;

    // The background brush of this control's colour.
    void* BackgroundBrush();
    void UpdateWindowText();
    // Whether the window is one of our own classes (painted by us).
    bool IsOwnClass() const { return FOwnClass; }

    friend class TControl;
    friend struct TWindowGlue;
    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    void* FDefWndProc = nullptr;
    bool FOwnClass = false;
    std::vector<TControl*> FControls;     // children in insertion order (z-order of painting)
    std::vector<TWinControl*> FTabList;   // windowed children in tab order
    bool FTabStop = false;
    int FAlignDisabled = 0;
    bool FAligning = false;
    void* FBrush = nullptr;
    TColor FBrushColor = clNone;
    bool FCreating = false;
};

class TGraphicControl : public TControl {
    KIT_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    // Paints the control on its canvas (the parent's device context, with
    // the origin at the control's top left and clipped to it).
    virtual void Paint() {}

protected:
    friend class TWinControl;
    std::unique_ptr<TCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
    KIT_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* GetCanvas() const { return FCanvas.get(); }

protected:
    // Paints the whole control; the default fills it with its colour.
    virtual void Paint();
    void PaintWindow(void* DC) override;
    void CreateParams(TCreateParams& Params) override;
    std::unique_ptr<TCanvas> FCanvas;
};

// The control under the window, or nullptr.
TWinControl* FindControl(HWND Handle);

// The character that a caption underlines: the one after the first single
// '&' ("&&" shows one '&' and underlines nothing), or 0 when there is none.
char AccelCharOf(const String& Caption);
// Whether Key (either case) is the character that Caption underlines.
bool IsAccelChar(char Key, const String& Caption);

// Hands the exception being handled to the application's handler (the
// silent abort is dropped). Call only inside a catch block.
void HandleCurrentException(TObject* Sender);

// Runs Body and hands any exception to the application's handler: for every
// Win32 callback of this library.
void GuardCallback(TObject* Sender, const std::function<void()>& Body);
