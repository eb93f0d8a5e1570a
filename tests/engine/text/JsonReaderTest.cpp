// The game's own JSON reader against nlohmann_json, the reader the remote settings used before: the same
// texts accepted and refused, the same members, strings and settings, on a table of hard cases and on the
// fuzz corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/text/JsonReader.hpp"
#include "engine/text/Text.hpp"
#include "platform/services/RemoteConfigHttp.hpp"
#include "platform/services/RemoteConfigText.hpp"
#include "support/ReferenceRemoteConfig.hpp"

namespace qvr::test {
namespace {

using namespace std::string_literals;

// Runs one text through both readers twice over, first as settings and then as raw members, so a
// difference that the settings would hide still shows. SCOPED_TRACE puts the start of the text,
// cut at 200 bytes, on each failure below.
void ExpectSameAsReference(const std::string& text) {
    SCOPED_TRACE("text: " + text.substr(0, 200));
    const RemoteConfigSettings want = ReferenceRemoteConfig(text);
    const RemoteConfigSettings got = ParseRemoteConfig(text);
    // The reference says just "invalid" for broken JSON, while ParseRemoteConfig also gives a
    // place and a reason, so here the test looks for the fixed start of the message. Any other
    // outcome, the empty error of an accepted text included, has to match word for word.
    if (want.error == "invalid") {
        EXPECT_NE(got.error.find("is not valid JSON (parse error at line "), std::string::npos) << got.error;
    } else {
        EXPECT_EQ(got.error, want.error);
    }
    EXPECT_EQ(got.values, want.values);
    EXPECT_EQ(got.ignored, want.ignored);

    // The members themselves: kinds, and strings decoded the same.
    const JsonDocument doc = ReadJsonDocument(text);
    // With exceptions turned off a broken text gives a discarded value, which is not an object
    // either. The return below therefore covers both refused texts and roots such as [1, 2], which
    // have no members to compare.
    nlohmann::json ref = nlohmann::json::parse(text, nullptr, false);
    if (!ref.is_object()) return;
    // Equal sizes plus every reference key found mean equal sets of names. For {"a": 1, "a":
    // "two"} nlohmann keeps one member, the last, so the size must be 1 and the kind string.
    ASSERT_EQ(doc.members.size(), ref.size());
    for (auto& [key, value] : ref.items()) {
        ASSERT_EQ(doc.members.count(key), 1u) << key;
        const JsonScalar& member = doc.members.at(key);
        // nlohmann names integers and floating-point values alike "number", so this does not tell
        // 1 from 1.0; that is left to the comparison of settings above.
        EXPECT_STREQ(JsonKindName(member.kind), value.type_name()) << key;
        if (value.is_string()) {
            EXPECT_EQ(member.text, value.get<std::string>()) << key;
        }
    }
}

TEST(JsonReader, AcceptsAndRefusesExactlyWhatTheFormerReaderDid) {
    // Rows holding a NUL carry the s suffix, because a string built from a plain literal stops at
    // the first NUL: "\0{}"s has 3 bytes and would otherwise be empty. Overflow is tried without
    // an exponent too, as 400 nines and as a 1 with 330 zeros, both past the largest double of
    // about 1.8e308.
    const std::vector<std::string> texts = {
        // Settings as they are served, with the kinds of value a hand-edited file gets.
        R"({"StartSpeed": 120, "MaxSpeed": 300, "IncreaseSpeed": 5, "GiftRocketChancePercent": 20})",
        R"({"StartSpeed": "120", "MaxSpeed": true, "IncreaseSpeed": null, "A": [1], "B": {"c": 1}})",
        R"({"a": 1, "a": "two"})",
        R"({"a": "x", "a": 3})",
        "{}",
        " \t\r\n{ } \n",
        "\xEF\xBB\xBF{\"a\": 1}",
        "\xEF\xBB{\"a\": 1}",
        "\xEF{}",
        "\xBB\xBF{}",
        // Whole numbers at and past every edge: 32 bits, 64 bits, doubles.
        R"({"a": 2147483647, "b": -2147483648, "c": 2147483648, "d": -2147483649, "e": -0, "f": 0})",
        R"({"a": 9223372036854775807, "b": 9223372036854775808, "c": 18446744073709551615})",
        R"({"a": 18446744073709551616, "b": -9223372036854775808, "c": -9223372036854775809})",
        R"({"a": 1.0, "b": 1.5, "c": -0.0, "d": 1e2, "e": 1E+2, "f": 2.5e-1, "g": 300.0e0})",
        R"({"a": 2147483647.0000000001, "b": 2147483647.5, "c": -2147483648.0, "d": 1e10, "e": 1e-400})",
        R"({"a": 1e308, "b": -1e308})",
        R"({"a": 1e400})",
        R"({"a": -1e400})",
        R"({"a": [1, {"b": 1e999}]})",
        "{\"a\": " + std::string(400, '9') + "}",
        "{\"a\": 1" + std::string(330, '0') + ".5}",
        R"({"a": 01})",
        R"({"a": 1.})",
        R"({"a": .5})",
        R"({"a": -})",
        R"({"a": +1})",
        R"({"a": 1e})",
        R"({"a": 1e+})",
        R"({"a": --1})",
        R"({"a": 0x10})",
        R"({"a": NaN})",
        R"({"a": Infinity})",
        // Strings: escapes, surrogates, UTF-8 well and badly formed, control characters.
        R"({"a": "\"\\\/\b\f\n\r\t", "b": "\u0041\u00e9\u20AC", "c": "\ud83d\ude00", "\u0000k": "\u0000"})",
        R"({"a": "\ud83d"})",
        R"({"a": "\ude00"})",
        R"({"a": "\ud83dx"})",
        R"({"a": "\ud83d\u0041"})",
        R"({"a": "\x"})",
        R"({"a": "\u12"})",
        R"({"a": "\u12G4"})",
        R"({"a": "\'"})",
        "{\"a\": \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}",
        "{\"a\": \"\xC3\"}",
        "{\"a\": \"\xC0\xAF\"}",
        "{\"a\": \"\xE0\x80\xAF\"}",
        "{\"a\": \"\xED\xA0\x80\"}",
        "{\"a\": \"\xF4\x90\x80\x80\"}",
        "{\"a\": \"\xF5\x80\x80\x80\"}",
        "{\"a\": \"\xFF\"}",
        "{\"\xC3\": 1}",
        "{\"a\": \"x\ty\"}",
        "{\"a\": \"x\x01\"}",
        "{\"a\": \"x\x7F\"}",
        "{\"a\": \"unterminated}",
        // Structure.
        R"({"a": 1,})",
        R"({"a": 1 "b": 2})",
        R"({"a" 1})",
        R"({a: 1})",
        R"({'a': 1})",
        R"({"a": 1}})",
        R"({"a": 1} x)",
        R"({"a": [1, 2,]})",
        R"({"a": [,]})",
        R"({"a": [[[]], {}, [{"b": [null]}]]})",
        R"({"a": tru})",
        R"({"a": truex})",
        R"({"a": nul})",
        R"({"a": True})",
        R"({"a": 1} // note)",
        "{\"a\": 1}\0"s,
        "{\"a\": 1}\n\0junk"s,
        "{\"a\": 1\0}"s,
        "\0{}"s,
        "",
        "   ",
        "{",
        "}",
        "[",
        "]",
        "\"",
        ",",
        // Not an object.
        "[1, 2]",
        "[]",
        "42",
        "-1.5",
        "\"text\"",
        "true",
        "null",
        "[{\"a\": 1}]",
    };
    for (const std::string& text : texts) ExpectSameAsReference(text);
}

TEST(JsonReader, AgreesOnTheFuzzCorpus) {
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(QVR_SOURCE_DIR "/fuzz/corpus/remote_config")) {
        std::string text;
        ASSERT_TRUE(ReadFileText(entry.path().string(), text, kMaxRemoteConfigBytes));
        ExpectSameAsReference(text);
        ++files;
    }
    EXPECT_GT(files, 0) << "the corpus folder is empty";
}

TEST(JsonReader, NestingAsDeepAsTheSizeLimitAllowsIsCheckedWithoutRecursion) {
    // Each level takes two bytes, so the brackets fill the limit less 16. The text around them in
    // deep is 6 bytes before and 9 after, 15 in all, which brings an even limit to one byte short
    // of full.
    const size_t depth = kMaxRemoteConfigBytes / 2 - 8;
    const std::string deep = "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"b\": 3}";
    RemoteConfigSettings s = ParseRemoteConfig(deep);
    EXPECT_EQ(s.error, "");
    // b comes after the nested value, so finding it shows that reading went on at the right place
    // past the last bracket; a itself gives no setting.
    EXPECT_EQ(s.values, (std::map<std::string, int>{{"b", 3}}));
    // One closing bracket short, so the fault shows only at the very end of the text, with a level
    // still open. The first 17 characters are exactly the expected phrase.
    EXPECT_EQ(ParseRemoteConfig(std::string(depth, '[') + std::string(depth - 1, ']')).error.substr(0, 17),
              "is not valid JSON");
}

TEST(JsonReader, AnErrorSaysWhereAndWhy) {
    // Lines and columns count from 1. On the third line two spaces, the 12 characters of the
    // quoted name, a colon and a space come first, which puts the t of tru at column 17.
    const RemoteConfigSettings s = ParseRemoteConfig("{\n  \"MaxSpeed\": 30,\n  \"StartSpeed\": tru\n}");
    EXPECT_EQ(s.error,
              "is not valid JSON (parse error at line 3, column 17: unexpected 't' where a value belongs)");
    EXPECT_EQ(ParseRemoteConfig(R"({"a": 1e400})").error,
              "is not valid JSON (parse error at line 1, column 7: number overflow parsing '1e400')");
    EXPECT_EQ(ParseRemoteConfig("{\"a\": \"\xFF\"}").error,
              "is not valid JSON (parse error at line 1, column 8: unexpected byte 0xff that is not UTF-8)");
    EXPECT_EQ(ParseRemoteConfig("").error,
              "is not valid JSON (parse error at line 1, column 1: the text ends "
              "where a value belongs)");
}

TEST(RemoteConfigCopyText, ReadsCopiesWrittenBeforeAndWritesOnesThatReadBack) {
    // A copy as the former writer left it on disk.
    nlohmann::json old = {{"format", "qvr-remote-config-copy 1"},
                          {"url", "https://example.invalid/s.json"},
                          {"etag", "W/\"v1\""},
                          {"lastModified", "Fri, 25 Dec 2026 10:00:00 GMT"},
                          {"body", "{\"MaxSpeed\": 300}\n"}};
    auto copy = RemoteConfigCopy::Decode(old.dump(1) + "\n");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->url, "https://example.invalid/s.json");
    EXPECT_EQ(copy->etag, "W/\"v1\"");
    EXPECT_EQ(copy->body, "{\"MaxSpeed\": 300}\n");

    // Control characters and bytes a server sent that are not UTF-8 still give a copy that reads back.
    RemoteConfigCopy odd{"http://h/\x01x\xFF", "{\"a\": \"\\u00e9\", \"b\": 2}", "\"e\t\\\"", "\x7F"};
    const std::string text = odd.Encode();
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    auto back = RemoteConfigCopy::Decode(text);
    ASSERT_TRUE(back) << text;
    // JSON text has to be UTF-8, so the lone 0xFF comes back as U+FFFD, the three bytes EF BF BD.
    // The control character 0x01 is valid when escaped and returns unchanged.
    EXPECT_EQ(back->url, "http://h/\x01x\xEF\xBF\xBD");
    EXPECT_EQ(back->body, odd.body);
    EXPECT_EQ(back->etag, odd.etag);
    EXPECT_EQ(back->lastModified, odd.lastModified);

    // Any field missing or of another kind, or a body that is no settings, is no copy.
    for (const char* field : {"format", "url", "etag", "lastModified", "body"}) {
        nlohmann::json broken = old;
        broken[field] = 1;
        EXPECT_FALSE(RemoteConfigCopy::Decode(broken.dump())) << field;
    }
    // An array is valid JSON but holds no settings. old is changed only now because the loop above
    // copies from it.
    old["body"] = "[1]";
    EXPECT_FALSE(RemoteConfigCopy::Decode(old.dump()));
}

}  // namespace
}  // namespace qvr::test
