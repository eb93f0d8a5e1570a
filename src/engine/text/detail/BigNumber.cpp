/*
 * Does exact whole-number arithmetic in place on an array of 32-bit words, least significant
 * first. Products and sums run in 64 bits and hand their upper half to the next word as carry.
 * Operations that can leave zero words at the top trim them, because BitLength and Compare trust
 * size_ to point just past a nonzero word.
 */
#include "engine/text/detail/BigNumber.hpp"

#include <algorithm>

namespace qvr {

// The callers size their numbers below kWords; a carry past the top is dropped rather than written out
// of bounds.

BigNumber::BigNumber(uint64_t value) {
    words_[0] = static_cast<uint32_t>(value);
    words_[1] = static_cast<uint32_t>(value >> 32);
    size_ = words_[1] ? 2 : words_[0] ? 1 : 0;
}

int BigNumber::BitLength() const {
    if (size_ == 0) return 0;
    int bits = 32 * (size_ - 1);
    for (uint32_t top = words_[size_ - 1]; top; top >>= 1) ++bits;
    return bits;
}

// Collects bits from the top down. The first 64 form the result; below them one set bit is enough
// to settle lowerBitsSet, so the scan stops there. A short number is moved up at the end: 5
// (binary 101) gives 0xA000000000000000.
uint64_t BigNumber::Top64(bool& lowerBitsSet) const {
    const int length = BitLength();
    uint64_t top = 0;
    lowerBitsSet = false;
    for (int bit = length - 1, taken = 0; bit >= 0; --bit, ++taken) {
        const bool set = (words_[bit / 32] >> (bit % 32)) & 1u;
        if (taken < 64) {
            top = top << 1 | static_cast<uint64_t>(set);
        } else if (set) {
            lowerBitsSet = true;
            break;
        }
    }
    return length >= 64 ? top : top << (64 - length);
}

void BigNumber::MultiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (int i = 0; i < size_; ++i) {
        // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64. On a zero number the loop is
        // skipped and the addend becomes the first word.
        const uint64_t v = static_cast<uint64_t>(words_[i]) * factor + carry;
        words_[i] = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
    if (carry && size_ < kWords) words_[size_++] = static_cast<uint32_t>(carry);
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
}

void BigNumber::MultiplyPow10(int power) {
    // 10^9 is the largest power of ten that fits the 32-bit factor, so 10^12 takes two passes:
    // 10^9, then 10^3.
    for (; power >= 9; power -= 9) MultiplyAdd(1000000000u);
    static constexpr uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (power > 0) MultiplyAdd(kSmall[power]);
}

void BigNumber::MultiplyPow5(int power) {
    for (; power >= 13; power -= 13) MultiplyAdd(1220703125u);  // 5^13
    uint32_t rest = 1;
    while (power-- > 0) rest *= 5;
    if (rest > 1) MultiplyAdd(rest);
}

void BigNumber::ShiftLeft(int bits) {
    if (size_ == 0 || bits <= 0) return;
    const int wordShift = bits / 32, bitShift = bits % 32;
    const int newSize = std::min(kWords, size_ + wordShift + 1);
    // Runs from the top down because each word is built from words at or below its own index;
    // going up would overwrite them first. Shifting 0x80000001 by 40 gives the words 0, 0x100,
    // 0x80.
    for (int i = newSize - 1; i >= 0; --i) {
        const int from = i - wordShift;
        uint32_t v = from >= 0 && from < size_ ? words_[from] << bitShift : 0;
        // The bitShift test avoids a shift by 32, which is undefined for a 32-bit word.
        if (bitShift && from - 1 >= 0 && from - 1 < size_) v |= words_[from - 1] >> (32 - bitShift);
        words_[i] = v;
    }
    size_ = newSize;
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
}

void BigNumber::ShiftRight1() {
    for (int i = 0; i < size_; ++i) {
        words_[i] >>= 1;
        // Going up, the next word is still unshifted, so its lowest bit can be taken as this
        // word's top bit.
        if (i + 1 < size_) words_[i] |= words_[i + 1] << 31;
    }
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
}

void BigNumber::Subtract(const BigNumber& other) {
    int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
        int64_t v = static_cast<int64_t>(words_[i]) - (i < other.size_ ? other.words_[i] : 0) - borrow;
        borrow = v < 0;
        // A negative difference takes 2^32 from the next word: {0, 1} minus {1} gives 0xFFFFFFFF,
        // then 1 - 0 - 1 = 0, which is trimmed.
        words_[i] = static_cast<uint32_t>(v + (borrow << 32));
    }
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
}

void BigNumber::Add(const BigNumber& other) {
    const int n = std::max(size_, other.size_);
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t v = static_cast<uint64_t>(i < size_ ? words_[i] : 0) +
                           (i < other.size_ ? other.words_[i] : 0) + carry;
        words_[i] = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
    size_ = n;
    // Two words plus a carry stay below 2^33, so a carry left over is exactly 1.
    if (carry && size_ < kWords) words_[size_++] = 1;
}

int Compare(const BigNumber& a, const BigNumber& b) {
    // With no zero words on top, the longer number is the larger.
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
        if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    return 0;
}

}  // namespace qvr
