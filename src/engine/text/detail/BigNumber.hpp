// A fixed-size unsigned big integer: just what exact decimal <-> binary conversion needs, on the stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr {

class BigNumber {
public:
    // 2,944 bits: 800 decimal digits over 5^1130 plus 64 bits of quotient, the widest the reader makes.
    static constexpr int kWords = 92;

    BigNumber() = default;
    explicit BigNumber(uint64_t value);

    bool IsZero() const { return size_ == 0; }
    int BitLength() const;
    // The 64 bits below the top bit's position `BitLength() - 1`, shifted so bit 63 is the top bit, and
    // whether any lower bit is set.
    uint64_t Top64(bool& lowerBitsSet) const;

    void MultiplyAdd(uint32_t factor, uint32_t addend = 0);
    void MultiplyPow10(int power);
    void MultiplyPow5(int power);
    void ShiftLeft(int bits);
    void ShiftRight1();
    // Requires *this >= other.
    void Subtract(const BigNumber& other);
    void Add(const BigNumber& other);

    friend int Compare(const BigNumber& a, const BigNumber& b);

private:
    uint32_t words_[kWords] = {};  // least significant first
    int size_ = 0;                 // words in use; the top one is nonzero
};

}  // namespace qvr
