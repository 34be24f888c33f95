// The project's main form. Its stored form (the RCDATA resource "TMAINFORM",
// kept in uInstMain.txt) is the install project: every component of the
// project with its settings. The install component takes over once the
// stored form has been read; the two handlers below are all that the project
// adds in code.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "cmp_TBackDrop.h"
#include "cmp_TInstall.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TInstallShellLink.h"
#include "cmp_TPathSpecifier.h"
#include "cmp_TTranslator.h"
#include "cmp_TUninstallEXE.h"
#include "dlgcmp_TBaseDlg.h"
#include "specifiers_Office.h"
#include "specifiers_windows.h"

// The colour every wizard page takes when it is made: clWindow until the
// main form's creation handler sets it.
extern TColor WizardPageColor;

// The address shown in the warning about a missing Novell client: where the
// client software can be downloaded.
extern const char* const NovellClientDownloadAddress;

// The Novell client's library, and the shell-folder library whose absence
// makes the project install its redistributable.
extern const char* const NovellClientLibrary;   // "CALWIN32.DLL"
extern const char* const ShFolderLibrary;       // "SHFOLDER.DLL"

// Whether "SHFOLDER.DLL" can be loaded.
bool IsShFolderLoadable();

// The warning shown when the Novell client is missing: three lines separated
// by carriage returns.
String NovellClientWarning();

class TmainForm : public TForm {
    KIT_CLASS(TmainForm, TForm)
public:
    explicit TmainForm(TComponent* AOwner) : TForm(AOwner) {}

    // The wizard pages' colour, and whether the shell-folder redistributable
    // is installed.
    void FormCreate(TObject* Sender);
    // Without the Novell client: the warning, then the form closes, which
    // ends the program before any install.
    void FormActivate(TObject* Sender);

    // Refuses a stored form that lacks a component which the handlers above
    // use, before the install component takes its road.
    void Loaded() override;

    // The project's components, in the order of the stored form.
    TBackdrop* Backdrop1 = nullptr;
    TLabel* Label1 = nullptr;
    TBackdrop* Backdrop2 = nullptr;
    TpsBDEDLL* psBDEDLL = nullptr;
    TpsCommonFiles* psCommonFiles = nullptr;
    TpsContainerArchiveFile* psContainerArchiveFile = nullptr;
    TpsContainerDestDir* psContainerDestDir = nullptr;
    TpsDesktopMenu* psDesktopMenu = nullptr;
    TpsInstallSource* psInstallSource = nullptr;
    TpsMainInstall* psMainInstall = nullptr;
    TpsProgramFiles* psProgramFiles = nullptr;
    TpsProgramMenu* psProgramMenu = nullptr;
    TpsStartMenu* psStartMenu = nullptr;
    TpsStartupMenu* psStartupMenu = nullptr;
    TpsSystem* psSystem = nullptr;
    TpsMainArchiveFile* psMainArchiveFile = nullptr;
    TpsWindow* psWindow = nullptr;
    TpsPrinters* psPrinters = nullptr;
    TpsRecent* psRecent = nullptr;
    TpsSendTo* psSendTo = nullptr;
    TpsStartup* psStartup = nullptr;
    TpsControlPanel* psControlPanel = nullptr;
    TpsFavorites* psFavorites = nullptr;
    TpsBitBucket* psBitBucket = nullptr;
    TpsCookies* psCookies = nullptr;
    TpsCommonAltStartup* psCommonAltStartup = nullptr;
    TpsCommonStartup* psCommonStartup = nullptr;
    TpsCommonDesktopDirectory* psCommonDesktopDirectory = nullptr;
    TpsCommonFavorites* psCommonFavorites = nullptr;
    TpsCommonPrograms* psCommonPrograms = nullptr;
    TpsCommonStartMenu* psCommonStartMenu = nullptr;
    TpsQuickLaunchMenu* psQuickLaunchMenu = nullptr;
    TpsOfficeUserTemplates* psOfficeUserTemplates = nullptr;
    TpsOfficeWorkgroupTemplates* psOfficeWorkgroupTemplates = nullptr;
    TpsOfficeClipartDirectory* psOfficeClipartDirectory = nullptr;
    TpsOfficeStartupDirectory* psOfficeStartupDirectory = nullptr;
    TpsOfficeToolsDirectory* psOfficeToolsDirectory = nullptr;
    TpsOfficeFavoritesDirectory* psOfficeFavoritesDirectory = nullptr;
    TInstall* Install1 = nullptr;
    TTranslator* MainTranslator = nullptr;
    TInstallDirectory* idMiscellaneous = nullptr;
    TpsFileContainer* psFileContainer = nullptr;
    TUninstallEXE* ifUninstallEXE = nullptr;
    TInstallGroup* Group = nullptr;
    TpsFileContainer* psFileContainer1 = nullptr;
    TInstallDirectory* Directory = nullptr;
    TpsFileContainer* psFileContainer2 = nullptr;
    TInstallFile* InstallFile2 = nullptr;
    TInstallFile* InstallFile3 = nullptr;
    TMainLinkGroup* MainFolder = nullptr;
    TpsObjectLink* psObjectLink = nullptr;
    TInstallMainLink* InstallMainLink = nullptr;
    TInstallMainLink* InstallMainLink1 = nullptr;
    TInstallFile* InstallFile4 = nullptr;
    TInstallFile* InstallFile5 = nullptr;
    TInstallMainLink* InstallMainLink2 = nullptr;
    TInstallFile* InstallFile6 = nullptr;
    TInstallFile* InstallFile7 = nullptr;
    TInstallFile* InstallFile8 = nullptr;
    TInstallFile* IFShFolder_Exe = nullptr;
    TDialogManager* DialogManager = nullptr;
    TDialogManager* DialogManager1 = nullptr;
    TDialogManager* DialogManager2 = nullptr;
    TDialogManager* DialogManager3 = nullptr;
    TDialogManager* DialogManager4 = nullptr;
    TDialogManager* DialogManager5 = nullptr;

private:
    bool FClientChecked = false;   // the Novell check has run
    bool FClientMissing = false;   // ... and found no client
};

// The main form once the program has made it.
extern TmainForm* mainForm;
