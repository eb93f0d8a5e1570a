/*
 * Turns numbers into short text that reads back unchanged, and supplies small file, line, word and
 * JSON string helpers. Numbers are printed with growing precision until parsing returns the same
 * value, then usually rewritten as plain decimals. The line reader advances a position through a
 * view it does not own, so the text must outlive it.
 */
#include "platform/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvr {
namespace {
template <class T>
std::string Shortest(T value, int maxPrecision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    int p = 1;
    for (; p <= maxPrecision; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(value));
        // The first precision that survives the round trip wins, so p ends as the count of
        // significant digits needed.
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    // Plain decimals ("30", "0.001") in the usual range; exponents only for very large or small values.
    double magnitude = std::fabs(static_cast<double>(value));
    if (value == 0 || (magnitude >= 1e-5 && magnitude < 1e15)) {
        int exponent = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
        // For 30.5, p is 3 and the exponent 1, giving one decimal. For 30, p is 1 and the
        // difference is negative, so it is held at 0.
        int decimals = std::max(0, p - 1 - exponent);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        // Just below a power of ten, log10 can round up and make the exponent one too large,
        // leaving a decimal too few.
        if (static_cast<T>(std::strtod(buf, nullptr)) != value) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals + 1, static_cast<double>(value));
        }
        // Zeros are trimmed only after a point; otherwise "30" would shrink to "3".
        if (std::strchr(buf, '.')) {
            char* end = buf + std::strlen(buf) - 1;
            while (*end == '0') *end-- = '\0';
            if (*end == '.') *end = '\0';
        }
        if (std::strcmp(buf, "-0") == 0) std::strcpy(buf, "0");
    }
    return buf;
}
}  // namespace

// Nine significant digits identify any float and seventeen any double, so the search succeeds by
// its last step.
std::string FormatFloat(float value) { return Shortest(value, 9); }
std::string FormatDouble(double value) { return Shortest(value, 17); }

bool ReadFileText(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Stopping here still returns true; the caller detects an oversized file by comparing
        // out.size() with maxBytes.
        if (out.size() > maxBytes) break;
    }
    // A zero-length read means either end of file or failure, and the stream must be asked before
    // it is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

bool LineReader::Next(std::string& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line.assign(text_.substr(pos_, end - pos_));
    // Steps past the newline, or beyond the end after an unterminated last line, which the first
    // test then catches.
    pos_ = end + 1;
    return true;
}

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave start at the end of the line, and this keeps them from adding an
        // empty word.
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    // As signed char, UTF-8 bytes from 0x80 up would be negative and fall into the
    // control-character branch; unsigned, they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

}  // namespace qvr
