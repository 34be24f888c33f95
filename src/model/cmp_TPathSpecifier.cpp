/*
 * Turns named locations into real paths for install objects and remembers the results while a
 * stage asks for that. PathFor goes through Remembered, which calls the specifier's GetPath when
 * no stored value fits; most specifiers that depend on the object or the install run CheckObject
 * first and throw if they cannot serve it. Specifiers enter the global lists once constructed and
 * leave them when destroyed, and both the cache and the lists rely on that. A separate class list
 * tells CreateMissingSpecifiers what to create. InitPathSpecifierModule must have run before the
 * lists exist, and they are nullptr again after the module ends.
 */
#include "cmp_TPathSpecifier.h"
#include <unordered_map>
#include <utility>
#include "TypInfo.h"
#include "cmp_TInstallContainer.h"
#include "exceptions_Harnwell.h"
#include "routines_API.h"
#include "routines_ExpandPaths.h"
#include "routines_Registry.h"
#include "routines_Strings.h"

// The lists are tested for nullptr at nearly every use, because specifiers may be created before
// the module starts or destroyed after it ends.
TPathSpecifierList* PathSpecifierList = nullptr;
TStandardPathSpecList* StandardPathSpecList = nullptr;
TPathSpecifierClassList* PathSpecifierClassList = nullptr;

namespace {

const char* const SThereIsNoInstall = "There is no TInstall component so the path specifier could not be expanded for %s";

// The current install's source and switches, or nothing when there is no
// install component (or it does not tell them).
TInstallSourceInfo* CurrentSourceInfo() { return dynamic_cast<TInstallSourceInfo*>(CurrentInstall); }

// Whether Object is the install component (the root of the tree).
bool IsInstallComponent(const TObject* Object) { return dynamic_cast<const TInstallRoot*>(Object) != nullptr; }

String NameOf(TComponent* Object) { return Object ? Object->GetName() : String(); }

// The object serves just to name the culprit in the message; nullptr is accepted and gives an
// empty name.
void RequireInstall(TComponent* Object) {
    if (!CurrentInstall) throw IEPathSpecifier(SThereIsNoInstall, {NameOf(Object)});
}

// The paths remembered while a stage holds them, by the specifier (or the
// lookup) and the object.
struct TPathKey {
    // Both parts are compared by address, not by content. An address can be reused after an object
    // is freed, which is why destroying a specifier empties the cache.
    const void* Source;
    // This is nullptr for lookups made through RememberedPathValue.
    const void* Object;
    bool operator==(const TPathKey& K) const { return Source == K.Source && Object == K.Object; }
};
struct TPathKeyHash {
    size_t operator()(const TPathKey& K) const {
        // The factor makes the order of the two addresses count, so swapping source and object
        // normally gives another hash.
        return std::hash<const void*>()(K.Source) * 31 + std::hash<const void*>()(K.Object);
    }
};
struct TPathValues {
    std::unordered_map<TPathKey, String, TPathKeyHash> Values;
    // Number of holds now open. At 0 nothing is looked up or stored.
    int Holds = 0;
    // Counts the forgettings, so that a path resolved across one is not kept.
    uint64_t Generation = 0;
    // Set when the path being resolved came (also) from a handler.
    bool Unkept = false;
};
// Made at the first use and never freed: a specifier may go after the
// module's exit.
TPathValues& Paths() {
    static TPathValues* P = new TPathValues;
    return *P;
}

// Returns the stored path for Key or resolves and perhaps stores it. Resolving one path may
// resolve others through this same function, so the Unkept flag is saved, cleared for this level
// and merged back, much like a value on a stack.
template <class F>
String Remembered(const TPathKey& Key, bool Keeps, F Resolve) {
    TPathValues& P = Paths();
    // Without a hold each call resolves afresh, so changes to the objects show at once.
    if (P.Holds == 0) return Resolve();
    auto It = P.Values.find(Key);
    // A hit leaves Unkept alone, because a path made from a handler's answer never gets into the
    // map.
    if (It != P.Values.end()) return It->second;
    const bool OuterUnkept = P.Unkept;
    // Noted before resolving, to be compared once the path is known.
    const uint64_t Generation = P.Generation;
    P.Unkept = false;
    String Value;
    try {
        Value = Resolve();
    } catch (...) {
        // The outer level may catch the exception and go on, so it must still learn that a handler
        // took part.
        P.Unkept = OuterUnkept || P.Unkept;
        throw;
    }
    // A path made of an unkept one is not kept either.
    const bool Unkept = P.Unkept || !Keeps;
    // Passes the mark outwards: if a container's path came from a handler, the path built on it is
    // not stored either.
    P.Unkept = OuterUnkept || Unkept;
    // The hold may have ended, or the values been forgotten, while Resolve ran. If the generation
    // was 4 at the start and ForgetPathValues made it 5, the path is returned but not stored, as
    // it may rest on old settings.
    if (!Unkept && P.Holds > 0 && Generation == P.Generation) P.Values.emplace(Key, Value);
    return Value;
}

}  // namespace

// Opens or closes a hold. Holds nest: after two opens, the first close leaves the values in place
// and the second drops them. A close without an open is ignored.
void HoldPathValues(bool Hold) {
    TPathValues& P = Paths();
    if (Hold) {
        ++P.Holds;
        return;
    }
    if (P.Holds > 0 && --P.Holds == 0) {
        // Keeps a resolution that began under this hold from storing its path under a later one.
        ++P.Generation;
        // Swapping with an empty map gives back the table's memory as well, which clear need not
        // do.
        std::unordered_map<TPathKey, String, TPathKeyHash>().swap(P.Values);
    }
}

// Must be called when something a path depends on changes, as SetObjectLink does for a shortcut.
// Open holds stay open, so new paths are stored again afterwards.
void ForgetPathValues() {
    TPathValues& P = Paths();
    ++P.Generation;
    if (!P.Values.empty()) P.Values.clear();
}

String RememberedPathValue(const void* Key, const std::function<String()>& Lookup) {
    // The caller's key has to be an address that stands for this lookup alone, since nothing else
    // tells two lookups apart.
    return Remembered({Key, nullptr}, true, Lookup);
}

// ---------------------------------------------------------------------------
TCustomPathSpecifier::TCustomPathSpecifier(TComponent* AOwner) : TComponent(AOwner) {}

// Repeats the work of BeforeDestruction for an object destroyed without that call. FListed
// prevents a second removal, and forgetting twice does no harm.
TCustomPathSpecifier::~TCustomPathSpecifier() {
    if (FListed && PathSpecifierList) PathSpecifierList->Remove(this);
    FListed = false;
    ForgetPathValues();
}

void TCustomPathSpecifier::AfterConstruction() {
    inherited::AfterConstruction();
    if (PathSpecifierList) {
        // Joining waits until construction is complete, so a specifier whose constructor throws
        // never appears in the list.
        PathSpecifierList->Add(this);
        FListed = true;
    }
}

void TCustomPathSpecifier::BeforeDestruction() {
    if (FListed && PathSpecifierList) PathSpecifierList->Remove(this);
    FListed = false;
    // Stored paths are keyed by this object's address, which a later specifier might be given.
    ForgetPathValues();
    inherited::BeforeDestruction();
}

// The remembering entrance to GetPath. Calling GetPath directly always resolves again. The lambda
// runs before this call returns, so capturing by reference is enough.
String TCustomPathSpecifier::PathFor(TComponent* Object) {
    return Remembered({this, Object}, KeepsPath(), [&] { return GetPath(Object); });
}

// The base class accepts any object, nullptr included; derived classes throw when they cannot
// resolve a path for it.
void TCustomPathSpecifier::CheckObject(TComponent*) {}
// The other three descriptions fall back on this one, so a class that overrides just this text
// changes them all.
String TCustomPathSpecifier::GetDescription() { return "Unspecified"; }
String TCustomPathSpecifier::GetObjectDescription(TComponent*) { return GetDescription(); }
String TCustomPathSpecifier::GetShortDescription() { return GetDescription(); }
// Falls back on the object's long description, not on GetShortDescription.
String TCustomPathSpecifier::GetObjectShortDescription(TComponent* Object) { return GetObjectDescription(Object); }

// Asks the OnGetPath handler, and gives an empty path when there is none. Unkept is raised before
// the handler runs, so the enclosing Remembered calls see it even if the handler throws.
String TCustomPathSpecifier::GetPath(TComponent* Object) {
    String Path;
    if (OnGetPath) {
        // the handler may answer otherwise next time
        if (Paths().Holds > 0) Paths().Unkept = true;
        OnGetPath(Object, Path);
    }
    return Path;
}

TStandardPathSpecifier::TStandardPathSpecifier(TComponent* AOwner) : TCustomPathSpecifier(AOwner) {}

// A standard specifier stands in two lists, each with its own flag. It joins the general list
// first and leaves it last.
void TStandardPathSpecifier::AfterConstruction() {
    inherited::AfterConstruction();
    if (StandardPathSpecList) {
        StandardPathSpecList->Add(this);
        FStdListed = true;
    }
}

void TStandardPathSpecifier::BeforeDestruction() {
    if (FStdListed && StandardPathSpecList) StandardPathSpecList->Remove(this);
    FStdListed = false;
    inherited::BeforeDestruction();
}

TStandardPathSpecifier::~TStandardPathSpecifier() {
    if (FStdListed && StandardPathSpecList) StandardPathSpecList->Remove(this);
}

// ---------------------------------------------------------------------------
TCustomPathSpecifier* TPathSpecifierList::Items(int Index) const {
    return static_cast<TCustomPathSpecifier*>(Get(Index));
}

int TPathSpecifierList::Add(TCustomPathSpecifier* Specifier) {
    if (!Specifier) throw IEPathSpecifierList("Tried to add a nil object to the path specifier list");
    return TList::Add(Specifier);
}

int TPathSpecifierList::Remove(TCustomPathSpecifier* Specifier) { return TList::Remove(Specifier); }

// Returns the first match in list order. A missing class raises an exception, so callers need no
// null test.
TCustomPathSpecifier* TPathSpecifierList::FindByClass(TPathSpecifierClass Class) {
    for (int I = 0; I < GetCount(); ++I)
        if (IsSpecifierOf(Items(I), Class)) return Items(I);
    throw IEPathSpecifier("Could not find the path specifier");
}

void TPathSpecifierList::CreateMissingSpecifiers(TComponent* Owner) {
    // FNoneMissing lets repeated calls return at once instead of searching the list for each
    // class.
    if (!Owner || !PathSpecifierClassList || (PathSpecifierList && PathSpecifierList->FNoneMissing)) return;
    for (int I = 0; I < PathSpecifierClassList->GetCount(); ++I)
        CreatePathSpecifier(PathSpecifierClassList->Items(I), Owner, true);
    // Each class now has an instance in PathSpecifierList, which every new
    // specifier joins (a failed creation has thrown).
    if (PathSpecifierList) PathSpecifierList->FNoneMissing = true;
}

void TPathSpecifierList::Notify(void* Ptr, TListNotification Action) {
    TList::Notify(Ptr, Action);
    // Adding a specifier cannot make a class go missing, but removing one can, so the next
    // CreateMissingSpecifiers has to search again.
    if (Action != lnAdded) FNoneMissing = false;
}

int TPathSpecifierClassList::Add(TPathSpecifierClass Class) {
    if (!Class) throw IEPathSpecifierClassList("Tried to add a nil object to the path specifier list");
    // The new class may have no instance yet, so the shortcut taken by CreateMissingSpecifiers no
    // longer holds.
    if (PathSpecifierList) PathSpecifierList->FNoneMissing = false;
    // The list stores plain void pointers, so const is cast away here and comes back in Items.
    return TList::Add(const_cast<TPathSpecifierClassRec*>(Class));
}

TPathSpecifierClass TPathSpecifierClassList::Items(int Index) const {
    return static_cast<TPathSpecifierClass>(Get(Index));
}

// Creates a specifier and names it after its DefaultName. With OnlyIfMissing, a specifier of the
// class that belongs to any owner is enough to create nothing. A null class is ignored without an
// error.
void CreatePathSpecifier(TPathSpecifierClass Class, TComponent* Owner, bool OnlyIfMissing) {
    if (!Class) return;
    if (OnlyIfMissing && PathSpecifierList)
        for (int I = 0; I < PathSpecifierList->GetCount(); ++I)
            if (IsSpecifierOf(PathSpecifierList->Items(I), Class)) return;
    TCustomPathSpecifier* Specifier = Class->Create(Owner);
    try {
        Specifier->SetName(Specifier->DefaultName);
    } catch (...) {
        Specifier->Free();   // a name clash leaves no nameless specifier behind
        throw;
    }
}

// ---------------------------------------------------------------------------
// The standard specifiers.
#define KIT_SPECIFIER_BASICS(Cls, Name, Description, Short)        \
    Cls::Cls(TComponent* AOwner) : TStandardPathSpecifier(AOwner) { \
        DefaultName = Name;                                          \
    }                                                                \
    String Cls::GetDescription() { return Description; }           \
    String Cls::GetShortDescription() { return Short; }

// Each use defines a constructor and two descriptions; the GetPath methods follow separately. The
// quoted psName becomes DefaultName, which CreatePathSpecifier gives to the component.
KIT_SPECIFIER_BASICS(TpsBDEDLL, "psBDEDLL", "Borland Database Engine DLL Path", "BDE DLL")
KIT_SPECIFIER_BASICS(TpsCommonFiles, "psCommonFiles",
                     "Path of the common files directory under the program files directory", "Common files")
KIT_SPECIFIER_BASICS(TpsContainerArchiveFile, "psContainerArchiveFile", "Path to the archive file of the container",
                     "Container archive file")
KIT_SPECIFIER_BASICS(TpsContainerDestDir, "psContainerDestDir", "Path of the group (container)",
                     "Path of the group (container)")
KIT_SPECIFIER_BASICS(TpsDesktopMenu, "psDesktopMenu", "Path of the Desktop", "Desktop")
KIT_SPECIFIER_BASICS(TpsInstallSource, "psInstallSource", "Path from which the user ran the install", "Install source")
KIT_SPECIFIER_BASICS(TpsMainInstall, "psMainInstall", "Main installation directory", "Main install dir")
KIT_SPECIFIER_BASICS(TpsProgramFiles, "psProgramFiles", "Path of the program files directory", "Program files")
KIT_SPECIFIER_BASICS(TpsProgramMenu, "psProgramMenu", "Path of the Programs folder under the Start Menu",
                     "Program menu")
KIT_SPECIFIER_BASICS(TpsStartMenu, "psStartMenu", "Path of Start Menu", "Start menu")
KIT_SPECIFIER_BASICS(TpsStartupMenu, "psStartupMenu",
                     "Path of the Startup folder in the Programs folder under the Start Menu", "Startup menu")
KIT_SPECIFIER_BASICS(TpsSystem, "psSystem", "Path of system directory", "System dir")
KIT_SPECIFIER_BASICS(TpsMainArchiveFile, "psMainArchiveFile",
                     "Archive containing most or all non-internet installation files", "Main archive")
KIT_SPECIFIER_BASICS(TpsWindow, "psWindow", "Path of the Windows directory", "Windows dir")
#undef KIT_SPECIFIER_BASICS

String TpsBDEDLL::GetPath(TComponent*) {
    // Uses item 1 of a semicolon-separated registry value. When that is empty, a fixed folder
    // below the program files directory is returned, whether or not it exists.
    const String Path = GetListItem(ReadRegistryString(rrLocalMachine, "\\Software\\Borland\\Database Engine",
                                                       "DLLPath", ""),
                                    1, ';');
    if (!Path.empty()) return Path;
    return AddBackslash(GetProgramFilesDir()) + "Borland\\Common Files\\BDE";
}

// These paths ignore the object and check nothing. The trailing backslash is removed so that a
// location beginning with one can be appended: C:\Windows and \Fonts give C:\Windows\Fonts.
String TpsCommonFiles::GetPath(TComponent*) { return RemoveBackslash(GetCommonFilesDir()); }
String TpsDesktopMenu::GetPath(TComponent*) { return RemoveBackslash(GetDesktopDir()); }
String TpsProgramFiles::GetPath(TComponent*) { return RemoveBackslash(GetProgramFilesDir()); }
String TpsProgramMenu::GetPath(TComponent*) { return RemoveBackslash(GetProgramsMenuDir()); }
String TpsStartMenu::GetPath(TComponent*) { return RemoveBackslash(GetStartMenuDir()); }
String TpsStartupMenu::GetPath(TComponent*) { return RemoveBackslash(GetStartupMenuDir()); }
String TpsSystem::GetPath(TComponent*) { return RemoveBackslash(GetSystemDir()); }
String TpsWindow::GetPath(TComponent*) { return RemoveBackslash(GetWindowsDir()); }

// Container-relative specifiers ---------------------------------------------
namespace {
TInstallObject* RequireInstallObject(TComponent* Object, const String& SpecifierName) {
    // The cast also yields nullptr for a null object, which is then refused with an empty name in
    // the message.
    TInstallObject* IO = dynamic_cast<TInstallObject*>(Object);
    // The install component is the root of the tree: it has no container to
    // be relative to, and is refused like any object outside the tree.
    if (!IO || IsInstallComponent(IO))
        throw IEPathSpecifier("%s must be a %s to use the %s path specifier",
                              {NameOf(Object), "TInstallObject", SpecifierName});
    return IO;
}
}  // namespace

// The tests build on each other: an install object, then a container, then a container that has an
// archive. GetPath relies on all three and casts without testing again.
void TpsContainerArchiveFile::CheckObject(TComponent* Object) {
    TInstallObject* IO = RequireInstallObject(Object, DefaultName);
    if (!IO->GetContainer())
        throw IEPathSpecifier("Cannot use ddContainerArchiveFile for %s unless you assign a Container", {NameOf(Object)});
    if (!dynamic_cast<TFileRelated*>(IO->GetContainer()))
        throw IEPathSpecifier(
            "Cannot use the ddContainerArchiveFile path specifier for %s because the Container is not a TFileRelated "
            "descendant",
            {NameOf(Object)});
}

String TpsContainerArchiveFile::GetPath(TComponent* Object) {
    CheckObject(Object);
    auto* Container = static_cast<TFileRelated*>(dynamic_cast<TInstallObject*>(Object)->GetContainer());
    return RemoveBackslash(Container->GetArchivePath());
}

void TpsContainerDestDir::CheckObject(TComponent* Object) {
    TInstallObject* IO = RequireInstallObject(Object, DefaultName);
    if (!IO->GetContainer())
        throw IEPathSpecifier("Cannot use ddContainerDestDir for %s unless you assign a Container", {NameOf(Object)});
}

// The container may itself be placed relative to its own container, so one call can climb several
// levels of the tree.
String TpsContainerDestDir::GetPath(TComponent* Object) {
    CheckObject(Object);
    return RemoveBackslash(dynamic_cast<TInstallObject*>(Object)->GetContainer()->GetDestination());
}

// Describes the location with the container's name in it: a group described as Docs gives Path of
// the <Docs> group. Meant for display, so where GetPath would throw, this returns the general
// text.
String TpsContainerDestDir::GetObjectDescription(TComponent* Object) {
    try {
        CheckObject(Object);
        TInstallContainer* C = dynamic_cast<TInstallObject*>(Object)->GetContainer();
        // Tested first so that the root gets its own wording rather than that of a group.
        if (IsInstallComponent(C)) return "Main installation directory";
        if (auto* G = dynamic_cast<TCustomInstallGroup*>(C)) return Format("Path of the <%s> group", {G->GetDescription()});
        if (auto* FC = dynamic_cast<TFileContainer*>(C)) return Format("Path of the <%s> directory", {FC->GetDescription()});
        return Format("Path of the <%s> group", {C->GetName()});
    } catch (...) {
        return GetDescription();
    }
}

// The short form keeps just the name in angle brackets. A TFileContainer shows its description
// here and other containers their component name, so a group may read differently than in the long
// form.
String TpsContainerDestDir::GetObjectShortDescription(TComponent* Object) {
    try {
        CheckObject(Object);
        TInstallContainer* C = dynamic_cast<TInstallObject*>(Object)->GetContainer();
        if (IsInstallComponent(C)) return "Main installation directory";
        if (auto* FC = dynamic_cast<TFileContainer*>(C)) return Format("<%s>", {FC->GetDescription()});
        return Format("<%s>", {C->GetName()});
    } catch (...) {
        return GetDescription();
    }
}

// Specifiers of the current install -------------------------------------------
void TpsInstallSource::CheckObject(TComponent* Object) { RequireInstall(Object); }

String TpsInstallSource::GetPath(TComponent* Object) {
    CheckObject(Object);
    TInstallSourceInfo* Info = CurrentSourceInfo();
    // An install component that does not implement TInstallSourceInfo gives an empty path, not an
    // error.
    return Info ? RemoveBackslash(Info->GetSourceDir()) : String();
}

void TpsMainInstall::CheckObject(TComponent* Object) {
    RequireInstall(Object);
    // The path is the install component's own destination, so that component cannot be placed
    // relative to it. Both sides are cast to TObject because their pointer types differ.
    if (Object && static_cast<TObject*>(Object) == static_cast<TObject*>(CurrentInstall))
        throw IEPathSpecifier("Cannot use the ddMainInstallDir path specifier for a TInstall component");
}

String TpsMainInstall::GetPath(TComponent* Object) {
    CheckObject(Object);
    return RemoveBackslash(CurrentInstall->GetDestination());
}

void TpsMainArchiveFile::CheckObject(TComponent* Object) { RequireInstall(Object); }

// Picks the archive in a fixed order: the e switch, then ArchiveDirectory, then the source folder.
// With source D:\Kit, -eSetup.exe gives D:\Kit\Setup.exe; without the switch, ArchiveDirectory
// E:\Data gives E:\Data\files.1, and a blank one D:\Kit\files.1.
String TpsMainArchiveFile::GetPath(TComponent* Object) {
    CheckObject(Object);
    TInstallSourceInfo* Info = CurrentSourceInfo();
    const String Source = Info ? Info->GetSourceDir() : String();
    String SelfExtractor;
    if (Info && Info->GetSwitchValue('e', SelfExtractor)) {
        // A switch given without a name is an error and does not fall through to files.1.
        if (Trim(SelfExtractor).empty())
            throw IEInstall(
                "You forgot to pass in the name of the self-extracting executable. Usage example: \"-eSetup.exe\"");
        return AddBackslash(Source) + SelfExtractor;
    }
    if (!Trim(ArchiveDirectory).empty()) return AddBackslash(ArchiveDirectory) + "files.1";
    return AddBackslash(Source) + "files.1";
}

// ---------------------------------------------------------------------------
// Class information: the specifiers are stored as bare components.
KIT_REGISTER_CLASS(TCustomPathSpecifier) {}
KIT_REGISTER_CLASS(TStandardPathSpecifier) {}
KIT_REGISTER_CLASS(TpsBDEDLL) {}
KIT_REGISTER_CLASS(TpsCommonFiles) {}
KIT_REGISTER_CLASS(TpsContainerArchiveFile) {}
KIT_REGISTER_CLASS(TpsContainerDestDir) {}
KIT_REGISTER_CLASS(TpsDesktopMenu) {}
KIT_REGISTER_CLASS(TpsInstallSource) {}
KIT_REGISTER_CLASS(TpsMainInstall) {}
KIT_REGISTER_CLASS(TpsProgramFiles) {}
KIT_REGISTER_CLASS(TpsProgramMenu) {}
KIT_REGISTER_CLASS(TpsStartMenu) {}
KIT_REGISTER_CLASS(TpsStartupMenu) {}
KIT_REGISTER_CLASS(TpsSystem) {}
KIT_REGISTER_CLASS(TpsMainArchiveFile) {}
KIT_REGISTER_CLASS(TpsWindow) {}

// ---------------------------------------------------------------------------
// Module start-up and exit: the registries and the 14 standard classes.
namespace {
// Three states are needed, not two: after Finished the module must not start again.
enum class TModuleState { Fresh, Running, Finished };
TModuleState ModuleState = TModuleState::Fresh;   // constant-initialised: valid before any constructor runs
}  // namespace

// May be called by other start-up code before this file's own static object is constructed. The
// first call does the work and later ones return at once, also after the module has ended.
void InitPathSpecifierModule() {
    if (ModuleState != TModuleState::Fresh) return;
    ModuleState = TModuleState::Running;
    PathSpecifierList = New<TPathSpecifierList>();
    StandardPathSpecList = New<TStandardPathSpecList>();
    PathSpecifierClassList = New<TPathSpecifierClassList>();
    // The order here is the order in which CreateMissingSpecifiers creates them. TpsObjectLink is
    // not among them; a shortcut on a form creates it when needed.
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsBDEDLL>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsCommonFiles>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsContainerArchiveFile>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsContainerDestDir>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsDesktopMenu>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsInstallSource>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsMainInstall>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsProgramFiles>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsProgramMenu>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsStartMenu>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsStartupMenu>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsSystem>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsMainArchiveFile>());
    PathSpecifierClassList->Add(PathSpecifierClassOf<TpsWindow>());
}

namespace {
struct TPathSpecifierModule {
    // Does nothing if an earlier caller has already started the module.
    TPathSpecifierModule() { InitPathSpecifierModule(); }
    ~TPathSpecifierModule() {
        // Set before the lists go, so that a call to InitPathSpecifierModule during or after the
        // clean-up does not build them again.
        ModuleState = TModuleState::Finished;
        // Specifiers that outlive the module find nullptr here and skip their removal.
        FreeAndNil(PathSpecifierList);
        FreeAndNil(StandardPathSpecList);
        FreeAndNil(PathSpecifierClassList);
    }
};
TPathSpecifierModule PathSpecifierModule;
}  // namespace
