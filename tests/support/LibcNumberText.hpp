// The C library's number text, the reference the number readers and writers are held to (tests and the
// fuzz target; the native build still has printf and strtod).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "engine/text/NumberText.hpp"

namespace qvr::test {

// The shortest text as it was found before: the fewest "%.*g" digits that strtod reads back, then plain
// decimals ("%.*f") in the usual range.
template <class T>
std::string LibcShortest(T value, int maxPrecision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    int p = 1;
    for (; p <= maxPrecision; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    if (value == 0 || (magnitude >= 1e-5 && magnitude < 1e15)) {
        const int exponent = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
        const int decimals = std::max(0, p - 1 - exponent);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) != value)
            std::snprintf(buf, sizeof buf, "%.*f", decimals + 1, static_cast<double>(value));
        if (std::strchr(buf, '.')) {
            char* end = buf + std::strlen(buf) - 1;
            while (*end == '0') *end-- = '\0';
            if (*end == '.') *end = '\0';
        }
        if (std::strcmp(buf, "-0") == 0) std::strcpy(buf, "0");
    }
    return buf;
}

inline std::string LibcGeneral(double value, int digits) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

template <class T>
bool SameBits(T a, T b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What strtod and strtof make of `text` against ReadDouble and ReadFloat: "" when they agree on the value,
// the end and the range report, else both sides.
inline std::string LibcReadMismatch(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    const bool dRange = errno == ERANGE;
    const auto dUsed = static_cast<size_t>(end - text.c_str());
    errno = 0;
    const float f = std::strtof(text.c_str(), &end);
    const bool fRange = errno == ERANGE;
    const auto fUsed = static_cast<size_t>(end - text.c_str());
    const NumberRead<double> ours = ReadDouble(text);
    const NumberRead<float> oursF = ReadFloat(text);
    // glibc's strtof drops the bits past the 25th of a hex text that lands below the normal range, and
    // then misrounds and misreports it ("0x1.000005p-128"); the tests check ours there against exact values.
    const bool hexSubnormal = text.find_first_of("xX") != std::string::npos && f != 0 &&
                              std::fabs(f) < std::numeric_limits<float>::min();
    const bool same = SameBits(d, ours.value) && dUsed == ours.used && dRange == ours.outOfRange &&
                      fUsed == oursF.used &&
                      (hexSubnormal || (SameBits(f, oursF.value) && fRange == oursF.outOfRange));
    if (same) return "";
    std::ostringstream out;
    out << '"' << text << "\": strtod " << std::hexfloat << d << " end " << dUsed << (dRange ? " ERANGE" : "")
        << ", ours " << ours.value << " end " << ours.used << (ours.outOfRange ? " out of range" : "")
        << "; strtof " << f << " end " << fUsed << (fRange ? " ERANGE" : "") << ", ours " << oursF.value
        << " end " << oursF.used << (oursF.outOfRange ? " out of range" : "");
    return out.str();
}

}  // namespace qvr::test
