// The install object tree: every install object of a project is a
// TInstallContainer. Objects name their container through Container; the
// container keeps them as its helpers, ordered by registered type number.
// Progress runs up the tree (DoInformationEventControl, codes 1001-1016),
// requests run down to helpers of type 2000 and above (Broadcast, negative
// codes). The file containers (groups, directories, the install component)
// install, build and total their files; the file objects carry the settings
// of one product file.
//
// The module also keeps the program-wide state of the object model: the
// lists of install objects and file objects, the shared archive component,
// the table of file ids, and the current install.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "cmp_TPathSpecifier.h"
#include "cmp_THnwlCompress.h"
#include "cmp_TVersion.h"
#include "exceptions_Harnwell.h"
#include "types_Harnwell.h"

class TInstallContainer;
class TInstallObject;
class TFileRelated;
class TFileContainer;
class TCustomInstallFile;
class TInstallRoot;
class TpsFileContainer;

KIT_ENUM_NAMES(TOSVerType, "os31win32", "oswin95", "oswinNT", "oswinNT351", "osUnidentified", "osLinux",
               "oswin2K", "oswin98", "oswinME", "oswinXP")
KIT_ENUM_NAMES(THnwlFileAttributes, "hfaArchive", "hfaCompressed", "hfaDirectory", "hfaHidden", "hfaNormal",
               "hfaOffline", "hfaReadOnly", "hfaSystem", "hfaTemporary")

// ---------------------------------------------------------------------------
// Enumerations and sets
KIT_ENUM(TInstallType, itFull, itDefault, itCompact, itCustom)
using TInstallTypeSet = TSet<TInstallType>;
inline constexpr TInstallTypeSet AllInstallTypes{itFull, itDefault, itCompact, itCustom};

// The operation under way in a file container or file object.
KIT_ENUM(TInstallFileState, ifsNone, ifsCompress, ifsInstall, ifsCopying, ifsReflect)

KIT_ENUM(TInstallFileType, iftNormal, iftJustADLL, iftApplicationSpecificDLL, iftVendorSharedDLL, iftSystemWideDLL)

// How the product reaches the user.
KIT_ENUM(TDistributeType, dtTraditional, dtWeb, dtTraditionalNet)

// Option bits of a container's archive build (bit 2 is reserved).
KIT_ENUM(TCompressOption, coNoArchive, coRelocateArchives, coReserved, coForceNetFilesLocal, coForceFilesNet,
         coIncludeExcluded)
using TCompressOptions = TSet<TCompressOption>;

// ---------------------------------------------------------------------------
// Status codes. Downward (Broadcast to helpers of type 2000 and above):
inline constexpr int scProcess = -999;
inline constexpr int scFileStatus = -998;
inline constexpr int scReplacing = -997;
inline constexpr int scOperationFinished = -996;
inline constexpr int scGoodInstall = -995;
inline constexpr int scBadInstall = -994;
inline constexpr int scChangeDisk = -993;
inline constexpr int scInstallObjects = -992;
inline constexpr int scLinkGroupInstall = -991;
inline constexpr int scBeforeProcess = -990;
inline constexpr int scAfterProcess = -989;
inline constexpr int scDownloadStatus = -988;
inline constexpr int scReboot = -987;
inline constexpr int scInitialized = -986;
inline constexpr int scBeforeReadArchiveInfo = -984;
inline constexpr int scAfterReadArchiveInfo = -983;
inline constexpr int scBeforeInstall = -980;
inline constexpr int scAfterGoodInstall = -979;
inline constexpr int scAfterBadInstall = -978;
inline constexpr int scMessage = -974;
inline constexpr int scMessageEnd = -973;
inline constexpr int scProcessLinks = -970;
inline constexpr int scProcessLinkGroups = -969;
inline constexpr int scRegistration = -962;

// Upward (DoInformationEventControl to the sender's Container):
inline constexpr int icFileInstalled = 1001;
inline constexpr int icBeforeInstallFile = 1002;
inline constexpr int icReplacing = 1003;
inline constexpr int icBeforeCompress = 1004;
inline constexpr int icAfterCompress = 1005;
inline constexpr int icBeforeCopy = 1006;
inline constexpr int icAfterCopy = 1007;
inline constexpr int icInstallStatus = 1008;
inline constexpr int icCompressStatus = 1009;
inline constexpr int icCopyStatus = 1010;
inline constexpr int icNewDisk = 1011;
inline constexpr int icContainerBegin = 1012;
inline constexpr int icContainerEnd = 1013;
inline constexpr int icDownloadStatus = 1014;
inline constexpr int icInstallSkipped = 1015;
inline constexpr int icFileNotCopied = 1016;

// Registered type numbers.
inline constexpr int rtInstallGroup = 500;
inline constexpr int rtFileContainer = 1000;
inline constexpr int rtInstallFile = 2000;
inline constexpr int rtShellLinkGroup = 7000;
inline constexpr int rtShellLink = 8000;
inline constexpr int rtDialog = 9000;
inline constexpr int rtFirstStatusReceiver = 2000;   // Broadcast reaches helpers of this type and above

// ---------------------------------------------------------------------------
// Parameter objects of the status protocol. The sender makes one, passes it
// and frees it when the call returns; receivers may read and change it
// during the call but never keep it.
class TMessageParameter : public TObject {
    KIT_CLASS(TMessageParameter, TObject)
public:
    String Message;
};

class TDiskParameter : public TObject {
    KIT_CLASS(TDiskParameter, TObject)
public:
    int32_t NewDisk = 0;   // the disk asked for
    String Path;           // folder of the archive, no trailing backslash; a receiver may change it
};

class TFileStatusParameter : public TObject {
    KIT_CLASS(TFileStatusParameter, TObject)
public:
    int32_t FileBytesDone = 0;
    int32_t FilePercent = 0;
    String FileName;             // the file object's FileName
    int32_t TotalBytesDone = 0;  // each busy container on the way up puts its own figures here
    int32_t TotalPercent = 0;
    TlzhFileStats Stats;         // a copy of the archive component's statistics
};

class TDownloadStatusParameter : public TObject {
    KIT_CLASS(TDownloadStatusParameter, TObject)
public:
    int32_t Bytes = 0;        // bytes of the last block
    String FileName;          // the remote file
    int32_t FileSize = 0;
    int32_t TotalBytes = 0;   // bytes received so far
    int32_t Percent = 0;
};

// Value / Total * 100 rounded to the nearest integer, halves to the even
// neighbour; 0 when Total is 0. Not limited to 100.
int32_t StatusPercent(int64_t Value, int64_t Total);

// ---------------------------------------------------------------------------
// Events
using TInstallContainerNotifyEvent = std::function<void(TInstallContainer* Container)>;
using TInstallFileNotifyEvent = std::function<void(TCustomInstallFile* InstallFile)>;
using TInstallFileStatusEvent =
    std::function<void(TCustomInstallFile* InstallFile, int FilePercentDone, int TotalPercentDone)>;
using TInstallFileNewDiskEvent = std::function<void(TCustomInstallFile* InstallFile, int NewDisk, String& Path)>;
using TAfterInstallObjectsEvent = std::function<void(TInstallContainer* Container, bool WasAborted)>;
using TDataReceivedEvent = std::function<void(TObject* Sender, const String& FileName, int Bytes, int TotalBytes,
                                              int FileSize, const void* Buffer)>;

// ---------------------------------------------------------------------------
// Lists that do not own their entries.
class TInstallContainerList : public TList {
    KIT_CLASS(TInstallContainerList, TList)
public:
    TInstallContainer* Items(int Index) const { return static_cast<TInstallContainer*>(Get(Index)); }
    // Appends; nothing is refused with IEContainerList.
    int Add(TInstallContainer* Item);
    int Remove(TInstallContainer* Item);   // its former index, or -1
};

class TCustomInstallFileList : public TList {
    KIT_CLASS(TCustomInstallFileList, TList)
public:
    TCustomInstallFile* Items(int Index) const { return static_cast<TCustomInstallFile*>(Get(Index)); }
    // Appends; nothing is refused with IECustomInstallFileList.
    int Add(TCustomInstallFile* Item);
    int Remove(TCustomInstallFile* Item);   // its former index, or -1
};

// ---------------------------------------------------------------------------
// TInstallContainer: helpers in registered-type order, the settings that
// decide whether and where the object is installed, Process, and the hooks
// of the status protocol.
class TInstallContainer : public TComponent {
    KIT_CLASS(TInstallContainer, TComponent)
public:
    // On a form, first makes the path specifiers that the form lacks; then
    // joins InstallContainerList.
    explicit TInstallContainer(TComponent* AOwner);
    ~TInstallContainer() override;
    // Joins those that hear of every install object that goes, when it is
    // one of them (HearsOfEveryContainer).
    void AfterConstruction() override;
    // Tells every other install object that may hold this one that it goes,
    // then leaves the list of install objects (while the object is still
    // whole).
    void BeforeDestruction() override;

    // --- virtual operations ---
    virtual int FileContainerCount();
    virtual TFileContainer* FileContainers(int Index);
    virtual void SetDestDir(const String& Value);
    // Outside loading, a specifier first checks the object (CheckObject).
    virtual void SetDestDirType(TCustomPathSpecifier* Value);
    // Another install object is being destroyed.
    virtual void ContainerDestroying(TInstallContainer* Container);
    // Whether the object is told of every install object that goes. The
    // kit's groups, folder objects and files hold no other install object
    // than their container and their helpers, of which they are told as the
    // objects that hold them; every other class may hold others (a shortcut
    // its target, a dialog its manager) and is told of all.
    virtual bool HearsOfEveryContainer() const;
    // Broadcasts scMessage with a TMessageParameter holding Text.
    virtual void PostStatusMessage(const String& Text);
    // Upward channel: a helper reports a code; nothing here.
    virtual void DoInformationEventControl(TObject* Sender, int Code, TObject* PO);
    // Downward channel: receives a broadcast code; nothing here.
    virtual void StatusNotify(TObject* Sender, int Code, TObject* PO);
    // Whether StatusNotify does anything: a broadcast passes over helpers
    // that answer false. True here; a class answers false only for itself
    // when its StatusNotify does nothing.
    virtual bool ReceivesStatus() const { return true; }
    // DestDirType's path for this object followed by DestDir, one trailing
    // backslash removed.
    virtual String GetDestination();
    // The class's registered type number; raises IEInstallContainer here.
    virtual int RegisteredType();
    virtual void AddHelper(TInstallContainer* Helper);
    virtual void Process();
    virtual void InstallObjects();
    virtual bool IsIncluded();
    virtual void FinishAfterReboot() {}
    virtual void Retranslate() {}
    virtual void RemoveHelper(TComponent* Helper);
    virtual void WriteUninstallInfo(const String& Key) {}

    // --- helpers ---
    int HelperCount() const { return static_cast<int>(FHelpers.size()); }
    // Raises IEInstallContainer for an index out of range.
    TInstallContainer* Helpers(int Index) const;
    // Helpers of class T or a descendant, in helper order.
    template <class T>
    int CompCount() const;
    template <class T>
    T* Comp(int Index) const;   // raises IEInstallContainer when there are not so many
    // Frees every helper of class T or a descendant, the last one first.
    template <class T>
    void FreeHelpersOfClass();

    // Gives the install type to every helper (recursively), then to this object.
    void SetCurrentInstallType(TInstallType Value);
    TInstallType GetCurrentInstallType() const { return FCurrentInstallType; }

    // Downward channel: StatusNotify of every helper whose registered type is
    // 2000 or more, in helper order; the helpers' own helpers are not reached.
    void Broadcast(TObject* Sender, int Code, TObject* PO);
    void EndStatusMessage();   // broadcasts scMessageEnd

    // --- properties ---
    bool GetInclude() const { return FInclude; }
    void SetInclude(bool Value) { FInclude = Value; }
    bool GetUninstall() const { return FUninstall; }
    void SetUninstall(bool Value) { FUninstall = Value; }
    OSSet GetOS() const { return FOS; }
    void SetOS(OSSet Value) { FOS = Value; }
    const String& GetDestDir() const { return FDestDir; }
    TCustomPathSpecifier* GetDestDirType() const { return FDestDirType; }
    TInstallTypeSet GetInstallTypes() const { return FInstallTypes; }
    // The empty set is stored as [itFull].
    void SetInstallTypes(TInstallTypeSet Value);
    int GetOrder() const { return FOrder; }
    void SetOrder(int Value) { FOrder = Value; }

    TInstallContainerNotifyEvent OnAfterProcess;
    TInstallContainerNotifyEvent OnBeforeProcess;
    TInstallContainerNotifyEvent OnProcess;   // not published

    // --- state read by the engine and the passes ---
    bool FInstallWithContainer = false;   // processed by its container's InstallObjects
    bool FDone = false;                   // its own install step has run
    bool FDestDirTypeAssigned = false;
    bool FDestDirTypeDefaulted = false;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Sets DestDirType and DestDir without the setters' checks.
    void StoreDestination(TCustomPathSpecifier* Type, const String& Dir);

    std::vector<TInstallContainer*> FHelpers;
    // How many helpers Broadcast reaches; -1 when the helpers have changed
    // since it was counted.
    int FReceiverCount = -1;
    bool FInclude = true;
    TInstallType FCurrentInstallType = itFull;
    bool FUninstall = true;
    OSSet FOS;
    String FDestDir;
    TCustomPathSpecifier* FDestDirType = nullptr;
    TInstallTypeSet FInstallTypes{itFull, itDefault, itCompact};
    int FOrder = -1;

private:
    friend class TInstallObject;
    bool FListed = false;
    bool FListens = false;
    // The order of creation, in which those that hold a going object are told.
    uint64_t FCreation = 0;
    // Who holds this object, with how many references: the containers among
    // whose helpers it stands and the objects whose container it is.
    std::unordered_map<TInstallContainer*, int> FHolders;
    void AddHolder(TInstallContainer* Holder) { ++FHolders[Holder]; }
    void DropHolder(TInstallContainer* Holder);
    [[noreturn]] void CompError(int Index, int Found) const;
};

// ---------------------------------------------------------------------------
// TInstallObject: an install container that belongs to another one.
class TInstallObject : public TInstallContainer {
    KIT_CLASS(TInstallObject, TInstallContainer)
public:
    explicit TInstallObject(TComponent* AOwner);
    // Reached without BeforeDestruction only when the construction failed.
    ~TInstallObject() override;
    // The design-time container (only when designing).
    void AfterConstruction() override;
    // No longer held by its container's list of those that hold it.
    void BeforeDestruction() override;
    void ContainerDestroying(TInstallContainer* Container) override;
    // During an install run, only after the container has been processed.
    void Process() override;
    // The setter of Container; links the object into the container's helpers.
    virtual void SetContainer(TInstallContainer* Value);
    TInstallContainer* GetContainer() const { return FContainer; }

    bool FContainerAssigned = false;
    bool FContainerDefaulted = false;

protected:
    void Loaded() override;
    // Sets FContainer, which every change of it goes through.
    void StoreContainer(TInstallContainer* Value);
    TInstallContainer* FContainer = nullptr;

private:
    bool FContainerDropped = false;   // its container no longer counts it among those that hold it
};

// ---------------------------------------------------------------------------
// TFileRelated: an install object with an archive.
class TFileRelated : public TInstallObject {
    KIT_CLASS(TFileRelated, TInstallObject)
public:
    explicit TFileRelated(TComponent* AOwner);
    void AfterConstruction() override;
    void SetContainer(TInstallContainer* Value) override;

    // Progress of a download of the object's archive.
    virtual void DataReceived(TObject* Sender, const String& FileName, int Bytes, int TotalBytes, int FileSize,
                              const void* Buffer);
    // Makes FLocalArchivePath a local copy of the object's archive whose
    // digest holds: the copy checked before in this run, the recorded copy
    // once it passes its check (one that fails is deleted), or a copy
    // fetched from the object's net install location and checked.
    virtual void DownloadArchive();
    // Whether a local copy of the archive is known.
    virtual bool IsArchiveAvailable();
    // Records the local copy under "LocalFile" in the per-setup record.
    virtual void StoreLocalFile(const String& Path);
    virtual void SetArchiveFile(const String& Value);
    virtual void SetArchiveFileType(TCustomPathSpecifier* Value);
    virtual void SetNet(bool Value) { FNet = Value; }
    // The location is a TCustomNetInstallLocation (net module).
    virtual void SetNetLocation(TComponent* Value);
    // The ArchiveFileType path followed by ArchiveFile, one trailing backslash removed.
    virtual String GetArchivePath();

    // True with the path when the object's "LocalFile" value names an existing file.
    bool ReadLocalFile(String& Path);
    // Whether FLocalArchivePath is a copy that passed its check in this run
    // (DownloadArchive) and is still there.
    bool HasCheckedArchive() const;
    // The registry key (under HKEY_LOCAL_MACHINE) of the object's "LocalFile" value.
    String LocalFileKey() const;
    // The folder, relative to a container's archive folder, of the archives
    // of the object's net install location; raises IEFileRel_NoNetLocation
    // when no location serves the object.
    String NetRootFolder();

    TlzhCommand GetAddToArchive() const { return FAddToArchive; }
    void SetAddToArchive(TlzhCommand Value) { FAddToArchive = Value; }
    const String& GetArchiveFile() const { return FArchiveFile; }
    TCustomPathSpecifier* GetArchiveFileType() const { return FArchiveFileType; }
    bool GetNet() const { return FNet; }
    TComponent* GetNetLocation() const { return FNetLocation; }

    TDataReceivedEvent OnDataReceived;

    bool FArchiveFileTypeAssigned = false;
    bool FArchiveFileTypeDefaulted = false;
    String FLocalArchivePath;   // the local copy of the archive (downloaded, recorded, or built)
    String FCheckedArchivePath;  // the copy whose digest was found to hold in this run
    bool FInfoRead = false;     // the archive information has been read

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Sets ArchiveFileType and ArchiveFile without the setters' checks.
    void StoreArchive(TCustomPathSpecifier* Type, const String& File);

    TlzhCommand FAddToArchive = lzcOverwrite;
    String FArchiveFile;
    TCustomPathSpecifier* FArchiveFileType = nullptr;
    bool FNet = true;
    TComponent* FNetLocation = nullptr;
};

// The net install location that serves Obj: its own, a file's container's,
// or the install's; nullptr when none.
TComponent* FindNetLocation(TFileRelated* Obj);

// The net root folder name for a location's login host, directory and protocol
// (true for FTP): "<host>\<directory>" or "<host>\FTP Root directory" /
// "<host>\HTTP Root directory", each part made a valid file name.
String NetRootFolderName(const String& Hostname, const String& Directory, bool FTP);

// ---------------------------------------------------------------------------
// TFileContainer: holds file objects and other file containers.
class TFileContainer : public TFileRelated {
    KIT_CLASS(TFileContainer, TFileRelated)
public:
    explicit TFileContainer(TComponent* AOwner);
    // Makes the container's own path specifier (when NeedsContainerSpecifier).
    void AfterConstruction() override;
    // Frees the container's files and its specifier.
    void BeforeDestruction() override;

    void DoInformationEventControl(TObject* Sender, int Code, TObject* PO) override;
    int RegisteredType() override { return rtFileContainer; }
    void InstallObjects() override;

    virtual bool NeedsContainerSpecifier() { return true; }
    virtual void DoNewDisk(TCustomInstallFile* File, TDiskParameter* Disk);
    virtual void DoReplacing(TCustomInstallFile* File);
    virtual void DoStatus(TCustomInstallFile* File, TFileStatusParameter* Status);
    // Sizes of the included (or all) files, with the sub-containers' when Recurse.
    virtual int32_t TotalSize(bool IncludeExcluded, bool Recurse);
    virtual void SetState(TInstallFileState Value);
    virtual void CopyFiles();
    virtual void FreeFiles();
    virtual void Compress(TCompressOptions Options);
    virtual int32_t TotalCompressedSize(bool IncludeExcluded);
    // The downloaded copy of the container's net archive; raises without one.
    virtual String DownloadedArchivePath();
    virtual int32_t FilesSize(bool IncludeExcluded) { return TotalSize(IncludeExcluded, false); }
    virtual int32_t TreeSize(bool IncludeExcluded) { return TotalSize(IncludeExcluded, true); }
    virtual void ReadInfoFromArchive();
    virtual void ReadFileInfo();
    virtual bool HasUndownloadedNetFiles();

    int FileCount() const;
    TCustomInstallFile* Files(int Index) const;
    // The first file whose IncludeFromDir (with a backslash) and FileName
    // equal Path, ignoring case; nullptr when none.
    TCustomInstallFile* FindFile(const String& Path) const;
    bool HasNetFiles() const;
    // The source paths of the files that Compress(Options) compresses, in
    // the order in which it compresses them (this container being
    // included), appended to Sources.
    void AddBuildSources(TCompressOptions Options, std::vector<String>& Sources) const;

    const String& GetDescription() const { return FDescription; }
    void SetDescription(const String& Value) { FDescription = Value; }
    TInstallFileState GetState() const { return FState; }
    TpsFileContainer* GetContainerSpecifier() const { return FContainerSpecifier; }

    TInstallFileStatusEvent OnStatus;
    TInstallFileNewDiskEvent OnNewDisk;
    TInstallFileNotifyEvent OnReplacing;
    TAfterInstallObjectsEvent OnAfterInstallObjects;
    TInstallContainerNotifyEvent OnBeforeInstallObjects;

    int32_t FProgressTotal = 0;   // bytes of the operation under way
    int32_t FBytesDone = 0;       // bytes of the files finished in it
    TInstallFileState FState = ifsNone;
    bool FFiresAfterInstallObjects = true;
    TpsFileContainer* FContainerSpecifier = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    String FDescription;
};

// ---------------------------------------------------------------------------
// Groups and directories.
class TInstallGroupDialogOptions : public TPersistent {
    KIT_CLASS(TInstallGroupDialogOptions, TPersistent)
public:
    // Owner: the group whose options these are; while it loads, a stored
    // password digest is kept as stored.
    explicit TInstallGroupDialogOptions(TComponent* AOwner = nullptr);
    ~TInstallGroupDialogOptions() override;
    void Assign(TPersistent* Source) override;

    bool GetAllowChangeDir() const { return FAllowChangeDir; }
    void SetAllowChangeDir(bool Value) { FAllowChangeDir = Value; }
    bool GetAllowExcludeInclude() const { return FAllowExcludeInclude; }
    void SetAllowExcludeInclude(bool Value) { FAllowExcludeInclude = Value; }
    TStrings* GetDescription() const { return FDescription; }
    void SetDescription(TStrings* Value);   // copies the lines
    bool GetDisplayDirectory() const { return FDisplayDirectory; }
    void SetDisplayDirectory(bool Value) { FDisplayDirectory = Value; }
    bool GetHasPassword() const { return FHasPassword; }
    void SetHasPassword(bool Value) { FHasPassword = Value; }
    const String& GetPassword() const { return FPassword; }
    // A non-empty text is kept only as the password digest ("$" and 40
    // hexadecimal digits) and sets HasPassword; an empty text is stored empty.
    // A digest read from the stored form is kept as it is, not digested again.
    void SetPassword(const String& Value);
    bool GetShowRegardlessOfInclude() const { return FShowRegardlessOfInclude; }
    void SetShowRegardlessOfInclude(bool Value) { FShowRegardlessOfInclude = Value; }
    TIcon* GetSmallIcon() const { return FSmallIcon; }
    void SetSmallIcon(TIcon* Value);   // copies the icon

private:
    TComponent* FOwner = nullptr;
    bool FAllowChangeDir = true;
    bool FAllowExcludeInclude = true;
    TStringList* FDescription = nullptr;
    bool FDisplayDirectory = true;
    bool FHasPassword = false;
    String FPassword;
    bool FShowRegardlessOfInclude = true;
    TIcon* FSmallIcon = nullptr;
};

class TCustomInstallGroup : public TFileContainer {
    KIT_CLASS(TCustomInstallGroup, TFileContainer)
public:
    explicit TCustomInstallGroup(TComponent* AOwner);
    ~TCustomInstallGroup() override;
    int RegisteredType() override { return rtInstallGroup; }
    // Only an install component or another group; nothing falls back to the
    // current install.
    void SetContainer(TInstallContainer* Value) override;

    TInstallGroupDialogOptions* GetDialogOptions() const { return FDialogOptions; }
    void SetDialogOptions(TInstallGroupDialogOptions* Value);   // copies the values

private:
    TInstallGroupDialogOptions* FDialogOptions = nullptr;
};

class TInstallGroup : public TCustomInstallGroup {
    KIT_CLASS(TInstallGroup, TCustomInstallGroup)
public:
    using TCustomInstallGroup::TCustomInstallGroup;
};

class TInstallDirectory : public TFileContainer {
    KIT_CLASS(TInstallDirectory, TFileContainer)
public:
    explicit TInstallDirectory(TComponent* AOwner);
    void AfterConstruction() override;
    // Frees the file objects whose source file does not exist.
    virtual void RemoveMissingFiles();
};

// ---------------------------------------------------------------------------
// TpsFileContainer: the path specifier whose path is one file container's
// destination.
class TpsFileContainer : public TCustomPathSpecifier {
    KIT_CLASS(TpsFileContainer, TCustomPathSpecifier)
public:
    explicit TpsFileContainer(TComponent* AOwner);
    TpsFileContainer(TComponent* AOwner, TFileContainer* AFileContainer);

    void SetName(const String& NewName) override;
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;

    TFileContainer* GetFileContainer() const { return FFileContainer; }
    void SetFileContainer(TFileContainer* Value);

    bool FAutoNaming = false;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TFileContainer* FFileContainer = nullptr;
};

// ---------------------------------------------------------------------------
// TCustomInstallFile: one file of the product.
class TCustomInstallFile : public TFileRelated {
    KIT_CLASS(TCustomInstallFile, TFileRelated)
public:
    // Joins InstallFileList and takes the lowest free id.
    explicit TCustomInstallFile(TComponent* AOwner);
    // A file object for the source file Path: IncludeFromDir and FileName
    // through their setters.
    TCustomInstallFile(TComponent* AOwner, const String& Path);
    // The same, then placed in AContainer through the Container setter.
    TCustomInstallFile(TComponent* AOwner, TInstallContainer* AContainer, const String& Path);
    ~TCustomInstallFile() override;
    // Leaves the file lists and frees its id.
    void BeforeDestruction() override;
    void DefineProperties(TFiler* Filer) override;   // the stored "UniqueID"

    void SetDestDir(const String& Value) override;
    void SetDestDirType(TCustomPathSpecifier* Value) override;
    int RegisteredType() override { return rtInstallFile; }
    // False for the kit's own file classes, whose StatusNotify does nothing;
    // true for a class derived from them, which may act on the codes.
    bool ReceivesStatus() const override;
    void SetContainer(TInstallContainer* Value) override;

    virtual void SetActiveX(bool Value);
    virtual void SetDestName(const String& Value);
    virtual void SetFileName(const String& Value);
    virtual void SetFileType(TInstallFileType Value);
    virtual void SetIncludeFromDir(const String& Value);
    virtual void SetState(TInstallFileState Value);
    // Compresses the file into its archive under its UniqueID.
    virtual void Compress();
    // Copies the source file uncompressed to its destination.
    virtual void Copy();
    // Size, date and version back from the archive header found by UniqueID.
    virtual void ReadInfoFromArchive();
    // Size, date and version of the source file.
    virtual void ReadFileInfo();
    // --- the install step and the registrations ---
    // Decides whether the file is copied, clears the way, extracts it and
    // registers it.
    void InstallObjects() override;
    // During an install from the net, the downloaded copy of the archive.
    String GetArchivePath() override;
    // The ActiveX registration and the attributes left for after a restart.
    void FinishAfterReboot() override;
    // Adds the file's entry to the uninstall log under Key.
    void WriteUninstallInfo(const String& Key) override;
    // Runs before the extraction of a file that is to be copied: deletes the
    // old file or, when it is in use, chooses a temporary name that replaces
    // it at the next restart.
    virtual void PrepareReplace();
    // Extracts the file with the archive component K.
    virtual void ExtractFile(THnwlCompress* K);
    // Help entry, shared-DLL count and ActiveX registration.
    virtual void AfterInstall();
    virtual bool AddSharedDLLRef();
    // Registers the installed file by its extension.
    virtual void RegisterActiveX();
    virtual void RegisterDll();
    virtual void RegisterTypeLib();
    virtual void RegisterExe();
    // Handlers given to the archive component.
    void Aborted(TObject* Sender);
    void NewDisk(THnwlCompress* K, int DiskNumber, String& Path);
    void RelayStatus(THnwlCompress* K, const TlzhFileStats& Stats);
    // Writes File's 80-byte record of the net file list to Stream.
    static void WriteFileListRecord(TCustomInstallFile* File, TStream& Stream);

    // Whether the source file's version resource declares "OLESelfRegister".
    virtual bool HasOLESelfRegister();
    bool HasOLESelfRegister(const String& Path);

    // Validates the new combination of settings, derives the defaults of the
    // file's extension, type and specifier, and stores it.
    void ApplyProperties(TInstallContainer* C, const String& I, const String& F, const String& D, const String& N,
                         TCustomPathSpecifier* S, TInstallFileType T, bool X);

    // IncludeFromDir with a backslash, followed by FileName.
    String SourcePath() const;
    // The destination folder with a backslash, followed by DestName.
    String DestPath();
    // A file with its own location or a version-based overwrite rule has an
    // archive of its own in a net distribution.
    bool NeedsOwnArchive() const;

    // --- properties ---
    const String& GetRunParameters() const { return FRunParameters; }
    void SetRunParameters(const String& Value) { FRunParameters = Value; }
    THnwlFileAttributesSet GetInstallAttributes() const { return FInstallAttributes; }
    void SetInstallAttributes(THnwlFileAttributesSet Value) { FInstallAttributes = Value; }
    bool GetActiveX() const { return FActiveX; }
    const String& GetDestName() const { return FDestName; }
    const String& GetFileName() const { return FFileName; }
    TInstallFileType GetFileType() const { return FFileType; }
    const String& GetIncludeFromDir() const { return FIncludeFromDir; }
    bool GetRegisterAsHelp() const { return FRegisterAsHelp; }
    void SetRegisterAsHelp(bool Value) { FRegisterAsHelp = Value; }
    bool GetRunAfterInstall() const { return FRunAfterInstall; }
    void SetRunAfterInstall(bool Value) { FRunAfterInstall = Value; }
    TInstallFileState GetState() const { return FState; }
    bool GetUpdateDLLCounter() const { return FUpdateDLLCounter; }
    void SetUpdateDLLCounter(bool Value) { FUpdateDLLCounter = Value; }
    int32_t GetUniqueID() const { return FUniqueID; }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t Value) { FSize = Value; }
    int32_t GetCompressedSize() const { return FCompressedSize; }
    void SetCompressedSize(int32_t Value) { FCompressedSize = Value; }
    double GetDate() const { return FDate; }
    void SetDate(double Value) { FDate = Value; }
    const String& GetVersion() const { return FVersion; }
    void SetVersion(const String& Value) { FVersion = Value.substr(0, 20); }
    TOverwriteType GetOverwriteMode() const { return FOverwriteMode; }
    void SetOverwriteMode(TOverwriteType Value) { FOverwriteMode = Value; }

    TInstallFileNotifyEvent OnAfterCompress;
    TInstallFileNotifyEvent OnAfterCopy;
    TInstallFileNotifyEvent OnAfterInstall;
    TInstallFileNotifyEvent OnBeforeCompress;
    TInstallFileNotifyEvent OnBeforeCopy;
    TInstallFileNotifyEvent OnBeforeInstall;
    TInstallFileNotifyEvent OnReplacing;
    TInstallFileStatusEvent OnStatus;
    TInstallFileNewDiskEvent OnNewDisk;

    // --- state of the install and the build ---
    bool FReplacePending = false;
    // The destination that the temporary file replaces at the restart,
    // while FReplacePending holds.
    String FReplacedPath;
    bool FCopyFile = false;
    // The install step left the file that was there (its overwrite rule, the
    // user or the project's handler decided so): the uninstall log marks it.
    bool FKept = false;
    uint8_t FBuildMark = 0;
    uint8_t FNetMark = 0;
    String FBuildArchive;   // the archive that the last build compressed the file into
    uint32_t FInfoStage = 0;   // the build stage that last read the file's size, date and version

protected:
    void Loaded() override;
    // Sets UniqueID as read from a stored form.
    void SetStoredUniqueID(int32_t Value);
    // DestPath for a registration; IECustomInstallFile when the destination
    // is blank or no file is there.
    String RegistrationTarget();
    // Adds the attributes of the source file at Path to InstallAttributes.
    void ReadSourceAttributes(const String& Path);
    void LeaveLists();

    String FRunParameters;
    THnwlFileAttributesSet FInstallAttributes;
    bool FActiveX = false;
    int32_t FCompressedSize = 0;
    double FDate = 0;
    String FDestName;
    String FFileName;
    TInstallFileType FFileType = iftNormal;
    String FIncludeFromDir;
    bool FRegisterAsHelp = false;
    bool FRunAfterInstall = false;
    int32_t FSize = 0;
    TInstallFileState FState = ifsNone;
    int32_t FUniqueID = 0;
    bool FUpdateDLLCounter = false;
    String FVersion;
    TOverwriteType FOverwriteMode = owAlways;
    bool FHoldsID = false;      // the table flag of FUniqueID is this object's
    bool FInFileList = false;

private:
    // What RelayStatus hands on, kept from one progress point to the next;
    // FRelaying while a point is on its way up.
    TObjectPtr<TFileStatusParameter> FRelayParameter;
    TObjectPtr<TList> FRelayPair;
    bool FRelaying = false;
};

class TInstallFile : public TCustomInstallFile {
    KIT_CLASS(TInstallFile, TCustomInstallFile)
public:
    using TCustomInstallFile::TCustomInstallFile;
};

// ---------------------------------------------------------------------------
// The install component as the object tree sees it. The install component
// (cmp_TInstall) derives from it; CurrentInstall refers to the one instance.
class TInstallRoot : public TFileContainer {
    KIT_CLASS(TInstallRoot, TFileContainer)
public:
    using TFileContainer::TFileContainer;
    bool NeedsContainerSpecifier() override { return false; }
    // An install run or a completion after restart is in progress.
    virtual bool GetRunning() const = 0;
    virtual TDistributeType GetDistributeType() const = 0;
    // The product name of the install's information.
    virtual String GetProductName() const = 0;
    // Records unfinished business for the completion after the restart
    // (kind 0: a file object's name, kind 1: a file to delete); nothing here.
    virtual void AddUnfinished(const String& Name, int Kind) {}
    // Asks for a restart at the end of the run; nothing here.
    virtual void SetReboot(bool Value) {}
    // Starts FileName hidden with Parameters as its arguments and waits,
    // for a bounded time, until it is ready for input; raises
    // EProgramLauncherFailed when it cannot be started. Here no program can
    // be started: the install component brings the launcher.
    virtual void LaunchProgram(const String& FileName, const String& Parameters);
};

// ---------------------------------------------------------------------------
// Program-wide state of the object model.
inline constexpr int UniqueIDCount = 2000;
struct TUniqueIDTable {
    bool Used[UniqueIDCount] = {};
    bool Rebuilt = false;   // set by the first Loaded of a file object
    // The lowest free id, now held; raises IECustomInstallFile when all are held.
    int32_t Take();
    void Release(int32_t ID);   // ids outside 0..1999 change nothing
    void Hold(int32_t ID);
    bool IsUsed(int32_t ID) const { return ID >= 0 && ID < UniqueIDCount && Used[ID]; }
    void Clear();
};

extern TInstallContainerList* InstallContainerList;   // every install object alive, in creation order
extern TInstallRoot* CurrentInstall;                  // the one install component, or nullptr
extern TCustomInstallFileList* InstallFileList;       // every file object alive
extern TCustomInstallFileList* FailedActiveXList;     // files whose ActiveX registration failed in the run
extern THnwlCompress* SharedCompressor;               // the shared archive component
extern bool RaiseActiveXErrors;
extern String InstallRegKey;                          // registry path of the current per-setup record
extern TDateTime InstallStartTime;                    // the moment the install run started
extern TUniqueIDTable UniqueIDTable;
extern int NameClashCounter;
extern TList* WizardFormList;                         // every wizard page form alive
extern bool BuildAborted;
// The build stage under way (the outermost container's Compress), 0 when
// none. Every container reads the information of the files below it before
// it builds them; within one stage a file's information, once read, is not
// read again for the containers below.
extern uint32_t CurrentBuildStage;
// While the build of the distributables runs: the archives that file
// objects have begun to compress into, each once; nullptr otherwise.
struct TBuildArchiveLog {
    std::vector<String> Paths;
    std::set<String> Keys;   // the paths in upper case
    void Add(const String& Path) {
        if (Keys.insert(UpperCase(Path)).second) Paths.push_back(Path);
    }
};
extern TBuildArchiveLog* BuildArchiveLog;
// While it lives, the shared archive component deflates the files that the
// build will compress next ahead on worker threads (THnwlCompress::
// DeflateAhead, with the build's threads); the plan ends with it, unless one
// was under way before, which it brings up to date and leaves running.
class TBuildDeflateAhead {
public:
    explicit TBuildDeflateAhead(const std::vector<String>& Sources);
    ~TBuildDeflateAhead();
    TBuildDeflateAhead(const TBuildDeflateAhead&) = delete;
    TBuildDeflateAhead& operator=(const TBuildDeflateAhead&) = delete;

private:
    bool FEnds = false;
};

// The uninstall log: Path becomes the next "File<n>" entry of the subkey
// "Files" of Key (under HKEY_LOCAL_MACHINE), its "Entries" counting it. When
// that subkey cannot take it (a count that is no number, a failed write),
// "Files1", "Files2", ... are tried, UninstallFilesKeyTries subkeys in all;
// the last error goes on.
inline constexpr int UninstallFilesKeyTries = 16;
void AddUninstallFileEntry(const String& Key, const String& Path);
// While an install stage runs (held; holds nest, the last release ends it):
// the uninstall log's subkey that took the last entry stays open, with its
// count, for the next one (both values are still written for every entry);
// and the folders that the stage made for its files are remembered with the
// names it wrote there, so that a name it has not written there is known
// not to be there without looking for it.
void HoldInstallStage(bool Hold);
// While held (by the install stage): the subkeys of the per-setup record are
// listed once, so that an object without one is known to have no "LocalFile"
// value. ForgetRecordNames: a subkey was added there, the list is read again.
void HoldRecordNames(bool Hold);
void ForgetRecordNames();

// DistributeType of the current install; dtTraditionalNet without one.
TDistributeType GetDistributeType();
// Whether the component is in the design state.
bool IsDesigning(const TComponent* Component);
// Whether an install run is in progress; false without an install component.
bool IsInstallRunning();

// ---------------------------------------------------------------------------
template <class T>
int TInstallContainer::CompCount() const {
    int N = 0;
    for (TInstallContainer* H : FHelpers)
        if (dynamic_cast<T*>(H)) ++N;
    return N;
}

template <class T>
T* TInstallContainer::Comp(int Index) const {
    int N = 0;
    for (TInstallContainer* H : FHelpers)
        if (T* P = dynamic_cast<T*>(H)) {
            if (N == Index) return P;
            ++N;
        }
    CompError(Index, N);
}

template <class T>
void TInstallContainer::FreeHelpersOfClass() {
    for (int I = HelperCount() - 1; I >= 0; --I) {
        if (I >= HelperCount()) continue;
        if (T* P = dynamic_cast<T*>(FHelpers[I])) P->Free();
    }
}
