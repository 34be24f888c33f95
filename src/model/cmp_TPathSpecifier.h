// Path specifiers: components that name the base folder (for the main
// archive: the file) to which an install object's relative setting is
// appended. Every DestDirType, ArchiveFileType and ObjectLocationType setting
// holds one; the stored project refers to them by component name.
//
// Three program-wide registries live here: every specifier instance alive,
// every standard specifier instance alive, and the registered specifier
// classes in registration order. The module registers its 14 standard classes
// when it initialises; further modules append theirs.
#pragma once
#include <functional>
#include "Classes.h"
#include "SysUtils.h"

class TCustomPathSpecifier;

// Fired by the base GetPath: Object is the install object asking, Path the
// folder built so far (empty in the base), which the handler may change.
using TGetPathEvent = std::function<void(TComponent* Object, String& Path)>;

// A class reference to a path specifier class: makes an instance through the
// class's constructor and tells whether an instance is of the class or of a
// descendant of it. One record exists per class (PathSpecifierClassOf<T>()).
struct TPathSpecifierClassRec {
    TCustomPathSpecifier* (*Create)(TComponent* Owner);
    bool (*IsInstance)(const TCustomPathSpecifier* Specifier);
};
using TPathSpecifierClass = const TPathSpecifierClassRec*;

template <class T>
TPathSpecifierClass PathSpecifierClassOf();

// What the specifiers read of the current install besides the install-object
// tree: its source folder and its command-line switches. The install
// component implements it; the specifiers reach it from CurrentInstall.
class TInstallSourceInfo {
public:
    virtual ~TInstallSourceInfo() = default;
    // The folder of the distributables, without trailing backslash.
    virtual String GetSourceDir() const = 0;
    // Whether the switch of that letter (lower case) was given, and its value.
    virtual bool GetSwitchValue(char Letter, String& Value) const = 0;
};

// ---------------------------------------------------------------------------
class TCustomPathSpecifier : public TComponent {
    KIT_CLASS(TCustomPathSpecifier, TComponent)
public:
    explicit TCustomPathSpecifier(TComponent* AOwner);
    ~TCustomPathSpecifier() override;
    void AfterConstruction() override;      // joins PathSpecifierList
    void BeforeDestruction() override;      // leaves PathSpecifierList

    // Returns when Object may use this specifier, else raises IEPathSpecifier.
    virtual void CheckObject(TComponent* Object);
    virtual String GetDescription();
    virtual String GetObjectDescription(TComponent* Object);
    // The base folder for Object, without a trailing backslash. The base
    // starts from an empty text and lets OnGetPath change it.
    virtual String GetPath(TComponent* Object);
    // GetPath for Object as an install stage resolves it: while the stage
    // holds the paths (HoldPathValues), once, and then as remembered.
    String PathFor(TComponent* Object);
    virtual String GetShortDescription();
    virtual String GetObjectShortDescription(TComponent* Object);

    TGetPathEvent OnGetPath;
    // The component name an instance takes when it is created automatically.
    String DefaultName;

protected:
    // Whether the path, once resolved in a stage, holds for the rest of it;
    // false where it follows what the stage itself changes without a setter
    // (the archive that a new disk or a download brings).
    virtual bool KeepsPath() const { return true; }

private:
    bool FListed = false;
};

// Base of every registered specifier class (and of the object-link one).
class TStandardPathSpecifier : public TCustomPathSpecifier {
    KIT_CLASS(TStandardPathSpecifier, TCustomPathSpecifier)
public:
    explicit TStandardPathSpecifier(TComponent* AOwner);
    ~TStandardPathSpecifier() override;
    void AfterConstruction() override;      // also joins StandardPathSpecList
    void BeforeDestruction() override;      // leaves StandardPathSpecList first

private:
    bool FStdListed = false;
};

// ---------------------------------------------------------------------------
// A list of specifier instances; it does not own them.
class TPathSpecifierList : public TList {
public:
    TCustomPathSpecifier* Items(int Index) const;
    // Raises IEPathSpecifierList for nothing; otherwise appends.
    int Add(TCustomPathSpecifier* Specifier);
    int Remove(TCustomPathSpecifier* Specifier);
    // The first instance, from the start, that is of the class or of a
    // descendant; raises IEPathSpecifier "Could not find the path specifier".
    virtual TCustomPathSpecifier* FindByClass(TPathSpecifierClass Class);
    template <class T>
    T* FindByClass() { return static_cast<T*>(FindByClass(PathSpecifierClassOf<T>())); }
    // One instance of every registered class, in registration order, made on
    // Owner when PathSpecifierList holds none of that class; nothing for no owner.
    void CreateMissingSpecifiers(TComponent* Owner);

protected:
    void Notify(void* Ptr, TListNotification Action) override;

private:
    friend class TPathSpecifierClassList;
    // Of PathSpecifierList: set once a pass of CreateMissingSpecifiers has
    // left an instance of every registered class there. A specifier that
    // joins cannot make one missing, so the passes that follow (one for
    // every install object a stored form makes) are skipped until a
    // specifier leaves the list or a class is registered.
    bool FNoneMissing = false;
};

class TStandardPathSpecList : public TPathSpecifierList {};

// A list of specifier classes, in registration order.
class TPathSpecifierClassList : public TList {
public:
    // Raises IEPathSpecifierClassList for nothing; otherwise appends.
    int Add(TPathSpecifierClass Class);
    TPathSpecifierClass Items(int Index) const;
};

// The registries; each is nothing before the module initialises and after it
// finalises (a specifier made or destroyed then skips it).
extern TPathSpecifierList* PathSpecifierList;
extern TStandardPathSpecList* StandardPathSpecList;
extern TPathSpecifierClassList* PathSpecifierClassList;

// Creates the three registries and registers the 14 standard classes, once
// for the program. The module does this when it initialises; a module that
// registers further classes calls it first in its own initialisation, so
// that the standard classes keep the first places whatever order the
// modules start in. After the module's exit it does nothing.
void InitPathSpecifierModule();

// Makes an instance of Class on Owner named its DefaultName, unless
// OnlyIfMissing is set and PathSpecifierList already holds one of the class
// (or of a descendant).
void CreatePathSpecifier(TPathSpecifierClass Class, TComponent* Owner, bool OnlyIfMissing);

// The paths of an install stage. While a stage holds them (holds nest, the
// last release ends it), the path that a specifier gives an object
// (PathFor) is resolved once and then remembered, and so is each folder
// that the folder lookups read from the registry: the system folders, the
// registry values and the destination the user chose stay as they are while
// the stage writes the files. Whatever a path is made of that changes (an
// object's destination or container, a file's settings, a shortcut's
// target, a specifier or an install object that comes or goes) calls
// ForgetPathValues, and the next path is resolved afresh. A path that
// an OnGetPath handler gave is not remembered. Outside a stage nothing is
// remembered.
void HoldPathValues(bool Hold);
void ForgetPathValues();
// Lookup's value, remembered under Key while a stage holds the paths.
String RememberedPathValue(const void* Key, const std::function<String()>& Lookup);

struct TPathValuesHold {
    TPathValuesHold() { HoldPathValues(true); }
    ~TPathValuesHold() { HoldPathValues(false); }
    TPathValuesHold(const TPathValuesHold&) = delete;
    TPathValuesHold& operator=(const TPathValuesHold&) = delete;
};

// Whether Specifier is of the class or of a descendant of it.
inline bool IsSpecifierOf(const TCustomPathSpecifier* Specifier, TPathSpecifierClass Class) {
    return Specifier && Class && Class->IsInstance(Specifier);
}

// ---------------------------------------------------------------------------
// The 14 standard specifiers.
#define KIT_STANDARD_SPECIFIER(Name)                                             \
    class Name : public TStandardPathSpecifier {                                 \
        KIT_CLASS(Name, TStandardPathSpecifier)                                  \
    public:                                                                      \
        explicit Name(TComponent* AOwner);                                       \
        String GetDescription() override;                                        \
        String GetPath(TComponent* Object) override;                             \
        String GetShortDescription() override;                                   \
    }

// The first item of the database engine's "DLLPath", or its default folder.
KIT_STANDARD_SPECIFIER(TpsBDEDLL);
KIT_STANDARD_SPECIFIER(TpsCommonFiles);
KIT_STANDARD_SPECIFIER(TpsDesktopMenu);
KIT_STANDARD_SPECIFIER(TpsProgramFiles);
KIT_STANDARD_SPECIFIER(TpsProgramMenu);
KIT_STANDARD_SPECIFIER(TpsStartMenu);
KIT_STANDARD_SPECIFIER(TpsStartupMenu);
KIT_STANDARD_SPECIFIER(TpsSystem);
KIT_STANDARD_SPECIFIER(TpsWindow);
#undef KIT_STANDARD_SPECIFIER

// The archive path of the object's container.
class TpsContainerArchiveFile : public TStandardPathSpecifier {
    KIT_CLASS(TpsContainerArchiveFile, TStandardPathSpecifier)
public:
    explicit TpsContainerArchiveFile(TComponent* AOwner);
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;

protected:
    bool KeepsPath() const override { return false; }
};

// The destination of the object's container.
class TpsContainerDestDir : public TStandardPathSpecifier {
    KIT_CLASS(TpsContainerDestDir, TStandardPathSpecifier)
public:
    explicit TpsContainerDestDir(TComponent* AOwner);
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetObjectDescription(TComponent* Object) override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;
    String GetObjectShortDescription(TComponent* Object) override;
};

// The folder the setup runs from (the current install's source folder).
class TpsInstallSource : public TStandardPathSpecifier {
    KIT_CLASS(TpsInstallSource, TStandardPathSpecifier)
public:
    explicit TpsInstallSource(TComponent* AOwner);
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;
};

// The current install's destination.
class TpsMainInstall : public TStandardPathSpecifier {
    KIT_CLASS(TpsMainInstall, TStandardPathSpecifier)
public:
    explicit TpsMainInstall(TComponent* AOwner);
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;
};

// The main archive file ("files.1" in the source folder, in ArchiveDirectory
// after a new-disk prompt, or the self-extracting setup with -e).
class TpsMainArchiveFile : public TStandardPathSpecifier {
    KIT_CLASS(TpsMainArchiveFile, TStandardPathSpecifier)
public:
    explicit TpsMainArchiveFile(TComponent* AOwner);
    void CheckObject(TComponent* Object) override;
    String GetDescription() override;
    String GetPath(TComponent* Object) override;
    String GetShortDescription() override;
    // When not blank, the folder of "files.1" in place of the source folder.
    String ArchiveDirectory;

protected:
    bool KeepsPath() const override { return false; }
};

// ---------------------------------------------------------------------------
template <class T>
TPathSpecifierClass PathSpecifierClassOf() {
    static const TPathSpecifierClassRec Rec = {
        [](TComponent* Owner) -> TCustomPathSpecifier* { return New<T>(Owner); },
        [](const TCustomPathSpecifier* S) { return dynamic_cast<const T*>(S) != nullptr; }};
    return &Rec;
}
