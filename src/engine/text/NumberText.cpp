/*
 * Turns numbers into text and text into numbers, doing the delicate steps in big integers so that
 * no rounding error creeps in. For output, Decompose and BoundsOf find the range of decimals that
 * read back as the value, DigitGenerator produces its exact digits, and the Append functions lay
 * them out. For input, ReadReal picks the hexadecimal or decimal reader; both gather up to 64
 * leading bits and a sticky flag for the rest, and Assemble does the one rounding to the target
 * type. Whole numbers take a separate path through ReadWhole.
 */
#include "engine/text/NumberText.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/text/detail/BigNumber.hpp"

namespace qvr {
namespace {

// ---- binary layout ----

// A positive binary value mantissa * 2^exponent.
struct Dyadic {
    uint64_t mantissa = 0;
    int exponent = 0;
};

// Has no general definition, so the templates that use it compile for double and float only.
template <class T>
struct Layout;
template <>
struct Layout<double> {
    using Bits = uint64_t;
    static constexpr int kPrecision = 53;  // with the hidden bit
    static constexpr int kMinExponent = -1022, kMaxExponent = 1023;
};
template <>
struct Layout<float> {
    using Bits = uint32_t;
    static constexpr int kPrecision = 24;
    static constexpr int kMinExponent = -126, kMaxExponent = 127;
};

// Reads the value's bits. 1.0 has field 1023 and fraction 0, which gives 2^52 * 2^-52. The sign
// bit is masked away, so callers pass the magnitude.
template <class T>
Dyadic Decompose(T value, bool& gapBelowHalved) {
    using L = Layout<T>;
    typename L::Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr int kFraction = L::kPrecision - 1;
    const uint64_t fraction = bits & ((typename L::Bits(1) << kFraction) - 1);
    const int field = static_cast<int>((bits >> kFraction) & ((1u << (sizeof(T) * 8 - 1 - kFraction)) - 1));
    const int minExponent = L::kMinExponent - kFraction;
    // Not at field 1: below the smallest normal come the subnormals, with the same spacing.
    gapBelowHalved = field > 1 && fraction == 0;  // a power of two: the next value down is half as far
    if (field == 0) return {fraction, minExponent};
    return {fraction | uint64_t(1) << kFraction, minExponent + field - 1};
}

// Where the values that read back as `value` begin and end, and whether each end itself reads back.
struct Bounds {
    Dyadic value, low, high;
    bool lowInclusive = false, highInclusive = false;
};

Bounds BoundsOf(double value) {
    bool halved = false;
    const Dyadic v = Decompose(value, halved);
    const bool even = (v.mantissa & 1) == 0;  // ties go to the even neighbour
    // The ends are the midpoints to the neighbours, exact in one or two extra bits. For 1.0 they
    // are 1 - 2^-54 and 1 + 2^-53: the gap below is half as wide.
    Bounds b{v,
             halved ? Dyadic{4 * v.mantissa - 1, v.exponent - 2} : Dyadic{2 * v.mantissa - 1, v.exponent - 1},
             Dyadic{2 * v.mantissa + 1, v.exponent - 1}, even, even};
    return b;
}

// A float's text is read as a double and then narrowed (that is how it has always been checked), so the
// bounds are those of the first and last double that narrow to the float.
Bounds BoundsOf(float value) {
    bool halved = false;
    const Dyadic v = Decompose(value, halved);
    const bool even = (v.mantissa & 1) == 0;
    double high = std::ldexp(static_cast<double>(2 * v.mantissa + 1), v.exponent - 1);
    double low = halved ? std::ldexp(static_cast<double>(4 * v.mantissa - 1), v.exponent - 2)
                        : std::ldexp(static_cast<double>(2 * v.mantissa - 1), v.exponent - 1);
    // At an odd mantissa a midpoint narrows to the even neighbour instead, so the first and last
    // doubles that still belong lie one step inside.
    if (!even) {
        high = std::nextafter(high, 0.0);
        low = std::nextafter(low, std::numeric_limits<double>::infinity());
    }
    // Text is rounded to a double first, so the range reaches on to where the text stops reading
    // as those two doubles.
    const Bounds above = BoundsOf(high), below = BoundsOf(low);
    return {v, below.low, above.high, below.lowInclusive, above.highInclusive};
}

// ---- binary to decimal ----

// Decimal digits: value = 0.d1 d2 ... * 10^(exponent + 1), i.e. `exponent` is that of the first digit.
struct Decimal {
    static constexpr int kMaxDigits = 40;
    char digits[kMaxDigits];
    int count = 0;
    int exponent = 0;
};

// The exact decimal digits of a value, one at a time, with what rounding after each would give.
class DigitGenerator {
public:
    // Sets up r_ / s_ as the value divided by 10^exponent_, with low_ and high_ as distances to
    // the bounds over the same s_. It ends with s_ <= r_ < 10 * s_, so the first digit is never 0.
    // The value must be positive, or the last loop would not end.
    explicit DigitGenerator(const Bounds& b)
        : lowInclusive_(b.lowInclusive), highInclusive_(b.highInclusive) {
        // The smallest exponent of the three, so each shift is zero or more and the numbers stay
        // whole.
        const int common = std::min({b.value.exponent, b.low.exponent, b.high.exponent});
        auto scaled = [common](const Dyadic& d) {
            BigNumber n(d.mantissa);
            n.ShiftLeft(d.exponent - common);
            return n;
        };
        r_ = scaled(b.value);
        low_ = r_;
        low_.Subtract(scaled(b.low));
        high_ = scaled(b.high);
        high_.Subtract(r_);
        s_ = BigNumber(1);
        if (common >= 0) {
            ForEachScaled([common](BigNumber& n) { n.ShiftLeft(common); });
        } else {
            s_.ShiftLeft(-common);
        }
        // floor(log10(2^e)) for |e| < 1100, give or take one: corrected below.
        int bitLength = 0;
        for (uint64_t m = b.value.mantissa; m; m >>= 1) ++bitLength;
        // 1233 / 4096 is close to log10(2). For 1000, bit 9 is the highest, so the guess is 9 *
        // 1233 >> 12 = 2 and the loop below raises it to 3.
        exponent_ = ((bitLength - 1 + b.value.exponent) * 1233) >> 12;
        if (exponent_ >= 0) {
            s_.MultiplyPow10(exponent_);
        } else {
            ForEachScaled([e = exponent_](BigNumber& n) { n.MultiplyPow10(-e); });
        }
        for (;;) {
            BigNumber tenS = s_;
            tenS.MultiplyAdd(10);
            if (Compare(r_, tenS) < 0) break;
            s_ = tenS;
            ++exponent_;
        }
        while (Compare(r_, s_) < 0) {
            ForEachScaled([](BigNumber& n) { n.MultiplyAdd(10); });
            --exponent_;
        }
    }

    int Count() const { return digits_.count; }
    int Exponent() const { return exponent_; }

    void Next() {
        if (digits_.count == Decimal::kMaxDigits) return;
        // Margins are scaled with the remainder, so ReadsBack compares in units of the current
        // digit. After the first digit r_ < s_, so ten times it gives a digit from 0 to 9.
        if (digits_.count > 0) ForEachScaled([](BigNumber& n) { n.MultiplyAdd(10); });
        char digit = '0';
        while (Compare(r_, s_) >= 0) {
            r_.Subtract(s_);
            ++digit;
        }
        digits_.digits[digits_.count++] = digit;
    }

    // Whether the nearest decimal with the digits so far is the one above them (ties to an even digit).
    bool RoundsUp() const {
        // Needs at least one digit. With one digit taken, 2.5 leaves a tie at 2, which is even and
        // stays; 3.5 goes up to 4.
        BigNumber twice = r_;
        twice.ShiftLeft(1);
        const int c = Compare(twice, s_);
        return c > 0 || (c == 0 && (digits_.digits[digits_.count - 1] - '0') % 2 == 1);
    }

    // Whether that decimal reads back as the value.
    bool ReadsBack(bool up) const {
        // Cut off, the decimal lies r_ / s_ of a digit below the value, which must stay within the
        // low margin.
        if (!up) {
            const int c = Compare(r_, low_);
            return lowInclusive_ ? c <= 0 : c < 0;
        }
        BigNumber reach = r_;
        reach.Add(high_);
        const int c = Compare(s_, reach);
        return highInclusive_ ? c <= 0 : c < 0;
    }

    // The digits so far, rounded up or not, without trailing zeros.
    Decimal Rounded(bool up) const {
        Decimal d = digits_;
        d.exponent = exponent_;
        if (up) {
            int i = d.count - 1;
            while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
            if (i >= 0) {
                ++d.digits[i];
            } else {
                // All nines: 999 became 000, so it is written as 1 with the exponent one higher,
                // and the zeros are trimmed below.
                d.digits[0] = '1';
                ++d.exponent;
            }
        }
        while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
        return d;
    }

private:
    template <class F>
    void ForEachScaled(F f) {
        f(r_);
        f(low_);
        f(high_);
    }

    BigNumber r_, s_, low_, high_;  // value / 10^(exponent - digits) = digits + r/s; margins to the bounds
    bool lowInclusive_, highInclusive_;
    Decimal digits_;
    int exponent_ = 0;
};

void AppendPlain(std::string& out, const Decimal& d) {
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out.append(d.digits, static_cast<size_t>(d.count));
        return;
    }
    // The count of digits before the point: 12 with exponent 3 is padded to 1200, 125 with
    // exponent 1 is split into 12.5.
    const int whole = d.exponent + 1;
    out.append(d.digits, static_cast<size_t>(std::min(whole, d.count)));
    if (d.count <= whole) {
        out.append(static_cast<size_t>(whole - d.count), '0');
    } else {
        out.push_back('.');
        out.append(d.digits + whole, static_cast<size_t>(d.count - whole));
    }
}

// "%.{precision}g" of digits already rounded to at most `precision`.
void AppendGeneral(std::string& out, const Decimal& d, int precision) {
    // With precision 6, 100000 stays plain and 1000000 becomes 1e+06, the exponent having at least
    // two digits as in printf.
    if (d.exponent >= -4 && d.exponent < precision) return AppendPlain(out, d);
    out.push_back(d.digits[0]);
    if (d.count > 1) {
        out.push_back('.');
        out.append(d.digits + 1, static_cast<size_t>(d.count - 1));
    }
    out.push_back('e');
    out.push_back(d.exponent < 0 ? '-' : '+');
    const int e = std::abs(d.exponent);
    if (e < 10) out.push_back('0');
    AppendInt(out, e);
}

template <class T>
std::string Shortest(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";
    std::string out = value < 0 ? "-" : "";
    DigitGenerator g(BoundsOf(std::fabs(value)));
    // Nine digits tell all floats apart and seventeen all doubles, so the loop may stop there.
    constexpr int kEnough = std::is_same_v<T, float> ? 9 : 17;
    bool up = false;
    do {
        g.Next();
        up = g.RoundsUp();
    } while (!g.ReadsBack(up) && g.Count() < kEnough);
    const int precision = g.Count();
    const double magnitude = std::fabs(static_cast<double>(value));
    // Within this range 1234567936 as a float prints all ten digits, although fewer would read
    // back.
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        // Plain decimals to the last digit needed, but never fewer than the whole part.
        while (g.Count() < std::max(precision, g.Exponent() + 1)) g.Next();
        // Extra digits change the rounding, so it is worked out and checked again; if it misses,
        // one more digit is taken.
        up = g.RoundsUp();
        if (!g.ReadsBack(up)) {
            g.Next();
            up = g.RoundsUp();
        }
        AppendPlain(out, g.Rounded(up));
    } else {
        AppendGeneral(out, g.Rounded(up), precision);
    }
    return out;
}

// ---- decimal to binary ----

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Gives NUL past the end, so scans stop there without a check of their own.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

bool StartsWithWord(std::string_view s, size_t at, std::string_view lowerWord) {
    // at must not pass the end, or the subtraction wraps. The | 0x20 below folds capitals, which
    // works as the words hold letters only.
    if (s.size() - at < lowerWord.size()) return false;
    for (size_t i = 0; i < lowerWord.size(); ++i)
        if ((s[at + i] | 0x20) != lowerWord[i]) return false;
    return true;
}

// Decimal digits of an exponent, saturating far beyond any that matters. Returns the end.
size_t ReadExponent(std::string_view s, size_t at, long long& exponent) {
    bool negative = false;
    size_t i = at;
    if (At(s, i) == '+' || At(s, i) == '-') negative = s[i++] == '-';
    if (!IsDecimalDigit(At(s, i))) return at - 1;  // "1e" or "0x1p+": the letter is not part of the number
    long long e = 0;
    for (; IsDecimalDigit(At(s, i)); ++i) e = std::min(e * 10 + (s[i] - '0'), 1000000000LL);
    exponent = negative ? -e : e;
    return i;
}

// top * 2^exponent, plus something below top's last bit when `sticky`; bit 63 of top set.
template <class T>
NumberRead<T> Assemble(uint64_t top, long long exponent, bool sticky, bool negative) {
    using L = Layout<T>;
    NumberRead<T> r;
    const long long e = exponent + 63;
    bool inexact = false;
    auto roundAt = [&](long long drop) -> uint64_t {
        // With more than 64 bits dropped the value is under half a unit, so it rounds to 0.
        if (drop > 64) {
            inexact = true;
            return 0;
        }
        const uint64_t kept = drop == 64 ? 0 : top >> drop;
        const uint64_t rest = drop == 64 ? top : top & ((uint64_t(1) << drop) - 1);
        const uint64_t half = uint64_t(1) << (drop - 1);
        inexact = rest != 0 || sticky;
        // Half rounds to even, unless sticky says that the true value lies just above it.
        return kept + (rest > half || (rest == half && (sticky || (kept & 1))));
    };
    constexpr int kDrop = 64 - L::kPrecision;
    // Below the normal range after rounding as if the exponent had no limit: where strto* reports an
    // inexact result as out of range.
    const bool tiny = e + static_cast<long long>(roundAt(kDrop) >> L::kPrecision) < L::kMinExponent;
    typename L::Bits bits = 0;
    if (e > L::kMaxExponent) {
        r.outOfRange = true;
        r.value = std::numeric_limits<T>::infinity();
        if (negative) r.value = -r.value;
        return r;
    }
    if (e >= L::kMinExponent) {
        uint64_t kept = roundAt(kDrop);
        long long field = e - L::kMinExponent + 1;
        // Rounding up all ones carries to 2^kPrecision, which is halved with the exponent raised
        // by one.
        if (kept >> L::kPrecision) {
            kept >>= 1;
            ++field;
        }
        if (field + L::kMinExponent - 1 > L::kMaxExponent) {
            r.outOfRange = true;
            r.value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return r;
        }
        bits = static_cast<typename L::Bits>(static_cast<uint64_t>(field) << (L::kPrecision - 1) |
                                             (kept & ((uint64_t(1) << (L::kPrecision - 1)) - 1)));
    } else {
        // Subnormal; a carry into the hidden bit lands on the smallest normal by itself.
        bits = static_cast<typename L::Bits>(roundAt(kDrop + (L::kMinExponent - e)));
    }
    // inexact comes from the last roundAt, the one that made the bits: 0x1p-1074 is tiny but
    // exact, hence in range.
    r.outOfRange = tiny && inexact;
    std::memcpy(&r.value, &bits, sizeof bits);
    if (negative) r.value = -r.value;
    return r;
}

template <class T>
NumberRead<T> Signed(T magnitude, bool negative) {
    NumberRead<T> r;
    r.value = negative ? -magnitude : magnitude;
    return r;
}

template <class T>
NumberRead<T> ReadHex(std::string_view s, size_t i, bool negative) {
    uint64_t top = 0;
    long long exponent = 0;
    bool sticky = false;
    auto digit = [&](int v, bool fraction) {
        // Room for one more digit means the top four bits are free. Later digits only set sticky,
        // and those before the point still scale by 16. 0x1.8p1 gives 24 * 2^-3 = 3.
        if (top >> 60 == 0) {
            top = top << 4 | static_cast<uint64_t>(v);
            if (fraction) exponent -= 4;
        } else {
            sticky |= v != 0;
            if (!fraction) exponent += 4;
        }
    };
    for (; HexDigitValue(At(s, i)) >= 0; ++i) digit(HexDigitValue(s[i]), false);
    if (At(s, i) == '.')
        for (++i; HexDigitValue(At(s, i)) >= 0; ++i) digit(HexDigitValue(s[i]), true);
    if (At(s, i) == 'p' || At(s, i) == 'P') {
        long long binary = 0;
        i = ReadExponent(s, i + 1, binary);
        exponent += binary;
    }
    NumberRead<T> r = Signed(T(0), negative);
    // Zero has no leading bit, so the loop below would never end.
    if (top != 0) {
        int shift = 0;
        while (!(top >> 63)) {
            top <<= 1;
            ++shift;
        }
        r = Assemble<T>(top, exponent - shift, sticky, negative);
    }
    r.used = i;
    return r;
}

// Enough digits to settle any rounding; the rest only matter as "something nonzero follows".
constexpr int kMaxDecimalDigits = 800;

template <class T>
NumberRead<T> ReadDecimal(std::string_view s, size_t i, bool negative) {
    char digits[kMaxDecimalDigits + 1];
    int count = 0;
    long long exponent = 0;  // value = digits * 10^exponent
    bool sticky = false, any = false;
    auto digit = [&](char c, bool fraction) {
        any = true;
        // Leading zeros take no room: 0.05 is stored as the digit 5 with exponent -2.
        if (count == 0 && c == '0') {
            if (fraction) --exponent;
        } else if (count < kMaxDecimalDigits) {
            digits[count++] = c;
            if (fraction) --exponent;
        } else {
            sticky |= c != '0';
            if (!fraction) ++exponent;
        }
    };
    for (; IsDecimalDigit(At(s, i)); ++i) digit(s[i], false);
    if (At(s, i) == '.')
        for (++i; IsDecimalDigit(At(s, i)); ++i) digit(s[i], true);
    if (!any) return {};
    if (At(s, i) == 'e' || At(s, i) == 'E') {
        long long decimal = 0;
        i = ReadExponent(s, i + 1, decimal);
        exponent += decimal;
    }
    NumberRead<T> r = Signed(T(0), negative);
    r.used = i;
    if (count == 0) return r;
    if (sticky) {
        // A nonzero tail becomes a single 1, which is enough to put the value above an exact tie.
        digits[count++] = '1';
        --exponent;
    }
    const long long magnitude = count + exponent;  // 10^(magnitude - 1) <= value < 10^magnitude
    // Both limits lie outside what a double can hold; stopping here also keeps huge exponents away
    // from the big-number work. Above gives infinity, below zero, both out of range.
    if (magnitude > 310) {
        r = Assemble<T>(uint64_t(1) << 63, 2000, false, negative);
    } else if (magnitude < -326) {
        r.outOfRange = true;
    } else {
        BigNumber n;
        // Nine digits at a time fit in 32 bits, scale included: 12345678901 is built as 123456789
        // * 100 + 1.
        for (int at = 0; at < count; at += 9) {
            const int group = std::min(9, count - at);
            uint32_t value = 0, scale = 1;
            for (int k = 0; k < group; ++k, scale *= 10)
                value = value * 10 + static_cast<uint32_t>(digits[at + k] - '0');
            n.MultiplyAdd(scale, value);
        }
        uint64_t top = 0;
        long long binary = 0;
        bool lower = false;
        if (exponent >= 0) {
            n.MultiplyPow10(static_cast<int>(exponent));
            top = n.Top64(lower);
            binary = n.BitLength() - 64;
        } else {
            // value = n / 5^-exponent * 2^exponent: 64 bits of the quotient by long division.
            BigNumber d(1);
            d.MultiplyPow5(static_cast<int>(-exponent));
            // Sizes n against d so that the quotient lies between 2^62 and 2^64; the check below
            // doubles n when it is under 2^63. For 0.5, n = 5 and d = 5, so shift is 63, binary is
            // -64 and top becomes 2^63.
            const int shift = d.BitLength() - n.BitLength() + 63;
            if (shift >= 0) {
                n.ShiftLeft(shift);
            } else {
                d.ShiftLeft(-shift);
            }
            binary = exponent - shift;
            d.ShiftLeft(63);
            if (Compare(n, d) < 0) {
                n.ShiftLeft(1);
                --binary;
            }
            // d starts at 2^63 times the divisor and halves each round, so each subtraction sets
            // one bit; bit 63 comes out set, as Assemble needs.
            for (int bit = 63; bit >= 0; --bit) {
                if (Compare(n, d) >= 0) {
                    n.Subtract(d);
                    top |= uint64_t(1) << bit;
                }
                d.ShiftRight1();
            }
            lower = !n.IsZero();
        }
        r = Assemble<T>(top, binary, lower, negative);
    }
    r.used = i;
    return r;
}

template <class T>
NumberRead<T> ReadReal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (At(s, i) == '+' || At(s, i) == '-') negative = s[i++] == '-';
    if (StartsWithWord(s, i, "inf")) {
        NumberRead<T> r = Signed(std::numeric_limits<T>::infinity(), negative);
        r.used = i + (StartsWithWord(s, i, "infinity") ? 8 : 3);
        return r;
    }
    if (StartsWithWord(s, i, "nan")) {
        NumberRead<T> r = Signed(std::numeric_limits<T>::quiet_NaN(), negative);
        r.used = i + 3;
        // The part in brackets is taken only when it is closed; otherwise the number ends after
        // "nan".
        if (At(s, r.used) == '(') {
            size_t k = r.used + 1;
            while (std::isalnum(static_cast<unsigned char>(At(s, k))) || At(s, k) == '_') ++k;
            if (At(s, k) == ')') r.used = k + 1;
        }
        return r;
    }
    // Without a hex digit after it, "0x" is read as the decimal 0, ending before the x.
    if (At(s, i) == '0' && (At(s, i + 1) | 0x20) == 'x' &&
        (HexDigitValue(At(s, i + 2)) >= 0 || (At(s, i + 2) == '.' && HexDigitValue(At(s, i + 3)) >= 0)))
        return ReadHex<T>(s, i + 2, negative);
    return ReadDecimal<T>(s, i, negative);
}

// Leading white space, a sign and the magnitude of the digits (saturated at ULLONG_MAX).
struct WholeDigits {
    size_t used = 0;
    bool negative = false, overflow = false;
    unsigned long long magnitude = 0;
};

WholeDigits ReadWhole(std::string_view s) {
    WholeDigits w;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (At(s, i) == '+' || At(s, i) == '-') w.negative = s[i++] == '-';
    const size_t first = i;
    for (; IsDecimalDigit(At(s, i)); ++i) {
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tested before multiplying, as the product would wrap. Scanning goes on, so used still
        // covers all the digits.
        if (w.magnitude > (ULLONG_MAX - d) / 10) w.overflow = true;
        if (!w.overflow) w.magnitude = w.magnitude * 10 + d;
    }
    // A sign without digits leaves used at 0, as if nothing were there.
    if (i > first) w.used = i;
    return w;
}

}  // namespace

NumberRead<double> ReadDouble(std::string_view text) { return ReadReal<double>(text); }
NumberRead<float> ReadFloat(std::string_view text) { return ReadReal<float>(text); }

NumberRead<long long> ReadInt(std::string_view text) {
    const WholeDigits w = ReadWhole(text);
    NumberRead<long long> r;
    r.used = w.used;
    const unsigned long long limit = w.negative ? 1ull << 63 : (1ull << 63) - 1;
    if (w.overflow || w.magnitude > limit) {
        r.outOfRange = true;
        r.value = w.negative ? LLONG_MIN : LLONG_MAX;
    } else {
        // Negated while unsigned, because 2^63 has no positive signed form.
        r.value = static_cast<long long>(w.negative ? 0 - w.magnitude : w.magnitude);
    }
    return r;
}

NumberRead<unsigned long long> ReadUnsigned(std::string_view text, unsigned long long max) {
    const WholeDigits w = ReadWhole(text);
    NumberRead<unsigned long long> r;
    r.used = w.used;
    if (w.overflow || w.magnitude > max) {
        r.outOfRange = true;
        r.value = max;
    } else {
        // A negative number wraps modulo max + 1 when max is all ones: -1 with max 255 gives 255.
        r.value = w.negative ? (0 - w.magnitude) & max : w.magnitude;
    }
    return r;
}

std::string FormatDouble(double value) { return Shortest(value); }
std::string FormatFloat(float value) { return Shortest(value); }

std::string GeneralText(double value, int digits) {
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return negative ? "-nan" : "nan";
    if (std::isinf(value)) return negative ? "-inf" : "inf";
    if (value == 0) return negative ? "-0" : "0";
    std::string out = negative ? "-" : "";
    // One digit at least, since RoundsUp looks at the last one, and no more than Next can deliver,
    // or the loop would not end.
    const int precision = std::clamp(digits, 1, Decimal::kMaxDigits);
    DigitGenerator g(BoundsOf(std::fabs(value)));
    while (g.Count() < precision) g.Next();
    AppendGeneral(out, g.Rounded(g.RoundsUp()), precision);
    return out;
}

IntText::IntText(long long value) {
    size_ = static_cast<size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_);
}

void AppendInt(std::string& out, long long value) { out += IntText(value).View(); }

void AppendUnsigned(std::string& out, unsigned long long value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendHex(std::string& out, unsigned long long value, int minDigits) {
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    const int length = static_cast<int>(end - text);
    // Pads but never cuts: 0x1f with four digits is 001f, with one digit 1f.
    if (length < minDigits) out.append(static_cast<size_t>(minDigits - length), '0');
    out.append(text, end);
}

}  // namespace qvr
