/*
 * Turns SHA-1 digests into text and recognises that text again; the test accepts exactly what
 * PasswordDigest produces, so the two must change together.
 */
#include "routines_crypto.h"
#include <cstring>

TSHA1Digest SHA1Digest(const String& Text) {
    TSHA1 H;
    H.Update(Text);
    TSHA1Digest D;
    H.Final(D);
    return D;
}

String DigestToHex(const TSHA1Digest& Digest) {
    static const char Hex[] = "0123456789ABCDEF";
    String S;
    S.reserve(Digest.size() * 2);
    // The high half comes first: byte 0x3A gives "3A", which keeps leading zeros.
    for (uint8_t B : Digest) { S += Hex[B >> 4]; S += Hex[B & 15]; }
    return S;
}

String PasswordDigest(const String& Text) {
    String S(1, '$');
    S += DigestToHex(SHA1Digest(Text));
    return S;
}

bool IsPasswordDigest(const String& Text) {
    if (Text.size() != 41 || Text[0] != '$') return false;
    for (size_t I = 1; I < Text.size(); ++I) {
        const char C = Text[I];
        if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'))) return false;
    }
    return true;
}
