/*
 * Makes shortcuts and the folders that hold them during an install. InstallObjects combines a file
 * name from LinkName with a target from ObjectLocationType and ObjectLocation, and the name's
 * extension decides between INI text and a saved shell link. Linking to another install object
 * sets name, location type and location together, after which psObjectLink reads that object's
 * path back through the shortcut. Groups and shortcuts answer to separate status codes, so folders
 * can be made ahead of the files in them. The module lists hold plain pointers that each shortcut
 * adds and takes back itself.
 */
#include "cmp_TInstallShellLink.h"

#include <cstring>

#include "ComObj.h"
#include "Forms.h"
#include "IniFiles.h"
#include "cmp_TTranslator.h"
#include "cmp_TUninstallEXE.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

// The three lists live as long as ShellLinkModule below and are nullptr before and after, so code
// that may run early or late tests them first.
TShellLinkGroupList* ShellLinkGroupList = nullptr;
TInstallShellLinkList* MainLinkList = nullptr;
TInstallShellLinkList* ShellLinkList = nullptr;
TMainLinkGroup* MainLinkGroup = nullptr;

namespace {

struct TShellLinkModule {
    TShellLinkModule() {
        ShellLinkGroupList = New<TShellLinkGroupList>();
        MainLinkList = New<TInstallShellLinkList>();
        ShellLinkList = New<TInstallShellLinkList>();
    }
    ~TShellLinkModule() {
        // An exception leaving a destructor would end the program, so anything thrown while the
        // lists are freed stops here.
        try {
            // FreeAndNil also clears the pointer, so a shortcut destroyed after this module finds
            // no list and skips its Remove call.
            FreeAndNil(ShellLinkGroupList);
            FreeAndNil(MainLinkList);
            FreeAndNil(ShellLinkList);
        } catch (...) {
        }
    }
};
TShellLinkModule ShellLinkModule;

template <class T>
T* FindStandardSpecifier() {
    // The list is nullptr before the path module starts and after it ends; this turns that case
    // into an exception instead of a null access.
    if (!StandardPathSpecList) throw IEPathSpecifier("Could not find the path specifier");
    return StandardPathSpecList->FindByClass<T>();
}

// On a form, the object-link specifier exists before the shortcut is made.
TComponent* WithObjectLinkSpecifier(TComponent* Owner) {
    // This runs while the base class argument is evaluated, so before the TInstallObject
    // constructor. With the last argument true, a second shortcut finds the specifier made for the
    // first and creates none.
    if (dynamic_cast<TCustomForm*>(Owner)) CreatePathSpecifier(PathSpecifierClassOf<TpsObjectLink>(), Owner, true);
    return Owner;
}

String NameOf(const TComponent* C) {
    return C ? C->GetName() : String();
}

// The text of the COM result codes the shell-link object is known to give.
String ShellLinkErrorText(int32_t Code, const String& Own) {
    // Codes arrive signed while the literals have the top bit set: 0x80070057 comes in as
    // -2147024809 and matches only after the cast to unsigned.
    switch (static_cast<uint32_t>(Code)) {
        case 0x8000FFFFu: return TranslateKitText("Indicates an unexpected error occurred");
        case 0x80040110u: return TranslateKitText("Indicates this class cannot be created as part of an aggregate");
        case 0x80040154u:
            return TranslateKitText("Indicates that a specified class is not registered in the registration database");
        case 0x8007000Eu: return TranslateKitText("Out of memory");
        case 0x80070057u: return TranslateKitText("Indicates one or more arguments are invalid");
        default: return Own;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
int TInstallShellLinkList::Add(TCustomInstallShellLink* Item) {
    if (!Item) throw IEInstallShellLinkList("Cannot add a blank entry to the shell link list");
    return TList::Add(Item);
}

int TInstallShellLinkList::Remove(TCustomInstallShellLink* Item) {
    return TList::Remove(Item);
}

// ---------------------------------------------------------------------------
// TCustomShellLinkGroup
TCustomShellLinkGroup::TCustomShellLinkGroup(TComponent* AOwner) : TInstallObject(AOwner) {
    FInstallWithContainer = false;
    FInclude = true;
}

void TCustomShellLinkGroup::ContainerDestroying(TInstallContainer* Container) {
    if (Container && Container == FContainer) {
        StoreContainer(nullptr);
        // A group that is already being destroyed must not be freed a second time.
        if (!IsDestroying()) Free();
        return;
    }
    inherited::ContainerDestroying(Container);
}

void TCustomShellLinkGroup::StatusNotify(TObject* Sender, int Code, TObject* PO) {
    inherited::StatusNotify(Sender, Code, PO);
    if (Code == scProcessLinkGroups) Process();
}

void TCustomShellLinkGroup::InstallObjects() {
    // Helpers hear of the install before the folder is made, so a handler cannot count on the
    // folder being there.
    Broadcast(this, scLinkGroupInstall, nullptr);
    ForceDirectories(GetDestination());   // a folder that cannot be made shows in the shortcuts' writes
    inherited::InstallObjects();
}

// ---------------------------------------------------------------------------
// TMainLinkGroup
TMainLinkGroup::TMainLinkGroup(TComponent* AOwner) : TCustomShellLinkGroup(AOwner) {
    // Tested before MainLinkGroup is touched, so a refused second group leaves the first one
    // registered. The destructor of the refused object does not run, as its constructor never
    // finished.
    if (MainLinkGroup) throw IEShellLinkGroup("You can only have one TMainLinkGroup component in your project");
    TpsProgramMenu* Spec = FindStandardSpecifier<TpsProgramMenu>();
    // The leading backslash is needed because the specifier's path has none at its end: C:\Menu
    // and the product Tool make C:\Menu\Tool. Without an install component a fixed folder name is
    // used.
    StoreDestination(Spec, CurrentInstall ? "\\" + CurrentInstall->GetProductName() : String("\\MainFolderName"));
    MainLinkGroup = this;
}

// The comparison keeps any other group from unregistering the live one. BeforeDestruction clears
// the pointer first when it is called; this covers an object that is destroyed without it.
TMainLinkGroup::~TMainLinkGroup() {
    if (MainLinkGroup == this) MainLinkGroup = nullptr;
}

void TMainLinkGroup::BeforeDestruction() {
    if (MainLinkGroup == this) MainLinkGroup = nullptr;
    inherited::BeforeDestruction();
}

void TMainLinkGroup::SetDestDirType(TCustomPathSpecifier*) {
    // The argument is ignored, yet the flag is set as if it had been accepted, and the current
    // folder is stored again under psProgramMenu.
    FDestDirTypeAssigned = true;
    StoreDestination(FindStandardSpecifier<TpsProgramMenu>(), FDestDir);
}

void TMainLinkGroup::SetContainer(TInstallContainer* Value) {
    // Folder and specifier are copied before the inherited call and put back after it, so a change
    // it makes to either does not last.
    const String Dir = FDestDir;
    TCustomPathSpecifier* Type = FDestDirType;
    inherited::SetContainer(Value);
    StoreDestination(Type, Dir);
}

// ---------------------------------------------------------------------------
// TCustomInstallShellLink
TCustomInstallShellLink::TCustomInstallShellLink(TComponent* AOwner)
    : TInstallObject(WithObjectLinkSpecifier(AOwner)) {
    FInstallWithContainer = false;
    FInclude = true;
    FMethod = mtAutoDetect;
    if (ShellLinkList) {
        // FListed records that this object really joined the list, which later decides whether it
        // has to be removed.
        ShellLinkList->Add(this);
        FListed = true;
    }
}

// Also runs when a derived constructor throws. TInstallMainLink without a main group has already
// joined ShellLinkList by then, and this takes it off again.
TCustomInstallShellLink::~TCustomInstallShellLink() {
    if (FListed && ShellLinkList) ShellLinkList->Remove(this);
}

void TCustomInstallShellLink::BeforeDestruction() {
    if (FListed && ShellLinkList) ShellLinkList->Remove(this);
    FListed = false;
    inherited::BeforeDestruction();
}

void TCustomInstallShellLink::ContainerDestroying(TInstallContainer* Container) {
    // The target is tested before the container, because SetObjectLink may have made one object
    // both. The branch returns at once, since this shortcut may no longer exist after Free.
    if (Container && Container == FObjectLink) {
        SetObjectLink(nullptr);
        if (!IsDestroying()) Free();
        return;
    }
    if (Container && Container == FContainer) {
        // StoreContainer is used rather than SetContainer, whose override in TInstallMainLink
        // throws on nullptr.
        StoreContainer(nullptr);
        if (!IsDestroying()) Free();
        return;
    }
    inherited::ContainerDestroying(Container);
}

void TCustomInstallShellLink::StatusNotify(TObject* Sender, int Code, TObject* PO) {
    inherited::StatusNotify(Sender, Code, PO);
    if (Code == scProcessLinks) Process();
}

void TCustomInstallShellLink::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // A specifier can be freed before the shortcut that uses it. The setters ask for this call
    // through FreeNotification; without it the pointer would dangle.
    if (Operation == opRemove && AComponent && AComponent == FObjectLocationType) FObjectLocationType = nullptr;
}

void TCustomInstallShellLink::InstallObjects() {
    // Trim makes a name of spaces count as blank. Setters accept a blank name, so this is where it
    // is finally refused.
    if (Trim(FLinkName).empty())
        throw IEInstallShellLink("The LinkName is blank for %s and therefore could not be installed", {GetName()});
    if (FObjectLink) {
        // A target left out of the install (or not reached yet) gets no shortcut.
        if (!FObjectLink->FDone) return;
        // A shortcut to the uninstaller takes its arguments from here, and the product name
        // replaces whatever Parameters held. A product called 50% Off is stored as 50%% Off and
        // expands back to one percent sign in CreateShellLink.
        if (FObjectLink->InheritsFrom(TUninstallEXE::StaticClass())) {
            if (!CurrentInstall)
                throw IEInstallShellLink("%s cannot perform operation because there is no TInstall component",
                                         {GetName()});
            // The arguments are expanded when the link is made; a "%" of the
            // product name is doubled so that it reaches the program as it is.
            FParameters = StringReplace(CurrentInstall->GetProductName(), "%", "%%", rfReplaceAll);
        }
        // A shortcut to a group points at the group's folder, so that folder is made before the
        // link to it is saved.
        if (auto* Group = dynamic_cast<TCustomShellLinkGroup*>(FObjectLink)) ForceDirectories(Group->GetDestination());
    }
    // The extension is looked at first, so Method has no effect on a .URL shortcut.
    // mtShellLinkInterface goes straight to the shell link without asking for the Windows version.
    if (IsInternetShortcut()) {
        CreateInternetShortcut();
    } else if (FMethod == mtShellLinkInterface) {
        CreateShellLink();
    } else {
        switch (GetOSVersion()) {
            case oswin95:
            case oswinNT:
            case oswin98:
            case oswinME:
            case oswin2K:
            case oswinXP: CreateShellLink(); break;
            default: break;   // no shell links on this Windows
        }
    }
    inherited::InstallObjects();
}

void TCustomInstallShellLink::WriteUninstallInfo(const String& Key) {
    // Logs the very name that both Create methods write to, since all three get it from
    // GetLinkFileName.
    AddUninstallFileEntry(Key, GetLinkFileName());
}

void TCustomInstallShellLink::CreateShellLink() {
    const String Folder = RemoveBackslash(GetDestination());
    ForceDirectories(Folder);
    const String Arguments = ExpandMetaVariables(FParameters, this);
    const String Target = GetTargetPath();
    // Created outside the try block, so a COM error from the constructor reaches the caller
    // unchanged; errors from Save are reworded below.
    TShellLinkObject Link;
    try {
        // The working folder is the one that holds the target: C:\App\tool.exe gives C:\App.
        Link.Save(Target, FHotKey, Arguments, RemoveBackslash(ExtractFilePath(Target)), GetLinkFileName());
    } catch (EOleSysError& E) {
        throw IEInstallShellLink(
            "The TCustomInstallShellLink %s name could not be installed. The following error was reported %s. Error "
            "code %d",
            {GetName(), ShellLinkErrorText(E.ErrorCode, E.Message), static_cast<int>(E.ErrorCode)});
    } catch (Exception& E) {
        throw IEInstallShellLink(
            "The TCustomInstallShellLink %s name could not be installed. The following error was reported %s",
            {GetName(), E.Message});
    }
}

void TCustomInstallShellLink::CreateInternetShortcut() {
    ForceDirectories(RemoveBackslash(GetDestination()));
    TIniFile Ini(GetLinkFileName());
    // The location is written as it stands; ObjectLocationType plays no part in an internet
    // shortcut.
    Ini.WriteString("InternetShortcut", "URL", FObjectLocation);
}

void TCustomInstallShellLink::SetLinkName(const String& Value) {
    // Read before FLinkName is overwritten, because a new name without an extension takes over the
    // old one.
    const String OldExt = UpperCase(ExtractFileExt(FLinkName));
    String Clean = Value;
    // Characters that a file name cannot hold become underscores. The null test is needed because
    // strchr also finds the terminator and would report a match for a null character.
    for (char& C : Clean)
        if (C != '\0' && std::strchr("\"*/<>?|", C)) C = '_';
    FLinkName = Clean;
    // While loading, the cleaned name is kept as read: no extension is added and no link is
    // dropped.
    if (IsLoading() || Trim(Clean).empty()) return;
    const String Ext = UpperCase(ExtractFileExt(Value));
    if (Ext == ".URL") {
        FObjectLink = nullptr;
        return;
    }
    if (Ext == ".LNK") return;
    // With no earlier extension, A/B has become A_B and now becomes A_B.LNK. After a .URL name, a
    // plain Site becomes Site.URL.
    FLinkName = ChangeFileExt(Clean, Trim(OldExt).empty() ? String(".LNK") : OldExt);
}

void TCustomInstallShellLink::SetObjectLocation(const String& Value) {
    FObjectLocation = Value;
    // psObjectLink supplies the whole path by itself, so text kept here would be appended to it by
    // GetTargetPath.
    if (dynamic_cast<TpsObjectLink*>(FObjectLocationType)) FObjectLocation.clear();
    if (IsLoading()) return;
    const String Name = UpperCase(Trim(FLinkName));
    // A name already chosen is kept. A bare .LNK counts as no name.
    if (!Name.empty() && Name != ".LNK") return;
    const String Upper = UpperCase(FObjectLocation);
    for (const char* Scheme : {"HTTP://", "FTP://"}) {
        const size_t At = Upper.find(Scheme);
        if (At != String::npos) {
            FLinkName = FObjectLocation.substr(At + std::strlen(Scheme)) + ".URL";
            return;
        }
    }
    // C:\Docs\Guide.pdf is cut to Guide, and SetLinkName then adds the extension, giving
    // Guide.LNK.
    SetLinkName(ChangeFileExt(ExtractFileName(Value), ""));
}

void TCustomInstallShellLink::SetObjectLocationType(TCustomPathSpecifier* Value) {
    if (!IsLoading() && Value) {
        // May throw, so it comes before any field changes; psObjectLink is refused here until
        // ObjectLink is set. Loading skips the check.
        Value->CheckObject(this);
        if (dynamic_cast<TpsObjectLink*>(Value)) FObjectLocation.clear();
    }
    FObjectLocationType = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomInstallShellLink::SetObjectLink(TInstallContainer* Value) {
    ForgetPathValues();   // the target's path is the link's object location
    if (IsLoading()) {
        FObjectLink = Value;
        return;
    }
    // Unlinking also drops the location type, since psObjectLink cannot work without a target.
    // LinkName and the container stay.
    if (!Value) {
        FObjectLink = nullptr;
        FObjectLocationType = nullptr;
        return;
    }
    // Throws when the specifier is missing, before anything but the remembered paths has changed.
    TpsObjectLink* Spec = FindStandardSpecifier<TpsObjectLink>();
    String Name;
    if (auto* File = dynamic_cast<TCustomInstallFile*>(Value))
        Name = ChangeFileExt(File->GetDestName(), ".lnk");
    else if (auto* Dir = dynamic_cast<TInstallDirectory*>(Value))
        Name = Dir->GetDescription() + ".lnk";
    else
        Name = Value->GetName() + ".lnk";
    // The container is taken first: a refusal leaves the shortcut as it was.
    if (!FContainer) SetContainer(Value);
    // The fields are set directly: SetObjectLocationType would call CheckObject, which fails while
    // FObjectLink is still unset.
    FObjectLocationType = Spec;
    Spec->FreeNotification(this);
    FObjectLocation.clear();
    FLinkName = Name;
    FObjectLink = Value;
}

String TCustomInstallShellLink::GetTargetPath() {
    // Specifier paths normally end without a backslash, so the location brings its own: C:\App and
    // \readme.txt give C:\App\readme.txt. For psObjectLink the location is empty and the path is
    // the target.
    if (FObjectLocationType) return FObjectLocationType->GetPath(this) + FObjectLocation;
    return RemoveBackslash(FObjectLocation);
}

String TCustomInstallShellLink::GetLinkFileName() {
    return AddBackslash(GetDestination()) + FLinkName;
}

bool TCustomInstallShellLink::IsInternetShortcut() const {
    return UpperCase(ExtractFileExt(FLinkName)) == ".URL";
}

// ---------------------------------------------------------------------------
// TInstallMainLink
TInstallMainLink::TInstallMainLink(TComponent* AOwner) : TCustomInstallShellLink(AOwner) {
    if (!MainLinkGroup)
        throw IEInstallShellLink(
            "To create a TInstallMainLink you must first have a TMainLinkGroup component in your project");
    TpsContainerDestDir* Spec = FindStandardSpecifier<TpsContainerDestDir>();
    // The container comes before the destination because psContainerDestDir needs one to resolve.
    // Inside this constructor the call reaches TInstallMainLink's own SetContainer, which accepts
    // just this group.
    SetContainer(MainLinkGroup);
    StoreDestination(Spec, FDestDir);
    if (MainLinkList) {
        MainLinkList->Add(this);
        FMainListed = true;
    }
}

TInstallMainLink::~TInstallMainLink() {
    if (FMainListed && MainLinkList) MainLinkList->Remove(this);
}

void TInstallMainLink::BeforeDestruction() {
    if (FMainListed && MainLinkList) MainLinkList->Remove(this);
    FMainListed = false;
    inherited::BeforeDestruction();
}

void TInstallMainLink::SetDestDirType(TCustomPathSpecifier*) {
    FDestDirTypeAssigned = true;
    StoreDestination(FindStandardSpecifier<TpsContainerDestDir>(), FDestDir);
}

void TInstallMainLink::SetContainer(TInstallContainer* Value) {
    // The null test matters when no main group exists: nullptr would then equal MainLinkGroup and
    // pass.
    if (!Value || Value != MainLinkGroup)
        throw IEInstallShellLink(
            "The TMainLinkGroup component must be the Container for TInstallMainLink and TSubLinkGroup components");
    inherited::SetContainer(Value);
}

// ---------------------------------------------------------------------------
// TpsObjectLink
TpsObjectLink::TpsObjectLink(TComponent* AOwner) : TStandardPathSpecifier(AOwner) {
    DefaultName = "psObjectLink";
}

void TpsObjectLink::CheckObject(TComponent* Object) {
    auto* Link = dynamic_cast<TCustomInstallShellLink*>(Object);
    if (!Link)
        throw IEPathSpecifier("%s must be a %s to use the %s path specifier",
                              {NameOf(Object), "TCustomInstallShellLink", DefaultName});
    // An ObjectLink is required here because GetPath uses the target without testing it again.
    if (!Link->GetObjectLink())
        throw IEPathSpecifier("Cannot use ddObjectLink for %s unless you assign a value to ObjectLink",
                              {Link->GetName()});
}

String TpsObjectLink::GetDescription() {
    return "Path of the file or file group in the ObjectLink property";
}

String TpsObjectLink::GetPath(TComponent* Object) {
    CheckObject(Object);
    TInstallContainer* Target = static_cast<TCustomInstallShellLink*>(Object)->GetObjectLink();
    // A file in C:\App named tool.exe gives C:\App\tool.exe; a group or directory gives its folder
    // alone.
    if (auto* File = dynamic_cast<TCustomInstallFile*>(Target))
        return RemoveBackslash(AddBackslash(File->GetDestination()) + File->GetDestName());
    return RemoveBackslash(Target->GetDestination());
}

// ---------------------------------------------------------------------------
KIT_REGISTER_CLASS(TInstallShellLinkList) {}
KIT_REGISTER_CLASS(TShellLinkGroupList) {}
KIT_REGISTER_CLASS(TCustomShellLinkGroup) {}

KIT_REGISTER_CLASS(TMainLinkGroup) {
    using T = TMainLinkGroup;
    // DestDirType is not registered, in line with its setter, which ignores the value given. The
    // true for Include equals what the constructor sets.
    R.Prop("Container", &T::GetContainer, &T::SetContainer);
    R.Prop("DestDir", &T::GetDestDir, &T::SetDestDir);
    R.Prop("Include", &T::GetInclude, &T::SetInclude, true);
    R.Prop("OnAfterProcess", &T::OnAfterProcess);
    R.Prop("OnBeforeProcess", &T::OnBeforeProcess);
}

KIT_REGISTER_CLASS(TCustomInstallShellLink) {}

KIT_REGISTER_CLASS(TInstallMainLink) {
    using T = TInstallMainLink;
    R.Prop("HotKey", &T::GetHotKey, &T::SetHotKey);
    R.Prop("LinkName", &T::GetLinkName, &T::SetLinkName);
    // The values given for Method, Include and the like should stay in step with what the
    // constructors set.
    R.Prop("Method", &T::GetMethod, &T::SetMethod, mtAutoDetect);
    R.Prop("ObjectLink", &T::GetObjectLink, &T::SetObjectLink);
    R.Prop("ObjectLocation", &T::GetObjectLocation, &T::SetObjectLocation);
    R.Prop("ObjectLocationType", &T::GetObjectLocationType, &T::SetObjectLocationType);
    R.Prop("Parameters", &T::GetParameters, &T::SetParameters);
    R.Prop("DestDir", &T::GetDestDir, &T::SetDestDir);
    R.Prop("Include", &T::GetInclude, &T::SetInclude, true);
    R.Prop("Uninstall", &T::GetUninstall, &T::SetUninstall, true);
    R.Prop("OnAfterProcess", &T::OnAfterProcess);
    R.Prop("OnBeforeProcess", &T::OnBeforeProcess);
}

KIT_REGISTER_CLASS(TpsObjectLink) {}
