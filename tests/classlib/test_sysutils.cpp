/*
 * Checks the general routines for formatting, number parsing, rounding, text, file names and
 * dates, mainly through tables of inputs and exact expected results. Most loops print the input on
 * failure, so a broken row can be found without a debugger. Routines that fail are tested in their
 * different forms: one that raises with a fixed message, one that returns false and leaves its
 * output alone, and one that returns a default. The expected date, currency and letter case
 * results rest on US English settings with a Western code page. Two tests compare local time with
 * UTC and read the zone from Windows.
 */
#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile

#include "SysUtils.h"

#include <cmath>
#include <vector>

// ---------------------------------------------------------------------------
// Format
struct FormatCase {
    const char* Fmt;
    // The C++ type of each literal decides the kind of argument: 1 is an integer and 1.0 a
    // floating point value, and Format doesn't convert between them.
    std::vector<TVarRec> Args;
    const char* Expected;
};

// An index also moves the point from which later specifiers count. In "%1:s %s %0:s%s" the first
// takes b, the next c, then %0 goes back to a and the last takes b, giving "b c ab". For integers
// the precision is a minimum number of digits filled with zeros, so -42 with .5 becomes -00042;
// for strings it cuts.
TEST(Format, Table) {
    // Fixed formats round halves away from zero, so 2.5 gives 3 where Round gives 2, and a result
    // that rounds to zero loses its minus sign. %g changes to an exponent when the whole part has
    // more digits than the precision, as 1234 does with three, or when the value is very small:
    // 0.0001 stays plain and 0.00001 becomes 1E-005.
    const FormatCase Cases[] = {
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.5d", {-42}, "-00042"},
        {"%8.3d|", {7}, "     007|"},
        {"%d", {(long long)1 << 40}, "1099511627776"},
        {"%d", {4000000000u}, "4000000000"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%X", {-1}, "FFFFFFFF"},
        {"%.4x", {10}, "000A"},
        {"%x", {(long long)-1}, "FFFFFFFFFFFFFFFF"},
        {"%s", {"abc"}, "abc"},
        {"%.2s", {"abc"}, "ab"},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%s", {'c'}, "c"},
        {"%S", {String("up")}, "up"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s %0:s%s", {"a", "b", "c"}, "b c ab"},
        {"%*d|", {5, 42}, "   42|"},
        {"%-*.*f|", {8, 3, 3.14159}, "3.142   |"},
        {"%.*s", {2, "abc"}, "ab"},
        {"100%% %d%%", {50}, "100% 50%"},
        {"%f", {1.0}, "1.00"},
        {"%.0f", {2.5}, "3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.3f", {-0.0005}, "-0.001"},
        {"%.2f", {-0.001}, "0.00"},
        {"%5.1f|", {-2.25}, " -2.3|"},
        {"%f", {1234567.891}, "1234567.89"},
        {"%F", {0.999}, "1.00"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {999.5}, "1,000"},
        {"%n", {-123.0}, "-123.00"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-1.5}, "($1.50)"},
        {"%g", {0.1}, "0.1"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%g", {100.0}, "100"},
        {"%g", {-2.5}, "-2.5"},
        {"%g", {0.0}, "0"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {0.00001}, "1E-005"},
        {"%g", {1e15}, "1E015"},
        {"%g", {123456789012345.0}, "123456789012345"},
        {"%.3g", {1234.0}, "1.23E003"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00123}, "-1.23E-003"},
        {"%E", {0.0}, "0.00000000000000E+000"},
        {"%g", {(long double)1 / 3}, "0.333333333333333"},
        {"%.18g", {(long double)1 / 3}, "0.333333333333333333"},
        {"%s=%d;", {"n", 1}, "n=1;"},
        {"", {}, ""},
        {"no args", {}, "no args"},
    };
    for (const auto& C : Cases) EXPECT_EQ(Format(C.Fmt, C.Args), C.Expected) << C.Fmt;
}

TEST(Format, PointerTakesTheWidthOfAnAddress) {
    // Eight hex digits in a 32-bit program, sixteen in a 64-bit one: all of
    // an address, never cut.
    const size_t Digits = sizeof(void*) * 2;
    EXPECT_EQ(Format("%p", {(const void*)0x1234}), String(Digits - 4, '0') + "1234");
    EXPECT_EQ(Format("%p", {(const void*)nullptr}), String(Digits, '0'));
    // An address with all bits set shows any cut to 32 bits, which the small value above would
    // not.
    EXPECT_EQ(Format("%p", {reinterpret_cast<const void*>(~uintptr_t(0))}), String(Digits, 'F'));
}

TEST(Format, SpecialFloats) {
    // Infinity and NaN come out as words, with no digits or decimals, whichever float specifier is
    // used.
    EXPECT_EQ(Format("%f", {HUGE_VAL}), "INF");
    EXPECT_EQ(Format("%g", {-HUGE_VAL}), "-INF");
    EXPECT_EQ(Format("%e", {std::nan("")}), "NAN");
}

// Covers arguments of the wrong kind, missing arguments, an unknown letter and specifiers that
// break off. Indexes start at 0, so %2 with two arguments is already out of range. The third field
// stays empty because the expected message is built from the format itself.
TEST(Format, MismatchRaisesConvertErrorWithTheFormat) {
    const FormatCase Cases[] = {
        {"%d", {"x"}, ""},      {"%s", {1}, ""},        {"%f", {1}, ""},        {"%d", {1.5}, ""},
        {"%d", {}, ""},         {"%z", {1}, ""},        {"abc%", {}, ""},       {"%2:d", {1, 2}, ""},
        {"%*d", {"a", 1}, ""},  {"%p", {1}, ""},        {"%d", {true}, ""},     {"%x", {2.0}, ""},
        {"%d %d", {1}, ""},     {"%.", {1}, ""},        {"%-", {1}, ""},        {"%s", {(const void*)0}, ""},
    };
    for (const auto& C : Cases) {
        try {
            Format(C.Fmt, C.Args);
            ADD_FAILURE() << "no error for " << C.Fmt;
        } catch (EConvertError& E) {
            EXPECT_EQ(E.Message, String("Format '") + C.Fmt + "' invalid or incompatible with argument");
        }
    }
}

TEST(Format, ExceptionConstructorFormats) {
    Exception E("Cannot open %s (%d)", {"a.txt", 5});
    EXPECT_EQ(E.Message, "Cannot open a.txt (5)");
    EXPECT_STREQ(E.what(), "Cannot open a.txt (5)");
    // The message is formatted while the exception is being built, so a bad format raises
    // EConvertError in place of the exception the caller wanted.
    EXPECT_THROW(Exception("%d", {"x"}), EConvertError);
}

TEST(FloatText, FloatToStrAndBack) {
    // Values such as 0.1 are doubles widened to long double and so are slightly off. The text is
    // rounded to fewer digits than would show this.
    struct { long double V; const char* S; } Cases[] = {
        {1.5, "1.5"}, {-0.25, "-0.25"}, {1e20, "1E20"}, {1.5e-10, "1.5E-10"},
        {100, "100"}, {0, "0"}, {0.1, "0.1"}, {123456.789, "123456.789"},
    };
    for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.V), C.S);
    EXPECT_EQ(FloatToStrF(1234.5678L, ffFixed, 18, 1), "1234.6");
    EXPECT_EQ(FloatToStrF(1234.5678L, ffNumber, 18, 0), "1,235");
    // Four significant digits turn 1.2345 into 1.235, and the last argument gives the exponent at
    // least two digits.
    EXPECT_EQ(FloatToStrF(12345.0L, ffExponent, 4, 2), "1.235E+04");

    // Blanks are allowed on both sides, unlike in StrToInt, and digits may be missing on one side
    // of the point but not on both. An exponent without digits, a comma, trailing text and a value
    // too large for the type are refused.
    struct { const char* S; bool Ok; long double V; } Parse[] = {
        {"1.5", true, 1.5},     {"  -2.25 ", true, -2.25}, {"1e3", true, 1000},  {"1E-2", true, 0.01},
        {".5", true, 0.5},      {"5.", true, 5},          {"+7", true, 7},      {"", false, 0},
        {"1,5", false, 0},      {"1e", false, 0},         {"abc", false, 0},    {"1.5x", false, 0},
        {".", false, 0},        {"1e99999", false, 0},
    };
    for (const auto& C : Parse) {
        long double V = 0;
        EXPECT_EQ(TryStrToFloat(C.S, V), C.Ok) << C.S;
        if (C.Ok) {
            EXPECT_DOUBLE_EQ(static_cast<double>(V), static_cast<double>(C.V)) << C.S;
        }
    }
    try {
        StrToFloat("x1");
        ADD_FAILURE();
    } catch (EConvertError& E) {
        EXPECT_EQ(E.Message, "'x1' is not a valid floating point value");
    }
}

// ---------------------------------------------------------------------------
// Integers
TEST(StrToInt, Accepted) {
    // The sign comes before the hex prefix, which may be $, x or 0x. Decimal values must fit the
    // signed range, while hex values are taken as a bit pattern, so $FFFFFFFF is -1. Leading zeros
    // don't count towards the width: $00000000000F has twelve digits and is still 15.
    struct { const char* S; int32_t V; } Cases[] = {
        {"0", 0},          {"  12", 12},       {"-12", -12},       {"+7", 7},
        {"007", 7},        {"$FF", 255},       {"$ff", 255},       {"x1f", 31},
        {"X1F", 31},       {"0x10", 16},       {"0X10", 16},       {"-$10", -16},
        {" -0x1", -1},     {"2147483647", 2147483647},             {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN},               {"$00000000000F", 15},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(StrToInt(C.S), C.V) << C.S;
        // No row expects 99, so a wrongly used default can't pass unnoticed.
        EXPECT_EQ(StrToIntDef(C.S, 99), C.V) << C.S;
    }
}

TEST(StrToInt, Rejected) {
    // Leading blanks are accepted but a trailing blank or a leading tab is not, and a sign may not
    // follow the prefix. 2147483648 and -2147483649 lie one step outside the range, and $100000000
    // needs a 33rd bit.
    const char* Cases[] = {"",     " ",   "-",    "$",          "0x",          "12 ",        "1a",
                           "\t5",  "1.0", "+-1",  "0x-1",       "2147483648",  "-2147483649", "$100000000",
                           "--1",  "$G",  "1 2",  "99999999999999999999"};
    for (const char* S : Cases) {
        // Preset so that the check below can tell whether a failed parse wrote to its output.
        int32_t V = 123;
        EXPECT_FALSE(TryStrToInt(S, V)) << S;
        EXPECT_EQ(V, 123) << S;
        EXPECT_EQ(StrToIntDef(S, -5), -5) << S;
        try {
            StrToInt(S);
            ADD_FAILURE() << "accepted " << S;
        } catch (EConvertError& E) {
            EXPECT_EQ(E.Message, String("'") + S + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, SixtyFourBitAndText) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 3), 3);

    // Written as a subtraction because 2147483648 doesn't fit an int, so the lowest value can't be
    // written directly as an int literal.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(int64_t(-9000000000LL)), "-9000000000");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum and never cuts. The width of the argument's type decides the
    // rest: eight digits for 32 bits, sixteen for 64.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-1), 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(Rounding, HalvesToEven) {
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A value just off the half,
    // such as 2.4999 or 2.5000001, goes to the nearer whole number.
    struct { long double X; int64_t R; } Cases[] = {
        {0.5L, 0},  {1.5L, 2},   {2.5L, 2},   {3.5L, 4},    {-0.5L, 0},     {-1.5L, -2},
        {-2.5L, -2}, {2.4999L, 2}, {2.5000001L, 3}, {-2.6L, -3}, {7.0L, 7}, {1e15L + 0.5L, 1000000000000000LL},
    };
    for (const auto& C : Cases) EXPECT_EQ(Round(C.X), C.R) << static_cast<double>(C.X);
    EXPECT_EQ(Trunc(2.9L), 2);
    EXPECT_EQ(Trunc(-2.9L), -2);
    // a quotient by zero, or a value beyond 64 bits, fails instead of giving a number
    volatile double Zero = 0;
    for (long double Bad : {(long double)(1 / Zero), (long double)(-1 / Zero), (long double)(Zero / Zero), 1e19L, -1e19L}) {
        EXPECT_THROW(Round(Bad), EInvalidOp) << static_cast<double>(Bad);
        EXPECT_THROW(Trunc(Bad), EInvalidOp) << static_cast<double>(Bad);
    }
    // The lowest 64-bit value is still in range, so the range check must not refuse it.
    EXPECT_EQ(Round(-9223372036854775808.0L), INT64_MIN);
}

TEST(Rounding, PercentagesInTheEightyBitType) {
    // value / total * 100 in long double, as the progress reports compute it
    auto Percent = [](long double V, long double T) { return Round(V / T * 100); };
    EXPECT_EQ(Percent(1, 8), 12);    // 12.5
    EXPECT_EQ(Percent(3, 8), 38);    // 37.5
    EXPECT_EQ(Percent(200, 400), 50);
    EXPECT_EQ(Percent(23, 40), 58);  // 57.5 in the 80-bit type; 57 when taken through double
    // Volatile forces each step to be stored as a double. The product then falls just below 57.5
    // and rounds to 57, a visible difference of one percent.
    volatile double Q = 23.0 / 40;
    volatile double P = Q * 100;
    EXPECT_EQ(Round(P), 57);
}

// ---------------------------------------------------------------------------
// Text
TEST(Text, TrimCaseAndCompare) {
    EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");   // only characters up to the blank
    // Only ASCII letters change here; the Ansi versions tested below also convert letters such as
    // \xE4.
    EXPECT_EQ(UpperCase("abz\xE4"), "ABZ\xE4");
    EXPECT_EQ(LowerCase("ABZ\xC4"), "abz\xC4");
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_NE(CompareText("\xE4", "\xC4"), 0);     // not ASCII: compared as bytes
    EXPECT_TRUE(SameText("MyComp", "MYCOMP"));
    EXPECT_LT(CompareStr("A", "a"), 0);
    EXPECT_GT(CompareStr("\xE4", "z"), 0);          // bytes compare unsigned
    EXPECT_EQ(CompareStr("x", "x"), 0);
}

TEST(Text, WindowsComparison) {
    EXPECT_EQ(AnsiUpperCase("abc\xE4\xF6"), "ABC\xC4\xD6");
    EXPECT_EQ(AnsiLowerCase("ABC\xC4"), "abc\xE4");
    EXPECT_TRUE(AnsiSameText("\xE4pfel", "\xC4PFEL"));
    EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
    EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);   // word order, not byte order
    // By bytes 'a' is 97 and 'B' is 66, so "apple" comes after "Banana". AnsiCompareStr tells case
    // apart but still keeps word order.
    EXPECT_GT(CompareStr("apple", "Banana"), 0);
    EXPECT_LT(AnsiCompareStr("apple", "Banana"), 0);
    EXPECT_NE(AnsiCompareStr("a", "A"), 0);
    EXPECT_TRUE(AnsiSameStr("same", "same"));
}

TEST(Text, ReplacePosQuotes) {
    // Without flags only the first exact match is replaced, so the capital X is passed over.
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", 0), "aXb-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfIgnoreCase), "a-bxc");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    // Replaced text isn't searched again; otherwise this call would never finish.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    // Positions count from 1, which leaves 0 free to mean not found. An empty search text is not
    // found either.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("z", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(QuotedStr("It's"), "'It''s'");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    // The pointer is passed by reference and moves past the closing quote, so a parser can go on
    // from there. A doubled quote inside counts as one character and doesn't end the text.
    const char* P = "'a''b' rest";
    EXPECT_EQ(AnsiExtractQuotedStr(P, '\''), "a'b");
    EXPECT_STREQ(P, " rest");
    const char* Q = "plain";
    EXPECT_EQ(AnsiExtractQuotedStr(Q, '\''), "");
    // With no opening quote the pointer stays put. That is how a caller tells this case from a
    // quoted empty text, since both return "".
    EXPECT_STREQ(Q, "plain");
    EXPECT_EQ(AnsiDequotedStr("'x''y'", '\''), "x'y");
    EXPECT_EQ(AnsiDequotedStr("xy", '\''), "xy");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
    // Counting from 1, the backslashes stand at 3 and 5, and the last of the delimiters wins.
    EXPECT_EQ(LastDelimiter("\\:", "C:\\a\\b"), 5);
    EXPECT_EQ(LastDelimiter(".", "abc"), 0);
    EXPECT_TRUE(IsPathDelimiter("a\\", 2));
    EXPECT_FALSE(IsPathDelimiter("a\\", 3));
    EXPECT_FALSE(IsPathDelimiter("a\\", 0));
    EXPECT_EQ(IncludeTrailingBackslash("C:\\x"), "C:\\x\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
    // An empty path becomes the root of the current drive, so a caller that means the current
    // folder has to handle empty input first.
    EXPECT_EQ(IncludeTrailingBackslash(""), "\\");
    // Only one backslash is taken off, however many there are.
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\x\\\\"), "C:\\x\\");
    EXPECT_EQ(ExcludeTrailingBackslash("x"), "x");
}

TEST(FileNames, Parts) {
    // The folder loses its last backslash unless that would change its meaning, as in "C:\", or
    // another backslash stands before it. An extension starts at the last dot after the last
    // separator, so the dot in "a.b\c" doesn't count. For a network path the server and share
    // together form the drive.
    struct { const char* Name; const char* Path; const char* Dir; const char* File; const char* Ext; const char* Drive; } Cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\", "C:\\dir", "file.txt", ".txt", "C:"},
        {"C:\\file", "C:\\", "C:\\", "file", "", "C:"},
        {"C:file.a", "C:", "C:", "file.a", ".a", "C:"},
        {"file.tar.gz", "", "", "file.tar.gz", ".gz", ""},
        {"a.b\\c", "a.b\\", "a.b", "c", "", ""},
        {"\\\\srv\\share\\d\\f.x", "\\\\srv\\share\\d\\", "\\\\srv\\share\\d", "f.x", ".x", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\", "\\\\srv", "share", "", "\\\\srv\\share"},
        {"\\\\srv\\", "\\\\srv\\", "\\\\srv", "", "", "\\\\srv"},
        {"dir\\\\x", "dir\\\\", "dir\\\\", "x", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
        EXPECT_EQ(ExtractFileDir(C.Name), C.Dir) << C.Name;
        EXPECT_EQ(ExtractFileName(C.Name), C.File) << C.Name;
        EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
        EXPECT_EQ(ExtractFileDrive(C.Name), C.Drive) << C.Name;
    }
    EXPECT_EQ(ChangeFileExt("a\\b.txt", ".bak"), "a\\b.bak");
    // The dot belongs to the folder, so the new extension is added and nothing is replaced.
    EXPECT_EQ(ChangeFileExt("a.b\\c", ".x"), "a.b\\c.x");
    EXPECT_EQ(ChangeFileExt("x.y.z", ""), "x.y");
}

// ---------------------------------------------------------------------------
// Dates
TEST(Dates, EncodeDecode) {
    // Dates are counted in days from 30 December 1899. 1900 was no leap year, so 28 February is 60
    // and 1 March follows as 61. Days before the start are negative.
    struct { int Y, M, D; double Serial; } Cases[] = {
        {1899, 12, 30, 0},    {1900, 1, 1, 2},      {2000, 1, 1, 36526},  {2000, 2, 29, 36585},
        {1900, 2, 28, 60},    {1900, 3, 1, 61},     {2100, 3, 1, 73110},  {1, 1, 1, -693593},
        {9999, 12, 31, 2958465}, {1980, 1, 1, 29221}, {1899, 12, 29, -1},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Serial) << C.Y << "-" << C.M << "-" << C.D;
        uint16_t Y, M, D;
        DecodeDate(C.Serial, Y, M, D);
        EXPECT_EQ(Y, C.Y);
        EXPECT_EQ(M, C.M);
        EXPECT_EQ(D, C.D);
    }
    // The week starts with Sunday as 1.
    EXPECT_EQ(DayOfWeek(0), 7);                          // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 18)), 6);   // Friday

    // Years run from 1 to 9999. 1900 fails on 29 February because a century is a leap year only
    // when 400 divides it, as with 2000.
    struct { int Y, M, D; } Bad[] = {{2001, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {2000, 13, 1}, {2000, 0, 1}, {10000, 1, 1}, {2000, 4, 31}};
    for (const auto& B : Bad) {
        TDateTime T = 5;
        EXPECT_FALSE(TryEncodeDate(B.Y, B.M, B.D, T));
        EXPECT_EQ(T, 5);
        try {
            EncodeDate(B.Y, B.M, B.D);
            ADD_FAILURE();
        } catch (EConvertError& E) {
            EXPECT_EQ(E.Message, "Invalid argument to date encode");
        }
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);

    TDateTime DT = EncodeDate(2000, 1, 1) + EncodeTime(23, 59, 59, 999);
    uint16_t H, Mi, S, Ms, Y, Mo, D;
    DecodeTime(DT, H, Mi, S, Ms);
    // Packs the four parts into one number, 23 59 59 999. A day fraction can't hold this time
    // exactly, so decoding must round to the millisecond or the last digit would drop.
    EXPECT_EQ(H * 10000000 + Mi * 100000 + S * 1000 + Ms, 235959999);
    DecodeTime(0.5, H, Mi, S, Ms);
    EXPECT_EQ(H, 12);
    EXPECT_EQ(Mi + S + Ms, 0);
    // Before the epoch the fraction is still the time of day.
    DT = EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0);
    DecodeDate(DT, Y, Mo, D);
    DecodeTime(DT, H, Mi, S, Ms);
    EXPECT_EQ(D, 29);
    EXPECT_EQ(H, 6);
}

TEST(Dates, DosDateTime) {
    TDateTime DT = EncodeDate(2005, 6, 15) + EncodeTime(13, 45, 31, 0);
    int32_t F = DateTimeToFileDate(DT);
    // The date word is (2005 - 1980) << 9 | 6 << 5 | 15 = 0x32CF, and the time word is 13 << 11 |
    // 45 << 5 | 31 / 2 = 0x6DAF.
    EXPECT_EQ(static_cast<uint32_t>(F), 0x32CF6DAFu);
    TDateTime Back = FileDateToDateTime(F);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Back), "2005-06-15 13:45:30");   // 2-second steps
    EXPECT_EQ(DateTimeToFileDate(Back), F);
    EXPECT_EQ(static_cast<uint32_t>(DateTimeToFileDate(EncodeDate(1980, 1, 1))), 0x00210000u);
    // Seven bits hold the year, so only 1980 to 2107 fit. Dates outside give 0, which
    // FileDateToDateTime refuses below, so the failure can't pass for a date.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31) + 0.5), 0);
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
    // Dates read from damaged files: no number, infinite, far too large.
    for (double Bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 9.3e18})
        EXPECT_EQ(DateTimeToFileDate(Bad), 0) << Bad;
    // The highest date the form can hold. It is negative as a signed number, so a sign test must
    // not be used to spot errors.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", FileDateToDateTime(static_cast<int32_t>(0xFF9FBF7Du))),
              "2107-12-31 23:59:58");
    try {
        FileDateToDateTime(0);   // month 0
        ADD_FAILURE();
    } catch (EConvertError& E) {
        EXPECT_EQ(E.Message, "Invalid argument to date encode");
    }
    try {
        // The date part is valid here, so the error has to come from the time.
        FileDateToDateTime(0x00210000 | (24 << 11));   // hour 24
        ADD_FAILURE();
    } catch (EConvertError& E) {
        EXPECT_EQ(E.Message, "Invalid argument to time encode");
    }
}

TEST(Dates, Formatting) {
    // The parts all differ, so a month printed for a minute or a day for an hour would show.
    TDateTime DT = EncodeDate(2007, 3, 4) + EncodeTime(15, 6, 7, 89);
    // The letter m means minutes when it follows an hour and the month elsewhere, so "h:mm" gives
    // 3:06 while "yyyy-mm" gives 2007-03. An am/pm mark anywhere in the format switches the hour
    // to the 12-hour clock, even though it comes later in the text. Quoted text is copied as it
    // stands.
    struct { const char* Fmt; const char* Out; } Cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2007-03-04 15:06:07.089"},
        {"d/m/yy", "4/3/07"},
        {"dddd d mmmm yyyy", "Sunday 4 March 2007"},
        {"ddd mmm", "Sun Mar"},
        {"h:mm am/pm", "3:06 pm"},
        {"hh:mm AM/PM", "03:06 PM"},
        {"h a/p", "3 p"},
        {"h ampm", "3 PM"},
        {"'at' hh\"h\"nn", "at 15h06"},
        {"c", "3/4/2007 3:06:07 PM"},
        {"ddddd", "3/4/2007"},
        {"dddddd", "Sunday, March 4, 2007"},
        {"t|tt", "3:06 PM|3:06:07 PM"},
        {"z", "89"},
    };
    for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Fmt, DT), C.Out) << C.Fmt;
    // Hour 0 must be shown as 12 on the 12-hour clock.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    // A value without a time of day prints the date alone.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2007, 3, 4)), "3/4/2007");
    EXPECT_EQ(DateTimeToStr(DT), "3/4/2007 3:06:07 PM");
    EXPECT_EQ(DateToStr(DT), "3/4/2007");
    EXPECT_EQ(TimeToStr(DT), "3:06:07 PM");
}

TEST(Dates, ClockIsLocalTime) {
    SYSTEMTIME Before;
    GetLocalTime(&Before);
    TDateTime N = Now();
    uint16_t Y, M, D;
    DecodeDate(N, Y, M, D);
    EXPECT_EQ(Y, Before.wYear);
    EXPECT_EQ(M, Before.wMonth);
    // The clock is read several times, so the values may drift apart; one second is allowed.
    EXPECT_NEAR(N, Date() + Time(), 1.0 / 86400);
    // Cutting off the fraction leaves the day, which is all that Date may return.
    EXPECT_EQ(Date(), static_cast<double>(static_cast<int64_t>(N)));
    // local, not UTC (CTest runs this 5:30 east of UTC)
    SYSTEMTIME U;
    GetSystemTime(&U);
    TDateTime UtcNow = EncodeDate(U.wYear, U.wMonth, U.wDay) + EncodeTime(U.wHour, U.wMinute, U.wSecond, U.wMilliseconds);
    TIME_ZONE_INFORMATION Zone;
    GetTimeZoneInformation(&Zone);
    // Bias is UTC minus local time in minutes, hence the minus sign: at 5:30 east it is -330 and
    // the difference is 330. The tolerance allows six seconds between the two clock readings.
    EXPECT_NEAR((Now() - UtcNow) * 1440, -(double)Zone.Bias, 0.1);
}
