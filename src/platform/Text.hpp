// Number-to-text helpers that work on every toolchain (no floating-point to_chars in the browser build).
#pragma once

#include <string>
#include <string_view>

namespace qvr {

// Shortest decimal text that reads back as the same value ("45", "30.5", "0.1").
std::string FormatFloat(float value);
std::string FormatDouble(double value);
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

// Appends `text` to `out` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qvr
