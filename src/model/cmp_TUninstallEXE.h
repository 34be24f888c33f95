// The uninstall program's file object. It is installed like every file; in
// place of an uninstall-log entry for itself it writes the product's entry
// of the Add/Remove Programs list, whose key also holds the uninstall log.
//
// The entry's texts come from the install component's stored settings:
// "Information" (ProductName, Version, CompanyName), "win2KExtendedInformation"
// (Comments, Contact, DisplayIcon, HelpLink, HelpTelephone, ProductID, ReadMe,
// URLInfoAbout, URLUpdateInfo) and, when the install publishes it,
// "RegistrationInformation" (RegCompany, RegOwner).
#pragma once
#include "cmp_TInstallContainer.h"

class TUninstallEXE : public TCustomInstallFile {
    KIT_CLASS(TUninstallEXE, TCustomInstallFile)
public:
    // A net file unless the stored form says otherwise.
    explicit TUninstallEXE(TComponent* AOwner);
    ~TUninstallEXE() override;
    // The install no longer adds an uninstall program of its own accord.
    void BeforeDestruction() override;
    // Writes the Add/Remove Programs values under Key (HKEY_LOCAL_MACHINE);
    // IEUninstallEXE without a current install.
    void WriteUninstallInfo(const String& Key) override;
};
