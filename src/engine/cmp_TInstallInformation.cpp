/*
 * Copies the install component's settings objects and registers their properties, so that a
 * project can store and reload them. Each Assign takes over the fields of a source of its own type
 * and leaves any other source, null included, to the inherited method. Loading goes through the
 * registered properties, and for the password that means through its setter, which has to tell a
 * stored digest from a new password. A new field therefore needs a line in both the Assign and the
 * registration of its class.
 */
#include "cmp_TInstallInformation.h"
#include "TypInfo.h"
#include "cmp_TInstallContainer.h"
#include "routines_crypto.h"

void TInstallInformation::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TInstallInformation*>(Source);
    if (!S) return inherited::Assign(Source);
    CompanyName = S->CompanyName;
    ProductName = S->ProductName;
    Version = S->Version;
}

void TBuildInfo::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TBuildInfo*>(Source);
    if (!S) return inherited::Assign(Source);
    AddUninstallOnCreate = S->AddUninstallOnCreate;
    AppName = S->AppName;
    AppURL = S->AppURL;
    BuildDirectory = S->BuildDirectory;
    CredentialsFile = S->CredentialsFile;
    OCXName = S->OCXName;
    PrivateKeyFile = S->PrivateKeyFile;
    SignCode = S->SignCode;
    URLPath = S->URLPath;
}

// The owner is left out, so the copy keeps judging by its own component whether a form is loading.
void TPasswordInfo::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TPasswordInfo*>(Source);
    if (!S) return inherited::Assign(Source);
    FPassword = S->FPassword;   // already a digest: copied, not hashed again
    FPasswordTries = S->FPasswordTries;
}

// Turns a new password into its digest. Outside loading, or without an owner, even a text that
// looks like a digest is hashed like any other.
void TPasswordInfo::SetPassword(const String& Value) {
    // The stored form holds the digest; hashing it again while the form
    // loads would replace the password by the digest of its digest.
    if (FOwner && FOwner->IsLoading() && IsPasswordDigest(Value)) {
        FPassword = Value;
        return;
    }
    FPassword = PasswordDigest(Value);
}

// Keeps at least one try: 0 and -5 both become 1, while 4 stays 4.
void TPasswordInfo::SetPasswordTries(int32_t Value) { FPasswordTries = Value < 1 ? 1 : Value; }

void TRegistrationInformation::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TRegistrationInformation*>(Source);
    if (!S) return inherited::Assign(Source);
    RegOwner = S->RegOwner;
    RegCompany = S->RegCompany;
}

void TControlPanelExtensionInformation::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TControlPanelExtensionInformation*>(Source);
    if (!S) return inherited::Assign(Source);
    // Copies the reference only, so both objects then point to the same file object, as they do
    // for ReadMe.
    DisplayIcon = S->DisplayIcon;
    HelpLink = S->HelpLink;
    HelpTelephone = S->HelpTelephone;
    ReadMe = S->ReadMe;
    URLInfoAbout = S->URLInfoAbout;
    ProductID = S->ProductID;
    URLUpdateInfo = S->URLUpdateInfo;
    Comments = S->Comments;
    Contact = S->Contact;
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TInstallInformation) {
    R.Prop("CompanyName", &TInstallInformation::CompanyName).NoDefault();
    R.Prop("ProductName", &TInstallInformation::ProductName).NoDefault();
    R.Prop("Version", &TInstallInformation::Version).NoDefault();
}

KIT_REGISTER_CLASS(TBuildInfo) {
    // The default has to agree with the initial value in the class, because a value equal to the
    // default need not be stored.
    R.Prop("AddUninstallOnCreate", &TBuildInfo::AddUninstallOnCreate, true);
    R.Prop("AppName", &TBuildInfo::AppName).NoDefault();
    R.Prop("AppURL", &TBuildInfo::AppURL).NoDefault();
    R.Prop("BuildDirectory", &TBuildInfo::BuildDirectory).NoDefault();
    R.Prop("CredentialsFile", &TBuildInfo::CredentialsFile).NoDefault();
    R.Prop("OCXName", &TBuildInfo::OCXName).NoDefault();
    R.Prop("PrivateKeyFile", &TBuildInfo::PrivateKeyFile).NoDefault();
    R.Prop("SignCode", &TBuildInfo::SignCode).NoDefault();
    R.Prop("URLPath", &TBuildInfo::URLPath).NoDefault();
    // Registered with a getter alone, so the version can be read but not set.
    R.Prop("HnwlVersion", &TBuildInfo::GetHnwlVersion);
}

KIT_REGISTER_CLASS(TPasswordInfo) {
    R.Prop("Password", &TPasswordInfo::GetPassword, &TPasswordInfo::SetPassword).NoDefault();
    // The 3 matches the member's initial value and must change together with it.
    R.Prop("PasswordTries", &TPasswordInfo::GetPasswordTries, &TPasswordInfo::SetPasswordTries, 3);
}

KIT_REGISTER_CLASS(TRegistrationInformation) {
    R.Prop("RegOwner", &TRegistrationInformation::RegOwner);
    R.Prop("RegCompany", &TRegistrationInformation::RegCompany);
}

KIT_REGISTER_CLASS(TControlPanelExtensionInformation) {
    using C = TControlPanelExtensionInformation;
    R.Prop("Comments", &C::Comments).NoDefault();
    R.Prop("Contact", &C::Contact).NoDefault();
    R.Prop("DisplayIcon", &C::DisplayIcon);
    R.Prop("HelpLink", &C::HelpLink).NoDefault();
    R.Prop("HelpTelephone", &C::HelpTelephone).NoDefault();
    R.Prop("ProductID", &C::ProductID).NoDefault();
    R.Prop("ReadMe", &C::ReadMe);
    R.Prop("URLInfoAbout", &C::URLInfoAbout).NoDefault();
    R.Prop("URLUpdateInfo", &C::URLUpdateInfo).NoDefault();
}
