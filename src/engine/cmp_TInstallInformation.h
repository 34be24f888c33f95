// The small persistent objects that the install component owns and the
// project stores through its properties: the product information, the build
// information, the installation password, the registration information and
// the Add/Remove Programs details.
#pragma once
#include <cstdint>
#include "Classes.h"

class TCustomInstallFile;

// The product: its name names the uninstall key, the shortcut folder and the
// argument of the uninstall program.
class TInstallInformation : public TPersistent {
    KIT_CLASS(TInstallInformation, TPersistent)
public:
    TInstallInformation() = default;
    void Assign(TPersistent* Source) override;

    String CompanyName = "My Company";
    String ProductName = "My product";
    String Version = "1.0";
};

// Build settings; all but AddUninstallOnCreate are stored only.
class TBuildInfo : public TPersistent {
    KIT_CLASS(TBuildInfo, TPersistent)
public:
    TBuildInfo() = default;
    void Assign(TPersistent* Source) override;
    // The kit's version.
    String GetHnwlVersion() const { return "5.20.00"; }

    bool AddUninstallOnCreate = true;   // cleared when the uninstall program object goes
    String AppName;
    String AppURL;
    String BuildDirectory = "c:\\build";
    String CredentialsFile;
    String OCXName = "hwsetup";
    String PrivateKeyFile;
    bool SignCode = false;
    String URLPath;
};

// The installation password, kept only in its digest form ("$" and the 40
// upper-case hexadecimal digits of its SHA-1 digest). A stored setting:
// nothing asks for it or compares anything with it.
class TPasswordInfo : public TPersistent {
    KIT_CLASS(TPasswordInfo, TPersistent)
public:
    // Owner: the component whose stored form holds the password; while that
    // component loads, a value already in digest form is the stored digest
    // and is kept as it is.
    explicit TPasswordInfo(TComponent* Owner = nullptr) : FOwner(Owner) {}
    void Assign(TPersistent* Source) override;

    const String& GetPassword() const { return FPassword; }
    // Stores the digest of Value (also of an empty text).
    virtual void SetPassword(const String& Value);
    int32_t GetPasswordTries() const { return FPasswordTries; }
    // A value below 1 is stored as 1.
    virtual void SetPasswordTries(int32_t Value);

private:
    TComponent* FOwner;
    String FPassword;              // never assigned: empty, not the digest of ""
    int32_t FPasswordTries = 3;
};

// The registered owner and company; the install component holds one without
// publishing it, so it stays empty.
class TRegistrationInformation : public TPersistent {
    KIT_CLASS(TRegistrationInformation, TPersistent)
public:
    TRegistrationInformation() = default;
    void Assign(TPersistent* Source) override;
    String RegOwner;
    String RegCompany;
};

// The optional values of the product's Add/Remove Programs entry.
class TControlPanelExtensionInformation : public TPersistent {
    KIT_CLASS(TControlPanelExtensionInformation, TPersistent)
public:
    TControlPanelExtensionInformation() = default;
    void Assign(TPersistent* Source) override;

    TCustomInstallFile* DisplayIcon = nullptr;   // referenced, not owned
    String HelpLink;
    String HelpTelephone;
    TCustomInstallFile* ReadMe = nullptr;        // referenced, not owned
    String URLInfoAbout;
    String ProductID;
    String URLUpdateInfo;
    String Comments;
    String Contact;
};
