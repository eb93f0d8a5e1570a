// The background gradient and the in-game score count-up: the colours before the first frame, the band
// fades that landings start, and the count-up's truncated steps, on the real scene. Frame times of 1/64 s
// and durations that are multiples of it keep every step exact.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "generation/GameColors.hpp"
#include "session/FlowFixture.hpp"

namespace qvr {
namespace {

using test::FlowOptions;
using Strings = std::vector<std::string>;

constexpr float kExactDt = 1.0f / 64.0f;

class GradientScore : public test::FlowFixture {
protected:
    Material& Bg() { return *Gm().bgGradient->material; }
    Color Top() { return Bg().GetColor("_ColorTop"); }
    Color Bot() { return Bg().GetColor("_ColorBot"); }
    static BgRangeColor Band(int32_t score) { return *GameColors::getCurrentBgColor(score); }
    std::string& Label() { return Gm().currentScore->text; }
    // What the label holds where nothing wrote it (a named string: g++ 12 warns falsely on the literal).
    static inline const std::string kUnwritten = "-";

    // Starts the count-up after a frame of `dt` (its first step reads that frame's time), then steps frames
    // of `dt` until it ends. Returns what the label showed after each step. The task ends one frame after
    // the step that wrote the target, without writing, which a marker left in the label shows.
    Strings CountUp(float lerpSpeed, int32_t from, int32_t to, float dt) {
        Step(1, {}, dt);
        Label() = kUnwritten;
        TaskHandle h = Gm().StartTask(Gm().UpdateScoreText(lerpSpeed, to, from));
        Strings shown{Label()};
        size_t frames = 0;
        for (; frames < 200 && E().scene.Tasks().IsRunning(h); ++frames) {
            Label() = kUnwritten;
            Step(1, {}, dt);
            if (E().scene.Tasks().IsRunning(h) || Label() != kUnwritten) shown.push_back(Label());
        }
        EXPECT_FALSE(E().scene.Tasks().IsRunning(h)) << "the count-up did not end";
        EXPECT_EQ(frames, shown.size()) << "it ends on the frame after its last write";
        return shown;
    }
};

TEST_F(GradientScore, ColoursAreTheScoreZeroBandBeforeTheFirstFrame) {
    FlowOptions options;
    options.warmUpFrames = 0;
    options.play = false;
    Start(options);
    ASSERT_EQ(E().time.FrameCount(), 0);
    EXPECT_EQ(Top(), Band(0).topColor);
    EXPECT_EQ(Bot(), Band(0).botColor);
}

TEST_F(GradientScore, CountUpShowsTruncatedValuesAndTheExactTargetOnItsLastStep) {
    struct Case {
        const char* name;
        float lerpSpeed;
        int32_t from, to;
        float dt;
        Strings shown;
    };
    const Case cases[] = {
        // t = 0.25, 0.5, 0.75, 1: the old score until the step on which t reaches 1.
        {"one point", 4 * kExactDt, 40, 41, kExactDt, {"40", "40", "40", "41"}},
        {"a frame longer than the count-up", 0.05f, 40, 41, 0.25f, {"41"}},
        {"ten points in one long frame", 0.5f, 0, 10, 1.0f / 3.0f, {"6", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        EXPECT_EQ(CountUp(c.lerpSpeed, c.from, c.to, c.dt), c.shown);
    }
}

TEST_F(GradientScore, TenPointsCountThroughEveryValueInHalfASecond) {
    Start();
    Strings shown = CountUp(0.5f, 40, 50, kExactDt);
    ASSERT_EQ(shown.size(), 32u) << "0.5 s of 1/64 s steps";
    Strings distinct;
    for (auto& s : shown)
        if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
    EXPECT_EQ(distinct, (Strings{"40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50"}));
    EXPECT_EQ(shown.back(), "50");
    EXPECT_EQ(shown[shown.size() - 2], "49") << "50 only on the last step";
}

TEST_F(GradientScore, LandingCountsTheLabelUpFromTheOldScore) {
    struct Case {
        int32_t distance;
        Strings distinct;
        size_t maxSteps;  // points x 0.05 s of 1/60 s frames, one more for rounding
    };
    const Case cases[] = {
        {1, {"0", "1"}, 4},
        {3, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        Start();
        Label() = kUnwritten;
        ScoreLanding(c.distance);
        Strings shown{Label()};
        for (int i = 0; i < 60; ++i) {
            Step();
            shown.push_back(Label());
        }
        const std::string target = c.distance == 1 ? "1" : "10";
        size_t first = 0;
        while (first < shown.size() && shown[first] != target) ++first;
        ASSERT_LT(first, shown.size()) << "the label never showed the new score";
        EXPECT_LE(first + 1, c.maxSteps);
        EXPECT_GE(first + 2, c.maxSteps) << "the count-up ended early";
        Strings distinct;
        for (size_t i = 0; i <= first; ++i)
            if (distinct.empty() || distinct.back() != shown[i]) distinct.push_back(shown[i]);
        EXPECT_EQ(distinct, c.distinct);
        for (size_t i = first; i < shown.size(); ++i) EXPECT_EQ(shown[i], target) << "step " << i;
    }
}

TEST_F(GradientScore, FadeInAFrameLongerThanItsDurationEndsOnTheExactColours) {
    Start();
    const Color top{0.9f, 0.1f, 0.3f, 1}, bot{0.2f, 0.7f, 0.05f, 0.5f};
    Step(1, {}, 0.25f);
    TaskHandle h = Gm().StartTask(Gm().updateBgGradient(0.2f, top, bot));
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Bot(), bot);
    Step(1, {}, 0.25f);
    EXPECT_FALSE(E().scene.Tasks().IsRunning(h));
}

TEST_F(GradientScore, CrossingIntoANewBandFadesOverOneAndAHalfSeconds) {
    Start();
    const BgRangeColor from = Band(0), to = Band(100);
    ASSERT_NE(from.topColor, to.topColor);
    while (Gm().getScore() < 90) {
        Land(3);
        EXPECT_EQ(Top(), from.topColor) << "score " << Gm().getScore() << " is still in the first band";
        EXPECT_EQ(Bot(), from.botColor) << "score " << Gm().getScore();
    }

    ScoreLanding(Active() + 3);
    ASSERT_EQ(Gm().getScore(), 100);
    EXPECT_NE(Top(), from.topColor) << "the fade's first step runs at once";
    StepSeconds(0.75f);
    // Halfway on every channel that changes, give or take a frame of the 1.5 s (the first step came at once).
    const Color start = from.topColor, end = to.topColor, now = Top();
    for (auto [a, b, v] : {std::array{start.r, end.r, now.r}, std::array{start.g, end.g, now.g},
                           std::array{start.b, end.b, now.b}}) {
        if (std::abs(b - a) < 0.05f) continue;
        float progress = (v - a) / (b - a);
        EXPECT_GE(progress, 0.5f - 1e-3f) << ::testing::PrintToString(now);
        EXPECT_LE(progress, 0.5f + 2.0f / 90.0f + 1e-3f) << ::testing::PrintToString(now);
    }
    StepSeconds(0.7f);
    EXPECT_NE(Top(), to.topColor) << "not there before 1.5 s";
    StepSeconds(0.1f);
    EXPECT_EQ(Top(), to.topColor);
    EXPECT_EQ(Bot(), to.botColor);

    // A new session controller starts again from the first band.
    Click("pauseBtn");
    Click("pauseBackToHomeBtn");
    ASSERT_TRUE(StepUntilReloaded());
    EXPECT_EQ(Top(), from.topColor);
    EXPECT_EQ(Bot(), from.botColor);
}

TEST_F(GradientScore, LandingInTheSameBandFadesOnlyWhenTheScreenDiffersFromIt) {
    struct Case {
        const char* name;
        float offset;  // added to the top colour's red on screen before the landing
        bool fades;
    };
    const Case cases[] = {
        {"colours on screen equal to the band within 1e-10", 1e-6f, false},
        {"colours on screen away from the band", 1e-3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        Land(1);
        Color shifted = Band(0).topColor;
        shifted.r += c.offset;
        Bg().SetColor("_ColorTop", shifted);
        Land(1);
        StepSeconds(1.0f);
        ASSERT_EQ(Gm().getScore(), 2);
        if (c.fades) {
            EXPECT_EQ(Top(), Band(0).topColor) << "faded back to the band";
        } else {
            EXPECT_EQ(Top(), shifted) << "no fade wrote the colours";
        }
        EXPECT_EQ(Bot(), Band(0).botColor);
    }
}

}  // namespace
}  // namespace qvr
