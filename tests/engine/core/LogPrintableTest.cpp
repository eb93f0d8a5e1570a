// What reaches the terminal: text from files (remote settings keys, store keys, script lines) can neither
// drive the terminal with control sequences nor forge a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.hpp"

namespace qvr::test {
namespace {

TEST(LogPrintable, EscapesEveryControlCharacterAndKeepsTheRest) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain words, 42 (ok) = \"yes\"", "plain words, 42 (ok) = \"yes\""},
        {"clear\x1b[2J\x1b[H", "clear\\x1b[2J\\x1b[H"},
        {"\x1b]0;retitled\x07", "\\x1b]0;retitled\\x07"},
        {"key\nerror: forged", "key\\nerror: forged"},
        {"back\rover\ttab\b", "back\\rover\\ttab\\x08"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 csi \xc2\x9b"
         "31m",
         "c1 csi \\u009b31m"},
        {"raw \x9b"
         "31m and \xff",
         "raw \\x9b31m and \\xff"},
        {"cut \xe6\x97", "cut \\xe6\\x97"},
        // Bytes that are not UTF-8 show as their bytes, read as the one decoder reads them.
        {"overlong \xe0\x80\xaf", "overlong \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"cut \xe2\x82z", "cut \\xe2\\x82z"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"utf-16 \xff\xfe", "utf-16 \\xff\\xfe"},
        {"last \xf4\x8f\xbf\xbf", "last \xf4\x8f\xbf\xbf"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x9a\x80 \xc2\xa0nbsp",
         "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x9a\x80 \xc2\xa0nbsp"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::Printable(c.text), c.shown) << c.shown;
}

TEST(LogPrintable, TheEchoToTheTerminalIsOneSafeLinePerLogLine) {
    Log::SetEcho(true);
    ::testing::internal::CaptureStderr();
    Log::Warning("Remote config: \"\x1b[2J\x1b]0;pwned\x07\nerror: forged\" in remote.json is not a number");
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        out,
        "warning: Remote config: \"\\x1b[2J\\x1b]0;pwned\\x07\\nerror: forged\" in remote.json is not a "
        "number\n");
}

}  // namespace
}  // namespace qvr::test
