// The one UTF-8 decoder: well-formed forms of every length, and what it makes of bytes that are not UTF-8
// (overlong forms, surrogates, beyond U+10FFFF, cut short), a maximal ill-formed part at a time; and the
// JSON strings written with it. The terminal's escapes of the same parts: LogPrintableTest.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"
#include "engine/text/Utf8.hpp"

namespace qvr::test {
namespace {

// "U+XXXX" for each well-formed character, "bad/N" for each ill-formed part of N bytes.
std::vector<std::string> Decoded(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8(text, i);
        std::string seen;
        if (ch.wellFormed) {
            std::string hex;
            AppendHex(hex, ch.codePoint, 4);
            for (char& h : hex) h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
            seen = "U+" + hex;
        } else {
            EXPECT_EQ(static_cast<uint32_t>(ch.codePoint), static_cast<uint32_t>(kReplacementCharacter));
            seen = "bad/" + std::to_string(ch.length);
        }
        out.push_back(seen);
        i += ch.length;
    }
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> chars;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"ASCII", "A~", {"U+0041", "U+007E"}},
        {"two bytes", "\xC2\x80\xC3\xA9\xDF\xBF", {"U+0080", "U+00E9", "U+07FF"}},
        {"three bytes",
         "\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
         {"U+0800", "U+20AC", "U+D7FF", "U+E000", "U+FFFF"}},
        {"four bytes",
         "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         {"U+10000", "U+1F600", "U+10FFFF"}},
        {"overlong two", "\xC0\xAF\xC1\xBF", {"bad/1", "bad/1", "bad/1", "bad/1"}},
        {"overlong three",
         "\xE0\x80\xAF\xE0\x9F\xBF",
         {"bad/1", "bad/1", "bad/1", "bad/1", "bad/1", "bad/1"}},
        {"overlong four", "\xF0\x8F\xBF\xBF", {"bad/1", "bad/1", "bad/1", "bad/1"}},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {"bad/1", "bad/1", "bad/1", "bad/1", "bad/1", "bad/1"}},
        {"beyond U+10FFFF",
         "\xF4\x90\x80\x80\xF5\x80",
         {"bad/1", "bad/1", "bad/1", "bad/1", "bad/1", "bad/1"}},
        {"never a start", "\xFF\xFE\x80\xBF", {"bad/1", "bad/1", "bad/1", "bad/1"}},
        {"cut at the end of two", "a\xC3", {"U+0061", "bad/1"}},
        {"cut at the end of three", "\xE2\x82", {"bad/2"}},
        {"cut at the end of four", "\xF0\x9F\x98", {"bad/3"}},
        {"cut by the next character", "\xE2\x82z\xF0\x9F\xC3\xA9", {"bad/2", "U+007A", "bad/2", "U+00E9"}},
        {"cut by a new start", "\xE2\xE2\x82\xAC", {"bad/1", "U+20AC"}},
        {"a NUL is a character", std::string("\0\xC3", 2), {"U+0000", "bad/1"}},
    };
    return cases;
}

TEST(Utf8, DecodesWellFormedFormsAndTakesIllFormedBytesAMaximalPartAtATime) {
    for (const Case& c : Cases()) EXPECT_EQ(Decoded(c.bytes), c.chars) << c.what;
}

TEST(Utf8, AppendUtf8WritesWhatTheDecoderReadsBack) {
    for (char32_t cp : {0x0u, 0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                        0x10000u, 0x10FFFFu}) {
        std::string bytes;
        AppendUtf8(bytes, cp);
        const Utf8Char ch = DecodeUtf8(bytes, 0);
        const auto number = static_cast<uint32_t>(cp);
        EXPECT_TRUE(ch.wellFormed) << number;
        EXPECT_EQ(static_cast<uint32_t>(ch.codePoint), number);
        EXPECT_EQ(ch.length, bytes.size()) << number;
    }
}

// A JSON string written from any bytes is valid UTF-8 JSON: well-formed characters as they are, each
// ill-formed part one U+FFFD, which is what a browser's decoder or Python's makes of the same bytes.
TEST(Utf8, JsonStringsAreValidWhateverTheBytes) {
    for (const Case& c : Cases()) {
        std::string json;
        AppendJsonString(json, c.bytes);
        std::string expected;
        for (std::size_t i = 0; i < c.bytes.size();) {
            const Utf8Char ch = DecodeUtf8(c.bytes, i);
            AppendUtf8(expected, ch.codePoint);
            i += ch.length;
        }
        const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << c.what << ": " << json;
        EXPECT_EQ(parsed.get<std::string>(), expected) << c.what;
    }
    std::string json;
    AppendJsonString(json, "rc\xFF\xFE.json \"q\"\n\x01");
    EXPECT_EQ(json, "\"rc\xEF\xBF\xBD\xEF\xBF\xBD.json \\\"q\\\"\\n\\u0001\"");
}

}  // namespace
}  // namespace qvr::test
