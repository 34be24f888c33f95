// TSet<E>: a set of the values of an enumeration, kept as bits (value n is
// bit n, as the stored form keeps it). Up to 64 values.
#pragma once
#include <cstdint>
#include <initializer_list>

// Holds a set in one 64-bit integer, so union, difference, intersection and subset tests are
// single bitwise steps on FBits. Bit turns a value into its mask; Include and Exclude change the
// set in place and return it for chaining, while the binary operators build a new set through
// FromBits.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> Values) {
        for (E V : Values) FBits |= Bit(V);
    }
    static constexpr TSet FromBits(uint64_t Bits) {
        TSet S;
        S.FBits = Bits;
        return S;
    }
    constexpr uint64_t Bits() const { return FBits; }

    constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    TSet& Include(E V) { FBits |= Bit(V); return *this; }
    TSet& Exclude(E V) { FBits &= ~Bit(V); return *this; }

    constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }   // union
    constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }  // difference
    constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }   // intersection
    constexpr TSet operator+(E V) const { return FromBits(FBits | Bit(V)); }
    constexpr TSet operator-(E V) const { return FromBits(FBits & ~Bit(V)); }
    TSet& operator+=(TSet O) { FBits |= O.FBits; return *this; }
    TSet& operator-=(TSet O) { FBits &= ~O.FBits; return *this; }
    TSet& operator*=(TSet O) { FBits &= O.FBits; return *this; }
    TSet& operator+=(E V) { return Include(V); }
    TSet& operator-=(E V) { return Exclude(V); }
    constexpr bool operator==(const TSet& O) const = default;
    // {1} <= {1, 3} tests 2 & ~10, which is 0, so it holds. Equal sets pass too.
    constexpr bool operator<=(TSet O) const { return (FBits & ~O.FBits) == 0; }  // subset
    constexpr bool operator>=(TSet O) const { return O <= *this; }

private:
    // V must lie in 0 to 63, since a wider shift is undefined. The 64-bit 1 is what lets values
    // above 31 work.
    static constexpr uint64_t Bit(E V) { return uint64_t(1) << static_cast<unsigned>(V); }
    uint64_t FBits = 0;
};
