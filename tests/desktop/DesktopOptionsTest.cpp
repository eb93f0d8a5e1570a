// qvr's command line: what each option sets, what is refused and why, and that --help lists them all; and
// that qvr-sim, which reads the common options through the same code, agrees with it on every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesktopOptions.hpp"
#include "SimOptions.hpp"

namespace qvr::desktop {
namespace {

TEST(DesktopOptions, DefaultsRunUntilClosedWithAClockSeed) {
    std::string error;
    auto o = ParseDesktopOptions({}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->frames, -1);
    EXPECT_FALSE(o->seed.has_value());
    EXPECT_TRUE(o->recordPath.empty());
    // A desktop is no phone: Escape pauses a run and goes back from a panel, never quits.
    EXPECT_EQ(o->session.platform, RuntimePlatform::Other);
    EXPECT_FALSE(o->session.debugBuild);
    EXPECT_FALSE(o->session.cafebazaar);
    EXPECT_FALSE(o->session.testAds);
    EXPECT_FALSE(o->help);
}

TEST(DesktopOptions, EachOptionSetsItsField) {
    struct Case {
        std::vector<std::string> args;
        bool (*check)(const DesktopOptions&);
    };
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
        {{"--help"}, [](const DesktopOptions& o) { return o.help; }},
        {{"-h"}, [](const DesktopOptions& o) { return o.help; }},
        {{"--version"}, [](const DesktopOptions& o) { return o.version && !o.help; }},
        {{"--remote-config", "https://example.org/rc.json"},
         [](const DesktopOptions& o) { return o.remoteConfig == "https://example.org/rc.json"; }},
        {{"--remote-config", "rc.json"}, [](const DesktopOptions& o) { return o.remoteConfig == "rc.json"; }},
        {{"--frames", "5", "--seed", "7", "--test-ads", "--platform", "other"},
         [](const DesktopOptions& o) {
             return o.frames == 5 && o.seed == 7u && o.session.testAds && o.session.platform == RuntimePlatform::Other;
         }},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        std::string error;
        auto o = ParseDesktopOptions(c.args, error);
        ASSERT_TRUE(o) << joined << ": " << error;
        EXPECT_TRUE(c.check(*o)) << joined;
    }
}

TEST(DesktopOptions, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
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
        EXPECT_NE(error.find(c.reason), std::string::npos) << joined << " gave: " << error;
    }
}

TEST(DesktopOptions, HelpListsEveryOption) {
    const std::string usage = DesktopUsage();
    for (const char* option : {"--frames", "--seed", "--record", "--platform", "--debug-build", "--flavor",
                               "--test-ads", "--remote-config", "--version", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
        // And the parser takes what the text offers.
        std::vector<std::string> args{option};
        if (std::string(option) == "--frames" || std::string(option) == "--seed") args.push_back("1");
        if (std::string(option) == "--record") args.push_back("x.rec");
        if (std::string(option) == "--remote-config") args.push_back("http://127.0.0.1/rc.json");
        if (std::string(option) == "--platform") args.push_back("other");
        if (std::string(option) == "--flavor") args.push_back("googleplay");
        std::string error;
        EXPECT_TRUE(ParseDesktopOptions(args, error)) << option << ": " << error;
    }
}

// Both front-ends read these options through one function; a case that parses differently in one of them
// means that front-end stopped using it. Each line starts with --frames and --seed so that the accepted ones
// compare every common field, not just the defaults (which differ).
TEST(CommonOptions, BothFrontEndsReadThemAlike) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {{}, ""},
        {{"--frames", "0"}, ""},
        {{"--seed", "-1"}, ""},  // wraps to the largest seed in both
        {{"--platform", "ios"}, ""},
        {{"--platform", "other", "--flavor", "cafebazaar", "--debug-build", "--test-ads", "-h"}, ""},
        {{"--help", "--flavor", "cafebazaar", "--flavor", "googleplay"}, ""},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames takes a whole number of frames, 0 or more"},
        {{"--frames", "--seed"}, "--frames takes a whole number of frames, 0 or more"},
        {{"--seed", "1.5"}, "--seed takes a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed takes a whole number"},
        {{"--platform"}, "--platform needs a value"},
        {{"--platform", "Android"}, "--platform takes android, ios or other, not 'Android'"},
        {{"--flavor", ""}, "--flavor takes googleplay or cafebazaar, not ''"},
        {{"--test-ads", "yes"}, "unknown option 'yes' (see --help)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--frames", "9", "--seed", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (auto& a : args) joined += a + " ";
        std::string desktopError, simError;
        auto d = ParseDesktopOptions(args, desktopError);
        auto s = sim::ParseSimOptions(args, simError);
        EXPECT_EQ(desktopError, c.error) << joined;
        EXPECT_EQ(simError, c.error) << joined;
        ASSERT_EQ(d.has_value(), *c.error == '\0') << joined;
        ASSERT_EQ(s.has_value(), *c.error == '\0') << joined;
        if (!d) continue;
        ASSERT_TRUE(d->seed) << joined;
        EXPECT_EQ(*d->seed, s->session.seed) << joined;
        EXPECT_EQ(d->frames, s->frames) << joined;
        // Each keeps its own platform default: the desktop game runs as a desktop, qvr-sim as the phone.
        if (std::find(args.begin(), args.end(), "--platform") != args.end()) {
            EXPECT_EQ(d->session.platform, s->session.platform) << joined;
        } else {
            EXPECT_EQ(d->session.platform, RuntimePlatform::Other) << joined;
            EXPECT_EQ(s->session.platform, RuntimePlatform::Android) << joined;
        }
        EXPECT_EQ(d->session.debugBuild, s->session.debugBuild) << joined;
        EXPECT_EQ(d->session.cafebazaar, s->session.cafebazaar) << joined;
        EXPECT_EQ(d->session.testAds, s->session.testAds) << joined;
        EXPECT_EQ(d->help, s->help) << joined;
    }
}

// qvr-sim's own options go through the same reader (values, number ranges, word choices); the end-to-end runs
// only ever pass it good values.
TEST(CommonOptions, SimOwnOptionsUseTheReadersBoundsAndWording) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
        bool (*check)(const sim::SimOptions&);
    };
    const Case cases[] = {
        {{"--dt", "0", "--bot-skill", "0"},
         "",
         [](const sim::SimOptions& o) { return o.dt == 0 && o.botSkill == 0; }},
        {{"--bot-skill", "1"}, "", [](const sim::SimOptions& o) { return o.botSkill == 1; }},
        {{"--bot-timing", "40"},
         "",
         [](const sim::SimOptions& o) { return o.bot && o.botTimingMs == 40.0f && o.botSkill == 1; }},
        {{"--bot-skill", "1", "--bot-timing", "0"},
         "",
         [](const sim::SimOptions& o) { return o.botTimingMs == 0.0f; }},
        {{"--bot"}, "", [](const sim::SimOptions& o) { return o.bot && !o.botTimingMs; }},
        {{"--ad-fill", "never", "--ad-watch", "close", "--analytics-ready", "fail"},
         "",
         [](const sim::SimOptions& o) {
             return o.session.adFill == AdFill::Never && o.session.adWatch == AdWatch::Close && !o.analyticsReady;
         }},
        {{"--store", "--trace"}, "", [](const sim::SimOptions& o) { return o.storePath == "--trace"; }},
        {{"--screenshot", "3:a.png", "--screenshot", "5:b.png", "--shot-size", "16x8192"},
         "",
         [](const sim::SimOptions& o) {
             return o.screenshots.size() == 2 && o.screenshots[1].frame == 5 &&
                    o.screenshots[1].path == "b.png" && o.shotWidth == 16 && o.shotHeight == 8192;
         }},
        {{"--dt", "-0.01"}, "--dt takes a frame time in seconds, 0 or more", nullptr},
        {{"--dt", "inf"}, "--dt takes a frame time in seconds, 0 or more", nullptr},
        {{"--bot-skill", "1.01"}, "--bot-skill takes a number from 0 to 1", nullptr},
        {{"--bot-skill"}, "--bot-skill needs a value", nullptr},
        {{"--bot-timing", "-1"}, "--bot-timing takes a spread in milliseconds from 0 to 1000", nullptr},
        {{"--bot-timing", "1000.5"}, "--bot-timing takes a spread in milliseconds from 0 to 1000", nullptr},
        {{"--bot-timing", "40", "--bot-skill", "0.7"},
         "--bot-timing and --bot-skill are two ways for the bot to err: give one",
         nullptr},
        {{"--bot-skill", "0.7", "--bot-timing", "40"},
         "--bot-timing and --bot-skill are two ways for the bot to err: give one",
         nullptr},
        {{"--analytics-ready", "maybe"}, "--analytics-ready takes ok or fail, not 'maybe'", nullptr},
        {{"--ad-fill", "sometimes"}, "--ad-fill takes always or never, not 'sometimes'", nullptr},
        {{"--ad-watch", "Full"}, "--ad-watch takes full or close, not 'Full'", nullptr},
        {{"--replay"}, "--replay needs a value", nullptr},
        {{"--screenshot", "0:a.png"}, "--screenshot takes FRAME:PATH with a frame of 1 or more", nullptr},
        {{"--screenshot", "4:"}, "--screenshot takes FRAME:PATH with a frame of 1 or more", nullptr},
        {{"--shot-size", "15x20"}, "--shot-size takes WIDTHxHEIGHT, each 16 to 8192", nullptr},
        {{"--record", "x", "--window"}, "unknown option '--window' (see --help)", nullptr},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        std::string error;
        auto o = sim::ParseSimOptions(c.args, error);
        EXPECT_EQ(error, c.error) << joined;
        ASSERT_EQ(o.has_value(), c.check != nullptr) << joined;
        if (o) {
            EXPECT_TRUE(c.check(*o)) << joined;
        }
    }
}

}  // namespace
}  // namespace qvr::desktop
