#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Random.hpp"
#include "engine/core/Time.hpp"

namespace qvr {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One clock through a run of awkward frames: each frame is sanitised, clamped, then scaled, and the game
// clock is the sum of what the frames gave.
TEST(Time, FramesAreSanitisedClampedThenScaledAndSummed) {
    struct Case {
        const char* name;
        float raw, scale;
        float wantUnscaled, wantDelta;
    };
    const float third = Time::kMaxDeltaTime;
    const std::vector<Case> cases{
        {"ordinary", 0.125f, 1, 0.125f, 0.125f},
        {"a stall is clamped to 1/3 s", 5.0f, 1, third, third},
        {"exactly the clamp", third, 1, third, third},
        {"infinite", kInf, 1, third, third},
        {"NaN counts as 0", kNaN, 1, 0, 0},
        {"negative counts as 0", -0.25f, 1, 0, 0},
        {"minus infinity counts as 0", -kInf, 1, 0, 0},
        {"half speed", 0.25f, 0.5f, 0.25f, 0.125f},
        {"the clamp applies to real time, before the scale", 2.0f, 2, third, 2 * third},
        {"paused", 0.25f, 0, 0.25f, 0},
        {"a negative scale counts as 0", 0.25f, -1, 0.25f, 0},
    };
    Time time;
    double gameTime = 0;
    int64_t frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time.SetTimeScale(c.scale);
        time.Advance(c.raw);
        ++frames;
        gameTime += c.wantDelta;
        EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), c.wantUnscaled);
        EXPECT_FLOAT_EQ(time.DeltaTime(), c.wantDelta);
        EXPECT_NEAR(time.GameTime(), gameTime, 1e-5);
        EXPECT_EQ(time.FrameCount(), frames) << "every frame counts, even an empty one";
    }
    EXPECT_EQ(time.TimeScale(), 0.0f);
}

// A NaN scale would turn the game clock into NaN for the rest of the run, as a NaN frame time would.
TEST(Time, NaNTimeScaleNeverReachesTheClock) {
    Time time;
    time.Advance(0.25f);
    time.SetTimeScale(kNaN);
    time.Advance(0.25f);
    EXPECT_FALSE(std::isnan(time.DeltaTime()));
    EXPECT_FALSE(std::isnan(time.GameTime()));
    time.SetTimeScale(1);
    time.Advance(0.25f);
    EXPECT_FALSE(std::isnan(time.GameTime())) << "the clock recovers once the scale is sane";
}

// Hours of play: the clock stays on frames x step, and far beyond that it still moves. Summed in float it
// was 2.8 s off after an hour at 60 fps, 30 s at 300 fps, and stood still after a few days.
TEST(Time, ClockDoesNotDriftOverHoursOfFrames) {
    struct Case {
        float step;
        double hours;
    };
    for (const Case& c : {Case{1.0f / 60.0f, 2}, Case{1.0f / 300.0f, 1}, Case{1.0f / 144.0f, 1}}) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        Time time;
        const auto frames = static_cast<int64_t>(c.hours * 3600.0 / static_cast<double>(c.step));
        for (int64_t i = 0; i < frames; ++i) time.Advance(c.step);
        const double exact = static_cast<double>(frames) * static_cast<double>(c.step);
        EXPECT_NEAR(time.GameSeconds(), exact, 1e-3);
        EXPECT_NEAR(time.GameTime(), exact, 1e-3) << "what game code reads is the same clock, rounded";
    }

    // Past 73 hours of 60 fps a float sum gains nothing from a frame; the clock must keep going.
    Time time;
    const int64_t days = 4 * 24 * 3600 * 60;
    for (int64_t i = 0; i < days; ++i) time.Advance(1.0f / 60.0f);
    const double before = time.GameSeconds();
    for (int i = 0; i < 60; ++i) time.Advance(1.0f / 60.0f);
    EXPECT_NEAR(time.GameSeconds() - before, 1.0, 1e-6);
    EXPECT_GT(time.GameTime(), static_cast<float>(before)) << "a second later the float has moved on too";
}

TEST(Random, SameSeedGivesTheSameSequence) {
    Random a(42), b(42), other(43);
    Random reseeded(7);
    reseeded.NextU32();
    reseeded.Seed(42);
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        // Mixed calls, as game code makes them.
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32()) << i;
        EXPECT_EQ(x, reseeded.NextU32()) << i;
        differences += x != other.NextU32();
        EXPECT_EQ(a.Range(-50, 50), b.Range(-50, 50));
        EXPECT_EQ(a.Range(0.0f, 1.0f), b.Range(0.0f, 1.0f));
        reseeded.Range(-50, 50);
        reseeded.Range(0.0f, 1.0f);
        other.Range(-50, 50);
        other.Range(0.0f, 1.0f);
    }
    EXPECT_GT(differences, 990) << "a neighbouring seed gives an unrelated sequence";
}

TEST(Random, IntRangeCoversMinUpToButNotIncludingMax) {
    struct Case {
        int min, max;
    };
    for (const Case& c :
         std::vector<Case>{{0, 5}, {-3, 2}, {-1, 0}, {0, 1}, {10, 26}, {INT_MAX - 3, INT_MAX}}) {
        SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
        Random rng(99);
        std::map<int, int> counts;
        const int draws = 4000 * (c.max - c.min);
        for (int i = 0; i < draws; ++i) {
            int v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++counts[v];
        }
        EXPECT_EQ(static_cast<int>(counts.size()), c.max - c.min) << "every value comes out";
        for (auto& [v, n] : counts) EXPECT_NEAR(n, 4000, 400) << "value " << v;
    }
    // The widest span stays inside and never reaches the top.
    Random rng(5);
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 10000; ++i) {
        int v = rng.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        sawNegative = sawNegative || v < 0;
        sawPositive = sawPositive || v > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, IntRangeWithMaxNotAboveMinGivesMin) {
    Random rng(3);
    for (auto [min, max] : std::vector<std::pair<int, int>>{{7, 7}, {9, 3}, {0, -1}, {INT_MAX, INT_MIN}}) {
        for (int i = 0; i < 50; ++i) EXPECT_EQ(rng.Range(min, max), min) << min << ", " << max;
    }
}

TEST(Random, FloatRangeStaysWithinBothBounds) {
    struct Case {
        float min, max;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {-5, 5}, {1e6f, 1e6f + 1}, {-1e30f, 1e30f}, {5, 1}}) {
        SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << "]");
        Random rng(11);
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 20000; ++i) {
            float v = rng.Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Spread over the whole range, not bunched at one end.
        EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
        EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
    }
}

TEST(Random, FloatRangeReachesBothBoundsAndEqualBoundsGiveThatValue) {
    Random rng(17);
    for (float v : {0.0f, -2.5f, 1e9f}) EXPECT_EQ(rng.Range(v, v), v);
    // With no float between the bounds, every draw is one of them, and both come out.
    const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
    int los = 0, his = 0;
    for (int i = 0; i < 1000; ++i) {
        float v = rng.Range(lo, hi);
        ASSERT_TRUE(v == lo || v == hi) << v;
        (v == lo ? los : his)++;
    }
    EXPECT_GT(los, 0);
    EXPECT_GT(his, 0);
}

// The art's shapes and the sounds' noise come from it: its stream is xorshift32's (13, 17, 5), fixed for
// good.
TEST(XorShift32, GivesTheFixedStreamAndSpreadsItOverTheUnitInterval) {
    XorShift32 one(1), zero(0);
    for (uint32_t expected : {270369u, 67634689u, 2647435461u, 307599695u}) {
        EXPECT_EQ(one.NextU32(), expected);
        EXPECT_EQ(zero.NextU32(), expected) << "a seed of 0, which would stay at 0, starts as 1 does";
    }
    XorShift32 dice(7);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const float u = dice.Unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
        const float v = dice.Uniform(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

}  // namespace
}  // namespace qvr
