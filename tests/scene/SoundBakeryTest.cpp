// Making the clips over many frames: the same samples as making each whole, and no piece bigger than its
// share of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/SoundSynth.hpp"

namespace qvr {
namespace {

// FNV-1a over the samples' bits: equal only when every sample is bit for bit the same.
std::uint64_t BitsHash(const std::vector<float>& samples) {
    std::uint64_t h = 1469598103934665603ull;
    for (float x : samples) {
        std::uint32_t u;
        // Copying the bits rather than converting the value lets the hash tell 0.0 from -0.0.
        std::memcpy(&u, &x, sizeof u);
        // The bytes are taken low end first by shifting, so the hash does not depend on the byte
        // order of the machine. The float 1.0, bits 0x3f800000, feeds in 00, 00, 80, 3f.
        for (int i = 0; i < 4; ++i) {
            h ^= (u >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Stricter than == on the vectors, which takes 0.0 and -0.0 as equal. The sizes are compared
// first, so memcmp never reads past the shorter vector.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What each clip was when every clip was made whole in one call, before the synthesis could be sliced.
TEST(SoundBakery, ClipsAreTheSamplesTheWholeClipSynthesisMade) {
    struct Case {
        AudioClip (*make)();
        std::size_t size;
        std::uint64_t hash;
    };
    // Each row pins a clip's sample count and hash, so changing a clip's sound on purpose means
    // renewing its row.
    const Case cases[] = {
        {MakeThemeClip, 220480, 0x7a74a4d4c4c5c6b1ull},  {MakeLooseClip, 17640, 0x9e0f8038f7b701bfull},
        {MakeHit1Clip, 3308, 0x4e4e6fd5231debdfull},     {MakeHit2Clip, 5292, 0xb7587f775c9eff04ull},
        {MakeHit3Clip, 7497, 0xc6d822fa46c446e9ull},     {MakeGainRocketClip, 13230, 0x0d6f6eef02bbea65ull},
        {MakeTakeOffClip, 13230, 0x6665bbb50da15c0dull},
    };
    for (const Case& c : cases) {
        AudioClip clip = c.make();
        SCOPED_TRACE(clip.name);
        EXPECT_EQ(clip.samples.size(), c.size);
        EXPECT_EQ(BitsHash(clip.samples), c.hash);
    }
}

// Slices that end inside a note's step, inside a hat, across the echo's laps and the level pass.
TEST(SoundBakery, ThemeSlicedAnyWayIsTheWholeThemeAndNoSliceOverruns) {
    const std::vector<float> whole = MakeThemeClip().samples;
    // Negative until the first budget has run; its total then becomes the one every other budget
    // must match.
    std::int64_t work = -1;
    for (int budget : {1, 4, 7, 1103, ClipBakery::kThemeSlice, 300000}) {
        SCOPED_TRACE(testing::Message() << "slices of " << budget);
        ThemeSynth theme;
        // Asking early must also do no harm: the same synth still has to produce the full clip
        // below.
        EXPECT_TRUE(theme.Take().samples.empty()) << "no clip before it is finished";
        std::int64_t total = 0;
        int largest = 0;
        while (!theme.Finished()) {
            const int made = theme.Step(budget);
            // An ASSERT, because it leaves the test; an EXPECT would let a stuck synth loop
            // forever.
            ASSERT_GT(made, 0) << "a step that makes nothing would never finish";
            largest = std::max(largest, made);
            total += made;
        }
        // A step may make up to four even when asked for fewer, so a budget of 1 is held to 4 and
        // a budget of 7 to 7.
        EXPECT_LE(largest, std::max(budget, 4));
        EXPECT_EQ(theme.Step(budget), 0);
        if (work < 0) work = total;
        EXPECT_EQ(total, work) << "the same work however it is sliced";
        AudioClip clip = theme.Take();
        EXPECT_EQ(clip.name, "Theme");
        EXPECT_EQ(clip.sampleRate, kSynthSampleRate);
        EXPECT_TRUE(SameBits(clip.samples, whole));
        EXPECT_TRUE(theme.Take().samples.empty()) << "taken once";
    }
}

TEST(SoundBakery, MakesOneShortClipPerStepThenTheThemeInSlices) {
    const std::vector<ClipBakery::Maker> order = {MakeTakeOffClip, MakeHit1Clip, MakeLooseClip,
                                                  MakeThemeClip};
    constexpr int kSlice = 20000;
    ClipBakery bakery(order, kSlice);
    ASSERT_EQ(bakery.Size(), order.size());
    std::size_t made = 0;
    int steps = 0;
    while (!bakery.Finished()) {
        const int samples = bakery.Step();
        ++steps;
        // Counts the finished clips from the front and stops at the first gap; the loop after it
        // then catches a clip finished beyond that gap.
        std::size_t now = 0;
        while (now < bakery.Size() && bakery.Clip(now)) ++now;
        for (std::size_t i = now; i < bakery.Size(); ++i) EXPECT_FALSE(bakery.Clip(i)) << "made out of order";
        ASSERT_LE(now, made + 1) << "two clips in one step, step " << steps;
        // Here made still holds the count from before this step, so it indexes the clip the step
        // was working on. It moves on only after the checks.
        if (order[made] == MakeThemeClip) {
            EXPECT_LE(samples, kSlice) << "step " << steps;
        } else {
            ASSERT_EQ(now, made + 1) << "a short clip is made whole in one step";
            EXPECT_EQ(samples, static_cast<int>(bakery.Clip(made)->samples.size()));
        }
        made = now;
    }
    // Three steps go to the short clips. The theme's 220480 samples, at no more than 20000 a step,
    // need at least 12 more.
    EXPECT_GT(steps, 3 + 10) << "the theme takes many steps";
    EXPECT_EQ(bakery.Step(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AudioClip whole = order[i]();
        SCOPED_TRACE(whole.name);
        // Must hold before the clip is dereferenced below.
        ASSERT_TRUE(bakery.Clip(i));
        EXPECT_EQ(bakery.Clip(i)->name, whole.name);
        EXPECT_TRUE(SameBits(bakery.Clip(i)->samples, whole.samples));
    }
}

}  // namespace
}  // namespace qvr
