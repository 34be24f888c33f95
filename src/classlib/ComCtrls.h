// Common controls: tab control, progress bar, and a read-only rich-text view.
#pragma once
#include "StdCtrls.h"

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// A row of tabs. OnChanging and OnChange fire when the user changes the tab;
// setting TabIndex by code fires neither.
class TTabControl : public TWinControl {
    KIT_CLASS(TTabControl, TWinControl)
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;
    TStrings* GetTabs() const { return FTabs; }
    void SetTabs(TStrings* V) { FTabs->Assign(V); }
    int GetTabIndex() const;
    void SetTabIndex(int V);

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    void CreateParams(TCreateParams& Params) override;
    void InitializeWnd() override;
    intptr_t CNNotify(void* Header) override;
    void AdjustClientRect(TRect& R) const override;
    void Loaded() override;

private:
    void TabsChanged();
    TStringList* FTabs;
    int FTabIndex = -1;
};

class TProgressBar : public TWinControl {
    KIT_CLASS(TProgressBar, TWinControl)
public:
    explicit TProgressBar(TComponent* AOwner);
    int GetMin() const { return FMin; }
    void SetMin(int V);
    int GetMax() const { return FMax; }
    void SetMax(int V);
    int GetPosition() const;
    void SetPosition(int V);
    int GetStep() const { return FStep; }
    void SetStep(int V);
    void StepIt();
    void StepBy(int Delta) { SetPosition(FPosition + Delta); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void InitializeWnd() override;

private:
    int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
};

// A read-only view of rich text (RTF) over the system RichEdit control.
// LoadFromFile reads an RTF file (EFOpenError when it cannot be read); the
// plain text shown is Text (and WM_GETTEXT from outside).
class TRichEditView : public TWinControl {
    KIT_CLASS(TRichEditView, TWinControl)
public:
    explicit TRichEditView(TComponent* AOwner);
    void LoadFromFile(const String& FileName);
    void LoadFromStream(TStream& Stream);
    void LoadFromString(const String& Rtf);
    // The text as shown, without formatting.
    String GetPlainText();
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V) { FBorderStyle = V; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V) { FWordWrap = V; }
    bool GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(bool V) { FScrollBars = V; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void InitializeWnd() override;
    bool WantsKey(unsigned Key) const override { return false; }

private:
    void StreamIn();
    String FRtf;
    bool FHasRtf = false;
    TBorderStyle FBorderStyle = bsSingle;
    bool FWordWrap = true;
    bool FScrollBars = true;
};
