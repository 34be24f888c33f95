#include "ordlg_Pages.h"

#include "ordlg_BadInstallForm.h"
#include "ordlg_CopyFile.h"
#include "ordlg_GoodInstallForm.h"
#include "ordlg_License.h"
#include "ordlg_Reboot.h"
#include "ordlg_SelectDestination.h"
#include "ordlg_SelectFolder.h"

namespace {
// The page modules register in this order: licence, destination, start-menu
// folder, failed install, copy progress, successful install, restart.
struct TPageModules {
    TPageModules() {
        StartLicenseFormModule();
        StartSelectDestinationFormModule();
        StartSelectFolderFormModule();
        StartBadInstallFormModule();
        StartCopyFileFormModule();
        StartGoodInstallFormModule();
        StartRebootFormModule();
    }
    ~TPageModules() { StopCopyFileFormModule(); }
} PageModules;
}  // namespace

const bool PageModulesStarted = true;
