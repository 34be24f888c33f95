/*
 * Registers the page shown after a failed install, along with its label field.
 */
#include "ordlg_BadInstallForm.h"

KIT_REGISTER_CLASS(TBadInstallForm) { R.Field("TopLabel", &TBadInstallForm::TopLabel); }

TBIFEntry* BadInstallFormEntry = nullptr;

void StartBadInstallFormModule() { BadInstallFormEntry = RegisterInstallForm(TBadInstallForm::StaticClass(), nullptr, 0); }
