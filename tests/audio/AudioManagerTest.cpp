// The audio manager on the real scene: the stored mute switch, toggling it, unmuting while paused, the
// linear fades frame by frame and the loss sound cutting the theme.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"
#include "session/FlowFixture.hpp"
#include "support/StoreFile.hpp"

namespace qvr {
namespace {

using test::FlowOptions;
using test::ojson;
using Strings = std::vector<std::string>;

// The clips take a few seconds of frames to make once something mixes; ten seconds is plenty.
constexpr int kFramesToMakeEveryClip = 600;

// Runs the game scene frame by frame and reads the mute switch, the listener volume, the audio
// sources, the trace and the store file back against expected values. A test fills in FlowOptions,
// calls Start, then moves time with Step, StepSeconds or StepUntil and presses buttons by name
// through Click. Tests with a case table call Start again for each case, so a case doesn't build
// on the one before. The helpers here prepare a store file before Start and afterwards filter the
// trace down to mute events and writes of the switch. Clips depend on both frames and mixing, so
// the later tests call Mix by hand to decide when clip making may begin.
class AudioManagerFlow : public test::FlowFixture {
protected:
    // A store file holding `values` (none at all when empty).
    std::string StoreWith(const std::map<std::string, int32_t>& values) {
        std::string path = TempFile("save.store");
        // With an empty map nothing is written here and the returned path is passed on as it is,
        // which is how the "no store file" case comes about.
        if (!values.empty()) {
            std::ofstream f(path, std::ios::binary);
            f << FileKeyValueStore::Serialize(values);
        }
        return path;
    }
    static std::map<std::string, int32_t> Stored(const std::string& path) {
        return test::ReadStoreFile(path);
    }
    Strings MuteEvents(bool sinceMark = true) {
        Strings out;
        for (auto& e : OfKind("event", sinceMark)) {
            std::string name = e.value("name", "");
            // Counting a single backend keeps one entry per toggle even if the trace holds the
            // same event for another backend; an entry without a backend reads as 0 and is
            // skipped.
            if (e.value("backend", 0) == 2 && (name == "MENU_MUTE" || name == "MENU_UNMUTE"))
                out.push_back(name);
        }
        return out;
    }
    std::vector<int> MuteWrites(bool sinceMark = true) {
        std::vector<int> out;
        for (auto& w : OfKind("store_write", sinceMark))
            if (w.value("key", "") == "is_muted") out.push_back(w.value("value", -1));
        return out;
    }
};

TEST_F(AudioManagerFlow, StoredSwitchIsAppliedAtCreationWithoutAnEventOrAWrite) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> stored;
        bool muted;
    };
    const Case cases[] = {
        {"no store file", {}, false},
        {"is_muted absent", {{"high_score", 12}}, false},
        {"is_muted 0", {{"is_muted", 0}}, false},
        {"is_muted 1", {{"is_muted", 1}}, true},
        {"is_muted 5 counts as on", {{"is_muted", 5}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.storePath = StoreWith(c.stored);
        // No warm-up frames, so the first listener check below sees what creation alone has set.
        options.warmUpFrames = 0;
        options.play = false;
        Start(options);
        EXPECT_EQ(Audio().GetMutedState(), c.muted);
        EXPECT_EQ(Listener(), c.muted ? 0.0f : 1.0f) << "before the first frame";
        Step(10);
        EXPECT_EQ(Listener(), c.muted ? 0.0f : 1.0f) << "the first frames";
        // Passing false searches the whole trace rather than the part since the mark, so an event
        // or write made during start-up would be caught too.
        EXPECT_TRUE(MuteEvents(false).empty());
        EXPECT_TRUE(MuteWrites(false).empty());
    }
}

TEST_F(AudioManagerFlow, TogglingTwiceLogsBothEventsAndEndsAtTheStoredValue) {
    struct Case {
        int32_t stored;
        Strings events;
        std::vector<int> writes;
        float listenerAfterFirst;
    };
    const Case cases[] = {
        {0, {"MENU_MUTE", "MENU_UNMUTE"}, {1, 0}, 0.0f},
        {1, {"MENU_UNMUTE", "MENU_MUTE"}, {0, 1}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        FlowOptions options;
        options.storePath = StoreWith({{"is_muted", c.stored}});
        options.play = false;
        Start(options);
        Click("soundBtn");
        EXPECT_EQ(Listener(), c.listenerAfterFirst) << "set at once, not faded";
        Click("soundBtn");
        // The second click must land on the opposite end: from stored 0 the listener goes 0 then
        // 1, from stored 1 it goes 1 then 0.
        EXPECT_EQ(Listener(), 1.0f - c.listenerAfterFirst);
        EXPECT_EQ(MuteEvents(), c.events);
        EXPECT_EQ(MuteWrites(), c.writes);
        // Read back from the file itself, so the toggles must have reached the disk and not just
        // the store in memory.
        EXPECT_EQ(Stored(options.storePath)["is_muted"], c.stored);
        EXPECT_EQ(Audio().GetMutedState(), c.stored == 1);
    }
}

TEST_F(AudioManagerFlow, SwitchChangedWhilePausedLeavesTheListenerToTheResume) {
    struct Case {
        const char* name;
        int toggles;  // on the pause panel: 1 mutes, 2 mutes and unmutes
        float listenerAfterResume;
    };
    for (const Case c : {Case{"unmuted while paused", 2, 1.0f}, Case{"muted while paused", 1, 0.0f}}) {
        SCOPED_TRACE(c.name);
        Start();
        Click("pauseBtn");
        StepSeconds(0.5f);
        // The pause has already silenced the listener, so the zero after the toggles is
        // meaningful: unmuting must not raise it while the game is paused.
        ASSERT_EQ(Listener(), 0.0f);
        MarkTrace();
        for (int i = 0; i < c.toggles; ++i) Click("soundBtn");
        StepSeconds(0.5f);
        EXPECT_EQ(Listener(), 0.0f) << "still paused";
        // The default of -1 tells a switch that was never stored from one stored as 0. Two toggles
        // end at 0, one ends at 1.
        EXPECT_EQ(E().Store().GetInt("is_muted", -1), c.toggles == 2 ? 0 : 1);
        EXPECT_EQ(MuteEvents().back(), c.toggles == 2 ? "MENU_UNMUTE" : "MENU_MUTE");

        Click("tapToPlayBtn");
        EXPECT_FALSE(Audio().GetIsPaused());
        // In the unmuted case the listener must be strictly between 0 and 1 right after the click,
        // which proves a fade has begun rather than a jump. The muted case has no such moment, as
        // its target is 0.
        if (c.listenerAfterResume > 0) {
            EXPECT_GT(Listener(), 0.0f);
            EXPECT_LT(Listener(), 1.0f) << "fades in";
        }
        StepSeconds(0.4f);
        EXPECT_EQ(Listener(), c.listenerAfterResume);
    }
}

// Progress after frame k is k * 0.016 / 0.3. Frame 18 gives 0.288 / 0.3 = 0.96, still short of the
// end; frame 19 gives 0.304 / 0.3, past 1, so the value must be the target itself. The callback
// follows one frame later, on the 20th.
TEST_F(AudioManagerFlow, FadeReachesItsTargetOnItsNineteenthFrameAndCallsBackOnTheTwentieth) {
    struct Case {
        const char* name;
        bool listener;  // else one source's volume
        float from, to;
    };
    const Case cases[] = {
        {"source up", false, 0.25f, 0.75f},
        {"source down from wherever it is", false, 0.8f, 0.1f},
        {"listener down", true, 1.0f, 0.0f},
        {"listener up", true, 0.0f, 1.0f},
    };
    constexpr float kStep = 0.016f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        StepSeconds(1.0f);  // the session's own listener fade is over
        AudioSource& probe = E().scene.CreateObject("FadeProbe").AddComponent<AudioSource>();
        Ref<AudioSource> source = RefTo(probe);
        auto volume = [&] { return c.listener ? Listener() : probe.Volume(); };
        if (c.listener)
            E().audio.listenerVolume = c.from;
        else
            probe.SetVolume(c.from);
        int frame = 0, calledOn = 0;
        // Captures the frame counter by reference, so it records the frame during which the fade
        // calls back; 0 would mean it never did.
        auto callback = [&] { calledOn = frame; };

        Step(1, {}, kStep);  // the first step reads this frame's time
        frame = 1;
        Task fade = c.listener ? Audio().LerpAudioListenerVolume(0.3f, c.to, callback)
                               : AudioManager::LerpVolume(0.3f, source, c.to, callback);
        TaskHandle h = Audio().StartTask(std::move(fade));
        // StartTask has already run the fade's first frame, so v[1] is read straight away. v[0] is
        // a filler that makes the index equal the frame number.
        std::vector<float> v{0, volume()};  // v[k]: after the fade's k-th frame
        // The counter moves on before Step runs, so a callback inside that step sees the right
        // number. Going to 21 leaves a frame after the callback for the task to have ended.
        for (frame = 2; frame <= 21; ++frame) {
            Step(1, {}, kStep);
            v.push_back(volume());
        }
        // Dividing by the whole distance gives progress from 0 to 1 for rising and falling fades
        // alike; for 0.8 to 0.1 both differences are negative and cancel.
        EXPECT_NEAR((v[1] - c.from) / (c.to - c.from), 0.016f / 0.3f, 1e-5f)
            << "the first change comes at once";
        EXPECT_NEAR((v[18] - c.from) / (c.to - c.from), 0.96f, 1e-4f);
        EXPECT_NE(v[18], c.to);
        EXPECT_EQ(v[19], c.to) << "the exact target on the 19th frame, not " << std::setprecision(9) << v[19];
        EXPECT_EQ(v[20], c.to);
        EXPECT_EQ(calledOn, 20);
        EXPECT_FALSE(E().scene.Tasks().IsRunning(h));
        // The "listener down" case ends at 0, so the volume is put back to full before the next
        // case.
        if (c.listener) E().audio.listenerVolume = 1;
    }
}

TEST_F(AudioManagerFlow, LossSoundCutsTheThemeWhateverTheFade) {
    for (bool withFade : {false, true}) {
        SCOPED_TRACE(withFade ? "with fade" : "without fade");
        Start();
        StepSeconds(1.0f);
        Sound& theme = SoundOf(SoundName::Theme);
        Sound& loose = SoundOf(SoundName::Loose);
        ASSERT_TRUE(theme.source->IsPlaying());
        Audio().PlayLoose(withFade, 0.3f);
        EXPECT_FALSE(theme.source->IsPlaying()) << "stopped at once";
        EXPECT_TRUE(loose.source->IsPlaying());
        if (withFade) {
            // The fade's first step may already have been applied, so the check allows a small
            // volume instead of demanding exactly 0.
            EXPECT_LT(loose.source->Volume(), loose.volume * 0.1f) << "fading in from 0";
        } else {
            EXPECT_EQ(loose.source->Volume(), loose.volume);
        }
        // 0.4 seconds outlasts the 0.3 second fade, so the volume must have arrived at the sound's
        // own level, and the theme must still be silent.
        StepSeconds(0.4f);
        EXPECT_EQ(loose.source->Volume(), loose.volume);
        EXPECT_FALSE(theme.source->IsPlaying());
    }
}

// The theme's clip is made after the first frame; a play asked for before then waits silently and then
// sounds from the clip's start, from the same source.
TEST_F(AudioManagerFlow, ThemePlayedBeforeItsClipIsMadeSoundsFromItsStartOnceItIs) {
    FlowOptions options;
    options.warmUpFrames = 0;
    options.play = false;
    Start(options);
    Step();
    Sound& theme = SoundOf(SoundName::Theme);
    ASSERT_FALSE(theme.clip) << "made at start-up, before the first frame";
    Ref<AudioSource> source = theme.source;
    Audio().PlayTheme();
    // Room for 512 stereo frames, matching the frame and channel counts given to Mix.
    std::vector<float> mix(2 * 512);
    E().audio.Mix(mix.data(), 512, 48000, 2);
    EXPECT_TRUE(source->IsPlaying()) << "a loop without its clip yet waits";
    EXPECT_EQ(source->Voice().position, 0);

    ASSERT_GE(StepUntil([&] { return theme.clip != nullptr; }, kFramesToMakeEveryClip), 0);
    EXPECT_EQ(source->Clip(), theme.clip);
    EXPECT_TRUE(source->IsPlaying());
    // Many frames have passed since the play request, yet the position is still 0: frames alone
    // don't advance the voice. The Mix call below does, and its peak above 0 shows that real
    // samples came out.
    EXPECT_EQ(source->Voice().position, 0);
    E().audio.Mix(mix.data(), 512, 48000, 2);
    EXPECT_GT(source->Voice().position, 0);
    EXPECT_GT(E().audio.PeakOfLastMix(), 0);
}

// Nothing that never pulls the mix (a headless run) pays for the theme; the first mix brings it on the
// next frame.
TEST_F(AudioManagerFlow, TheThemeIsOnlyMadeOnceSomethingMixes) {
    FlowOptions options;
    options.warmUpFrames = 0;
    options.play = false;
    Start(options);
    Sound& theme = SoundOf(SoundName::Theme);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FALSE(theme.clip) << "ten frames and no mix";

    std::vector<float> mix(2 * 512);
    E().audio.Mix(mix.data(), 512, 48000, 2);
    // Mixing doesn't make the clip within the call itself; it opens the way for the frames that
    // follow.
    EXPECT_FALSE(theme.clip);
    ASSERT_GE(StepUntil([&] { return theme.clip != nullptr; }, kFramesToMakeEveryClip), 0);
    EXPECT_EQ(theme.source->Clip(), theme.clip);
}

// The clips come a piece per frame (the take-off among them, for the rocket already waiting when the run
// started); a reload keeps every one, and its rockets are built with the same take-off clip.
TEST_F(AudioManagerFlow, EveryClipArrivesOverFramesAndAReloadHandsOverTheSame) {
    Start();
    ASSERT_FALSE(SoundOf(SoundName::Hit1).clip) << "nothing mixed yet";
    Rocket* waiting = WaitingRocket();
    ASSERT_NE(waiting, nullptr);
    std::vector<float> mix(2 * 512);
    E().audio.Mix(mix.data(), 512, 48000, 2);
    // The rocket's take-off clip belongs to the rocket and not to the manager's list, so it needs
    // its own check.
    auto allMade = [&] {
        for (const Sound& s : Audio().sounds)
            if (!s.clip) return false;
        return waiting->takeOffSound.clip != nullptr;
    };
    ASSERT_GE(StepUntil(allMade, kFramesToMakeEveryClip), 0);
    // Copied out as a shared pointer because the reload below replaces the scene, after which the
    // old rocket must not be read.
    const std::shared_ptr<const AudioClip> takeOff = waiting->takeOffSound.clip;
    EXPECT_EQ(takeOff->name, "TakeOff");
    EXPECT_EQ(waiting->takeOffSound.source->Clip(), takeOff) << "handed to the rocket's source too";
    // Holding shared pointers keeps the clips alive over the reload. Their addresses can't be
    // reused meanwhile, so equal pointers afterwards prove that the very same clips were handed
    // over.
    std::vector<std::shared_ptr<const AudioClip>> made;
    for (const Sound& s : Audio().sounds) {
        made.push_back(s.clip);
        EXPECT_EQ(s.source->Clip(), s.clip);
    }

    Click("pauseBtn");
    Click("pauseBackToHomeBtn");
    ASSERT_TRUE(StepUntilReloaded());
    // The reloaded scene gets the default number of warm-up frames before play is pressed.
    Step(FlowOptions{}.warmUpFrames);
    Click("tapToPlayBtn");
    Rocket* next = WaitingRocket();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->takeOffSound.clip, takeOff);
    EXPECT_EQ(next->takeOffSound.source->Clip(), takeOff);
    // Compares by position, so the new manager must list its sounds in the same order as the old
    // one.
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Sound& s = Audio().sounds[i];
        SCOPED_TRACE(s.clip ? s.clip->name : "none");
        EXPECT_EQ(s.clip, made[i]);
        EXPECT_EQ(s.source->Clip(), made[i]);
    }
}

}  // namespace
}  // namespace qvr
