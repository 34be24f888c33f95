// The translator over components and forms: texts by published string
// property and by number, list items, visibility, and the font rules of each
// language. Also run by CTest under other user languages (LC_ALL), with
// KIT_EXPECT_LANGID naming the Windows language id that locale gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "Buttons.h"
#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "cmp_TTranslateControls.h"
#include "cmp_TTranslator.h"

// A component whose published string properties log every write.
class TLoggingComponent : public TComponent {
    KIT_CLASS(TLoggingComponent, TComponent)
public:
    using TComponent::TComponent;
    // Blank holds only spaces, so it is not empty but has nothing to translate.
    String FZeta = "Zeta text", FAlpha = "Alpha text", FMid = "Mid text", FBlank = "   ";
    // Names of the properties in the order they were written. The setters log a write even when
    // the value stays the same.
    std::vector<String> Log;
    String GetZeta() const { return FZeta; }
    void SetZeta(const String& V) { FZeta = V; Log.push_back("Zeta"); }
    String GetAlpha() const { return FAlpha; }
    void SetAlpha(const String& V) { FAlpha = V; Log.push_back("Alpha"); }
    String GetMid() const { return FMid; }
    void SetMid(const String& V) { FMid = V; Log.push_back("Mid"); }
    String GetBlank() const { return FBlank; }
    void SetBlank(const String& V) { FBlank = V; Log.push_back("Blank"); }
};

// Registered out of name order, so the log can tell whether properties are visited by name or by
// registration.
KIT_REGISTER_CLASS(TLoggingComponent) {
    R.Prop("Zeta", &TLoggingComponent::GetZeta, &TLoggingComponent::SetZeta);
    R.Prop("Alpha", &TLoggingComponent::GetAlpha, &TLoggingComponent::SetAlpha);
    R.Prop("Blank", &TLoggingComponent::GetBlank, &TLoggingComponent::SetBlank);
    R.Prop("Mid", &TLoggingComponent::GetMid, &TLoggingComponent::SetMid);
}

namespace {

// An empty list of lines clears the table, which the font tests use to switch a language's own
// rules off again.
void SetLines(TLanguage* L, std::initializer_list<const char*> Text) {
    TObjectPtr<TStringList> Src(New<TStringList>());
    for (const char* S : Text) Src->Add(S);
    L->SetStrings(Src.get());
}

// Font names written as raw bytes with explicit lengths of 7, 15 and 4. They are compared byte for
// byte, so they must stay escapes; typed as characters they would depend on the encoding of the
// source file.
const String ChineseFace("\xB7\x73\xB2\xD3\xA9\xFA\xC5", 7);
const String JapaneseFace("\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 15);
const String KoreanFace("\xB9\xD9\xC5\xC1", 4);

// A small form: a label, a translate label and button, a panel with an edit,
// a list box and a radio group.
struct Form {
    // The form owns the components created below, so the plain pointers are valid only as long as
    // F is and must not be freed separately.
    TObjectPtr<TForm> F;
    TLabel* Label;
    TTranslateLabel* Numbered;
    TTranslateBitBtn* Button;
    TPanel* Panel;
    TEdit* Edit;
    TListBox* List;
    TRadioGroup* Group;
    TLoggingComponent* Logger;

    Form() : F(New<TForm>(nullptr)) {
        F->SetName("LangForm");
        F->SetCaption("Hello");
        Label = New<TLabel>(F.get());
        Label->SetName("Label1");
        Label->SetParent(F.get());
        Label->SetCaption("Hello");
        Label->SetHint("Good bye");
        Numbered = New<TTranslateLabel>(F.get());
        Numbered->SetName("Numbered");
        Numbered->SetParent(F.get());
        Numbered->SetCaption("Hello");
        Button = New<TTranslateBitBtn>(F.get());
        Button->SetName("Button");
        Button->SetParent(F.get());
        Button->SetCaption("Hello");
        Panel = New<TPanel>(F.get());
        Panel->SetName("Panel");
        Panel->SetParent(F.get());
        Panel->SetCaption("");
        Edit = New<TEdit>(F.get());
        Edit->SetName("Edit");
        // The edit's parent is the panel although its owner is the form. This makes a second level
        // of nesting for the translation and font walks.
        Edit->SetParent(Panel);
        Edit->SetText("Good bye");
        List = New<TListBox>(F.get());
        List->SetName("List");
        List->SetParent(F.get());
        Group = New<TRadioGroup>(F.get());
        Group->SetName("Group");
        Group->SetParent(F.get());
        // The same text as the name of the first label. The caption has to be translated and the
        // name must not be, which shows that the name property is left out on purpose and not for
        // want of an entry.
        Group->SetCaption("Label1");
        Logger = New<TLoggingComponent>(F.get());
        Logger->SetName("Logger");
    }
    // Includes the form itself, which has a font too. Logger is left out because it is a plain
    // component and not a control.
    std::vector<TControl*> Controls() const { return {F.get(), Label, Numbered, Button, Panel, Edit, List, Group}; }
};

struct TranslateFormTest : ::testing::Test {
    // Declared before the form, so it is built first and destroyed last.
    TObjectPtr<TTranslator> T{New<TTranslator>(nullptr)};
    Form W;
    void SetUp() override {
        // The tables differ on purpose: English 4 and 8 have no French counterpart, so "Two" and
        // "Zeta text" stay, while French 5 has no English line and can be reached only by number.
        SetLines(T->lgEnglish(), {"1;Hello", "2;Good bye", "3;One", "4;Two", "6;Label1", "7;Alpha text",
                                  "8;Zeta text"});
        SetLines(T->lgFrench(), {"1;Bonjour", "2;Au revoir", "3;Un", "5;Cinq", "6;Etiquette", "7;Alpha fr"});
        T->SetTranslateIntoLanguage(hlFrench);
        W.List->GetItems()->Add("One");
        W.List->GetItems()->Add("Two");
        W.Group->GetItems()->Add("Two");
        W.Group->GetItems()->Add("One");
    }
};

TEST_F(TranslateFormTest, TextsByPropertyNumberAndItems) {
    // The number wins over the text: by text the caption "Hello" would become "Bonjour".
    W.Numbered->SetGLID(5);
    // The answer is the language the texts are now in, which can serve as the source of the next
    // translation.
    EXPECT_EQ(T->TranslateComponent(hlEnglish, W.F.get()), hlFrench);
    EXPECT_EQ(W.F->GetCaption(), "Bonjour");
    EXPECT_EQ(W.Label->GetCaption(), "Bonjour");
    EXPECT_EQ(W.Label->GetHint(), "Au revoir");
    EXPECT_EQ(W.Label->GetName(), "Label1");   // a name is never translated
    EXPECT_EQ(W.Numbered->GetCaption(), "Cinq");
    EXPECT_EQ(W.Button->GetCaption(), "Bonjour");   // GLID 0: by text
    EXPECT_EQ(W.Edit->GetText(), "Au revoir");
    EXPECT_EQ(W.List->GetItems()->Get(0), "Un");
    EXPECT_EQ(W.List->GetItems()->Get(1), "Two");   // no French entry 4
    EXPECT_EQ(W.Group->GetItems()->Get(0), "Two");
    EXPECT_EQ(W.Group->GetItems()->Get(1), "Un");
    EXPECT_EQ(W.Group->GetCaption(), "Etiquette");
    // String properties in name order, blank ones left alone.
    EXPECT_EQ(W.Logger->Log, (std::vector<String>{"Alpha", "Mid", "Zeta"}));
    // Mid and Zeta appear in the log though their values did not change: Mid has no English entry
    // and Zeta no French one. The setter is thus called for each text that is not blank, whether
    // or not a translation was found.
    EXPECT_EQ(W.Logger->FAlpha, "Alpha fr");
    EXPECT_EQ(W.Logger->FZeta, "Zeta text");
}

TEST_F(TranslateFormTest, SortedListBoxItemsTakeTheirSortedPlaces) {
    struct Row {
        THnwlLanguage Target;
        std::vector<String> Items;
    } const Rows[] = {
        {hlGerman, {"One", "Two"}},   // an empty table changes nothing
        {hlFrench, {"Two", "Un"}},    // "One" becomes "Un" and moves behind "Two"
    };
    // A sorted list moves an item when its text changes. Once "One" at index 0 becomes "Un", "Two"
    // slides to index 0 and "Un" to 1, so a plain walk by index that rewrites items in place would
    // meet "Un" again and skip "Two".
    W.List->SetSorted(true);
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Target);
        // Refilled for each row, so a row does not start from the translated items of the one
        // before.
        W.List->GetItems()->Clear();
        W.List->GetItems()->Add("Two");
        W.List->GetItems()->Add("One");
        T->TranslateComponentInto(hlEnglish, R.Target, W.F.get());
        TStrings* Items = W.List->GetItems();
        ASSERT_EQ(Items->GetCount(), static_cast<int>(R.Items.size()));
        for (int I = 0; I < Items->GetCount(); ++I) EXPECT_EQ(Items->Get(I), R.Items[I]);
    }
}

TEST_F(TranslateFormTest, NumberedControls) {
    const struct {
        int32_t GLID;
        const char* Caption;
        const char* Hint;
    } Cases[] = {
        {5, "Cinq", "Hello"},     // entry 5 of the target; the hint is not translated
        {9, "Hello", "Hello"},    // no entry 9: kept, and not looked up by text either
        {0, "Bonjour", "Bonjour"},  // by text, caption and hint
        {-1, "Hello", "Hello"},   // negative: nothing
    };
    for (const auto& C : Cases) {
        // The texts are set back in each round, since the previous one may have translated them.
        W.Numbered->SetCaption("Hello");
        W.Numbered->SetHint("Hello");
        W.Numbered->SetGLID(C.GLID);
        W.Button->SetCaption("Hello");
        W.Button->SetGLID(C.GLID);
        T->TranslateComponent(hlEnglish, W.F.get());
        EXPECT_EQ(W.Numbered->GetCaption(), C.Caption) << C.GLID;
        EXPECT_EQ(W.Numbered->GetHint(), C.Hint) << C.GLID;
        // The button follows the same number rules as the label.
        EXPECT_EQ(W.Button->GetCaption(), C.Caption) << C.GLID;
    }
}

TEST_F(TranslateFormTest, AnswerVisibilityAndOwnedForms) {
    // Translating must not show a hidden control; the label below must likewise keep being visible
    // and sizing itself.
    W.Edit->SetVisible(false);
    W.Label->SetAutoSize(true);
    TForm* Inner = New<TForm>(W.F.get());   // an owned form is not translated with its owner
    Inner->SetCaption("Hello");
    EXPECT_EQ(T->TranslateComponent(hlEnglish, W.F.get()), hlFrench);
    EXPECT_FALSE(W.Edit->GetVisible());
    EXPECT_TRUE(W.Label->GetVisible());
    EXPECT_TRUE(W.Label->GetAutoSize());
    EXPECT_EQ(Inner->GetCaption(), "Hello");

    // Into a language without lines: nothing changes and the source is the answer.
    W.Label->SetCaption("Hello");
    // The returned source language tells the caller that the texts are still in it. The target is
    // switched only for the duration of the call.
    EXPECT_EQ(T->TranslateComponentInto(hlEnglish, hlGerman, W.F.get()), hlEnglish);
    EXPECT_EQ(W.Label->GetCaption(), "Hello");
    EXPECT_EQ(T->GetTranslateIntoLanguage(), hlFrench);   // restored
    EXPECT_EQ(T->TranslateComponent(hlEnglish, nullptr), hlEnglish);
    // Works through the global translator and, despite its name, accepts a single control as well
    // as a form.
    EXPECT_EQ(TranslateFormInto(hlEnglish, hlFrench, W.Label), hlFrench);
    EXPECT_EQ(W.Label->GetCaption(), "Bonjour");
    // hlUser stays hlUser in the answer when the user's language has lines.
    SetLines(T->UserDefaultLanguage(), {"1;User text"});
    EXPECT_EQ(T->TranslateComponentInto(hlEnglish, hlUser, W.Edit), hlUser);
}

// ---------------------------------------------------------------------------
// Fonts.
void ExpectFont(TControl* C, const String& Face, int Charset, int MinSize) {
    SCOPED_TRACE(C->GetName());
    EXPECT_EQ(C->GetFont()->GetName(), Face);
    EXPECT_EQ(C->GetFont()->GetCharset(), Charset);
    EXPECT_GE(C->GetFont()->GetSize(), MinSize);
}

// Starts with empty tables, unlike the fixture above; each test fills just the languages it needs.
struct FontTest : ::testing::Test {
    TObjectPtr<TTranslator> T{New<TTranslator>(nullptr)};
    Form W;
    void SetFontSizes(int Size) {
        for (TControl* C : W.Controls()) {
            // Switched off before the size is set, so each control has a font of its own and
            // cannot pass a check merely by following its parent.
            C->SetParentFont(false);
            C->GetFont()->SetSize(Size);
        }
    }
};

TEST_F(FontTest, EmptyTablesGiveTheEnglishRulesWhateverTheLanguage) {
    for (THnwlLanguage L : {hlUser, hlEnglish, hlFrench, hlGerman, hlJapanese, hlChineseTraditional, hlHebrew,
                            hlRussian}) {
        SCOPED_TRACE(int(L));
        // 6 is below the least size of 8, so each control must be raised; the panel alone is then
        // put at 10 to show that a larger size survives.
        SetFontSizes(6);
        W.Panel->GetFont()->SetSize(10);
        // A wrong face and character set are planted so that both must be reset, not just the
        // size.
        W.Label->GetFont()->SetName("Courier New");
        W.Label->GetFont()->SetCharset(204);
        T->SetTranslateIntoLanguage(L);
        // With false, a language without lines gets the English rules, so its fonts match the
        // untranslated English texts.
        T->ApplyFonts(W.F.get(), false);
        for (TControl* C : W.Controls()) ExpectFont(C, "Arial", 0, 8);
        EXPECT_EQ(W.Panel->GetFont()->GetSize(), 10);   // a larger size stays
        EXPECT_EQ(W.Edit->GetFont()->GetSize(), 8);     // inside the panel too
        ApplyFormFonts(W.F.get(), false);               // through the global translator
        ExpectFont(W.Label, "Arial", 0, 8);
    }
}

TEST_F(FontTest, LanguageRules) {
    // Languages differ in face, character set and least size: 8 for the European ones here and
    // Vietnamese, 9 for Japanese, Korean and Chinese. Both Chinese languages share one face and
    // differ only in character set, 134 against 136.
    const struct {
        THnwlLanguage Lang;
        String Face;
        int Charset, Size;
    } Cases[] = {
        {hlFrench, "Arial", 0, 8},
        {hlGerman, "MS Sans Serif", 0, 8},
        {hlGreek, "SGreek", 0, 8},
        {hlCzech, "Arial", 238, 8},
        {hlRussian, "Arial", 204, 8},
        {hlVietnamese, "Arial", 163, 8},
        {hlJapanese, JapaneseFace, 128, 9},
        {hlKorean, KoreanFace, 129, 9},
        {hlChineseSimplified, ChineseFace, 134, 9},
        {hlChineseTraditional, ChineseFace, 136, 9},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Lang));
        // A single line is enough to make the table count as filled, which brings the language's
        // own rules into force.
        SetLines(T->FindLanguage(C.Lang), {"1;x"});
        SetFontSizes(6);
        T->SetTranslateIntoLanguage(C.Lang);
        T->ApplyFonts(W.F.get(), false);
        for (TControl* Ctl : W.Controls()) {
            ExpectFont(Ctl, C.Face, C.Charset, C.Size);
            // Starting from 6, the size must land exactly on the least size and not above it.
            EXPECT_EQ(Ctl->GetFont()->GetSize(), C.Size);
        }
        // An empty table keeps the language's own rules only when asked to.
        SetLines(T->FindLanguage(C.Lang), {});
        SetFontSizes(6);
        T->ApplyFonts(W.F.get(), true);
        ExpectFont(W.Edit, C.Face, C.Charset, C.Size);
        // Applies the rules of the named language without making it the target for good. After a
        // Japanese round the edit stays at 9, because the English least size of 8 does not shrink
        // it.
        T->ApplyFontsOf(hlEnglish, W.F.get(), false);
        ExpectFont(W.Edit, "Arial", 0, 8);
        EXPECT_EQ(T->GetTranslateIntoLanguage(), C.Lang);   // restored
    }
}

TEST_F(FontTest, FontOverrideAndHebrew) {
    TLanguage* Fr = T->lgFrench();
    // With the override on, the language's own font replaces the control's font completely. The
    // size even goes down from 20 to 12, which the normal rules would not do, and the character
    // set 2 replaces the 0 usual for French.
    Fr->SetFontOverride(true);
    Fr->GetFont()->SetName("Times New Roman");
    Fr->GetFont()->SetSize(12);
    Fr->GetFont()->SetCharset(2);
    Fr->GetFont()->SetColor(clRed);
    Fr->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
    SetLines(Fr, {"1;x"});
    SetFontSizes(20);
    T->SetTranslateIntoLanguage(hlFrench);
    T->ApplyFonts(W.F.get(), false);
    for (TControl* C : W.Controls()) {
        SCOPED_TRACE(C->GetName());
        EXPECT_EQ(C->GetFont()->GetName(), "Times New Roman");
        EXPECT_EQ(C->GetFont()->GetSize(), 12);
        EXPECT_EQ(C->GetFont()->GetCharset(), 2);
        EXPECT_EQ(C->GetFont()->GetColor(), clRed);
        EXPECT_EQ(C->GetFont()->GetStyle(), (TFontStyles{fsBold, fsItalic}));
    }

    T->SetTranslateIntoLanguage(hlHebrew);
    T->ApplyFonts(W.F.get(), false);   // empty Hebrew table: the English rules
    ExpectFont(W.F.get(), "Arial", 0, 8);
    // With lines present the Hebrew rules apply, and these raise an exception.
    SetLines(T->lgHebrew(), {"1;x"});
    try {
        T->ApplyFonts(W.F.get(), false);
        FAIL() << "no failure";
    } catch (Exception& E) {
        EXPECT_EQ(E.Message, "Unrecognized language");
    }
    // The failure comes halfway: the character set is already changed while the face is still the
    // one from the earlier call. Whoever catches the exception has a partly changed form.
    EXPECT_EQ(W.F->GetFont()->GetCharset(), 177);   // set before the failure
    EXPECT_EQ(W.F->GetFont()->GetName(), "Arial");
}

// Run under several user languages by CTest.
TEST_F(FontTest, UserLanguageFromTheLocale) {
    const LANGID Id = GetUserDefaultLangID();
    // Without the variable the test runs under whatever language the machine has. Base 0 lets the
    // value be written as hexadecimal with 0x.
    if (const char* Want = std::getenv("KIT_EXPECT_LANGID")) {
        ASSERT_EQ(Id, std::strtoul(Want, nullptr, 0)) << "the locale did not reach Windows";
    }
    const THnwlLanguage User = LangIdToLanguage(Id);
    ASSERT_NE(T->UserDefaultLanguage(), nullptr);
    EXPECT_EQ(T->UserDefaultLanguage()->GetLanguageIdent(), User);
    // The rest of the test depends on this default target, which sends each lookup to the user's
    // language.
    ASSERT_EQ(T->GetTranslateIntoLanguage(), hlUser);

    // With every table empty: English texts and English font rules.
    SetFontSizes(6);
    // The user's table has no lines, so the answer is the source language, even though the target
    // is hlUser.
    EXPECT_EQ(T->TranslateComponent(hlEnglish, W.F.get()), hlEnglish);
    EXPECT_EQ(W.Label->GetCaption(), "Hello");
    EXPECT_EQ(TranslateKitText("Hello"), "Hello");
    T->ApplyFonts(W.F.get(), false);
    for (TControl* C : W.Controls()) ExpectFont(C, "Arial", 0, 8);

    // With a table for the user's language, its texts and fonts apply
    // (the source texts are Swedish here, a language none of the runs uses).
    ASSERT_NE(User, hlSwedish);
    SetLines(T->lgSwedish(), {"1;Hello"});
    SetLines(T->UserDefaultLanguage(), {"1;User Hello"});
    // "Hello" is Swedish entry 1, and entry 1 of the user's table is "User Hello". The answer
    // stays hlUser and is not resolved to the actual language.
    EXPECT_EQ(T->TranslateComponent(hlSwedish, W.F.get()), hlUser);
    EXPECT_EQ(W.Label->GetCaption(), "User Hello");
    SetFontSizes(6);
    // Hebrew with lines fails, as in the override test, so nothing after this could be checked.
    if (User == hlHebrew) {
        EXPECT_THROW(T->ApplyFonts(W.F.get(), false), Exception);
        return;
    }
    T->ApplyFonts(W.F.get(), false);
    // The expected character set is taken from the language and not fixed, so the check holds for
    // each locale the test is run in.
    const uint8_t Charset = LanguageCharset(User);
    for (TControl* C : W.Controls()) EXPECT_EQ(C->GetFont()->GetCharset(), Charset);
    // Exact faces are checked just for these four languages; under others the character set above
    // is the only font check.
    if (User == hlJapanese) ExpectFont(W.Label, JapaneseFace, 128, 9);
    if (User == hlGerman) ExpectFont(W.Label, "MS Sans Serif", 0, 8);
    if (User == hlChineseTraditional) ExpectFont(W.Label, ChineseFace, 136, 9);
    if (User == hlEnglish) ExpectFont(W.Label, "Arial", 0, 8);
}

}  // namespace
