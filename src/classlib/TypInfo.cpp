/*
 * Describes classes at run time and reads and writes the properties of their objects by name. A
 * class record is made by NewClassInfo and handed to Publish, which enters it in one registry that
 * GetClass, FindClass and GetRegisteredClasses consult. The access functions take the instance's
 * class, look up the property record, check its kind and then call the getter or setter stored in
 * it. An empty setter means that the property is read-only. Failed lookups there, wrong kinds and
 * writes to read-only properties end in EPropertyError, whereas GetPropInfo and GetClass answer
 * null.
 */
#include "TypInfo.h"

#include <algorithm>
#include <map>

// ---------------------------------------------------------------------------
// Enumerations

std::vector<String> TEnumInfo::SplitNames(const char* Text) {
    std::vector<String> Names;
    String Cur;
    // Stores the collected piece without surrounding white space. Blank pieces are kept as empty
    // names, because the position in the list is the ordinal value: "a,,b" gives b the value 2.
    auto Flush = [&] {
        size_t B = Cur.find_first_not_of(" \t\r\n");
        size_t E = Cur.find_last_not_of(" \t\r\n");
        Names.push_back(B == String::npos ? String() : Cur.substr(B, E - B + 1));
        Cur.clear();
    };
    for (const char* P = Text; *P; ++P) {
        if (*P == ',')
            Flush();
        else
            Cur += *P;
    }
    // The last name has no comma after it, so it is stored here. An empty Text therefore yields
    // one empty name.
    Flush();
    return Names;
}

String TEnumInfo::GetName(int64_t Value) const {
    // Values outside the list give an empty string and no exception, so GetEnumProp also returns
    // an empty text for them.
    if (Value < 0 || Value >= GetCount()) return String();
    return Names[static_cast<size_t>(Value)];
}

// Compares without regard to case and returns the first match, or -1, which SetEnumProp and
// SetSetProp turn into an exception.
int64_t TEnumInfo::GetValue(const String& ValueName) const {
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], ValueName)) return static_cast<int64_t>(I);
    return -1;
}

const TEnumInfo* BooleanEnumInfo() {
    // The order of the names makes False 0 and True 1. The object lives until the program ends,
    // and callers must not delete it.
    static const TEnumInfo Info("Boolean", {"False", "True"});
    return &Info;
}

TIdentToInt MakeIdentToInt(std::vector<std::pair<String, int64_t>> Map) {
    // The returned function owns the list, so it stays usable after the caller's copy is gone.
    // Value is written only when the identifier is found.
    return [Map = std::move(Map)](const String& Ident, int64_t& Value) {
        for (const auto& E : Map)
            if (SameText(E.first, Ident)) {
                Value = E.second;
                return true;
            }
        return false;
    };
}

// ---------------------------------------------------------------------------
// Property information

bool TPropInfo::IsReadOnly() const {
    // The kind decides which setter counts, and the setters for other kinds are not looked at. A
    // kind without a case is treated as read-only.
    switch (Kind) {
        case pkInteger: case pkBoolean: case pkEnumeration: case pkSet: return !SetOrd;
        case pkFloat: return !SetFloat;
        case pkString: return !SetStr;
        case pkStrings: case pkPersistent: case pkComponent: return !SetObj;
        case pkEvent: return !SetMethod;
    }
    return true;
}

bool TPropInfo::IsDefaultValue(TObject* Instance) const {
    switch (Kind) {
        case pkInteger: case pkBoolean: case pkEnumeration: case pkSet:
            // Without a declared default an ordinal property never counts as default. Strings
            // below are compared with DefaultStr whether HasDefault is set or not.
            return HasDefault && GetOrd(Instance) == DefaultOrd;
        case pkFloat: return HasDefault && GetFloat(Instance) == DefaultFloat;
        case pkString: return GetStr(Instance) == DefaultStr;
        case pkComponent: return GetObj(Instance) == nullptr;
        case pkEvent: return !GetMethodAssigned(Instance);
        case pkStrings: {
            auto* S = dynamic_cast<TStrings*>(GetObj(Instance));
            // A missing list counts as default just like an empty one.
            return !S || S->GetCount() == 0;
        }
        // Nothing here compares the contents of such an object, so it is reported as changed in
        // every case.
        case pkPersistent: return false;
    }
    return false;
}

String TPropInfo::DefaultText() const {
    if (!HasDefault) return String();
    switch (Kind) {
        case pkInteger: return std::to_string(DefaultOrd);
        case pkBoolean: case pkEnumeration: return EnumType->GetName(DefaultOrd);
        case pkSet: {
            String R = "[";
            for (int I = 0; I < EnumType->GetCount() && I < 64; ++I)
                if ((static_cast<uint64_t>(DefaultOrd) >> I) & 1) {
                    // R starts with the bracket, so a size above 1 means that a name has already
                    // been written.
                    if (R.size() > 1) R += ", ";
                    R += EnumType->Names[static_cast<size_t>(I)];
                }
            return R + "]";
        }
        case pkString: return DefaultStr;
        default: return String();
    }
}

// ---------------------------------------------------------------------------
// Classes

bool TClassInfo::InheritsFrom(TClass AClass) const {
    // Starts with the class itself, so a class inherits from itself. A null AClass gives false.
    for (TClass C = this; C; C = C->Parent)
        if (C == AClass) return true;
    return false;
}

// Searches this class alone, which is enough because NewClassInfo copies the parent's properties.
// The pointer leads into Props and stays valid only while that vector is not changed.
const TPropInfo* TClassInfo::FindProp(const String& PropName) const {
    for (const TPropInfo& P : Props)
        if (SameText(P.Name, PropName)) return &P;
    return nullptr;
}

// Methods are not copied from the parent, so the search climbs the Parent chain. The nearest class
// wins when a name occurs more than once. FindField works the same way.
const TMethodInfo* TClassInfo::FindMethod(const String& MethodName) const {
    for (TClass C = this; C; C = C->Parent)
        for (const TMethodInfo& M : C->Methods)
            if (SameText(M.Name, MethodName)) return &M;
    return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const String& FieldName) const {
    for (TClass C = this; C; C = C->Parent)
        for (const TFieldInfo& F : C->Fields)
            if (SameText(F.Name, FieldName)) return &F;
    return nullptr;
}

TComponent* TClassInfo::NewComponent(TComponent* Owner) const {
    // Classes without a creation function can be registered and looked up, but not created by
    // name.
    if (!CreateComponent) throw EComponentError("Cannot create an instance of class " + Name);
    return CreateComponent(Owner);
}

namespace {
// Owns the registered class records and deletes them at program end; ByName only points to them.
struct TRegistry {
    std::vector<TClassInfo*> Classes;   // in registration order
    std::map<String, TClassInfo*> ByName;   // upper-case name -> first class of that name
    ~TRegistry() {
        for (TClassInfo* C : Classes) delete C;
    }
};
TRegistry& Registry() {
    // Built on first use, so classes can be published during static initialization in other source
    // files, whatever order those run in.
    static TRegistry R;
    return R;
}
// Changes only a to z, whatever the locale: 'a' is 97, and 97 - 32 = 65 is 'A'. Publish and
// GetClass must both use it, or the map keys would not match.
String UpperAscii(String S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = char(C - 32);
    return S;
}
}  // namespace

namespace kit_typinfo {

TClassInfo* NewClassInfo(const String& Name, TClass Parent) {
    auto* Info = new TClassInfo;
    Info->Name = Name;
    Info->Parent = Parent;
    // Copies the properties the parent has at this moment. The parent must be filled in first,
    // since properties added to it later do not reach this class.
    if (Parent) Info->Props = Parent->Props;
    return Info;
}

// Passes ownership of Info to the registry. Publish each record once only, because the registry
// deletes every entry of its list.
void Publish(TClassInfo* Info) {
    TRegistry& R = Registry();
    R.Classes.push_back(Info);
    // emplace does not replace an existing key. A second class of the same name is listed by
    // GetRegisteredClasses, but GetClass keeps returning the first.
    R.ByName.emplace(UpperAscii(Info->Name), Info);
}

void RaiseNotPublished(const String& ClassName, const String& PropName) {
    throw EPropertyError("Class " + ClassName + " has no published property " + PropName);
}

void RaiseRange(const String& PropName, int64_t Value) {
    throw EPropertyError("Value " + std::to_string(Value) + " is out of range for property " + PropName);
}

// Value must not be null, since its class name goes into the message. AssignInto checks this
// before calling.
void RaiseWrongClass(const String& PropName, const TObject* Value) {
    throw EPropertyError("A " + Value->ClassName() + " is not a valid value for property " + PropName);
}

void RaiseMethodMismatch(const String& PropName) {
    throw EPropertyError("The method does not fit event " + PropName);
}

// Calls Assign on Target and does not store the pointer to Source. A null Target fails the cast
// and is refused like an object of the wrong type, while a null Source is passed on to Assign as
// null.
void AssignInto(TObject* Target, TObject* Source, const String& PropName) {
    auto* T = dynamic_cast<TPersistent*>(Target);
    if (!T) throw EPropertyError("Property " + PropName + " has no object to assign to");
    auto* S = dynamic_cast<TPersistent*>(Source);
    if (Source && !S) RaiseWrongClass(PropName, Source);
    T->Assign(S);
}

}  // namespace kit_typinfo

TClass GetClass(const String& ClassName) {
    TRegistry& R = Registry();
    auto It = R.ByName.find(UpperAscii(ClassName));
    return It == R.ByName.end() ? nullptr : It->second;
}

TClass FindClass(const String& ClassName) {
    TClass C = GetClass(ClassName);
    if (!C) throw EClassNotFound("Class " + ClassName + " not found");
    return C;
}

// Returns a new list in registration order, so later registrations do not alter it. The records
// still belong to the registry.
std::vector<TClass> GetRegisteredClasses() {
    const auto& L = Registry().Classes;
    return std::vector<TClass>(L.begin(), L.end());
}

// ---------------------------------------------------------------------------
// Access by name

const TPropInfo* GetPropInfo(TClass AClass, const String& PropName) {
    return AClass ? AClass->FindProp(PropName) : nullptr;
}

// Uses the class of the object itself, so properties of a derived class are found through a base
// pointer. A null instance gives null.
const TPropInfo* GetPropInfo(const TObject* Instance, const String& PropName) {
    return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

// The pointers lead into AClass->Props and become invalid if that vector is changed. A null class
// gives an empty list.
std::vector<const TPropInfo*> GetPropList(TClass AClass) {
    std::vector<const TPropInfo*> L;
    if (AClass)
        for (const TPropInfo& P : AClass->Props) L.push_back(&P);
    return L;
}

std::vector<const TPropInfo*> GetPropList(TClass AClass, TPropKinds Kinds, bool SortByName) {
    std::vector<const TPropInfo*> L;
    if (AClass)
        for (const TPropInfo& P : AClass->Props)
            if (Kinds.Contains(P.Kind)) L.push_back(&P);
    if (SortByName)   // names are identifiers: ordered by their characters, A to Z ignoring case
        std::stable_sort(L.begin(), L.end(), [](const TPropInfo* A, const TPropInfo* B) {
            return UpperAscii(A->Name) < UpperAscii(B->Name);
        });
    return L;
}

std::vector<const TPropInfo*> GetStringPropList(TClass AClass) { return GetPropList(AClass, TPropKinds{pkString}, true); }

// Turns the null of GetPropInfo into an exception, which also covers a null Instance. Its callers
// can therefore use the reference without a check.
static const TPropInfo& Need(const TObject* Instance, const String& PropName) {
    const TPropInfo* P = GetPropInfo(Instance, PropName);
    if (!P) throw EPropertyError("Property " + PropName + " does not exist");
    return *P;
}

// The kind must be checked before a getter or setter is used, because the kind tells which of them
// belong to the property.
static const TPropInfo& NeedKind(const TObject* Instance, const String& PropName, TPropKinds Kinds) {
    const TPropInfo& P = Need(Instance, PropName);
    if (!Kinds.Contains(P.Kind)) throw EPropertyError("Invalid property type: " + P.Name);
    return P;
}

[[noreturn]] static void ReadOnly(const TPropInfo& P) { throw EPropertyError("Property " + P.Name + " is read-only"); }

bool IsPublishedProp(const TObject* Instance, const String& PropName) { return GetPropInfo(Instance, PropName) != nullptr; }

TPropKind PropType(const TObject* Instance, const String& PropName) { return Need(Instance, PropName).Kind; }

// These four kinds share GetOrd and SetOrd, matching the first case in IsReadOnly.
static const TPropKinds OrdKinds{pkInteger, pkBoolean, pkEnumeration, pkSet};

int64_t GetOrdProp(TObject* Instance, const String& PropName) {
    return NeedKind(Instance, PropName, OrdKinds).GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const String& PropName, int64_t Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, OrdKinds);
    if (!P.SetOrd) ReadOnly(P);
    // Value is handed on as it is; no range is checked at this point.
    P.SetOrd(Instance, Value);
}

String GetStrProp(TObject* Instance, const String& PropName) {
    return NeedKind(Instance, PropName, TPropKinds{pkString}).GetStr(Instance);
}

void SetStrProp(TObject* Instance, const String& PropName, const String& Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkString});
    if (!P.SetStr) ReadOnly(P);
    P.SetStr(Instance, Value);
}

long double GetFloatProp(TObject* Instance, const String& PropName) {
    return NeedKind(Instance, PropName, TPropKinds{pkFloat}).GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, const String& PropName, long double Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkFloat});
    if (!P.SetFloat) ReadOnly(P);
    P.SetFloat(Instance, Value);
}

String GetEnumProp(TObject* Instance, const String& PropName) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkBoolean, pkEnumeration});
    return P.EnumType->GetName(P.GetOrd(Instance));
}

void SetEnumProp(TObject* Instance, const String& PropName, const String& Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkBoolean, pkEnumeration});
    int64_t V = P.EnumType->GetValue(Value);
    // The name is checked before the setter, so an unknown name is reported as such even for a
    // read-only property.
    if (V < 0) throw EPropertyError("Invalid property element: " + Value);
    if (!P.SetOrd) ReadOnly(P);
    P.SetOrd(Instance, V);
}

String GetSetProp(TObject* Instance, const String& PropName, bool Brackets) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkSet});
    // The unsigned copy lets bit 63 be shifted down without sign extension.
    auto Bits = static_cast<uint64_t>(P.GetOrd(Instance));
    String R;
    for (int I = 0; I < P.EnumType->GetCount() && I < 64; ++I)
        if ((Bits >> I) & 1) {
            // Names are joined by a bare comma, unlike in DefaultText. Value 5 with names A, B, C
            // gives "A,C", or "[A,C]" with Brackets; SetSetProp reads both forms.
            if (!R.empty()) R += ',';
            R += P.EnumType->Names[static_cast<size_t>(I)];
        }
    return Brackets ? "[" + R + "]" : R;
}

// Replaces the whole set, it does not add to it. For "[A, C]" the brackets are skipped, "A" sets
// bit 0 and " C" is trimmed and sets bit 2, so SetOrd gets 5. The setter runs only after all names
// are resolved, so a wrong name leaves the property as it was.
void SetSetProp(TObject* Instance, const String& PropName, const String& Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkSet});
    uint64_t Bits = 0;
    String Name;
    auto Flush = [&] {
        size_t B = Name.find_first_not_of(" \t");
        // Blank pieces are ignored, so "[]" and an empty text both clear the set.
        if (B != String::npos) {
            String N = Name.substr(B, Name.find_last_not_of(" \t") - B + 1);
            int64_t V = P.EnumType->GetValue(N);
            // Ordinals from 64 up have no bit in the 64-bit value, and shifting by them would be
            // undefined.
            if (V < 0 || V >= 64) throw EPropertyError("Invalid property element: " + N);
            Bits |= uint64_t(1) << V;
        }
        Name.clear();
    };
    for (char C : Value) {
        if (C == '[' || C == ']') continue;
        if (C == ',')
            Flush();
        else
            Name += C;
    }
    Flush();
    if (!P.SetOrd) ReadOnly(P);
    P.SetOrd(Instance, static_cast<int64_t>(Bits));
}

TObject* GetObjectProp(TObject* Instance, const String& PropName) {
    return NeedKind(Instance, PropName, TPropKinds{pkStrings, pkPersistent, pkComponent}).GetObj(Instance);
}

void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkStrings, pkPersistent, pkComponent});
    if (!P.SetObj) ReadOnly(P);
    P.SetObj(Instance, Value);
}

bool IsMethodAssigned(TObject* Instance, const String& PropName) {
    return NeedKind(Instance, PropName, TPropKinds{pkEvent}).GetMethodAssigned(Instance);
}

void SetMethodProp(TObject* Instance, const String& PropName, TObject* MethodOwner, const String& MethodName) {
    const TPropInfo& P = NeedKind(Instance, PropName, TPropKinds{pkEvent});
    if (!P.SetMethod) ReadOnly(P);
    // An empty name disconnects the event by passing an empty std::any. MethodOwner is not looked
    // at in this case.
    if (MethodName.empty()) {
        P.SetMethod(Instance, std::any());
        return;
    }
    TClass C = MethodOwner ? MethodOwner->ClassType() : nullptr;
    // The method is searched in the owner's class and its ancestors. Without an owner nothing can
    // be found, so the error below is raised.
    const TMethodInfo* M = C ? C->FindMethod(MethodName) : nullptr;
    if (!M) throw EPropertyError("Method " + MethodName + " not found");
    // Joins the method to its owner in a type-erased value, so whether it fits the event can only
    // be found out by the setter.
    std::any Bound = M->Bind(MethodOwner);
    try {
        P.SetMethod(Instance, Bound);
    } catch (EPropertyError&) {
        // Replaces the setter's message with one that also names the method, which the setter is
        // not told.
        throw EPropertyError("Method " + MethodName + " does not fit event " + P.Name);
    }
}
