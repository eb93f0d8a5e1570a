// The shared frame loop with stand-ins for the window, renderer and sound device around the real game:
// the order of a frame, pointer mapping through the letterbox, the window's shape, the clock, and what
// ends the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FrameLoop.hpp"
#include "support/EngineFixture.hpp"

namespace qvr {
namespace {

using Journal = std::vector<std::string>;

// The tag carries the engine's frame count at the moment of the call, so a journal entry tells not
// only the order of calls but also on which side of the engine's frame they fell: "poll@0" came
// before the first frame had run, "present@1" after it.
std::string At(const char* what, const Engine& e) {
    return std::string(what) + "@" + std::to_string(e.time.FrameCount());
}

// Input queued in `next` is handed over by one Poll and then forgotten. A test sets it before a
// step, and it arrives during that step.
struct FakeEvents : EventSource {
    FakeEvents(Journal& j, const Engine& e) : journal(j), engine(e) {}
    void Poll(WindowEvents& events) override {
        journal.push_back(At("poll", engine));
        // Without a pointer in `next`, the position already in `events` is left alone rather than
        // overwritten with a default one.
        if (next.pointerSeen) {
            events.pointerSeen = true;
            events.pointerPixels = next.pointerPixels;
        }
        events.pointerPressed = events.pointerPressed || next.pointerPressed;
        events.space = events.space || next.space;
        events.escape = events.escape || next.escape;
        events.closeRequested = events.closeRequested || next.closeRequested;
        // Without this reset a single queued press would be delivered again on every later poll.
        next = {};
    }
    void Press(float x, float y) {
        next.pointerSeen = next.pointerPressed = true;
        next.pointerPixels = {x, y};
    }
    Journal& journal;
    const Engine& engine;
    WindowEvents next;
};

// Tests change `width` and `height` between steps to resize the window. Present keeps only the
// vertex count of the last list it was given.
struct FakeVideo : VideoOutput {
    FakeVideo(Journal& j, const Engine& e) : journal(j), engine(e) {}
    void DrawableSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    void Present(const DrawList& list) override {
        journal.push_back(At("present", engine));
        lastVertices = list.Vertices().size();
    }
    Journal& journal;
    const Engine& engine;
    // The same 9:16 shape as the 1080x1920 canvas at half its size, so there are no bars by
    // default.
    int width = 540, height = 960;
    size_t lastVertices = 0;
};

// Comparing addresses proves that the loop passes the engine's own mixer and not another one. No
// sound is pulled from it here.
struct FakeAudio : AudioOutput {
    FakeAudio(Journal& j, const Engine& e) : journal(j), engine(e) {}
    void Pump(AudioMixer& mixer) override {
        journal.push_back(At("pump", engine));
        pumpedEngineMixer = &mixer == &engine.audio;
    }
    Journal& journal;
    const Engine& engine;
    bool pumpedEngineMixer = false;
};

// Tests check `ok` before stepping, since a failed Init can't stop the constructor; `error` then
// holds the reason.
struct Harness {
    // Zero is a real limit that ends the loop before its first frame, so running without one takes
    // a negative value.
    explicit Harness(RuntimePlatform platform = RuntimePlatform::Android, int64_t frameLimit = -1)
        : host(Config(platform)),
          ok(host.Init(error)),
          events(journal, host.GetEngine()),
          video(journal, host.GetEngine()),
          audio(journal, host.GetEngine()),
          loop(host, events, video, &audio, frameLimit) {}
    // Static because it runs while `host` is still being constructed. The fixed seed gives each
    // harness the same session.
    static HostConfig Config(RuntimePlatform platform) {
        HostConfig c;
        c.session.seed = 5;
        c.session.platform = platform;
        return c;
    }
    Engine& engine() { return host.GetEngine(); }
    // Steps at a steady 60 frames a second from where the clock is.
    bool Step() {
        now += 1.0 / 60;
        return loop.Step(now);
    }

    test::LogCapture log;
    Journal journal;
    std::string error;
    GameHost host;
    bool ok;
    FakeEvents events;
    FakeVideo video;
    FakeAudio audio;
    FrameLoop loop;
    double now = 100;
};

TEST(DesktopFrameLoop, PollsThenRunsTheFrameThenDrawsThenFeedsTheSound) {
    Harness h;
    ASSERT_TRUE(h.ok) << h.error;
    ASSERT_TRUE(h.Step());
    ASSERT_TRUE(h.Step());
    EXPECT_EQ(h.journal, (Journal{"poll@0", "present@1", "pump@1", "poll@1", "present@2", "pump@2"}));
    EXPECT_GT(h.video.lastVertices, 0u) << "the scene should draw something";
    // Vertices come in whole triangles.
    EXPECT_EQ(h.video.lastVertices % 3, 0u);
    EXPECT_TRUE(h.audio.pumpedEngineMixer);
    EXPECT_EQ(h.loop.Frames(), 2);
    EXPECT_TRUE(h.log.Errors().empty());
}

TEST(DesktopFrameLoop, MapsPressesThroughTheLetterboxedCanvas) {
    struct Case {
        int width, height;
        Vec2 pixel, canvas;
    };
    // The scale is the smaller of width/1080 and height/1920. For 1000x1000 that is 1000/1920 =
    // 0.5208, so pixel x 100 maps to (100 - 218.75) / 0.5208 = -228. For 1080x2920 the scale is 1
    // with bars of 500 px, so pixel y 500 is canvas y 0.
    const Case cases[] = {
        {1080, 1920, {540, 960}, {540, 960}},
        {540, 960, {270, 480}, {540, 960}},
        {540, 960, {54, 96}, {108, 192}},
        // Square: the canvas is 562.5 px wide with bars of 218.75 px at the sides.
        {1000, 1000, {500, 500}, {540, 960}},
        {1000, 1000, {218.75f, 0}, {0, 0}},
        {1000, 1000, {781.25f, 1000}, {1080, 1920}},
        {1000, 1000, {100, 500}, {-228, 960}},  // on a bar: outside the canvas
        // Tall: bars above and below.
        {1080, 2920, {1080, 500}, {1080, 0}},
    };
    // A fresh harness for each case puts the size and the press in place before the first frame.
    for (const auto& c : cases) {
        Harness h;
        ASSERT_TRUE(h.ok) << h.error;
        h.video.width = c.width;
        h.video.height = c.height;
        h.events.Press(c.pixel.x, c.pixel.y);
        ASSERT_TRUE(h.Step());
        const Input& in = h.engine().input;
        EXPECT_TRUE(in.PointerDown());
        EXPECT_NEAR(in.PointerPosition().x, c.canvas.x, 0.01f)
            << c.width << "x" << c.height << " " << c.pixel.x;
        EXPECT_NEAR(in.PointerPosition().y, c.canvas.y, 0.01f)
            << c.width << "x" << c.height << " " << c.pixel.y;

        // A press lasts one frame; the position stays where it was.
        ASSERT_TRUE(h.Step());
        EXPECT_FALSE(h.engine().input.PointerDown());
        EXPECT_NEAR(h.engine().input.PointerPosition().x, c.canvas.x, 0.01f);
    }
}

// Runs as Other because on Android Escape quits the game, which would fail the later steps.
TEST(DesktopFrameLoop, KeysLastOneFrame) {
    Harness h(RuntimePlatform::Other);
    ASSERT_TRUE(h.ok) << h.error;
    h.events.next.space = true;
    ASSERT_TRUE(h.Step());
    EXPECT_TRUE(h.engine().input.KeyDown(Key::Space));
    EXPECT_FALSE(h.engine().input.KeyDown(Key::Escape));
    h.events.next.escape = true;
    ASSERT_TRUE(h.Step());
    EXPECT_FALSE(h.engine().input.KeyDown(Key::Space));
    EXPECT_TRUE(h.engine().input.KeyDown(Key::Escape));
    ASSERT_TRUE(h.Step());
    EXPECT_FALSE(h.engine().input.KeyDown(Key::Escape));
}

TEST(DesktopFrameLoop, TheViewFollowsTheWindowShape) {
    Harness h;
    ASSERT_TRUE(h.ok) << h.error;
    ASSERT_TRUE(h.Step());
    EXPECT_TRUE(h.engine().view == (ViewShape{540, 960}));
    h.video.width = h.video.height = 800;
    ASSERT_TRUE(h.Step());
    EXPECT_TRUE(h.engine().view == (ViewShape{800, 800}));
    // A minimised window reports no pixels: the last shape is kept and nothing breaks.
    h.video.width = h.video.height = 0;
    ASSERT_TRUE(h.Step());
    EXPECT_TRUE(h.engine().view == (ViewShape{800, 800}));
    // Only Present changes this count, so a zero after frames that drew something means an empty
    // list was presented.
    EXPECT_EQ(h.video.lastVertices, 0u);
}

// Calls the loop directly with chosen times, bypassing the harness's steady clock.
TEST(DesktopFrameLoop, FrameTimeComesFromTheClock) {
    Harness h;
    ASSERT_TRUE(h.ok) << h.error;
    const Time& time = h.engine().time;
    ASSERT_TRUE(h.loop.Step(50.0));
    // The first step has no earlier time to subtract, so it gets a fixed length whatever the clock
    // reads.
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), static_cast<float>(FrameLoop::kFirstFrameSeconds));
    ASSERT_TRUE(h.loop.Step(50.05));
    EXPECT_NEAR(time.UnscaledDeltaTime(), 0.05f, 1e-5f);
    ASSERT_TRUE(h.loop.Step(50.06));
    EXPECT_NEAR(time.UnscaledDeltaTime(), 0.01f, 1e-5f);
    // A stall (a dragged window, a debugger) is clamped by the engine, not replayed.
    ASSERT_TRUE(h.loop.Step(57.0));
    // The clock moved 57.0 - 50.06 = 6.94 seconds.
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), Time::kMaxDeltaTime);
}

TEST(DesktopFrameLoop, EndsAtTheFrameLimit) {
    for (int64_t limit : {0, 1, 3}) {
        Harness h(RuntimePlatform::Android, limit);
        ASSERT_TRUE(h.ok) << h.error;
        // Counts the steps only to stop a loop that ignores its limit from hanging the test; the
        // limit itself is checked on the frame counts below.
        int steps = 0;
        while (h.Step()) ASSERT_LT(++steps, 100);
        EXPECT_EQ(h.engine().time.FrameCount(), limit);
        EXPECT_EQ(h.loop.Frames(), limit);
        EXPECT_FALSE(h.loop.Running());
        // Once over, it stays over.
        EXPECT_FALSE(h.Step());
        EXPECT_EQ(h.engine().time.FrameCount(), limit);
    }
}

// The request is polled at the start of the second step, so the frame count staying at 1 shows
// that the step ended before running the game.
TEST(DesktopFrameLoop, ClosingTheWindowEndsItBeforeAnotherFrame) {
    Harness h;
    ASSERT_TRUE(h.ok) << h.error;
    ASSERT_TRUE(h.Step());
    h.events.next.closeRequested = true;
    EXPECT_FALSE(h.Step());
    EXPECT_EQ(h.engine().time.FrameCount(), 1);
    EXPECT_FALSE(h.loop.Running());
}

TEST(DesktopFrameLoop, EscapeQuitsOnAndroidOnly) {
    for (RuntimePlatform platform : {RuntimePlatform::Android, RuntimePlatform::Other}) {
        Harness h(platform);
        ASSERT_TRUE(h.ok) << h.error;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(h.Step());
        h.events.next.escape = true;
        bool goesOn = h.Step();
        // The quit may take some frames to come through, so up to ten more steps are allowed,
        // stopping at the first that ends the loop. On the other platform all of them must go on.
        for (int i = 0; goesOn && i < 10; ++i) goesOn = h.Step();
        if (platform == RuntimePlatform::Android) {
            EXPECT_FALSE(goesOn) << "Escape is the back button: the game quits";
            EXPECT_TRUE(h.engine().platform.QuitRequested());
        } else {
            EXPECT_TRUE(goesOn);
            EXPECT_FALSE(h.engine().platform.QuitRequested());
        }
    }
}

}  // namespace
}  // namespace qvr
