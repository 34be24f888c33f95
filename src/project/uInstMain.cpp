#include "uInstMain.h"

#include "ColorUtils.h"
#include "Dialogs.h"
#include "uInstallUtils.h"

TColor WizardPageColor = clWindow;
TmainForm* mainForm = nullptr;

// An example address: put the Novell client's real download page here.
const char* const NovellClientDownloadAddress = "http://www.example.com/client";

const char* const NovellClientLibrary = "CALWIN32.DLL";
const char* const ShFolderLibrary = "SHFOLDER.DLL";

// The library is tried anew on each call; nothing is remembered between calls.
bool IsShFolderLoadable() { return IsLibraryLoadable(ShFolderLibrary); }

String NovellClientWarning() {
    // Starting from a String makes each + join text; two bare literals cannot be added in C++. The
    // address comes from the constant above, so changing it there changes the message.
    return String("In order to install Tovak Quillon you need to have Novell Client installed.") + "\r" +
           "The latest client software can be downloaded from:" + "\r" + NovellClientDownloadAddress;
}

void TmainForm::Loaded() {
    inherited::Loaded();
    // The root is told first, before any component of the project: a build
    // or an install from a project that the creation handler cannot finish
    // does not begin.
    if (!IFShFolder_Exe)
        throw EComponentError(
            "The project's stored form has no component IFShFolder_Exe of class TInstallFile, which the main form "
            "uses when it is created");
}

void TmainForm::FormCreate(TObject* Sender) {
    // With more than 8 bits per pixel the pages take a shade 45 percent of the way from the window
    // colour to the button face: a channel going from 255 to 192 becomes 255 - 28 = 227. With
    // fewer colours the plain button face is used, without mixing. Pages coloured before this line
    // runs keep the initial clWindow.
    WizardPageColor = HighColorDisplay ? BlendColors(clWindow, clBtnFace, 45) : clBtnFace;
    // The redistributable is installed, and run after the install, only
    // where the library is missing.
    IFShFolder_Exe->SetInclude(!IsShFolderLoadable());
}

void TmainForm::FormActivate(TObject* Sender) {
    // The form is activated again when the warning box goes away, before the
    // box has returned: from then on every activation only closes the form,
    // so that nothing goes on to install.
    if (FClientChecked) {
        // When the client was found, later activations fall through to the return and do nothing,
        // so switching back to the form is harmless to a running install.
        if (FClientMissing) Close();
        return;
    }
    // The flag is raised before anything else so that an activation arriving while the box is open
    // takes the branch above and cannot show a second warning.
    FClientChecked = true;
    if (IsLibraryLoadable(NovellClientLibrary)) return;
    // This must be set before the box opens. If it were set afterwards, the activation that comes
    // as the box goes away would see no missing client and would not close the form.
    FClientMissing = true;
    MessageDlg(NovellClientWarning(), mtWarning, TMsgDlgButtons{mbOK});
    // This closes the form after the box has returned, even if no further activation came in the
    // meantime.
    Close();
}

// The stored form creates every component in this order. The components of
// the project whose classes the kit does not have yet take their places
// between these, as uInstMain.rc tells.
KIT_REGISTER_CLASS(TmainForm) {
    using F = TmainForm;
    R.Method("FormCreate", &F::FormCreate);
    R.Method("FormActivate", &F::FormActivate);
    R.Field("Backdrop1", &F::Backdrop1);
    R.Field("Label1", &F::Label1);
    R.Field("Backdrop2", &F::Backdrop2);
    R.Field("psBDEDLL", &F::psBDEDLL);
    R.Field("psCommonFiles", &F::psCommonFiles);
    R.Field("psContainerArchiveFile", &F::psContainerArchiveFile);
    R.Field("psContainerDestDir", &F::psContainerDestDir);
    R.Field("psDesktopMenu", &F::psDesktopMenu);
    R.Field("psInstallSource", &F::psInstallSource);
    R.Field("psMainInstall", &F::psMainInstall);
    R.Field("psProgramFiles", &F::psProgramFiles);
    R.Field("psProgramMenu", &F::psProgramMenu);
    R.Field("psStartMenu", &F::psStartMenu);
    R.Field("psStartupMenu", &F::psStartupMenu);
    R.Field("psSystem", &F::psSystem);
    R.Field("psMainArchiveFile", &F::psMainArchiveFile);
    R.Field("psWindow", &F::psWindow);
    R.Field("psPrinters", &F::psPrinters);
    R.Field("psRecent", &F::psRecent);
    R.Field("psSendTo", &F::psSendTo);
    R.Field("psStartup", &F::psStartup);
    R.Field("psControlPanel", &F::psControlPanel);
    R.Field("psFavorites", &F::psFavorites);
    R.Field("psBitBucket", &F::psBitBucket);
    R.Field("psCookies", &F::psCookies);
    R.Field("psCommonAltStartup", &F::psCommonAltStartup);
    R.Field("psCommonStartup", &F::psCommonStartup);
    R.Field("psCommonDesktopDirectory", &F::psCommonDesktopDirectory);
    R.Field("psCommonFavorites", &F::psCommonFavorites);
    R.Field("psCommonPrograms", &F::psCommonPrograms);
    R.Field("psCommonStartMenu", &F::psCommonStartMenu);
    R.Field("psQuickLaunchMenu", &F::psQuickLaunchMenu);
    R.Field("psOfficeUserTemplates", &F::psOfficeUserTemplates);
    R.Field("psOfficeWorkgroupTemplates", &F::psOfficeWorkgroupTemplates);
    R.Field("psOfficeClipartDirectory", &F::psOfficeClipartDirectory);
    R.Field("psOfficeStartupDirectory", &F::psOfficeStartupDirectory);
    R.Field("psOfficeToolsDirectory", &F::psOfficeToolsDirectory);
    R.Field("psOfficeFavoritesDirectory", &F::psOfficeFavoritesDirectory);
    R.Field("Install1", &F::Install1);
    R.Field("MainTranslator", &F::MainTranslator);
    R.Field("idMiscellaneous", &F::idMiscellaneous);
    R.Field("psFileContainer", &F::psFileContainer);
    R.Field("ifUninstallEXE", &F::ifUninstallEXE);
    R.Field("Group", &F::Group);
    R.Field("psFileContainer1", &F::psFileContainer1);
    R.Field("Directory", &F::Directory);
    R.Field("psFileContainer2", &F::psFileContainer2);
    R.Field("InstallFile2", &F::InstallFile2);
    R.Field("InstallFile3", &F::InstallFile3);
    R.Field("MainFolder", &F::MainFolder);
    R.Field("psObjectLink", &F::psObjectLink);
    R.Field("InstallMainLink", &F::InstallMainLink);
    R.Field("InstallMainLink1", &F::InstallMainLink1);
    R.Field("InstallFile4", &F::InstallFile4);
    R.Field("InstallFile5", &F::InstallFile5);
    R.Field("InstallMainLink2", &F::InstallMainLink2);
    R.Field("InstallFile6", &F::InstallFile6);
    R.Field("InstallFile7", &F::InstallFile7);
    R.Field("InstallFile8", &F::InstallFile8);
    // FormCreate uses this component without a null test, so the stored form has to supply it
    // before that handler runs.
    R.Field("IFShFolder_Exe", &F::IFShFolder_Exe);
    R.Field("DialogManager", &F::DialogManager);
    R.Field("DialogManager1", &F::DialogManager1);
    R.Field("DialogManager2", &F::DialogManager2);
    R.Field("DialogManager3", &F::DialogManager3);
    R.Field("DialogManager4", &F::DialogManager4);
    R.Field("DialogManager5", &F::DialogManager5);
}
