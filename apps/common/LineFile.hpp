// A text file read a line at a time, so that a large script or recording is never held in memory whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace qvr
