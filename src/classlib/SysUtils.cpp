// Run-time library basics in plain C++ (no <windows.h>): formatting, number
// conversion, text, file-name and date routines.
#include "SysUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts numbers, dates and text to strings and back. Floating-point output takes one path:
// FloatToDecimal reduces a value to digits and an exponent, and FloatToText lays them out for
// FloatToStr, FloatToStrF and Format. Integer input goes through ScanInt, which is told the bit
// width. Dates are day counts with the time as a fraction, and SplitDateTime rounds them to whole
// milliseconds before fields are decoded. Separators, currency settings and date patterns are
// changeable globals read at call time, so setting one affects later calls. The Try functions
// return false on bad input, while their plain counterparts raise EConvertError.
void Abort() { throw EAbort(); }

int ExitCode = 0;

// Formatting happens during construction, so a Fmt that does not match Args raises EConvertError
// from here and the intended exception is never thrown.
Exception::Exception(const String& Fmt, TVarRecs Args) : Message(Format(Fmt, Args)) {}

// Used for reading as well as writing: text produced under one separator does not parse after it
// is changed.
char DecimalSeparator = '.';
// A zero character switches digit grouping off in IntegerPart.
char ThousandSeparator = ',';
String CurrencyString = "$";
int CurrencyDecimals = 2;
char DateSeparator = '/';
char TimeSeparator = ':';
// In these patterns '/' and ':' are placeholders, for which AppendDateTime writes DateSeparator
// and TimeSeparator.
String ShortDateFormat = "m/d/yyyy";
String LongDateFormat = "dddd, mmmm d, yyyy";
String ShortTimeFormat = "h:nn AMPM";
String LongTimeFormat = "h:nn:ss AMPM";
// Written for the ampm marker; am/pm and a/p use fixed letters instead.
String TimeAMString = "AM";
String TimePMString = "PM";
const char* const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const LongMonthNames[12] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
// Indexed by DayOfWeek minus 1, so Sunday must stay first.
const char* const ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// ===========================================================================
// Floating-point digits
namespace {

// The decimal digits of a value as the formatting routines see it: value =
// 0.Digits * 10^Exponent, Digits without trailing zeros ("" for zero).
struct TFloatRec {
    bool Negative = false;
    bool Nan = false;
    bool Inf = false;
    // Place of the decimal point relative to the digits: 123.45 is "12345" with 3, and 0.00123 is
    // "123" with -2.
    int Exponent = 0;
    String Digits;
};

// Up to 18 significant digits of the 80-bit value (correctly rounded), then
// rounded half up to at most Precision significant digits and at most
// Decimals digits after the decimal point.
TFloatRec FloatToDecimal(long double Value, int Precision, int Decimals) {
    TFloatRec R;
    if (std::isnan(Value)) { R.Nan = true; return R; }
    if (std::isinf(Value)) { R.Inf = true; R.Negative = Value < 0; return R; }
    R.Negative = std::signbit(Value);
    long double A = std::fabs(Value);
    // Negative zero loses its sign here, so no output reads "-0".
    if (A == 0) { R.Negative = false; return R; }
    char Buf[64];
#ifdef __MINGW32__
    // The Microsoft runtime's printf takes long double as a 64-bit double; MinGW's own version
    // handles the 80-bit type.
    __mingw_snprintf(Buf, sizeof Buf, "%.17Le", A);
#else
    std::snprintf(Buf, sizeof Buf, "%.17Le", A);
#endif
    // Buf: d.ddddddddddddddddde[+-]x
    String D;
    // Only digits are collected, so it does not matter which decimal point the C locale prints.
    const char* P = Buf;
    for (; *P && *P != 'e'; ++P)
        if (*P >= '0' && *P <= '9') D += *P;
    int Exp10 = (*P == 'e') ? std::atoi(P + 1) : 0;
    // The printed form has one digit before the point and ours has none, hence the 1: 123.45
    // prints as 1.2345e+02 and gets exponent 3.
    R.Exponent = Exp10 + 1;
    if (Precision < 1) Precision = 1;
    // Buf holds 18 significant digits, one before the point and 17 after it.
    if (Precision > 18) Precision = 18;
    int Keep = Precision;
    // Whichever limit is tighter wins. 123.456 with 2 decimals keeps 3 + 2 = 5 digits, and the
    // following 6 rounds "12345" up to "12346". A Decimals of 9999 means no limit.
    if (Decimals < 9999 && R.Exponent + Decimals < Keep) Keep = R.Exponent + Decimals;
    // The first digit lies beyond the place that decides rounding: 0.0004 with 2 decimals has
    // exponent -3, so Keep is -1 and the result is zero.
    if (Keep < 0) { R.Negative = false; R.Exponent = 0; return R; }
    if (Keep < static_cast<int>(D.size())) {
        bool Up = D[Keep] >= '5';
        D.resize(Keep);
        if (Up) {
            // Carries through trailing nines. 9.996 to 2 decimals keeps "999", which becomes
            // "000", then "100" with the exponent raised from 1 to 2, giving 10.00. With Keep at
            // 0, 0.006 becomes a single "1" and reads 0.01.
            int I = Keep - 1;
            while (I >= 0 && D[I] == '9') { D[I] = '0'; --I; }
            if (I >= 0) ++D[I];
            else { D.insert(D.begin(), '1'); ++R.Exponent; D.resize(Keep > 0 ? Keep : 1); }
        }
    }
    while (!D.empty() && D.back() == '0') D.pop_back();
    // A value rounded away to nothing drops its sign, so -0.001 to 2 decimals prints 0.00.
    if (D.empty()) { R.Negative = false; R.Exponent = 0; }
    R.Digits = D;
    return R;
}

// MinDigits pads the exponent with zeros but does not cut it: 5 with 3 gives E005, or E+005 with
// ForceSign.
String ExponentText(int E, bool ForceSign, int MinDigits) {
    String S = "E";
    if (E < 0) S += '-';
    else if (ForceSign) S += '+';
    String N = std::to_string(E < 0 ? -E : E);
    if (static_cast<int>(N.size()) < MinDigits) N.insert(0, MinDigits - N.size(), '0');
    return S + N;
}

char DigitAt(const TFloatRec& R, int I) {   // 0-based digit, '0' past the end
    return (I >= 0 && I < static_cast<int>(R.Digits.size())) ? R.Digits[I] : '0';
}

String IntegerPart(const TFloatRec& R, bool Thousands) {
    // Values below 1 still get one "0" before the decimal point.
    String S(R.Exponent <= 0 ? 1 : static_cast<size_t>(R.Exponent), '0');
    for (int I = 0; I < R.Exponent; ++I) S[static_cast<size_t>(I)] = DigitAt(R, I);
    if (Thousands && ThousandSeparator) {
        String T;
        int N = static_cast<int>(S.size());
        T.reserve(S.size() + S.size() / 3);
        for (int I = 0; I < N; ++I) {
            // Counts from the right: in 1234567 separators go before indexes 1 and 4, where 6 and
            // 3 digits remain, giving 1,234,567.
            if (I > 0 && (N - I) % 3 == 0) T.push_back(ThousandSeparator);
            T.push_back(S[I]);
        }
        S = T;
    }
    return S;
}

String FractionPart(const TFloatRec& R, int Digits) {
    String S;
    // Negative indexes supply the zeros after the point: for 0.00123 the exponent is -2, so
    // DigitAt gives "00" before "123".
    for (int I = 0; I < Digits; ++I) S += DigitAt(R, R.Exponent + I);
    return S;
}

String FormatGeneral(const TFloatRec& R, int Precision, int ExpDigits) {
    if (R.Digits.empty()) return "0";
    String S = R.Negative ? "-" : "";
    // Plain notation covers exponents from -3 up to Precision: 0.0001 has exponent -3 and prints
    // in full, while 0.00001 has -4 and becomes 1E-5.
    if (R.Exponent > Precision || R.Exponent < -3) {
        S += R.Digits[0];
        if (R.Digits.size() > 1) { S += DecimalSeparator; S += R.Digits.substr(1); }
        return S + ExponentText(R.Exponent - 1, false, ExpDigits);
    }
    S += IntegerPart(R, false);
    // Digits left over after the integer part. For 1200, stored as "12" with exponent 4, this is
    // -2, so no separator is written.
    int Frac = static_cast<int>(R.Digits.size()) - R.Exponent;
    if (Frac > 0) { S += DecimalSeparator; S += FractionPart(R, Frac); }
    return S;
}

String FloatToText(long double Value, TFloatFormat Fmt, int Precision, int Digits) {
    // An unusable precision is replaced, not refused.
    if (Precision < 1 || Precision > 18) Precision = (Fmt == ffGeneral || Fmt == ffExponent) ? 15 : 18;
    if (Digits < 0) Digits = 0;
    if (Digits > 18) Digits = 18;
    TFloatRec R;
    if (Fmt == ffGeneral || Fmt == ffExponent) R = FloatToDecimal(Value, Precision, 9999);
    else R = FloatToDecimal(Value, Precision, Digits);
    if (R.Nan) return "NAN";
    if (R.Inf) return R.Negative ? "-INF" : "INF";
    switch (Fmt) {
    case ffGeneral:
        return FormatGeneral(R, Precision, Digits);
    case ffExponent: {
        String S = R.Negative ? "-" : "";
        S += DigitAt(R, 0);
        // Fills the mantissa to Precision digits, trailing zeros included. 1234.5 with Precision 5
        // and Digits 3 gives 1.2345E+003.
        if (Precision > 1) { S += DecimalSeparator; for (int I = 1; I < Precision; ++I) S += DigitAt(R, I); }
        return S + ExponentText(R.Digits.empty() ? 0 : R.Exponent - 1, true, Digits);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        // With more integer digits than Precision, the tail would be zeros that only look exact,
        // so scientific notation is used.
        if (R.Exponent > Precision) return FormatGeneral(R, Precision, 0);
        String N = IntegerPart(R, Fmt != ffFixed);
        if (Digits > 0) { N += DecimalSeparator; N += FractionPart(R, Digits); }
        // Negative amounts go in parentheses: -1234.5 with 2 digits and the default settings reads
        // ($1,234.50).
        if (Fmt == ffCurrency) return R.Negative ? "(" + CurrencyString + N + ")" : CurrencyString + N;
        return R.Negative ? "-" + N : N;
    }
    }
    return String();
}

}  // namespace

String FloatToStrF(long double Value, TFloatFormat Fmt, int Precision, int Digits) {
    return FloatToText(Value, Fmt, Precision, Digits);
}

// Fifteen digits hide the binary error of a double: 0.1 prints as 0.1 and not as
// 0.100000000000000006.
String FloatToStr(long double Value) { return FloatToText(Value, ffGeneral, 15, 0); }

namespace {
// [blanks][sign]digits[.digits][(E|e)[sign]digits][blanks], or with the digits
// only after the separator; the text handed to strtold afterwards.
bool ScanFloat(const String& S, String& Clean) {
    size_t I = 0, N = S.size();
    while (I < N && S[I] == ' ') ++I;
    while (N > I && S[N - 1] == ' ') --N;
    // Clean is appended to, so the caller must pass it in empty.
    if (I < N && (S[I] == '+' || S[I] == '-')) Clean += S[I++];
    size_t Digits = 0;
    while (I < N && S[I] >= '0' && S[I] <= '9') { Clean += S[I++]; ++Digits; }
    if (I < N && S[I] == DecimalSeparator) {
        // strtold expects a point in the C locale, whatever DecimalSeparator is.
        Clean += '.';
        ++I;
        while (I < N && S[I] >= '0' && S[I] <= '9') { Clean += S[I++]; ++Digits; }
    }
    // Digits on both sides are counted together, so "5." and ".5" pass, but a lone separator, a
    // lone sign or blank text fails.
    if (Digits == 0) return false;
    if (I < N && (S[I] == 'E' || S[I] == 'e')) {
        Clean += 'e';
        ++I;
        if (I < N && (S[I] == '+' || S[I] == '-')) Clean += S[I++];
        size_t E = 0;
        while (I < N && S[I] >= '0' && S[I] <= '9') { Clean += S[I++]; ++E; }
        // "1E" is refused here; strtold would quietly read it as 1.
        if (E == 0) return false;
    }
    // Leftover characters fail the whole text. This also keeps words such as "inf" and C
    // hexadecimal floats, which strtold accepts, from being read as numbers.
    return I == N;
}
}  // namespace

bool TryStrToFloat(const String& S, long double& Value) {
    String Clean;
    if (!ScanFloat(S, Clean)) return false;
    long double V = std::strtold(Clean.c_str(), nullptr);
    // strtold reports overflow as infinity. Value is left unchanged on this and the other
    // failures.
    if (std::isinf(V)) return false;
    Value = V;
    return true;
}

bool TryStrToFloat(const String& S, double& Value) {
    long double V;
    // Where long double is wider than double, 1E309 parses above but does not fit the result, so
    // it is refused before the cast.
    if (!TryStrToFloat(S, V) || std::fabs(V) > 1.7976931348623157e308L) return false;
    Value = static_cast<double>(V);
    return true;
}

long double StrToFloat(const String& S) {
    long double V;
    if (!TryStrToFloat(S, V)) throw EConvertError("'%s' is not a valid floating point value", {S});
    return V;
}

// ===========================================================================
// Format
namespace {

[[noreturn]] void FormatError(const String& Fmt) {
    // The message is joined together, not formatted: running Fmt through Format again would meet
    // the same bad directive.
    throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

String UnsignedToText(uint64_t V, int Base) {
    // The loop produces no digits for zero, so zero needs its own answer.
    if (V == 0) return "0";
    String S;
    while (V) {
        int D = static_cast<int>(V % Base);
        S.insert(S.begin(), static_cast<char>(D < 10 ? '0' + D : 'A' + D - 10));
        V /= Base;
    }
    return S;
}

// Walks Fmt once, copying plain text and expanding %[index:][-][width][.precision]type. ArgIndex
// moves on with each argument taken, and an explicit index moves it for the specifiers that follow
// too: "%1:s %s" takes arguments 1 and 2, counted from 0.
String FormatImpl(const String& Fmt, const TVarRec* Args, size_t Count) {
    String Out;
    size_t ArgIndex = 0;
    size_t I = 0, N = Fmt.size();
    // Supplies the value for '*'. It consumes an argument, so in "%*d" the width comes before the
    // number; 64-bit arguments are refused.
    auto TakeInt = [&](void) -> int {
        if (ArgIndex >= Count) FormatError(Fmt);
        const TVarRec& A = Args[ArgIndex++];
        if (A.Kind != TVarRec::vtInteger && A.Kind != TVarRec::vtUnsigned) FormatError(Fmt);
        return static_cast<int>(A.Int);
    };
    auto ReadNumber = [&](int& Value) -> bool {   // digits or '*'
        if (I < N && Fmt[I] == '*') { ++I; Value = TakeInt(); return true; }
        if (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
            long long V = 0;
            while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
                V = V * 10 + (Fmt[I++] - '0');
                // Tested after each digit, so a long run of digits raises before V can overflow.
                if (V > 0x7FFFFFFF) FormatError(Fmt);
            }
            Value = static_cast<int>(V);
            return true;
        }
        return false;
    };
    while (I < N) {
        char C = Fmt[I++];
        if (C != '%') { Out += C; continue; }
        if (I >= N) FormatError(Fmt);
        if (Fmt[I] == '%') { Out += '%'; ++I; continue; }
        // [index:]
        int Width = -1, Prec = -1;
        bool Left = false;
        // A leading number is an index only if ':' follows. Otherwise both the text position and
        // ArgIndex are restored, since '*' may have consumed an argument, and the number is read
        // again as the width.
        size_t Save = I;
        size_t SaveArg = ArgIndex;
        int Num;
        if (ReadNumber(Num)) {
            if (I < N && Fmt[I] == ':') {
                ++I;
                if (Num < 0) FormatError(Fmt);
                ArgIndex = static_cast<size_t>(Num);
            } else {
                I = Save;               // it was the width: read it again below
                ArgIndex = SaveArg;
            }
        }
        if (I < N && Fmt[I] == '-') { Left = true; ++I; }
        if (ReadNumber(Num)) {
            Width = Num;
            // Only '*' can deliver a negative width; it means left alignment in that many columns.
            if (Width < 0) { Left = true; Width = -Width; }
        }
        if (I < N && Fmt[I] == '.') {
            ++I;
            // A dot without digits means precision 0, whereas a negative value from '*' counts as
            // no precision at all.
            if (!ReadNumber(Prec)) Prec = 0;
            if (Prec < 0) Prec = -1;
        }
        if (I >= N) FormatError(Fmt);
        char T = Fmt[I++];
        if (T >= 'a' && T <= 'z') T = static_cast<char>(T - 32);
        if (ArgIndex >= Count) FormatError(Fmt);
        const TVarRec& A = Args[ArgIndex++];
        bool IsInt = A.Kind == TVarRec::vtInteger || A.Kind == TVarRec::vtInt64 || A.Kind == TVarRec::vtUnsigned;
        String S;
        switch (T) {
        case 'D':
        case 'U':
        case 'X': {
            if (!IsInt) FormatError(Fmt);
            bool Neg = false;
            uint64_t U;
            if (T == 'D') {
                // Negating in unsigned arithmetic gives the right magnitude even for the lowest
                // 64-bit value, whose signed negation would overflow.
                if (A.Kind != TVarRec::vtUnsigned && A.Int < 0) { Neg = true; U = 0 - static_cast<uint64_t>(A.Int); }
                else U = static_cast<uint64_t>(A.Int);
            } else if (A.Kind == TVarRec::vtInteger) {
                // Without the 32-bit cast, sign extension would make %x of -1 print sixteen F
                // digits instead of FFFFFFFF.
                U = static_cast<uint32_t>(A.Int);          // the 32-bit pattern
            } else {
                U = static_cast<uint64_t>(A.Int);
            }
            S = UnsignedToText(U, T == 'X' ? 16 : 10);
            // The zeros go in before the sign, so %.5d of -42 gives -00042.
            if (Prec > static_cast<int>(S.size())) S.insert(0, Prec - S.size(), '0');
            if (Neg) S.insert(S.begin(), '-');
            break;
        }
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            // Integers are not converted: passing one to %f is an error.
            if (A.Kind != TVarRec::vtExtended) FormatError(Fmt);
            if (T == 'E') S = FloatToText(A.Ext, ffExponent, Prec < 0 || Prec > 18 ? 15 : Prec, 3);
            else if (T == 'G') S = FloatToText(A.Ext, ffGeneral, Prec < 0 || Prec > 18 ? 15 : Prec, 3);
            else {
                // Money defaults to the global CurrencyDecimals, %f and %n to 2.
                int D = Prec < 0 ? (T == 'M' ? CurrencyDecimals : 2) : Prec;
                S = FloatToText(A.Ext, T == 'F' ? ffFixed : T == 'N' ? ffNumber : ffCurrency, 18, D);
            }
            break;
        }
        case 'S':
            if (A.Kind != TVarRec::vtString && A.Kind != TVarRec::vtChar) FormatError(Fmt);
            S = A.Str;
            // For strings the precision is a maximum length: %.3s of "abcdef" gives "abc".
            if (Prec >= 0 && static_cast<size_t>(Prec) < S.size()) S.resize(Prec);
            break;
        case 'P': {
            if (A.Kind != TVarRec::vtPointer) FormatError(Fmt);
            S = UnsignedToText(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(A.Ptr)), 16);
            // Pads to the full pointer width, 8 digits in a 32-bit build and 16 in a 64-bit one.
            size_t W = sizeof(void*) * 2;
            if (S.size() < W) S.insert(0, W - S.size(), '0');
            break;
        }
        default:
            FormatError(Fmt);
        }
        // Width only pads; longer text is never cut.
        if (Width > static_cast<int>(S.size())) {
            if (Left) S.append(Width - S.size(), ' ');
            else S.insert(0, Width - S.size(), ' ');
        }
        Out += S;
    }
    return Out;
}

}  // namespace

String Format(const String& Fmt, TVarRecs Args) { return FormatImpl(Fmt, Args.begin(), Args.size()); }

String Format(const String& Fmt, const std::vector<TVarRec>& Args) {
    return FormatImpl(Fmt, Args.data(), Args.size());
}

// ===========================================================================
// Integers
namespace {

// Bits: 32 or 64. Hexadecimal accepts the full unsigned range as a bit pattern.
bool ScanInt(const String& S, int Bits, int64_t& Value) {
    // Only leading blanks are skipped, so "12 " is refused, unlike in ScanFloat. Value is written
    // only on success.
    size_t I = 0, N = S.size();
    while (I < N && S[I] == ' ') ++I;
    bool Neg = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) Neg = S[I++] == '-';
    bool Hex = false;
    if (I < N && S[I] == '$') { Hex = true; ++I; }
    else if (I < N && (S[I] == 'x' || S[I] == 'X')) { Hex = true; ++I; }
    else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) { Hex = true; I += 2; }
    // Nothing after the blanks, sign or prefix: "", "-" and "$" all fail.
    if (I >= N) return false;
    uint64_t V = 0;
    const uint64_t HexMax = Bits == 32 ? 0xFFFFFFFFull : ~0ull;
    // The negative range reaches one further than the positive, as two's complement does.
    const uint64_t DecMax = Bits == 32 ? (Neg ? 0x80000000ull : 0x7FFFFFFFull)
                                       : (Neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
    for (; I < N; ++I) {
        char C = S[I];
        int D;
        if (C >= '0' && C <= '9') D = C - '0';
        else if (Hex && C >= 'A' && C <= 'F') D = C - 'A' + 10;
        else if (Hex && C >= 'a' && C <= 'f') D = C - 'a' + 10;
        else return false;
        if (Hex) {
            // Checked before the shift, which would otherwise push the top digit out. Leading
            // zeros do not count, so their number is unlimited.
            if (V > (HexMax >> 4)) return false;
            V = (V << 4) | static_cast<uint64_t>(D);
        } else {
            // Rearranged so that the test itself cannot overflow. For 32 bits, V = 214748364 with
            // D = 8 exceeds (2147483647 - 8) / 10 = 214748363 and fails; with a minus sign the
            // bound is 214748364 and it passes.
            if (V > (DecMax - D) / 10) return false;
            V = V * 10 + static_cast<uint64_t>(D);
        }
    }
    if (Hex) {
        // Hexadecimal is a bit pattern: $FFFFFFFF is -1 in 32 bits but 4294967295 in 64.
        int64_t Pattern = Bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(V)))
                                     : static_cast<int64_t>(V);
        Value = Neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(Pattern)) : Pattern;
        // Negating the pattern can leave the 32-bit range: -$80000000 gives 2147483648, which
        // wraps back to -2147483648.
        if (Bits == 32) Value = static_cast<int32_t>(static_cast<uint32_t>(Value));
    } else {
        Value = Neg ? static_cast<int64_t>(0 - V) : static_cast<int64_t>(V);
    }
    return true;
}

}  // namespace

bool TryStrToInt(const String& S, int32_t& Value) {
    int64_t V;
    if (!ScanInt(S, 32, V)) return false;
    // The cast loses nothing, because ScanInt was given 32 bits and kept the value in that range.
    Value = static_cast<int32_t>(V);
    return true;
}

int32_t StrToInt(const String& S) {
    int32_t V;
    if (!TryStrToInt(S, V)) throw EConvertError("'%s' is not a valid integer value", {S});
    return V;
}

int32_t StrToIntDef(const String& S, int32_t Default) {
    int32_t V;
    // Malformed and out-of-range text both give Default, so the caller cannot tell them from text
    // that spells that same number.
    return TryStrToInt(S, V) ? V : Default;
}

bool TryStrToInt64(const String& S, int64_t& Value) { return ScanInt(S, 64, Value); }

int64_t StrToInt64(const String& S) {
    int64_t V;
    if (!TryStrToInt64(S, V)) throw EConvertError("'%s' is not a valid integer value", {S});
    return V;
}

int64_t StrToInt64Def(const String& S, int64_t Default) {
    int64_t V;
    return TryStrToInt64(S, V) ? V : Default;
}

String IntToStr(int32_t Value) { return std::to_string(Value); }
String IntToStr(int64_t Value) { return std::to_string(Value); }

String IntToHex(int32_t Value, int Digits) {
    // Going through uint32_t keeps -1 at eight digits, FFFFFFFF; the 64-bit overload gives
    // sixteen. Digits is a minimum and does not shorten the result.
    String S = UnsignedToText(static_cast<uint32_t>(Value), 16);
    if (Digits > static_cast<int>(S.size())) S.insert(0, Digits - S.size(), '0');
    return S;
}

String IntToHex(int64_t Value, int Digits) {
    String S = UnsignedToText(static_cast<uint64_t>(Value), 16);
    if (Digits > static_cast<int>(S.size())) S.insert(0, Digits - S.size(), '0');
    return S;
}

namespace {
// Whether X (already integral) fits in 64 bits.
void CheckInt64(long double X) {
    // Phrased as "not in range" because comparisons with NaN are false, so NaN raises too. The
    // upper bound is excluded, as 2^63 itself does not fit.
    if (!(X >= -9223372036854775808.0L && X < 9223372036854775808.0L))
        throw EInvalidOp("Invalid floating point operation");
}
}  // namespace

int64_t Round(long double X) {
    CheckInt64(std::floor(X));   // NaN fails here too
    long double F = std::floor(X);
    long double D = X - F;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    if (D > 0.5L || (D == 0.5L && std::fmod(F, 2.0L) != 0)) F += 1;
    // Adding 1 may have reached 2^63, so the range is tested again before the cast.
    CheckInt64(F);
    return static_cast<int64_t>(F);
}

int64_t Trunc(long double X) {
    // Must precede the cast, which is undefined for a value outside the range.
    CheckInt64(std::trunc(X));
    return static_cast<int64_t>(X);
}

// ===========================================================================
// Text
String TrimLeft(const String& S) {
    // Blanks and all control characters are trimmed. The unsigned comparison keeps bytes above
    // 127, which may be negative as plain char.
    size_t I = 0;
    while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') ++I;
    return S.substr(I);
}

String TrimRight(const String& S) {
    size_t N = S.size();
    while (N > 0 && static_cast<unsigned char>(S[N - 1]) <= ' ') --N;
    return S.substr(0, N);
}

String Trim(const String& S) { return TrimLeft(TrimRight(S)); }

// Converts only the ASCII letters; accented letters stay as they are.
String UpperCase(const String& S) {
    String R = S;
    for (char& C : R)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    return R;
}

String LowerCase(const String& S) {
    String R = S;
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
    return R;
}

int CompareStr(const String& S1, const String& S2) {
    size_t N = S1.size() < S2.size() ? S1.size() : S2.size();
    for (size_t I = 0; I < N; ++I) {
        // Bytes compare as unsigned, so characters above 127 sort after ASCII. When one string is
        // a prefix of the other, the lengths decide: "ab" against "abc" gives -1.
        int D = static_cast<unsigned char>(S1[I]) - static_cast<unsigned char>(S2[I]);
        if (D) return D;
    }
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

int CompareText(const String& S1, const String& S2) {
    // Folding to upper case, not lower, affects the order: '_' is 95 and so sorts after every
    // letter (65 to 90).
    auto Up = [](char C) {
        unsigned char U = static_cast<unsigned char>(C);
        return (U >= 'a' && U <= 'z') ? U - 32 : U;
    };
    size_t N = S1.size() < S2.size() ? S1.size() : S2.size();
    for (size_t I = 0; I < N; ++I) {
        int D = Up(S1[I]) - Up(S2[I]);
        if (D) return D;
    }
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

bool SameText(const String& S1, const String& S2) { return CompareText(S1, S2) == 0; }

int Pos(const String& SubStr, const String& S) {
    // An empty SubStr counts as not found, although find would report a match at the start.
    // Results are 1-based, which leaves 0 free for "none".
    if (SubStr.empty()) return 0;
    size_t P = S.find(SubStr);
    return P == String::npos ? 0 : static_cast<int>(P) + 1;
}

String AnsiQuotedStr(const String& S, char Quote) {
    String R(1, Quote);
    for (char C : S) {
        // A quote inside the text is doubled, so it's becomes 'it''s'.
        R += C;
        if (C == Quote) R += C;
    }
    R += Quote;
    return R;
}

String QuotedStr(const String& S) { return AnsiQuotedStr(S, '\''); }

String AnsiExtractQuotedStr(const char*& Src, char Quote) {
    // Src is left where it was when there is no opening quote; AnsiDequotedStr relies on this to
    // recognise unquoted text.
    if (!Src || *Src != Quote) return String();
    const char* P = Src + 1;
    String R;
    while (*P) {
        if (*P == Quote) {
            if (P[1] == Quote) { R += Quote; P += 2; continue; }
            ++P;   // the closing quote
            break;
        }
        R += *P++;
    }
    // Src ends up just past the closing quote, or on the terminating zero if that quote is
    // missing; the text read so far is returned either way.
    Src = P;
    return R;
}

String AnsiDequotedStr(const String& S, char Quote) {
    const char* P = S.c_str();
    String R = AnsiExtractQuotedStr(P, Quote);
    if (P == S.c_str()) return S;       // not quoted
    // An empty quoted part followed by more text is not treated as quoting, so S comes back whole.
    if (R.empty() && *P != '\0') return S;
    return R;
}

String StringOfChar(char Ch, int Count) { return Count > 0 ? String(static_cast<size_t>(Count), Ch) : String(); }

bool IsPathDelimiter(const String& S, int Index) {
    // Index is 1-based and may be out of range, which lets callers pass the length of an empty
    // string.
    return Index > 0 && Index <= static_cast<int>(S.size()) && S[Index - 1] == '\\';
}

String IncludeTrailingBackslash(const String& S) {
    return IsPathDelimiter(S, static_cast<int>(S.size())) ? S : S + '\\';
}

String ExcludeTrailingBackslash(const String& S) {
    return IsPathDelimiter(S, static_cast<int>(S.size())) ? S.substr(0, S.size() - 1) : S;
}

int LastDelimiter(const String& Delimiters, const String& S) {
    // Matches any one character of Delimiters. The 1-based result doubles as the length of the
    // text up to and including the delimiter, which the file-name routines use directly.
    size_t P = S.find_last_of(Delimiters);
    return P == String::npos ? 0 : static_cast<int>(P) + 1;
}

// ===========================================================================
// File names
String ExtractFilePath(const String& FileName) {
    // Keeps the delimiter: C:\dir\a.txt gives C:\dir\, a bare C:a.txt gives C:, and a plain name
    // gives an empty string.
    return FileName.substr(0, LastDelimiter("\\:", FileName));
}

String ExtractFileDir(const String& FileName) {
    int I = LastDelimiter("\\:", FileName);
    if (I > 1 && FileName[I - 1] == '\\' && FileName[I - 2] != '\\' && FileName[I - 2] != ':') --I;
    return FileName.substr(0, I);
}

String ExtractFileName(const String& FileName) {
    return FileName.substr(LastDelimiter("\\:", FileName));
}

String ExtractFileExt(const String& FileName) {
    // Path delimiters are searched along with the dot, so a dot in a directory name is not taken
    // for an extension: C:\a.b\c has none.
    int I = LastDelimiter(".\\:", FileName);
    if (I > 0 && FileName[I - 1] == '.') return FileName.substr(I - 1);
    return String();
}

String ExtractFileDrive(const String& FileName) {
    if (FileName.size() >= 2 && FileName[1] == ':') return FileName.substr(0, 2);
    if (FileName.size() >= 2 && FileName[0] == '\\' && FileName[1] == '\\') {
        // \\server\share: up to, not including, the backslash after the share
        int J = 0;
        size_t I = 2;
        // Stops on the second backslash after the leading pair, or on the last character. For
        // \\srv\share\x it stops after "share" and the step back below gives \\srv\share.
        while (I + 1 < FileName.size() && J < 2) {
            if (FileName[I] == '\\') ++J;
            if (J < 2) ++I;
        }
        if (I < FileName.size() && FileName[I] == '\\') --I;
        return FileName.substr(0, I + 1);
    }
    return String();
}

String ChangeFileExt(const String& FileName, const String& Extension) {
    int I = LastDelimiter(".\\:", FileName);
    // Without an extension the new one is appended. Extension must bring its own dot, and an empty
    // one removes the old extension.
    if (I == 0 || FileName[I - 1] != '.') return FileName + Extension;
    return FileName.substr(0, I - 1) + Extension;
}

// ===========================================================================
// Dates
namespace {
constexpr int DateDelta = 693594;   // days from 1 January 0001 to 30 December 1899
// Row 0 is for common years and row 1 for leap years, selected by the result of IsLeapYear.
const int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Milliseconds of the value, split into whole days and the time of day.
void SplitDateTime(TDateTime DT, int64_t& Days, int64_t& MSecs) {
    // Rounding before the split lets a time just short of midnight carry into the date, so the two
    // never disagree. A value too large for 64 bits raises EInvalidOp in Round.
    int64_t Total = Round(static_cast<long double>(DT) * 86400000.0L);
    Days = Total / 86400000;
    MSecs = Total % 86400000;
    // Before the base date the fraction still counts forward within the day: -1.25 is day -1 at
    // 6:00.
    if (MSecs < 0) MSecs = -MSecs;
}
}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInMonth(int Year, int Month) {
    // Keeps a bad month from indexing outside the table.
    if (Month < 1 || Month > 12) return 0;
    return MonthDays[IsLeapYear(Year)][Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    int D = Day;
    for (int M = 1; M < Month; ++M) D += DaysInMonth(Year, M);
    int Y = Year - 1;
    // Days in the earlier years, with leap days, plus the day of this year. 1 January 1900: 1899 *
    // 365 + 474 - 18 + 4 + 1 = 693596, less 693594, gives 2.
    Date = static_cast<double>(Y * 365 + Y / 4 - Y / 100 + Y / 400 + D - DateDelta);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        return false;
    // The time is a fraction of a day, so noon is 0.5 and can be added to a date.
    Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime D;
    if (!TryEncodeDate(Year, Month, Day, D)) throw EConvertError("Invalid argument to date encode");
    return D;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime T;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, T)) throw EConvertError("Invalid argument to time encode");
    return T;
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    int64_t Days, MSecs;
    SplitDateTime(Date, Days, MSecs);
    int64_t T = Days + DateDelta;   // days since 1 January 0001, that day being 1
    // 3652059 is 31 December 9999. Dates outside years 1 to 9999 give three zeros instead of an
    // exception.
    if (T <= 0 || T > 3652059) { Year = Month = Day = 0; return; }
    // From here days count from 0, so the divisions below fall on period boundaries.
    --T;
    int64_t Y = 1;
    const int64_t D400 = 146097, D100 = 36524, D4 = 1461;
    Y += (T / D400) * 400; T %= D400;
    int64_t I = T / D100, Dd = T % D100;
    // The last century of a 400-year cycle has one extra day. On that day, 31 December 2000 for
    // example, the division gives 4, which would run into the next cycle.
    if (I == 4) { --I; Dd += D100; }
    Y += I * 100;
    Y += (Dd / D4) * 4; Dd %= D4;
    I = Dd / 365; Dd %= 365;
    // The same correction for day 366 of a leap year: 1460 / 365 is 4, but the day belongs to the
    // fourth year, index 3.
    if (I == 4) { --I; Dd += 365; }
    Y += I;
    int M = 1;
    // Dd is zero-based, so 31 is already 1 February.
    while (Dd >= DaysInMonth(static_cast<int>(Y), M)) { Dd -= DaysInMonth(static_cast<int>(Y), M); ++M; }
    Year = static_cast<uint16_t>(Y);
    Month = static_cast<uint16_t>(M);
    Day = static_cast<uint16_t>(Dd + 1);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    int64_t Days, MSecs;
    SplitDateTime(Time, Days, MSecs);
    // The day part is ignored, so a full date and time can be passed.
    Hour = static_cast<uint16_t>(MSecs / 3600000);
    Min = static_cast<uint16_t>(MSecs / 60000 % 60);
    Sec = static_cast<uint16_t>(MSecs / 1000 % 60);
    MSec = static_cast<uint16_t>(MSecs % 1000);
}

int DayOfWeek(TDateTime Date) {
    int64_t Days, MSecs;
    SplitDateTime(Date, Days, MSecs);
    int64_t T = Days + DateDelta;
    // Day 1, 1 January 0001, is a Monday and gives 2, so 1 is Sunday and 7 is Saturday. The second
    // modulo keeps the result in range for negative day counts.
    return static_cast<int>(((T % 7) + 7) % 7) + 1;
}

TDateTime IncDay(TDateTime Date, int NumberOfDays) { return Date + NumberOfDays; }

int32_t DateTimeToFileDate(TDateTime DateTime) {
    // A value that is no number, or one too large to be split into days, is
    // outside those years too.
    if (!std::isfinite(DateTime) || std::fabs(DateTime) > 1.0e7) return 0;
    uint16_t Y, Mo, D, H, Mi, S, Ms;
    DecodeDate(DateTime, Y, Mo, D);
    // The packed year has 7 bits counted from 1980, so 2107 is the last that fits. 0 stands for
    // "not representable".
    if (Y < 1980 || Y > 2107) return 0;
    DecodeTime(DateTime, H, Mi, S, Ms);
    // Packs the year above 4 bits of month and 5 of day, so 1 January 1980 at midnight is
    // 0x00210000. From 2044 on the top bit is set and the result is negative.
    uint32_t DatePart = ((Y - 1980u) << 9) | (static_cast<uint32_t>(Mo) << 5) | D;
    // Seconds are halved to fit 5 bits, so an odd second loses one on the way back.
    uint32_t TimePart = (static_cast<uint32_t>(H) << 11) | (static_cast<uint32_t>(Mi) << 5) | (S >> 1);
    return static_cast<int32_t>((DatePart << 16) | TimePart);
}

TDateTime FileDateToDateTime(int32_t FileDate) {
    // Unsigned, so shifting a negative value does not spread its sign bit into the year.
    uint32_t F = static_cast<uint32_t>(FileDate);
    uint32_t Hi = F >> 16, Lo = F & 0xFFFF;
    // Fields are not checked here; an impossible one, such as month 0 in a FileDate of 0, raises
    // EConvertError in EncodeDate or EncodeTime.
    return EncodeDate(static_cast<int>((Hi >> 9) + 1980), static_cast<int>((Hi >> 5) & 15), static_cast<int>(Hi & 31)) +
           EncodeTime(static_cast<int>(Lo >> 11), static_cast<int>((Lo >> 5) & 63), static_cast<int>((Lo & 31) << 1), 0);
}

namespace {

String Pad2(int V, int Width) {
    String S = std::to_string(V);
    if (static_cast<int>(S.size()) < Width) S.insert(0, Width - S.size(), '0');
    return S;
}

bool StartsWithText(const char* P, const char* Word) {
    // Word must be lower case, as only the text is folded. If the text ends first, its terminating
    // zero is a mismatch and stops the loop.
    for (; *Word; ++P, ++Word) {
        char A = *P;
        if (A >= 'A' && A <= 'Z') A = static_cast<char>(A + 32);
        if (A != *Word) return false;
    }
    return true;
}

// Expands one pattern into Out and calls itself for the tokens that stand for a global format.
// Depth stops that at 2, because a global format may itself contain such a token and would
// otherwise recurse forever.
void AppendDateTime(String& Out, const String& Fmt, TDateTime DT, int Depth) {
    uint16_t Y, Mo, D, H, Mi, S, Ms;
    DecodeDate(DT, Y, Mo, D);
    DecodeTime(DT, H, Mi, S, Ms);
    // Any am/pm marker in the pattern switches the hours to the 12-hour clock.
    bool Use12 = false;
    // Scanned in advance, because the hours usually come before the marker.
    for (size_t K = 0; K < Fmt.size(); ++K) {
        const char* P = Fmt.c_str() + K;
        if (StartsWithText(P, "am/pm") || StartsWithText(P, "a/p") || StartsWithText(P, "ampm")) Use12 = true;
    }
    char LastToken = ' ';
    size_t I = 0, N = Fmt.size();
    while (I < N) {
        char C = Fmt[I];
        char Tok = (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C;
        if (Tok >= 'A' && Tok <= 'Z') {
            // An m after the hours means minutes. Only letters update LastToken, so the colon in
            // h:mm does not break the link, and a later m is the month again.
            if (Tok == 'M' && LastToken == 'H') Tok = 'N';
            LastToken = Tok;
        }
        size_t Run = 1;
        // Counts repeats of exactly the same character, so a change of case starts a new token.
        auto CountRun = [&]() {
            Run = 1;
            while (I + Run < N && (Fmt[I + Run] == C)) ++Run;
        };
        switch (Tok) {
        case 'C':
            if (Depth < 2) {
                AppendDateTime(Out, ShortDateFormat, DT, Depth + 1);
                // At exactly midnight the time is left out and only the date appears.
                if (H || Mi || S || Ms) { Out += ' '; AppendDateTime(Out, LongTimeFormat, DT, Depth + 1); }
            }
            ++I;
            break;
        case 'D':
            CountRun();
            if (Run == 1) Out += std::to_string(D);
            else if (Run == 2) Out += Pad2(D, 2);
            else if (Run == 3) Out += ShortDayNames[DayOfWeek(DT) - 1];
            else if (Run == 4) Out += LongDayNames[DayOfWeek(DT) - 1];
            else if (Depth < 2) AppendDateTime(Out, Run == 5 ? ShortDateFormat : LongDateFormat, DT, Depth + 1);
            I += Run;
            break;
        case 'M':
            CountRun();
            if (Run == 1) Out += std::to_string(Mo);
            else if (Run == 2) Out += Pad2(Mo, 2);
            else if (Run == 3) Out += ShortMonthNames[Mo - 1];
            else Out += LongMonthNames[Mo - 1];
            I += Run;
            break;
        case 'Y':
            CountRun();
            // One or two y give the last two digits, three or more the full year.
            Out += Run <= 2 ? Pad2(Y % 100, 2) : Pad2(Y, 4);
            I += Run;
            break;
        case 'H': {
            CountRun();
            int Hour = H;
            // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            if (Use12) { Hour %= 12; if (Hour == 0) Hour = 12; }
            Out += Run == 1 ? std::to_string(Hour) : Pad2(Hour, 2);
            I += Run;
            break;
        }
        case 'N':
            CountRun();
            Out += Run == 1 ? std::to_string(Mi) : Pad2(Mi, 2);
            I += Run;
            break;
        case 'S':
            CountRun();
            Out += Run == 1 ? std::to_string(S) : Pad2(S, 2);
            I += Run;
            break;
        case 'Z':
            CountRun();
            // 7 milliseconds print as 7 for z or zz, and as 007 from zzz on.
            Out += Run < 3 ? std::to_string(Ms) : Pad2(Ms, 3);
            I += Run;
            break;
        case 'T':
            CountRun();
            if (Depth < 2) AppendDateTime(Out, Run == 1 ? ShortTimeFormat : LongTimeFormat, DT, Depth + 1);
            I += Run;
            break;
        case 'A': {
            const char* P = Fmt.c_str() + I;
            bool Pm = H >= 12;
            if (StartsWithText(P, "am/pm")) {
                // The case of the marker's first letter decides the case of the output.
                bool Upper = P[0] == 'A';
                Out += Pm ? (Upper ? "PM" : "pm") : (Upper ? "AM" : "am");
                I += 5;
            } else if (StartsWithText(P, "a/p")) {
                bool Upper = P[0] == 'A';
                Out += Pm ? (Upper ? 'P' : 'p') : (Upper ? 'A' : 'a');
                I += 3;
            } else if (StartsWithText(P, "ampm")) {
                Out += Pm ? TimePMString : TimeAMString;
                I += 4;
            } else {
                // An a that starts no marker is ordinary text.
                Out += C;
                ++I;
            }
            break;
        }
        case '/':
            Out += DateSeparator;
            ++I;
            break;
        case ':':
            Out += TimeSeparator;
            ++I;
            break;
        case '\'':
        case '"': {
            size_t E = Fmt.find(C, I + 1);
            // Without a closing quote, the rest of the pattern is literal text.
            if (E == String::npos) E = N;
            Out += Fmt.substr(I + 1, E - I - 1);
            I = E < N ? E + 1 : N;
            break;
        }
        default:
            Out += C;
            ++I;
        }
    }
}

}  // namespace

String FormatDateTime(const String& Fmt, TDateTime DateTime) {
    String Out;
    // An empty pattern means the general form "c".
    AppendDateTime(Out, Fmt.empty() ? String("c") : Fmt, DateTime, 0);
    return Out;
}

String DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }
// Five d's select ShortDateFormat, and the "tt" below selects LongTimeFormat.
String DateToStr(TDateTime Date) { return FormatDateTime("ddddd", Date); }
String TimeToStr(TDateTime Time) { return FormatDateTime("tt", Time); }
