// Language string tables: the line format, the parser's messages, re-parsing
// after changes and the lookups.
#include <gtest/gtest.h>

#include <cstdio>

#include "Classes.h"
#include "cmp_TTranslator.h"

namespace {

// Each test gets its own fixture and so a fresh TLanguage, which the smart pointer holds. Lines()
// gives the language's own string list, and changing that list is what drives the parser, so the
// tests feed lines in there and read the entries back from Lang.
struct LanguageTest : ::testing::Test {
    TObjectPtr<TLanguage> Lang{New<TLanguage>(nullptr, hlEnglish, "hnwiEnglish.txt", "BM_LANG_ENGLISH")};
    TLangFormatStrings* Lines() { return Lang->GetStrings(); }

    // Sets the lines in one go; answers the parser's message, "" when none.
    String Load(std::initializer_list<const char*> Text) {
        // The lines are collected in a separate list first, so that Assign hands them over
        // together. Adding them one by one to Lines() would parse after each line and stop at the
        // first bad one, with the later lines never added.
        TObjectPtr<TStringList> Src(New<TStringList>());
        for (const char* S : Text) Src->Add(S);
        try {
            Lines()->Assign(Src.get());
        } catch (Exception& E) {
            // Returning the message lets a caller write ASSERT_EQ(Load(...), ""), which shows the
            // parser's complaint when the test fails.
            return E.Message;
        }
        return "";
    }
};

String FormatMessage(int Line, const String& Text) {
    return "The " + std::to_string(Line) + "'th string (" + Text + ") does not have the proper format of GLID;Text";
}
// Expected when the part before the semicolon is there but is no integer. That is checked before a
// missing text is: "bad" gets this longer message, while "12" gets the plain one.
String IntegerMessage(int Line, const String& Text) { return FormatMessage(Line, Text) + " or .GLID;"; }

TEST_F(LanguageTest, SevenLineTextGivesOneStringAndOneTrimmedMemo) {
    ASSERT_EQ(Load({"12;Hello", "* note", "", "#13;", "Line one", "  Line two  ", "#"}), "");
    ASSERT_EQ(Lang->GetStringCount(), 1);
    TLanguageString* S = Lang->GetStringElement(0);
    EXPECT_EQ(S->GLID, 12);
    EXPECT_EQ(S->Text, "Hello");
    EXPECT_EQ(S->LineIndex, 0);
    EXPECT_EQ(S->Language, Lang.get());
    ASSERT_EQ(Lang->GetMemoCount(), 1);
    TLanguageMemo* M = Lang->GetMemoElement(0);
    EXPECT_EQ(M->GLID, 13);
    EXPECT_EQ(M->LineIndex, 3);
    ASSERT_EQ(M->Lines->GetCount(), 2);
    EXPECT_EQ(M->Lines->Get(0), "Line one");
    EXPECT_EQ(M->Lines->Get(1), "Line two");
}

// One text per row: either the string entry it gives or the parser's message.
struct LineCase {
    std::vector<const char*> Text;
    // Compared only for rows that succeed; failing rows put 0 here.
    int32_t GLID;
    const char* Entry;   // text of the only string entry; nullptr: the text fails
    String Message;      // the failure's message
};

TEST_F(LanguageTest, LineFormatAndMessages) {
    const String Long300(300, 'a');
    const LineCase Cases[] = {
        {{"12;Hello;World"}, 12, "Hello", ""},
        {{"12; Hello"}, 12, " Hello", ""},
        {{"  \t12;Hello\t "}, 12, "Hello", ""},
        {{"$1F;Hex"}, 31, "Hex", ""},
        {{"0x10;Hex"}, 16, "Hex", ""},
        {{"-7;Negative"}, -7, "Negative", ""},
        {{" 5;Blank"}, 5, "Blank", ""},   // trimmed before the GLID is read
        {{"12;"}, 0, nullptr, FormatMessage(0, "12;")},
        {{"12;   "}, 0, nullptr, FormatMessage(0, "12;")},
        {{"12; ;more"}, 0, nullptr, FormatMessage(0, "12; ;more")},
        {{"12"}, 0, nullptr, FormatMessage(0, "12")},
        {{";Hello"}, 0, nullptr, FormatMessage(0, ";Hello")},
        {{"x;Hello"}, 0, nullptr, IntegerMessage(0, "x;Hello")},
        {{"12 ;Hello"}, 0, nullptr, IntegerMessage(0, "12 ;Hello")},
        {{"99999999999;Big"}, 0, nullptr, IntegerMessage(0, "99999999999;Big")},
        {{"#"}, 0, nullptr, "Found the end of memo marker # at line 0. Was not in a memo however"},
        {{"#;"}, 0, nullptr, FormatMessage(0, "#;")},
        {{"#x;"}, 0, nullptr, IntegerMessage(0, "#x;")},
        {{"1;One", "", "* c", "bad"}, 0, nullptr, IntegerMessage(3, "bad")},
        {{"1;One", "#2;", "a", "#", "#"}, 0, nullptr,
         "Found the end of memo marker # at line 4. Was not in a memo however"},
    };
    // All rows share one Lang, so the order matters: "12;" comes right after a row that left one
    // string, and its expected count of 0 shows that a failing parse also drops the earlier
    // entries.
    for (const LineCase& C : Cases) {
        TObjectPtr<TStringList> Src(New<TStringList>());
        for (const char* S : C.Text) Src->Add(S);
        SCOPED_TRACE(Src->GetText());
        String Message;
        try {
            Lines()->Assign(Src.get());
        } catch (Exception& E) {
            Message = E.Message;
        }
        EXPECT_EQ(Message, C.Message);
        if (C.Entry) {
            // ASSERT, because the next lines read element 0. It ends the whole test, so later rows
            // are not run after such a failure.
            ASSERT_EQ(Lang->GetStringCount(), 1);
            EXPECT_EQ(Lang->GetStringElement(0)->GLID, C.GLID);
            EXPECT_EQ(Lang->GetStringElement(0)->Text, C.Entry);
        } else {
            EXPECT_EQ(Lang->GetStringCount(), 0);
            EXPECT_EQ(Lang->GetMemoCount(), 0);
            EXPECT_EQ(Lines()->GetCount(), Src->GetCount());   // the lines stay as they are
        }
    }
}

TEST_F(LanguageTest, LongTextIsCutTo255) {
    const String Text(300, 'x');
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid while Load copies the line.
    ASSERT_EQ(Load({("1;" + Text).c_str()}), "");
    ASSERT_EQ(Lang->GetStringCount(), 1);
    // The limit counts the text alone, not the "1;" before it, and the 45 characters beyond it go
    // without a message.
    EXPECT_EQ(Lang->GetStringElement(0)->Text, Text.substr(0, 255));
}

TEST_F(LanguageTest, MemoContents) {
    // Unterminated memo: dropped without a message.
    ASSERT_EQ(Load({"1;One", "#13;", "open"}), "");
    EXPECT_EQ(Lang->GetMemoCount(), 0);
    EXPECT_EQ(Lang->GetStringCount(), 1);

    // Inside a memo "#14;" and "1;x" are ordinary lines, comments and blanks are skipped.
    ASSERT_EQ(Load({"#13;ignored", "#14;", "* skipped", "   ", "1;x", "#", "#15", "y", "#"}), "");
    ASSERT_EQ(Lang->GetMemoCount(), 2);
    EXPECT_EQ(Lang->GetStringCount(), 0);
    TLanguageMemo* M = Lang->GetMemoElement(0);
    EXPECT_EQ(M->GLID, 13);
    ASSERT_EQ(M->Lines->GetCount(), 2);
    EXPECT_EQ(M->Lines->Get(0), "#14;");
    EXPECT_EQ(M->Lines->Get(1), "1;x");
    EXPECT_EQ(Lang->GetMemoElement(1)->GLID, 15);   // "#15" without ";": the GLID runs to the end
    EXPECT_EQ(Lang->GetMemoElement(1)->LineIndex, 6);
    EXPECT_EQ(Lang->FindMemoByGLID(15), Lang->GetMemoElement(1));
    EXPECT_EQ(Lang->FindMemoByGLID(16), nullptr);
}

TEST_F(LanguageTest, Lookups) {
    ASSERT_EQ(Load({"12;hello", "12;second", "20;Other", "#30;", "Line A", "line b", "#"}), "");
    EXPECT_EQ(Lang->FindStringByGLID(12)->Text, "hello");   // the first of two
    EXPECT_EQ(Lang->FindStringByGLID(12)->LineIndex, 0);
    EXPECT_EQ(Lang->FindStringByGLID(13), nullptr);
    // Strings are found without regard to case. The pointer is checked first because the next line
    // dereferences it.
    ASSERT_NE(Lang->FindStringByText("HELLO"), nullptr);
    EXPECT_EQ(Lang->FindStringByText("HELLO")->GLID, 12);
    // The text searched for is not trimmed, so a trailing blank prevents the match.
    EXPECT_EQ(Lang->FindStringByText("hello "), nullptr);

    TObjectPtr<TStringList> Want(New<TStringList>());
    Want->Add("Line A");
    Want->Add("line b");
    // The memo is found by comparing its lines with those of a separate list, not by the identity
    // of the list.
    EXPECT_EQ(Lang->FindMemoByText(Want.get()), Lang->GetMemoElement(0));
    Want->Put(1, "Line B");   // case counts for memos
    EXPECT_EQ(Lang->FindMemoByText(Want.get()), nullptr);
}

TEST_F(LanguageTest, EveryChangeReparses) {
    Lines()->Add("1;One");
    EXPECT_EQ(Lang->GetStringCount(), 1);
    Lines()->Insert(0, "2;Two");
    ASSERT_EQ(Lang->GetStringCount(), 2);
    // The entries follow the order of the lines: the inserted "2;Two" comes first, and after
    // Move(0, 1) "1;One" leads again and "2;Two" has line index 1.
    EXPECT_EQ(Lang->GetStringElement(0)->GLID, 2);
    Lines()->Move(0, 1);
    EXPECT_EQ(Lang->GetStringElement(0)->GLID, 1);
    EXPECT_EQ(Lang->GetStringElement(1)->LineIndex, 1);
    Lines()->AddObject("3;Three", nullptr);
    EXPECT_EQ(Lang->GetStringCount(), 3);

    TObjectPtr<TStringList> More(New<TStringList>());
    More->Add("#4;");
    More->Add("memo");
    More->Add("#");
    Lines()->AddStrings(More.get());
    EXPECT_EQ(Lang->GetMemoCount(), 1);

    // Replacing and exchanging lines do not re-parse.
    Lines()->Put(0, "9;Nine");
    EXPECT_EQ(Lang->GetStringElement(0)->GLID, 1);
    Lines()->Clear();
    EXPECT_EQ(Lang->GetStringCount(), 0);
    EXPECT_EQ(Lang->GetMemoCount(), 0);
}

TEST_F(LanguageTest, FailureLeavesNoEntriesAndLaterChangesReparseAgain) {
    ASSERT_EQ(Load({"1;One", "2;Two"}), "");
    try {
        Lines()->Add("bad");
        FAIL() << "no failure";
    } catch (Exception& E) {
        // The line is in the list before it is parsed, so the message gives its index, 2, and the
        // count below is 3.
        EXPECT_EQ(E.Message, IntegerMessage(2, "bad"));
    }
    EXPECT_EQ(Lang->GetStringCount(), 0);
    EXPECT_EQ(Lines()->GetCount(), 3);
    // The bad line is still there: the next change fails again.
    EXPECT_THROW(Lines()->Add("3;Three"), Exception);
    EXPECT_EQ(Lang->GetStringCount(), 0);
    // Delete does not re-parse; the next change does, and succeeds.
    Lines()->Delete(2);
    EXPECT_EQ(Lang->GetStringCount(), 0);
    Lines()->Add("4;Four");
    EXPECT_EQ(Lang->GetStringCount(), 4);   // the line that failed Add stayed
}

TEST_F(LanguageTest, DeleteShiftsLaterStringLinesWithoutReparsing) {
    ASSERT_EQ(Load({"1;One", "2;Two", "#5;", "x", "#", "3;Three"}), "");
    Lines()->Delete(1);
    ASSERT_EQ(Lang->GetStringCount(), 3);   // the entry of the deleted line stays
    EXPECT_EQ(Lang->GetStringElement(0)->LineIndex, 0);
    EXPECT_EQ(Lang->GetStringElement(1)->LineIndex, 1);   // its own line was 1: not after it
    EXPECT_EQ(Lang->GetStringElement(2)->LineIndex, 4);
    EXPECT_EQ(Lang->GetMemoElement(0)->LineIndex, 2);     // memos keep theirs
}

TEST_F(LanguageTest, ParseEnabledAndBulkOperations) {
    // With parsing off, lines are stored unchecked, so even "bad" goes in without an exception.
    Lang->SetParseEnabled(false);
    Lines()->Add("1;One");
    Lines()->Add("bad");
    EXPECT_EQ(Lang->GetStringCount(), 0);
    Lang->ParseStrings();   // does nothing while disabled
    EXPECT_EQ(Lang->GetStringCount(), 0);
    // Switching parsing on does not parse by itself; the bad line is only reported by the explicit
    // ParseStrings call.
    Lang->SetParseEnabled(true);
    EXPECT_THROW(Lang->ParseStrings(), Exception);

    // Assign and LoadFromFile parse once and leave parsing on, also when they fail.
    Lang->SetParseEnabled(false);
    EXPECT_EQ(Load({"1;One", "2;Two"}), "");
    EXPECT_TRUE(Lang->GetParseEnabled());
    EXPECT_EQ(Lang->GetStringCount(), 2);

    Lang->SetParseEnabled(false);
    EXPECT_THROW(Lines()->LoadFromFile("no_such_language_file_F.txt"), Exception);
    EXPECT_TRUE(Lang->GetParseEnabled());

    const char* File = "test_language_F.txt";
    if (FILE* F = std::fopen(File, "wb")) {
        // Binary mode keeps the \r\n pairs exactly as written, so the loader has to split real
        // Windows line ends.
        std::fputs("* from a file\r\n7;Seven\r\n#8;\r\nm\r\n#\r\n", F);
        std::fclose(F);
    }
    Lines()->LoadFromFile(File);
    // Removed before the checks, so that a failing ASSERT leaves no file behind.
    std::remove(File);
    EXPECT_EQ(Lines()->GetCount(), 5);
    ASSERT_EQ(Lang->GetStringCount(), 1);
    EXPECT_EQ(Lang->GetStringElement(0)->GLID, 7);
    EXPECT_EQ(Lang->GetMemoCount(), 1);
}

TEST_F(LanguageTest, CreationState) {
    EXPECT_EQ(Lang->GetLanguageIdent(), hlEnglish);
    EXPECT_EQ(Lang->GetLanguageFile(), "hnwiEnglish.txt");
    EXPECT_EQ(Lang->GetLanguageBitmap(), "BM_LANG_ENGLISH");
    EXPECT_FALSE(Lang->GetFontOverride());
    EXPECT_TRUE(Lang->GetParseEnabled());
    EXPECT_EQ(Lines()->GetLanguage(), Lang.get());
    // The file name is only stored at creation; no lines are loaded from it.
    EXPECT_EQ(Lines()->GetCount(), 0);
    ASSERT_NE(Lang->GetFont(), nullptr);
}

}  // namespace
