// Shortcuts and link groups. A link group is a folder of shortcuts; the one
// main link group of a project is the product's folder under the start
// menu's Programs folder. A shortcut is a ".LNK" shell link made through the
// shell-link object or a ".URL" internet shortcut written as INI text; it
// points at another install object of the project (through the psObjectLink
// specifier) or at a location of its own. The install run's passes process
// link groups (type 7000) and then shortcuts (type 8000); their containers
// never do.
#pragma once
#include <cstdint>
#include "Classes.h"
#include "TypInfo.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TPathSpecifier.h"

class TCustomInstallShellLink;

// How a ".LNK" shortcut is made: by the running Windows version, or always
// through the shell-link object.
KIT_ENUM(TMethodType, mtAutoDetect, mtShellLinkInterface)

// ---------------------------------------------------------------------------
// Lists that do not own their entries.
class TInstallShellLinkList : public TList {
    KIT_CLASS(TInstallShellLinkList, TList)
public:
    TCustomInstallShellLink* Items(int Index) const { return static_cast<TCustomInstallShellLink*>(Get(Index)); }
    // Appends; nothing is refused with IEInstallShellLinkList.
    int Add(TCustomInstallShellLink* Item);
    int Remove(TCustomInstallShellLink* Item);
};

class TShellLinkGroupList : public TList {
    KIT_CLASS(TShellLinkGroupList, TList)
};

// ---------------------------------------------------------------------------
// A folder of shortcuts.
class TCustomShellLinkGroup : public TInstallObject {
    KIT_CLASS(TCustomShellLinkGroup, TInstallObject)
public:
    explicit TCustomShellLinkGroup(TComponent* AOwner);
    // A group whose container goes destroys itself.
    void ContainerDestroying(TInstallContainer* Container) override;
    // scProcessLinkGroups processes the group.
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override;
    int RegisteredType() override { return rtShellLinkGroup; }
    // Announces itself to its helpers and creates its folder.
    void InstallObjects() override;
};

// The product's folder of shortcuts under the start menu's Programs folder.
// At most one exists; it is MainLinkGroup.
class TMainLinkGroup : public TCustomShellLinkGroup {
    KIT_CLASS(TMainLinkGroup, TCustomShellLinkGroup)
public:
    // Refuses a second main link group; the folder defaults to "\" and the
    // product name.
    explicit TMainLinkGroup(TComponent* AOwner);
    ~TMainLinkGroup() override;
    void BeforeDestruction() override;
    // Always psProgramMenu, whatever is given.
    void SetDestDirType(TCustomPathSpecifier* Value) override;
    // The folder stays under psProgramMenu when the group moves.
    void SetContainer(TInstallContainer* Value) override;
};

// ---------------------------------------------------------------------------
// The shell-link object behind a ".LNK" file (platform part).
class TShellLinkObject {
public:
    // Creates the shell-link object; its COM errors pass unchanged.
    TShellLinkObject();
    ~TShellLinkObject();
    TShellLinkObject(const TShellLinkObject&) = delete;
    TShellLinkObject& operator=(const TShellLinkObject&) = delete;
    // Sets target, hot key, arguments and working folder, then saves the
    // link as FileName. A failing call raises EOleSysError with its result
    // code; a file name that does not fit MAX_PATH wide characters raises
    // Exception.
    void Save(const String& Target, uint16_t HotKey, const String& Arguments, const String& WorkingDir,
              const String& FileName);

private:
    void* FLink = nullptr;   // IShellLinkA
};

// ---------------------------------------------------------------------------
// A shortcut.
class TCustomInstallShellLink : public TInstallObject {
    KIT_CLASS(TCustomInstallShellLink, TInstallObject)
public:
    // On a form, first makes sure a psObjectLink specifier exists; joins ShellLinkList.
    explicit TCustomInstallShellLink(TComponent* AOwner);
    ~TCustomInstallShellLink() override;
    void BeforeDestruction() override;

    // A shortcut whose target or container goes destroys itself.
    void ContainerDestroying(TInstallContainer* Container) override;
    // scProcessLinks processes the shortcut.
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override;
    int RegisteredType() override { return rtShellLink; }
    void InstallObjects() override;
    // Adds the shortcut file to the uninstall log's file list under Key.
    void WriteUninstallInfo(const String& Key) override;

    virtual void CreateShellLink();
    virtual void CreateInternetShortcut();
    virtual void SetLinkName(const String& Value);
    virtual void SetObjectLocation(const String& Value);
    virtual void SetObjectLocationType(TCustomPathSpecifier* Value);
    virtual void SetObjectLink(TInstallContainer* Value);
    // The shortcut's target: ObjectLocationType's path followed by
    // ObjectLocation, or ObjectLocation alone without a trailing backslash.
    virtual String GetTargetPath();

    // The shortcut file's full path: its folder, a backslash, LinkName.
    String GetLinkFileName();
    // LinkName ends in ".URL" (any case).
    bool IsInternetShortcut() const;

    // --- properties ---
    uint16_t GetHotKey() const { return FHotKey; }
    void SetHotKey(uint16_t Value) { FHotKey = Value; }
    const String& GetLinkName() const { return FLinkName; }
    TMethodType GetMethod() const { return FMethod; }
    void SetMethod(TMethodType Value) { FMethod = Value; }
    TInstallContainer* GetObjectLink() const { return FObjectLink; }
    const String& GetObjectLocation() const { return FObjectLocation; }
    TCustomPathSpecifier* GetObjectLocationType() const { return FObjectLocationType; }
    const String& GetParameters() const { return FParameters; }
    void SetParameters(const String& Value) { FParameters = Value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    uint16_t FHotKey = 0;
    String FLinkName;
    TMethodType FMethod = mtAutoDetect;
    TInstallContainer* FObjectLink = nullptr;
    String FObjectLocation;
    TCustomPathSpecifier* FObjectLocationType = nullptr;
    String FParameters;

private:
    bool FListed = false;
};

// A shortcut in the main link group (or a sub-folder of it named by DestDir).
class TInstallMainLink : public TCustomInstallShellLink {
    KIT_CLASS(TInstallMainLink, TCustomInstallShellLink)
public:
    // Needs MainLinkGroup, which becomes its container; joins MainLinkList.
    explicit TInstallMainLink(TComponent* AOwner);
    ~TInstallMainLink() override;
    void BeforeDestruction() override;
    // Always psContainerDestDir, whatever is given.
    void SetDestDirType(TCustomPathSpecifier* Value) override;
    // Only MainLinkGroup.
    void SetContainer(TInstallContainer* Value) override;

private:
    bool FMainListed = false;
};

// ---------------------------------------------------------------------------
// The path of the install object that a shortcut's ObjectLink names.
class TpsObjectLink : public TStandardPathSpecifier {
    KIT_CLASS(TpsObjectLink, TStandardPathSpecifier)
public:
    explicit TpsObjectLink(TComponent* AOwner);
    // Only a shortcut with an ObjectLink.
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    // A file object's destination path, else the object's destination
    // folder; no trailing backslash.
    String GetPath(TComponent* Object) override;
};

// ---------------------------------------------------------------------------
// The module's state.
extern TShellLinkGroupList* ShellLinkGroupList;   // stays empty
extern TInstallShellLinkList* MainLinkList;       // every TInstallMainLink alive
extern TInstallShellLinkList* ShellLinkList;      // every shortcut alive
extern TMainLinkGroup* MainLinkGroup;             // the one main link group, or nullptr

