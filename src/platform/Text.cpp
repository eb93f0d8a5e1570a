#include "platform/Text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvr {
namespace {
template <class T>
std::string Shortest(T value, int maxPrecision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    for (int p = 1; p <= maxPrecision; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    return buf;
}
}  // namespace

std::string FormatFloat(float value) { return Shortest(value, 9); }
std::string FormatDouble(double value) { return Shortest(value, 17); }

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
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
