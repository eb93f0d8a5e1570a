// The number readers and writers against the C library they replace (the native build still has it):
// the same text for every value, the same value, end and range report for every text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/text/NumberText.hpp"
#include "support/LibcNumberText.hpp"

namespace qvr::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The other loops take fractions of this count: the tie test runs kRandomValues / 20 rounds, 250
// here and 2000 in a build without these sanitizers, which slow every step.
constexpr int kRandomValues = 5000;
#else
constexpr int kRandomValues = 40000;
#endif

// Makes a floating-point value out of random bits, so the draws spread over all exponents and also
// give subnormals, infinities and NaNs, which drawing from a numeric range would seldom or never
// do.
template <class T>
T FromBits(uint64_t bits) {
    T value;
    if constexpr (sizeof(T) == 4) {
        // Narrowing by value takes the low 32 bits whatever the byte order; copying four bytes
        // straight out of bits would take the high half on a big-endian machine.
        const auto narrow = static_cast<uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof value);
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    return value;
}

// Values where the digits are hard to get right: both ends of the range, subnormals, powers of two and
// ten and their neighbours, ties, the switch between plain decimals and exponents.
template <class T>
std::vector<T> HardValues() {
    using L = std::numeric_limits<T>;
    // -T(0) gives a negative zero, whereas -0 would be the integer 0 and lose its sign.
    std::vector<T> v = {0,
                        -T(0),
                        L::min(),
                        L::denorm_min(),
                        L::max(),
                        L::lowest(),
                        L::epsilon(),
                        L::infinity(),
                        -L::infinity(),
                        L::quiet_NaN(),
                        T(0.1),
                        T(0.2),
                        T(0.3),
                        T(2.5),
                        T(0.125),
                        T(1.5),
                        T(12.5),
                        T(30.5),
                        T(45),
                        T(1e-5),
                        T(9.9999e-6),
                        T(1e15),
                        T(9.99999e14),
                        T(30000001024.0),
                        T(123456.789),
                        T(1) / 3,
                        T(2) / 3};
    // Powers of two from the smallest subnormal up, seven exponents apart: -1074 to 1019 for
    // double and -149 to 124 for float, so ldexp does not overflow.
    for (int e = L::min_exponent - L::digits; e <= L::max_exponent; e += 7) v.push_back(std::ldexp(T(1), e));
    // Starting 8 below min_exponent10 takes in powers of ten among the subnormals, from 1e-315 for
    // double and 1e-45 for float.
    for (int k = L::min_exponent10 - 8; k <= L::max_exponent10; ++k) {
        const T ten = static_cast<T>(std::pow(10.0L, k));
        T below = ten, above = ten;
        v.push_back(ten);
        // Three neighbours on each side, where a digit too few would already read back as another
        // value. Near the bottom of float's range below reaches 0 and stays there.
        for (int step = 0; step < 3; ++step) {
            below = std::nextafter(below, T(0));
            above = std::nextafter(above, L::infinity());
            v.push_back(below);
            v.push_back(above);
        }
    }
    // Tripling from the smallest subnormal fills more and more of the low bits: 1, 3, 9 and so on
    // times denorm_min, 15 values for float, ending before the first normal value.
    for (T sub = L::denorm_min(); sub < L::min(); sub *= 3) v.push_back(sub);
    // The size is fixed before the loop because each push_back makes v longer; testing against
    // v.size() would never end. Indexing also keeps working when the vector moves its storage.
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

// Compares one formatter with the C library on three groups of values: the hard ones, random bit
// patterns and short decimals such as 1234567 / 10^3 = 1234.567. maxPrecision goes to LibcShortest
// only; ours takes the value alone.
template <class T>
void ExpectShortestMatchesLibc(int maxPrecision) {
    // The branch not taken is discarded for each T. With a plain if, assigning FormatDouble to a
    // pointer that takes a float would not compile.
    std::string (*format)(T) = nullptr;
    if constexpr (sizeof(T) == 4)
        format = FormatFloat;
    else
        format = FormatDouble;
    int failures = 0;
    auto check = [&](T value) {
        const std::string want = LibcShortest(value, maxPrecision), got = format(value);
        // ++failures runs only on a mismatch, and it counts on past the ten that are printed, so
        // the check at the end gives the full number.
        if (want != got && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << ": libc gives \"" << want << "\", ours \"" << got
                          << "\"";
    };
    for (T value : HardValues<T>()) check(value);
    std::mt19937_64 random(16);
    for (int i = 0; i < kRandomValues; ++i) check(FromBits<T>(random()));
    // Short decimals, the values a game writes most.
    for (int i = 0; i < kRandomValues / 4; ++i)
        check(static_cast<T>(static_cast<double>(random() % 2000001) / std::pow(10.0, random() % 9)));
    EXPECT_EQ(failures, 0);
}

// Nine significant digits tell any two floats apart and seventeen any two doubles, so no shortest
// text of a finite value needs more.
TEST(NumberText, ShortestFloatTextIsLibcsEveryTime) { ExpectShortestMatchesLibc<float>(9); }
TEST(NumberText, ShortestDoubleTextIsLibcsEveryTime) { ExpectShortestMatchesLibc<double>(17); }

TEST(NumberText, ShortestTextReadsAsPlayersAndFilesExpect) {
    EXPECT_EQ(FormatFloat(45.0f), "45");
    EXPECT_EQ(FormatFloat(30.5f), "30.5");
    EXPECT_EQ(FormatFloat(0.1f), "0.1");
    EXPECT_EQ(FormatFloat(-0.0f), "0");
    EXPECT_EQ(FormatDouble(1e-5), "0.00001");
    EXPECT_EQ(FormatFloat(1e-5f), "1e-05");  // the float is a hair below 1e-5, where exponents begin
    EXPECT_EQ(FormatFloat(1e-7f), "1e-07");
    EXPECT_EQ(FormatFloat(3e10f), "30000001024");  // plain decimals keep the whole part as it is
    // Size alone does not bring in the exponent: 1e15 gets one, while the larger value on the next
    // line needs 17 digits and stays a plain decimal.
    EXPECT_EQ(FormatDouble(1e15), "1e+15");
    // Doubles of this size lie 0.25 apart, so the .7 is stored as .75, and 17 significant digits
    // round that to .8.
    EXPECT_EQ(FormatDouble(1234567890123456.7), "1234567890123456.8");
    EXPECT_EQ(FormatDouble(5e-324), "5e-324");
    EXPECT_EQ(FormatDouble(-std::numeric_limits<double>::infinity()), "-Infinity");
    EXPECT_EQ(FormatDouble(std::nan("")), "NaN");
}

TEST(NumberText, GeneralTextIsPrintfsG) {
    int failures = 0;
    auto check = [&](double value, int digits) {
        const std::string want = LibcGeneral(value, digits), got = GeneralText(value, digits);
        if (want != got && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << " to " << digits << ": \"" << want << "\" vs \"" << got
                          << '"';
    };
    // Digit counts on both sides of 17: with 25 the text has to follow the exact binary value
    // beyond what is needed to read it back.
    for (double value : HardValues<double>())
        for (int digits : {1, 2, 6, 9, 17, 25}) check(value, digits);
    for (float value : HardValues<float>()) check(value, 9);
    std::mt19937_64 random(9);
    for (int i = 0; i < kRandomValues / 2; ++i) {
        check(FromBits<double>(random()), static_cast<int>(random() % 20) + 1);
        check(FromBits<float>(random()), 9);
    }
    EXPECT_EQ(failures, 0);
}

// ---- reading ----

// Counts, and shows the first few, texts that read differently from strtod and strtof.
class ReadComparison {
public:
    // LibcReadMismatch returns an empty string when both readers agree and otherwise a
    // description, which is printed for the first ten mismatches and merely counted after that.
    void Check(const std::string& text) {
        const std::string mismatch = LibcReadMismatch(text);
        if (!mismatch.empty() && ++failures_ <= 10) ADD_FAILURE() << mismatch;
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

TEST(NumberText, ReadsEveryFormStrtodReads) {
    const std::string thousandDigits = "0." + std::string(999, '3');
    // Reading stops at the longest valid beginning: "1e+" gives 1 and uses one character, "0x"
    // gives 0 and uses one, "infinit" gives infinity and uses three. Near half the smallest
    // double, 2.4703282292062327e-324 rounds to 0 and the same digits ending in 8 round up to
    // 5e-324. The last row has an explicit length to keep its NUL, and is split because \034 would
    // be a single octal escape.
    const std::vector<std::string> texts = {"",
                                            " ",
                                            "-",
                                            "+",
                                            ".",
                                            "-.",
                                            "e5",
                                            ".e1",
                                            "0",
                                            "-0",
                                            "+0.0e-7",
                                            "12",
                                            "  \t\n\v\f\r12",
                                            "12 ",
                                            "12abc",
                                            "1.",
                                            ".5",
                                            "1e",
                                            "1e+",
                                            "1e-x",
                                            "1E5",
                                            "1e+05",
                                            "0x",
                                            "0x.",
                                            "0x.p1",
                                            "0xg",
                                            "0x1",
                                            "0X1P+1",
                                            "0x1p",
                                            "0x1.8p3",
                                            "0x.8",
                                            "-0x1.fffffffffffff8p1023",
                                            "0x1.fffffffffffffp1023",
                                            "0x1p-1074",
                                            "0x1p-1075",
                                            "0x1.8p-1074",
                                            "0x1.fffffep-127",
                                            "0x1.ffffffp127",
                                            "0x123456789abcdef0123p0",
                                            "0x0.000000001p-1030",
                                            "inf",
                                            "-INF",
                                            "infinity",
                                            "Infinityx",
                                            "infinit",
                                            "in",
                                            "nan",
                                            "-NaN",
                                            "nan(abc_1)x",
                                            "nan(",
                                            "nan(a b)",
                                            "nanx",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "1e999999999999",
                                            "1e-999999999999",
                                            "4.9e-324",
                                            "5e-324",
                                            "2.4703282292062327e-324",
                                            "2.4703282292062328e-324",
                                            "2.2250738585072011e-308",
                                            "2.2250738585072012e-308",
                                            "2.2250738585072014e-308",
                                            "1.7976931348623157e308",
                                            "1.7976931348623158e308",
                                            "1.797693134862315807e308",
                                            "1.7976931348623159e308",
                                            "3.4028235e38",
                                            "3.40282357e38",
                                            "3.4028234663852886e38",
                                            "1.1754942e-38",
                                            "1.17549435e-38",
                                            "1.4e-45",
                                            "7e-46",
                                            "7.1e-46",
                                            "0.1",
                                            "0.30000000000000004",
                                            "9007199254740993",
                                            "9007199254740993.0000000000000000000001",
                                            "123456789012345678901234567890",
                                            "00000000000000000000000001",
                                            "0." + std::string(400, '0') + "1e300",
                                            thousandDigits,
                                            thousandDigits + "e-5",
                                            std::string(900, '9'),
                                            "1" + std::string(800, '0') + "1e-800",
                                            std::string("12\0"
                                                        "34",
                                                        5)};
    ReadComparison compare;
    // Exponent and digits must be weighed together: 400 zeros after the point and then 1e300 make
    // 1e-101, no overflow, and a 1, 800 zeros and 1e-800 make a value just above 10.
    for (const std::string& text : texts) compare.Check(text);
    EXPECT_EQ(compare.failures(), 0);
}

// Exactly halfway between two neighbouring doubles (or floats), and a hair either side: the cases where
// a reader that is not exact rounds the wrong way.
TEST(NumberText, ReadsTiesAndNearTiesCorrectlyRounded) {
    ReadComparison compare;
    std::mt19937_64 random(3);
    char text[1200];
    for (int i = 0; i < kRandomValues / 20; ++i) {
        const double a = std::fabs(FromBits<double>(random()));
        if (!std::isfinite(a)) continue;
        // A midpoint needs one bit more than a double holds, so the sum is made in long double,
        // which has the room on platforms where it is wider.
        const long double mid = (static_cast<long double>(a) + std::nextafter(a, INFINITY)) / 2;
        // 800 decimals write the midpoint out in full, so the text is the tie itself and not a
        // rounding of it; with the exponent that is some 810 characters of the 1200.
        std::snprintf(text, sizeof text, "%.800Le", mid);
        compare.Check(text);
        const float f = std::fabs(FromBits<float>(random()));
        if (!std::isfinite(f)) continue;
        std::snprintf(text, sizeof text, "%.120e",
                      (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2);
        compare.Check(text);
        // Cut short, the tie becomes a value just below it; one more digit, just above.
        const std::string tie = text;
        // Both changes go into the digits before the exponent: "1.50e+10" becomes "1.501e+10",
        // where a digit added at the end would change the exponent instead.
        const size_t e = tie.find('e');
        compare.Check(tie.substr(0, 20) + tie.substr(e));
        compare.Check(tie.substr(0, e) + "1" + tie.substr(e));
    }
    EXPECT_EQ(compare.failures(), 0);
}

TEST(NumberText, ReadsWhatPrintfWritesAndRandomDigits) {
    ReadComparison compare;
    std::mt19937_64 random(11);
    char text[512];
    const char* formats[] = {"%.*g", "%.*e", "%.*a", "%.*f"};
    for (int i = 0; i < kRandomValues / 4; ++i) {
        double value = FromBits<double>(random());
        const int format = static_cast<int>(random() % 4);
        // %f writes the whole part out, up to 309 digits for a double; the remainder keeps it to
        // 12.
        if (format == 3) value = std::fmod(value, 1e12);
        std::snprintf(text, sizeof text, formats[format], static_cast<int>(random() % 25), value);
        compare.Check(text);
        std::string digits;
        for (int n = static_cast<int>(random() % 30) + 1; n > 0; --n)
            digits.push_back("0123456789.e-+ x"[random() % 16]);
        compare.Check(digits);
    }
    EXPECT_EQ(compare.failures(), 0);
}

TEST(NumberText, RoundsHexFloatsBelowTheNormalRangeExactly) {
    // In the table outOfRange is true just where a result below the normal range is also inexact;
    // exact subnormals such as 0x1p-149 do not set it.
    struct Case {
        const char* text;
        float value;
        bool outOfRange;
    };
    // Floats down here step by 2^-149, which at p-128 is an 8 in the sixth hex digit, so a 4 there
    // is the tie. 0x1.8p-149 is 1.5 steps and goes to the even 2, that is 2^-148; 0x1p-150 is half
    // a step and goes to 0; a little above half goes to one step.
    const Case cases[] = {
        {"0x1.000005p-128", 0x1.000008p-128f, true},  // past the tie by 2^-152: up
        {"0x1.000004p-128", 0x1p-128f, true},         // the tie itself: to even
        {"0x1.000001p-128", 0x1p-128f, true},         // below it, and inexact
        {"0x1.000008p-128", 0x1.000008p-128f, false},
        {"0x1.8p-149", 0x1p-148f, true},
        {"0x1p-149", 0x1p-149f, false},
        {"0x1p-150", 0.0f, true},
        {"0x1.0000000001p-150", 0x1p-149f, true},
    };
    for (const Case& c : cases) {
        const NumberRead<float> r = ReadFloat(c.text);
        EXPECT_TRUE(SameBits(r.value, c.value)) << c.text << ": " << std::hexfloat << r.value;
        EXPECT_EQ(r.outOfRange, c.outOfRange) << c.text;
        EXPECT_EQ(r.used, std::strlen(c.text)) << c.text;
    }
}

TEST(NumberText, ReadsWholeNumbersAsStrtollAndStrtoull) {
    const std::vector<std::string> texts = {"",
                                            " ",
                                            "-",
                                            "+",
                                            "0",
                                            "-0",
                                            "42",
                                            " \t+42",
                                            "42 ",
                                            "4x2",
                                            "0x10",
                                            "9223372036854775807",
                                            "9223372036854775808",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "-18446744073709551615",
                                            "-1",
                                            "00000000000000000000000000007",
                                            "99999999999999999999999999"};
    for (const std::string& text : texts) {
        char* end = nullptr;
        // strtoll sets errno on a range error but does not clear it on success, so a leftover
        // ERANGE from the row before would count against this one.
        errno = 0;
        const long long s = std::strtoll(text.c_str(), &end, 10);
        const bool sRange = errno == ERANGE;
        // The end pointer stays at the start when there are no digits, so " " and "-" use 0
        // characters; "4x2" and "0x10" use 1 in base 10.
        const auto sUsed = static_cast<size_t>(end - text.c_str());
        errno = 0;
        // strtoull takes a minus sign and wraps: "-1" gives 18446744073709551615 and
        // "-18446744073709551615" gives 1, neither a range error.
        const unsigned long long u = std::strtoull(text.c_str(), &end, 10);
        const bool uRange = errno == ERANGE;
        const auto uUsed = static_cast<size_t>(end - text.c_str());
        const NumberRead<long long> ours = ReadInt(text);
        const NumberRead<unsigned long long> oursU = ReadUnsigned(text);
        EXPECT_EQ(ours.value, s) << '"' << text << '"';
        EXPECT_EQ(ours.used, sUsed) << '"' << text << '"';
        EXPECT_EQ(ours.outOfRange, sRange) << '"' << text << '"';
        EXPECT_EQ(oursU.value, u) << '"' << text << '"';
        EXPECT_EQ(oursU.used, uUsed) << '"' << text << '"';
        EXPECT_EQ(oursU.outOfRange, uRange) << '"' << text << '"';
    }
    // strtoul on a 32-bit long: past the limit is the limit, a minus sign wraps within 32 bits.
    EXPECT_EQ(ReadUnsigned("4294967296", 0xffffffffull).value, 0xffffffffull);
    EXPECT_TRUE(ReadUnsigned("4294967296", 0xffffffffull).outOfRange);
    EXPECT_EQ(ReadUnsigned("-1", 0xffffffffull).value, 0xffffffffull);
    // Negated within 32 bits: 2^32 - 4294967295 = 1.
    EXPECT_EQ(ReadUnsigned("-4294967295", 0xffffffffull).value, 1u);
}

TEST(NumberText, IntegerTextIsPrintfs) {
    char want[64];
    for (long long v : {0LL, 7LL, -7LL, 123456789LL, LLONG_MIN, LLONG_MAX}) {
        std::snprintf(want, sizeof want, "%lld", v);
        EXPECT_EQ(IntText(v).View(), want);
        std::string out = "x";
        // The cast turns -7 into 2^64 - 7 = 18446744073709551609, so the negative rows test large
        // unsigned values.
        AppendUnsigned(out, static_cast<unsigned long long>(v));
        std::snprintf(want, sizeof want, "x%llu", static_cast<unsigned long long>(v));
        EXPECT_EQ(out, want);
    }
    for (unsigned long long v : {0ull, 0x1full, 0xabcull, 0xffffffffffffffffull}) {
        std::string out;
        // 4 is the least number of digits: 0x1f gives 001f, while the last row keeps all its 16.
        AppendHex(out, v, 4);
        std::snprintf(want, sizeof want, "%04llx", v);
        EXPECT_EQ(out, want);
    }
}

}  // namespace
}  // namespace qvr::test
