// Version resources read through version.dll from fixtures built with the
// tests, version-text comparison and the overwrite decision on real files.
#include <gtest/gtest.h>

#include "archive_test_util.h"
#include "cmp_TVersion.h"

using namespace archive_test;

TEST(CompareVersions, NumbersTextsAndMissingPieces) {
    struct Case { const char* First; const char* Second; int Want; } Cases[] = {
        {"1.10", "1.9", 1},       // numbers, not texts
        {"1.0", "1.0.0", 2},      // the longer text still has a piece
        {"1.a", "1.b", 2},        // texts
        {"1.b", "1.a", 1},
        {"2", "10", 2},
        {"", "", 0},
        {"1..3", "1.0.3", 2},     // the empty second piece stops the comparison
        {"5.0.0.12", "5.0.0.12", 0},
        {"5.0.0.12", "5.0.0.9", 1},
        {"1.B", "1.a", 2},        // letter case counts: 'B' < 'a'
        {"1.ab", "1.a", 1},       // a text that starts with the other is higher
        {"1.-1", "1.0", 2},       // signed numbers
        {"1.x", "1.10", 1},       // either not a number: texts ("x" > "1")
        {"3", "", 1},
        {"", "0", 2},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TVersionResource::CompareVersions(C.First, C.Second), C.Want) << C.First << " vs " << C.Second;
}

TEST(VersionTables, LanguagesCodePagesAndFixedInfoTexts) {
    EXPECT_EQ(LanguageID(lnArabic), 0x0401);
    EXPECT_EQ(LanguageID(lnGerman), 0x0407);
    EXPECT_EQ(LanguageID(lnUSEnglish), 0x0409);
    EXPECT_EQ(LanguageID(lnBahasa), 0x0421);
    EXPECT_EQ(LanguageID(lnSimplifiedChinese), 0x0804);
    EXPECT_EQ(LanguageID(lnSerboCroatian), 0x081A);
    // A Windows language ID keeps the primary language in the low ten bits and the sublanguage
    // above them: 0x100C is sublanguage 4 of language 0x0C.
    EXPECT_EQ(LanguageID(lnSwissFrench), 0x100C);
    // Adding or removing a language changes this count, so the test has to change with the
    // enumeration.
    EXPECT_EQ(EnumInfoOf<TVersionLanguage>()->GetCount(), 45);
    EXPECT_EQ(CodePage(csASCII), 0);
    // 1252 is 0x04E4, the second half of the key under which a version resource files its string
    // blocks.
    EXPECT_EQ(CodePage(csMultilingual), 1252);
    EXPECT_EQ(CodePage(csArabic), 1256);
    // The value joins two words, the operating system in the high one and the window system in the
    // low one: 0x40004 is 4 and 4, 0x10001 is 1 and 1.
    EXPECT_EQ(FileOSText(0x40004), "Windows NT with 32 bit Windows");
    EXPECT_EQ(FileOSText(0x10001), "Windows 3.0 or later with MS-Dos");
    EXPECT_EQ(FileOSText(0x5), "Unknown");
    EXPECT_EQ(FileTypeText(7), "Static-Link Library");
    EXPECT_EQ(FileTypeText(6), "Unknown");
    // The meaning of the second number depends on the file type in the first, here 3 for drivers
    // and 4 for fonts.
    EXPECT_EQ(FileSubTypeText(3, 10), "Communications");
    EXPECT_EQ(FileSubTypeText(3, 11), "Unknown");
    EXPECT_EQ(FileSubTypeText(4, 3), "TrueType");
    EXPECT_EQ(FileSubTypeText(4, 0), "Unknown");
    // An application has no subtypes, so the text is empty rather than "Unknown", even for a
    // number that means TrueType in a font.
    EXPECT_EQ(FileSubTypeText(1, 3), "");
}

class VersionResourceTest : public ::testing::Test {
protected:
    // Each test starts with a new reader at its defaults. V is a plain pointer, so TearDown has to
    // free it.
    void SetUp() override { V = New<TVersionResource>(nullptr); }
    void TearDown() override { V->Free(); }
    TVersionResource* V = nullptr;
};

TEST_F(VersionResourceTest, DefaultsReadTheRunningProgram) {
    char Self[MAX_PATH];
    // A null module handle names the executable of the running process, which a new reader must
    // hold before any SetFileName.
    GetModuleFileNameA(nullptr, Self, MAX_PATH);
    EXPECT_EQ(V->GetFileName(), Self);
    EXPECT_EQ(V->GetLanguage(), lnUSEnglish);
    EXPECT_EQ(V->GetCharacterSet(), csMultilingual);
    EXPECT_EQ(V->GetVersionInfo()->FileVersion, "");   // the test program has no version resource
    // The same two values read by property name and returned as enumerator names, so renaming
    // either one shows up here.
    EXPECT_EQ(GetEnumProp(V, "Language"), "lnUSEnglish");
    EXPECT_EQ(GetEnumProp(V, "CharacterSet"), "csMultilingual");
    ASSERT_NE(VersionResource, nullptr);
}

TEST_F(VersionResourceTest, ReadsFixedInformationAndTheChosenStringBlock) {
    V->SetFileName(FixturePath("verapp.exe"));
    // The pointer is fetched once and kept: SetFileName, SetLanguage and SetCharacterSet refresh
    // the same record, so the later checks see new values through I.
    TVersionInfo* I = V->GetVersionInfo();
    EXPECT_EQ(I->FileVersion, "5.0.0.12");   // never from the strings ("7.7.7.7")
    EXPECT_EQ(I->ProductVersion, "5.00");    // the string replaces the fixed one
    EXPECT_EQ(I->Comment, "Fixture comment");
    EXPECT_EQ(I->CompanyName, "Fixture Works");
    EXPECT_EQ(I->FileDescription, "Version fixture program");
    EXPECT_EQ(I->InternalName, "verapp");
    EXPECT_EQ(I->LegalCopyright, "Copyright fixture");
    EXPECT_EQ(I->LegalTradeMarks, "No marks");
    EXPECT_EQ(I->OriginalFileName, "verapp.exe");
    EXPECT_EQ(I->PrivateBuild, "private one");
    EXPECT_EQ(I->ProductName, "Fixture Product");
    EXPECT_EQ(I->SpecialBuild, "special one");
    EXPECT_EQ(I->FileOS, "Windows NT with 32 bit Windows");
    EXPECT_EQ(I->FileType, "Application");
    EXPECT_EQ(I->FileSubType, "");

    // Another language reads again, from the block for 0407 and 04E4.
    V->SetLanguage(lnGerman);
    EXPECT_EQ(I->CompanyName, "Fixture Werke");
    EXPECT_EQ(I->ProductName, "Fixture Produkt");
    // Nothing may survive from the block read before: "Fixture comment" has to be cleared when the
    // German block gives no comment.
    EXPECT_EQ(I->Comment, "");
    EXPECT_EQ(I->ProductVersion, "5.0.0.3");   // no string here: the fixed one stays
    V->SetCharacterSet(csLatin2);              // no block for 0407 and 04E2
    // A missing block empties the strings only. FileVersion comes from the fixed information,
    // which does not depend on language or character set.
    EXPECT_EQ(I->CompanyName, "");
    EXPECT_EQ(I->FileVersion, "5.0.0.12");
}

TEST_F(VersionResourceTest, BlocksOfOtherLanguagesTypesAndFilesWithoutResource) {
    V->SetLanguage(lnGerman);
    V->SetFileName(FixturePath("verdll.dll"));   // only the 0409 block
    TVersionInfo* I = V->GetVersionInfo();
    EXPECT_EQ(I->CompanyName, "");
    EXPECT_EQ(I->FileVersion, "1.2.3.4");
    EXPECT_EQ(I->ProductVersion, "1.2.0.0");
    EXPECT_EQ(I->FileType, "Dynamic-Link Library");
    EXPECT_EQ(I->FileOS, "32 bit Windows");

    V->SetFileName(FixturePath("verdrv.dll"));
    EXPECT_EQ(I->FileVersion, "10.0.65535.1");
    EXPECT_EQ(I->FileType, "Device Driver");
    EXPECT_EQ(I->FileSubType, "Network");
    EXPECT_EQ(I->FileOS, "Windows NT");

    V->SetFileName(FixturePath("verlong.dll"));
    // The fixed information packs two 16-bit parts into each 32-bit word. 65535 is the largest
    // part and must come out unsigned, not as -1.
    EXPECT_EQ(I->FileVersion, "65535.65535.65535.65535");
    EXPECT_EQ(I->FileSubType, "TrueType");

    // Before the first name the record still holds the values of verlong.dll, so the empty texts
    // show that a failed read clears it without raising an error.
    for (const char* Name : {"no-such-file.dll", "CMakeFiles"}) {
        V->SetFileName(FixturePath(Name));
        EXPECT_EQ(I->FileVersion, "") << Name;
        EXPECT_EQ(I->FileType, "") << Name;
    }
}

class OverwriteDecision : public TempDirTest {};

TEST_F(OverwriteDecision, RulesOnRealFiles) {
    // Two files with versions, two without, with known dates.
    std::string NewV = Path("new.exe"), OldV = Path("old.dll"), A = Path("a.txt"), B = Path("b.txt");
    // The rules run on copies because the dates are changed below, which must not touch the
    // fixtures.
    CopyFileA(FixturePath("verapp.exe").c_str(), NewV.c_str(), FALSE);   // 5.0.0.12
    CopyFileA(FixturePath("verdll.dll").c_str(), OldV.c_str(), FALSE);   // 1.2.3.4
    WriteBytes(A, {1, 2, 3});
    WriteBytes(B, {4, 5});
    SetLocalTime(A, 2020, 5, 1, 10, 0, 0);
    SetLocalTime(B, 2020, 5, 1, 10, 0, 1, 500);   // same 2-second step as A
    SetLocalTime(NewV, 2021, 1, 1, 0, 0, 0);
    SetLocalTime(OldV, 2019, 1, 1, 0, 0, 0);
    std::string Missing = Path("missing.txt");

    // With a missing or blank existing name there is nothing to keep, so even owNever answers
    // ovrReplace. owDate needs the date of both files and answers ovrError when either is missing.
    struct Case { std::string New, Existing; TOverwriteType Rule; uint8_t Want; } Cases[] = {
        {NewV, OldV, owAlways, ovrReplace},
        {NewV, OldV, owNever, ovrKeep},
        {NewV, Missing, owNever, ovrReplace},
        {NewV, "   ", owNever, ovrReplace},
        {NewV, OldV, owVersion, ovrReplace},
        {OldV, NewV, owVersion, ovrKeep},
        {A, B, owVersion, ovrSame},          // both without version: same, not replaced
        {NewV, A, owVersion, ovrReplace},    // a version against none
        {NewV, NewV, owVersion, ovrSame},
        {A, B, owDate, ovrSame},             // same 2-second step
        {NewV, OldV, owDate, ovrReplace},
        {OldV, NewV, owDate, ovrKeep},
        {A, Missing, owDate, ovrError},      // cannot open the existing file
        {Missing, A, owDate, ovrError},
        {A, B, owVersionDate, ovrSame},      // equal versions, equal dates
        {OldV, A, owVersionDate, ovrReplace},
        {A, OldV, owVersionDate, ovrKeep},
        {NewV, OldV, owAsk, ovrAsk},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TVersionResource::IsFileNewerByName(C.New, C.Existing, C.Rule), C.Want)
            << C.New << " / " << C.Existing << " rule " << GetEnumName(C.Rule);

    // The archived form: the version text and the date come from a header.
    TDateTime DateA = DateOf(DosAge(A));
    // A TDateTime counts days, so DateA + 1 is one day later. The owVersion rows pass 0 as the
    // date, which must not affect their result.
    struct Archived { const char* Version; TDateTime Date; std::string Existing; TOverwriteType Rule; uint8_t Want; }
    Arch[] = {
        {"5.0.0.12", 0, NewV, owVersion, ovrSame},
        {"5.0.0.13", 0, NewV, owVersion, ovrReplace},
        {"", 0, A, owVersion, ovrSame},
        {"", DateA, B, owDate, ovrSame},
        {"", DateA + 1, B, owDate, ovrReplace},
        {"", DateA - 1, B, owVersionDate, ovrKeep},
        {"1.0", DateA, Missing, owDate, ovrError},
        {"1.0", DateA, Missing, owNever, ovrReplace},
        {"1.0", DateA, B, owAsk, ovrAsk},
    };
    // The call takes Existing before Date, unlike the field order in the rows.
    for (const Archived& C : Arch)
        EXPECT_EQ(TVersionResource::CompareWithExisting(C.Version, C.Existing, C.Date, C.Rule), C.Want)
            << C.Version << " / " << C.Existing << " rule " << GetEnumName(C.Rule);
    // The decisions read through the shared VersionResource and so change its file name. A row
    // added at the end that reads another file would change this result.
    EXPECT_EQ(VersionResource->GetFileName(), B) << "the global reader keeps the last file read";
}
