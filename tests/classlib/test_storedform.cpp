/*
 * Tests the reader that turns the text of a stored form into live components. ReadRootComponent
 * and its resource variant fill an existing root, while ParseStoredForm stops at a TStoredObject
 * tree. Registered classes, with TTestForm as root and TWidget as component, let names in the text
 * reach members, events and classes. Their Loaded overrides report through two globals, a log and
 * a hook, which the fixture resets after each test. Two tables feed in malformed and deeply nested
 * texts and compare the line and wording of the error.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "StoredForm.h"
#include "TypInfo.h"

namespace {

// The form text uses these identifiers as written, as in Mode = wmBusy. A name outside the list
// must be refused, which the BadEnumName and BadSetElement cases check.
KIT_ENUM(TWidgetMode, wmIdle, wmBusy, wmDone)
using TWidgetModes = TSet<TWidgetMode>;

// Points at the fixture's Log between SetUp and TearDown and is null otherwise, so both Loaded
// overrides test it before they push.
std::vector<String>* LoadLog = nullptr;   // what Loaded saw, in call order
class TWidget;
// Hooks set by the tests capture the test object, so TearDown must clear this one. A hook left
// behind would run in a later test with a dangling pointer.
std::function<void(TWidget*)> WidgetLoadedHook;   // run at the end of a widget's Loaded

class TWidgetFont : public TPersistent {
    KIT_CLASS(TWidgetFont, TPersistent)
public:
    String FName = "System";
    int FSize = 10;
    // Copies the values when the source is a font. For another class, or null, the cast gives null
    // and the base class decides what happens.
    void Assign(TPersistent* Source) override {
        if (auto* F = dynamic_cast<TWidgetFont*>(Source)) {
            FName = F->FName;
            FSize = F->FSize;
            return;
        }
        TPersistent::Assign(Source);
    }
};
KIT_REGISTER_CLASS(TWidgetFont) {
    R.Prop("Name", &TWidgetFont::FName);
    // The 10 repeats the initial value of FSize; change both together.
    R.Prop("Size", &TWidgetFont::FSize, 10);
}

class TWidgetColumn : public TCollectionItem {
    KIT_CLASS(TWidgetColumn, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    String FTitle;
    // Stays 50 for an item whose text gives no Width, like the first column of Widget2 in
    // FullForm.
    int FWidth = 50;
};
KIT_REGISTER_CLASS(TWidgetColumn) {
    R.Prop("Title", &TWidgetColumn::FTitle);
    R.Prop("Width", &TWidgetColumn::FWidth, 50);
}

class TWidget : public TComponent {
    KIT_CLASS(TWidget, TComponent)
public:
    explicit TWidget(TComponent* AOwner) : TComponent(AOwner) {}
    // Frees the four objects that the member initializers create. FBuddy and FParent only refer to
    // other components and must not be freed here.
    ~TWidget() override {
        FLines->Free();
        FItems->Free();
        FFont->Free();
        FColumns->Free();
    }
    int GetCount() const { return FCount; }
    // Throws before it stores anything, so a negative count leaves FCount as it was. The exception
    // is not an EReadError, which lets a test tell a component's own error from one of the reader.
    void SetCount(int V) {
        if (V < 0) throw EConvertError("Count cannot be negative");
        FCount = V;
        FCountSetWhileLoading = IsLoading();
    }
    TWidget* GetBuddy() const { return FBuddy; }
    void SetBuddy(TWidget* V) { FBuddy = V; }
    TStrings* GetLines() const { return FLines; }
    // Copies the strings into the widget's own list. Storing the pointer instead would leave two
    // owners for one list and leak the old one.
    void SetLines(TStrings* V) { FLines->Assign(V); }
    TWidgetFont* GetFont() const { return FFont; }
    // The parent comes from the nesting in the text and is separate from the owner: Child1 has
    // Widget1 as parent, but the form as owner.
    void SetParentComponent(TComponent* Value) override { FParent = Value; }
    TComponent* GetParentComponent() const override { return FParent; }
    bool HasParent() const override { return true; }
    // Handles entries that have no registered property, here UniqueID and Data. The inherited call
    // comes first so that the entries of the base class stay readable as well.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineProperty("UniqueID", [this](TReader& R) { FUniqueID = static_cast<int>(R.ReadInteger()); });
        // Sizes the string to the whole stream before reading into it. The block in FullForm holds
        // the hex digits 00FF10 and 7F, so FData ends up with 4 bytes, the first of them zero.
        Filer->DefineBinaryProperty("Data", [this](TStream& S) {
            FData.resize(static_cast<size_t>(S.GetSize()));
            S.ReadBuffer(FData.data(), static_cast<int32_t>(FData.size()));
        });
    }

    int FCount = 0;
    // Records whether the last SetCount call came during loading, which shows that the reader goes
    // through the setter while the widget is still marked as loading.
    bool FCountSetWhileLoading = false;
    double FRatio = 0;
    bool FOn = false;
    TWidgetMode FMode = wmIdle;
    TWidgetModes FModes;
    int FColor = 0;
    String FCaption;
    TWidget* FBuddy = nullptr;
    TStringList* FLines = New<TStringList>();
    TStringList* FItems = New<TStringList>();
    TWidgetFont* FFont = New<TWidgetFont>();
    TCollection* FColumns = New<TCollection>(TWidgetColumn::StaticClass());
    TNotifyEvent FOnClick;
    std::function<void(TObject*, bool&)> FOnQuery;
    TComponent* FParent = nullptr;
    // Stays -1 unless the text has a UniqueID entry, so a skipped DefineProperties callback would
    // show.
    int FUniqueID = -1;
    String FData;

protected:
    // The loading state is sampled before the inherited call, because that call ends it. The log
    // entry is the widget's name and its buddy's, or "-" without a buddy, as in "Widget1:Widget2".
    // The hook must stay last: it may free this very widget, after which no member may be touched.
    void Loaded() override {
        FLoadingInLoaded = IsLoading();
        TComponent::Loaded();
        if (LoadLog) LoadLog->push_back(GetName() + ":" + (FBuddy ? FBuddy->GetName() : String("-")));
        if (WidgetLoadedHook) WidgetLoadedHook(this);
    }

public:
    bool FLoadingInLoaded = false;
};

// Lets Color be written by name: clRed reads as 255. A name that is not in the list, such as
// clGreen, must fail as an invalid value.
const TIdentToInt ColorIdents = MakeIdentToInt({{"clRed", 0xFF}, {"clBlue", 0xFF0000}});

// Connects names in the text to members, either directly or through a getter and setter. Where a
// plain value follows as last argument, it equals the member's initial value, and the two should
// be kept in step.
KIT_REGISTER_CLASS(TWidget) {
    R.Prop("Count", &TWidget::GetCount, &TWidget::SetCount, 0);
    R.Prop("Ratio", &TWidget::FRatio);
    R.Prop("On", &TWidget::FOn, false);
    R.Prop("Mode", &TWidget::FMode, wmIdle);
    R.Prop("Modes", &TWidget::FModes, TWidgetModes{});
    R.Prop("Color", &TWidget::FColor, 0).Idents(ColorIdents);
    R.Prop("Caption", &TWidget::FCaption);
    // The text may name a component that is created further down, so the setter can only be called
    // once that component exists.
    R.Prop("Buddy", &TWidget::GetBuddy, &TWidget::SetBuddy);
    R.Prop("Lines", &TWidget::GetLines, &TWidget::SetLines);
    R.Prop("Items", &TWidget::FItems);
    // Has a getter and no setter: Font.Name and Font.Size change the font that the widget already
    // owns, and the object itself is not replaced.
    R.Prop("Font", &TWidget::GetFont);
    R.Prop("Columns", &TWidget::FColumns);
    R.Prop("OnClick", &TWidget::FOnClick);
    R.Prop("OnQuery", &TWidget::FOnQuery);
}

class TTestForm : public TComponent {
    KIT_CLASS(TTestForm, TComponent)
public:
    explicit TTestForm(TComponent* AOwner) : TComponent(AOwner) {}
    // These three are filled by the reader when a component of the registered name is created, and
    // must be null again after a failed read.
    TWidget* Widget1 = nullptr;
    TWidget* Widget2 = nullptr;
    TWidget* Child1 = nullptr;
    String FCaption;
    int Clicks = 0;
    void WidgetClick(TObject* Sender) { ++Clicks; }
    // Clears Allow so that the caller can see both that the handler ran and that the reference
    // parameter carries its result back.
    void WidgetQuery(TObject* Sender, bool& Allow) { Allow = false; }

protected:
    // Calls the inherited method first, unlike TWidget, so the entry reads "form:loaded" when that
    // call has ended the loading state.
    void Loaded() override {
        TComponent::Loaded();
        if (LoadLog) LoadLog->push_back("form:" + String(IsLoading() ? "loading" : "loaded"));
    }
};
// Events in the text find their handlers by these names. The two methods differ in signature,
// which the MethodOfOtherType case uses: WidgetQuery must not be accepted for OnClick.
KIT_REGISTER_CLASS(TTestForm) {
    R.Prop("Caption", &TTestForm::FCaption);
    R.Method("WidgetClick", &TTestForm::WidgetClick);
    R.Method("WidgetQuery", &TTestForm::WidgetQuery);
    R.Field("Widget1", &TTestForm::Widget1);
    R.Field("Widget2", &TTestForm::Widget2);
    R.Field("Child1", &TTestForm::Child1);
}

// One sample for each kind of value. In Caption, #39 is an apostrophe, #$41 is the letter A and
// the + joins the next line, which gives "It's the ABC form continued". Widget1 names Widget2
// before it exists, and Child1 reaches Widget1 through the root's name.
const char* const FullForm = R"(object TestForm: TTestForm
  Caption = 'It'#39's the '#$41'BC form' +
    ' continued'
  Tag = -5
  object Widget1: TWidget
    Buddy = Widget2
    Count = $FF
    Ratio = 1.5
    On = True
    Mode = wmBusy
    Modes = [wmIdle, wmDone]
    Color = clRed
    Lines.Strings = (
      'first'
      'second line'
      '')
    Items = ('x' 'y')
    Font.Name = 'Arial'
    Font.Size = 8
    OnClick = WidgetClick
    OnQuery = WidgetQuery
    UniqueID = 17
    Data = {
      00FF10
      7F}
    object Child1: TWidget
      Buddy = TestForm.Widget1
      Caption = ''
    end
  end
  object Widget2: TWidget
    Caption = 'two'
    Left = 16
    Top = 24
    Columns = <
      item
        Title = 'Name'
      end
      item
        Title = 'Size'
        Width = 80
      end>
  end
end
)";

class StoredFormTest : public ::testing::Test {
protected:
    // Gives each test an empty log and a new root without an owner, which TearDown therefore has
    // to free.
    void SetUp() override {
        Log.clear();
        LoadLog = &Log;
        Form = New<TTestForm>(nullptr);
    }
    // The form goes first, while the log is still valid. The globals are then cleared, because
    // they refer to a fixture object that is about to be destroyed.
    void TearDown() override {
        Form->Free();
        LoadLog = nullptr;
        WidgetLoadedHook = nullptr;
    }
    std::vector<String> Log;
    TTestForm* Form = nullptr;
};

TEST_F(StoredFormTest, ReadsEveryPropertyKind) {
    ReadRootComponent(Form, FullForm);
    EXPECT_EQ(Form->GetName(), "TestForm");
    EXPECT_EQ(Form->FCaption, "It's the ABC form continued");
    EXPECT_EQ(Form->GetTag(), -5);
    // Child1 counts too: the form owns nested components as well as direct ones. The assertion is
    // fatal because the indexes below depend on it.
    ASSERT_EQ(Form->GetComponentCount(), 3);
    // Creation order, fields and nesting.
    EXPECT_EQ(Form->GetComponent(0), Form->Widget1);
    // A nested object is created before the next sibling of its parent, so Child1 stands ahead of
    // Widget2.
    EXPECT_EQ(Form->GetComponent(1), Form->Child1);
    EXPECT_EQ(Form->GetComponent(2), Form->Widget2);
    ASSERT_NE(Form->Widget1, nullptr);
    ASSERT_NE(Form->Widget2, nullptr);
    EXPECT_EQ(Form->Widget1->FParent, Form);
    EXPECT_EQ(Form->Child1->FParent, Form->Widget1);
    EXPECT_EQ(Form->Widget1->GetOwner(), Form);
    EXPECT_EQ(Form->Child1->GetOwner(), Form);

    TWidget* W = Form->Widget1;
    EXPECT_EQ(W->FBuddy, Form->Widget2);   // named before it was created
    EXPECT_EQ(Form->Child1->FBuddy, W);    // dotted through the root's name
    EXPECT_EQ(W->FCount, 255);
    EXPECT_TRUE(W->FCountSetWhileLoading);
    EXPECT_DOUBLE_EQ(W->FRatio, 1.5);
    EXPECT_TRUE(W->FOn);
    EXPECT_EQ(W->FMode, wmBusy);
    EXPECT_EQ(W->FModes, (TWidgetModes{wmIdle, wmDone}));
    EXPECT_EQ(W->FColor, 0xFF);
    // The third string in the text is empty and still counts as a line, hence the second line
    // break at the end.
    EXPECT_EQ(W->FLines->GetText(), "first\r\nsecond line\r\n\r\n");
    EXPECT_EQ(W->FItems->GetCommaText(), "x,y");
    EXPECT_EQ(W->FFont->FName, "Arial");
    EXPECT_EQ(W->FFont->FSize, 8);
    EXPECT_EQ(W->FUniqueID, 17);
    // The length is given explicitly because the first byte is zero; without it the literal would
    // be taken as an empty string.
    EXPECT_EQ(W->FData, String("\x00\xFF\x10\x7F", 4));
    // Stops here if the event was not bound, since calling an empty std::function throws.
    ASSERT_TRUE(W->FOnClick);
    W->FOnClick(W);
    EXPECT_EQ(Form->Clicks, 1);
    bool Allow = true;
    ASSERT_TRUE(W->FOnQuery);
    W->FOnQuery(W, Allow);
    EXPECT_FALSE(Allow);
    EXPECT_EQ(Form->Widget2->FCaption, "two");
    // Top is in the high 16 bits and Left in the low 16: 24 * 65536 + 16 = 1572880.
    EXPECT_EQ(Form->Widget2->GetDesignInfo(), (24 << 16) | 16);   // a component's designer position
    TCollection* Cols = Form->Widget2->FColumns;
    ASSERT_EQ(Cols->GetCount(), 2);
    auto* Col = dynamic_cast<TWidgetColumn*>(Cols->GetItem(1));
    ASSERT_NE(Col, nullptr);
    EXPECT_EQ(Col->FTitle, "Size");
    EXPECT_EQ(Col->FWidth, 80);
    EXPECT_EQ(static_cast<TWidgetColumn*>(Cols->GetItem(0))->FWidth, 50);

    // Loaded: the root first, then in creation order, after the references were fixed.
    EXPECT_EQ(Log, (std::vector<String>{"form:loaded", "Widget1:Widget2", "Child1:Widget1", "Widget2:-"}));
    EXPECT_TRUE(W->FLoadingInLoaded);   // still loading until the inherited Loaded
    for (int I = 0; I < Form->GetComponentCount(); ++I) {
        EXPECT_FALSE(Form->GetComponent(I)->GetComponentState().Contains(csLoading));
        EXPECT_FALSE(Form->GetComponent(I)->GetComponentState().Contains(csReading));
    }
    EXPECT_FALSE(Form->IsLoading());

    // Freeing a component clears the form's field of that name.
    FreeAndNil(Form->Widget2);
    EXPECT_EQ(Form->GetComponentCount(), 2);
}

// One malformed form and the error it must give. Name becomes part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct TBadForm {
    const char* Name;
    const char* Body;   // the lines after "object TestForm: TTestForm" (line 1)
    int Line;
    // A part of the message that must occur somewhere in it; the "Line n: " prefix is checked
    // separately.
    const char* Message;
};

const TBadForm BadForms[] = {
    {"UnterminatedString", "  object W: TWidget\n    Caption = 'abc\n  end\nend\n", 3, "Unterminated string"},
    {"MissingEnd", "  object W: TWidget\n    Count = 1\nend\n", 4, "'end' expected"},
    {"UnknownClass", "  object W: TWidget\n  end\n  object X: TNoSuchThing\n  end\nend\n", 4, "Class TNoSuchThing not found"},
    {"UnknownProperty", "  object W: TWidget\n    Colour = 1\n  end\nend\n", 3, "Property Colour does not exist"},
    {"UnknownNestedProperty", "  object W: TWidget\n    Font.Weight = 1\n  end\nend\n", 3, "Property Font.Weight does not exist"},
    {"StringForInteger", "  object W: TWidget\n    Count = 'abc'\n  end\nend\n", 3, "Invalid value for property Count"},
    {"UnknownIdentForInteger", "  object W: TWidget\n    Color = clGreen\n  end\nend\n", 3, "Invalid value for property Color"},
    {"IntegerOutOfRange", "  object W: TWidget\n    Count = 99999999999\n  end\nend\n", 3, "out of range"},
    {"BadEnumName", "  object W: TWidget\n    Mode = wmAsleep\n  end\nend\n", 3, "Invalid value wmAsleep"},
    {"NumberForBoolean", "  object W: TWidget\n    On = 1\n  end\nend\n", 3, "Invalid value for property On"},
    {"BadSetElement", "  object W: TWidget\n    Modes = [wmIdle, wmNever]\n  end\nend\n", 3, "Invalid set element wmNever"},
    {"StringForList", "  object W: TWidget\n    Lines.Strings = 'a'\n  end\nend\n", 3, "List expected"},
    {"BadBinary", "  object W: TWidget\n    Data = { 0G }\n  end\nend\n", 3, "Invalid binary value"},
    {"UnknownMethod", "  object W: TWidget\n    OnClick = NoSuchHandler\n  end\nend\n", 3, "Method NoSuchHandler not found"},
    {"MethodOfOtherType", "  object W: TWidget\n    OnClick = WidgetQuery\n  end\nend\n", 3, "does not fit event OnClick"},
    {"UnresolvedReference", "  object W: TWidget\n    Buddy = Nobody\n  end\nend\n", 3, "Component Nobody not found"},
    {"ReferenceOfWrongClass", "  object W: TWidget\n    Buddy = TestForm\n  end\nend\n", 3, "not a valid value for property Buddy"},
    {"DuplicateName", "  object W: TWidget\n  end\n  object w: TWidget\n  end\nend\n", 4, "A component named w already exists"},
    {"InvalidName", "  object W: TWidget\n  end\n  object 1W: TWidget\n  end\nend\n", 4, "expected"},
    {"PropertyAfterChild", "  object W: TWidget\n  end\n  Tag = 1\nend\n", 4, "'end' expected"},
    {"TextAfterEnd", "end\nobject\n", 3, "Text after the final 'end'"},
    {"MissingEquals", "  Tag 1\nend\n", 2, "'=' expected"},
    {"BadCollectionItem", "  object W: TWidget\n    Columns = <\n      item\n        Height = 3\n      end>\n  end\nend\n", 5,
     "Property Height does not exist"},
    {"CollectionForPlainObject", "  object W: TWidget\n    Font = <>\n  end\nend\n", 3, "is an object"},
    {"UnterminatedList", "  object W: TWidget\n    Items = ('a'\n", 3, "')' expected"},
};

// Takes the form and log from StoredFormTest and adds the table row as parameter.
// WithParamInterface is used because the fixture already derives from ::testing::Test.
class BadStoredForm : public StoredFormTest, public ::testing::WithParamInterface<TBadForm> {};

TEST_P(BadStoredForm, FailsWithLineAndLeavesNothing) {
    const TBadForm& B = GetParam();
    String Text = String("object TestForm: TTestForm\n") + B.Body;
    try {
        ReadRootComponent(Form, Text);
        // Reached only when the read succeeds. FAIL returns from the test, so the checks after the
        // try block are skipped.
        FAIL() << "no error";
    } catch (EReadError& E) {
        String Expected = "Line " + std::to_string(B.Line) + ": ";
        EXPECT_EQ(E.Message.substr(0, Expected.size()), Expected) << E.Message;
        EXPECT_NE(E.Message.find(B.Message), String::npos) << E.Message;
    }
    // The errors come at different stages, some after components exist, yet the root must look
    // untouched in each case.
    EXPECT_EQ(Form->GetComponentCount(), 0);
    EXPECT_EQ(Form->Widget1, nullptr);
    EXPECT_FALSE(Form->IsLoading());
    EXPECT_TRUE(Log.empty());   // no Loaded for a form that failed
}

INSTANTIATE_TEST_SUITE_P(Table, BadStoredForm, ::testing::ValuesIn(BadForms),
                         [](const auto& Info) { return String(Info.param.Name); });

// An exception thrown by a component's setter must arrive with its own type and text, without a
// line prefix. Widget1 is already complete when Widget2 fails, and must still be freed.
TEST_F(StoredFormTest, ComponentErrorsPassUnchangedAndFreeWhatWasMade) {
    const char* Text =
        "object TestForm: TTestForm\n"
        "  object Widget1: TWidget\n"
        "  end\n"
        "  object Widget2: TWidget\n"
        "    Count = -1\n"
        "  end\n"
        "end\n";
    // Belongs to the form before the read starts. Cleaning up must remove what the read created
    // and nothing else.
    TWidget* Kept = New<TWidget>(Form);
    Kept->SetName("Kept");
    EXPECT_THROW(
        {
            try {
                ReadRootComponent(Form, Text);
            } catch (EConvertError& E) {
                EXPECT_EQ(E.Message, "Count cannot be negative");
                // Rethrown so that EXPECT_THROW sees the exception after its message has been
                // compared.
                throw;
            }
        },
        EConvertError);
    ASSERT_EQ(Form->GetComponentCount(), 1);
    EXPECT_EQ(Form->GetComponent(0), Kept);
    EXPECT_EQ(Form->Widget1, nullptr);
}

const char* const TwoWidgets =
    "object TestForm: TTestForm\n"
    "  object Widget1: TWidget\n"
    "  end\n"
    "  object Widget2: TWidget\n"
    "  end\n"
    "end\n";

// Loaded methods may change the set of components while the reader is still going through it.
// Fresh can land at the address of the freed Widget2, so a reader that remembers bare pointers
// could call Loaded on the wrong object.
TEST_F(StoredFormTest, ALoadedMayFreeAndMakeComponents) {
    WidgetLoadedHook = [this](TWidget* W) {
        if (W == Form->Child1) {
            // Destroys the widget whose Loaded is running. This works because TWidget::Loaded does
            // nothing after the hook returns.
            FreeAndNil(Form->Child1);   // itself
        } else if (W == Form->Widget1) {
            FreeAndNil(Form->Widget2);
            New<TWidget>(Form)->SetName("Fresh");   // may take the freed one's place in memory
        }
    };
    ReadRootComponent(Form,
                      "object TestForm: TTestForm\n"
                      "  object Child1: TWidget\n"
                      "  end\n"
                      "  object Widget1: TWidget\n"
                      "  end\n"
                      "  object Widget2: TWidget\n"
                      "  end\n"
                      "end\n");
    // Neither Widget2, freed before its turn, nor Fresh, which was not read from the text, may
    // have an entry.
    EXPECT_EQ(Log, (std::vector<String>{"form:loaded", "Child1:-", "Widget1:-"}));
    ASSERT_EQ(Form->GetComponentCount(), 2);
    EXPECT_EQ(Form->GetComponent(0), Form->Widget1);
    EXPECT_EQ(Form->GetComponent(1)->GetName(), "Fresh");
}

TEST_F(StoredFormTest, ALoadedMayFinishTheLoadingOfLaterComponents) {
    WidgetLoadedHook = [this](TWidget* W) {
        // Runs Widget2's Loaded from within Widget1's. The hook is then entered again for Widget2,
        // but the comparison fails there and it does not recurse.
        if (W == Form->Widget1) Form->Widget2->FinishLoading();
    };
    ReadRootComponent(Form,
                      "object TestForm: TTestForm\n"
                      "  object Widget1: TWidget\n"
                      "  end\n"
                      "  object Widget2: TWidget\n"
                      "    Buddy = Widget1\n"
                      "  end\n"
                      "end\n");
    // Widget2's Loaded ran once, at the end of Widget1's, with its references fixed.
    EXPECT_EQ(Log, (std::vector<String>{"form:loaded", "Widget1:-", "Widget2:Widget1"}));
    EXPECT_FALSE(Form->Widget2->IsLoading());
}

// By the time a Loaded runs, the components have been created, so an exception there must undo the
// whole read and not just one widget.
TEST_F(StoredFormTest, ALoadedThatRaisesEndsTheReadAndFreesWhatItMade) {
    TWidget* Kept = New<TWidget>(Form);
    Kept->SetName("Kept");
    WidgetLoadedHook = [this](TWidget* W) {
        if (W == Form->Widget1) throw EConvertError("stopped in Loaded");
    };
    try {
        ReadRootComponent(Form, TwoWidgets);
        FAIL() << "no error";
    } catch (EConvertError& E) {
        EXPECT_EQ(E.Message, "stopped in Loaded");
    }
    // Widget1 logs before its hook throws, so its entry is present. Widget2 has none, since the
    // exception ends the sequence.
    EXPECT_EQ(Log, (std::vector<String>{"form:loaded", "Widget1:-"}));
    ASSERT_EQ(Form->GetComponentCount(), 1);
    EXPECT_EQ(Form->GetComponent(0), Kept);
    EXPECT_EQ(Form->Widget1, nullptr);
    EXPECT_EQ(Form->Widget2, nullptr);
    EXPECT_FALSE(Form->IsLoading());
}

// The class in the first line must be that of the root passed in. TWidget is registered, so the
// refusal is due to the mismatch and not to an unknown class.
TEST_F(StoredFormTest, RootClassMustMatch) {
    try {
        ReadRootComponent(Form, "object W: TWidget\nend\n");
        FAIL();
    } catch (EReadError& E) {
        EXPECT_EQ(E.Message, "Line 1: The stored form is of class TWidget, not TTestForm");
    }
}

// Parses without a root object, so the values are checked as stored, before any property receives
// them.
TEST(StoredFormParse, ValuesAndContinuations) {
    TStoredObject O = ParseStoredForm(
        "object A: TX\n"
        "  S = 'a''b'#13#10'c' + 'd'\n"
        "  N = -$10\n"
        "  F = -2.5E2\n"
        "  Id = Form.Button1\n"
        "  E = []\n"
        "  C = <\n"
        "    item\n"
        "      P = 1\n"
        "    end>\n"
        "end");
    ASSERT_EQ(O.Props.size(), 6u);
    // A doubled quote stands for one quote, #13#10 for a line break, and + joins the last piece.
    EXPECT_EQ(O.Props[0].Value.Str, "a'b\r\ncd");
    // The sign applies to the hexadecimal number: $10 is 16, so the value is -16.
    EXPECT_EQ(O.Props[1].Value.Int, -16);
    EXPECT_EQ(O.Props[2].Value.Float, -250.0L);
    EXPECT_EQ(O.Props[3].Value.Kind, TStoredValue::vkIdent);
    EXPECT_EQ(O.Props[3].Value.Str, "Form.Button1");
    EXPECT_TRUE(O.Props[4].Value.Names.empty());
    ASSERT_EQ(O.Props[5].Value.CollectionItems.size(), 1u);
    EXPECT_EQ(O.Props[5].Value.CollectionItems[0][0].Line, 9);
}

TEST_F(StoredFormTest, FromResource) {
    // A resource that does not exist is reported by the return value and not by an exception.
    EXPECT_FALSE(ReadRootComponentFromResource(Form, "NO_SUCH_FORM"));
    ASSERT_TRUE(ReadRootComponentFromResource(Form, "TTESTFORM"));
    ASSERT_NE(Form->Widget1, nullptr);
    EXPECT_EQ(Form->Widget1->FCaption, "from a resource");
}

// Returns the path of the running program, which a null module handle stands for. The buffer is
// zeroed and one character longer than the size passed, so the text is terminated even when a long
// path is cut off.
String ProgramFile() {
    char Path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return Path;
}

// A mistake in a form kept as a resource: the line as from a text, and
// after it the resource and the program that holds it.
TEST_F(StoredFormTest, AMistakeInAResourceNamesTheResourceAfterTheLine) {
    try {
        ReadRootComponentFromResource(Form, "TBadForm");
        FAIL() << "no error";
    } catch (EReadError& E) {
        // The resource name is expected in upper case although the call passes "TBadForm".
        EXPECT_EQ(E.Message,
                  "Line 3: Property Captoin does not exist (stored form TBADFORM in " + ProgramFile() + ")");
    }
    EXPECT_EQ(Form->GetComponentCount(), 0);
}

}  // namespace

// Stored forms nested deeper than the reader allows, built with one level per
// line so that level k opens on line k (the root object is level 1).
namespace nesting {

// Which construct supplies the levels. The last shape mixes two kinds, to show that they share one
// limit and are not counted apart.
enum TShape { shObjects, shLists, shCollections, shObjectsThenLists };

// Builds a text with the given number of levels. Three levels of shCollections give "object A:
// TX", "P = <", "item Q = <", then ">", "end >" and "end". Without closing, the text has exactly
// as many lines as levels.
String Nested(TShape Shape, int Levels, bool Closed) {
    // Lists and collections need one object around them, which takes level 1. The mixed shape uses
    // up to 100 objects and lists for the rest: 256 levels are 100 objects and 156 lists.
    const int Objects = Shape == shObjects ? Levels : Shape == shObjectsThenLists ? std::min(Levels, 100) : 1;
    String T;
    for (int I = 0; I < Objects; ++I) T += I == 0 ? "object A: TX\n" : "object B: TX\n";
    const int Values = Levels - Objects;
    for (int I = 0; I < Values; ++I) {
        if (Shape == shCollections)
            T += I == 0 ? "  P = <\n" : "  item Q = <\n";
        else
            T += I == 0 ? "  P = (\n" : "  (\n";
    }
    if (!Closed) return T;
    if (Values > 0) {
        for (int I = Values - 1; I >= 0; --I) {
            // The innermost collection is empty and closes with a bare ">". Those around it have
            // an open item, which needs its "end" first.
            if (Shape == shCollections)
                T += I == Values - 1 ? "  >\n" : "  end >\n";
            else
                T += "  )\n";
        }
    }
    for (int I = 0; I < Objects; ++I) T += "end\n";
    return T;
}

struct TNestingCase {
    const char* Name;
    TShape Shape;
    int Levels;
    bool Closed;
    int Line;              // 0: the text is read without an error
    const char* Message;
};

// Level 256 must pass and level 257 must fail on its own line, however much text follows. In
// ObjectsThenListsTooDeep that is the 157th list after 100 objects. The unclosed texts of 20000
// levels must also stop at the limit, before their missing ends matter.
const TNestingCase NestingCases[] = {
    {"ObjectsAtTheLimit", shObjects, 256, true, 0, ""},
    {"ListsAtTheLimit", shLists, 256, true, 0, ""},
    {"CollectionsAtTheLimit", shCollections, 256, true, 0, ""},
    {"ObjectsThenListsAtTheLimit", shObjectsThenLists, 256, true, 0, ""},
    {"ObjectsTooDeep", shObjects, 5000, true, 257, "nested more than 256 levels deep"},
    {"ListsTooDeep", shLists, 5000, true, 257, "nested more than 256 levels deep"},
    {"CollectionsTooDeep", shCollections, 5000, true, 257, "nested more than 256 levels deep"},
    {"ObjectsThenListsTooDeep", shObjectsThenLists, 5000, true, 257, "nested more than 256 levels deep"},
    {"ObjectsUnclosedTooDeep", shObjects, 20000, false, 257, "nested more than 256 levels deep"},
    {"ListsUnclosedTooDeep", shLists, 20000, false, 257, "nested more than 256 levels deep"},
    // Left open below the limit: the error stands at the end of the text.
    {"ObjectsUnclosed", shObjects, 200, false, 200, "'end' expected for object B"},
    {"ListsUnclosed", shLists, 200, false, 200, "')' expected"},
    {"CollectionsUnclosed", shCollections, 200, false, 200, "'item' or '>' expected"},
    {"ObjectsThenListsUnclosed", shObjectsThenLists, 150, false, 150, "')' expected"},
};

class StoredFormNesting : public ::testing::TestWithParam<TNestingCase> {};

TEST_P(StoredFormNesting, IsBoundedAndEveryUnclosedLevelIsAnError) {
    const TNestingCase& C = GetParam();
    const String Text = Nested(C.Shape, C.Levels, C.Closed);
    // For the accepted shapes it is enough that parsing returns; the root's line shows that a
    // result was filled in.
    if (C.Line == 0) {
        TStoredObject O = ParseStoredForm(Text);
        EXPECT_EQ(O.Line, 1);
        return;
    }
    try {
        ParseStoredForm(Text);
        FAIL() << "no error";
    } catch (EReadError& E) {
        const String Expected = "Line " + std::to_string(C.Line) + ": ";
        EXPECT_EQ(E.Message.substr(0, Expected.size()), Expected) << E.Message;
        EXPECT_NE(E.Message.find(C.Message), String::npos) << E.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFormNesting, ::testing::ValuesIn(NestingCases),
                         [](const auto& Info) { return String(Info.param.Name); });

}  // namespace nesting

// Too deep a form read into a root fails like any malformed one: with the
// line, and without leaving a component behind.
TEST_F(StoredFormTest, TooDeepAFormFailsAndLeavesNothing) {
    String Text = "object TestForm: TTestForm\n";
    for (int I = 0; I < 300; ++I) Text += "  object W" + std::to_string(I) + ": TWidget\n";
    // One "end" more than there are widgets, for the root, so that depth is the only mistake in
    // the text.
    for (int I = 0; I <= 300; ++I) Text += "end\n";
    try {
        ReadRootComponent(Form, Text);
        FAIL() << "no error";
    } catch (EReadError& E) {
        EXPECT_EQ(E.Message.substr(0, 9), "Line 257:") << E.Message;
    }
    EXPECT_EQ(Form->GetComponentCount(), 0);
}
