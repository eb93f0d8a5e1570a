// Number-to-text helpers that work on every toolchain (no floating-point to_chars in the browser build).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvr {

// Shortest decimal text that reads back as the same value ("45", "30.5", "0.1").
std::string FormatFloat(float value);
std::string FormatDouble(double value);
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

// Whole-file and line reading without iostreams (they weigh a lot in the browser build).
// ReadFileText reads at most maxBytes + 1 bytes, so a caller can tell a file that is too large.
bool ReadFileText(const std::string& path, std::string& out, size_t maxBytes);
bool FileExists(const std::string& path);

// Splits a text into lines on '\n' as std::getline does: "a\nb" and "a\nb\n" both give "a", "b".
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool Next(std::string& line);

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The words of a line, split on spaces and tabs.
std::vector<std::string> SplitWords(std::string_view line);

// Appends `text` to `out` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qvr
