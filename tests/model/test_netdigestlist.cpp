// The text form of the net archives' digest list: what a build writes reads
// back the same, and a list with any malformed line is refused as a whole,
// with the line's number.
#include <gtest/gtest.h>

#include "uNetDigestList.h"

namespace {

// Forty digits in upper case. The parser hands digests back in that case, so the expected texts
// below can use D1 and D2 as they stand.
const std::string D1 = "0123456789ABCDEF0123456789ABCDEF01234567";
const std::string D2 = "FEDCBA9876543210FEDCBA9876543210FEDCBA98";

// Joins the entries in their order as "name=digest;", so one comparison covers count, order, names
// and the case of the digits.
std::string Describe(const std::vector<TNetDigestEntry>& Entries) {
    std::string S;
    for (const TNetDigestEntry& E : Entries) S += E.RemoteName + "=" + E.Digest + ";";
    return S;
}

}  // namespace

TEST(NetDigestList, WrittenListReadsBack) {
    // The second digest is D2 in lower case: the writer has to raise it, and the list read back
    // then holds D2 itself.
    const std::vector<TNetDigestEntry> Entries = {{"Directory.1", D1}, {"Group1.1", "fedcba9876543210fedcba9876543210fedcba98"}};
    const std::string Text = FormatNetDigestList(Entries);
    // Upper-case digits, two blanks, CR LF after every line.
    EXPECT_EQ(Text, D1 + "  Directory.1\r\n" + D2 + "  Group1.1\r\n");
    std::vector<TNetDigestEntry> Back;
    // Starts out non-empty, so the check below proves that a successful read clears the message.
    std::string Error = "stale";
    ASSERT_TRUE(ParseNetDigestList(Text, Back, Error));
    EXPECT_EQ(Error, "");
    EXPECT_EQ(Describe(Back), "Directory.1=" + D1 + ";Group1.1=" + D2 + ";");
    EXPECT_EQ(FormatNetDigestList({}), "");
}

TEST(NetDigestList, SoundListsInTheirForms) {
    const struct {
        std::string Text;
        std::string Read;
        const char* Why;
    } Cases[] = {
        {"", "", "an empty list"},
        {D1 + "  a.1\n" + D2 + "  b.1\n", "a.1=" + D1 + ";b.1=" + D2 + ";", "bare LF line ends"},
        {D1 + "  a.1\r\n" + D2 + "  b.1", "a.1=" + D1 + ";b.1=" + D2 + ";", "the last line without its end"},
        {"0123456789abcdef0123456789abcdef01234567  a.1\r\n", "a.1=" + D1 + ";", "lower-case digits"},
        {D1 + "  x\xE4y.1\r\n", "x\xE4y.1=" + D1 + ";", "a name with a character of the code page"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Why);
        std::vector<TNetDigestEntry> Entries;
        std::string Error;
        EXPECT_TRUE(ParseNetDigestList(C.Text, Entries, Error)) << Error;
        EXPECT_EQ(Describe(Entries), C.Read);
    }
}

TEST(NetDigestList, AMalformedLineVoidsTheList) {
    const std::string Good = D1 + "  a.1\r\n";
    // With 41 digits the first 40 pass as the digest and the last one stands where a blank
    // belongs. With three blanks the third counts as part of the name. The case with a zero
    // character gives its length, 6, because the literal would otherwise end after "a". The last
    // case shows that "A.1" and "a.1" are the same name.
    const struct {
        std::string Text;
        std::string Error;
    } Cases[] = {
        {Good + "0123  b.1\r\n", "line 2: it is shorter than a digest"},
        {Good + "\r\n", "line 2: it is shorter than a digest"},   // an empty line
        {"0123456789ABCDEF0123456789ABCDEF0123456G  a.1", "line 1: its digest holds a character that is no hexadecimal digit"},
        {D1 + " a.1", "line 1: its digest is not followed by two blanks"},
        {D1 + "0  a.1", "line 1: its digest is not followed by two blanks"},   // 41 digits
        {D1 + "\ta.1", "line 1: its digest is not followed by two blanks"},
        {D1 + "  ", "line 1: it names no archive"},
        {D1 + "  \r\n", "line 1: it names no archive"},
        {D1 + "   a.1", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + "  a.1 ", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + "  a=b.1", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + "  dir\\a.1", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + "  dir/a.1", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + "  a\r.1", "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {D1 + std::string("  a\0.1", 6), "line 1: its archive name holds a blank, a control character, a slash or \"=\""},
        {Good + D2 + "  A.1\r\n", "line 2: it names an archive that an earlier line names"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Error);
        // The vector holds an entry beforehand, so a refusal must empty what the caller passed in
        // and not just add nothing.
        std::vector<TNetDigestEntry> Entries = {{"left over", D1}};
        std::string Error;
        EXPECT_FALSE(ParseNetDigestList(C.Text, Entries, Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_TRUE(Entries.empty());
    }
}
