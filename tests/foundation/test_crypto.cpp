// SHA-1 against the published test vectors, and the stored password form.
#include <gtest/gtest.h>
#include "routines_crypto.h"

namespace {

struct Vector {
    String Text;
    int Repeat;
    const char* Hex;
};

TEST(SHA1, PublishedVectors) {
    const Vector Table[] = {
        {"abc", 1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {String(1000, 'a'), 1000, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},   // one million "a"
        {"", 1, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    };
    for (const Vector& V : Table) {
        TSHA1 H;
        // The hash object carries its state from call to call, so Repeat calls hash the text
        // joined to itself: 1000 calls with 1000 characters give the million without holding it in
        // one string. The empty text still gets one Update, with no bytes.
        for (int I = 0; I < V.Repeat; ++I) H.Update(V.Text);
        TSHA1Digest D;
        H.Final(D);
        EXPECT_EQ(DigestToHex(D), V.Hex) << V.Text.substr(0, 20) << " x" << V.Repeat;
    }
}

TEST(SHA1, SplitUpdatesGiveTheDigestOfTheWhole) {
    // Feeding a text in pieces across the 64-byte block boundaries must not
    // change the digest.
    String Text;
    for (int I = 0; I < 300; ++I) Text += char('A' + I % 26);
    const String Whole = DigestToHex(SHA1Digest(Text));
    // SHA-1 padding takes at least nine bytes, so 55 is the longest text that still ends in its
    // first block and 56 needs a second one. 63, 64 and 65 lie around a full block, and 129 is two
    // blocks and one byte in a single call: the 300 bytes then arrive as 129, 129 and 42.
    for (size_t Piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 129u}) {
        TSHA1 H;
        for (size_t P = 0; P < Text.size(); P += Piece) H.Update(Text.substr(P, Piece));
        TSHA1Digest D;
        H.Final(D);
        EXPECT_EQ(DigestToHex(D), Whole) << "pieces of " << Piece;
    }
    // lengths around the padding boundary differ from each other
    EXPECT_NE(DigestToHex(SHA1Digest(String(55, 'x'))), DigestToHex(SHA1Digest(String(56, 'x'))));
}

TEST(PasswordDigest, DollarAndFortyUpperHexDigits) {
    // The last text has bytes above 0x7F, which are negative where char is signed.
    for (const String& Text : {String(""), String("secret"), String(200, 'p'), String("\xE4\xF6\xFC")}) {
        const String S = PasswordDigest(Text);
        EXPECT_EQ(S.size(), 41u);
        EXPECT_TRUE(IsPasswordDigest(S)) << S;
        EXPECT_EQ(S.substr(1), DigestToHex(SHA1Digest(Text)));
    }
    EXPECT_EQ(PasswordDigest("abc"), "$A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(PasswordDigest, RecognisesOnlyTheStoredForm) {
    // Each rejected row but the empty one differs from the accepted form in one way: letter case,
    // no dollar sign, 39 digits, 41 digits, or a G among the digits.
    const struct { const char* Text; bool Is; } Table[] = {
        {"$A9993E364706816ABA3E25717850C26C9CD0D89D", true},
        {"$a9993e364706816aba3e25717850c26c9cd0d89d", false},   // lower case is not what we write
        {"A9993E364706816ABA3E25717850C26C9CD0D89D", false},
        {"$A9993E364706816ABA3E25717850C26C9CD0D89", false},
        {"$A9993E364706816ABA3E25717850C26C9CD0D89DD", false},
        {"$G9993E364706816ABA3E25717850C26C9CD0D89D", false},
        {"", false},
    };
    for (const auto& R : Table) EXPECT_EQ(IsPasswordDigest(R.Text), R.Is) << R.Text;
}

}  // namespace
