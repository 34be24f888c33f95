// Forms, the application object and the screen.
#pragma once
#include "Controls.h"

#ifdef MessageBox
#undef MessageBox
#endif

KIT_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon>;
KIT_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
         poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
KIT_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
KIT_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
KIT_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;

class TButtonControl;

// A top-level window (or, when its window parameters make it a child
// window of another form, a page inside that form). A form class other than
// TForm itself reads its stored form, the RCDATA resource named after the
// class, right after construction; OnCreate follows.
class TCustomForm : public TCustomControl {
    KIT_CLASS(TCustomForm, TCustomControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons V);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition V) { FPosition = V; }
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState V);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle V) { FFormStyle = V; }
    bool GetScaled() const { return FScaled; }
    void SetScaled(bool V) { FScaled = V; }
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int V) { FPixelsPerInch = V; }
    bool GetOldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool V) { FOldCreateOrder = V; }
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool V) { FKeyPreview = V; }
    int GetTextHeight() const { return FTextHeight; }
    void SetTextHeight(int V) { FTextHeight = V; }

    TRect GetClientRect() const override;
    void SetClientWidth(int V) override;
    void SetClientHeight(int V) override;

    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* V);
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(TWinControl* Current, bool Forward);
    // Focus to the active control, or else the first one in tab order.
    void FocusControlOnShow();

    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult V) { FModalResult = V; }
    bool IsModal() const { return FModal; }
    bool Active() const;

    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form modally: the other windows of the program are disabled
    // until the form's ModalResult is set (a button's ModalResult, Close) or
    // the application is asked to terminate (then mrCancel).
    virtual int ShowModal();
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the messages being handled are done.
    void Release();
    void BringToFront() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnResize;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void WndProc(TMessage& Message) override;

    // Keys that act on the whole form: Tab, Enter (default button), Esc
    // (cancel button). Target is the window the key was meant for (the
    // window with the focus when none). True when the key was used.
    bool DialogKey(unsigned Key, bool Shift, HWND Target = nullptr);
    // A mnemonic, Key being the character typed (with Alt, or without it
    // where the focus takes no characters), on this form's window: the
    // front page inside it included. A button whose caption underlines the
    // key is clicked (and focused); a label's underlined letter focuses its
    // FocusControl, or else the next control after it that Tab stops at; a
    // group box's, the first such control inside it. Disabled and hidden
    // controls take no part. When the key reaches several controls, each
    // press moves the focus on to the next of them in tab order, and nothing
    // is clicked. Target is the window the key was meant for (the window
    // with the focus when none). True when the key was used.
    bool DialogChar(char Key, HWND Target = nullptr);
    // The default (or cancel) button of the form that can be clicked, or
    // else one of the front form living inside it (a page), or nullptr.
    TButtonControl* FindDefaultButton(bool CancelButton);

    // The form whose window holds W (the nearest one), or nullptr.
    static TCustomForm* FormOfWindow(HWND W);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void VisibleChanged() override;
    void Paint() override;
    void Resize() override;
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoClose(TCloseAction& Action);
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    friend class TWinControl;
    void ControlFocused(TWinControl* C);
    void PlaceOnScreen();
    void ApplyWindowState();

    TBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    bool FScaled = true;
    int FPixelsPerInch = 96;
    bool FOldCreateOrder = false;
    bool FKeyPreview = false;
    int FTextHeight = 13;
    int FClientWidth = -1, FClientHeight = -1;   // set before the window exists
    TWinControl* FActiveControl = nullptr;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FShowing = false;
    bool FPlaced = false;
};

class TForm : public TCustomForm {
    KIT_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

using TFormClass = TClass;

// ---------------------------------------------------------------------------
class TApplication : public TComponent {
    KIT_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // COM for this (the user-interface) thread and the common controls.
    void Initialize();
    String GetTitle() const { return FTitle; }
    void SetTitle(const String& V) { FTitle = V; }
    String GetExeName() const;
    TCustomForm* GetMainForm() const { return FMainForm; }
    HWND GetHandle() const { return nullptr; }

    // Makes a form owned by the application; the first one becomes the main
    // form. Reference is set before the form reads its stored form. An
    // exception raised while the form is made is shown, and the form is
    // freed; without a main form Run ends at once.
    template <class T>
    void CreateForm(T*& Reference) {
        T* Form = new T(this);
        Reference = Form;
        FinishCreateForm(Form, [&Reference] { Reference = nullptr; });
    }

    // Shows the main form and handles messages until Terminate; then frees
    // the forms.
    void Run();
    // Asks the message loop to end (deferred: pending messages are handled
    // first).
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    // Handles every message waiting, then returns.
    void ProcessMessages();
    // Handles one message, waiting for one when there is none.
    void HandleMessage();

    // The exception being handled goes to OnException, or is shown. The
    // silent abort never reaches either.
    void HandleException(TObject* Sender);
    void ShowException(Exception& E);
    TExceptionEvent OnException;
    // When set, ShowException also writes the message to the standard error
    // stream (WriteToStdErr), before the box: for a run that a script starts,
    // which may have no display on which to see the box.
    void SetEchoErrors(bool V) { FEchoErrors = V; }
    bool GetEchoErrors() const { return FEchoErrors; }

    int MessageBox(const String& Text, const String& Caption, unsigned Flags = 0);
    // The window that a message box should belong to.
    HWND ActiveWindowHandle() const;

private:
    friend class TCustomForm;
    void FinishCreateForm(TCustomForm* Form, const std::function<void()>& ClearReference);
    bool ProcessMessage();
    bool IsKeyMsg(void* Msg);
    String FTitle;
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FRunning = false;
    bool FInitialized = false;
    bool FHandlingException = false;
    bool FEchoErrors = false;
};

class TScreen : public TComponent {
    KIT_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}
    int GetWidth() const;
    int GetHeight() const;
    int GetPixelsPerInch() const;
    TCursor GetCursor() const { return FCursor; }
    // crDefault gives each control its own cursor again; any other cursor
    // shows over all windows of the program (crHourGlass while busy).
    void SetCursor(TCursor V);
    TCustomForm* GetActiveForm() const;
    int GetFormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* GetForm(int Index) const { return FForms.at(Index); }

private:
    friend class TCustomForm;
    TCursor FCursor = crDefault;
    std::vector<TCustomForm*> FForms;
};

extern TApplication* Application;
extern TScreen* Screen;

// The outermost form that Control is on, or nullptr.
TCustomForm* GetParentForm(const TControl* Control);
