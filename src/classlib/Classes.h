// The component core: TObject, TPersistent, TComponent, TList, TStrings,
// TStringList, and the filer interface through which components read the
// extra values they keep in a stored form.
//
// Objects are made in two phases so that virtual calls see the most-derived
// class:  T* P = New<T>(args...)  runs the C++ constructor, then
// AfterConstruction(). They are destroyed with P->Free() (or FreeAndNil(P)),
// which runs BeforeDestruction() while the object is still whole, then
// deletes it. A component's constructor takes its owner first:
//     class TFoo : public TComponent {
//         KIT_CLASS(TFoo, TComponent)       // ClassType(), StaticClass(), inherited
//     public:
//         explicit TFoo(TComponent* AOwner) : TComponent(AOwner) {}
//     };
// and its published properties are registered in its .cpp (see TypInfo.h).
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Sets.h"
#include "Streams.h"
#include "SysUtils.h"

// <windows.h> maps GetObject to GetObjectA; ours is the string list's.
#ifdef GetObject
#undef GetObject
#endif

struct TClassInfo;
using TClass = const TClassInfo*;   // nullptr for a class that was never registered

class TObject;
class TPersistent;
class TComponent;
class TReader;
class TFiler;

KIT_DECLARE_EXCEPTION(EClassNotFound, EFilerError);

// Declares the class-information members of a class; put it first in the
// class body. Leaves the access at private, like the start of a class.
#define KIT_CLASS(Cls, Parent)                                      \
public:                                                             \
    using inherited = Parent;                                       \
    static TClass StaticClass();                                    \
    TClass ClassType() const override { return StaticClass(); }     \
                                                                    \
private:

// ---------------------------------------------------------------------------
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    // The nearest registered class of this object (its own when registered).
    virtual TClass ClassType() const { return StaticClass(); }
    // The C++ class name of the object itself, registered or not.
    String ClassName() const;
    bool ClassNameIs(const String& Name) const;   // ignores the case of A to Z
    TClass ClassParent() const;
    bool InheritsFrom(TClass AClass) const;

    // Second construction phase, run by New<T>() after the constructor.
    virtual void AfterConstruction() {}
    // First destruction phase, run by Free() before the destructor.
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete. Call only on an object made with New.
    void Free();
};

template <class T, class... A>
T* New(A&&... Args) {
    T* Obj = new T(std::forward<A>(Args)...);
    try {
        Obj->AfterConstruction();
    } catch (...) {
        delete Obj;
        throw;
    }
    return Obj;
}

template <class T>
void FreeAndNil(T*& Obj) {
    T* Tmp = Obj;
    Obj = nullptr;
    if (Tmp) Tmp->Free();
}

// unique_ptr deleter that Frees: TObjectPtr<TStringList> L(New<TStringList>());
// Never for a component that has an owner (the owner frees it).
struct TObjectFree {
    void operator()(TObject* Obj) const {
        if (Obj) Obj->Free();
    }
};
template <class T>
using TObjectPtr = std::unique_ptr<T, TObjectFree>;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Filers: DefineProperties lets a persistent keep values of its own in the
// stored form (a file's "UniqueID", a picture's binary "Data"). A reading
// filer calls ReadData when the stored form holds a value of that name.
class TFiler {
public:
    virtual ~TFiler() = default;
    using TReaderProc = std::function<void(TReader& Reader)>;
    using TWriterProc = std::function<void(TFiler& Writer)>;
    using TStreamProc = std::function<void(TStream& Stream)>;
    virtual void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData = {},
                                bool HasData = false) = 0;
    virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData = {},
                                      bool HasData = false) = 0;
    TPersistent* GetRoot() const { return FRoot; }

protected:
    TPersistent* FRoot = nullptr;
};

struct TStoredValue;   // one value of the stored form (StoredForm.cpp)

// A cursor over one stored value, handed to a DefineProperty reader.
// The Read functions raise EReadError (naming the line) when the value is
// not of the kind asked for.
class TReader {
public:
    TReader(const TStoredValue& Value, TComponent* Root, TComponent* Owner);
    int64_t ReadInteger();
    bool ReadBoolean();
    long double ReadFloat();
    String ReadString();
    String ReadIdent();
    // A list ( ... ): ReadListBegin, then values while !EndOfList(), then ReadListEnd.
    void ReadListBegin();
    bool EndOfList();
    void ReadListEnd();
    TComponent* GetRoot() const { return FRoot; }
    TComponent* GetOwner() const { return FOwner; }
    int GetLine() const;   // line of the value being read
    [[noreturn]] void Error(const String& Message) const;   // EReadError "Line N: Message"

private:
    const TStoredValue& Next();
    const TStoredValue* FValue;
    std::vector<std::pair<const TStoredValue*, size_t>> FLists;   // open lists and their read position
    bool FDone = false;
    TComponent* FRoot;
    TComponent* FOwner;
};

// ---------------------------------------------------------------------------
class TPersistent : public TObject {
    KIT_CLASS(TPersistent, TObject)
public:
    // Copies Source into this object; raises EConvertError
    // "Cannot assign a <source class> to a <this class>" when neither side knows how.
    virtual void Assign(TPersistent* Source);
    virtual String GetNamePath() const;
    virtual TPersistent* GetOwner() const { return nullptr; }
    // Extra stored values; see TFiler.
    virtual void DefineProperties(TFiler* Filer) {}

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers that owns nothing.
enum TListNotification { lnAdded, lnExtracted, lnDeleted };
// Where a search of a list starts.
enum TListDirection { FromBeginning, FromEnd };
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
    KIT_CLASS(TList, TObject)
public:
    void BeforeDestruction() override;   // Clear, so that Notify of a descendant sees every item go
    ~TList() override;
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    int Remove(void* Item);          // index it had, or -1
    void* Extract(void* Item);       // removes without lnDeleted; the item or nullptr
    int IndexOf(void* Item) const;
    // The same, searching from the given end: the first occurrence from
    // there. A list that takes its last items away first finds them at once.
    int IndexOfItem(void* Item, TListDirection Direction) const;
    int RemoveItem(void* Item, TListDirection Direction);
    void* Get(int Index) const;      // Items[Index]
    void Put(int Index, void* Item);
    void* operator[](int Index) const { return Get(Index); }
    int GetCount() const { return static_cast<int>(FList.size()); }
    void SetCount(int NewCount);     // grows with nullptr
    int GetCapacity() const { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int NewCapacity);
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void Sort(const TListSortCompare& Compare);
    void Pack();                     // removes the nullptr items
    void* First() const;
    void* Last() const;
    virtual void Clear();
    static void Error(const String& Msg, int Data);   // EListError with %d replaced by Data

protected:
    virtual void Notify(void* Ptr, TListNotification Action) {}
    std::vector<void*> FList;
};

// ---------------------------------------------------------------------------
// TStrings: abstract list of strings with objects. The changing operations
// are virtual so that a descendant can react to every change.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
    KIT_CLASS(TStrings, TPersistent)
public:
    virtual int Add(const String& S);
    virtual int AddObject(const String& S, TObject* AObject);
    void Append(const String& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Insert(int Index, const String& S) = 0;
    virtual void InsertObject(int Index, const String& S, TObject* AObject);
    virtual void Move(int CurIndex, int NewIndex);
    virtual int IndexOf(const String& S) const;
    virtual int IndexOfName(const String& Name) const;
    virtual int IndexOfObject(TObject* AObject) const;
    bool Equals(TStrings* Strings) const;   // same strings in the same order (case counts)
    virtual void LoadFromFile(const String& FileName);
    virtual void LoadFromStream(TStream& Stream);
    virtual void SaveToFile(const String& FileName);
    virtual void SaveToStream(TStream& Stream);

    // Strings[Index], Objects[Index], Count
    virtual String Get(int Index) const = 0;
    virtual void Put(int Index, const String& S);
    virtual TObject* GetObject(int Index) const { return nullptr; }
    virtual void PutObject(int Index, TObject* AObject) {}
    virtual int GetCount() const = 0;
    String GetStrings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const String& S) { Put(Index, S); }
    TObject* GetObjects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
    String operator[](int Index) const { return Get(Index); }

    // Text: every line followed by CR LF. Setting it splits at CR, LF or CR LF.
    virtual String GetText() const;
    virtual void SetText(const String& Value);
    // CommaText / DelimitedText: items separated by the delimiter, an item
    // with blanks, quotes or delimiters enclosed in quotes with quotes doubled.
    String GetCommaText() const;
    void SetCommaText(const String& Value);
    String GetDelimitedText() const;
    void SetDelimitedText(const String& Value);
    char GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(char Value) { FDelimiter = Value; }
    char GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char Value) { FQuoteChar = Value; }
    // Names[Index] and Values[Name] of "Name=Value" lines.
    String GetName(int Index) const;
    String GetValue(const String& Name) const;
    void SetValue(const String& Name, const String& Value);   // empty Value deletes the line
    String GetValueFromIndex(int Index) const;

    int GetUpdateCount() const { return FUpdateCount; }
    void DefineProperties(TFiler* Filer) override;   // the stored "Strings" list

    // Compares as IndexOf and IndexOfName do: by default ignoring case as Windows compares texts.
    virtual int CompareStrings(const String& S1, const String& S2) const;

protected:
    virtual void SetUpdateState(bool Updating) {}
    [[noreturn]] void Error(const String& Msg, int Data) const;   // EStringListError
    void ReadData(TReader& Reader);

private:
    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
    KIT_CLASS(TStringList, TStrings)
public:
    ~TStringList() override;
    int Add(const String& S) override;
    int AddObject(const String& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    // Binary search of a sorted list: true when found; Index is the match
    // (the first of equal ones) or where S would be inserted.
    virtual bool Find(const String& S, int& Index) const;
    int IndexOf(const String& S) const override;
    void Insert(int Index, const String& S) override;
    void InsertObject(int Index, const String& S, TObject* AObject) override;
    void Move(int CurIndex, int NewIndex) override;   // refused, before anything is taken out, when sorted
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    String Get(int Index) const override;
    void Put(int Index, const String& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCount() const override { return static_cast<int>(FList.size()); }

    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    int CompareStrings(const String& S1, const String& S2) const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    virtual void InsertItem(int Index, const String& S, TObject* AObject);

private:
    struct TItem {
        String FString;
        TObject* FObject = nullptr;
    };
    void ExchangeItems(int Index1, int Index2);
    void QuickSort(int L, int R, const TStringListSortCompare& Compare);
    void SortNow(const TStringListSortCompare& Compare);
    std::vector<TItem> FList;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
};

// ---------------------------------------------------------------------------
// TCollection: an owned, ordered list of items of one class; the stored form
// keeps it as  Prop = < item ... end item ... end >.
class TCollection;
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
    KIT_CLASS(TCollectionItem, TPersistent)
public:
    // The item joins Collection in AfterConstruction, so make it with New or TCollection::Add.
    explicit TCollectionItem(TCollection* ACollection) : FPending(ACollection) {}
    ~TCollectionItem() override;
    void AfterConstruction() override;
    TCollection* GetCollection() const { return FCollection; }
    void SetCollection(TCollection* Value);
    int GetIndex() const;   // -1 outside a collection
    virtual void SetIndex(int Value);
    int GetID() const { return FID; }   // unique in its collection, never reused
    virtual String GetDisplayName() const { return ClassName(); }

protected:
    void Changed(bool AllItems);   // tells the collection (outside its updates)

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    TCollection* FPending = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
    KIT_CLASS(TCollection, TPersistent)
public:
    // ItemClass: a registered TCollectionItem class; Add makes items of it.
    explicit TCollection(TClass AItemClass) : FItemClass(AItemClass) {}
    void BeforeDestruction() override;   // frees the items
    ~TCollection() override;
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Assign(TPersistent* Source) override;   // the same number of new items, each assigned
    virtual void BeginUpdate();
    virtual void EndUpdate();
    void Clear();
    void Delete(int Index);
    TCollectionItem* FindItemID(int ID) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* GetItem(int Index) const;
    void SetItem(int Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }
    TClass GetItemClass() const { return FItemClass; }
    int GetUpdateCount() const { return FUpdateCount; }

protected:
    // After a change outside BeginUpdate/EndUpdate: the item changed, or nullptr for all.
    virtual void Update(TCollectionItem* Item) {}
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    TClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// ---------------------------------------------------------------------------
enum TComponentStateItem {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
    csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;
enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
    KIT_CLASS(TComponent, TPersistent)
public:
    // The owner is kept at once; the component joins the owner's list in
    // AfterConstruction (so the owner's Notification sees the whole object).
    // A component made under a designing owner is designing from the start.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    void AfterConstruction() override;
    // Sets csDestroying, tells the components that asked for free
    // notification, frees the owned components (the last one first) and
    // leaves the owner.
    void BeforeDestruction() override;

    TComponent* GetOwner() const override { return FOwner; }
    const String& GetName() const { return FName; }
    // A valid identifier (or empty), unique among the owner's components
    // (ignoring case); else EComponentError.
    virtual void SetName(const String& NewName);
    int GetTag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    TComponentState GetComponentState() const { return FComponentState; }
    bool IsLoading() const { return FComponentState.Contains(csLoading); }
    bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
    bool IsDestroying() const { return FComponentState.Contains(csDestroying); }

    // Components[Index] in the order they joined, ComponentCount, ComponentIndex.
    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int Index) const;
    int GetComponentIndex() const;
    void SetComponentIndex(int Value);
    // The owned component of that name (ignoring case), or nullptr.
    TComponent* FindComponent(const String& AName) const;
    // Whether AComponent is one of the owned components (AComponent may be
    // a pointer to a component freed since: it is only compared).
    bool Owns(const TComponent* AComponent) const { return FOwned.count(AComponent) != 0; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    void Destroying();   // sets csDestroying on this component and the ones it owns

    // AComponent gets Notification(this, opRemove) when this component is freed
    // (and this one when AComponent is); components of one owner hear of each
    // other through the owner anyway.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // The stored form's nesting: the reader calls SetParentComponent with the
    // enclosing object before it reads a component's properties.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) {}

    // Gives a component that is still loading its Loaded now, for work that
    // must see a whole stored form while it is still being read; the reader
    // passes over a component that is no longer loading.
    void FinishLoading();

    void SetDesigning(bool Value, bool SetChildren = true);
    String GetNamePath() const override { return FName; }
    // Where the designer shows a component without a window: low word left, high word top.
    // Kept in the stored form as the extra values "Left" and "Top".
    int32_t GetDesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(int32_t Value) { FDesignInfo = Value; }
    void DefineProperties(TFiler* Filer) override;

protected:
    friend class TStoredFormLoader;
    // Called once the whole stored form has been read and its references
    // fixed; clears csLoading, so an override still sees its component
    // loading until it calls the inherited Loaded.
    virtual void Loaded();
    // Tells this component that AComponent joins it (opInsert), or this
    // component and every component it owns that AComponent leaves (opRemove,
    // which also drops a free notification between them).
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
    // InsertComponent asks the joining component, which asks the new owner.
    virtual void ValidateInsert(TComponent* AComponent) {}
    virtual void ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }
    void SetComponentStateItem(TComponentStateItem Item, bool Value);

    TComponent* FOwner = nullptr;
    String FName;
    int FTag = 0;
    int32_t FDesignInfo = 0;
    TComponentState FComponentState;

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void SetReference(bool Enable);
    void RemoveNotification(TComponent* AComponent);
    void RunDestruction();
    // The owned components by name (upper case), so that a name is found
    // without a walk through a long list.
    void IndexName(TComponent* AComponent);
    void UnindexName(TComponent* AComponent);
    std::vector<TComponent*> FComponents;
    std::unordered_map<String, TComponent*> FNameIndex;
    std::unordered_set<const TComponent*> FOwned;
    std::vector<TComponent*> FFreeNotifies;
    bool FJoined = false;
    bool FDestructionDone = false;
    // Tells a component apart from a later one made at the same address.
    uint64_t FInstanceNumber;
};

// Whether Name is a valid identifier: a letter or '_' first, then letters, digits or '_'.
bool IsValidComponentName(const String& Name);
