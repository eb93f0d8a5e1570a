// qvr's command line: what each option sets, what is refused and why, and that --help lists them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesktopOptions.hpp"
#include "SimOptions.hpp"

namespace qvr::desktop {
namespace {

// These tests hand argument lists to ParseDesktopOptions, which returns filled options, or nothing
// together with an error text. Two tables cover what is accepted and what is refused, one command
// line per row, and the defaults are checked from an empty list. The last test ties DesktopUsage
// to the parser, so that the help text and the accepted options cannot drift apart for the options
// it names. No state is shared between the tests.
TEST(DesktopOptions, DefaultsRunUntilClosedWithAClockSeed) {
    std::string error;
    auto o = ParseDesktopOptions({}, error);
    ASSERT_TRUE(o) << error;
    // The default is -1 because 0 is a valid count of its own, accepted from --frames 0 in the
    // table below.
    EXPECT_EQ(o->frames, -1);
    // The seed is an optional so that --seed 0 can be told from no seed at all.
    EXPECT_FALSE(o->seed.has_value());
    EXPECT_TRUE(o->recordPath.empty());
    // A desktop is no phone: Escape pauses a run and goes back from a panel, never quits.
    EXPECT_EQ(o->session.platform, RuntimePlatform::Other);
    EXPECT_FALSE(o->session.debugBuild);
    EXPECT_FALSE(o->session.cafebazaar);
    EXPECT_FALSE(o->session.testAds);
    EXPECT_FALSE(o->verbose) << "the terminal gets warnings and errors only";
    EXPECT_FALSE(o->help);
}

TEST(DesktopOptions, EachOptionSetsItsField) {
    struct Case {
        std::vector<std::string> args;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // judge by the options alone.
        bool (*check)(const DesktopOptions&);
    };
    // Zero appears for both --frames and --seed, to show it is kept as a value and not taken for
    // unset. The row with two --flavor options shows that the later one wins, and the last row
    // that several options in one call do not disturb each other.
    const Case cases[] = {
        {{"--frames", "120"}, [](const DesktopOptions& o) { return o.frames == 120; }},
        {{"--frames", "0"}, [](const DesktopOptions& o) { return o.frames == 0; }},
        {{"--seed", "42"}, [](const DesktopOptions& o) { return o.seed == 42u; }},
        {{"--seed", "0"}, [](const DesktopOptions& o) { return o.seed == 0u; }},
        {{"--record", "run.rec"}, [](const DesktopOptions& o) { return o.recordPath == "run.rec"; }},
        {{"--platform", "ios"},
         [](const DesktopOptions& o) { return o.session.platform == RuntimePlatform::IPhone; }},
        {{"--platform", "other"},
         [](const DesktopOptions& o) { return o.session.platform == RuntimePlatform::Other; }},
        {{"--platform", "android"},
         [](const DesktopOptions& o) { return o.session.platform == RuntimePlatform::Android; }},
        {{"--debug-build"}, [](const DesktopOptions& o) { return o.session.debugBuild; }},
        {{"--flavor", "cafebazaar"}, [](const DesktopOptions& o) { return o.session.cafebazaar; }},
        {{"--flavor", "cafebazaar", "--flavor", "googleplay"},
         [](const DesktopOptions& o) { return !o.session.cafebazaar; }},
        {{"--test-ads"}, [](const DesktopOptions& o) { return o.session.testAds; }},
        {{"--verbose"}, [](const DesktopOptions& o) { return o.verbose; }},
        {{"--help"}, [](const DesktopOptions& o) { return o.help; }},
        {{"-h"}, [](const DesktopOptions& o) { return o.help; }},
        {{"--version"}, [](const DesktopOptions& o) { return o.version && !o.help; }},
        {{"--remote-config", "https://example.org/rc.json"},
         [](const DesktopOptions& o) { return o.remoteConfig == "https://example.org/rc.json"; }},
        {{"--remote-config", "rc.json"}, [](const DesktopOptions& o) { return o.remoteConfig == "rc.json"; }},
        {{"--frames", "5", "--seed", "7", "--test-ads", "--platform", "other"},
         [](const DesktopOptions& o) {
             return o.frames == 5 && o.seed == 7u && o.session.testAds &&
                    o.session.platform == RuntimePlatform::Other;
         }},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The arguments are joined only to name the row in a failure message.
        for (auto& a : c.args) joined += a + " ";
        std::string error;
        auto o = ParseDesktopOptions(c.args, error);
        // This has to stop the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(o) << joined << ": " << error;
        EXPECT_TRUE(c.check(*o)) << joined;
    }
}

// A refusal must give both an empty result and a message holding the expected reason, so a right
// refusal for a wrong reason still fails.
TEST(DesktopOptions, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // The --frames rows try a sign, trailing letters, an empty value and a number too large for 64
    // bits, and all get the same reason. A missing value is reported differently from an empty
    // one, as the --record rows show. In the last row a good option comes first, and the unknown
    // one after it still refuses the whole line.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames takes a whole number"},
        {{"--frames", "12x"}, "--frames takes a whole number"},
        {{"--frames", ""}, "--frames takes a whole number"},
        {{"--frames", "99999999999999999999999"}, "--frames takes a whole number"},
        {{"--seed", "abc"}, "--seed takes a whole number"},
        {{"--seed"}, "--seed needs a value"},
        {{"--record"}, "--record needs a value"},
        {{"--record", ""}, "--record needs a file path"},
        {{"--remote-config"}, "--remote-config needs a value"},
        {{"--remote-config", ""}, "--remote-config needs a file path or a URL"},
        {{"--platform", "windows"}, "--platform takes android, ios or other, not 'windows'"},
        {{"--flavor", "steam"}, "--flavor takes googleplay or cafebazaar, not 'steam'"},
        {{"--flavor"}, "--flavor needs a value"},
        {{"--dt", "0.1"}, "unknown option '--dt'"},
        {{"frames"}, "unknown option 'frames'"},
        {{"--frames", "10", "--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        std::string error;
        EXPECT_FALSE(ParseDesktopOptions(c.args, error)) << joined;
        // A substring search lets the message carry more text around the reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << joined << " gave: " << error;
    }
}

TEST(DesktopOptions, HelpListsEveryOption) {
    const std::string usage = DesktopUsage();
    // This list is kept by hand, so a new option is checked against the help text only once it is
    // added here.
    for (const char* option : {"--frames", "--seed", "--record", "--platform", "--debug-build", "--flavor",
                               "--test-ads", "--remote-config", "--verbose", "--version", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
        // And the parser takes what the text offers.
        std::vector<std::string> args{option};
        // Options that need a value get a valid one, so --frames is parsed as --frames 1. A new
        // option with a value needs its own line here, or the parser would refuse it for the
        // missing value.
        if (std::string(option) == "--frames" || std::string(option) == "--seed") args.push_back("1");
        if (std::string(option) == "--record") args.push_back("x.rec");
        if (std::string(option) == "--remote-config") args.push_back("http://127.0.0.1/rc.json");
        if (std::string(option) == "--platform") args.push_back("other");
        if (std::string(option) == "--flavor") args.push_back("googleplay");
        std::string error;
        EXPECT_TRUE(ParseDesktopOptions(args, error)) << option << ": " << error;
    }
}

}  // namespace
}  // namespace qvr::desktop
