// Run-time class information: the registry of classes by name, and per class
// its published properties (inherited ones first, in declaration order), its
// published methods (event handlers bound by name) and its published fields
// (a form's component fields, set by name).
//
// Registering a class, in its .cpp (the class declares KIT_CLASS(T, Parent)):
//
//     KIT_REGISTER_CLASS(TFoo) {
//         R.Prop("Caption", &TFoo::GetCaption, &TFoo::SetCaption);        // string
//         R.Prop("Count", &TFoo::GetCount, &TFoo::SetCount, 0);           // integer, stored default 0
//         R.Prop("Mode", &TFoo::GetMode, &TFoo::SetMode, fmFast);         // enumeration
//         R.Prop("Kinds", &TFoo::GetKinds, &TFoo::SetKinds, TKinds{kA});  // TSet<TKind>
//         R.Prop("Enabled", &TFoo::FEnabled, true);                       // field read and written directly
//         R.Prop("Lines", &TFoo::GetLines, &TFoo::SetLines);              // TStrings*
//         R.Prop("Font", &TFoo::GetFont);                                 // nested persistent, read into
//         R.Prop("Buddy", &TFoo::GetBuddy, &TFoo::SetBuddy);              // reference to a component
//         R.Prop("OnClick", &TFoo::FOnClick);                             // event (a std::function)
//         R.Prop("Color", &TFoo::GetColor, &TFoo::SetColor, 0).Idents(ColorIdents);
//         R.Method("ButtonClick", &TFoo::ButtonClick);                    // published method
//         R.Field("Button1", &TFoo::Button1);                             // published field
//     }
//
// The kind of a property follows from the getter's type: integral numbers,
// bool, an enumeration (its names come from KIT_ENUM / KIT_ENUM_NAMES), a
// TSet<enumeration>, floating point, String, a TStrings*, a pointer to a
// TComponent descendant (reference), a pointer to another TPersistent
// (nested object), or a std::function (event). Getters and setters are
// member functions, data members or callables taking the object first.
// A property without a stored default is always stored (NoDefault).
#pragma once
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "Classes.h"

// ---------------------------------------------------------------------------
// Enumerations: value n is named Names[n].
struct TEnumInfo {
    TEnumInfo(String AName, std::vector<String> ANames) : Name(std::move(AName)), Names(std::move(ANames)) {}
    // From the text of a comma-separated list of identifiers ("a, b, c").
    static std::vector<String> SplitNames(const char* Text);
    String Name;
    std::vector<String> Names;
    int GetCount() const { return static_cast<int>(Names.size()); }
    String GetName(int64_t Value) const;                // "" when out of range
    int64_t GetValue(const String& ValueName) const;    // ignoring case; -1 when unknown
};

// Declares `enum E { a, b, c };` together with its value names.
#define KIT_ENUM(E, ...)                                                         \
    enum E { __VA_ARGS__ };                                                      \
    inline const TEnumInfo* KitEnumInfo(E*) {                                    \
        static const TEnumInfo Info(#E, TEnumInfo::SplitNames(#__VA_ARGS__));    \
        return &Info;                                                            \
    }
// Names an enumeration declared elsewhere: KIT_ENUM_NAMES(TAlign, "alNone", "alTop").
#define KIT_ENUM_NAMES(E, ...)                                                   \
    inline const TEnumInfo* KitEnumInfo(E*) {                                    \
        static const TEnumInfo Info(#E, std::vector<String>{__VA_ARGS__});       \
        return &Info;                                                            \
    }

const TEnumInfo* BooleanEnumInfo();   // False, True
KIT_ENUM_NAMES(TComponentStateItem, "csLoading", "csReading", "csWriting", "csDestroying", "csDesigning",
               "csAncestor", "csUpdating", "csFixups", "csFreeNotification", "csInline", "csDesignInstance")
KIT_ENUM_NAMES(TDuplicates, "dupIgnore", "dupAccept", "dupError")
KIT_ENUM_NAMES(TOperation, "opInsert", "opRemove")

template <class E>
const TEnumInfo* EnumInfoOf() {
    return KitEnumInfo(static_cast<E*>(nullptr));
}
template <class E>
String GetEnumName(E Value) {
    return EnumInfoOf<E>()->GetName(static_cast<int64_t>(Value));
}

// Integer properties may also be stored as identifiers (clRed, crDefault).
using TIdentToInt = std::function<bool(const String& Ident, int64_t& Value)>;
TIdentToInt MakeIdentToInt(std::vector<std::pair<String, int64_t>> Map);

// ---------------------------------------------------------------------------
enum TPropKind {
    pkInteger, pkBoolean, pkEnumeration, pkSet, pkFloat, pkString,
    pkStrings, pkPersistent, pkComponent, pkEvent
};
KIT_ENUM_NAMES(TPropKind, "pkInteger", "pkBoolean", "pkEnumeration", "pkSet", "pkFloat", "pkString",
               "pkStrings", "pkPersistent", "pkComponent", "pkEvent")
using TPropKinds = TSet<TPropKind>;

struct TPropInfo {
    String Name;
    TPropKind Kind = pkInteger;
    const TEnumInfo* EnumType = nullptr;   // enumeration, set element, Boolean
    TClass (*PropClassFn)() = nullptr;     // strings, persistent, component: the declared class
    TClass PropClass() const { return PropClassFn ? PropClassFn() : nullptr; }
    TIdentToInt IdentToInt;                // integer: identifiers allowed in the stored form

    // Accessors by kind; an empty setter means read-only.
    std::function<int64_t(TObject*)> GetOrd;               // integer, Boolean, enumeration, set bits
    std::function<void(TObject*, int64_t)> SetOrd;
    std::function<long double(TObject*)> GetFloat;
    std::function<void(TObject*, long double)> SetFloat;
    std::function<String(TObject*)> GetStr;
    std::function<void(TObject*, const String&)> SetStr;
    std::function<TObject*(TObject*)> GetObj;              // strings, persistent, component
    std::function<void(TObject*, TObject*)> SetObj;        // raises EPropertyError for an object of a wrong class
    std::function<bool(TObject*)> GetMethodAssigned;       // event
    std::function<void(TObject*, const std::any&)> SetMethod;   // event: a std::function of the event's type (empty any clears)

    // Stored default: a value equal to it is not written into a stored form.
    bool HasDefault = false;
    int64_t DefaultOrd = 0;
    long double DefaultFloat = 0;
    String DefaultStr;
    std::function<bool(TObject*)> Stored;   // when set: whether the property is stored at all

    bool IsReadOnly() const;
    bool IsDefaultValue(TObject* Instance) const;   // current value equals the stored default
    String DefaultText() const;                       // the default as the stored form writes it, "" when none
};

// A published method: makes the event value (a std::function bound to Instance).
struct TMethodInfo {
    String Name;
    std::function<std::any(TObject* Instance)> Bind;
};

// A published field: a pointer member of the class set to the owned component of that name.
struct TFieldInfo {
    String Name;
    TClass (*FieldClassFn)() = nullptr;
    TClass FieldClass() const { return FieldClassFn ? FieldClassFn() : nullptr; }
    std::function<bool(TComponent*)> Accepts;            // whether the field can hold the component
    std::function<void(TObject* Instance, TComponent* Value)> Set;
    std::function<TComponent*(TObject* Instance)> Get;
};

struct TClassInfo {
    String Name;
    TClass Parent = nullptr;
    // Makes a component through New<T>(Owner); empty for abstract classes and non-components.
    std::function<TComponent*(TComponent* Owner)> CreateComponent;
    // Makes a non-component object through New<T>(); may be empty.
    std::function<TObject*()> CreateObject;
    // Makes an item of a collection through New<T>(Collection); empty for other classes.
    std::function<TCollectionItem*(TCollection* Collection)> CreateItem;
    std::vector<TPropInfo> Props;       // inherited first, in declaration order
    std::vector<TMethodInfo> Methods;   // this class's own
    std::vector<TFieldInfo> Fields;     // this class's own

    bool InheritsFrom(TClass AClass) const;
    const TPropInfo* FindProp(const String& PropName) const;           // ignoring case
    const TMethodInfo* FindMethod(const String& MethodName) const;     // this class, then its parents
    const TFieldInfo* FindField(const String& FieldName) const;        // this class, then its parents
    TComponent* NewComponent(TComponent* Owner) const;                  // EComponentError when not creatable
};

// ---------------------------------------------------------------------------
// The class registry. Classes register when their module starts (or on the
// first StaticClass() call, whichever comes first).
TClass GetClass(const String& ClassName);    // ignoring case; nullptr when unknown
TClass FindClass(const String& ClassName);   // EClassNotFound "Class %s not found"
std::vector<TClass> GetRegisteredClasses();
template <class T>
TClass ClassOf() {
    return T::StaticClass();
}

// Property lists and access by name. Unknown names raise EPropertyError
// "Property %s does not exist"; access of the wrong kind EPropertyError
// "Invalid property type: %s".
const TPropInfo* GetPropInfo(TClass AClass, const String& PropName);    // nullptr when none
const TPropInfo* GetPropInfo(const TObject* Instance, const String& PropName);
std::vector<const TPropInfo*> GetPropList(TClass AClass);
std::vector<const TPropInfo*> GetPropList(TClass AClass, TPropKinds Kinds, bool SortByName);
// The published string properties, in name order.
std::vector<const TPropInfo*> GetStringPropList(TClass AClass);
bool IsPublishedProp(const TObject* Instance, const String& PropName);
TPropKind PropType(const TObject* Instance, const String& PropName);

int64_t GetOrdProp(TObject* Instance, const String& PropName);            // integer, Boolean, enumeration, set bits
void SetOrdProp(TObject* Instance, const String& PropName, int64_t Value);
String GetStrProp(TObject* Instance, const String& PropName);
void SetStrProp(TObject* Instance, const String& PropName, const String& Value);
long double GetFloatProp(TObject* Instance, const String& PropName);
void SetFloatProp(TObject* Instance, const String& PropName, long double Value);
String GetEnumProp(TObject* Instance, const String& PropName);            // value name (also "False"/"True")
void SetEnumProp(TObject* Instance, const String& PropName, const String& Value);   // "Invalid property element: %s"
String GetSetProp(TObject* Instance, const String& PropName, bool Brackets = false);   // "a,b" / "[a,b]"
void SetSetProp(TObject* Instance, const String& PropName, const String& Value);     // "a,b" or "[a, b]"
TObject* GetObjectProp(TObject* Instance, const String& PropName);
// A component reference is set; a strings or nested property is assigned into.
void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value);
bool IsMethodAssigned(TObject* Instance, const String& PropName);
// Binds the event to MethodOwner's published method of that name (empty name clears):
// EPropertyError "Method %s not found" / "Method %s does not fit event %s".
void SetMethodProp(TObject* Instance, const String& PropName, TObject* MethodOwner, const String& MethodName);

// ---------------------------------------------------------------------------
// Registration machinery.
namespace kit_typinfo {

template <class V>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {
    using Element = E;
};
template <class V>
struct IsFunction : std::false_type {};
template <class F>
struct IsFunction<std::function<F>> : std::true_type {};

// The class's StaticClass, taken by address only: registering a property of
// the class's own type must not re-enter its registration.
template <class T>
constexpr TClass (*StaticClassFn())() {
    return &T::StaticClass;
}

// Reads a property value through a getter (member function, data member or callable).
template <class T, class G>
decltype(auto) Get(const G& Getter, T* Obj) {
    return std::invoke(Getter, Obj);
}
template <class T, class S, class V>
void Set(const S& Setter, T* Obj, V&& Value) {
    if constexpr (std::is_member_object_pointer_v<S>)
        Obj->*Setter = std::forward<V>(Value);
    else
        std::invoke(Setter, Obj, std::forward<V>(Value));
}

[[noreturn]] void RaiseRange(const String& PropName, int64_t Value);
[[noreturn]] void RaiseWrongClass(const String& PropName, const TObject* Value);
[[noreturn]] void RaiseMethodMismatch(const String& PropName);
void AssignInto(TObject* Target, TObject* Source, const String& PropName);

TClassInfo* NewClassInfo(const String& Name, TClass Parent);
[[noreturn]] void RaiseNotPublished(const String& ClassName, const String& PropName);
void Publish(TClassInfo* Info);

}  // namespace kit_typinfo

template <class T>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo* AInfo) : Info(AInfo) {}

    // A property whose getter and setter are the same data member (or a getter only).
    template <class G>
    TClassBuilder& Prop(const char* Name, G Getter) {
        if constexpr (std::is_member_object_pointer_v<G>)
            return AddProp(Name, Getter, Getter, std::nullopt);
        else
            return AddProp(Name, Getter, nullptr, std::nullopt);
    }
    // Getter, setter (or nullptr), and optionally the stored default, or a data
    // member and its stored default.
    template <class G, class S>
    TClassBuilder& Prop(const char* Name, G Getter, S Setter) {
        if constexpr (std::is_member_object_pointer_v<G> && !std::is_member_pointer_v<S> &&
                      !std::is_null_pointer_v<S> && !std::is_invocable_v<S, T*, ValueOf<G>>)
            return AddProp(Name, Getter, Getter, std::optional<ValueOf<G>>(static_cast<ValueOf<G>>(Setter)));
        else
            return AddProp(Name, Getter, Setter, std::nullopt);
    }
    template <class G, class S, class D>
    TClassBuilder& Prop(const char* Name, G Getter, S Setter, D Default) {
        return AddProp(Name, Getter, Setter, std::optional<ValueOf<G>>(static_cast<ValueOf<G>>(Default)));
    }

    // Modifiers of the property added last.
    TClassBuilder& NoDefault() {
        Last().HasDefault = false;
        return *this;
    }
    TClassBuilder& Idents(TIdentToInt Map) {
        Last().IdentToInt = std::move(Map);
        return *this;
    }
    template <class P>
    TClassBuilder& StoredIf(P Pred) {
        Last().Stored = [Pred](TObject* O) { return static_cast<bool>(std::invoke(Pred, static_cast<T*>(O))); };
        return *this;
    }

    // Leaves inherited properties unpublished in this class and the classes
    // derived from it. A name that the parent does not publish raises
    // EPropertyError; the modifiers above do not apply after this call.
    TClassBuilder& Unpublish(std::initializer_list<const char*> Names) {
        for (const char* Name : Names) {
            auto It = std::find_if(Info->Props.begin(), Info->Props.end(),
                                   [Name](const TPropInfo& P) { return SameText(P.Name, Name); });
            if (It == Info->Props.end()) kit_typinfo::RaiseNotPublished(Info->Name, Name);
            Info->Props.erase(It);
        }
        LastIndex = static_cast<size_t>(-1);
        return *this;
    }

    // A published method, bound by name to event properties of its type.
    template <class C, class R, class... A>
    TClassBuilder& Method(const char* Name, R (C::*M)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        TMethodInfo MI;
        MI.Name = Name;
        MI.Bind = [M](TObject* Instance) -> std::any {
            T* Self = static_cast<T*>(Instance);
            return std::function<R(A...)>([Self, M](A... Args) -> R { return (Self->*M)(std::forward<A>(Args)...); });
        };
        Info->Methods.push_back(std::move(MI));
        return *this;
    }

    // A published field holding a component of the object's owner-list.
    template <class C, class F>
    TClassBuilder& Field(const char* Name, F* C::*Member) {
        static_assert(std::is_base_of_v<TComponent, F>, "a published field holds a component");
        TFieldInfo FI;
        FI.Name = Name;
        FI.FieldClassFn = kit_typinfo::StaticClassFn<F>();
        FI.Accepts = [](TComponent* Value) { return Value == nullptr || dynamic_cast<F*>(Value) != nullptr; };
        FI.Set = [Member](TObject* Instance, TComponent* Value) {
            static_cast<T*>(Instance)->*Member = dynamic_cast<F*>(Value);
        };
        FI.Get = [Member](TObject* Instance) -> TComponent* { return static_cast<T*>(Instance)->*Member; };
        Info->Fields.push_back(std::move(FI));
        return *this;
    }

private:
    template <class G>
    using ValueOf = std::remove_cvref_t<std::invoke_result_t<G, T*>>;

    TPropInfo& Last() { return Info->Props.at(LastIndex); }

    template <class G, class S>
    TClassBuilder& AddProp(const char* Name, G Getter, S Setter, std::optional<ValueOf<G>> Default) {
        using namespace kit_typinfo;
        using V = ValueOf<G>;
        constexpr bool HasSetter = !std::is_null_pointer_v<S>;
        TPropInfo P;
        P.Name = Name;
        if constexpr (std::is_same_v<V, bool>) {
            P.Kind = pkBoolean;
            P.EnumType = BooleanEnumInfo();
            P.GetOrd = [Getter](TObject* O) -> int64_t { return Get(Getter, static_cast<T*>(O)) ? 1 : 0; };
            if constexpr (HasSetter)
                P.SetOrd = [Setter](TObject* O, int64_t X) { Set(Setter, static_cast<T*>(O), X != 0); };
            if (Default) { P.HasDefault = true; P.DefaultOrd = *Default ? 1 : 0; }
        } else if constexpr (std::is_integral_v<V>) {
            P.Kind = pkInteger;
            P.GetOrd = [Getter](TObject* O) -> int64_t { return static_cast<int64_t>(Get(Getter, static_cast<T*>(O))); };
            if constexpr (HasSetter)
                P.SetOrd = [Setter, N = P.Name](TObject* O, int64_t X) {
                    if constexpr (sizeof(V) < sizeof(int64_t)) {
                        // Accept the signed and the unsigned range of the type's width.
                        constexpr int Bits = int(sizeof(V) * 8);
                        constexpr int64_t Lo = std::is_signed_v<V> ? -(int64_t(1) << (Bits - 1)) : -(int64_t(1) << (Bits - 1));
                        constexpr int64_t Hi = (int64_t(1) << Bits) - 1;
                        if (X < Lo || X > Hi) RaiseRange(N, X);
                    }
                    Set(Setter, static_cast<T*>(O), static_cast<V>(X));
                };
            if (Default) { P.HasDefault = true; P.DefaultOrd = static_cast<int64_t>(*Default); }
        } else if constexpr (std::is_enum_v<V>) {
            P.Kind = pkEnumeration;
            P.EnumType = EnumInfoOf<V>();
            P.GetOrd = [Getter](TObject* O) -> int64_t { return static_cast<int64_t>(Get(Getter, static_cast<T*>(O))); };
            if constexpr (HasSetter)
                P.SetOrd = [Setter, N = P.Name, E = P.EnumType](TObject* O, int64_t X) {
                    if (X < 0 || X >= E->GetCount()) RaiseRange(N, X);
                    Set(Setter, static_cast<T*>(O), static_cast<V>(X));
                };
            if (Default) { P.HasDefault = true; P.DefaultOrd = static_cast<int64_t>(*Default); }
        } else if constexpr (IsTSet<V>::value) {
            using E = typename IsTSet<V>::Element;
            P.Kind = pkSet;
            P.EnumType = EnumInfoOf<E>();
            P.GetOrd = [Getter](TObject* O) -> int64_t { return static_cast<int64_t>(Get(Getter, static_cast<T*>(O)).Bits()); };
            if constexpr (HasSetter)
                P.SetOrd = [Setter, N = P.Name, En = P.EnumType](TObject* O, int64_t X) {
                    if (En->GetCount() < 64 && (static_cast<uint64_t>(X) >> En->GetCount()) != 0) RaiseRange(N, X);
                    Set(Setter, static_cast<T*>(O), V::FromBits(static_cast<uint64_t>(X)));
                };
            if (Default) { P.HasDefault = true; P.DefaultOrd = static_cast<int64_t>(Default->Bits()); }
        } else if constexpr (std::is_floating_point_v<V>) {
            P.Kind = pkFloat;
            P.GetFloat = [Getter](TObject* O) -> long double { return static_cast<long double>(Get(Getter, static_cast<T*>(O))); };
            if constexpr (HasSetter)
                P.SetFloat = [Setter](TObject* O, long double X) { Set(Setter, static_cast<T*>(O), static_cast<V>(X)); };
            if (Default) { P.HasDefault = true; P.DefaultFloat = static_cast<long double>(*Default); }
        } else if constexpr (std::is_same_v<V, String>) {
            P.Kind = pkString;
            P.GetStr = [Getter](TObject* O) -> String { return Get(Getter, static_cast<T*>(O)); };
            if constexpr (HasSetter)
                P.SetStr = [Setter](TObject* O, const String& X) { Set(Setter, static_cast<T*>(O), X); };
            P.HasDefault = true;   // strings are stored when not empty
            if (Default) P.DefaultStr = *Default;
        } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TPersistent, std::remove_pointer_t<V>>) {
            using C = std::remove_pointer_t<V>;
            P.Kind = std::is_base_of_v<TStrings, C> ? pkStrings : std::is_base_of_v<TComponent, C> ? pkComponent : pkPersistent;
            P.PropClassFn = StaticClassFn<C>();
            P.GetObj = [Getter](TObject* O) -> TObject* { return Get(Getter, static_cast<T*>(O)); };
            if constexpr (std::is_base_of_v<TComponent, C>) {
                if constexpr (HasSetter)
                    P.SetObj = [Setter, N = P.Name](TObject* O, TObject* X) {
                        C* Typed = dynamic_cast<C*>(X);
                        if (X && !Typed) RaiseWrongClass(N, X);
                        Set(Setter, static_cast<T*>(O), Typed);
                    };
            } else {
                // Strings and nested objects: a setter function assigns; without one (or with the
                // field itself as setter) the value is assigned into the object the property holds.
                if constexpr (HasSetter && !std::is_member_object_pointer_v<S>)
                    P.SetObj = [Setter, N = P.Name](TObject* O, TObject* X) {
                        C* Typed = dynamic_cast<C*>(X);
                        if (X && !Typed) RaiseWrongClass(N, X);
                        Set(Setter, static_cast<T*>(O), Typed);
                    };
                else
                    P.SetObj = [Getter, N = P.Name](TObject* O, TObject* X) {
                        AssignInto(Get(Getter, static_cast<T*>(O)), X, N);
                    };
            }
        } else if constexpr (IsFunction<V>::value) {
            P.Kind = pkEvent;
            P.GetMethodAssigned = [Getter](TObject* O) { return static_cast<bool>(Get(Getter, static_cast<T*>(O))); };
            if constexpr (HasSetter)
                P.SetMethod = [Setter, N = P.Name](TObject* O, const std::any& X) {
                    if (!X.has_value()) {
                        Set(Setter, static_cast<T*>(O), V());
                        return;
                    }
                    const V* F = std::any_cast<V>(&X);
                    if (!F) RaiseMethodMismatch(N);
                    Set(Setter, static_cast<T*>(O), *F);
                };
        } else {
            static_assert(sizeof(V) == 0, "this type cannot be a published property");
        }
        for (size_t I = 0; I < Info->Props.size(); ++I)
            if (SameText(Info->Props[I].Name, P.Name)) {   // redeclared: replaces the inherited one
                Info->Props[I] = std::move(P);
                LastIndex = I;
                return *this;
            }
        Info->Props.push_back(std::move(P));
        LastIndex = Info->Props.size() - 1;
        return *this;
    }

    TClassInfo* Info;
    size_t LastIndex = 0;
};

namespace kit_typinfo {
template <class T>
TClass RegisterClassInfo(const char* Name, TClass Parent, void (*Body)(TClassBuilder<T>&)) {
    TClassInfo* Info = NewClassInfo(Name, Parent);
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
        Info->CreateComponent = [](TComponent* Owner) -> TComponent* { return New<T>(Owner); };
    else if constexpr (std::is_base_of_v<TCollectionItem, T> && std::is_constructible_v<T, TCollection*> &&
                       !std::is_abstract_v<T>)
        Info->CreateItem = [](TCollection* C) -> TCollectionItem* { return New<T>(C); };
    else if constexpr (!std::is_base_of_v<TComponent, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        Info->CreateObject = []() -> TObject* { return New<T>(); };
    TClassBuilder<T> Builder(Info);
    Body(Builder);
    Publish(Info);
    return Info;
}
}  // namespace kit_typinfo

// Defines T::StaticClass() and registers T at start-up; the block that
// follows fills the builder R.
#define KIT_REGISTER_CLASS(T)                                                                   \
    static void KitRegisterBody_##T(TClassBuilder<T>& R);                                       \
    TClass T::StaticClass() {                                                                   \
        static const TClass Info =                                                              \
            kit_typinfo::RegisterClassInfo<T>(#T, T::inherited::StaticClass(), &KitRegisterBody_##T); \
        return Info;                                                                            \
    }                                                                                           \
    [[maybe_unused]] static const TClass KitRegistered_##T = T::StaticClass();                  \
    static void KitRegisterBody_##T([[maybe_unused]] TClassBuilder<T>& R)
