// Small text helpers without iostreams or printf: booleans, files, lines, words, JSON strings; numbers are in
// NumberText.hpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/text/NumberText.hpp"  // FormatFloat, FormatDouble

namespace qvr {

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

// Appends `text` to `out` as a JSON string literal, quotes included. Whatever the bytes, the literal is
// valid UTF-8 JSON: each ill-formed part becomes U+FFFD (see Utf8.hpp).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qvr
