// Numbers to text and back without the printf/scanf family (it weighs about 12 KB in the browser build).
// The readers accept what C's strto* functions accept in the "C" locale, with the same results; the writers
// give the same text as the printf conversions named beside them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvr {

template <class T>
struct NumberRead {
    T value{};
    size_t used = 0;  // characters read; 0 when the text holds no number (as strto* sets end = text)
    bool outOfRange =
        false;  // where strto* sets ERANGE: overflow, or an inexact result below the normal range
};

// Leading white space, a sign, then decimal ("1.5e3"), hex ("0x1.8p3"), "inf", "infinity" or "nan(...)",
// any case; correctly rounded. An overflow reads as infinity.
NumberRead<double> ReadDouble(std::string_view text);
NumberRead<float> ReadFloat(std::string_view text);
// Leading white space, a sign and decimal digits. A signed overflow clamps to the limit; an unsigned one
// gives `max`, and a minus sign wraps around as it does for strtoul (`max` is ULONG_MAX for "%lu").
NumberRead<long long> ReadInt(std::string_view text);
NumberRead<unsigned long long> ReadUnsigned(std::string_view text, unsigned long long max = ULLONG_MAX);

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// 0..15, or -1 for a character that is not a hex digit.
inline int HexDigitValue(char c) {
    if (IsDecimalDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The part of a C string a strto* call sees: up to the first NUL.
inline std::string_view UpToNul(const std::string& text) { return std::string_view(text.c_str()); }

// Shortest text that reads back as the same value: plain decimals ("45", "30.5", "0.00001") from 1e-5 to
// 1e15, "%g"-style exponents outside ("1e-07", "1.5e+20"), "NaN", "Infinity", "-Infinity"; -0 is "0".
std::string FormatDouble(double value);
std::string FormatFloat(float value);
// printf's "%.{digits}g".
std::string GeneralText(double value, int digits);

// Decimal text of a whole number, kept in place so a label can be rewritten without allocating.
class IntText {
public:
    explicit IntText(long long value);
    std::string_view View() const { return {text_, size_}; }

private:
    char text_[24];
    size_t size_ = 0;
};

void AppendInt(std::string& out, long long value);
void AppendUnsigned(std::string& out, unsigned long long value);
// Lower-case hex, zero-padded to at least `minDigits` ("%04x" is minDigits 4).
void AppendHex(std::string& out, unsigned long long value, int minDigits);

}  // namespace qvr
