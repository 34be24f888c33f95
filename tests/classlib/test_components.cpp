/*
 * Checks the component library at run time: owners and their components, notifications, published
 * properties, class lookup, collections and pointer lists. Probe classes record what the library
 * does to them, and the tests compare that record or the resulting state with literal values. The
 * component tests share one fixture, which points a file-wide event pointer at its own log and
 * makes a root owner; probes write to that log from their destructors and notification overrides.
 * Classes used by name or through properties are registered beside their definitions, and the
 * tests then reach them through class records. Objects come from New and go through Free, an owner
 * or TObjectPtr.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "TypInfo.h"

namespace {

// Null outside ComponentTest, so probes made by the other tests record nothing. The fixture points
// it at its Log, which therefore has to outlive each probe freed while it is set.
std::vector<String>* Events = nullptr;   // notifications and destructions, in order

void Note(const String& S) {
    if (Events) Events->push_back(S);
}

class TProbe : public TComponent {
    KIT_CLASS(TProbe, TComponent)
public:
    explicit TProbe(TComponent* AOwner) : TComponent(AOwner) {}
    // The base part still exists while this body runs, so the name can be read. An unnamed probe
    // writes a bare "~", as there is no check for an empty name here.
    ~TProbe() override { Note("~" + GetName()); }
    TComponent* FWatched = nullptr;   // a reference kept safe by notifications

protected:
    // The base call comes first because it is what passes a removal on to the owned components;
    // their entries therefore stand before this probe's own in the log.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // A probe made by Make joins its owner before it is named, so that insertion writes
        // nothing. The reset of FWatched below also depends on both sides having names.
        if (GetName().empty() || AComponent->GetName().empty()) return;
        Note(GetName() + (Operation == opInsert ? "+" : "-") + AComponent->GetName());
        if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
    }
};
KIT_REGISTER_CLASS(TProbe) {}

class TProbeForm : public TProbe {
    KIT_CLASS(TProbeForm, TProbe)
public:
    using TProbe::TProbe;
    TProbe* Button1 = nullptr;
};
// Ties the field to the name "Button1": an owned TProbe that takes this name is stored in the
// field, and the field goes back to null when the name changes or the component is freed.
KIT_REGISTER_CLASS(TProbeForm) { R.Field("Button1", &TProbeForm::Button1); }

// The virtual call of the second construction phase sees the derived class.
class TPhased : public TComponent {
public:
    explicit TPhased(TComponent* AOwner) : TComponent(AOwner) {}
    // A virtual call made from the TComponent constructor would still run the base version. This
    // override is reached only because the call comes after the whole object has been built.
    void AfterConstruction() override {
        TComponent::AfterConstruction();
        // TPhased has no KIT_CLASS line, yet the test expects its own name here and not that of
        // its parent.
        SeenClass = ClassName();
        // The owner is tested first, so the index is asked for only when there is one. An index of
        // 0 or more means the component is already in its owner's list at this point.
        JoinedOwner = GetOwner() && GetComponentIndex() >= 0;
    }
    String SeenClass;
    bool JoinedOwner = false;
};

class ComponentTest : public ::testing::Test {
protected:
    // Events is set before the first probe is made, so nothing that happens to the owner is
    // missed.
    void SetUp() override {
        Events = &Log;
        Owner = New<TProbe>(nullptr);
        Owner->SetName("Owner");
    }
    void TearDown() override {
        // A test that frees the owner itself must set Owner to null, or it would be freed a second
        // time here. Events is cleared afterwards, so the last destructions still go to a live
        // log.
        if (Owner) Owner->Free();
        Events = nullptr;
    }
    // A null AOwner stands for the fixture's Owner, so a probe with no owner has to be made with
    // New directly. The result belongs to its owner; a test frees it by hand only to remove it
    // early or after it has left that owner.
    TProbe* Make(const String& Name, TComponent* AOwner = nullptr) {
        auto* P = New<TProbe>(AOwner ? AOwner : Owner);
        P->SetName(Name);
        return P;
    }
    std::vector<String> Log;
    TProbe* Owner = nullptr;
};

TEST_F(ComponentTest, NameMustBeAnIdentifierUniqueInTheOwner) {
    // The empty name is valid and means unnamed. A digit may follow but not lead, and the
    // non-ASCII letter in "Büro" is refused along with spaces, dots and dashes.
    struct TCase {
        const char* Name;
        bool Valid;
    } Cases[] = {{"Button1", true}, {"_x", true}, {"a_1_b", true}, {"", true},
                 {"1Button", false}, {"Bu tton", false}, {"Büro", false}, {"a.b", false}, {"-", false}};
    for (const TCase& C : Cases) {
        // A fresh probe without an owner for each case, so only the spelling is judged and no
        // sibling can clash.
        TObjectPtr<TProbe> P(New<TProbe>(nullptr));
        if (C.Valid) {
            EXPECT_NO_THROW(P->SetName(C.Name)) << C.Name;
        } else {
            // Caught by hand instead of with EXPECT_THROW, because the text of the message is
            // checked too.
            try {
                P->SetName(C.Name);
                ADD_FAILURE() << C.Name;
            } catch (EComponentError& E) {
                EXPECT_EQ(E.Message, String("Component name \"") + C.Name + "\" is not valid");
            }
        }
    }
    TProbe* A = Make("Alpha");
    TProbe* B = Make("Beta");
    try {
        // Names are compared without regard to case, so "ALPHA" clashes with "Alpha". The message
        // repeats the name as it was asked for, not as the sibling spells it.
        B->SetName("ALPHA");
        FAIL();
    } catch (EComponentError& E) {
        EXPECT_EQ(E.Message, "A component named ALPHA already exists");
    }
    // A refused rename keeps the old name.
    EXPECT_EQ(B->GetName(), "Beta");
    A->SetName("alpha");   // only the case changes: still unique
    EXPECT_EQ(Owner->FindComponent("ALPHA"), A);
    EXPECT_EQ(Owner->FindComponent(""), nullptr);
    // Unnamed components never clash; another owner's names do not count.
    Make("");
    Make("");
    TObjectPtr<TProbe> Other(New<TProbe>(nullptr));
    EXPECT_NO_THROW(Make("Alpha2", Other.get())->SetName("Beta"));
    // Joining an owner that already has the name fails and leaves the component outside.
    TProbe* Stray = New<TProbe>(nullptr);
    // Stray has no owner yet, so it may share the name "Beta" with B; the clash arises only on
    // joining.
    Stray->SetName("Beta");
    EXPECT_THROW(Owner->InsertComponent(Stray), EComponentError);
    EXPECT_EQ(Stray->GetOwner(), nullptr);
    // The failed insertion left Stray without an owner, so nobody else would free it.
    Stray->Free();
    // A refused move from another owner leaves the component where it was.
    TComponent* Moved = Other->FindComponent("Beta");
    EXPECT_THROW(Owner->InsertComponent(Moved), EComponentError);
    EXPECT_EQ(Moved->GetOwner(), Other.get());
    EXPECT_EQ(Other->FindComponent("Beta"), Moved);
    // A rename, a move and a removal: the names are found where the
    // components are now, and a name that is free again can be taken.
    B->SetName("Gamma");
    EXPECT_EQ(Owner->FindComponent("beta"), nullptr);
    EXPECT_EQ(Owner->FindComponent("GAMMA"), B);
    EXPECT_NO_THROW(Make("Beta"));
    // From here until the insertion below Moved has no owner. It is renamed in between, so Owner
    // must find it under "Delta", the name it has on joining.
    Other->RemoveComponent(Moved);
    EXPECT_EQ(Other->FindComponent("Beta"), nullptr);
    EXPECT_FALSE(Other->Owns(Moved));
    Moved->SetName("Delta");
    Owner->InsertComponent(Moved);
    EXPECT_EQ(Owner->FindComponent("delta"), Moved);
    EXPECT_TRUE(Owner->Owns(Moved));
    Owner->RemoveComponent(B);
    EXPECT_EQ(Owner->FindComponent("Gamma"), nullptr);
    EXPECT_FALSE(Owner->Owns(B));
    // B was taken out of Owner and is now the test's to free, while Moved goes with Owner in
    // TearDown.
    B->Free();
}

TEST_F(ComponentTest, OwnedListNotificationsAndDestructionOrder) {
    TProbe* A = Make("A");
    TProbe* B = Make("B");
    TProbe* C = Make("C");
    ASSERT_EQ(Owner->GetComponentCount(), 3);
    EXPECT_EQ(C->GetComponentIndex(), 2);
    EXPECT_EQ(Owner->GetComponent(1), B);
    // With three components the valid indexes are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(Owner->GetComponent(3), EListError);
    // The owner passes each removal on to every owned component (the last first; the
    // leaver too, while it is still in the list) before the probe notes its own; an
    // insertion reaches the owner alone.
    Log.clear();
    Owner->RemoveComponent(B);
    EXPECT_EQ(Log, (std::vector<String>{"C-B", "B-B", "A-B", "Owner-B"}));
    EXPECT_EQ(B->GetOwner(), nullptr);
    EXPECT_EQ(A->GetComponentIndex(), 0);
    EXPECT_EQ(C->GetComponentIndex(), 1);
    Log.clear();
    Owner->InsertComponent(B);
    EXPECT_EQ(Log, (std::vector<String>{"Owner+B"}));
    // After the insertion B stood last, as A C B; index 0 moves it to the front and shifts the
    // others back.
    B->SetComponentIndex(0);   // B A C
    EXPECT_EQ(Owner->GetComponent(0), B);
    EXPECT_EQ(Owner->GetComponent(2), C);
    // Freeing the owner frees what it owns, the last first, without telling each other.
    Log.clear();
    Owner->Free();
    Owner = nullptr;
    // "~Owner" comes last although the body of ~TProbe runs before the base destructor. The owned
    // components must therefore be gone before the owner's destructor starts.
    EXPECT_EQ(Log, (std::vector<String>{"~C", "~A", "~B", "~Owner"}));
}

TEST_F(ComponentTest, FreeingOneComponentTellsItsOwnerAndSiblings) {
    TProbe* A = Make("A");
    TProbe* B = Make("B");
    A->FWatched = B;
    Log.clear();
    B->Free();
    // "B-B" shows that B hears of its own removal through the TProbe override. That works only
    // while B is still a whole TProbe, so the notifications have to come before "~B".
    EXPECT_EQ(Log, (std::vector<String>{"B-B", "A-B", "Owner-B", "~B"}));
    EXPECT_EQ(A->FWatched, nullptr);
    EXPECT_EQ(Owner->GetComponentCount(), 1);
}

TEST_F(ComponentTest, FreeingTheOwnerTellsWatchersOfTheSameOwnerFirst) {
    TProbe* A = Make("A");
    TProbe* B = Make("B");
    A->FWatched = B;
    B->FreeNotification(A);   // same owner: no link, but B asks to be announced
    EXPECT_TRUE(B->GetComponentState().Contains(csFreeNotification));
    // C's removal is announced to B as well, since both have the same owner. That must not clear
    // the flag, which concerns B's own end.
    Make("C")->Free();        // another component leaving keeps B's wish
    EXPECT_TRUE(B->GetComponentState().Contains(csFreeNotification));
    Log.clear();
    Owner->Free();
    Owner = nullptr;
    // With the flag set, B goes through the full removal even though its owner is being freed. A
    // has no flag and goes silently, as all do in the plain case above.
    EXPECT_EQ(Log, (std::vector<String>{"B-B", "A-B", "Owner-B", "~B", "~A", "~Owner"}));
}

TEST_F(ComponentTest, FreeNotificationAcrossOwners) {
    TObjectPtr<TProbe> Other(New<TProbe>(nullptr));
    Other->SetName("Other");
    TProbe* Watcher = Make("Watcher");
    TProbe* Far = Make("Far", Other.get());
    // The two probes have different owners, so the usual way through the owner would never reach
    // Watcher; the FreeNotification link has to carry the news.
    Watcher->FWatched = Far;
    Far->FreeNotification(Watcher);
    EXPECT_TRUE(Far->GetComponentState().Contains(csFreeNotification));
    Log.clear();
    Far->Free();
    EXPECT_EQ(Watcher->FWatched, nullptr);
    // The linked watcher is told first, then the leaver and its owner as in any removal.
    EXPECT_EQ(Log, (std::vector<String>{"Watcher-Far", "Far-Far", "Other-Far", "~Far"}));

    // Removed again: no notification; and the link goes when the watcher goes first.
    TProbe* Far2 = Make("Far2", Other.get());
    Far2->FreeNotification(Watcher);
    Far2->RemoveFreeNotification(Watcher);
    Log.clear();
    Far2->Free();
    EXPECT_EQ(Log, (std::vector<String>{"Far2-Far2", "Other-Far2", "~Far2"}));
    TProbe* Far3 = Make("Far3", Other.get());
    Far3->FreeNotification(Watcher);
    Watcher->Free();
    // Cleared only after Watcher has gone, so that the entries of its own removal are not taken
    // for Far3's.
    Log.clear();
    Far3->Free();   // must not reach the freed watcher
    EXPECT_EQ(Log, (std::vector<String>{"Far3-Far3", "Other-Far3", "~Far3"}));
}

TEST_F(ComponentTest, TwoPhaseConstructionAndDestroyingState) {
    TPhased* P = New<TPhased>(Owner);
    EXPECT_EQ(P->SeenClass, "TPhased");
    EXPECT_TRUE(P->JoinedOwner);
    // Designing passes from the owner to what it owns, and to what it makes later.
    Owner->SetDesigning(true);
    EXPECT_TRUE(P->IsDesigning());
    // "Late" is made after the switch and takes the state from its owner on joining.
    EXPECT_TRUE(Make("Late")->IsDesigning());
    Owner->SetDesigning(false);
    EXPECT_FALSE(P->IsDesigning());

    class TCheck : public TComponent {
    public:
        using TComponent::TComponent;
        // The owner is tested for null because a component already removed from its owner has
        // none, which counts as false.
        ~TCheck() override { *Seen = GetOwner() ? GetOwner()->IsDestroying() : false; }
        bool* Seen = nullptr;
    };
    bool OwnerWasDestroying = false;
    auto* C = New<TCheck>(Owner);
    // Must be set before C is destroyed, as the destructor writes through it without a check. The
    // target is a local variable, so Owner is freed inside the test and not left to TearDown.
    C->Seen = &OwnerWasDestroying;
    Owner->Free();
    Owner = nullptr;
    EXPECT_FALSE(OwnerWasDestroying);   // already removed from the owner when destroyed
}

TEST_F(ComponentTest, PublishedFieldFollowsTheName) {
    TObjectPtr<TProbeForm> Form(New<TProbeForm>(nullptr));
    auto* B = New<TProbe>(Form.get());
    // Belonging to the form is not enough: B has no name yet, so the field stays null.
    EXPECT_EQ(Form->Button1, nullptr);
    B->SetName("Button1");
    EXPECT_EQ(Form->Button1, B);
    B->SetName("Button2");
    EXPECT_EQ(Form->Button1, nullptr);
    B->SetName("Button1");
    B->Free();
    EXPECT_EQ(Form->Button1, nullptr);
    // A component of the wrong class cannot take the field's name.
    auto* Wrong = New<TPhased>(Form.get());
    // Button1 is declared as TProbe* and TPhased is not a TProbe, so the name itself is refused
    // and no pointer of the wrong type gets into the field.
    EXPECT_THROW(Wrong->SetName("Button1"), EComponentError);
    EXPECT_EQ(Form->Button1, nullptr);
}

TEST(Persistent, AssignWithoutSupportRaisesConvertError) {
    TObjectPtr<TStringList> L(New<TStringList>());
    TObjectPtr<TProbe> P(New<TProbe>(nullptr));
    try {
        P->Assign(L.get());
        FAIL();
    } catch (EConvertError& E) {
        // The message names the run-time classes of both sides; a null source is reported as "nil"
        // in the second case.
        EXPECT_EQ(E.Message, "Cannot assign a TStringList to a TProbe");
    }
    try {
        L->Assign(nullptr);
        FAIL();
    } catch (EConvertError& E) {
        EXPECT_EQ(E.Message, "Cannot assign a nil to a TStringList");
    }
}

TEST(ClassRegistry, ClassesByNameWithParentsAndProperties) {
    // Lower case on purpose: class names are looked up without regard to case.
    TClass C = FindClass("tprobeform");
    ASSERT_EQ(C, TProbeForm::StaticClass());
    EXPECT_EQ(C->Parent, TProbe::StaticClass());
    EXPECT_TRUE(C->InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(C));
    // The two lookups differ on an unknown name: GetClass answers null, FindClass throws.
    EXPECT_EQ(GetClass("TNotThere"), nullptr);
    EXPECT_THROW(FindClass("TNotThere"), EClassNotFound);
    // Made from the class record alone, without naming the C++ type. It has no owner, so the test
    // has to free it.
    TComponent* Made = C->NewComponent(nullptr);
    EXPECT_EQ(Made->ClassName(), "TProbeForm");
    EXPECT_TRUE(Made->InheritsFrom(TProbe::StaticClass()));
    Made->Free();
    // Inherited published properties come first.
    auto Props = GetPropList(C);
    // Both properties come from TComponent. The Button1 field of TProbeForm is registered with
    // R.Field and does not count as a property.
    ASSERT_EQ(Props.size(), 2u);
    EXPECT_EQ(Props[0]->Name, "Name");
    EXPECT_EQ(Props[1]->Name, "Tag");
    // TPersistent is not a component, so its record cannot make one.
    EXPECT_THROW(TPersistent::StaticClass()->NewComponent(nullptr), EComponentError);
}

// Properties by name, with a class of every kind.
KIT_ENUM(TShade, shLight, shMedium, shDark)
using TShades = TSet<TShade>;

class TSample : public TComponent {
    KIT_CLASS(TSample, TComponent)
public:
    explicit TSample(TComponent* AOwner) : TComponent(AOwner) {}
    // FList belongs to the sample, which makes it in its member initialiser. FPeer is a plain
    // reference and is not freed.
    ~TSample() override { FList->Free(); }
    const String& GetTitle() const { return FTitle; }
    // Counts its calls, so a test can tell a write through the setter from one straight into the
    // field.
    void SetTitle(const String& V) { FTitle = V; ++TitleSets; }
    String FTitle, FAlias, FHint;
    int TitleSets = 0;
    uint32_t FMask = 0;
    bool FFlag = true;
    TShade FShade = shMedium;
    TShades FShades{shLight};
    double FScale = 1;
    TStringList* FList = New<TStringList>();
    TSample* FPeer = nullptr;
    TNotifyEvent FOnPing;
    void Ping(TObject*) { ++Pings; }
    int Pings = 0;
};
// A last argument after the field or accessors is the declared default. It is only compared with
// the current value and does not set it, so the field initialisers above have to agree with it by
// themselves.
KIT_REGISTER_CLASS(TSample) {
    R.Prop("Title", &TSample::GetTitle, &TSample::SetTitle);
    R.Prop("Mask", &TSample::FMask, 0u);
    R.Prop("Flag", &TSample::FFlag, true);
    R.Prop("Shade", &TSample::FShade, shMedium);
    R.Prop("Shades", &TSample::FShades, TShades{shLight});
    R.Prop("Scale", &TSample::FScale);
    R.Prop("List", &TSample::FList);
    R.Prop("Peer", &TSample::FPeer);
    R.Prop("Alias", &TSample::FAlias);
    R.Prop("Hint", &TSample::FHint);
    R.Prop("OnPing", &TSample::FOnPing);
    R.Prop("Tag", &TSample::GetTag, &TSample::SetTag, 7);   // redeclared with another default
    // Publishes the handler's name, which is how SetMethodProp finds it; a method that is not
    // registered cannot be bound by name.
    R.Method("Ping", &TSample::Ping);
}

TEST(PublishedProperties, GetAndSetByName) {
    TObjectPtr<TSample> S(New<TSample>(nullptr));
    TSample* T = S.get();
    SetStrProp(T, "title", "Hello");
    EXPECT_EQ(T->FTitle, "Hello");
    EXPECT_EQ(T->TitleSets, 1);   // through the setter
    EXPECT_EQ(GetStrProp(T, "Title"), "Hello");
    SetOrdProp(T, "Mask", 0xFFFFFFFFLL);
    EXPECT_EQ(T->FMask, 0xFFFFFFFFu);
    // One more than the largest 32-bit value, so it is refused and not cut down to 0.
    EXPECT_THROW(SetOrdProp(T, "Mask", 0x100000000LL), EPropertyError);
    EXPECT_EQ(GetEnumProp(T, "Flag"), "True");
    SetEnumProp(T, "Flag", "false");
    EXPECT_FALSE(T->FFlag);
    SetEnumProp(T, "Shade", "shDark");
    EXPECT_EQ(T->FShade, shDark);
    EXPECT_THROW(SetEnumProp(T, "Shade", "shBlack"), EPropertyError);
    // TShade has the values 0 to 2, so 3 is the first one outside.
    EXPECT_THROW(SetOrdProp(T, "Shade", 3), EPropertyError);
    SetSetProp(T, "Shades", "[shMedium, shDark]");
    EXPECT_EQ(T->FShades, (TShades{shMedium, shDark}));
    // Spaces are accepted on input but not written back; the last argument asks for the brackets.
    EXPECT_EQ(GetSetProp(T, "Shades", true), "[shMedium,shDark]");
    // Each element is one bit at its ordinal: shMedium is 1 and gives 2, shDark is 2 and gives 4,
    // together 6.
    EXPECT_EQ(GetOrdProp(T, "Shades"), 6);
    SetFloatProp(T, "Scale", 2.25L);
    // 2.25 is exact in binary, so the trip through long double can be compared for equality.
    EXPECT_EQ(T->FScale, 2.25);
    TObjectPtr<TStringList> Src(New<TStringList>());
    Src->SetCommaText("a,b");
    SetObjectProp(T, "List", Src.get());   // assigned into the list the object keeps
    EXPECT_EQ(T->FList->GetCommaText(), "a,b");
    EXPECT_NE(T->FList, Src.get());
    TObjectPtr<TSample> Other(New<TSample>(nullptr));
    // Unlike the list, a component property takes the pointer itself and copies nothing.
    SetObjectProp(T, "Peer", Other.get());
    EXPECT_EQ(T->FPeer, Other.get());
    EXPECT_THROW(SetObjectProp(T, "Peer", Src.get()), EPropertyError);
    SetMethodProp(T, "OnPing", Other.get(), "Ping");
    EXPECT_TRUE(IsMethodAssigned(T, "OnPing"));
    // The event is fired on T, but the handler is bound to Other, so it is Other's count that
    // rises.
    T->FOnPing(T);
    EXPECT_EQ(Other->Pings, 1);
    EXPECT_THROW(SetMethodProp(T, "OnPing", Other.get(), "Pong"), EPropertyError);
    // A null object with an empty name clears the event.
    SetMethodProp(T, "OnPing", nullptr, "");
    EXPECT_FALSE(IsMethodAssigned(T, "OnPing"));

    // Errors: unknown names and the wrong kind of access.
    try {
        GetStrProp(T, "Colour");
        FAIL();
    } catch (EPropertyError& E) {
        EXPECT_EQ(E.Message, "Property Colour does not exist");
    }
    try {
        // The property exists but is an integer, so the error is about its type and not its name.
        GetStrProp(T, "Mask");
        FAIL();
    } catch (EPropertyError& E) {
        EXPECT_EQ(E.Message, "Invalid property type: Mask");
    }
}

TEST(PublishedProperties, ListsDefaultsAndKinds) {
    TClass C = TSample::StaticClass();
    std::vector<String> Names;
    for (const TPropInfo* P : GetStringPropList(C)) Names.push_back(P->Name);
    EXPECT_EQ(Names, (std::vector<String>{"Alias", "Hint", "Name", "Title"}));   // name order
    struct TCase {
        const char* Name;
        TPropKind Kind;
        const char* Default;
    } Cases[] = {{"Name", pkString, ""},        {"Tag", pkInteger, "7"},       {"Mask", pkInteger, "0"},
                 {"Flag", pkBoolean, "True"},   {"Shade", pkEnumeration, "shMedium"},
                 {"Shades", pkSet, "[shLight]"}, {"Scale", pkFloat, ""},       {"List", pkStrings, ""},
                 {"Peer", pkComponent, ""},     {"OnPing", pkEvent, ""}};
    for (const TCase& K : Cases) {
        const TPropInfo* P = GetPropInfo(C, K.Name);
        ASSERT_NE(P, nullptr) << K.Name;
        EXPECT_EQ(P->Kind, K.Kind) << K.Name;
        // A property registered without a default, such as Scale, gives an empty text.
        EXPECT_EQ(P->DefaultText(), K.Default) << K.Name;
    }
    // Name and Tag come from TComponent and TSample adds eleven of its own. The redeclared Tag
    // keeps its inherited place at index 1 and only its default changes.
    EXPECT_EQ(GetPropList(C).size(), 13u);   // Tag redeclared in place, not added
    EXPECT_EQ(GetPropList(C)[1]->Name, "Tag");
    TObjectPtr<TSample> S(New<TSample>(nullptr));
    EXPECT_FALSE(GetPropInfo(C, "Tag")->IsDefaultValue(S.get()));   // 0, the default is 7
    S->SetTag(7);
    EXPECT_TRUE(GetPropInfo(C, "Tag")->IsDefaultValue(S.get()));
    EXPECT_TRUE(GetPropInfo(C, "Shades")->IsDefaultValue(S.get()));
}

// A class may leave inherited properties unpublished; its parent keeps them,
// and its descendants inherit the smaller list.
class TQuietSample : public TSample {
    KIT_CLASS(TQuietSample, TSample)
public:
    using TSample::TSample;
};
// "hint" matches the property Hint, as names are compared without regard to case here too.
KIT_REGISTER_CLASS(TQuietSample) { R.Unpublish({"hint", "OnPing"}); }
class TQuieterSample : public TQuietSample {
    KIT_CLASS(TQuieterSample, TQuietSample)
public:
    using TQuietSample::TQuietSample;
};
KIT_REGISTER_CLASS(TQuieterSample) {}

TEST(PublishedProperties, InheritedPropertiesCanBeLeftUnpublished) {
    for (TClass C : {TQuietSample::StaticClass(), TQuieterSample::StaticClass()}) {
        SCOPED_TRACE(C->Name);
        EXPECT_EQ(GetPropInfo(C, "Hint"), nullptr);
        EXPECT_EQ(GetPropInfo(C, "OnPing"), nullptr);
        EXPECT_NE(GetPropInfo(C, "Alias"), nullptr);
        // Two fewer than the 13 of TSample, for the descendant as well, although it unpublishes
        // nothing itself.
        EXPECT_EQ(GetPropList(C).size(), GetPropList(TSample::StaticClass()).size() - 2);
    }
    EXPECT_NE(GetPropInfo(TSample::StaticClass(), "Hint"), nullptr);
    TObjectPtr<TQuietSample> Q(New<TQuietSample>(nullptr));
    EXPECT_FALSE(IsPublishedProp(Q.get(), "Hint"));
    EXPECT_THROW(SetStrProp(Q.get(), "Hint", "x"), EPropertyError);
    SetStrProp(Q.get(), "Alias", "kept");
    EXPECT_EQ(Q->FAlias, "kept");

    // A name that the parent does not publish is a fault of the registration.
    TClassInfo* Info = kit_typinfo::NewClassInfo("TNoSuchSample", TSample::StaticClass());
    // The record is made by hand, apart from the registration macro, to catch the error here.
    // TSample stands in as the C++ type because there is no class called TNoSuchSample.
    TClassBuilder<TSample> Builder(Info);
    try {
        Builder.Unpublish({"Colour"});
        ADD_FAILURE() << "no exception";
    } catch (EPropertyError& E) {
        EXPECT_EQ(E.Message, "Class TNoSuchSample has no published property Colour");
    }
    delete Info;
}

class TTagItem : public TCollectionItem {
    KIT_CLASS(TTagItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int FValue = 0;
    void Assign(TPersistent* Source) override {
        // The cast gives null for a source of another class and for a null source, so both go on
        // to the base version.
        if (auto* T = dynamic_cast<TTagItem*>(Source)) {
            FValue = T->FValue;
            return;
        }
        TCollectionItem::Assign(Source);
    }
};
KIT_REGISTER_CLASS(TTagItem) { R.Prop("Value", &TTagItem::FValue); }

TEST(Collection, ItemsIdsOrderAndAssign) {
    TObjectPtr<TCollection> C(New<TCollection>(TTagItem::StaticClass()));
    for (int V : {10, 20, 30}) static_cast<TTagItem*>(C->Add())->FValue = V;
    C->Delete(0);
    auto* Added = C->Add();
    // The loop gave out ids 0, 1 and 2. Deleting the first item does not release id 0, so the next
    // one is 3.
    EXPECT_EQ(Added->GetID(), 3);   // ids are never reused
    // Id 1 is the item with 20, now at index 0: the id stays with the item while its index moves.
    EXPECT_EQ(C->FindItemID(1), C->GetItem(0));
    EXPECT_EQ(C->FindItemID(0), nullptr);
    Added->SetIndex(0);
    EXPECT_EQ(C->GetItem(0), Added);
    EXPECT_EQ(C->GetItem(1)->GetIndex(), 1);
    // The order is now Added, the new item, 20, 30, which is why index 2 of the copy is expected
    // to hold 20.
    C->Insert(1);
    EXPECT_EQ(C->GetCount(), 4);
    TObjectPtr<TCollection> Copy(New<TCollection>(TTagItem::StaticClass()));
    // An item that is there beforehand shows that Assign replaces the contents: the count becomes
    // 4, not 5.
    Copy->Add();
    Copy->Assign(C.get());
    ASSERT_EQ(Copy->GetCount(), 4);
    EXPECT_EQ(static_cast<TTagItem*>(Copy->GetItem(2))->FValue, 20);
    Copy->GetItem(0)->Free();   // an item freed on its own leaves its collection
    EXPECT_EQ(Copy->GetCount(), 3);
    EXPECT_THROW(C->GetItem(4), EListError);
    TObjectPtr<TCollection> NoItems(New<TCollection>(TPersistent::StaticClass()));
    // The collection accepts the unsuitable class when it is made; the error comes with the first
    // item.
    EXPECT_THROW(NoItems->Add(), EInvalidOperation);
}

// A list that owns its items through Notify, as descendants of TList do.
class TOwningList : public TList {
public:
    std::vector<int>* Freed = nullptr;

protected:
    void Notify(void* Ptr, TListNotification Action) override {
        // Extracted items arrive with another action and are skipped. Values are recorded and
        // nothing is released, since the tests pass addresses of local variables. Freed must be
        // set before the first deletion.
        if (Action == lnDeleted) Freed->push_back(*static_cast<int*>(Ptr));
    }
};

TEST(List, DescendantsHearOfEveryItemLeaving) {
    std::vector<int> Freed;
    int A = 1, B = 2, C = 3;
    auto* L = New<TOwningList>();
    L->Freed = &Freed;
    L->Add(&A);
    L->Add(&B);
    L->Add(&C);
    L->Delete(0);
    EXPECT_EQ(L->Extract(&B), &B);   // extracted, not deleted
    L->Free();                       // the rest go through Notify too
    // 1 comes from Delete and 3 from Free. The override can hear of the latter only if the list is
    // emptied before its base destructor runs, as by then the TOwningList part is gone.
    EXPECT_EQ(Freed, (std::vector<int>{1, 3}));
}

TEST(List, IndexErrorsAndOrderOperations) {
    TObjectPtr<TList> L(New<TList>());
    int A = 1, B = 2, C = 3, D = 4;
    L->Add(&A);
    L->Add(&B);
    L->Add(&C);
    L->Insert(0, &D);   // D A B C
    EXPECT_EQ(L->IndexOf(&B), 2);
    L->Move(0, 3);      // A B C D
    EXPECT_EQ(L->Get(3), &D);
    L->Exchange(0, 1);  // B A C D
    EXPECT_EQ(L->First(), &B);
    // Remove answers the index the item had, here 2 in B A C D, or -1 when it is not in the list.
    EXPECT_EQ(L->Remove(&C), 2);
    EXPECT_EQ(L->Remove(&C), -1);
    L->Sort([](void* X, void* Y) { return *static_cast<int*>(X) - *static_cast<int*>(Y); });
    EXPECT_EQ(L->Get(0), &A);
    EXPECT_EQ(L->Last(), &D);
    // A, B and D are left, so -1 and 3 lie just outside the valid range on either side.
    for (int Bad : {-1, 3}) {
        try {
            L->Get(Bad);
            ADD_FAILURE();
        } catch (EListError& E) {
            EXPECT_EQ(E.Message, "List index out of bounds (" + std::to_string(Bad) + ")");
        }
    }
    // Insert also accepts the index equal to the count, 3, which appends, so its first bad index
    // is 4. For Delete it is already 3.
    EXPECT_THROW(L->Insert(4, &A), EListError);
    EXPECT_THROW(L->Delete(3), EListError);
    // Growing from 3 to 5 fills the new places with null, and Pack drops them again.
    L->SetCount(5);
    EXPECT_EQ(L->Get(4), nullptr);
    L->Pack();
    EXPECT_EQ(L->GetCount(), 3);
    L->Clear();
    EXPECT_EQ(L->GetCount(), 0);
}

}  // namespace
