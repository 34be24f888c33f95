/*
 * Models an install project as a tree: containers keep helpers in FHelpers, and each install
 * object points back to its container. Processing runs down the tree through Process and
 * InstallObjects, while progress, disk and download events climb it through
 * DoInformationEventControl and fan out to helpers through Broadcast. Program-wide lists and the
 * id table track the objects alive, so construction and destruction have to keep them in step.
 * Both ends of a link register as holders of each other, and BeforeDestruction uses these records
 * to tell the right objects. Setters mostly store plain values while a form loads, and Loaded then
 * settles what the form left out.
 */
#include "cmp_TInstallContainer.h"
#include "routines_crypto.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

#include "Forms.h"
#include "cmp_TUninstallEXE.h"
#include "routines_API.h"
#include "routines_Components.h"
#include "routines_Strings.h"
#include "uArchiveLayout.h"

// ---------------------------------------------------------------------------
// Program-wide state
TInstallContainerList* InstallContainerList = nullptr;
// May be null: the code here tests it before use. Objects made at design time attach themselves to
// it, and groups fall back to it.
TInstallRoot* CurrentInstall = nullptr;
// File objects join in their constructor and leave through LeaveLists; the list does not own them.
TCustomInstallFileList* InstallFileList = nullptr;
TCustomInstallFileList* FailedActiveXList = nullptr;
THnwlCompress* SharedCompressor = nullptr;
bool RaiseActiveXErrors = true;
String InstallRegKey;
TDateTime InstallStartTime = 0;
TUniqueIDTable UniqueIDTable;
// Counts the components TpsFileContainer::SetName had to rename, which gives each of them a new
// number.
int NameClashCounter = 0;
TList* WizardFormList = nullptr;
bool BuildAborted = false;

namespace {

// Module initialisation and finalisation.
struct TModelModule {
    // The compressor is made without an owner, so nothing but the destructor below frees it.
    TModelModule() {
        NameClashCounter = 0;
        BuildAborted = false;
        UniqueIDTable.Rebuilt = false;
        UniqueIDTable.Clear();
        RaiseActiveXErrors = true;
        FailedActiveXList = New<TCustomInstallFileList>();
        InstallRegKey.clear();
        WizardFormList = New<TList>();
        InstallFileList = New<TCustomInstallFileList>();
        SharedCompressor = New<THnwlCompress>(nullptr);
        InstallContainerList = New<TInstallContainerList>();
    }
    // An exception that left this destructor would end the program, hence the catch. FreeAndNil
    // also clears the globals, so objects destroyed later find null and leave the lists alone.
    ~TModelModule() {
        try {
            FreeAndNil(FailedActiveXList);
            FreeAndNil(WizardFormList);
            FreeAndNil(InstallFileList);
            FreeAndNil(SharedCompressor);
            FreeAndNil(InstallContainerList);
        } catch (...) {
        }
        InstallRegKey.clear();
    }
};
// Has to stay below the globals it fills. Within one source file objects are initialised in order
// of definition, so UniqueIDTable and InstallRegKey exist when this constructor runs and are
// destroyed after it.
TModelModule ModelModule;

// False when there is no compressor, so callers need no test of their own.
bool SharedCompressorAborted() {
    return SharedCompressor && SharedCompressor->GetAbort();
}

// The stored form of a group's password: the same digest form as the
// installation password's.
String GroupPasswordDigest(const String& Text) {
    return PasswordDigest(Text);
}

// Ends in a backslash because Process appends the product name directly.
const char* const UninstallKeyBase = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The first standard specifier of class T; IEPathSpecifier when there is none.
template <class T>
T* StandardSpecifier() {
    // A null list ends in the same exception as a list without a match.
    if (StandardPathSpecList)
        for (int I = 0; I < StandardPathSpecList->GetCount(); ++I)
            if (T* S = dynamic_cast<T*>(StandardPathSpecList->Items(I))) return S;
    throw IEPathSpecifier("Could not find the path specifier");
}

// A null owner gives false, as dynamic_cast of a null pointer yields null.
bool IsFormOwner(TComponent* Owner) {
    return dynamic_cast<TCustomForm*>(Owner) != nullptr;
}

// Those that hear of every install object that goes.
std::unordered_set<TInstallContainer*>& Listeners() {
    // Allocated once and never deleted, so the set still exists for containers that are destroyed
    // while the program shuts down.
    static auto* L = new std::unordered_set<TInstallContainer*>;
    return *L;
}
// Source of FCreation. The numbers start at 1 and are not reused, so a higher number means a
// younger object.
uint64_t Creations = 0;

// The systems a new object accepts. Process excludes an object when the running system is not in
// its set, so on Linux the set has to hold osLinux.
OSSet InitialOS() {
    if (GetOSVersion() == osLinux) return OSSet{osLinux};
    return OSSet{oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP};
}

// The list stores untyped pointers, and the cast from void adjusts nothing, so entries must have
// been put in as TObject pointers. A null entry or one of another class gives null, which the
// callers test.
template <class T>
T* ListItemAs(TList* L, int Index) {
    return dynamic_cast<T*>(static_cast<TObject*>(L->Get(Index)));
}

}  // namespace

int32_t StatusPercent(int64_t Value, int64_t Total) {
    return static_cast<int32_t>(ArchiveLayout::PercentValue(Value, Total));
}

// Without an install component the answer is dtTraditionalNet, so HasUndownloadedNetFiles goes on
// to look at the files instead of returning false at once.
TDistributeType GetDistributeType() {
    return CurrentInstall ? CurrentInstall->GetDistributeType() : dtTraditionalNet;
}

// Accepts null. Methods call it as ::IsDesigning because the component's member of the same name
// hides it inside a class.
bool IsDesigning(const TComponent* Component) {
    return Component && Component->IsDesigning();
}

bool IsInstallRunning() {
    return CurrentInstall && CurrentInstall->GetRunning();
}

// ---------------------------------------------------------------------------
// Lists
int TInstallContainerList::Add(TInstallContainer* Item) {
    // Raised before the list is touched, so a refused item leaves it unchanged.
    if (!Item) throw IEContainerList("Cannot add a blank entry to the TInstallContainerList object");
    return TList::Add(Item);
}

// Each object is listed once, and a project's objects go the last made
// first: the search starts from the end.
int TInstallContainerList::Remove(TInstallContainer* Item) {
    return TList::RemoveItem(Item, FromEnd);
}

int TCustomInstallFileList::Add(TCustomInstallFile* Item) {
    if (!Item) throw IECustomInstallFileList("Cannot add a blank entry to the TCustomInstallFileList object");
    return TList::Add(Item);
}

int TCustomInstallFileList::Remove(TCustomInstallFile* Item) {
    return TList::RemoveItem(Item, FromEnd);
}

// ---------------------------------------------------------------------------
// The id table
int32_t TUniqueIDTable::Take() {
    // Hands out the lowest free id, so released ids come back into use: with 0, 1 and 2 taken and
    // 1 released, the next call returns 1.
    for (int32_t I = 0; I < UniqueIDCount; ++I)
        if (!Used[I]) {
            Used[I] = true;
            return I;
        }
    throw IECustomInstallFile("Cannot create another file object: all %d file ids are in use", {UniqueIDCount});
}

// Ids outside 0 to UniqueIDCount - 1 are ignored, because a number read from a form can be
// anything.
void TUniqueIDTable::Release(int32_t ID) {
    if (ID >= 0 && ID < UniqueIDCount) Used[ID] = false;
}

// Marking an id that is already marked changes nothing and reports no clash, so an object may hold
// its own id twice.
void TUniqueIDTable::Hold(int32_t ID) {
    if (ID >= 0 && ID < UniqueIDCount) Used[ID] = true;
}

// Frees the ids only; the Rebuilt flag is left as it is.
void TUniqueIDTable::Clear() {
    for (bool& B : Used) B = false;
}

// ---------------------------------------------------------------------------
// TInstallContainer
TInstallContainer::TInstallContainer(TComponent* AOwner) : TComponent(AOwner) {
    // On a new form the specifiers precede the first install object.
    if (IsFormOwner(AOwner) && StandardPathSpecList) StandardPathSpecList->CreateMissingSpecifiers(AOwner);
    FOS = InitialOS();
    FCreation = ++Creations;
    // FListed records that the object really joined the list, so the removal later is tried just
    // for objects that did.
    if (InstallContainerList) {
        InstallContainerList->Add(this);
        FListed = true;
    }
}

TInstallContainer::~TInstallContainer() {
    // Only reached without BeforeDestruction when the construction failed.
    if (FListens) Listeners().erase(this);
    // BeforeDestruction empties FHelpers and clears FListens and FListed, so after a normal
    // destruction none of these steps is done twice.
    for (TInstallContainer* H : FHelpers) H->DropHolder(this);
    if (FListed && InstallContainerList) InstallContainerList->Remove(this);
}

void TInstallContainer::AfterConstruction() {
    inherited::AfterConstruction();
    // Asked here and not in the constructor: while a base constructor runs, typeid reports the
    // base class and not the class being made, and the test would go wrong.
    FListens = HearsOfEveryContainer();
    if (FListens) Listeners().insert(this);
}

// Compares exact classes. The plain classes named here are told about their own container and
// helpers through FHolders, which is enough for them. A class derived from one of them, say from
// TInstallDirectory, returns true, since its ContainerDestroying may care about objects it is not
// linked to.
bool TInstallContainer::HearsOfEveryContainer() const {
    const std::type_info& Class = typeid(*this);
    return Class != typeid(TInstallGroup) && Class != typeid(TCustomInstallGroup) && Class != typeid(TInstallDirectory) &&
           Class != typeid(TCustomInstallFile) && Class != typeid(TInstallFile) && Class != typeid(TUninstallEXE);
}

// FHolders keeps a count for each holder, because one object can hold another more than once. With
// a count of 2 the first call leaves 1 and the holder stays; the second call removes it. An
// unknown holder is ignored.
void TInstallContainer::DropHolder(TInstallContainer* Holder) {
    auto It = FHolders.find(Holder);
    if (It != FHolders.end() && --It->second <= 0) FHolders.erase(It);
}

void TInstallContainer::BeforeDestruction() {
    // Marks the object as going before others hear of it. TCustomInstallGroup::SetContainer relies
    // on this: a group that loses its container must not attach itself to an install component
    // that is being destroyed.
    Destroying();
    // Those that may hold it are told, the last made first: the ones that
    // hold it, and those that hear of every one that goes. A container of a
    // project that goes as a whole is so not told to every other one.
    if (FListens) Listeners().erase(this);
    FListens = false;
    // The receivers are copied first because ContainerDestroying changes FHolders through
    // DropHolder and may lead to further destructions, which would upset a loop over the sets
    // themselves.
    std::vector<TInstallContainer*> Told;
    Told.reserve(FHolders.size() + Listeners().size());
    for (const auto& H : FHolders) Told.push_back(H.first);
    for (TInstallContainer* L : Listeners())
        if (!FHolders.count(L)) Told.push_back(L);
    // The set of listeners has no order of its own, while creation numbers are distinct and give a
    // fixed one: objects numbered 3, 7 and 5 are told as 7, 5, 3.
    std::sort(Told.begin(), Told.end(),
              [](const TInstallContainer* A, const TInstallContainer* B) { return A->FCreation > B->FCreation; });
    for (TInstallContainer* Other : Told) {
        // One that went meanwhile, or no longer holds it, has nothing to hear.
        if (Other == this || (!FHolders.count(Other) && !Listeners().count(Other))) continue;
        // Other is used as a pointer only from here on. The lookups above compare addresses, so
        // they do not touch an object that has gone in the meantime.
        try {
            Other->ContainerDestroying(this);
        } catch (...) {
            // a destruction goes on whatever the others make of it
        }
    }
    // Helpers that reset their Container when told have already left FHelpers. The rest are
    // released here, not destroyed.
    for (TInstallContainer* H : FHelpers) H->DropHolder(this);
    FHelpers.clear();
    FReceiverCount = -1;
    ForgetPathValues();
    if (FListed && InstallContainerList) InstallContainerList->Remove(this);
    FListed = false;
    inherited::BeforeDestruction();
}

int TInstallContainer::FileContainerCount() {
    return CompCount<TFileContainer>();
}

TFileContainer* TInstallContainer::FileContainers(int Index) {
    return Comp<TFileContainer>(Index);
}

void TInstallContainer::SetDestDir(const String& Value) {
    FDestDir = Value;
    // Paths remembered during an install stage may contain the old directory, as a
    // TpsFileContainer resolves through GetDestination. The same call follows other changes to the
    // destination.
    ForgetPathValues();
}

void TInstallContainer::SetDestDirType(TCustomPathSpecifier* Value) {
    // Tells Loaded that the form named a specifier, even a null one, so that the design-time
    // default is not treated as still in force.
    FDestDirTypeAssigned = true;
    // CheckObject can throw, for example when a container is given a TpsFileContainer. It runs
    // before the field changes, so a refused specifier leaves the old one in place.
    if (!IsLoading() && Value) Value->CheckObject(this);
    FDestDirType = Value;
    // Asks to be told when the specifier is destroyed; Notification then clears the pointer, which
    // would otherwise dangle.
    if (Value) Value->FreeNotification(this);
    ForgetPathValues();
}

// Sets both parts without CheckObject and without marking the specifier as assigned. It serves for
// defaults and for destinations the code itself chooses.
void TInstallContainer::StoreDestination(TCustomPathSpecifier* Type, const String& Dir) {
    FDestDirType = Type;
    if (Type) Type->FreeNotification(this);
    FDestDir = Dir;
    ForgetPathValues();
}

// Called from the other object's BeforeDestruction, when that object is still whole, so
// dynamic_cast still sees its real class.
void TInstallContainer::ContainerDestroying(TInstallContainer* Container) {
    // Every container hears of every one that goes: the class is asked only
    // of one that is among the helpers.
    if (Container && std::find(FHelpers.begin(), FHelpers.end(), Container) != FHelpers.end() &&
        dynamic_cast<TInstallObject*>(Container))
        RemoveHelper(Container);
}

void TInstallContainer::PostStatusMessage(const String& Text) {
    // The parameter object lives until Broadcast returns, so a receiver must copy the text and not
    // keep the pointer.
    TObjectPtr<TMessageParameter> P(New<TMessageParameter>());
    P->Message = Text;
    Broadcast(this, scMessage, P.get());
}

void TInstallContainer::EndStatusMessage() {
    Broadcast(this, scMessageEnd, nullptr);
}

// Does nothing here; TFileContainer overrides it, acts on the event and hands it to its own
// container.
void TInstallContainer::DoInformationEventControl(TObject* Sender, int Code, TObject* PO) {}

void TInstallContainer::StatusNotify(TObject* Sender, int Code, TObject* PO) {}

// The two parts are joined with no separator, so DestDir brings its own leading backslash: a
// specifier path of C:\App and a DestDir of \Bin give C:\App\Bin. Without a specifier DestDir
// stands alone.
String TInstallContainer::GetDestination() {
    // Within an install stage the specifier's path is resolved once.
    String Path = FDestDirType ? FDestDirType->PathFor(this) + FDestDir : FDestDir;
    return RemoveBackslash(Path);
}

// AddHelper asks each new helper for this number to find its place, so a class that can be a
// helper has to override it.
int TInstallContainer::RegisteredType() {
    throw IEInstallContainer("Class must declare a registered type");
}

void TInstallContainer::AddHelper(TInstallContainer* Helper) {
    if (!Helper) throw IEInstallContainer("Cannot add a blank base helper component to %s", {GetName()});
    if (Helper == this) throw IEInstallContainer("Circular reference");
    // Walks from this object up to the outermost container. If the helper were one of these
    // ancestors, the tree would contain a loop and recursive work such as SetCurrentInstallType
    // would not end. A container that is no TInstallObject has no container of its own and ends
    // the walk.
    if (auto* Self = dynamic_cast<TInstallObject*>(this))
        for (TInstallContainer* C = Self->GetContainer(); C;) {
            if (C == Helper) throw IEInstallContainer("Circular reference");
            auto* Up = dynamic_cast<TInstallObject*>(C);
            if (!Up) break;
            C = Up->GetContainer();
        }
    // FHelpers is ordered by rising RegisteredType, which is also the order of installing. The new
    // helper goes before the first one of an equal or higher type: with types 10, 20, 20, 30, a
    // new 20 gets index 1, ahead of the other two. If no type is as high, it goes to the end.
    const int NewType = Helper->RegisteredType();
    size_t Index = FHelpers.size();
    for (size_t I = 0; I < FHelpers.size(); ++I)
        if (FHelpers[I]->RegisteredType() >= NewType) {
            Index = I;
            break;
        }
    // This class goes to the front whatever its type, so it is processed before the helpers
    // present at that moment.
    if (Helper->ClassNameIs("TINSTALLBDE")) Index = 0;
    FHelpers.insert(FHelpers.begin() + static_cast<std::ptrdiff_t>(Index), Helper);
    // Makes this container a holder of the helper, so that it is told when the helper is destroyed
    // and can take it out of FHelpers.
    Helper->AddHolder(this);
    // Minus one means not counted; the next Broadcast counts the receivers again.
    FReceiverCount = -1;
}

// Undoes one AddHelper: the first match goes, together with one count in its FHolders. A null or
// unknown helper changes nothing. The loop has to end after the erase, which invalidates the
// iterator.
void TInstallContainer::RemoveHelper(TComponent* Helper) {
    if (!Helper) return;
    for (auto It = FHelpers.begin(); It != FHelpers.end(); ++It)
        if (*It == Helper) {
            (*It)->DropHolder(this);
            FHelpers.erase(It);
            FReceiverCount = -1;
            return;
        }
}

TInstallContainer* TInstallContainer::Helpers(int Index) const {
    if (Index < 0 || Index >= HelperCount())
        throw IEInstallContainer(
            "Tried to reference a helper component in the following component: %s. The following index was used: %d",
            {GetName(), Index});
    return FHelpers[static_cast<size_t>(Index)];
}

void TInstallContainer::CompError(int Index, int Found) const {
    // The second number tells how many helpers of the class asked for there are.
    throw IEInstallContainer(
        "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer component. The "
        "parameters are probably reversed. Index: %d, ComponentType: %d",
        {Index, Found});
}

// Passes the type down the whole tree, since Process and IsIncluded of each object look at their
// own FCurrentInstallType.
void TInstallContainer::SetCurrentInstallType(TInstallType Value) {
    for (int I = 0; I < HelperCount(); ++I) FHelpers[static_cast<size_t>(I)]->SetCurrentInstallType(Value);
    FCurrentInstallType = Value;
}

// An empty set becomes itFull. With no type at all, the object would be installed in a custom
// install only.
void TInstallContainer::SetInstallTypes(TInstallTypeSet Value) {
    FInstallTypes = Value.Empty() ? TInstallTypeSet{itFull} : Value;
}

void TInstallContainer::Broadcast(TObject* Sender, int Code, TObject* PO) {
    // A directory broadcasts every progress point of its files to all of
    // them, and a file does nothing with it: without a helper that acts on
    // the codes, a broadcast costs nothing, however many files there are.
    auto Reached = [](TInstallContainer* H) { return H->RegisteredType() >= rtFirstStatusReceiver && H->ReceivesStatus(); };
    // The count is kept between calls and reset to -1 when the helpers change, so ReceivesStatus
    // has to give a steady answer for a given object.
    if (FReceiverCount < 0) FReceiverCount = static_cast<int>(std::count_if(FHelpers.begin(), FHelpers.end(), Reached));
    if (FReceiverCount == 0) return;
    // Receivers may change the helper list. The fixed Count bounds the loop when helpers are
    // added, and the test against HelperCount stops it when some are removed: of 5 helpers with 2
    // removed on the way, no index above 2 is read.
    const int Count = HelperCount();
    for (int I = 0; I < Count && I < HelperCount(); ++I) {
        TInstallContainer* H = FHelpers[static_cast<size_t>(I)];
        if (Reached(H)) H->StatusNotify(Sender, Code, PO);
    }
}

void TInstallContainer::Process() {
    // The exclusion is stored in FInclude, so it outlasts this call and also shows in IsIncluded.
    if (!FOS.Contains(GetOSVersion())) FInclude = false;
    // Exceptions other than EAbort reach the caller. As each helper has this catch in its own
    // Process, an abort inside one helper does not stop its siblings.
    try {
        if (OnBeforeProcess) OnBeforeProcess(this);
        // Sent for excluded objects too. FInclude is tested after it, so a handler of
        // OnBeforeProcess can still switch the object on or off.
        Broadcast(this, scBeforeProcess, nullptr);
        if (!FInclude) return;
        if (OnProcess) OnProcess(this);
        Broadcast(this, scProcess, nullptr);
        // A custom install ignores the install types and goes by FInclude alone. In the other
        // cases an object with the types {itFull} stops here unless the current type is itFull,
        // after OnProcess has run but before anything is installed.
        if (FCurrentInstallType != itCustom && !FInstallTypes.Contains(FCurrentInstallType)) return;
        InstallObjects();
        // The base InstallObjects has set this already; here it also holds for an override that
        // does not call the base.
        FDone = true;
        // Reached after the installing has succeeded, since an exception or an early return skips
        // it.
        if (CurrentInstall && FUninstall) WriteUninstallInfo(UninstallKeyBase + CurrentInstall->GetProductName());
        if (OnAfterProcess) OnAfterProcess(this);
        Broadcast(this, scAfterProcess, nullptr);
    } catch (EAbort&) {
        // the silent abort ends this object's processing
    }
}

void TInstallContainer::InstallObjects() {
    // Set before the helpers run, because TInstallObject::Process returns at once during a running
    // install while its container is not done. Set after the loop, it would keep all the helpers
    // from being installed.
    FDone = true;
    const int Count = HelperCount();
    for (int I = 0; I < Count && I < HelperCount(); ++I) {
        TInstallContainer* H = FHelpers[static_cast<size_t>(I)];
        // Helpers without this flag are not started by their container. TFileRelated sets it in
        // its constructor, so files, directories and groups start with it on.
        if (H->FInstallWithContainer) H->Process();
    }
}

// Applies the same rule as Process, without the test of the operating system, so that sizes can be
// added up beforehand. Example: with the types {itFull}, an included object counts for itFull and
// itCustom but for no other type.
bool TInstallContainer::IsIncluded() {
    if (!FInclude) return false;
    return FCurrentInstallType == itCustom || FInstallTypes.Contains(FCurrentInstallType);
}

void TInstallContainer::Loaded() {
    // A null reference is not written to a form. If the form named no specifier, it was null when
    // saved, and the default set by AfterConstruction has to be taken back.
    if (FDestDirTypeDefaulted && !FDestDirTypeAssigned) SetDestDirType(nullptr);
    FDestDirTypeDefaulted = false;
    ForgetPathValues();   // what loading stored went past the setters
    inherited::Loaded();
}

void TInstallContainer::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FDestDirType) {
        FDestDirType = nullptr;
        ForgetPathValues();
    }
}

// ---------------------------------------------------------------------------
// TInstallObject
TInstallObject::TInstallObject(TComponent* AOwner) : TInstallContainer(AOwner) {}

void TInstallObject::AfterConstruction() {
    inherited::AfterConstruction();
    // At design time a new object becomes a helper of the install component. That component is
    // left out itself, as it cannot be its own helper.
    if (::IsDesigning(this) && CurrentInstall && static_cast<TInstallContainer*>(CurrentInstall) != this) {
        // Looked up first because it throws when missing, and then nothing has been linked yet.
        TpsContainerDestDir* Spec = StandardSpecifier<TpsContainerDestDir>();
        // Links both sides without SetContainer, so FContainerAssigned stays false and Loaded can
        // tell this default from a container read from the form.
        CurrentInstall->AddHelper(this);
        FContainerDefaulted = true;
        StoreContainer(CurrentInstall);
        StoreDestination(Spec, "");
        FDestDirTypeDefaulted = true;
    }
}

void TInstallObject::Loaded() {
    // The form named no container, so the default one is taken back. This runs before the
    // inherited call ends the loading state: SetContainer then changes the link and leaves the
    // destination alone.
    if (FContainerDefaulted && !FContainerAssigned) SetContainer(nullptr);
    FContainerDefaulted = false;
    inherited::Loaded();
}

void TInstallObject::SetContainer(TInstallContainer* Value) {
    // Set even when the value is the current one. A form that names the default container has made
    // its choice, and Loaded must not undo it.
    FContainerAssigned = true;
    if (Value == FContainer) return;
    // Look the specifier up first so that a missing one changes nothing.
    TpsContainerDestDir* Spec = (Value && !IsLoading()) ? StandardSpecifier<TpsContainerDestDir>() : nullptr;
    // The new link comes first because AddHelper can refuse it, for instance for a circular
    // reference. The object then still belongs to its old container.
    if (Value) Value->AddHelper(this);
    if (FContainer) FContainer->RemoveHelper(this);
    StoreContainer(Value);
    ForgetPathValues();
    // While loading, the destination comes from the form and must not be replaced by the defaults
    // below.
    if (IsLoading()) return;
    // In a new container the object starts in the container's own directory, with an empty
    // DestDir. Without a container a specifier that points to the container has no meaning and is
    // cleared; another kind is kept.
    if (Value)
        StoreDestination(Spec, "");
    else if (dynamic_cast<TpsContainerDestDir*>(FDestDirType))
        FDestDirType = nullptr;
}

// Registers this object as a holder of its container, so that it is told when the container goes.
// Once BeforeDestruction has dropped that claim, FContainerDropped stops a later change from
// dropping it twice or registering an object that is going.
void TInstallObject::StoreContainer(TInstallContainer* Value) {
    if (Value == FContainer) return;
    if (FContainer && !FContainerDropped) FContainer->DropHolder(this);
    FContainer = Value;
    if (Value && !FContainerDropped) Value->AddHolder(this);
}

TInstallObject::~TInstallObject() {
    if (FContainer && !FContainerDropped) FContainer->DropHolder(this);
}

void TInstallObject::BeforeDestruction() {
    // Going, it has nothing more to hear of its container.
    if (FContainer) FContainer->DropHolder(this);
    // Set before the inherited call, which tells the holders of this object. The container is one
    // of them and takes the object out of its FHelpers there.
    FContainerDropped = true;
    inherited::BeforeDestruction();
}

void TInstallObject::ContainerDestroying(TInstallContainer* Container) {
    inherited::ContainerDestroying(Container);
    // SetContainer is virtual, so a group that loses its container this way moves to the install
    // component instead of staying without one.
    if (Container && Container == FContainer) SetContainer(nullptr);
}

void TInstallObject::Process() {
    // In a running install an object waits for its container: a handler that starts a helper early
    // has no effect until the container has set FDone. Outside a running install the object can be
    // processed by itself.
    if (CurrentInstall && IsInstallRunning() && FContainer && !FContainer->FDone) return;
    inherited::Process();
}

// ---------------------------------------------------------------------------
// TFileRelated
TFileRelated::TFileRelated(TComponent* AOwner) : TInstallObject(AOwner) {
    FInstallWithContainer = true;
}

void TFileRelated::AfterConstruction() {
    inherited::AfterConstruction();
    // Follows the default container set by the inherited call: the object also takes its archive
    // from there. Loaded takes this back if the form names no archive type.
    if (FContainerDefaulted) {
        FArchiveFileType = StandardSpecifier<TpsContainerArchiveFile>();
        FArchiveFileTypeDefaulted = true;
        FArchiveFile.clear();
    }
}

void TFileRelated::Loaded() {
    if (FArchiveFileTypeDefaulted && !FArchiveFileTypeAssigned) SetArchiveFileType(nullptr);
    FArchiveFileTypeDefaulted = false;
    inherited::Loaded();
    // Uses the path of a local archive if one is on record; otherwise FLocalArchivePath keeps its
    // value.
    String Path;
    if (ReadLocalFile(Path)) FLocalArchivePath = Path;
}

void TFileRelated::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FNetLocation) SetNetLocation(nullptr);
    if (AComponent == FArchiveFileType) FArchiveFileType = nullptr;
}

void TFileRelated::SetContainer(TInstallContainer* Value) {
    FContainerAssigned = true;
    if (Value == FContainer) return;
    const bool Loading = IsLoading();
    // The container's archive can be meant only if the container has one, that is, if it is a
    // TFileRelated itself. The lookup comes first so that a missing specifier throws before the
    // container has changed.
    TpsContainerArchiveFile* Spec =
        (!Loading && dynamic_cast<TFileRelated*>(Value)) ? StandardSpecifier<TpsContainerArchiveFile>() : nullptr;
    inherited::SetContainer(Value);
    // A form being loaded supplies its own archive properties, which must not be reset here.
    if (Loading) return;
    if (Spec)
        StoreArchive(Spec, "");
    else if (dynamic_cast<TpsContainerArchiveFile*>(FArchiveFileType))
        FArchiveFileType = nullptr;
}

// Stores without CheckObject and without setting FArchiveFileTypeAssigned, so it does not count as
// a choice of the user.
void TFileRelated::StoreArchive(TCustomPathSpecifier* Type, const String& File) {
    FArchiveFileType = Type;
    if (Type) Type->FreeNotification(this);
    FArchiveFile = File;
}

// True for specifiers whose path already includes the archive's file name. GetArchivePath appends
// FArchiveFile to the path, so with these FArchiveFile has to stay empty or the name would be
// spoiled.
static bool NamesWholeArchive(TCustomPathSpecifier* S) {
    return dynamic_cast<TpsContainerArchiveFile*>(S) || dynamic_cast<TpsMainArchiveFile*>(S);
}

void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* Value) {
    FArchiveFileTypeAssigned = true;
    if (!IsLoading() && Value) {
        // Can throw, and does so before the specifier and the file name change.
        Value->CheckObject(this);
        if (NamesWholeArchive(Value)) FArchiveFile.clear();
    }
    FArchiveFileType = Value;
    if (Value) Value->FreeNotification(this);
}

void TFileRelated::SetArchiveFile(const String& Value) {
    // With such a specifier the given name is dropped without an error.
    if (!IsLoading() && NamesWholeArchive(FArchiveFileType))
        FArchiveFile.clear();
    else
        FArchiveFile = Value;
}

void TFileRelated::SetNetLocation(TComponent* Value) {
    FNetLocation = Value;
    if (Value) Value->FreeNotification(this);
}

// Joined without a separator, like GetDestination: the specifier's path or ArchiveFile has to
// bring the backslash between them.
String TFileRelated::GetArchivePath() {
    String Path = FArchiveFileType ? FArchiveFileType->GetPath(this) + FArchiveFile : FArchiveFile;
    return RemoveBackslash(Path);
}

bool TFileRelated::IsArchiveAvailable() {
    // A path of blanks counts as none, and then the recorded one is asked for.
    if (!Trim(FLocalArchivePath).empty()) return true;
    String Path;
    return ReadLocalFile(Path);
}

// Built from the component's name, so renaming the component leads to another key. With an
// InstallRegKey of \Software\Demo and the name Files1 it is \Software\Demo\Files1.
String TFileRelated::LocalFileKey() const {
    return AddBackslash(InstallRegKey) + GetName();
}

// NetRootFolder and DownloadArchive: cmp_TInstallContainerNet.cpp.

void TFileRelated::DataReceived(TObject* Sender, const String& FileName, int Bytes, int TotalBytes, int FileSize,
                                const void* Buffer) {
    // Reports a block to the object's own event, then to its helpers, then to its container. Only
    // the event gets the buffer; the others see the figures in the parameter object, which is gone
    // when this method returns.
    TObjectPtr<TDownloadStatusParameter> P(New<TDownloadStatusParameter>());
    P->Bytes = Bytes;
    P->FileName = FileName;
    P->FileSize = FileSize;
    P->TotalBytes = TotalBytes;
    P->Percent = StatusPercent(TotalBytes, FileSize);
    if (OnDataReceived) OnDataReceived(this, FileName, Bytes, TotalBytes, FileSize, Buffer);
    Broadcast(this, scDownloadStatus, P.get());
    if (FContainer) FContainer->DoInformationEventControl(this, icDownloadStatus, P.get());
}

TComponent* FindNetLocation(TFileRelated* Obj) {
    if (!Obj) return nullptr;
    // An object's own location wins over an inherited one.
    if (Obj->GetNetLocation()) return Obj->GetNetLocation();
    // A file asks its container, which answers with its own location or that of the install
    // component. A container does not ask the one around it: for a file in a directory inside a
    // group, the group's location is not used.
    if (dynamic_cast<TCustomInstallFile*>(Obj) && Obj->GetContainer()) {
        if (auto* FC = dynamic_cast<TFileContainer*>(Obj->GetContainer())) return FindNetLocation(FC);
        return nullptr;
    }
    // Reached by containers and by files without a container.
    return CurrentInstall ? CurrentInstall->GetNetLocation() : nullptr;
}

// A blank directory gets a folder name by protocol, so the roots of an FTP and an HTTP server on
// one host stay apart: host\FTP Root directory and host\HTTP Root directory. A named directory
// gives the same folder for both.
String NetRootFolderName(const String& Hostname, const String& Directory, bool FTP) {
    String Host = MakeValidFileName(Hostname);
    if (Trim(Directory).empty()) return Host + (FTP ? "\\FTP Root directory" : "\\HTTP Root directory");
    return Host + "\\" + MakeValidFileName(Directory);
}

// ---------------------------------------------------------------------------
// TFileContainer
TFileContainer::TFileContainer(TComponent* AOwner) : TFileRelated(AOwner) {}

void TFileContainer::AfterConstruction() {
    inherited::AfterConstruction();
    if (!NeedsContainerSpecifier()) return;
    TComponent* Owner = GetOwner();
    String Name = "psFileContainer";
    // Tries psFileContainer, then psFileContainer1 and so on. If the first two exist, the loop
    // ends with psFileContainer2. Without an owner there is nothing to clash with and the plain
    // name stays.
    for (int N = 1; Owner && Owner->FindComponent(Name); ++N) Name = "psFileContainer" + IntToStr(N);
    TpsFileContainer* Spec = New<TpsFileContainer>(Owner, this);
    FContainerSpecifier = Spec;
    Spec->FreeNotification(this);
    // Switches off the clash handling in TpsFileContainer::SetName, which would rename another
    // component to free the name.
    Spec->FAutoNaming = true;
    try {
        Spec->SetName(Name);
    } catch (...) {
        // the container is not made: its specifier goes too
        FContainerSpecifier = nullptr;
        Spec->Free();
        throw;
    }
    Spec->FAutoNaming = false;
}

void TFileContainer::BeforeDestruction() {
    // The files are found through FHelpers, which the inherited call empties, so they have to be
    // freed before it.
    FreeFiles();
    // When the whole form goes, the specifier may already be in destruction and must not be freed
    // again. The field is cleared before Free so that nothing reaches the dying specifier through
    // it.
    if (TpsFileContainer* Spec = FContainerSpecifier; Spec && !Spec->IsDestroying()) {
        FContainerSpecifier = nullptr;
        try {
            Spec->Free();
        } catch (...) {
        }
    }
    inherited::BeforeDestruction();
}

void TFileContainer::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FContainerSpecifier) FContainerSpecifier = nullptr;
}

int TFileContainer::FileCount() const {
    return CompCount<TCustomInstallFile>();
}

TCustomInstallFile* TFileContainer::Files(int Index) const {
    return Comp<TCustomInstallFile>(Index);
}

// Compares without regard to case and looks at this container's own files, not at those of nested
// containers. ApplyProperties uses it to keep each source path single within a container.
TCustomInstallFile* TFileContainer::FindFile(const String& Path) const {
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H))
            if (SameText(F->SourcePath(), Path)) return F;
    return nullptr;
}

// Covers the container's own files; nested containers are not searched.
bool TFileContainer::HasNetFiles() const {
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H))
            if (F->GetNet()) return true;
    return false;
}

void TFileContainer::FreeFiles() {
    FreeHelpersOfClass<TCustomInstallFile>();
}

void TFileContainer::DoNewDisk(TCustomInstallFile* File, TDiskParameter* Disk) {
    // The handler works on a copy that is written back afterwards, so a handler that throws leaves
    // the caller's path as it was. The file's tag becomes 1 only if a handler was there to answer.
    String Path = Disk->Path;
    if (OnNewDisk) {
        OnNewDisk(File, Disk->NewDisk, Path);
        File->SetTag(1);
    }
    Disk->Path = Path;
}

void TFileContainer::DoReplacing(TCustomInstallFile* File) {
    if (OnReplacing) OnReplacing(File);
    Broadcast(this, scReplacing, File);
}

void TFileContainer::DoStatus(TCustomInstallFile* File, TFileStatusParameter* Status) {
    if (OnStatus) OnStatus(File, Status->FilePercent, Status->TotalPercent);
    Broadcast(this, scFileStatus, Status);
}

void TFileContainer::DoInformationEventControl(TObject* Sender, int Code, TObject* PO) {
    // Outside a working stage events are dropped, and the containers above do not see them either.
    if (FState == ifsNone) return;
    auto NeedPO = [&] {
        if (!PO) throw IEFileContainer("%s got a nil PO parameter", {GetName()});
    };
    // A list [file, parameter] of the status and new-disk codes.
    auto ListOf = [&]() -> TList* {
        // Each case checks its parameter before using it. A wrong one throws, so the event does
        // not go further up.
        NeedPO();
        auto* L = dynamic_cast<TList*>(PO);
        if (!L) throw IEFileContainer("DoInformationEventControl--PO is not a TList object");
        if (L->GetCount() < 2) throw IEFileContainer("DoInformationEventControl--Not engouh parameters for status event");
        return L;
    };
    switch (Code) {
    case icReplacing: {
        NeedPO();
        auto* File = dynamic_cast<TCustomInstallFile*>(PO);
        if (!File) throw IEFileContainer("DoInformationEventControl parameter is not TInstallFile");
        DoReplacing(File);
        break;
    }
    case icInstallStatus:
    case icCompressStatus:
    case icCopyStatus: {
        TList* L = ListOf();
        auto* File = ListItemAs<TCustomInstallFile>(L, 0);
        if (!File) throw IEFileContainer("DoInformationEventControl says bad first parameter");
        auto* Status = ListItemAs<TFileStatusParameter>(L, 1);
        if (!Status) throw IEFileContainer("DoInformationEventControl says bad second parameter");
        // FBytesDone holds the bytes of the files already finished. With 3000 there and 500 done
        // of the current file, 3500 is set against FProgressTotal. Each container on the way up
        // overwrites these totals with its own figures.
        Status->TotalBytesDone = FBytesDone + Status->FileBytesDone;
        Status->TotalPercent = StatusPercent(Status->TotalBytesDone, FProgressTotal);
        DoStatus(File, Status);
        // Added after the report, or the last one would count the file twice. With 3000 done
        // before, a file of 1000 ends with a report of 4000, and FBytesDone then moves to 4000.
        if (Status->Stats.Done) FBytesDone += Status->Stats.FileSize;
        break;
    }
    case icNewDisk: {
        TList* L = ListOf();
        auto* File = ListItemAs<TCustomInstallFile>(L, 0);
        if (!File) throw IEFileContainer("DoInformationEventControl says bad %d parameter", {1});
        auto* Disk = ListItemAs<TDiskParameter>(L, 1);
        if (!Disk) throw IEFileContainer("DoInformationEventControl says bad %d parameter", {2});
        DoNewDisk(File, Disk);
        // The helpers get the list after OnNewDisk has run, so they see the path the handler
        // chose.
        Broadcast(this, scChangeDisk, L);
        break;
    }
    case icDownloadStatus: {
        NeedPO();
        auto* Download = dynamic_cast<TDownloadStatusParameter*>(PO);
        if (!Download) throw IEFileContainer("The PO object passed to %s is not a TDownloadStatusParameter object", {GetName()});
        // The data itself is not passed up, so a container's handler gets a null buffer and must
        // not read from it.
        if (OnDataReceived)
            OnDataReceived(this, Download->FileName, Download->Bytes, Download->TotalBytes, Download->FileSize, nullptr);
        Broadcast(this, scDownloadStatus, Download);
        break;
    }
    case icInstallSkipped:
    case icFileNotCopied: {
        NeedPO();
        auto* File = dynamic_cast<TCustomInstallFile*>(PO);
        if (!File) throw IEFileContainer("DoInformationEventControl says bad first parameter");
        // A file that is not copied sends no progress, so it is reported here as finished. Without
        // this the total would stop short of its end, as FProgressTotal may include the file's
        // size.
        TObjectPtr<TFileStatusParameter> Status(New<TFileStatusParameter>());
        Status->FileBytesDone = File->GetSize();
        Status->FilePercent = 100;
        Status->FileName = File->GetFileName();
        Status->TotalBytesDone = FBytesDone + File->GetSize();
        Status->TotalPercent = StatusPercent(Status->TotalBytesDone, FProgressTotal);
        DoStatus(File, Status.get());
        FBytesDone += File->GetSize();
        break;
    }
    default:
        break;
    }
    // Each level passes itself on as the sender, so a container sees its direct child there and
    // not the file where the event began.
    if (FContainer) FContainer->DoInformationEventControl(this, Code, PO);
}

namespace {
// The screen cursor is the hourglass while a container works and is put
// back as it was on every way out.
struct THourGlass {
    THourGlass() {
        if (Screen) {
            // Uses can be nested, as InstallObjects calls ReadInfoFromArchive: the inner object
            // saves and restores the hourglass, the outer one the user's cursor.
            FSaved = Screen->GetCursor();
            Screen->SetCursor(crHourGlass);
        }
    }
    ~THourGlass() {
        if (Screen) Screen->SetCursor(FSaved);
    }
    TCursor FSaved = crDefault;
};

// The files of an install stage come one by one from the same archive: the
// shared archive component keeps it open from one file to the next while
// the outermost stage runs.
struct TArchiveHold {
    // A nested container finds the archive already held and does not take it, so its end does not
    // close the archive for the containers around it.
    TArchiveHold() : FOwn(SharedCompressor && !SharedCompressor->ArchiveHeld()) {
        if (FOwn) SharedCompressor->HoldArchive(true);
    }
    ~TArchiveHold() {
        if (FOwn && SharedCompressor) SharedCompressor->HoldArchive(false);
    }
    bool FOwn;
};

// The uninstall log's subkey stays open from one file to the next as well,
// the folders made for the files are remembered, and so are the paths of
// the specifiers.
struct TInstallStage {
    TInstallStage() { HoldInstallStage(true); }
    ~TInstallStage() { HoldInstallStage(false); }
    // A member is built before the constructor's body and destroyed after the destructor's, so the
    // paths are kept for slightly longer than the stage lasts.
    TPathValuesHold Paths;
};
}  // namespace

void TFileContainer::InstallObjects() {
    // Lets DoInformationEventControl accept events. It is reset on each way out, since a state
    // left behind would make the container react to later events.
    FState = ifsInstall;
    try {
        // These three are released in reverse order when the block is left, also by an exception,
        // and before FState goes back to ifsNone.
        THourGlass Cursor;
        TArchiveHold Hold;
        TInstallStage Stage;
        try {
            String Path;
            if (ReadLocalFile(Path)) FLocalArchivePath = Path;
            // Has to come before TreeSize, so that the total is taken from the sizes as they are
            // after this reading.
            ReadInfoFromArchive();
            Broadcast(this, scInstallObjects, nullptr);
            if (FContainer) FContainer->DoInformationEventControl(this, icContainerBegin, this);
            // Counts what is included at this moment. A change to Include made in
            // OnBeforeInstallObjects does not alter the total any more.
            FProgressTotal = TreeSize(false);
            FBytesDone = 0;
            if (OnBeforeInstallObjects) OnBeforeInstallObjects(this);
            TInstallContainer::InstallObjects();
            if (FContainer) FContainer->DoInformationEventControl(this, icContainerEnd, this);
        } catch (...) {
            // Read before the handlers run, as they might change the compressor's state.
            const bool WasAborted = SharedCompressorAborted();
            // An exception from a handler is swallowed here so that the one which stopped the
            // install is the one the caller gets.
            try {
                Broadcast(this, scOperationFinished, nullptr);
                if (FFiresAfterInstallObjects && OnAfterInstallObjects) OnAfterInstallObjects(this, WasAborted);
            } catch (...) {
            }
            throw;
        }
        const bool WasAborted = SharedCompressorAborted();
        // After a success the same calls are made without that catch, so an exception from a
        // handler does reach the caller.
        Broadcast(this, scOperationFinished, nullptr);
        if (FFiresAfterInstallObjects && OnAfterInstallObjects) OnAfterInstallObjects(this, WasAborted);
    } catch (...) {
        FState = ifsNone;
        throw;
    }
    FState = ifsNone;
}

void TFileContainer::ReadInfoFromArchive() {
    THourGlass Cursor;
    // The files, then the file containers, in helper order; each list is
    // taken once (asking for the n-th file of a container walks its helpers).
    std::vector<TCustomInstallFile*> Files;
    std::vector<TFileContainer*> Containers;
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H))
            Files.push_back(F);
        else if (auto* C = dynamic_cast<TFileContainer*>(H))
            Containers.push_back(C);
    for (TCustomInstallFile* F : Files) F->ReadInfoFromArchive();
    for (TFileContainer* C : Containers) C->ReadInfoFromArchive();
    // Set last, so it stays unset when a file cannot be read.
    FInfoRead = true;
}

void TFileContainer::ReadFileInfo() {
    THourGlass Cursor;
    // The files in helper order, then the containers.
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H)) {
            // Within one build stage a file is read once: at stage 3 a file marked 3 is skipped,
            // and at stage 4 it is read again. Zero means no stage is running, and then each file
            // is read.
            if (CurrentBuildStage != 0 && F->FInfoStage == CurrentBuildStage) continue;
            F->ReadFileInfo();
            // Marked after the reading, so a file whose reading threw is tried again.
            F->FInfoStage = CurrentBuildStage;
        }
    for (int I = 0; I < FileContainerCount(); ++I) FileContainers(I)->ReadFileInfo();
}

int32_t TFileContainer::TotalSize(bool IncludeExcluded, bool Recurse) {
    int32_t Sum = 0;
    for (int I = 0; I < HelperCount(); ++I) {
        TInstallContainer* H = FHelpers[static_cast<size_t>(I)];
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H)) {
            // Added as unsigned because signed overflow is undefined in C++. The sum wraps
            // instead: 2000000000 plus 500000000 gives -1794967296.
            if (IncludeExcluded || F->IsIncluded()) Sum = static_cast<int32_t>(static_cast<uint32_t>(Sum) + static_cast<uint32_t>(F->GetSize()));
        } else if (auto* C = dynamic_cast<TFileContainer*>(H); C && Recurse) {
            if (IncludeExcluded || C->IsIncluded())
                Sum = static_cast<int32_t>(static_cast<uint32_t>(Sum) + static_cast<uint32_t>(C->TreeSize(IncludeExcluded)));
        }
    }
    return Sum;
}

// Works like TotalSize but takes in the nested containers in each case. An excluded container
// leaves out all that is in it unless IncludeExcluded is set.
int32_t TFileContainer::TotalCompressedSize(bool IncludeExcluded) {
    int32_t Sum = 0;
    for (int I = 0; I < HelperCount(); ++I) {
        TInstallContainer* H = FHelpers[static_cast<size_t>(I)];
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H)) {
            if (IncludeExcluded || F->IsIncluded())
                Sum = static_cast<int32_t>(static_cast<uint32_t>(Sum) + static_cast<uint32_t>(F->GetCompressedSize()));
        } else if (auto* C = dynamic_cast<TFileContainer*>(H)) {
            if (IncludeExcluded || C->IsIncluded())
                Sum = static_cast<int32_t>(static_cast<uint32_t>(Sum) +
                                           static_cast<uint32_t>(C->TotalCompressedSize(IncludeExcluded)));
        }
    }
    return Sum;
}

String TFileContainer::DownloadedArchivePath() {
    // A checked archive takes precedence over the recorded path; without either the call throws,
    // so a caller does not get an empty path.
    if (HasCheckedArchive()) return FLocalArchivePath;
    String Path;
    if (!ReadLocalFile(Path))
        throw IEFileContainer(
            "%s has not yet downloaded the archive file and therefore cannot retrieve the path of the archive file",
            {GetName()});
    return Path;
}

// Looks at the container's own files. An excluded file does not count, nor does one with its own
// location, and a traditional distribution needs no download at all.
bool TFileContainer::HasUndownloadedNetFiles() {
    if (GetDistributeType() == dtTraditional) return false;
    for (TInstallContainer* H : FHelpers)
        if (auto* F = dynamic_cast<TCustomInstallFile*>(H))
            if (F->GetNet() && F->GetInclude() && !F->GetNetLocation()) return true;
    return false;
}

// CopyFiles and Compress: cmp_TInstallFileBuild.cpp.

void TFileContainer::SetState(TInstallFileState Value) {
    try {
        // Assigning a state is a command: ifsInstall installs, ifsCopying copies and ifsCompress
        // compresses before the setter returns. Afterwards the state is ifsNone, so the assigned
        // value does not stay. Another value only resets it.
        switch (Value) {
        case ifsCompress: Compress(TCompressOptions{}); break;
        case ifsInstall: Process(); break;
        case ifsCopying: CopyFiles(); break;
        default: break;
        }
    } catch (...) {
        FState = ifsNone;
        throw;
    }
    FState = ifsNone;
}

// ---------------------------------------------------------------------------
// Groups
TInstallGroupDialogOptions::TInstallGroupDialogOptions(TComponent* AOwner) : FOwner(AOwner) {
    FDescription = New<TStringList>();
    FSmallIcon = New<TIcon>();
}

TInstallGroupDialogOptions::~TInstallGroupDialogOptions() {
    FreeAndNil(FDescription);
    FreeAndNil(FSmallIcon);
}

// Copies the content; the object keeps its own icon and the caller keeps his.
void TInstallGroupDialogOptions::SetSmallIcon(TIcon* Value) {
    FSmallIcon->Assign(Value);
}

void TInstallGroupDialogOptions::SetDescription(TStrings* Value) {
    FDescription->Assign(Value);
}

void TInstallGroupDialogOptions::SetPassword(const String& Value) {
    // Clears the digest and leaves FHasPassword as it was.
    if (Value.empty()) {
        FPassword.clear();
        return;
    }
    // Only the digest may be kept, never the text. The stored form holds the
    // digest: digesting it again while the group loads would replace the
    // password by the digest of its digest.
    const bool StoredDigest = FOwner && FOwner->IsLoading() && IsPasswordDigest(Value);
    // Text that is not yet a digest is digested during loading too. Outside loading the value is
    // digested whatever it looks like, as a user may type a password that has the form of a
    // digest.
    FPassword = StoredDigest ? Value : GroupPasswordDigest(Value);
    FHasPassword = true;
}

void TInstallGroupDialogOptions::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TInstallGroupDialogOptions*>(Source);
    if (!S) {
        inherited::Assign(Source);
        return;
    }
    FAllowChangeDir = S->FAllowChangeDir;
    FAllowExcludeInclude = S->FAllowExcludeInclude;
    FDescription->Assign(S->FDescription);
    FDisplayDirectory = S->FDisplayDirectory;
    FHasPassword = S->FHasPassword;
    // Copied directly, since it is a digest already; going through SetPassword would digest it
    // once more. FOwner is not copied, as these options still belong to their own group.
    FPassword = S->FPassword;
    FSmallIcon->Assign(S->FSmallIcon);
    FShowRegardlessOfInclude = S->FShowRegardlessOfInclude;
}

TCustomInstallGroup::TCustomInstallGroup(TComponent* AOwner) : TFileContainer(AOwner) {
    // The options get their group as owner because SetPassword has to know whether it is loading.
    FDialogOptions = New<TInstallGroupDialogOptions>(this);
}

TCustomInstallGroup::~TCustomInstallGroup() {
    FreeAndNil(FDialogOptions);
}

void TCustomInstallGroup::SetDialogOptions(TInstallGroupDialogOptions* Value) {
    FDialogOptions->Assign(Value);
}

void TCustomInstallGroup::SetContainer(TInstallContainer* Value) {
    if (Value && !dynamic_cast<TInstallRoot*>(Value) && !dynamic_cast<TCustomInstallGroup*>(Value))
        throw IEInstallGroup(
            "A TInstallGroup component can only be contained by a TInstall, or another TInstallGroup component");
    // A group without container falls back to the install component (not
    // to one that is being destroyed).
    if (!Value && CurrentInstall && static_cast<TInstallContainer*>(CurrentInstall) != this && !CurrentInstall->IsDestroying()) Value = CurrentInstall;
    inherited::SetContainer(Value);
}

// ---------------------------------------------------------------------------
// Directories
TInstallDirectory::TInstallDirectory(TComponent* AOwner) : TFileContainer(AOwner) {
    FInstallWithContainer = true;
    FInclude = true;
}

void TInstallDirectory::AfterConstruction() {
    inherited::AfterConstruction();
    if (::IsDesigning(this)) {
        // Counts the file containers of all kinds, this one included, as it joined the list in its
        // constructor: with two present, the new one becomes Install Directory 3. The number is
        // only a suggestion and can repeat after a deletion.
        int N = 0;
        if (InstallContainerList)
            for (int I = 0; I < InstallContainerList->GetCount(); ++I)
                if (dynamic_cast<TFileContainer*>(InstallContainerList->Items(I))) ++N;
        FDescription = "Install Directory " + IntToStr(N);
    }
}

void TInstallDirectory::RemoveMissingFiles() {
    // Goes backwards because freeing a file takes it out of the helpers and moves the later ones
    // down; going forwards would skip the file after each freed one.
    for (int I = FileCount() - 1; I >= 0; --I) {
        TCustomInstallFile* F = Files(I);
        if (!FileExists(AddBackslash(F->GetIncludeFromDir()) + F->GetFileName())) F->Free();
    }
}

// ---------------------------------------------------------------------------
// TpsFileContainer
TpsFileContainer::TpsFileContainer(TComponent* AOwner) : TCustomPathSpecifier(AOwner) {}

TpsFileContainer::TpsFileContainer(TComponent* AOwner, TFileContainer* AFileContainer) : TCustomPathSpecifier(AOwner) {
    FFileContainer = AFileContainer;
}

void TpsFileContainer::SetFileContainer(TFileContainer* Value) {
    FFileContainer = Value;
    if (Value) Value->FreeNotification(this);
    ForgetPathValues();
}

void TpsFileContainer::Loaded() {
    inherited::Loaded();
    // The container made its own specifier in AfterConstruction, and the form has now brought the
    // stored one. The stored one takes over, since other objects of the form refer to it.
    if (FFileContainer && FFileContainer->FContainerSpecifier && FFileContainer->FContainerSpecifier != this) {
        TpsFileContainer* Old = FFileContainer->FContainerSpecifier;
        FFileContainer->FContainerSpecifier = this;
        FreeNotification(FFileContainer);
        // Freed after the field has been changed. The container's Notification then finds another
        // specifier in FContainerSpecifier and leaves it alone.
        Old->Free();
    } else if (FFileContainer && !FFileContainer->FContainerSpecifier) {
        FFileContainer->FContainerSpecifier = this;
        FreeNotification(FFileContainer);
    }
}

void TpsFileContainer::SetName(const String& NewName) {
    // A name chosen by the container has been tested against the owner already; if it fails all
    // the same, the container has to hear of it.
    if (FAutoNaming) {
        inherited::SetName(NewName);
        return;
    }
    try {
        inherited::SetName(NewName);
    } catch (EComponentError&) {
        TComponent* Owner = GetOwner();
        TComponent* Other = Owner ? Owner->FindComponent(NewName) : nullptr;
        if (!Other || Other == this) return;   // the name stays as it was
        // The other component gives way, because references in a form go by name and this one has
        // to keep the stored name. The first clash renames the other to nameClash1, and then the
        // name is tried again.
        ++NameClashCounter;
        SetUniqueComponentName(Other, "nameClash" + IntToStr(NameClashCounter));
        inherited::SetName(NewName);
    }
}

void TpsFileContainer::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FFileContainer) {
        FFileContainer = nullptr;
        ForgetPathValues();
    }
}

void TpsFileContainer::CheckObject(TComponent* Object) {
    // GetPath asks the container for its destination. If a container used its own specifier, the
    // two would call each other without end. Null passes, as both casts give null.
    if (dynamic_cast<TFileContainer*>(Object) || dynamic_cast<TCustomInstallFile*>(Object))
        throw IEPathSpecifier("A file container cannot reference another file container or group");
}

String TpsFileContainer::GetPath(TComponent* Object) {
    CheckObject(Object);
    // Without a container the path is empty, so the object's DestDir stands alone.
    return FFileContainer ? FFileContainer->GetDestination() : String();
}

String TpsFileContainer::GetDescription() {
    if (!FFileContainer) return "Path specifier for unknown file container";
    return "Path into which " + FFileContainer->GetDescription() + " will be installed";
}

String TpsFileContainer::GetShortDescription() {
    if (!FFileContainer) return "Path specifier for unknown file container";
    return "<" + FFileContainer->GetDescription() + ">";
}

// ---------------------------------------------------------------------------
// TCustomInstallFile
TCustomInstallFile::TCustomInstallFile(TComponent* AOwner) : TFileRelated(AOwner) {
    FInstallWithContainer = true;
    FInclude = true;
    SetNet(false);
    FFileType = iftNormal;
    FState = ifsNone;
    // Throws when the ids are used up. It comes before the file list is joined, so an object that
    // could not be made does not stay listed.
    FUniqueID = UniqueIDTable.Take();
    FHoldsID = true;
    if (InstallFileList) {
        InstallFileList->Add(this);
        FInFileList = true;
    }
}

TCustomInstallFile::~TCustomInstallFile() {
    LeaveLists();
}

// Compares exact classes: the plain file classes do nothing with a status code, while a derived
// class may, and so it is counted as a receiver by Broadcast.
bool TCustomInstallFile::ReceivesStatus() const {
    const std::type_info& Class = typeid(*this);
    return Class != typeid(TCustomInstallFile) && Class != typeid(TInstallFile) && Class != typeid(TUninstallEXE);
}

// Runs from BeforeDestruction and again from the destructor, which also serves an object destroyed
// without BeforeDestruction. The flags make the second run harmless.
void TCustomInstallFile::LeaveLists() {
    if (FailedActiveXList) FailedActiveXList->Remove(this);
    if (FInFileList && InstallFileList) InstallFileList->Remove(this);
    FInFileList = false;
    // Released once only: after the first release another file may have taken the same id, and a
    // second one would free it under that file.
    if (FHoldsID) UniqueIDTable.Release(FUniqueID);
    FHoldsID = false;
}

void TCustomInstallFile::BeforeDestruction() {
    LeaveLists();
    inherited::BeforeDestruction();
}

void TCustomInstallFile::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // The id is no published property, so it is read through this hook while the form loads.
    Filer->DefineProperty(
        "UniqueID", [this](TReader& Reader) { SetStoredUniqueID(static_cast<int32_t>(Reader.ReadInteger())); }, {},
        true);
}

void TCustomInstallFile::SetStoredUniqueID(int32_t Value) {
    // The stored id replaces the one the constructor took, which is free
    // again. The stored one is held at once, so that a file object made
    // before the form's Loaded (by a road that runs inside the install's
    // Loaded) cannot take it.
    if (FHoldsID) UniqueIDTable.Release(FUniqueID);
    FUniqueID = Value;
    // The order matters when the stored id equals the one the constructor took: released and then
    // held, it ends up marked, while the reverse order would leave it free.
    UniqueIDTable.Hold(Value);
    // An id out of range, such as -1, is kept in FUniqueID but not counted as held, so LeaveLists
    // has nothing to release for it.
    FHoldsID = Value >= 0 && Value < UniqueIDCount;
}

void TCustomInstallFile::Loaded() {
    inherited::Loaded();
    // The ids the constructors took were given back as the stored ones were
    // read, so nothing is dropped here: the ids of the other file objects
    // alive stay theirs.
    UniqueIDTable.Rebuilt = true;
    UniqueIDTable.Hold(FUniqueID);
    FHoldsID = FUniqueID >= 0 && FUniqueID < UniqueIDCount;
}

String TCustomInstallFile::SourcePath() const {
    return AddBackslash(FIncludeFromDir) + FFileName;
}

String TCustomInstallFile::DestPath() {
    return AddBackslash(GetDestination()) + FDestName;
}

bool TCustomInstallFile::NeedsOwnArchive() const {
    return FNetLocation || FOverwriteMode == owVersion || FOverwriteMode == owDate || FOverwriteMode == owVersionDate;
}

void TCustomInstallFile::SetContainer(TInstallContainer* Value) {
    // The pattern of the setters below: while loading, the value is stored as read, because the
    // form holds the final value of each property and defaults would overwrite them. Afterwards
    // ApplyProperties gets the new value with the current ones of the other properties, and
    // settles what depends on it.
    if (IsLoading()) {
        inherited::SetContainer(Value);
        return;
    }
    ApplyProperties(Value, FIncludeFromDir, FFileName, FDestDir, FDestName, FDestDirType, FFileType, FActiveX);
}

void TCustomInstallFile::SetDestDir(const String& Value) {
    if (IsLoading()) {
        // The remembered paths need no care here, as Loaded drops them.
        FDestDir = Value;
        return;
    }
    ApplyProperties(FContainer, FIncludeFromDir, FFileName, Value, FDestName, FDestDirType, FFileType, FActiveX);
}

void TCustomInstallFile::SetDestDirType(TCustomPathSpecifier* Value) {
    if (IsLoading()) {
        // Goes through the inherited setter so that the specifier is marked as assigned, which
        // Loaded relies on.
        inherited::SetDestDirType(Value);
        return;
    }
    ApplyProperties(FContainer, FIncludeFromDir, FFileName, FDestDir, FDestName, Value, FFileType, FActiveX);
}

void TCustomInstallFile::SetDestName(const String& Value) {
    if (IsLoading()) {
        FDestName = Value;
        return;
    }
    ApplyProperties(FContainer, FIncludeFromDir, FFileName, FDestDir, Value, FDestDirType, FFileType, FActiveX);
}

void TCustomInstallFile::SetFileName(const String& Value) {
    if (IsLoading()) {
        FFileName = Value;
        return;
    }
    // A new name also replaces the destination name, the attributes and the ActiveX setting.
    ApplyProperties(FContainer, FIncludeFromDir, Value, FDestDir, FDestName, FDestDirType, FFileType, FActiveX);
}

void TCustomInstallFile::SetIncludeFromDir(const String& Value) {
    if (IsLoading()) {
        FIncludeFromDir = Value;
        return;
    }
    ApplyProperties(FContainer, Value, FFileName, FDestDir, FDestName, FDestDirType, FFileType, FActiveX);
}

void TCustomInstallFile::SetFileType(TInstallFileType Value) {
    if (IsLoading()) {
        FFileType = Value;
        return;
    }
    // A library type also sets the destination: iftApplicationSpecificDLL puts the file into
    // \System below the main install directory.
    ApplyProperties(FContainer, FIncludeFromDir, FFileName, FDestDir, FDestName, FDestDirType, Value, FActiveX);
}

void TCustomInstallFile::SetActiveX(bool Value) {
    if (IsLoading()) {
        FActiveX = Value;
        return;
    }
    // Turning it on makes the file a system-wide library as well; turning it off leaves the type
    // as it is.
    ApplyProperties(FContainer, FIncludeFromDir, FFileName, FDestDir, FDestName, FDestDirType, FFileType, Value);
}

// The install step and the registrations: cmp_TInstallFileInstall.cpp and
// cmp_TInstallFileWin.cpp; the build operations: cmp_TInstallFileBuild.cpp.

void TCustomInstallFile::ApplyProperties(TInstallContainer* C, const String& I, const String& F, const String& D,
                                         const String& N, TCustomPathSpecifier* S, TInstallFileType T, bool X) {
    // Takes the wanted values in the order container, source directory, file name, destination
    // directory, destination name, specifier, file type, ActiveX. Copies are changed on the way
    // and stored at the end, since the steps compare the new values with the fields as they were.
    String Dir = D;
    String DestName = N;
    // 1. Only a file container, or none.
    if (C && !dynamic_cast<TFileContainer*>(C))
        throw IECustomInstallFile(
            "The following TInstallFile component %s requires the Container property to be a component descended "
            "from the TFileContainer component",
            {GetName()});
    // 2. What changed.
    const bool FileNameChanged = !SameText(F, FFileName);
    // Case is ignored, so a change of case alone brings no new defaults, though the new spelling
    // is stored at the end.
    const bool SourceDirChanged = !SameText(I, FIncludeFromDir);
    const bool ContainerChanged = C != FContainer;
    const bool SpecifierChanged = S != FDestDirType;
    // 3. One file of a source path per container.
    if (C && (ContainerChanged || FileNameChanged || SourceDirChanged)) {
        const String Path = AddBackslash(I) + F;
        // The cast needs no test, as step 1 has let through nothing but file containers. The
        // search may find this very file, for example when only the case of its name changes, and
        // that is no duplicate.
        TCustomInstallFile* Other = static_cast<TFileContainer*>(C)->FindFile(Path);
        if (Other && Other != this) throw IEfcDuplicateFile("There is already a file with the name :%s", {Path});
    }
    const String NewSource = AddBackslash(I) + F;
    const String Ext = UpperCase(ExtractFileExt(F));
    // 4. A new file name gives the destination name and the attributes.
    if (FileNameChanged && !Trim(F).empty()) {
        // Replaces the destination name even if it differed before: changing a.dll to b.dll also
        // gives b.dll as the destination name.
        DestName = F;
        // Cleared first, so that nothing is left of the former file if the new source cannot be
        // read.
        FInstallAttributes = THnwlFileAttributesSet{};
        ReadSourceAttributes(NewSource);
    }
    // 5. Defaults of the extension.
    if (FileNameChanged || SourceDirChanged) {
        // Set both ways: a change from .HLP to .TXT turns it off again.
        FRegisterAsHelp = Ext == ".HLP" || Ext == ".CNT";
        bool SelfRegister = false;
        // A source that cannot be examined counts as one that does not register itself, so that a
        // name can be set before the file exists.
        try {
            SelfRegister = HasOLESelfRegister(NewSource);
        } catch (...) {
            SelfRegister = false;
        }
        // Overrides the caller's value, but only when the source has changed. A call from
        // SetActiveX changes neither name nor directory, so its value stands.
        X = (Ext == ".TLB" || Ext == ".OCX") ? true : SelfRegister;
    }
    // 6.
    if (X && !FActiveX) T = iftSystemWideDLL;
    // 7. Defaults of the destination specifier.
    if (SpecifierChanged && Ext.size() == 4 && (Ext == ".DLL" || Ext == ".OCX" || Ext == ".BLL" || Ext == ".EXE")) {
        // The choice runs on through the next steps. A .DLL given TpsSystem becomes
        // iftSystemWideDLL; step 8 then turns on the DLL counter and owVersionDate, and step 10
        // empties the destination directory.
        if (dynamic_cast<TpsWindow*>(S) || dynamic_cast<TpsBDEDLL*>(S))
            FOverwriteMode = owVersionDate;
        else if (dynamic_cast<TpsSystem*>(S))
            T = iftSystemWideDLL;
    }
    // 8. Defaults of a new file type.
    if (T != FFileType) {
        // Libraries replace a file by version and date. The two shared kinds are also counted in
        // the DLL counter. Going back to another type leaves both settings as they are.
        if (T == iftJustADLL || T == iftApplicationSpecificDLL) {
            FOverwriteMode = owVersionDate;
        } else if (T == iftVendorSharedDLL || T == iftSystemWideDLL) {
            FUpdateDLLCounter = true;
            FOverwriteMode = owVersionDate;
        }
    }
    // 9. The specifier (checked), then the container.
    TInstallContainer::SetDestDirType(S);
    // The calls name the base classes because this class's own setters lead back here and would
    // not end. If the container changes, this step replaces the specifier just set by the
    // container's directory, so it comes second; DestDir is written again at the end.
    TFileRelated::SetContainer(C);
    // 10. The library types fix their destination.
    if (T == iftApplicationSpecificDLL) {
        // Kept in Dir as well, because the last step writes Dir to FDestDir and would otherwise
        // bring back the old directory.
        Dir = "\\System";
        StoreDestination(StandardSpecifier<TpsMainInstall>(), Dir);
    } else if (T == iftVendorSharedDLL) {
        Dir = "\\System";
        StoreDestination(StandardSpecifier<TpsCommonFiles>(), Dir);
    } else if (T == iftSystemWideDLL) {
        // TpsSystem gives the whole path, so nothing may be appended to it.
        Dir.clear();
        StoreDestination(StandardSpecifier<TpsSystem>(), Dir);
    }
    // 11.
    FIncludeFromDir = I;
    FFileName = F;
    FDestDir = Dir;
    FDestName = DestName;
    FFileType = T;
    FActiveX = X;
    ForgetPathValues();
}

// ---------------------------------------------------------------------------
// Classes and published properties
namespace {

// Shared by files and containers. Where a last argument is given, it is the default value, and the
// constructor has to set the same: a property at its default is not stored in a form.
template <class T>
void PublishArchive(TClassBuilder<T>& R) {
    R.Prop("AddToArchive", &T::GetAddToArchive, &T::SetAddToArchive, lzcOverwrite);
    R.Prop("ArchiveFile", &T::GetArchiveFile, &T::SetArchiveFile);
    R.Prop("ArchiveFileType", &T::GetArchiveFileType, &T::SetArchiveFileType);
    R.Prop("NetLocation", &T::GetNetLocation, &T::SetNetLocation);
}

template <class T>
void PublishPlacement(TClassBuilder<T>& R) {
    R.Prop("Container", &T::GetContainer, &T::SetContainer);
    R.Prop("DestDir", &T::GetDestDir, &T::SetDestDir);
    R.Prop("DestDirType", &T::GetDestDirType, &T::SetDestDirType);
    R.Prop("Include", &T::GetInclude, &T::SetInclude, true);
    R.Prop("InstallTypes", &T::GetInstallTypes, &T::SetInstallTypes, AllInstallTypes);
    R.Prop("OS", &T::GetOS, &T::SetOS);
}

// The set shared by groups and directories, so that both offer the same events and options.
template <class T>
void PublishContainer(TClassBuilder<T>& R) {
    PublishArchive(R);
    R.Prop("OnDataReceived", &T::OnDataReceived);
    PublishPlacement(R);
    R.Prop("Description", &T::GetDescription, &T::SetDescription);
    R.Prop("OnAfterInstallObjects", &T::OnAfterInstallObjects);
    R.Prop("OnBeforeInstallObjects", &T::OnBeforeInstallObjects);
    R.Prop("OnNewDisk", &T::OnNewDisk);
    R.Prop("OnReplacing", &T::OnReplacing);
    R.Prop("OnStatus", &T::OnStatus);
    R.Prop("OnAfterProcess", &T::OnAfterProcess);
    R.Prop("OnBeforeProcess", &T::OnBeforeProcess);
}

}  // namespace

// An empty body registers the class by name and publishes no properties of its own.
KIT_REGISTER_CLASS(TMessageParameter) {}
KIT_REGISTER_CLASS(TDiskParameter) {}
KIT_REGISTER_CLASS(TFileStatusParameter) {}
KIT_REGISTER_CLASS(TDownloadStatusParameter) {}
KIT_REGISTER_CLASS(TInstallContainerList) {}
KIT_REGISTER_CLASS(TCustomInstallFileList) {}
KIT_REGISTER_CLASS(TInstallContainer) {}
KIT_REGISTER_CLASS(TInstallObject) {}
KIT_REGISTER_CLASS(TFileRelated) {}
KIT_REGISTER_CLASS(TFileContainer) {}
void TInstallRoot::LaunchProgram(const String& FileName, const String& Parameters) {
    // Throws rather than returning, so a caller cannot take the program for started.
    throw EProgramLauncherFailed("No program launcher to start %s", {FileName});
}

KIT_REGISTER_CLASS(TInstallRoot) {}

KIT_REGISTER_CLASS(TInstallGroupDialogOptions) {
    R.Prop("AllowChangeDir", &TInstallGroupDialogOptions::GetAllowChangeDir,
           &TInstallGroupDialogOptions::SetAllowChangeDir, true);
    R.Prop("AllowExcludeInclude", &TInstallGroupDialogOptions::GetAllowExcludeInclude,
           &TInstallGroupDialogOptions::SetAllowExcludeInclude, true);
    R.Prop("Description", &TInstallGroupDialogOptions::GetDescription, &TInstallGroupDialogOptions::SetDescription);
    R.Prop("DisplayDirectory", &TInstallGroupDialogOptions::GetDisplayDirectory,
           &TInstallGroupDialogOptions::SetDisplayDirectory, true);
    R.Prop("HasPassword", &TInstallGroupDialogOptions::GetHasPassword, &TInstallGroupDialogOptions::SetHasPassword,
           false);
    // Read through SetPassword, which keeps a stored digest and turns HasPassword on when the
    // value is not empty.
    R.Prop("Password", &TInstallGroupDialogOptions::GetPassword, &TInstallGroupDialogOptions::SetPassword);
    R.Prop("SmallIcon", &TInstallGroupDialogOptions::GetSmallIcon, &TInstallGroupDialogOptions::SetSmallIcon);
    R.Prop("ShowRegardlessOfInclude", &TInstallGroupDialogOptions::GetShowRegardlessOfInclude,
           &TInstallGroupDialogOptions::SetShowRegardlessOfInclude, true);
}

KIT_REGISTER_CLASS(TCustomInstallGroup) {}

KIT_REGISTER_CLASS(TInstallGroup) {
    PublishContainer(R);
    R.Prop("DialogOptions", &TInstallGroup::GetDialogOptions, &TInstallGroup::SetDialogOptions);
}

KIT_REGISTER_CLASS(TInstallDirectory) {
    PublishContainer(R);
}

KIT_REGISTER_CLASS(TpsFileContainer) {
    // Links a loaded specifier to its container; TpsFileContainer::Loaded uses it to replace the
    // one the container made itself.
    R.Prop("FileContainer", &TpsFileContainer::GetFileContainer, &TpsFileContainer::SetFileContainer);
}

KIT_REGISTER_CLASS(TCustomInstallFile) {}

KIT_REGISTER_CLASS(TInstallFile) {
    using T = TInstallFile;
    PublishArchive(R);
    PublishPlacement(R);
    R.Prop("Net", &T::GetNet, &T::SetNet, false);
    R.Prop("RunParameters", &T::GetRunParameters, &T::SetRunParameters);
    R.Prop("Uninstall", &T::GetUninstall, &T::SetUninstall, true);
    R.Prop("InstallAttributes", &T::GetInstallAttributes, &T::SetInstallAttributes);
    R.Prop("ActiveX", &T::GetActiveX, &T::SetActiveX, false);
    // Stands before FileName, which would overwrite it outside loading. While a form loads the
    // setters store plain values, so the order of the two does not matter there.
    R.Prop("DestName", &T::GetDestName, &T::SetDestName);
    R.Prop("FileName", &T::GetFileName, &T::SetFileName);
    R.Prop("FileType", &T::GetFileType, &T::SetFileType, iftNormal);
    R.Prop("IncludeFromDir", &T::GetIncludeFromDir, &T::SetIncludeFromDir);
    R.Prop("OverwriteMode", &T::GetOverwriteMode, &T::SetOverwriteMode, owAlways);
    R.Prop("RegisterAsHelp", &T::GetRegisterAsHelp, &T::SetRegisterAsHelp, false);
    R.Prop("RunAfterInstall", &T::GetRunAfterInstall, &T::SetRunAfterInstall, false);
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
