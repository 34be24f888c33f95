#include "Classes.h"

#include <algorithm>
#include <iterator>
#include <cxxabi.h>
#include <typeinfo>

#include "TypInfo.h"

// ---------------------------------------------------------------------------
// Names.

bool IsValidComponentName(const String& Name) {
    // Accepts ASCII letters, digits and underscores with no digit in front: "Edit_1" passes,
    // "1Edit" and the empty name do not. The ranges are compared directly, so the locale has no
    // influence.
    if (Name.empty()) return false;
    auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    if (!Alpha(Name[0])) return false;
    for (char C : Name)
        if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
    return true;
}

static String IntText(int64_t V) { return std::to_string(V); }

// ---------------------------------------------------------------------------
// TObject

String TObject::ClassName() const {
    // typeid on *this gives the class of the actual object, also when called through a base
    // pointer. If demangling fails, the raw name serves instead.
    const char* Mangled = typeid(*this).name();
    int Status = 0;
    char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    String Name = (Status == 0 && Demangled) ? String(Demangled) : String(Mangled);
    // __cxa_demangle returns memory from malloc, so it is given back with free; free accepts the
    // null of a failed call.
    std::free(Demangled);
    size_t P = Name.rfind("::");
    // Drops the namespace, so "ns::TItem" becomes "TItem".
    if (P != String::npos) Name.erase(0, P + 2);
    return Name;
}

bool TObject::ClassNameIs(const String& Name) const { return SameText(ClassName(), Name); }

TClass TObject::ClassParent() const {
    TClass C = ClassType();
    return C ? C->Parent : nullptr;
}

bool TObject::InheritsFrom(TClass AClass) const {
    TClass C = ClassType();
    return C && C->InheritsFrom(AClass);
}

void TObject::Free() {
    // Runs before delete, while the derived parts still exist; inside a base destructor they would
    // be gone already. The object must have come from new, and the caller's pointer is dead
    // afterwards.
    BeforeDestruction();
    delete this;
}

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
    // Assignment is tried from both ends: a class that cannot take Source itself lands here, and
    // Source may then know how to write itself into this object. The base AssignTo gives up with
    // an EConvertError, which is also the answer to a null Source.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

// The error is raised on Dest with this as the source, so the message names both classes in the
// right order.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    String SourceName = Source ? Source->ClassName() : String("nil");
    throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

String TPersistent::GetNamePath() const {
    // A persistent without a name path of its own is known by its class.
    return ClassName();
}

// ---------------------------------------------------------------------------
// TList

void TList::BeforeDestruction() {
    // The items are cleared here and not in the destructor, so that Notify still runs on a whole
    // object.
    TObject::BeforeDestruction();
    Clear();
}

TList::~TList() {
    // Reached without Free: the pointers are dropped without notifications.
    FList.clear();
}

void TList::Error(const String& Msg, int Data) {
    // Puts Data in place of the first "%d"; a message without one is thrown as it stands. Since
    // this does not return, callers use the index right after their check.
    String M = Msg;
    size_t P = M.find("%d");
    if (P != String::npos) M.replace(P, 2, IntText(Data));
    throw EListError(M);
}

static const char* const SListIndexError = "List index out of bounds (%d)";
static const char* const SListCountError = "List count out of bounds (%d)";
static const char* const SListCapacityError = "List capacity out of bounds (%d)";

int TList::Add(void* Item) {
    FList.push_back(Item);
    // Null items are stored like others but cause no notification, here and in Insert, Delete and
    // Put.
    if (Item) Notify(Item, lnAdded);
    return GetCount() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal the count, which appends.
    if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
    // The slot is removed before Notify runs, so a handler sees the list without it and may free
    // the item.
    void* Temp = FList[Index];
    FList.erase(FList.begin() + Index);
    if (Temp) Notify(Temp, lnDeleted);
}

int TList::Remove(void* Item) {
    int Index = IndexOf(Item);
    if (Index >= 0) Delete(Index);
    return Index;
}

void* TList::Extract(void* Item) {
    int Index = IndexOf(Item);
    if (Index < 0) return nullptr;
    // Bypasses Delete so that the handler gets lnExtracted and not lnDeleted: the item leaves the
    // list but lives on with the caller.
    FList.erase(FList.begin() + Index);
    Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const {
    auto It = std::find(FList.begin(), FList.end(), Item);
    return It == FList.end() ? -1 : static_cast<int>(It - FList.begin());
}

int TList::IndexOfItem(void* Item, TListDirection Direction) const {
    if (Direction == FromBeginning) return IndexOf(Item);
    auto It = std::find(FList.rbegin(), FList.rend(), Item);
    return It == FList.rend() ? -1 : static_cast<int>(FList.rend() - It) - 1;
}

int TList::RemoveItem(void* Item, TListDirection Direction) {
    int Index = IndexOfItem(Item, Direction);
    if (Index >= 0) Delete(Index);
    return Index;
}

void* TList::Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
    return FList[Index];
}

void TList::Put(int Index, void* Item) {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
    void* Temp = FList[Index];
    // Storing the same pointer again must not report it as deleted, since a handler that frees
    // items would then destroy one that stays in the list.
    if (Item == Temp) return;
    // The new item is in place before either notification; the old one is reported first.
    FList[Index] = Item;
    if (Temp) Notify(Temp, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

void TList::SetCount(int NewCount) {
    // Shrinking goes through Delete from the end, so going from 5 to 3 reports items 4 and 3.
    // Growing adds null slots without notifications.
    if (NewCount < 0) Error(SListCountError, NewCount);
    while (GetCount() > NewCount) Delete(GetCount() - 1);
    FList.resize(static_cast<size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
    // A capacity below the count is refused. One between the count and the present capacity is
    // accepted without effect, as this method does not give memory back.
    if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
    if (static_cast<size_t>(NewCapacity) > FList.capacity()) FList.reserve(static_cast<size_t>(NewCapacity));
}

void TList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= GetCount()) Error(SListIndexError, Index1);
    if (Index2 < 0 || Index2 >= GetCount()) Error(SListIndexError, Index2);
    std::swap(FList[Index1], FList[Index2]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    // Both indexes are checked before the erase, NewIndex here and CurIndex in Get, so a refused
    // move leaves the list as it was.
    if (NewIndex < 0 || NewIndex >= GetCount()) Error(SListIndexError, NewIndex);
    void* Item = Get(CurIndex);
    FList.erase(FList.begin() + CurIndex);
    // NewIndex is the final position: moving 0 to 2 in A, B, C gives B, C, A. No notification is
    // sent, because the item stays in the list.
    FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Sort(const TListSortCompare& Compare) {
    // A stable sort: items that compare equal keep their order.
    std::stable_sort(FList.begin(), FList.end(), [&](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Pack() {
    // Runs backwards, because an erase shifts the later items down and a forward loop would skip
    // the one after each null.
    for (int I = GetCount() - 1; I >= 0; --I)
        if (FList[I] == nullptr) FList.erase(FList.begin() + I);
}

// On an empty list both raise EListError through Get, Last with the index -1.
void* TList::First() const { return Get(0); }
void* TList::Last() const { return Get(GetCount() - 1); }

// Deletes from the end, so that nothing is shifted and each non-null item is notified, then asks
// the vector to release its memory.
void TList::Clear() {
    while (!FList.empty()) Delete(GetCount() - 1);
    FList.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const String& Msg, int Data) const {
    String M = Msg;
    size_t P = M.find("%d");
    if (P != String::npos) M.replace(P, 2, IntText(Data));
    throw EStringListError(M);
}

int TStrings::Add(const String& S) {
    // The count before the insertion is the index of the new line. Descendants that choose the
    // place themselves, as a sorted TStringList does, need their own Add.
    int Result = GetCount();
    Insert(Result, S);
    return Result;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
    // Add decides the position, so the object is attached at the index it returns.
    int Result = Add(S);
    PutObject(Result, AObject);
    return Result;
}

void TStrings::AddStrings(TStrings* Strings) {
    BeginUpdate();
    try {
        // The count is taken once, so that a list can be added to itself.
        const int Count = Strings->GetCount();
        for (int I = 0; I < Count; ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
    } catch (...) {
        // EndUpdate has to run on both ways out. Otherwise the update count would stay raised and
        // the list would report no further changes; the same pattern recurs below.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TStrings*>(Source)) {
        // Must come before Clear, which would empty the source as well when both are the same
        // list.
        if (S == this) return;
        BeginUpdate();
        try {
            // Copied are the two marks, the lines and their objects. Settings of a descendant,
            // such as sorting, stay those of the target.
            FDelimiter = S->FDelimiter;
            FQuoteChar = S->FQuoteChar;
            Clear();
            AddStrings(S);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    // A source that is not a string list, or is null, gets the general treatment: its AssignTo or
    // an EConvertError.
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
    // Called while the count is still 0, because TStringList::Changing stays silent at any other
    // count. EndUpdate lowers the count first for the same reason. Only the outermost pair of
    // nested calls gets through.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // A surplus EndUpdate is ignored, so the count cannot become negative.
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    try {
        // The first line and its object are saved, as the next two calls overwrite them.
        String TempString = Get(Index1);
        TObject* TempObject = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, TempString);
        PutObject(Index2, TempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    BeginUpdate();
    try {
        String TempString = Get(CurIndex);
        TObject* TempObject = GetObject(CurIndex);
        // Checked before Delete, since a failure after it would lose the line. NewIndex is the
        // position counted once the line has been taken out.
        if (NewIndex < 0 || NewIndex >= GetCount()) Error("List index out of bounds (%d)", NewIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, TempString, TempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }

int TStrings::IndexOf(const String& S) const {
    for (int I = 0; I < GetCount(); ++I)
        if (CompareStrings(Get(I), S) == 0) return I;
    return -1;
}

int TStrings::IndexOfName(const String& Name) const {
    for (int I = 0; I < GetCount(); ++I) {
        String S = Get(I);
        // The name ends at the first "=", so "a=b=c" has the name "a". Lines without "=" have no
        // name and are passed over.
        size_t P = S.find('=');
        if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int I = 0; I < GetCount(); ++I)
        if (GetObject(I) == AObject) return I;
    return -1;
}

bool TStrings::Equals(TStrings* Strings) const {
    // Compares the exact text, unlike IndexOf, which goes through CompareStrings and may ignore
    // case. Attached objects are not compared.
    if (GetCount() != Strings->GetCount()) return false;
    for (int I = 0; I < GetCount(); ++I)
        if (Get(I) != Strings->Get(I)) return false;
    return true;
}

void TStrings::Put(int Index, const String& S) {
    // The object is fetched first because Delete drops it along with the line.
    TObject* TempObject = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, TempObject);
}

String TStrings::GetText() const {
    String Result;
    for (int I = 0; I < GetCount(); ++I) {
        Result += Get(I);
        // The last line gets its break too, so "a" and "b" give "a\r\nb\r\n", and a list with one
        // empty line differs from an empty list.
        Result += "\r\n";
    }
    return Result;
}

void TStrings::SetText(const String& Value) {
    BeginUpdate();
    try {
        Clear();
        const char* P = Value.c_str();   // the text ends at its first NUL, as a C text does
        while (*P != '\0') {
            const char* Start = P;
            while (*P != '\0' && *P != '\n' && *P != '\r') ++P;
            Add(String(Start, P));
            // Accepts CR, LF or CRLF as one break. "a\n\nb" gives "a", "" and "b", while a break
            // at the very end adds no empty line, which makes this the counterpart of GetText.
            if (*P == '\r') ++P;
            if (*P == '\n') ++P;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

String TStrings::GetCommaText() const {
    // CommaText always uses the comma and the double quote.
    auto* Self = const_cast<TStrings*>(this);
    char D = FDelimiter, Q = FQuoteChar;
    Self->FDelimiter = ',';
    Self->FQuoteChar = '"';
    // GetDelimitedText reads its marks from the two fields, hence the exchange around this call.
    String Result = GetDelimitedText();
    Self->FDelimiter = D;
    Self->FQuoteChar = Q;
    return Result;
}

void TStrings::SetCommaText(const String& Value) {
    char D = FDelimiter, Q = FQuoteChar;
    FDelimiter = ',';
    FQuoteChar = '"';
    try {
        SetDelimitedText(Value);
    } catch (...) {
        // The caller's own marks come back also when parsing fails.
        FDelimiter = D;
        FQuoteChar = Q;
        throw;
    }
    FDelimiter = D;
    FQuoteChar = Q;
}

static String QuoteText(const String& S, char Quote) {
    String R(1, Quote);
    for (char C : S) {
        R += C;
        // A quote inside the text is doubled so that the reader can tell it from the closing one:
        // a"b becomes "a""b".
        if (C == Quote) R += Quote;
    }
    R += Quote;
    return R;
}

String TStrings::GetDelimitedText() const {
    int Count = GetCount();
    // A single empty line is written as two quotes; as plain nothing it would read back as an
    // empty list.
    if (Count == 1 && Get(0).empty()) return String(2, FQuoteChar);
    String Result;
    for (int I = 0; I < Count; ++I) {
        String S = Get(I);
        bool NeedsQuotes = false;
        for (char C : S) {
            // Unsigned, so that bytes from 128 up are not taken for control characters where char
            // is signed.
            auto U = static_cast<unsigned char>(C);
            // Blanks, control characters and the two marks would end or split an unquoted item.
            // With the comma and double quote, the lines a and b c give a,"b c".
            if (U <= ' ' || C == FQuoteChar || C == FDelimiter) {
                NeedsQuotes = true;
                break;
            }
        }
        if (I > 0) Result += FDelimiter;
        Result += NeedsQuotes ? QuoteText(S, FQuoteChar) : S;
    }
    return Result;
}

void TStrings::SetDelimitedText(const String& Value) {
    // NUL is excluded so that the skipping loops stop at the end of the text.
    auto Blank = [](char C) { return C != '\0' && static_cast<unsigned char>(C) <= ' '; };
    BeginUpdate();
    try {
        Clear();
        const char* P = Value.c_str();
        while (Blank(*P)) ++P;
        while (*P != '\0') {
            String S;
            if (*P == FQuoteChar) {
                ++P;
                while (*P != '\0') {
                    if (*P == FQuoteChar) {
                        // Two quotes in a row stand for one in the item; a single one closes it.
                        // If the closing quote is missing, the item takes the rest of the text.
                        if (P[1] == FQuoteChar) {
                            S += FQuoteChar;
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    S += *P++;
                }
            } else {
                // An unquoted item ends at a blank as well as at the delimiter, so "a b,c" gives
                // three lines.
                const char* P1 = P;
                while (static_cast<unsigned char>(*P) > ' ' && *P != FDelimiter) ++P;
                S.assign(P1, P);
            }
            Add(S);
            while (Blank(*P)) ++P;
            if (*P == FDelimiter) {
                // A delimiter as the last character stands for one more empty item: "a," gives "a"
                // and "". The loop would end before adding it.
                if (P[1] == '\0') Add("");
                do ++P;
                while (Blank(*P));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

String TStrings::GetName(int Index) const {
    String S = Get(Index);
    size_t P = S.find('=');
    return P == String::npos ? String() : S.substr(0, P);
}

String TStrings::GetValue(const String& Name) const {
    int I = IndexOfName(Name);
    if (I < 0) return String();
    String S = Get(I);
    // IndexOfName returns only lines that contain "=", so find succeeds here. With several lines
    // of one name, the first counts.
    return S.substr(S.find('=') + 1);
}

String TStrings::GetValueFromIndex(int Index) const {
    String S = Get(Index);
    size_t P = S.find('=');
    return P == String::npos ? String() : S.substr(P + 1);
}

void TStrings::SetValue(const String& Name, const String& Value) {
    int I = IndexOfName(Name);
    // An empty value removes the line instead of storing "Name=". Asking for it later gives "" in
    // either case.
    if (!Value.empty()) {
        if (I < 0) I = Add("");
        Put(I, Name + "=" + Value);
    } else if (I >= 0) {
        Delete(I);
    }
}

void TStrings::LoadFromStream(TStream& Stream) {
    BeginUpdate();
    try {
        // Reads from the present position to the end, not the whole stream. A position at or past
        // the end leaves the list empty.
        int64_t Size = Stream.GetSize() - Stream.GetPosition();
        String S(static_cast<size_t>(Size > 0 ? Size : 0), '\0');
        if (!S.empty()) Stream.ReadBuffer(S.data(), static_cast<int32_t>(S.size()));
        SetText(S);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SaveToStream(TStream& Stream) {
    String S = GetText();
    Stream.WriteBuffer(S.data(), static_cast<int32_t>(S.size()));
}

void TStrings::LoadFromFile(const String& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(F);
}

void TStrings::SaveToFile(const String& FileName) {
    TFileStream F(FileName, fmCreate);
    SaveToStream(F);
}

void TStrings::ReadData(TReader& Reader) {
    // The lines stand between a list start and a list end. The end is consumed only after the
    // update has closed, so change handlers run before the reader moves past it.
    Reader.ReadListBegin();
    BeginUpdate();
    try {
        Clear();
        while (!Reader.EndOfList()) Add(Reader.ReadString());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Reader.ReadListEnd();
}

void TStrings::DefineProperties(TFiler* Filer) {
    // Stored under the name "Strings", which is not a registered property. The read function
    // captures this, so the list must outlive its use by the filer; an empty list reports that it
    // has nothing to store.
    Filer->DefineProperty("Strings", [this](TReader& R) { ReadData(R); }, {}, GetCount() > 0);
}

// ---------------------------------------------------------------------------
// TStringList

static const char* const SDuplicateString = "String list does not allow duplicates";
static const char* const SSortedListError = "Operation not allowed on sorted string list";
static const char* const SStrListIndexError = "List index out of bounds (%d)";

TStringList::~TStringList() {
    // The handlers go first so that nothing is reported from a dying list. The attached objects
    // are plain pointers that this class does not free, here or in Clear and Delete.
    OnChange = nullptr;
    OnChanging = nullptr;
    FList.clear();
}

void TStringList::Changed() {
    // Silent inside an update; SetUpdateState calls this once at the end of the outermost one,
    // whether or not a line changed.
    if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::Add(const String& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const String& S, TObject* AObject) {
    int Result;
    if (!FSorted) {
        // Unsorted lists append and do not look at FDuplicates. On a sorted list Find sets Result
        // even when it fails, to the place where S belongs.
        Result = GetCount();
    } else if (Find(S, Result)) {
        switch (FDuplicates) {
            // The line already there is kept with its own object; AObject is dropped.
            case dupIgnore: return Result;
            // Error throws, so control does not run on into dupAccept.
            case dupError: Error(SDuplicateString, 0);
            case dupAccept: break;
        }
    }
    // Goes directly to InsertItem because InsertObject refuses sorted lists.
    InsertItem(Result, S, AObject);
    return Result;
}

void TStringList::Clear() {
    // An already empty list raises no change events.
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) Error(SStrListIndexError, Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= GetCount()) Error(SStrListIndexError, Index1);
    if (Index2 < 0 || Index2 >= GetCount()) Error(SStrListIndexError, Index2);
    Changing();
    ExchangeItems(Index1, Index2);
    Changed();
}

void TStringList::ExchangeItems(int Index1, int Index2) { std::swap(FList[Index1], FList[Index2]); }

bool TStringList::Find(const String& S, int& Index) const {
    bool Result = false;
    int L = 0, H = GetCount() - 1;
    // Binary search, valid only while the list is in CompareStrings order. For "d" in a, c, e it
    // looks at c, then e, and ends with L = 2, the insertion point.
    while (L <= H) {
        int I = (L + H) / 2;
        int C = CompareStrings(FList[I].FString, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Result = true;
                if (FDuplicates != dupAccept) L = I;
            }
        }
    }
    Index = L;
    return Result;
}

String TStringList::Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SStrListIndexError, Index);
    return FList[Index].FString;
}

TObject* TStringList::GetObject(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SStrListIndexError, Index);
    return FList[Index].FObject;
}

int TStringList::IndexOf(const String& S) const {
    // Only a sorted list can use the binary search; the inherited method goes line by line.
    if (!FSorted) return TStrings::IndexOf(S);
    int Result;
    return Find(S, Result) ? Result : -1;
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
    // A caller's choice of position could break the order on which Find depends.
    if (FSorted) Error(SSortedListError, 0);
    if (Index < 0 || Index > GetCount()) Error(SStrListIndexError, Index);
    InsertItem(Index, S, AObject);
}

void TStringList::Move(int CurIndex, int NewIndex) {
    // Refused up front, because the inherited Move deletes the line before InsertObject would
    // object, and the line would be lost.
    if (FSorted && CurIndex != NewIndex) Error(SSortedListError, 0);
    TStrings::Move(CurIndex, NewIndex);
}

void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
    Changing();
    // Index is not checked here; callers pass one from 0 to the count.
    FList.insert(FList.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::Put(int Index, const String& S) {
    // New text could put the line out of order. PutObject is allowed on sorted lists, as objects
    // play no part in the order.
    if (FSorted) Error(SSortedListError, 0);
    if (Index < 0 || Index >= GetCount()) Error(SStrListIndexError, Index);
    Changing();
    FList[Index].FString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
    if (Index < 0 || Index >= GetCount()) Error(SStrListIndexError, Index);
    Changing();
    FList[Index].FObject = AObject;
    Changed();
}

void TStringList::QuickSort(int L, int R, const TStringListSortCompare& SCompare) {
    int I, J, P;
    do {
        I = L;
        J = R;
        // The pivot is kept as an index, since SCompare takes indexes and not strings. The scans
        // below have no bounds check of their own: SCompare must return 0 for an item against
        // itself and be consistent.
        P = (L + R) >> 1;
        do {
            while (SCompare(this, I, P) < 0) ++I;
            while (SCompare(this, J, P) > 0) --J;
            if (I <= J) {
                ExchangeItems(I, J);
                // When the swap moves the pivot, P follows it. In c, a, b the pivot is a at 1;
                // swapping 0 and 1 gives a, c, b and P becomes 0.
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        // Recurses into the left part and loops over the right one. Lines that compare equal may
        // change places.
        if (L < J) QuickSort(L, J, SCompare);
        L = I;
    } while (I < R);
}

void TStringList::SortNow(const TStringListSortCompare& Compare) {
    if (GetCount() <= 1) return;
    // One pair of events frames the whole sort, because ExchangeItems raises none.
    Changing();
    QuickSort(0, GetCount() - 1, Compare);
    Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // Does nothing on a sorted list: another order would make Find miss lines.
    if (!FSorted) SortNow(Compare);
}

static int StringListCompareStrings(TStringList* List, int Index1, int Index2) {
    return List->CompareStrings(List->Get(Index1), List->Get(Index2));
}

void TStringList::Sort() { CustomSort(StringListCompareStrings); }

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Must run before FSorted is set, because CustomSort ignores a list that is already marked
    // sorted. Switching the flag off keeps the present order.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // A sorted list is put in the order of the new comparison, so Find stays right.
    if (FSorted) SortNow(StringListCompareStrings);
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
    // Decides what counts as equal for Find, IndexOf, IndexOfName and Sort alike: "abc" and "ABC"
    // are one line unless the list is case sensitive.
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

// ---------------------------------------------------------------------------
// TCollection

TCollectionItem::~TCollectionItem() {
    // An item takes itself out of its collection; the loops in TCollection that free the last item
    // until none is left depend on this. Derived parts are already destroyed here, so a handler
    // must not use them.
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::AfterConstruction() {
    TPersistent::AfterConstruction();
    // The item joins only now, when it is complete, because InsertItem notifies and updates the
    // collection. FPending is cleared first so that this happens once.
    TCollection* C = FPending;
    FPending = nullptr;
    if (C) SetCollection(C);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    // Leaves the old collection before entering the new one, where InsertItem gives it a new ID.
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
    if (!FCollection) return -1;
    const auto& L = FCollection->FItems;
    return static_cast<int>(std::find(L.begin(), L.end(), this) - L.begin());
}

void TCollectionItem::SetIndex(int Value) {
    int Cur = GetIndex();
    // An item without a collection has the index -1 and is left alone.
    if (Cur < 0 || Cur == Value) return;
    auto& L = FCollection->FItems;
    if (Value < 0 || Value >= static_cast<int>(L.size())) TList::Error(SListIndexError, Value);
    L.erase(L.begin() + Cur);
    L.insert(L.begin() + Value, this);
    // The items between the two positions have shifted as well, so the whole collection is
    // refreshed.
    Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
    // A null argument to Update means that the collection as a whole changed, otherwise just this
    // item.
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

void TCollection::BeforeDestruction() {
    TPersistent::BeforeDestruction();
    FUpdateCount = 1;   // no updates while the items go
    while (!FItems.empty()) FItems.back()->Free();
}

TCollection::~TCollection() {
    // Covers a collection deleted without Free. After Free the list is empty and the loop does
    // nothing.
    FUpdateCount = 1;
    while (!FItems.empty()) FItems.back()->Free();
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    // The link and the ID are set before Notify, so a handler meets an item that already belongs
    // here.
    Item->FCollection = this;
    // Removing an item does not lower FNextID, so its ID is not given to a later one; unlike the
    // index, it stays the same when items move.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // Sent while the item is still in the list and its index can be asked for. The link is cut
    // before Changed, so the update no longer sees the item.
    Notify(Item, cnExtracting);
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It != FItems.end()) FItems.erase(It);
    Item->FCollection = nullptr;
    Changed();
}

TCollectionItem* TCollection::Add() {
    // Items are made by the factory in the class information; a class without one cannot be filled
    // through Add.
    if (!FItemClass || !FItemClass->CreateItem)
        throw EInvalidOperation("The collection cannot make items of class " +
                                (FItemClass ? FItemClass->Name : String("(none)")));
    return FItemClass->CreateItem(this);
}

TCollectionItem* TCollection::Insert(int Index) {
    // Checked before the item is made, so a bad index leaves no stray item behind. With three
    // items, 3 is accepted and means the end.
    if (Index < 0 || Index > GetCount()) TList::Error(SListIndexError, Index);
    TCollectionItem* Item = Add();
    Item->SetIndex(Index);
    return Item;
}

void TCollection::Assign(TPersistent* Source) {
    if (auto* C = dynamic_cast<TCollection*>(Source)) {
        if (C == this) return;
        BeginUpdate();
        try {
            Clear();
            // New items are of this collection's class, not the source's, and take over the
            // content through Assign; IDs are not copied.
            for (TCollectionItem* Item : C->FItems) Add()->Assign(Item);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    if (FUpdateCount == 0) return;
    // However many changes were made, the outermost EndUpdate causes one update of the whole
    // collection.
    if (--FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    try {
        while (!FItems.empty()) FItems.back()->Free();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Delete(int Index) {
    TCollectionItem* Item = GetItem(Index);
    // A deleted item is reported twice: cnDeleting here while it is whole, then cnExtracting from
    // RemoveItem as its destructor runs.
    Notify(Item, cnDeleting);
    Item->Free();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* Item : FItems)
        if (Item->FID == ID) return Item;
    return nullptr;
}

TCollectionItem* TCollection::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) TList::Error(SListIndexError, Index);
    return FItems[Index];
}

// ---------------------------------------------------------------------------
// TComponent

static const char* const SInvalidName = "Component name \"%s\" is not valid";
static const char* const SDuplicateName = "A component named %s already exists";

static String WithName(const char* Fmt, const String& Name) {
    String M = Fmt;
    size_t P = M.find("%s");
    if (P != String::npos) M.replace(P, 2, Name);
    return M;
}

// FOwner is only a note of the wanted owner at this point; FJoined stays false until Insert enters
// the component in the owner's list. Code that needs a real owner therefore tests both.
TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    static uint64_t LastInstanceNumber = 0;
    FInstanceNumber = ++LastInstanceNumber;
    // Taken over at once, so that derived constructors already see whether they run in a designer.
    if (AOwner && AOwner->FComponentState.Contains(csDesigning)) FComponentState.Include(csDesigning);
}

void TComponent::AfterConstruction() {
    TPersistent::AfterConstruction();
    if (FOwner && !FJoined) {
        TComponent* Owner = FOwner;
        // InsertComponent sets the owner again through Insert. If it refuses, for instance in
        // ValidateContainer, the component is left without an owner.
        FOwner = nullptr;
        Owner->InsertComponent(this);
    }
}

void TComponent::BeforeDestruction() {
    TPersistent::BeforeDestruction();
    RunDestruction();
}

TComponent::~TComponent() {
    // Reached without Free (plain delete, or a constructor that failed in
    // AfterConstruction): do what BeforeDestruction would have done.
    RunDestruction();
}

void TComponent::RunDestruction() {
    // Free gets here twice, from BeforeDestruction and from the destructor; the flag lets the
    // steps run once.
    if (FDestructionDone) return;
    FDestructionDone = true;
    // The whole subtree is marked before anything is taken apart, so handlers can tell that a
    // component is on its way out.
    Destroying();
    // Tell those that asked; each one's Notification drops the link both ways.
    while (!FFreeNotifies.empty()) {
        TComponent* C = FFreeNotifies.back();
        C->Notification(this, opRemove);
        // A Notification that did not call the inherited one leaves the link; drop it here.
        if (!FFreeNotifies.empty() && FFreeNotifies.back() == C) {
            FFreeNotifies.pop_back();
            C->RemoveNotification(this);
        }
    }
    // Children go after the watchers have been told and before this component leaves its own
    // owner.
    DestroyComponents();
    if (FOwner && FJoined) FOwner->RemoveComponent(this);
    FOwner = nullptr;
}

void TComponent::Destroying() {
    // Stops at a component already marked, whose children were marked with it.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        // The last child goes first. It is unlinked before Free, so its own teardown does not call
        // back into this owner and the loop comes to an end.
        TComponent* Instance = FComponents.back();
        // One that others asked to hear of leaves through RemoveComponent, so that
        // they drop their references before it goes (components of one owner keep
        // no link between them, only the flag).
        if (Instance->FComponentState.Contains(csFreeNotification))
            RemoveComponent(Instance);
        else
            Remove(Instance);
        Instance->Free();
    }
}

TComponent* TComponent::GetComponent(int Index) const {
    if (Index < 0 || Index >= GetComponentCount()) TList::Error(SListIndexError, Index);
    return FComponents[Index];
}

int TComponent::GetComponentIndex() const {
    if (!FOwner || !FJoined) return -1;
    const auto& L = FOwner->FComponents;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

void TComponent::SetComponentIndex(int Value) {
    if (!FOwner || !FJoined) return;
    auto& L = FOwner->FComponents;
    int I = GetComponentIndex();
    if (I < 0) return;
    // Out-of-range values are clamped and not refused: with four children, 9 becomes 3 and -2
    // becomes 0.
    if (Value < 0) Value = 0;
    int Count = static_cast<int>(L.size());
    if (Value >= Count) Value = Count - 1;
    if (Value == I) return;
    L.erase(L.begin() + I);
    L.insert(L.begin() + Value, this);
}

namespace {
// The key of a name: names compare without regard to the case of ASCII letters.
String NameKey(const String& Name) {
    String Key = Name;
    for (char& C : Key)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    return Key;
}
}  // namespace

TComponent* TComponent::FindComponent(const String& AName) const {
    if (AName.empty()) return nullptr;
    auto It = FNameIndex.find(NameKey(AName));
    return It == FNameIndex.end() ? nullptr : It->second;
}

void TComponent::IndexName(TComponent* AComponent) {
    if (!AComponent->FName.empty()) FNameIndex.emplace(NameKey(AComponent->FName), AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) {
    if (AComponent->FName.empty()) return;
    const String Key = NameKey(AComponent->FName);
    // Names are unique among the owned components (InsertComponent and
    // SetName see to it): the entry is this component's, if any.
    auto It = FNameIndex.find(Key);
    if (It != FNameIndex.end() && It->second == AComponent) FNameIndex.erase(It);
}

void TComponent::SetName(const String& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidComponentName(NewName)) throw EComponentError(WithName(SInvalidName, NewName));
    if (FOwner && FJoined)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    if (FOwner && FJoined && !NewName.empty()) {
        TClass OC = FOwner->ClassType();
        const TFieldInfo* F = OC ? OC->FindField(NewName) : nullptr;
        if (F && !F->Accepts(this))
            throw EComponentError("Field " + F->Name + " of " + FOwner->ClassName() + " cannot hold a " + ClassName());
    }
    SetReference(false);
    const bool Indexed = FOwner && FJoined;
    if (Indexed) FOwner->UnindexName(this);
    FName = NewName;
    if (Indexed) FOwner->IndexName(this);
    SetReference(true);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
    // Names are unique per owner without regard to case, but "edit1" may become "Edit1", which
    // would otherwise collide with itself. Components that this one does not own are passed over.
    if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this &&
        FindComponent(NewName) != nullptr)
        throw EComponentError(WithName(SDuplicateName, NewName));
}

void TComponent::SetReference(bool Enable) {
    if (!FOwner || !FJoined || FName.empty()) return;
    TClass OC = FOwner->ClassType();
    const TFieldInfo* F = OC ? OC->FindField(FName) : nullptr;
    if (!F) return;
    if (!Enable) {
        // Cleared only if the field still points here; it may have been set to another component
        // since.
        if (F->Get(FOwner) == this) F->Set(FOwner, nullptr);
    } else if (F->Accepts(this)) {
        F->Set(FOwner, this);
    }
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    FOwned.insert(AComponent);
    AComponent->FOwner = this;
    AComponent->FJoined = true;
    IndexName(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
    // From the end: the owner frees its components the last first.
    auto It = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
    if (It != FComponents.rend()) {
        FComponents.erase(std::next(It).base());
        FOwned.erase(AComponent);
        UnindexName(AComponent);
    }
    AComponent->FOwner = nullptr;
    AComponent->FJoined = false;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Checked before the component leaves its present owner: a refused move leaves it there.
    TComponent* OldOwner = AComponent->FJoined ? AComponent->FOwner : nullptr;
    AComponent->ValidateContainer(this);
    // With the same owner the check would find the component itself. Reinserting it there just
    // moves it to the end of the list.
    if (OldOwner != this) {
        ValidateRename(AComponent, "", AComponent->FName);
        // ValidateRename does not cover this case, because the component does not belong to this
        // owner yet.
        if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
            throw EComponentError(WithName(SDuplicateName, AComponent->FName));
    }
    if (OldOwner) OldOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    AComponent->SetReference(true);
    // The designing state is handed down to the newcomer and its children, but not taken away
    // here.
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    // Sent after the link is made, so the new component is among those that receive it.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent->FOwner != this || !AComponent->FJoined) return;
    // Passes the base check, as FindComponent finds nothing for an empty name.
    ValidateRename(AComponent, AComponent->FName, "");
    // The notice goes out while the component is still linked and named; the owner's field is
    // cleared next, and the link last.
    Notification(AComponent, opRemove);
    AComponent->SetReference(false);
    Remove(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // An insertion is the owner's own news: telling every owned component of
    // each one that joins would make the reading of a large stored form
    // take time with the square of its components.
    if (Operation == opInsert) return;
    if (AComponent) RemoveFreeNotification(AComponent);
    int I = GetComponentCount() - 1;
    while (I >= 0) {
        FComponents[I]->Notification(AComponent, Operation);
        --I;
        if (I >= GetComponentCount()) I = GetComponentCount() - 1;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Components of one owner need no link, since the owner passes opRemove to all its children;
    // the flag below makes sure that RemoveComponent is used for them.
    if (!FOwner || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            // The link is mutual, so whichever goes first tells the other. The search above ends
            // the exchange: the call coming back finds the entry already there.
            AComponent->FreeNotification(this);
        }
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It == FFreeNotifies.end()) return;   // the flag also stands for watchers of the same owner
    FFreeNotifies.erase(It);
    if (FFreeNotifies.empty()) FComponentState.Exclude(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::FinishLoading() {
    if (!IsLoading()) return;
    Loaded();
    FComponentState.Exclude(csLoading);   // also for a Loaded that did not call the inherited one
}

void TComponent::DefineProperties(TFiler* Filer) {
    // FDesignInfo packs two 16-bit halves, Left low and Top high: Left 40 and Top 16 give 16 *
    // 65536 + 40 = 1048616. The mask keeps a negative value out of the other half.
    auto Word = [](TReader& R) { return static_cast<uint32_t>(R.ReadInteger()) & 0xFFFFu; };
    Filer->DefineProperty("Left", [this, Word](TReader& R) {
        FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFF0000u) | Word(R));
    }, {}, (FDesignInfo & 0xFFFF) != 0);
    Filer->DefineProperty("Top", [this, Word](TReader& R) {
        FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFFu) | (Word(R) << 16));
    }, {}, (static_cast<uint32_t>(FDesignInfo) >> 16) != 0);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateItem(csDesigning, Value);
    if (SetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::SetComponentStateItem(TComponentStateItem Item, bool Value) {
    if (Value)
        FComponentState.Include(Item);
    else
        FComponentState.Exclude(Item);
}

// ---------------------------------------------------------------------------
// Class information of the classes above.

TClass TObject::StaticClass() {
    // Built on the first call, so a class registered earlier during start-up can already ask for
    // its parent, whatever the order of initialization.
    static const TClass Info = [] {
        TClassInfo* I = kit_typinfo::NewClassInfo("TObject", nullptr);
        kit_typinfo::Publish(I);
        return static_cast<TClass>(I);
    }();
    return Info;
}
// Forces the registration at start-up even if nobody asks for the class.
[[maybe_unused]] static const TClass KitRegistered_TObject = TObject::StaticClass();

KIT_REGISTER_CLASS(TPersistent) {}
KIT_REGISTER_CLASS(TList) {}
KIT_REGISTER_CLASS(TStrings) {}
KIT_REGISTER_CLASS(TStringList) {}
KIT_REGISTER_CLASS(TCollectionItem) {}
KIT_REGISTER_CLASS(TCollection) {}
KIT_REGISTER_CLASS(TComponent) {
    // Setting the name through SetName means that the checks run and the owner's field is bound
    // here as well.
    R.Prop("Name", &TComponent::GetName, &TComponent::SetName);
    R.Prop("Tag", &TComponent::GetTag, &TComponent::SetTag, 0);
}
