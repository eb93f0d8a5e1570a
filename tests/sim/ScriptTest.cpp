// The headless runner's input script: "FRAME kind [args]" per line, '#' comments, errors naming the line.
#include <gtest/gtest.h>

#include <string>

#include "Script.hpp"

namespace qvr::sim {
namespace {

TEST(Script, ParsesEveryEventKindAndSkipsCommentsAndBlankLines) {
    std::string error;
    auto script = Script::Parse(
        "# a comment line\n"
        "\n"
        "   \t\n"
        "1 tap\n"
        "2 tap 100.5 -20\n"
        "3 space   # fire\n"
        "  4   escape  \n"
        "5 click PlayButton\n"
        "5 tap\n"
        "7 space\n"
        "7 click Home\n"
        "9000000000 tap\n",
        error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(error.empty());
    // Twelve lines less the comment, the empty one and the one of spaces and a tab leave nine
    // events.
    ASSERT_EQ(script->Events().size(), 9u);
    // Events keep the order of the file: index 6 is "7 space" and index 7 is "7 click Home".
    EXPECT_EQ(script->Events()[7].kind, ScriptEvent::Kind::Click);
    // 9000000000 does not fit in 32 bits, so frame numbers need a wider type all the way through
    // the parser.
    EXPECT_EQ(script->Events()[8].frame, 9000000000);

    InputFrame f1 = script->InputFor(1);
    EXPECT_TRUE(f1.pointerDown);
    EXPECT_EQ(f1.pointer.x, 540);  // the default tap is the middle of the canvas
    EXPECT_EQ(f1.pointer.y, 960);
    EXPECT_FALSE(f1.space || f1.escape || f1.clickWidget);

    InputFrame f2 = script->InputFor(2);
    EXPECT_TRUE(f2.pointerDown);
    EXPECT_FLOAT_EQ(f2.pointer.x, 100.5f);
    EXPECT_FLOAT_EQ(f2.pointer.y, -20.0f);

    EXPECT_TRUE(script->InputFor(3).space);
    EXPECT_FALSE(script->InputFor(3).pointerDown);
    EXPECT_TRUE(script->InputFor(4).escape);

    // Several events on one frame come together.
    InputFrame f5 = script->InputFor(5);
    ASSERT_NE(f5.clickWidget, nullptr);
    EXPECT_EQ(*f5.clickWidget, "PlayButton");
    EXPECT_TRUE(f5.pointerDown);
    InputFrame f7 = script->InputFor(7);
    EXPECT_TRUE(f7.space);
    ASSERT_NE(f7.clickWidget, nullptr);
    EXPECT_EQ(*f7.clickWidget, "Home");

    // Frames without events are empty.
    InputFrame f6 = script->InputFor(6);
    EXPECT_FALSE(f6.pointerDown || f6.space || f6.escape || f6.clickWidget);
    EXPECT_FALSE(script->InputFor(0).pointerDown);

    // An empty script is valid and differs from a failed parse: the result is set and holds no
    // events.
    auto empty = Script::Parse("", error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Events().empty());
}

TEST(Script, RejectsBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* line;   // the line the message must name
        const char* about;  // and a word of its reason
    };
    const Case cases[] = {
        {"0 tap\n", "script line 1:", "frame"},
        {"-3 tap\n", "script line 1:", "frame"},
        {"x tap\n", "script line 1:", "frame"},
        {"3x tap\n", "script line 1:", "frame"},
        {"99999999999999999999 tap\n", "script line 1:", "frame"},
        {"1 tap\n3\n", "script line 2:", "unknown event"},
        {"1 tap\n\n# c\n4 jump\n", "script line 4:", "jump"},
        {"3 TAP\n", "script line 1:", "TAP"},
        {"3 tap 1\n", "script line 1:", "tap"},
        {"3 tap 1 2 3\n", "script line 1:", "tap"},
        {"3 tap a b\n", "script line 1:", "coordinates"},
        {"3 tap nan 5\n", "script line 1:", "coordinates"},
        {"3 tap 5 inf\n", "script line 1:", "coordinates"},
        {"3 space now\n", "script line 1:", "space"},
        {"3 escape 1\n", "script line 1:", "escape"},
        {"3 click\n", "script line 1:", "widget"},
        {"3 click A B\n", "script line 1:", "widget"},
        {"3 click A\n4 click B\n4 click C\n", "script line 3:", "one click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto script = Script::Parse(c.text, error);
        EXPECT_FALSE(script);
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_NE(error.find(c.about), std::string::npos) << error;
    }
}

TEST(Script, LoadReportsAnUnreadableFile) {
    std::string error;
    EXPECT_FALSE(Script::Load("/nonexistent/dir/script.txt", error));
    // The message must carry the path, so that whoever passed it can tell which file failed.
    EXPECT_NE(error.find("/nonexistent/dir/script.txt"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvr::sim
