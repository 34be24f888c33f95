/*
 * Implements an install file whose registry information is the product's Add/Remove Programs
 * entry. WriteUninstallInfo gathers texts and file references from settings objects of
 * CurrentInstall and writes them under the key it is given. The settings are looked up by property
 * name through type information, so a missing install, setting or property becomes nullptr or an
 * empty text and the optional value is left out. Destruction reaches the install through the same
 * lookup to clear a flag there.
 */
#include "cmp_TUninstallEXE.h"

#include "TypInfo.h"
#include "exceptions_Harnwell.h"
#include "routines_Registry.h"

namespace {

// A persistent setting of the current install, or nullptr when it has none.
TObject* InstallSetting(const char* Name) {
    // GetPropInfo is asked first because an install need not publish every setting; an unknown
    // name gives nullptr here and never reaches GetObjectProp.
    if (!CurrentInstall || !GetPropInfo(CurrentInstall, Name)) return nullptr;
    return GetObjectProp(CurrentInstall, Name);
}

String TextOf(TObject* Setting, const char* Name) {
    // A property of the right name but not of string kind also gives an empty text, which
    // WriteText then skips.
    if (!Setting || !GetPropInfo(Setting, Name) || PropType(Setting, Name) != pkString) return String();
    return GetStrProp(Setting, Name);
}

TCustomInstallFile* FileOf(TObject* Setting, const char* Name) {
    if (!Setting || !GetPropInfo(Setting, Name)) return nullptr;
    // The cast turns an object of another class into nullptr, which WriteFile skips.
    return dynamic_cast<TCustomInstallFile*>(GetObjectProp(Setting, Name));
}

}  // namespace

TUninstallEXE::TUninstallEXE(TComponent* AOwner) : TCustomInstallFile(AOwner) {
    // Matches the true passed for Net in the registration below; change both together.
    FNet = true;
}

TUninstallEXE::~TUninstallEXE() = default;

void TUninstallEXE::BeforeDestruction() {
    try {
        // Without a current install the lookup gives nullptr, so the object can also be destroyed
        // on its own.
        if (TObject* Build = InstallSetting("BuildInfo"))
            if (GetPropInfo(Build, "AddUninstallOnCreate")) SetOrdProp(Build, "AddUninstallOnCreate", 0);
    } catch (...) {
        // the object goes whatever the install makes of it
    }
    // Stands outside the try block so that the inherited part runs even when clearing the flag
    // failed.
    inherited::BeforeDestruction();
}

void TUninstallEXE::WriteUninstallInfo(const String& Key) {
    // Checked before anything else because GetProductName needs the install; when this throws, no
    // value has been written yet.
    if (!CurrentInstall)
        throw IEUninstallEXE(
            "%s could not write information about the uninstall to the registry because there was no TInstall "
            "component",
            {GetName()});
    TObject* Info = InstallSetting("Information");
    TObject* Extended = InstallSetting("win2KExtendedInformation");
    TObject* Registration = InstallSetting("RegistrationInformation");
    const String Product = Trim(CurrentInstall->GetProductName());

    auto Write = [&Key](const char* Name, const String& Value) {
        WriteRegistryString(rrLocalMachine, Key, Name, Value);
    };
    // An empty text writes nothing, so a value already present under Key stays as it was.
    auto WriteText = [&Write](const char* Name, const String& Value) {
        if (!Value.empty()) Write(Name, Value);
    };
    // A file is named only once its FDone is set, and then by its destination path.
    auto WriteFile = [&Write](const char* Name, TCustomInstallFile* File) {
        if (File && File->FDone) Write(Name, File->DestPath());
    };

    // Goes through Write, not WriteText, so the value is written even when the product name is
    // blank.
    Write("DisplayName", Product);
    Write("UninstallString", "\"" + DestPath() + "\" " + Product);
    WriteText("Comments", TextOf(Extended, "Comments"));
    WriteText("Contact", TextOf(Extended, "Contact"));
    WriteFile("DisplayIcon", FileOf(Extended, "DisplayIcon"));
    WriteText("DisplayVersion", TextOf(Info, "Version"));
    WriteText("HelpLink", TextOf(Extended, "HelpLink"));
    WriteText("HelpTelephone", TextOf(Extended, "HelpTelephone"));
    WriteText("Publisher", TextOf(Info, "CompanyName"));
    WriteText("ProductID", TextOf(Extended, "ProductID"));
    WriteFile("Readme", FileOf(Extended, "ReadMe"));
    WriteText("URLInfoAbout", TextOf(Extended, "URLInfoAbout"));
    WriteText("URLUpdateInfo", TextOf(Extended, "URLUpdateInfo"));
    WriteText("RegCompany", TextOf(Registration, "RegCompany"));
    WriteText("RegOwner", TextOf(Registration, "RegOwner"));
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TUninstallEXE) {
    using T = TUninstallEXE;
    R.Prop("AddToArchive", &T::GetAddToArchive, &T::SetAddToArchive, lzcOverwrite);
    R.Prop("ArchiveFile", &T::GetArchiveFile, &T::SetArchiveFile);
    R.Prop("ArchiveFileType", &T::GetArchiveFileType, &T::SetArchiveFileType);
    R.Prop("NetLocation", &T::GetNetLocation, &T::SetNetLocation);
    R.Prop("Container", &T::GetContainer, &T::SetContainer);
    R.Prop("DestDir", &T::GetDestDir, &T::SetDestDir);
    R.Prop("DestDirType", &T::GetDestDirType, &T::SetDestDirType);
    R.Prop("Include", &T::GetInclude, &T::SetInclude, true);
    R.Prop("InstallTypes", &T::GetInstallTypes, &T::SetInstallTypes, AllInstallTypes);
    R.Prop("Net", &T::GetNet, &T::SetNet, true);
    R.Prop("Order", &T::GetOrder, &T::SetOrder);
    R.Prop("DestName", &T::GetDestName, &T::SetDestName);
    R.Prop("FileName", &T::GetFileName, &T::SetFileName);
    R.Prop("FileType", &T::GetFileType, &T::SetFileType, iftNormal);
    R.Prop("IncludeFromDir", &T::GetIncludeFromDir, &T::SetIncludeFromDir);
    R.Prop("OverwriteMode", &T::GetOverwriteMode, &T::SetOverwriteMode, owAlways);
    R.Prop("State", &T::GetState, &T::SetState, ifsNone);
    R.Prop("UpdateDLLCounter", &T::GetUpdateDLLCounter, &T::SetUpdateDLLCounter, false);
    R.Prop("OnAfterCompress", &T::OnAfterCompress);
    R.Prop("OnAfterCopy", &T::OnAfterCopy);
    R.Prop("OnAfterInstall", &T::OnAfterInstall);
    R.Prop("OnBeforeCompress", &T::OnBeforeCompress);
    R.Prop("OnBeforeCopy", &T::OnBeforeCopy);
    R.Prop("OnBeforeInstall", &T::OnBeforeInstall);
    R.Prop("OnReplacing", &T::OnReplacing);
    R.Prop("OnStatus", &T::OnStatus);
    R.Prop("OnNewDisk", &T::OnNewDisk);
}
