// The wizard window: the modal window of one wizard. Its pages (forms derived
// from TBaseInstallForm) are child windows laid over the whole client area,
// one in front at a time, in ascending Order. Back and Next move between
// the pages, passing over those that ask to be skipped; Next past the last
// page ends the wizard with mrOk, a page's cancel with mrAbort.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"

class TBaseInstallForm;

// Where a window goes on the screen: the middle row, the bottom row, the top
// row; within a row left, centre, right.
KIT_ENUM(THarnwellDialogPosition, hdpCenterLeft, hdpCenter, hdpCenterRight, hdpBottomLeft, hdpBottomCenter,
         hdpBottomRight, hdpTopLeft, hdpTopCenter, hdpTopRight)

// The window's left and top for a window of W x H on a screen of SW x SH
// with caption height CH. The halves of the centred placement are taken in
// single precision and truncated toward zero, or, with RoundHalves, rounded
// to the nearest integer (ties to even). The offsets move the window inwards
// from the edge it is aligned to and shift a centred one right and down.
void CalcDialogPlacement(THarnwellDialogPosition Position, int LeftOffset, int TopOffset, int W, int H, int SW,
                         int SH, int CH, bool RoundHalves, int& Left, int& Top);

// The height of a window caption on this system.
int DialogCaptionHeight();

class TBaseFormContainer : public TForm {
    KIT_CLASS(TBaseFormContainer, TForm)
public:
    // Reads the window's stored form; its OnCreate (FormCreate) follows.
    explicit TBaseFormContainer(TComponent* AOwner);
    ~TBaseFormContainer() override;

    // Creates the pages of CurrentDialogManager from the registered page
    // classes, sorted by Order; answers how many were kept.
    int BuildPages();
    // Shows the page at Index, or the nearest one in the direction that does
    // not ask to be skipped; false when none could be shown.
    bool ShowPage(int Index, bool Backward);
    virtual void NextPage();
    virtual bool PreviousPage();
    bool IsFirstPage();
    bool IsLastPage();
    // Sets Left and Top for the position and offsets on this screen.
    virtual void PlaceForm(THarnwellDialogPosition Position, int LeftOffset, int TopOffset);

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TBaseInstallForm* Pages(int Index) const { return FPages.at(static_cast<size_t>(Index)); }
    int CurrentPageIndex() const;
    bool GetFinished() const { return FFinished; }

    // --- published components and handlers ---
    TPanel* DisplayPanel = nullptr;
    TTabControl* Tabs = nullptr;
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormResize(TObject* Sender);
    void FormShow(TObject* Sender);
    void TabsChange(TObject* Sender);
    void TabsChanging(TObject* Sender, bool& AllowChange);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FSizing = false;
    bool FPagesBuilt = false;
    std::vector<TBaseInstallForm*> FPages;
    bool FFinished = false;
};
