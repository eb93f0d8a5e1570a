/*
 * Loads files into strings, cuts text into lines and words, and writes JSON string literals.
 * LineReader keeps its place in a view of the caller's text, so that text must outlive the reader.
 * The JSON writer relies on DecodeUtf8 for bytes from 0x80 up and on AppendHex for control
 * characters.
 */
#include "engine/text/Text.hpp"

#include <cstdio>

#include "engine/text/Utf8.hpp"

namespace qvr {

bool ReadFileText(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Stopping here still returns true; out.size() > maxBytes is the sign of a file that is
        // too large.
        if (out.size() > maxBytes) break;
    }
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
    // Steps over the newline. After a last line without one, pos_ ends at size + 1, which the >=
    // test above also takes as the end.
    pos_ = end + 1;
    return true;
}

// A '\r' separates words too, so a line from a CRLF file leaves none on its last word. A blank
// line gives an empty vector.
std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const Utf8Char ch = DecodeUtf8(text, i);
            if (ch.wellFormed)
                out.append(text.substr(i, ch.length));
            else
                out += kReplacementUtf8;
            i += ch.length;
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u";
                    AppendHex(out, c, 4);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

}  // namespace qvr
