// A text file read a line at a time, so that a large script or recording is never held in memory whole, and
// the skeleton its parsers share (LineParser, ParseText, ParseFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/Text.hpp"  // LineReader

namespace qvr {

class LineFile {
public:
    // A longer line is refused: no script or recording line comes near it.
    static constexpr size_t kMaxLine = size_t{64} * 1024;

    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // False with "cannot read the <what> <path> (<reason>)" in `error`: a missing or unreadable file, a
    // directory. `what` names the file in messages ("script").
    bool Open(const std::string& what, const std::string& path, std::string& error);
    // The next line without its '\n' (as std::getline splits); false at the end or once reading failed.
    bool Next(std::string& line);
    // Why reading stopped early ("cannot read ...", "line N is longer than ..."), empty at a clean end.
    const std::string& Error() const { return error_; }

private:
    bool Fill();  // more bytes into the buffer; false at the end or on a failure

    std::FILE* file_ = nullptr;
    std::string what_, path_, error_;
    std::vector<char> buffer_;
    size_t at_ = 0, end_ = 0;
    size_t lines_ = 0;
    bool eof_ = false;
};

// What the line parsers share: the number of the line in hand and a refusal that names it
// ("<what> line N: <why>"). A parser adds Line(line), which counts each line, and Finish(), an optional
// result; its kWhat names what it reads ("script").
class LineParser {
public:
    std::string error;  // the refusal, once Line or Finish has refused

protected:
    explicit LineParser(const char* what) : what_(what) {}
    bool Fail(const std::string& why) {
        error = std::string(what_) + " line " + std::to_string(lineNo_) + ": " + why;
        return false;
    }
    uint64_t lineNo_ = 0;

private:
    const char* what_;
};

// Feeds every line of `lines` (a LineFile, or a LineReader over a text) to `parser.Line` and ends with
// `parser.Finish()`, an optional result. The parser's first refusal, or the file's own failure, ends it
// with nothing and the reason in `error`.
template <class Lines, class Parser>
auto ParseLines(Lines& lines, Parser& parser, std::string& error) {
    using Result = decltype(parser.Finish());
    std::string line;
    while (lines.Next(line)) {
        if (!parser.Line(line)) {
            error = parser.error;
            return Result{};
        }
    }
    if constexpr (requires { lines.Error(); }) {
        if (!lines.Error().empty()) {
            error = lines.Error();
            return Result{};
        }
    }
    Result result = parser.Finish();
    if (!result) error = parser.error;
    return result;
}

// A fresh Parser over the text, or over the file at `path` read a line at a time (one that cannot be read
// is named in `error`).
template <class Parser>
auto ParseText(const std::string& text, std::string& error) {
    LineReader lines(text);
    Parser parser;
    return ParseLines(lines, parser, error);
}
template <class Parser>
auto ParseFile(const std::string& path, std::string& error) {
    LineFile file;
    Parser parser;
    if (!file.Open(Parser::kWhat, path, error)) return decltype(parser.Finish()){};
    return ParseLines(file, parser, error);
}

}  // namespace qvr
