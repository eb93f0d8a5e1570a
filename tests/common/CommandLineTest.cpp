// The options every front-end reads through the shared command-line code: qvr and qvr-sim agree on each
// of them, and qvr-sim's own options use the same readers, bounds and wording.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommandLine.hpp"
#include "DesktopOptions.hpp"
#include "SimOptions.hpp"

namespace qvr::desktop {
namespace {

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
        {{"--no-effects"}, ""},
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
        EXPECT_EQ(d->session.effects, s->session.effects) << joined;
        EXPECT_EQ(d->session.effects, joined.find("--no-effects") == std::string::npos) << joined;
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
             return o.session.adFill == AdFill::Never && o.session.adWatch == AdWatch::Close &&
                    !o.analyticsReady;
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
        {{"--record", "x", "--windows"}, "unknown option '--windows' (see --help)", nullptr},
        // The window the game is laid out for, and the edges its interface keeps clear of.
        {{"--window", "1920x1080", "--safe-area", "10,20,30,40"},
         "",
         [](const sim::SimOptions& o) {
             const Insets& s = o.window.safe;
             return o.window.width == 1920 && o.window.height == 1080 && s.top == 10 && s.right == 20 &&
                    s.bottom == 30 && s.left == 40;
         }},
        {{},
         "",
         [](const sim::SimOptions& o) {
             return o.window == (ViewShape{1080, 1920});
         }},
        // A screenshot is two thirds of the window unless sized, the insets scaled with it.
        {{"--window", "1080x2340", "--safe-area", "90,0,30,0"},
         "",
         [](const sim::SimOptions& o) {
             const ViewShape shot = o.ShotView(o.window);
             return shot.width == 720 && shot.height == 1560 && shot.safe.top == 60 && shot.safe.bottom == 20;
         }},
        {{"--window", "1080"}, "--window takes WIDTHxHEIGHT, each 16 to 8192", nullptr},
        {{"--window"}, "--window needs a value", nullptr},
        {{"--safe-area", "1,2,3"},
         "--safe-area takes TOP,RIGHT,BOTTOM,LEFT: four pixel counts from 0 to 8192",
         nullptr},
        {{"--safe-area", "1,2,3,4,5"},
         "--safe-area takes TOP,RIGHT,BOTTOM,LEFT: four pixel counts from 0 to 8192",
         nullptr},
        {{"--safe-area", "-1,0,0,0"},
         "--safe-area takes TOP,RIGHT,BOTTOM,LEFT: four pixel counts from 0 to 8192",
         nullptr},
        {{"--window", "100x100", "--safe-area", "60,0,40,0"},
         "--safe-area leaves nothing of the 100x100 window: its insets must add up to less than its sides",
         nullptr},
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

// Option values read as strtoll and strtof read them, with nothing after the number and no overflow.
TEST(CommonOptions, NumbersReadWholeAndFinite) {
    struct Case {
        const char* text;
        bool whole, finite;
        double value;  // of the float when finite
    };
    const Case cases[] = {
        {"12", true, true, 12},
        {" +12", true, true, 12},
        {"-0", true, true, 0},
        {"12 ", false, false, 0},
        {"12x", false, false, 0},
        {"", false, false, 0},
        {"9223372036854775807", true, true, 9223372036854775807.0},
        {"9223372036854775808", false, true, 9223372036854775808.0},
        {"0.6", false, true, 0.6f},
        {".5e1", false, true, 5},
        {"0x1p-3", false, true, 0.125},
        {"1e38", false, true, 1e38f},
        {"1e39", false, false, 0},   // past the float range
        {"1e-39", false, false, 0},  // below the normal range, inexact
        {"2e-38", false, true, 2e-38f},
        {"inf", false, false, 0},
        {"nan", false, false, 0},
    };
    for (const Case& c : cases) {
        int64_t whole = -1;
        float finite = -1;
        EXPECT_EQ(ParseWholeNumber(c.text, whole), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(ParseFiniteFloat(c.text, finite), c.finite) << '"' << c.text << '"';
        if (c.finite) {
            EXPECT_EQ(finite, static_cast<float>(c.value)) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace qvr::desktop
