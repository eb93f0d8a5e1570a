/*
 * Checks one JSON text in a single pass and keeps the scalars of a top-level object's members.
 * ReadJsonDocument makes a Reader for the text; Read skips a byte order mark, reads one value and
 * refuses anything left over. The methods share pos_, the next byte to read, and why_, the reason
 * for a failure: a method that fails sets why_, returns false and leaves pos_ at the trouble, from
 * which Fail works out line and column.
 */
#include "engine/text/JsonReader.hpp"

#include <cmath>
#include <vector>

#include "engine/text/NumberText.hpp"
#include "engine/text/Utf8.hpp"

namespace qvr {
namespace {

// Holds only a view, so the text must outlive the Reader; it serves one Read, as pos_ is not
// rewound.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonDocument Read() {
        JsonDocument doc;
        if (text_.substr(0, 1) == "\xEF") {
            if (text_.substr(0, 3) != "\xEF\xBB\xBF") return Fail(doc, "an incomplete byte order mark");
            pos_ = 3;
        }
        SkipSpace();
        if (!ReadValue(doc)) return Fail(doc, why_);
        SkipSpace();
        // A NUL ends the text, as for a C string: a file padded with NULs after its value still reads.
        if (pos_ < text_.size() && Peek() != '\0') return Fail(doc, Unexpected("after the value"));
        return doc;
    }

private:
    JsonDocument& Fail(JsonDocument& doc, const std::string& why) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // Members read before the error are dropped, so a failed document holds nothing but its
        // error.
        doc = JsonDocument{};
        doc.error =
            "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
        return doc;
    }

    bool Error(std::string why) {
        why_ = std::move(why);
        return false;
    }

    std::string Unexpected(const char* where) const {
        if (pos_ >= text_.size()) return std::string("the text ends ") + where;
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        // Printable ASCII is quoted as it is; other bytes are shown in hex, which keeps broken
        // UTF-8 out of the message.
        if (c >= 0x20 && c < 0x7F) return std::string("unexpected '") + static_cast<char>(c) + "' " + where;
        static const char kHex[] = "0123456789abcdef";
        return std::string("unexpected byte 0x") + kHex[c >> 4] + kHex[c & 15] + " " + where;
    }

    // Gives NUL at the end as well as for a real NUL byte; where the difference counts, callers
    // ask AtEnd or compare pos_.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
    }

    // One value, the top level: an object's members are kept, anything nested is only checked. The open
    // containers are a stack of their closing brackets rather than a recursion.
    bool ReadValue(JsonDocument& doc) {
        std::vector<char> open;
        bool first = true;  // no element yet in the innermost open container
        std::string key;
        for (;;) {
            // Stays null for array elements and nested members, whose values are checked and then
            // dropped.
            JsonScalar* slot = nullptr;  // where a member of the top-level object goes
            if (!open.empty()) {
                SkipSpace();
                const char close = open.back();
                // Tested before the comma, so "[]" is accepted, while in "[1,]" the bracket comes
                // after the comma and fails as a missing value.
                if (Peek() == close) {
                    ++pos_;
                    open.pop_back();
                    // The closed container was itself an element of the one around it, so a comma
                    // or a bracket must follow.
                    first = false;
                    if (open.empty()) return true;
                    continue;
                }
                if (!first) {
                    if (Peek() != ',')
                        return Error(Unexpected(close == '}' ? "where ',' or '}' belongs"
                                                             : "where ',' or ']' belongs"));
                    ++pos_;
                    SkipSpace();
                }
                if (close == '}') {
                    // Inside a nested object the stack is deeper than one, so its names are
                    // checked but not decoded into key.
                    const bool member = open.size() == 1;  // of the top-level object
                    if (Peek() != '"') return Error(Unexpected("where a member's name belongs"));
                    if (!ReadString(member ? &key : nullptr)) return false;
                    SkipSpace();
                    if (Peek() != ':') return Error(Unexpected("where ':' belongs"));
                    ++pos_;
                    SkipSpace();
                    // A repeated name finds its old entry again and overwrites it. A map entry
                    // does not move when others are added, so the pointer holds.
                    if (member) slot = &doc.members[key];
                }
            }
            const bool top = open.empty();
            const char c = Peek();
            if (c == '{' || c == '[') {
                const JsonKind kind = c == '{' ? JsonKind::Object : JsonKind::Array;
                if (top) doc.kind = kind;
                // A nested container leaves just its kind here, with empty text.
                if (slot) *slot = JsonScalar{kind, {}};
                ++pos_;
                open.push_back(c == '{' ? '}' : ']');
                first = true;
                continue;
            }
            JsonScalar scalar;
            if (!ReadScalar(scalar)) return false;
            // A scalar at the top level is the whole value: only its kind is kept.
            if (top) {
                doc.kind = scalar.kind;
                return true;
            }
            if (slot) *slot = std::move(scalar);
            first = false;
        }
    }

    bool ReadScalar(JsonScalar& out) {
        const char c = Peek();
        if (c == '"') {
            out.kind = JsonKind::String;
            return ReadString(&out.text);
        }
        if (c == '-' || IsDecimalDigit(c)) {
            out.kind = JsonKind::Number;
            return ReadNumber(out.text);
        }
        for (auto [word, kind] : {std::pair{"true", JsonKind::Boolean}, std::pair{"false", JsonKind::Boolean},
                                  std::pair{"null", JsonKind::Null}}) {
            // What follows the word is left to the caller: "truex" reads as true and then fails on
            // the x.
            if (text_.substr(pos_, std::string_view(word).size()) == word) {
                pos_ += std::string_view(word).size();
                out.kind = kind;
                if (kind == JsonKind::Boolean) out.text = word;
                return true;
            }
        }
        return Error(Unexpected("where a value belongs"));
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; one too large for a double is an error.
    bool ReadNumber(std::string& out) {
        const size_t start = pos_;
        auto digits = [&] {
            const size_t from = pos_;
            while (IsDecimalDigit(Peek())) ++pos_;
            return pos_ - from;
        };
        if (Peek() == '-') ++pos_;
        // A leading zero stands alone: in "01" the number ends after the 0 and the caller rejects
        // the 1.
        if (Peek() == '0') {
            ++pos_;
        } else if (digits() == 0) {
            return Error(Unexpected("where a digit belongs"));
        }
        bool whole = true;
        if (Peek() == '.') {
            ++pos_;
            whole = false;
            if (digits() == 0) return Error(Unexpected("where a digit belongs"));
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            whole = false;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (digits() == 0) return Error(Unexpected("where a digit belongs"));
        }
        out.assign(text_.substr(start, pos_ - start));
        // Up to 18 digits always fit in 64 bits; anything longer is read as a double, which may overflow.
        const size_t length = out.size() - (out[0] == '-' ? 1 : 0);
        if ((!whole || length > 18) && !std::isfinite(ReadDouble(out).value)) {
            // Back to the first character, so the error points at the number's start. Only
            // overflow gets here: "1e999" fails, while "1e-999" reads as 0 and passes.
            pos_ = start;
            return Error("number overflow parsing '" + out + "'");
        }
        return true;
    }

    // A string literal, decoded into `out` when it is given.
    bool ReadString(std::string* out) {
        ++pos_;  // the opening quote
        if (out) out->clear();
        for (;;) {
            if (AtEnd()) return Error("the text ends inside a string");
            const unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // This also catches a raw NUL, which ends the text only after the value.
            if (c < 0x20) return Error(Unexpected("inside a string (control characters must be escaped)"));
            if (c == '\\') {
                if (!ReadEscape(out)) return false;
                continue;
            }
            size_t n = 1;
            if (c >= 0x80) {
                const Utf8Char ch = DecodeUtf8(text_, pos_);
                if (!ch.wellFormed) return Error(Unexpected("that is not UTF-8"));
                n = ch.length;
            }
            if (out) out->append(text_.substr(pos_, n));
            pos_ += n;
        }
    }

    bool ReadEscape(std::string* out) {
        ++pos_;  // the backslash
        const char c = Peek();
        const char* from = "\"\\/bfnrt";
        const char* to = "\"\\/\b\f\n\r\t";
        // At the end of the text c is NUL, which matches no entry because the loop stops at the
        // list's own NUL.
        for (int i = 0; from[i]; ++i) {
            if (c == from[i]) {
                ++pos_;
                if (out) out->push_back(to[i]);
                return true;
            }
        }
        if (c != 'u') return Error(Unexpected("where an escape belongs"));
        unsigned cp = 0;
        if (!ReadHex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return Error("a low surrogate \\u escape without a high one before it");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            // Only a pair of escapes makes a character above U+FFFF, so the second must follow at
            // once.
            if (text_.substr(pos_, 2) != "\\u")
                return Error("a high surrogate \\u escape without a low one after it");
            ++pos_;
            if (!ReadHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return Error("a high surrogate \\u escape without a low one after it");
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) AppendUtf8(*out, static_cast<char32_t>(cp));
        return true;
    }

    // The four hex digits after a 'u', with pos_ on the 'u'.
    bool ReadHex4(unsigned& cp) {
        ++pos_;
        for (int i = 0; i < 4; ++i, ++pos_) {
            const int h = HexDigitValue(Peek());
            if (h < 0) return Error(Unexpected("where a hex digit of a \\u escape belongs"));
            // cp is added to, not cleared, so callers pass 0: "00e9" runs through 0, 0, 14 and
            // 233.
            cp = cp * 16 + static_cast<unsigned>(h);
        }
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string why_;
};

}  // namespace

const char* JsonKindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::Null: return "null";
        case JsonKind::Boolean: return "boolean";
        case JsonKind::Number: return "number";
        case JsonKind::String: return "string";
        case JsonKind::Array: return "array";
        case JsonKind::Object: return "object";
    }
    // Reached only by a value outside the enum.
    return "value";
}

JsonDocument ReadJsonDocument(std::string_view text) { return Reader(text).Read(); }

}  // namespace qvr
