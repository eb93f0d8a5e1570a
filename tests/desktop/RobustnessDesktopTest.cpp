// The desktop front-end when the machine is unkind: a window squeezed to a pixel or to nothing while the
// real game runs through the frame loop, and no sound device at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FrameLoop.hpp"
#include "GameHost.hpp"
#include "engine/render/Graphics.hpp"
#include "support/EngineFixture.hpp"

#ifdef QVR_DESKTOP_SDL
#include "OpenAlAudio.hpp"
#endif

namespace qvr::desktop {
namespace {

// A real GameHost is run through FrameLoop with scripted input, a video output that checks what it
// is given and an audio output that only counts. Each step polls the events, asks for the drawable
// size and presents a draw list, and the test changes the public fields of these helpers between
// steps to resize the window or press a button. The time is passed in by the test, so no real
// waiting is involved. With SDL built in, a second test puts an OpenAL output that failed to open
// through the same loop.
struct ScriptedEvents : EventSource {
    void Poll(WindowEvents& events) override {
        events.pointerSeen = true;
        events.pointerPixels = pointer;
        events.pointerPressed = press;
        events.space = space;
        // A press or Space lasts for one poll, so a single setting cannot be seen as held down
        // over several frames.
        press = space = false;
    }
    Vec2 pointer{0, 0};
    bool press = false, space = false;
};

// Checks every list it is handed: finite vertices, and nothing drawn into a window with no pixels.
struct CheckingVideo : VideoOutput {
    // The size is read from the fields at every call, so a change made by the test takes effect
    // without any resize event.
    void DrawableSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    void Present(const DrawList& list) override {
        ++presents;
        lastVertices = list.Vertices().size();
        // Once false this stays false, so one bad frame among hundreds still shows at the end.
        if (width <= 0 || height <= 0) emptyOk = emptyOk && list.Vertices().empty();
        for (const auto& v : list.Vertices())
            if (!std::isfinite(v.x) || !std::isfinite(v.y)) ++nonFinite;
    }
    int width = 540, height = 960;
    int presents = 0, nonFinite = 0;
    size_t lastVertices = 0;
    bool emptyOk = true;
};

struct NullAudio : AudioOutput {
    void Pump(AudioMixer&) override { ++pumps; }
    int pumps = 0;
};

TEST(DesktopTinyWindow, TheGamePlaysOnInAOnePixelOrEmptyWindowAndRecoversItsShape) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"1 x 1", 1, 1}, Case{"0 x 0", 0, 0}, Case{"1 x 1920", 1, 1920},
                          Case{"1920 x 1", 1920, 1}, Case{"0 x 960", 0, 960}, Case{"negative", -4, -4}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        HostConfig config;
        // A fixed seed keeps the play the same from one run to the next.
        config.session.seed = 9;
        GameHost host(config);
        std::string error;
        ASSERT_TRUE(host.Init(error)) << error;
        ScriptedEvents events;
        CheckingVideo video;
        NullAudio audio;
        FrameLoop loop(host, events, video, &audio);
        Engine& engine = host.GetEngine();
        double now = 10;
        int badAspect = 0, badPointer = 0;
        // An ASSERT inside this lambda returns from the lambda only, not from the test.
        auto run = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                // Presses and Space now and then: the menu's button, shots, losses and reloads.
                events.press = i % 45 == 0;
                // In 60 frames there are presses at 0 and 45 and a Space at 30, so the two never
                // fall on the same frame there.
                events.space = i % 60 == 30;
                now += 1.0 / 60;
                ASSERT_TRUE(loop.Step(now));
                const float aspect = engine.view.Aspect();
                if (!std::isfinite(aspect) || aspect <= 0) ++badAspect;
                Vec2 p = engine.input.PointerPosition();
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) ++badPointer;
            }
        };
        // A second at the normal size first proves that something is drawn, so an empty list later
        // is due to the window.
        run(60);
        ASSERT_GT(video.lastVertices, 0u);

        video.width = c.width;
        video.height = c.height;
        events.pointer = {0.5f, 0.5f};
        // These 900 frames are 15 seconds of game time, long enough to lose and reload sessions
        // while the window is unusable.
        run(900);
        EXPECT_TRUE(video.emptyOk) << "a window without pixels gets an empty list";

        video.width = 540;
        video.height = 960;
        events.pointer = {270, 480};
        run(60);
        EXPECT_GT(video.lastVertices, 0u) << "drawing resumes at a normal size";
        EXPECT_TRUE(engine.view == (ViewShape{540, 960}));
        EXPECT_EQ(video.nonFinite, 0);
        EXPECT_EQ(badAspect, 0);
        EXPECT_EQ(badPointer, 0);
        // Equal counts show that sound keeps being pumped along with every presented frame,
        // whatever the window's size.
        EXPECT_EQ(audio.pumps, video.presents);
        EXPECT_GT(engine.scene.LoadCount(), 1) << "the presses played and lost sessions";
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

#ifdef QVR_DESKTOP_SDL
// No device by that name: Open says so once, and the game runs silent through the same loop.
TEST(DesktopNoAudioDevice, AnImpossibleDeviceLeavesTheGameSilentAndWell) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    test::LogCapture log;
    OpenAlAudio audio;
    EXPECT_FALSE(audio.Open("qvr: no such device"));
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(audio.QueuedBuffers(), 0);
    auto infos = log.Texts(LogLevel::Info);
    ASSERT_EQ(infos.size(), 1u) << ::testing::PrintToString(infos);
    EXPECT_NE(infos[0].find("No audio device"), std::string::npos) << infos[0];

    HostConfig config;
    GameHost host(config);
    std::string error;
    ASSERT_TRUE(host.Init(error)) << error;
    ScriptedEvents events;
    CheckingVideo video;
    // The limit of 240 frames makes Step return false, which is what ends the while loop below.
    FrameLoop loop(host, events, video, &audio, 240);
    AudioClip clip;
    clip.sampleRate = OpenAlAudio::kSampleRate;
    clip.samples.assign(4410, 0.5f);
    AudioVoice voice;
    voice.clip = &clip;
    voice.Play();
    // A playing voice is registered so that there is something to mix; without it the zero checks
    // below would prove nothing.
    ASSERT_TRUE(host.GetEngine().audio.Register(&voice));
    double now = 0;
    while (loop.Step(now += 1.0 / 60)) {
    }
    EXPECT_EQ(loop.Frames(), 240);
    EXPECT_EQ(audio.FramesMixed(), 0) << "nothing is mixed for a device that is not there";
    // The voice has not advanced, although four seconds of game time went by.
    EXPECT_EQ(voice.position, 0.0);
    // The voice is declared after the host and so is destroyed before it; it must be taken out
    // while it still exists.
    host.GetEngine().audio.Unregister(&voice);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());

    // A later Open of a real device still works after the failed one.
    EXPECT_TRUE(audio.Open()) << "OpenAL Soft's null output should always open";
    EXPECT_TRUE(audio.IsOpen());
}
#endif

}  // namespace
}  // namespace qvr::desktop
