/*
 * Checks the sound of the finished clips by measuring their samples, with no stored reference
 * audio. A table gives each clip's maker and limits, and the general tests run over it; the later
 * ones call the makers directly to compare particular clips or parts of one. Peak, energy, RMS
 * level and the rate of sign changes stand in for loudness and pitch. Each test makes its own
 * clips, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/SoundSynth.hpp"

namespace qvr {
namespace {

struct ClipCase {
    const char* name;
    AudioClip (*make)();
    // Both limits are inclusive.
    float minSeconds, maxSeconds;
    // False for the theme, which loops and so is excused from starting and ending in silence.
    bool oneShot;
};

const ClipCase kClips[] = {
    {"Theme", MakeThemeClip, 8.0f, 16.0f, false},   {"Loose", MakeLooseClip, 0.6f, 1.0f, true},
    {"Hit1", MakeHit1Clip, 0.15f, 0.35f, true},     {"Hit2", MakeHit2Clip, 0.15f, 0.35f, true},
    {"Hit3", MakeHit3Clip, 0.15f, 0.35f, true},     {"GainRocket", MakeGainRocketClip, 0.2f, 1.0f, true},
    {"TakeOff", MakeTakeOffClip, 0.5f, 0.7f, true},
};

// The default range is the whole clip, since the end is cut to the sample count. An empty range
// gives 0.
float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float m = 0;
    // A NaN sample is passed over here, because std::max keeps m when the comparison is false;
    // finiteness needs its own check.
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) m = std::max(m, std::fabs(s[i]));
    return m;
}

// A sum, not an average, so a longer clip scores higher at the same level.
double Energy(const std::vector<float>& s) {
    double e = 0;
    for (float x : s) e += static_cast<double>(x) * x;
    return e;
}

// Needs from < to and to within the clip: nothing is clamped, and an empty range would divide by
// zero.
double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to; ++i) e += static_cast<double>(s[i]) * s[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

// Sign changes per sample over [from, to): tracks the pitch (and brightness) of a tonal sound.
double CrossingRate(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int crossings = 0;
    // Zero counts as positive, so a run of silence adds no crossings. Samples 1, -1, -1, 1 cross
    // twice, a rate of 2 / 4 = 0.5.
    for (std::size_t i = from + 1; i < to; ++i) crossings += (s[i] >= 0) != (s[i - 1] >= 0);
    return static_cast<double>(crossings) / static_cast<double>(to - from);
}

TEST(SoundSynth, EveryClipIsAudibleFiniteAndInRange) {
    for (const ClipCase& c : kClips) {
        SCOPED_TRACE(c.name);
        AudioClip clip = c.make();
        EXPECT_EQ(clip.name, c.name);
        EXPECT_EQ(clip.sampleRate, kSynthSampleRate);
        ASSERT_FALSE(clip.samples.empty());
        EXPECT_GE(clip.Length(), c.minSeconds);
        EXPECT_LE(clip.Length(), c.maxSeconds);
        EXPECT_TRUE(
            std::all_of(clip.samples.begin(), clip.samples.end(), [](float x) { return std::isfinite(x); }));
        float peak = Peak(clip.samples);
        EXPECT_GT(peak, 0.3f) << "too quiet to hear over the others";
        EXPECT_LE(peak, 1.0f);
    }
}

TEST(SoundSynth, SameClipsEveryRun) {
    for (const ClipCase& c : kClips) {
        SCOPED_TRACE(c.name);
        // Makes the clip twice in one process, so any state carried from one call to the next,
        // such as a running noise seed, would show up as a difference.
        EXPECT_EQ(c.make().samples, c.make().samples);
    }
}

TEST(SoundSynth, OneShotsStartAndEndInSilence) {
    // A sound that starts or stops away from zero clicks.
    for (const ClipCase& c : kClips) {
        if (!c.oneShot) continue;
        SCOPED_TRACE(c.name);
        AudioClip clip = c.make();
        EXPECT_LT(std::fabs(clip.samples.front()), 1e-3f);
        EXPECT_LT(std::fabs(clip.samples.back()), 1e-3f);
        // One 200th of a second is 5 ms. The subtraction below needs the clip to be longer than
        // that, or the unsigned start index would wrap round.
        std::size_t ms5 = kSynthSampleRate / 200;
        EXPECT_LT(Peak(clip.samples, clip.samples.size() - ms5), 0.05f) << "no fade-out";
    }
}

TEST(SoundSynth, ThemeLoopsWithoutASeam) {
    const std::vector<float> s = MakeThemeClip().samples;
    const std::size_t n = s.size();

    // The jump across the wrap is no bigger than the music's own sample-to-sample steps...
    std::vector<float> steps(n - 1);
    for (std::size_t i = 1; i < n; ++i) steps[i - 1] = std::fabs(s[i] - s[i - 1]);
    // Only the element at the 99% position has to be in its sorted place, so a partial sort is
    // enough. Taking that one rather than the largest step keeps a few sharp attacks from
    // loosening the limit.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const float p99 = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::fabs(s[n - 1] - s[0]), p99);

    // ...and the wrap falls inside the music, not in a fade that would hide a bad loop.
    const std::size_t tenth = kSynthSampleRate / 10;
    const double overall = Rms(s, 0, n);
    EXPECT_GT(Rms(s, 0, tenth), 0.3 * overall);
    EXPECT_GT(Rms(s, n - tenth, n), 0.3 * overall);
}

TEST(SoundSynth, HitsRiseInPitchAndLoudnessFromOneToThree) {
    const std::vector<float> hits[] = {MakeHit1Clip().samples, MakeHit2Clip().samples,
                                       MakeHit3Clip().samples};
    // Compares neighbours, hit 1 with 2 and then 2 with 3; each must be strictly greater.
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "hit " << i << " -> " << i + 1);
        EXPECT_GT(Peak(hits[i]), Peak(hits[i - 1]));
        EXPECT_GT(Energy(hits[i]), Energy(hits[i - 1]));
        EXPECT_GT(CrossingRate(hits[i], 0, hits[i].size()), CrossingRate(hits[i - 1], 0, hits[i - 1].size()));
    }
}

TEST(SoundSynth, LooseFallsAndTakeOffRises) {
    const std::vector<float> loose = MakeLooseClip().samples;
    const std::size_t q = loose.size() / 4;
    // The first quarter is set against the third, not the last, which has to die away to silence.
    EXPECT_GT(CrossingRate(loose, 0, q), 1.5 * CrossingRate(loose, 2 * q, 3 * q));

    const std::vector<float> whoosh = MakeTakeOffClip().samples;
    const std::size_t w = whoosh.size() / 4;
    // The rise is measured from end to end: the last quarter must cross zero more than twice as
    // often as the first.
    EXPECT_GT(CrossingRate(whoosh, 3 * w, 4 * w), 2.0 * CrossingRate(whoosh, 0, w));

    const std::vector<float> pickup = MakeGainRocketClip().samples;
    const std::size_t p = pickup.size() / 4;
    // Only the first half is compared, quarter against quarter, and any rise will do.
    EXPECT_GT(CrossingRate(pickup, p, 2 * p), CrossingRate(pickup, 0, p));
}

}  // namespace
}  // namespace qvr
