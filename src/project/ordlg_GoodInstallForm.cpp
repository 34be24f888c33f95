/*
 * Registers the page shown after a successful install, along with its label field.
 */
#include "ordlg_GoodInstallForm.h"

KIT_REGISTER_CLASS(TGoodInstallForm) { R.Field("Label1", &TGoodInstallForm::Label1); }

TBIFEntry* GoodInstallFormEntry = nullptr;

void StartGoodInstallFormModule() { GoodInstallFormEntry = RegisterInstallForm(TGoodInstallForm::StaticClass(), nullptr, 0); }
