// The translator: its languages, the language-id table, the global
// translator and the translation of texts, numbered texts and memos.
#include <gtest/gtest.h>

#include "Classes.h"
#include "cmp_TTranslator.h"
#include "StoredForm.h"
#include "exceptions_Harnwell.h"

namespace {

// The temporary list is freed on return, so the tests rely on the language keeping the lines and
// not a pointer to this list.
void SetLines(TLanguage* L, std::initializer_list<const char*> Text) {
    TObjectPtr<TStringList> Src(New<TStringList>());
    for (const char* S : Text) Src->Add(S);
    L->SetStrings(Src.get());
}

// Fixture with an English source and a French target. A plain line is "number;text"; a memo opens
// with "#number;", runs over the following lines and closes with "#". French has no entry 2, which
// gives the tests a text that must fall back to its original.
struct TranslatorTest : ::testing::Test {
    TObjectPtr<TTranslator> T{New<TTranslator>(nullptr)};
    void SetUp() override {
        // Fails if an earlier test left a translator alive, because then this one would not have
        // become the global one.
        ASSERT_EQ(GlobalTranslator, T.get());
        SetLines(T->lgEnglish(), {"1;Hello", "2;Good bye", "3;There is already a file with the name :%s",
                                  "#10;", "First line", "Second line", "#"});
        SetLines(T->lgFrench(), {"1;Bonjour", "3;Il existe deja un fichier nomme :%s", "#10;", "Premiere", "#"});
        // Needed because a new translator starts with hlUser as its target, which would make the
        // results depend on the machine.
        T->SetTranslateIntoLanguage(hlFrench);
    }
};

TEST(TranslatorLanguages, TableOfLanguages) {
    // Prop is a pointer to the accessor member function, so one loop can check each accessor
    // against the language it should return.
    struct Row {
        THnwlLanguage Value;
        TLanguage* (TTranslator::*Prop)() const;
        const char* File;
        const char* Bitmap;
        int Charset;
    };
    const Row Rows[] = {
        {hlChineseSimplified, &TTranslator::lgChineseSimplified, "hnwiChineseSimplified.txt", "BM_LANG_SIMPCHINESE", 134},
        {hlChineseTraditional, &TTranslator::lgChineseTraditional, "hnwiChineseTraditional.txt", "BM_LANG_CHINESE_TRADITIONAL", 136},
        {hlCzech, &TTranslator::lgCzech, "hnwiCzech.txt", "BM_LANG_CZECH", 238},
        {hlDanish, &TTranslator::lgDanish, "hnwiDanish.txt", "BM_LANG_DANISH", 0},
        {hlDutch, &TTranslator::lgDutch, "hnwiDutch.txt", "BM_LANG_DUTCH", 0},
        {hlEnglish, &TTranslator::lgEnglish, "hnwiEnglish.txt", "BM_LANG_ENGLISH", 0},
        {hlFrench, &TTranslator::lgFrench, "hnwiFrench.txt", "BM_LANG_FRENCH", 0},
        {hlGerman, &TTranslator::lgGerman, "hnwiGerman.txt", "BM_LANG_GERMAN", 0},
        {hlGreek, &TTranslator::lgGreek, "hnwiGreek.txt", "BM_LANG_GREEK", 0},
        {hlHebrew, &TTranslator::lgHebrew, "hnwiHebrew.txt", "BM_LANG_HEBREW", 177},
        {hlItalian, &TTranslator::lgItalian, "hnwiItalian.txt", "BM_LANG_ITALIAN", 0},
        {hlJapanese, &TTranslator::lgJapanese, "hnwiJapanese.txt", "BM_LANG_JAPANESE", 128},
        {hlKorean, &TTranslator::lgKorean, "hnwiKorean.txt", "BM_LANG_KOREAN", 129},
        {hlNorwegianBokmal, &TTranslator::lgNorwegianBokmal, "hnwiNorwegianBokmal.txt", "BM_LANG_NORWEGIAN_BOKMAL", 0},
        {hlNorwegianNynorsk, &TTranslator::lgNorwegianNynorsk, "hnwiNorwegianNynorsk.txt", "BM_LANG_NORWEGIAN_NYNORSK", 0},
        {hlPolish, &TTranslator::lgPolish, "hnwiPolish.txt", "BM_LANG_POLISH", 238},
        {hlPortugese, &TTranslator::lgPortugese, "hnwiPortugese.txt", "BM_LANG_PORTUGESE", 238},
        {hlRussian, &TTranslator::lgRussian, "hnwiRussian.txt", "BM_LANG_RUSSIAN", 204},
        {hlSpanish, &TTranslator::lgSpanish, "hnwiSpanish.txt", "BM_LANG_SPANISH", 0},
        {hlSwedish, &TTranslator::lgSwedish, "hnwiSwedish.txt", "BM_LANG_SWEDISH", 0},
        {hlVietnamese, &TTranslator::lgVietnamese, "hnwiVietnamese.txt", "BM_LANG_VIETNAMESE", 163},
    };
    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    ASSERT_EQ(T->GetLanguageCount(), 21);
    for (int I = 0; I < 21; ++I) {
        const Row& R = Rows[I];
        SCOPED_TRACE(R.File);
        // Calls the accessor of this row on T through the member pointer.
        TLanguage* L = (T.get()->*R.Prop)();
        EXPECT_EQ(T->GetLanguage(I), L);   // creation order is table order
        EXPECT_EQ(T->FindLanguage(R.Value), L);
        EXPECT_EQ(L->GetLanguageIdent(), R.Value);
        EXPECT_EQ(L->GetTranslator(), T.get());
        EXPECT_EQ(L->GetLanguageFile(), R.File);
        EXPECT_EQ(L->GetLanguageBitmap(), R.Bitmap);
        EXPECT_EQ(LanguageCharset(R.Value), R.Charset);
        EXPECT_EQ(L->GetStrings()->GetCount(), 0);
    }
    // hlUser is a choice and not a language with a table of its own, so the lookup gives null,
    // just as for the value 22 past the last language.
    EXPECT_EQ(T->FindLanguage(hlUser), nullptr);
    EXPECT_EQ(T->FindLanguage(static_cast<THnwlLanguage>(22)), nullptr);
    EXPECT_EQ(T->GetTranslateIntoLanguage(), hlUser);
    // Unlike FindLanguage, LanguageCharset raises for such values, so callers have to resolve
    // hlUser to a real language before asking for its character set.
    for (THnwlLanguage Bad : {hlUser, static_cast<THnwlLanguage>(22), static_cast<THnwlLanguage>(255)}) {
        try {
            LanguageCharset(Bad);
            ADD_FAILURE() << "no failure for " << int(Bad);
        } catch (Exception& E) {
            EXPECT_EQ(E.Message, "Unrecognized language");
        }
    }
}

TEST(TranslatorLanguages, LanguageIds) {
    // A Windows language id keeps the primary language in its low ten bits and the regional
    // variant above them. For Dutch the variant does not matter: 0x0413 and 0x0813 share 0x13 and
    // give hlDutch. For Norwegian it decides: 0x0414 is Bokmal and 0x0814 Nynorsk. Chinese also
    // depends on it. Ids with no language in the table, such as 0x0401, 0 and 0xFFFF, fall back to
    // English.
    const std::pair<uint16_t, THnwlLanguage> Ids[] = {
        {0x0404, hlChineseTraditional}, {0x0804, hlChineseSimplified}, {0x0C04, hlChineseSimplified},
        {0x1004, hlChineseSimplified},  {0x0405, hlCzech},             {0x0406, hlDanish},
        {0x0413, hlDutch},              {0x0813, hlDutch},             {0x0409, hlEnglish},
        {0x0809, hlEnglish},            {0x040C, hlFrench},            {0x0C0C, hlFrench},
        {0x0407, hlGerman},             {0x0807, hlGerman},            {0x0408, hlGreek},
        {0x040D, hlHebrew},             {0x0410, hlItalian},           {0x0411, hlJapanese},
        {0x0412, hlKorean},             {0x0414, hlNorwegianBokmal},   {0x0814, hlNorwegianNynorsk},
        {0x0415, hlPolish},             {0x0416, hlPortugese},         {0x0816, hlPortugese},
        {0x0419, hlRussian},            {0x040A, hlSpanish},           {0x0C0A, hlSpanish},
        {0x041D, hlSwedish},            {0x042A, hlVietnamese},        {0x0401, hlEnglish},
        {0x041F, hlEnglish},            {0x0000, hlEnglish},           {0xFFFF, hlEnglish},
    };
    for (auto [Id, Want] : Ids) EXPECT_EQ(LangIdToLanguage(Id), Want) << std::hex << Id;
}

TEST(TranslatorLanguages, FirstTranslatorIsGlobalUntilFreed) {
    // The test needs a start without any translator; a leak from an earlier test shows up here and
    // not as a puzzling failure below.
    ASSERT_EQ(GlobalTranslator, nullptr);
    // Without a global translator the text is handed back unchanged, so kit code may ask for a
    // translation at any time.
    EXPECT_EQ(TranslateKitText("Hello"), "Hello");
    TTranslator* First = New<TTranslator>(nullptr);
    TTranslator* Second = New<TTranslator>(nullptr);
    EXPECT_EQ(GlobalTranslator, First);
    // Freeing a translator that is not the global one must leave the pointer alone; only freeing
    // First clears it.
    Second->Free();
    EXPECT_EQ(GlobalTranslator, First);
    First->Free();
    EXPECT_EQ(GlobalTranslator, nullptr);

    // Owned by a component: freed with it.
    TObjectPtr<TComponent> Owner(New<TComponent>(nullptr));
    TTranslator* Owned = New<TTranslator>(Owner.get());
    EXPECT_EQ(GlobalTranslator, Owned);
    // Destroying the owner also destroys the translator, and the pointer must not be left
    // dangling.
    Owner.reset();
    EXPECT_EQ(GlobalTranslator, nullptr);
}

TEST(TranslatorLanguages, EmptyTablesChangeNothing) {
    TObjectPtr<TTranslator> T(New<TTranslator>(nullptr));
    // With no lines loaded, both lookups return what they were given, whatever the target: the
    // text itself, or the default passed along with the number.
    for (THnwlLanguage Target : {hlUser, hlEnglish, hlFrench, hlJapanese}) {
        T->SetTranslateIntoLanguage(Target);
        EXPECT_EQ(TranslateKitText("Installation failed"), "Installation failed");
        EXPECT_EQ(T->TranslateGLID(7, "Default"), "Default");
    }
    // The user's language is resolved even while its table is empty.
    EXPECT_NE(T->UserDefaultLanguage(), nullptr);
}

TEST_F(TranslatorTest, TranslateText) {
    // A text is searched in the source table, and its number then picks the entry in the target
    // table: "Hello" is English entry 1, and French entry 1 is "Bonjour". If either step finds
    // nothing, the original text is returned. A source value outside the known languages, 30 here,
    // counts as finding nothing and does not raise.
    const struct {
        THnwlLanguage Source;
        const char* Text;
        const char* Want;
    } Cases[] = {
        {hlEnglish, "Hello", "Bonjour"},
        {hlEnglish, "HELLO", "Bonjour"},      // found ignoring case
        {hlEnglish, "Good bye", "Good bye"},  // no French entry 2
        {hlEnglish, "Unknown", "Unknown"},
        {hlFrench, "Bonjour", "Bonjour"},     // French into French
        {hlGerman, "Hello", "Hello"},         // empty source table
        {static_cast<THnwlLanguage>(30), "Hello", "Hello"},
    };
    for (const auto& C : Cases) EXPECT_EQ(T->TranslateText(C.Source, C.Text), C.Want) << C.Text;
    // No source language is passed here, yet "hello" is found among the English lines, so kit
    // texts are taken as English.
    EXPECT_EQ(TranslateKitText("hello"), "Bonjour");

    T->SetTranslateIntoLanguage(hlGerman);   // a target without entries
    EXPECT_EQ(T->TranslateText(hlEnglish, "Hello"), "Hello");
    // The setter accepts the value without raising. TargetLanguage is then null, and each
    // translation must cope with that by returning its input.
    T->SetTranslateIntoLanguage(static_cast<THnwlLanguage>(40));   // a damaged value
    EXPECT_EQ(T->TranslateText(hlEnglish, "Hello"), "Hello");
    EXPECT_EQ(T->TranslateGLID(1, "x"), "x");
    EXPECT_EQ(T->TargetLanguage(), nullptr);
}

TEST_F(TranslatorTest, TranslateGLIDAndLines) {
    // Only the number and the target table matter here. "Hi" is in no table, yet entry 1 gives
    // "Bonjour"; number 2 has no French entry, so the default "Bye" is returned.
    EXPECT_EQ(T->TranslateGLID(1, "Hi"), "Bonjour");
    EXPECT_EQ(T->TranslateGLID(2, "Bye"), "Bye");

    TObjectPtr<TStringList> Lines(New<TStringList>()), Result(New<TStringList>());
    Lines->Add("First line");
    Lines->Add("Second line");
    // The two lines together match English memo 10, and the whole result is taken from French memo
    // 10. The translation may have a different number of lines, here one instead of two.
    T->TranslateLines(hlEnglish, Lines.get(), Result.get());
    ASSERT_EQ(Result->GetCount(), 1);
    EXPECT_EQ(Result->Get(0), "Premiere");

    Lines->Put(1, "second line");   // memos match exactly
    // One changed letter case is enough to lose the match, so the source lines come back. Result
    // still held the previous translation, so it must be replaced and not added to.
    T->TranslateLines(hlEnglish, Lines.get(), Result.get());
    EXPECT_TRUE(Result->Equals(Lines.get()));
}

TEST_F(TranslatorTest, KitExceptionsCarryTheTranslation) {
    IException Plain("hello");
    EXPECT_EQ(Plain.Message, "Bonjour");
    // The pattern with its %s is translated first and the argument filled in afterwards. The other
    // order would look up "...:a.txt", which no entry contains.
    IException Fmt("There is already a file with the name :%s", {"a.txt"});
    EXPECT_EQ(Fmt.Message, "Il existe deja un fichier nomme :a.txt");
    // No line in the fixture holds this text, so the message stays English.
    EXPECT_EQ(EAIUserAbort().Message, "Installation aborted by the user");
}

TEST_F(TranslatorTest, LanguageChangeEvent) {
    int Calls = 0;
    TObject* Sender = nullptr;
    // Attached after the fixture has already chosen French, so only the change below is counted.
    T->OnLanguageChange = [&](TObject* S) { ++Calls; Sender = S; };
    T->SetTranslateIntoLanguage(hlGerman);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Sender, T.get());
    EXPECT_EQ(T->GetTranslateIntoLanguage(), hlGerman);
}

TEST(TranslatorLanguages, StoredLanguagesAreReadLineByLine) {
    TObjectPtr<TComponent> Root(New<TComponent>(nullptr));
    // Dotted property names reach into the nested language, its font and its string list. The
    // English list yields one string and one memo: '#2;' opens the memo, the next two lines are
    // its text and '#' closes it. The target language is read as a property of the translator
    // itself.
    ReadRootComponent(Root.get(),
                      "object Root: TComponent\n"
                      "  object MainTranslator: TTranslator\n"
                      "    lgEnglish.Strings.Strings = ( '1;Hello' '#2;' 'Two lines' 'of text' '#' )\n"
                      "    lgFrench.Font.Name = 'Arial'\n"
                      "    lgFrench.Font.Height = -13\n"
                      "    lgFrench.FontOverride = True\n"
                      "    lgFrench.Strings.Strings = ( '1;Bonjour' )\n"
                      "    TranslateIntoLanguage = hlFrench\n"
                      "  end\n"
                      "end\n");
    auto* T = dynamic_cast<TTranslator*>(Root->FindComponent("MainTranslator"));
    ASSERT_NE(T, nullptr);
    // Loading creates the translator like any other component, so it becomes the global one
    // without further calls.
    EXPECT_EQ(GlobalTranslator, T);
    EXPECT_EQ(T->GetTranslateIntoLanguage(), hlFrench);
    EXPECT_EQ(T->lgEnglish()->GetStringCount(), 1);
    EXPECT_EQ(T->lgEnglish()->GetMemoCount(), 1);
    EXPECT_EQ(T->lgFrench()->GetFont()->GetName(), "Arial");
    EXPECT_EQ(T->lgFrench()->GetFont()->GetHeight(), -13);
    EXPECT_TRUE(T->lgFrench()->GetFontOverride());
    EXPECT_EQ(TranslateKitText("Hello"), "Bonjour");
    Root.reset();
    EXPECT_EQ(GlobalTranslator, nullptr);

    // A bad line fails the loading with the parser's message; nothing is left.
    TObjectPtr<TComponent> Bad(New<TComponent>(nullptr));
    try {
        // 'zwei' has no number in front. Positions in the error message count from 0, so the
        // second string is reported as 1.
        ReadRootComponent(Bad.get(),
                          "object Bad: TComponent\n"
                          "  object MainTranslator: TTranslator\n"
                          "    lgGerman.Strings.Strings = ( '1;Eins' 'zwei' )\n"
                          "  end\n"
                          "end\n");
        FAIL() << "no failure";
    } catch (Exception& E) {
        // Searched for and not compared whole, so the loader may put its own context around the
        // parser's words.
        EXPECT_NE(E.Message.find("The 1'th string (zwei) does not have the proper format of GLID;Text or .GLID;"),
                  String::npos)
            << E.Message;
    }
    // The half-read translator is removed from its owner and is no longer global, so a later load
    // starts clean.
    EXPECT_EQ(Bad->GetComponentCount(), 0);
    EXPECT_EQ(GlobalTranslator, nullptr);
}

}  // namespace
