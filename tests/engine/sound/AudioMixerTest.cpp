/*
 * Feeds small hand-made clips through an AudioMixer and compares the output, sample by sample,
 * with values worked out by hand. A voice points to its clip and carries its own playback state;
 * Register hands the mixer a pointer to the voice, and Mix reads the samples and moves the
 * caller's voice forward, so the tests can check `position` and `playing` directly. Unless a test
 * is about rates or pitch, clip and output both run at 100, which makes one output frame equal one
 * clip sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/sound/AudioMixer.hpp"
#include "support/AllocationCount.hpp"

namespace qvr {
namespace {

AudioClip MakeClip(std::vector<float> samples, int rate = 100) {
    AudioClip clip;
    clip.name = "test";
    clip.sampleRate = rate;
    clip.samples = std::move(samples);
    return clip;
}

// A linear ramp: linear interpolation reproduces it exactly, so any step size has a known expected output.
AudioClip MakeRamp(int n, int rate = 100) {
    std::vector<float> s(n);
    // Dividing by 200 keeps a 100-sample ramp at or below 0.495, well inside the range in which
    // the mixer leaves levels unchanged.
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(i) / 200.0f;
    return MakeClip(std::move(s), rate);
}

std::vector<float> MixFrames(AudioMixer& mixer, int frames, int rate = 100, int channels = 1) {
    // The cast comes first so that the product is computed as a size and not as an int. For stereo
    // the buffer holds two values per frame.
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, -99.0f);  // Mix must overwrite all
    mixer.Mix(out.data(), frames, rate, channels);
    return out;
}

// The largest magnitude, 0.7, belongs to a negative sample, so a peak taken without the absolute
// value would fail. It also stays below 0.75, above which loud output is bent.
const std::vector<float> kShort = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, 0.6f, -0.7f, 0.2f, -0.1f, 0.05f};

TEST(AudioClip, LengthIsSamplesOverRate) {
    EXPECT_FLOAT_EQ(MakeClip(std::vector<float>(22050), 44100).Length(), 0.5f);
    EXPECT_FLOAT_EQ(MakeClip({}, 44100).Length(), 0.0f);
    // A rate of zero gives a length of zero instead of a division by zero.
    EXPECT_FLOAT_EQ(MakeClip(std::vector<float>(10), 0).Length(), 0.0f);
}

TEST(AudioMixer, ScalesByVoiceAndListenerVolume) {
    struct Case {
        float voice, listener, gain;
    };
    // The gain is the product of both volumes. A negative voice volume counts as silence and does
    // not invert the signal.
    const Case cases[] = {{1, 1, 1},           {0.5f, 1, 0.5f}, {1, 0.5f, 0.5f},
                          {0.5f, 0.5f, 0.25f}, {0.8f, 0, 0},    {-1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "voice " << c.voice << " listener " << c.listener);
        AudioClip clip = MakeClip(kShort);
        AudioVoice voice;
        voice.clip = &clip;
        voice.volume = c.voice;
        voice.Play();
        AudioMixer mixer;
        mixer.listenerVolume = c.listener;
        mixer.Register(&voice);

        // Eight frames are enough to reach the -0.7 at index 6, which sets the peak checked below.
        std::vector<float> out = MixFrames(mixer, 8);
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], c.gain * kShort[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(mixer.PeakOfLastMix(), c.gain * 0.7f);
        // Silence is not a pause: the voice moves on.
        EXPECT_DOUBLE_EQ(voice.position, 8.0);
    }
}

TEST(AudioMixer, StereoCarriesTheMonoSignalOnBothChannels) {
    AudioClip clip = MakeClip(kShort);
    AudioVoice voice;
    voice.clip = &clip;
    voice.volume = 0.5f;
    voice.Play();
    AudioMixer mixer;
    mixer.Register(&voice);

    // Five stereo frames give ten interleaved values, with frame `i` at indices `2 * i` and `2 * i
    // + 1`.
    std::vector<float> out = MixFrames(mixer, 5, 100, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], 0.5f * kShort[i]);
        EXPECT_FLOAT_EQ(out[2 * i + 1], 0.5f * kShort[i]);
    }
}

TEST(AudioMixer, PitchAndSampleRatesSetTheStep) {
    struct Case {
        float pitch;
        int clipRate, outRate;
        int framesToEnd;  // for a 100-sample clip
    };
    // `framesToEnd` is 100 divided by the step. A clip at 200 played into an output at 100 moves 2
    // samples per frame and lasts 50 frames; pitch 0.5 moves half a sample and lasts 200.
    const Case cases[] = {
        {1, 100, 100, 100},    {2, 100, 100, 50},      {1, 200, 100, 50},
        {0.5f, 100, 100, 200}, {1, 22050, 44100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pitch " << c.pitch << " rates " << c.clipRate << "->" << c.outRate);
        AudioClip clip = MakeRamp(100, c.clipRate);
        AudioVoice voice;
        voice.clip = &clip;
        voice.pitch = c.pitch;
        voice.Play();
        AudioMixer mixer;
        mixer.Register(&voice);

        const double step = static_cast<double>(c.pitch) * c.clipRate / c.outRate;
        std::vector<float> out = MixFrames(mixer, c.framesToEnd - 1, c.outRate);
        // The ramp formula holds up to the last sample, index 99. With a step of 0.5, frame 198
        // lands exactly on it.
        for (int i = 0; i < c.framesToEnd - 1 && i * step <= 99; ++i) {
            EXPECT_NEAR(out[i], i * step / 200.0, 1e-6) << "frame " << i;
        }
        // One frame short of the end, the position is still below 100, for example 99.5 with a
        // step of 0.5. The single frame mixed next takes it to 100, and the voice has to stop in
        // that same call.
        EXPECT_TRUE(voice.playing) << "ended early";
        MixFrames(mixer, 1, c.outRate);
        EXPECT_FALSE(voice.playing) << "still playing after the clip's length";
    }
}

TEST(AudioMixer, LoopWrapsAndKeepsPlaying) {
    AudioClip clip = MakeClip(kShort);
    AudioVoice voice;
    voice.clip = &clip;
    voice.loop = true;
    voice.Play();
    AudioMixer mixer;
    mixer.Register(&voice);

    // 25 frames over 10 samples wrap twice and leave the position at 5.
    std::vector<float> out = MixFrames(mixer, 25);
    for (int i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(out[i], kShort[i % 10]) << "frame " << i;
    EXPECT_TRUE(voice.playing);
    EXPECT_DOUBLE_EQ(voice.position, 5.0);

    // Between the last sample and the first, a loop interpolates across the seam instead of towards zero.
    voice.Play();
    voice.pitch = 0.5f;
    out = MixFrames(mixer, 21);
    // At half pitch, frame 19 reads position 9.5, halfway between the last sample and the first:
    // (0.05 + 0.1) / 2 = 0.075. Frame 20 is back at position 0.
    EXPECT_FLOAT_EQ(out[19], (kShort[9] + kShort[0]) / 2);
    EXPECT_FLOAT_EQ(out[20], kShort[0]);
}

TEST(AudioMixer, MixingInPiecesMatchesMixingAtOnce) {
    // The front-end pulls whatever block size its device wants; the result must not depend on it.
    AudioClip clip = MakeRamp(37, 100);
    // Voice and mixer are created anew for each run, so both runs start from the same state and
    // differ only in block sizes.
    auto run = [&](std::initializer_list<int> blocks) {
        AudioVoice voice;
        voice.clip = &clip;
        voice.loop = true;
        // A fractional step leaves the position between samples at block borders, so rounding it
        // there would show. Over 120 frames it covers 84 samples, which also wraps the 37-sample
        // clip twice.
        voice.pitch = 0.7f;
        voice.Play();
        AudioMixer mixer;
        mixer.Register(&voice);
        std::vector<float> all;
        for (int b : blocks) {
            std::vector<float> out = MixFrames(mixer, b, 100);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    std::vector<float> once = run({120});
    // The blocks add up to the same 120 frames, which the size check below relies on.
    std::vector<float> pieces = run({1, 7, 50, 3, 59});
    ASSERT_EQ(once.size(), pieces.size());
    for (std::size_t i = 0; i < once.size(); ++i) EXPECT_FLOAT_EQ(once[i], pieces[i]) << "frame " << i;
}

TEST(AudioMixer, OneShotEndsThenRestartsOnPlay) {
    AudioClip clip = MakeClip(kShort);
    AudioVoice voice;
    voice.clip = &clip;
    voice.Play();
    AudioMixer mixer;
    mixer.Register(&voice);

    // The clip runs out in the middle of the block: 10 frames of sound, then 6 that have to be
    // filled with silence.
    std::vector<float> out = MixFrames(mixer, 16);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[i], kShort[i]);
    for (int i = 10; i < 16; ++i) EXPECT_EQ(out[i], 0.0f) << "frame " << i;
    EXPECT_FALSE(voice.playing);
    // Ending rewinds the voice; the position does not stay at 10.
    EXPECT_DOUBLE_EQ(voice.position, 0.0);
    EXPECT_EQ(MixFrames(mixer, 4), std::vector<float>(4, 0.0f));

    // The voice was not registered again: reaching the end stops it but leaves it in the mixer, so
    // Play alone brings it back.
    voice.Play();
    out = MixFrames(mixer, 3);
    EXPECT_FLOAT_EQ(out[0], kShort[0]);
    EXPECT_FLOAT_EQ(out[2], kShort[2]);
}

TEST(AudioMixer, PausedVoiceIsSilentAndHoldsItsPlace) {
    AudioClip clip = MakeClip(kShort);
    AudioVoice voice;
    voice.clip = &clip;
    voice.Play();
    AudioMixer mixer;
    mixer.Register(&voice);

    MixFrames(mixer, 4);
    voice.Pause();
    // The output is silent although `playing` stays true; a pause is kept apart from a stop, so
    // the voice can go on from sample 4.
    EXPECT_EQ(MixFrames(mixer, 6), std::vector<float>(6, 0.0f));
    // The peak describes the latest call only, so nothing of the earlier four frames is left in
    // it.
    EXPECT_EQ(mixer.PeakOfLastMix(), 0.0f);
    EXPECT_DOUBLE_EQ(voice.position, 4.0);
    EXPECT_TRUE(voice.playing);

    voice.UnPause();
    std::vector<float> out = MixFrames(mixer, 3);
    EXPECT_FLOAT_EQ(out[0], kShort[4]);
    EXPECT_FLOAT_EQ(out[2], kShort[6]);

    // Play clears a pause and rewinds; Stop silences and rewinds.
    voice.Pause();
    voice.Play();
    EXPECT_FLOAT_EQ(MixFrames(mixer, 1)[0], kShort[0]);
    voice.Stop();
    EXPECT_EQ(MixFrames(mixer, 3), std::vector<float>(3, 0.0f));
    EXPECT_FALSE(voice.playing);
    EXPECT_DOUBLE_EQ(voice.position, 0.0);
}

TEST(AudioMixer, SumsVoicesAndBendsLoudSumsIntoRange) {
    struct Case {
        float a, b;
    };
    // The positive sums have to stay in rising order (0.6, 0.75, 0.9, 1.8, 2), because each is
    // compared with the one before. 0.5 + 0.25 is exactly 0.75, the highest level that still
    // passes unchanged.
    const Case cases[] = {{0.3f, 0.3f}, {0.5f, 0.25f}, {0.5f, 0.4f}, {0.9f, 0.9f},
                          {1, 1},       {-1, -1},      {-0.6f, 0.2f}};
    float previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        AudioClip ca = MakeClip(std::vector<float>(8, c.a));
        AudioClip cb = MakeClip(std::vector<float>(8, c.b));
        AudioVoice va, vb;
        va.clip = &ca;
        vb.clip = &cb;
        va.Play();
        vb.Play();
        AudioMixer mixer;
        mixer.Register(&va);
        mixer.Register(&vb);
        // The clips are constant, so one frame of the block stands for all of them.
        float y = MixFrames(mixer, 4)[2];
        float sum = c.a + c.b;
        if (std::fabs(sum) <= 0.75f) {
            EXPECT_FLOAT_EQ(y, sum);  // quiet mixes pass untouched
        } else {
            // Above 0.75 the result stays below both the plain sum and 1: a sum of 0.9 has to land
            // between 0.75 and 0.9, a sum of 2 between 0.75 and 1.
            EXPECT_LT(std::fabs(y), std::min(std::fabs(sum), 1.0f));
            EXPECT_GT(std::fabs(y), 0.75f);
            EXPECT_EQ(y < 0, sum < 0);
        }
        EXPECT_LE(mixer.PeakOfLastMix(), 1.0f);
        if (sum > 0) {
            EXPECT_GT(y, previous) << "louder input must stay louder";
            previous = y;
        }
    }
}

TEST(AudioMixer, FullMixerDropsTheLeastImportantVoice) {
    AudioClip clip = MakeClip(std::vector<float>(50, 0.1f));
    // A lower number is more important, so 200 is the first to go from among 10, 200 and 50.
    AudioVoice v10, v200, v50, v100, v250, vTie, vLater;
    v10.priority = 10;
    v200.priority = 200;
    v50.priority = 50;
    v100.priority = 100;
    v250.priority = 250;
    vTie.priority = 100;
    vLater.priority = 0;
    for (AudioVoice* v : {&v10, &v200, &v50, &v100, &v250, &vTie, &vLater}) {
        v->clip = &clip;
        v->loop = true;
        v->Play();
    }
    AudioMixer mixer(3);
    EXPECT_EQ(mixer.Capacity(), 3);
    EXPECT_FALSE(mixer.Register(nullptr));
    EXPECT_TRUE(mixer.Register(&v10));
    EXPECT_TRUE(mixer.Register(&v200));
    EXPECT_TRUE(mixer.Register(&v50));
    EXPECT_TRUE(mixer.Register(&v10));  // twice is once
    EXPECT_EQ(mixer.VoiceCount(), 3);

    EXPECT_TRUE(mixer.Register(&v100));  // more important than 200, which goes
    EXPECT_FALSE(mixer.IsRegistered(&v200));
    EXPECT_FALSE(mixer.Register(&v250));  // less important than everyone
    EXPECT_FALSE(mixer.Register(&vTie));  // a tie keeps the voice already playing
    EXPECT_FALSE(mixer.IsRegistered(&v250));
    EXPECT_FALSE(mixer.IsRegistered(&vTie));
    EXPECT_EQ(mixer.VoiceCount(), 3);

    // Dropped voices are not mixed and do not advance.
    std::vector<float> out = MixFrames(mixer, 5);
    // Voices 10, 50 and 100 are the ones left, and each adds 0.1.
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_DOUBLE_EQ(v200.position, 0.0);
    EXPECT_DOUBLE_EQ(v10.position, 5.0);

    mixer.Unregister(&v50);
    mixer.Unregister(&v50);  // unknown now: ignored
    EXPECT_EQ(mixer.VoiceCount(), 2);
    EXPECT_TRUE(mixer.Register(&v250));  // room again, whatever the priority
    EXPECT_TRUE(mixer.Register(&vLater));
    // The mixer was full again with 10, 100 and 250, so the voice with priority 0 pushed out 250.
    EXPECT_FALSE(mixer.IsRegistered(&v250));
}

TEST(AudioMixer, VoicesWithNothingToPlayAreHarmless) {
    AudioClip empty = MakeClip({});
    AudioClip noRate = MakeClip(kShort, 0);
    AudioClip clip = MakeClip(kShort);
    AudioVoice noClip, emptyOneShot, emptyLoop, rateless, stopped, pitchZero;
    noClip.Play();
    emptyOneShot.clip = &empty;
    emptyOneShot.Play();
    emptyLoop.clip = &empty;
    emptyLoop.loop = true;
    emptyLoop.Play();
    rateless.clip = &noRate;
    rateless.Play();
    stopped.clip = &clip;
    pitchZero.clip = &clip;
    pitchZero.pitch = 0;
    pitchZero.Play();
    // Set after Play, which would rewind it. Sample 3 is -0.4, so the silence expected below shows
    // that a voice at pitch 0 does not hold its current sample as a constant level.
    pitchZero.position = 3;
    AudioMixer mixer;
    for (AudioVoice* v : {&noClip, &emptyOneShot, &emptyLoop, &rateless, &stopped, &pitchZero})
        mixer.Register(v);

    EXPECT_EQ(MixFrames(mixer, 6), std::vector<float>(6, 0.0f));
    EXPECT_FALSE(noClip.playing);
    EXPECT_FALSE(emptyOneShot.playing);
    EXPECT_FALSE(rateless.playing);
    // An empty clip ends a one-shot, but a looping voice stays in the playing state and simply
    // adds nothing.
    EXPECT_TRUE(emptyLoop.playing);
    EXPECT_FALSE(stopped.playing);
    EXPECT_TRUE(pitchZero.playing);
    EXPECT_DOUBLE_EQ(pitchZero.position, 3.0);

    // Degenerate buffers: nothing written out of bounds, nothing advanced.
    AudioVoice live;
    live.clip = &clip;
    live.Play();
    mixer.Register(&live);
    float guard[4] = {7, 7, 7, 7};
    // No frames, no buffer and no channels in turn. The 7s in `guard` would reveal a write, and
    // the fresh voice `live` would reveal playback moving on.
    mixer.Mix(guard, 0, 100, 2);
    mixer.Mix(nullptr, 4, 100, 1);
    mixer.Mix(guard, 2, 100, 0);
    EXPECT_EQ(guard[0], 7.0f);
    EXPECT_DOUBLE_EQ(live.position, 0.0);
    // Unlike the three calls above, this one has a usable buffer, so it has to be filled with
    // zeros even though no step can be worked out without a rate.
    mixer.Mix(guard, 4, 0, 1);  // no device rate: silence
    EXPECT_EQ(guard[3], 0.0f);
}

TEST(AudioMixer, MixAndRegistryAllocateNothing) {
    // The counter must see allocations, or a zero below proves nothing.
    ASSERT_TRUE(AllocationCountingWorks()) << "operator new replacement is not in effect";

    AudioClip clip = MakeRamp(100, 22050);
    std::vector<AudioVoice> voices(AudioMixer::kDefaultCapacity + 8);
    for (std::size_t i = 0; i < voices.size(); ++i) {
        voices[i].clip = &clip;
        // Odd voices are one-shots. Even at pitch 0.5 the step is about 0.23, so 100 samples last
        // about 436 frames and a registered one ends within the first 512-frame block, which puts
        // the ending inside the counted span too.
        voices[i].loop = i % 2 == 0;
        voices[i].pitch = 0.5f + 0.1f * static_cast<float>(i % 7);
        voices[i].priority = static_cast<int>(i % 200);
        voices[i].Play();
    }
    AudioMixer mixer;
    std::vector<float> out(512 * 2);

    // The voices, the mixer and the output buffer are created before this point, so their own
    // allocations stay out of the count.
    AllocationCounter counter;
    for (AudioVoice& v : voices) mixer.Register(&v);  // fills, then evicts
    for (int block = 0; block < 50; ++block) {
        mixer.Mix(out.data(), 512, 48000, 2);
        // Restarts voices 0, 10, 20, 30 and 40 between blocks, so Play is covered by the count as
        // well.
        if (block % 10 == 0) voices[static_cast<std::size_t>(block)].Play();
    }
    mixer.Unregister(&voices[0]);
    mixer.Register(&voices[70]);  // into the freed slot
    EXPECT_EQ(counter.Count(), 0);
    // One voice left and another took its place, so the mixer is exactly full again.
    EXPECT_EQ(mixer.VoiceCount(), AudioMixer::kDefaultCapacity);
}

}  // namespace
}  // namespace qvr
