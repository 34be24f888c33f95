/*
 * Checks the string list from the outside: text and comma text in both directions, sorting and
 * searching, name=value lines, attached objects, change events and files. Most tests build a list
 * from literal lines, run one operation and compare a plain copy of the lines afterwards. Tables
 * hold the edge cases, and lists that start with "old" prove that a setter replaces the contents
 * and doesn't add to them. After an operation that must fail, several tests also check that the
 * lines are still intact.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "Classes.h"

namespace {

using TLines = std::vector<String>;

// Goes through the public GetCount and Get, so a comparison sees what a caller would see, in list
// order.
TLines LinesOf(const TStrings& S) {
    TLines R;
    for (int I = 0; I < S.GetCount(); ++I) R.push_back(S.Get(I));
    return R;
}

// Fills the list with Add while it is still unsorted, so the lines keep the order given. Tests
// that need sorting switch it on afterwards.
TObjectPtr<TStringList> ListOf(const TLines& Lines) {
    TObjectPtr<TStringList> L(New<TStringList>());
    for (const String& S : Lines) L->Add(S);
    return L;
}

TEST(StringListText, SettingSplitsAtCrLfOrEither) {
    struct TCase {
        String Text;
        TLines Lines;
    } Cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},          // a final break adds no empty line
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},   // LF CR is two breaks
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {String("a\0b", 3), {"a"}},   // the text ends at a NUL
    };
    for (const TCase& C : Cases) {
        auto L = ListOf({"old"});
        L->SetText(C.Text);
        EXPECT_EQ(LinesOf(*L), C.Lines) << C.Text;
    }
}

// Because the last line gets a break too, a list with one empty line gives "\r\n" and stays
// distinct from an empty list, which gives "".
TEST(StringListText, GettingEndsEveryLineWithCrLf) {
    EXPECT_EQ(ListOf({})->GetText(), "");
    EXPECT_EQ(ListOf({""})->GetText(), "\r\n");
    EXPECT_EQ(ListOf({"a", "b"})->GetText(), "a\r\nb\r\n");
}

// An item is quoted when a blank, tab, comma or quote in it would be misread on the way back, and
// quotes inside are doubled. A lone empty line needs its pair of quotes because empty text means
// no lines; next to other items the comma already marks it.
TEST(StringListCommaText, Getting) {
    struct TCase {
        TLines Lines;
        String Text;
    } Cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", ""}, "a,"},
        {{"", "b"}, ",b"},
        {{"x\ty"}, "\"x\ty\""},
        {{"caf\xE9"}, "caf\xE9"},   // characters above 127 need no quotes
        {{"it's"}, "it's"},
    };
    for (const TCase& C : Cases) EXPECT_EQ(ListOf(C.Lines)->GetCommaText(), C.Text);
}

// Blanks around a comma are dropped, but a blank between two words separates them. A closing quote
// ends its item, so "ab"cd gives two, and an item whose quote is never closed runs to the end of
// the text.
TEST(StringListCommaText, Setting) {
    struct TCase {
        String Text;
        TLines Lines;
    } Cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a b", {"a", "b"}},   // a blank separates too
        {"a\t,b", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"open", {"open"}},
    };
    for (const TCase& C : Cases) {
        auto L = ListOf({"old"});
        L->SetCommaText(C.Text);
        EXPECT_EQ(LinesOf(*L), C.Lines) << C.Text;
    }
    // Round trip of awkward items.
    TLines Awkward = {"", " lead", "trail ", "a,b", "q\"q", "x", ""};
    // The text in between is ," lead","trail ","a,b","q""q",x, where the first and last commas
    // stand for the empty items at the ends.
    auto L = ListOf(Awkward);
    auto Back = ListOf({});
    Back->SetCommaText(L->GetCommaText());
    EXPECT_EQ(LinesOf(*Back), Awkward);
}

TEST(StringListSorted, DuplicatesAndFind) {
    struct TCase {
        TDuplicates Dup;
        TLines Expected;
    } Cases[] = {
        {dupIgnore, {"a", "b", "c"}},
        {dupAccept, {"a", "B", "b", "c"}},   // an equal one goes before the ones there
    };
    for (const TCase& C : Cases) {
        auto L = ListOf({});
        L->SetDuplicates(C.Dup);
        L->SetSorted(true);
        // "B" comes last and equals the "b" already there, since case is ignored by default.
        // dupIgnore drops it, and dupAccept puts it in front of "b".
        for (const char* S : {"b", "c", "a", "B"}) L->Add(S);
        EXPECT_EQ(LinesOf(*L), C.Expected);
    }
    auto L = ListOf({});
    L->SetSorted(true);
    L->SetDuplicates(dupError);
    L->Add("b");
    try {
        L->Add("B");
        FAIL();
    } catch (EStringListError& E) {
        EXPECT_EQ(E.Message, "String list does not allow duplicates");
    }
    EXPECT_EQ(L->Add("a"), 0);
    int Index = -1;
    EXPECT_TRUE(L->Find("B", Index));
    EXPECT_EQ(Index, 1);
    // On a miss Find still sets the index: "ab" belongs between "a" and "b", so it is 1. Callers
    // must look at the result before using the index as a hit; IndexOf gives -1 instead.
    EXPECT_FALSE(L->Find("ab", Index));
    EXPECT_EQ(Index, 1);   // where it would go
    EXPECT_EQ(L->IndexOf("ab"), -1);
    // The plus signs turn the lambdas into plain function pointers. Without them each would have
    // its own type, and the braced list couldn't be deduced.
    for (auto Op : {+[](TStringList* S) { S->Insert(0, "x"); }, +[](TStringList* S) { S->Put(0, "x"); },
                    +[](TStringList* S) { S->Move(0, 1); }}) {
        try {
            Op(L.get());
            ADD_FAILURE();
        } catch (EStringListError& E) {
            EXPECT_EQ(E.Message, "Operation not allowed on sorted string list");
        }
        // The refusal has to come before anything is taken out, or Move and Put could lose a line.
        EXPECT_EQ(LinesOf(*L), (TLines{"a", "b"}));   // nothing lost
    }
}

TEST(StringListSorted, OrderAsWindowsComparesTexts) {
    auto L = ListOf({"c", "B1", "a", "b2", "B"});
    L->Sort();
    // Plain byte order would give B, B1, a, b2, c.
    EXPECT_EQ(LinesOf(*L), (TLines{"a", "B", "B1", "b2", "c"}));
    // Case-sensitive: each letter's lower case before its upper case, letters still together.
    auto C = ListOf({"B", "b", "A", "a"});
    C->SetCaseSensitive(true);
    C->Sort();
    EXPECT_EQ(LinesOf(*C), (TLines{"a", "A", "b", "B"}));
    // Changing the case rule of a sorted list sorts it again, so Find keeps working.
    auto S = ListOf({});
    // Case is still ignored while the lines are added, so with dupIgnore the "b" and "A" would be
    // dropped as duplicates.
    S->SetDuplicates(dupAccept);
    S->SetSorted(true);
    for (const char* X : {"B", "a", "b", "A"}) S->Add(X);
    // Before this call the list reads A, a, b, B, as each equal line went in front of the earlier
    // one. Find relies on the order matching the current comparison, so the list must be sorted
    // anew.
    S->SetCaseSensitive(true);
    EXPECT_EQ(LinesOf(*S), (TLines{"a", "A", "b", "B"}));
    int Index = -1;
    ASSERT_TRUE(S->Find("B", Index));
    EXPECT_EQ(S->Get(Index), "B");
    // CustomSort with the caller's order.
    auto Len = ListOf({"ccc", "a", "bb"});
    // The callback gets two indexes, not strings, and a negative result puts the first one
    // earlier. Casting before subtracting gives -2 for lengths 1 and 3 instead of a wrapped
    // unsigned number.
    Len->CustomSort([](TStringList* List, int I, int J) {
        return static_cast<int>(List->Get(I).size()) - static_cast<int>(List->Get(J).size());
    });
    EXPECT_EQ(LinesOf(*Len), (TLines{"a", "bb", "ccc"}));
}

TEST(StringList, SearchNamesAndValues) {
    auto L = ListOf({"Alpha=1", "beta=2", "gamma", "=empty"});
    EXPECT_EQ(L->IndexOf("ALPHA=1"), 0);
    EXPECT_EQ(L->IndexOfName("BETA"), 1);
    EXPECT_EQ(L->IndexOfName("gamma"), -1);   // no '='
    EXPECT_EQ(L->GetValue("alpha"), "1");
    EXPECT_EQ(L->GetValue("gamma"), "");
    EXPECT_EQ(L->GetName(1), "beta");
    EXPECT_EQ(L->GetName(2), "");
    // The text before '=' may be empty: this line has no name but still has a value.
    EXPECT_EQ(L->GetValueFromIndex(3), "empty");
    L->SetValue("beta", "20");
    EXPECT_EQ(L->Get(1), "beta=20");
    L->SetValue("delta", "4");
    EXPECT_EQ(L->Get(4), "delta=4");
    // Setting an empty value removes the whole line. The later lines move up, which is why "gamma"
    // is found at 1 below and no longer at 2.
    L->SetValue("Alpha", "");
    EXPECT_EQ(L->IndexOfName("Alpha"), -1);
    L->SetCaseSensitive(true);
    EXPECT_EQ(L->IndexOf("GAMMA"), -1);
    EXPECT_EQ(L->IndexOf("gamma"), 1);
}

TEST(StringList, ObjectsMoveWithTheirStringsAndIndexErrors) {
    // These live on the stack and are declared before the list, so they outlive it. The list may
    // hold their addresses but must not delete them.
    TObject A, B, C;
    auto L = ListOf({});
    L->AddObject("a", &A);
    L->AddObject("b", &B);
    L->AddObject("c", &C);
    // The second index is the place after the removal, so "a" ends up last.
    L->Move(0, 2);   // b c a
    EXPECT_EQ(LinesOf(*L), (TLines{"b", "c", "a"}));
    EXPECT_EQ(L->GetObject(2), &A);
    L->Exchange(0, 1);   // c b a
    EXPECT_EQ(L->GetObject(0), &C);
    EXPECT_EQ(L->IndexOfObject(&B), 1);
    auto Copy = ListOf({"x"});
    Copy->Assign(L.get());
    EXPECT_EQ(LinesOf(*Copy), LinesOf(*L));
    EXPECT_EQ(Copy->GetObject(2), &A);
    EXPECT_TRUE(Copy->Equals(L.get()));
    // The number of lines must be fixed before the first one is added, or the loop would chase its
    // own additions.
    Copy->AddStrings(Copy.get());   // a list added to itself doubles once
    EXPECT_EQ(LinesOf(*Copy), (TLines{"c", "b", "a", "c", "b", "a"}));
    EXPECT_EQ(Copy->GetObject(5), &A);
    for (int Bad : {-1, 3}) {
        try {
            L->Get(Bad);
            ADD_FAILURE();
        } catch (EStringListError& E) {
            EXPECT_EQ(E.Message, "List index out of bounds (" + std::to_string(Bad) + ")");
        }
    }
    EXPECT_THROW(L->Delete(3), EStringListError);
    EXPECT_THROW(L->Insert(4, "x"), EStringListError);
    EXPECT_THROW(L->Move(0, 3), EStringListError);
    EXPECT_EQ(LinesOf(*L), (TLines{"c", "b", "a"}));   // a failed move loses nothing
}

TEST(StringList, ChangeEventsFireOncePerUpdate) {
    auto L = ListOf({});
    int Changing = 0, Changed = 0;
    L->OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, L.get());
        ++Changing;
    };
    L->OnChange = [&](TObject*) { ++Changed; };
    L->Add("a");
    EXPECT_EQ(Changing, 1);
    EXPECT_EQ(Changed, 1);
    // Until EndUpdate, changes are only gathered: OnChanging fires once for the whole block and
    // OnChange once at its end, so three edits raise each counter by one.
    L->BeginUpdate();
    L->Add("b");
    L->Add("c");
    L->Delete(0);
    EXPECT_EQ(Changed, 1);
    L->EndUpdate();
    EXPECT_EQ(Changing, 2);
    EXPECT_EQ(Changed, 2);
    L->SetText("x\r\ny");   // one update
    EXPECT_EQ(Changed, 3);
    L->Clear();
    L->Clear();   // nothing to clear: no event
    EXPECT_EQ(Changed, 4);
}

// A list that records which virtual operations its base's compound operations go through.
class TRecordingStrings : public TStringList {
public:
    TLines Calls;
    int Add(const String& S) override {
        Calls.push_back("Add " + S);
        return TStringList::Add(S);
    }
    void Clear() override {
        Calls.push_back("Clear");
        TStringList::Clear();
    }
};

// A derived list that overrides Add or Clear depends on this. If SetText filled the storage
// directly, the override would miss those lines.
TEST(StringList, CompoundOperationsUseTheVirtualOnes) {
    TObjectPtr<TRecordingStrings> L(New<TRecordingStrings>());
    L->SetText("a\nb");
    EXPECT_EQ(L->Calls, (TLines{"Clear", "Add a", "Add b"}));
    L->Calls.clear();
    L->SetCommaText("x");
    EXPECT_EQ(L->Calls, (TLines{"Clear", "Add x"}));
}

TEST(StringList, FilesRoundTrip) {
    char Dir[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, Dir), 0u);
    String Name = String(Dir) + "classlib_test_stringlist.txt";
    auto L = ListOf({"one", "", "three \xE9"});
    L->SaveToFile(Name);
    // Holds a line of its own to show that loading replaces the contents.
    auto Back = ListOf({"old"});
    Back->LoadFromFile(Name);
    EXPECT_EQ(LinesOf(*Back), LinesOf(*L));
    ASSERT_TRUE(DeleteFileA(Name.c_str()));
    EXPECT_THROW(Back->LoadFromFile(Name), EFOpenError);
    // This requires the file to be opened before the old lines are cleared.
    EXPECT_EQ(LinesOf(*Back), LinesOf(*L));   // a failed load keeps the lines
}

}  // namespace
