// The cover-and-uncover transition around scene reloads, the parallax background that holds still under
// a panel, and the frame-rate readout of test builds, on the real scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/FPSLogger.hpp"
#include "presentation/ScrollingBg.hpp"
#include "presentation/TransitionManager.hpp"
#include "session/FlowFixture.hpp"

namespace qvr {
namespace {

using test::FlowOptions;

// Checks timings in game time on the real scene: each test starts or resets it, steps frames until
// a condition holds, and compares the seconds passed with the expected length. Conditions are seen
// only at the end of a frame, so a length is accepted up to one frame late but not early. The
// background and readout tests instead compare values before and after chosen frames. The
// transition is fetched anew on each use, because every scene load brings its own.
class TransitionFlow : public test::FlowFixture {
protected:
    TransitionManager& Transition() {
        // The instance may be empty. Throwing makes the test fail with a clear message, where
        // following an empty reference would not.
        auto t = TransitionManager::Instance();
        if (!t) throw std::logic_error("no live TransitionManager");
        return *t;
    }
    bool Covering() { return Transition().Object().ActiveSelf(); }
    // Game seconds from `since` until `done` holds (checked after each frame), or -1.
    float SecondsUntil(float since, const std::function<bool()>& done, int maxFrames = 120) {
        // A frame runs before the first check, so a condition that already holds still costs one
        // frame.
        for (int i = 0; i < maxFrames; ++i) {
            Step();
            if (done()) return Now() - since;
        }
        return -1;
    }
    // Accepts from `expected` to one frame more, with 1e-4 for rounding on both sides. The -1 of a
    // wait that ran out falls below the lower bound, so it fails here without a check of its own.
    static void ExpectAbout(float seconds, float expected) {
        EXPECT_GE(seconds, expected - 1e-4f);
        EXPECT_LE(seconds, expected + kDt + 1e-4f);
    }
};

// ---- Transition -------------------------------------------------------------------------------------

TEST_F(TransitionFlow, OverlayUncoversForHalfASecondAfterEachSceneStart) {
    FlowOptions options;
    // Warm-up frames would use up part of the half second. Without them the wait below can count
    // from time 0.
    options.warmUpFrames = 0;
    options.play = false;
    Start(options);
    ASSERT_TRUE(Covering()) << "a new scene starts covered";
    ExpectAbout(SecondsUntil(0, [&] { return !Covering(); }), 0.5f);

    Ref<TransitionManager> first = TransitionManager::Instance();
    Click("tapToPlayBtn");
    Click("pauseBtn");
    Click("pauseBackToHomeBtn");
    ASSERT_TRUE(StepUntilReloaded());
    // The second scene does not begin at time 0, so its half second is counted from the moment of
    // the reload.
    const float reloadedAt = Now();
    EXPECT_FALSE(first) << "each scene has its own transition";
    ASSERT_TRUE(Covering());
    ExpectAbout(SecondsUntil(reloadedAt, [&] { return !Covering(); }), 0.5f);
}

TEST_F(TransitionFlow, StartTransitionCoversAtOnceAndEndsThreeTenthsLater) {
    Start();
    StepSeconds(1.0f);
    ASSERT_FALSE(Covering());
    Animator& animator = *Transition().animator;
    const int triggers = animator.TriggerCount();
    const float startedAt = Now();

    TaskHandle h = Gm().StartTask(Transition().StartTransition());  // owned elsewhere: the overlay was hidden
    // Checked before any frame has run: starting the task has to cover the screen by itself, not
    // on the next step.
    EXPECT_TRUE(Covering());
    EXPECT_EQ(animator.LastTrigger(), "Start");
    EXPECT_EQ(animator.TriggerCount(), triggers + 1);
    ExpectAbout(SecondsUntil(startedAt, [&] { return !E().scene.Tasks().IsRunning(h); }), 0.3f);
    StepSeconds(1.0f);
    EXPECT_TRUE(Covering()) << "it stays covered until the reload";
}

TEST_F(TransitionFlow, ResetReloadsTheSceneThreeTenthsAfterThePress) {
    struct Case {
        const char* button;
        bool fromPause;
    };
    const Case cases[] = {
        {"RestartBtn", true}, {"pauseBackToHomeBtn", true}, {"gameOverPlayAgainBtn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        FlowOptions options;
        // Without the offer, the game-over panel has the play-again button that the last row
        // presses.
        options.adFill = AdFill::Never;
        Start(options);
        StepSeconds(1.0f);
        if (c.fromPause)
            Click("pauseBtn");
        else
            LoseRun();
        StepSeconds(0.5f);
        const int loads = E().scene.LoadCount();

        Click(c.button);
        // Read after the click, whose own frame has already run, so the three tenths count from
        // the end of that frame.
        const float pressedAt = Now();
        EXPECT_TRUE(Covering());
        ExpectAbout(SecondsUntil(pressedAt, [&] { return E().scene.LoadCount() != loads; }), 0.3f);
    }
}

// ---- Scrolling background ---------------------------------------------------------------------------

TEST_F(TransitionFlow, BackgroundHoldsStillUnderAPanelAndCatchesUpOnTheFirstFrameAfter) {
    FlowOptions options;
    options.play = false;
    Start(options);
    auto* bg = E().scene.FindComponent<ScrollingBg>();
    ASSERT_NE(bg, nullptr);
    // A reference to the live offset, so it follows the material, while `still` is a copy to
    // compare it with.
    Vec2& offset = bg->image->material->textureOffset;
    const Vec2 still = offset;
    SceneObject& camera = bg->camera->Object();
    Step(30);
    EXPECT_EQ(offset, still) << "the home panel shows";
    camera.SetPosition(camera.Position() + Vec3(2, 3, 0));
    Step(5);
    EXPECT_EQ(offset, still);

    // The first frame that scrolls measures the camera from the origin: nothing was seen before.
    const Vec3 at = camera.Position();
    Click("tapToPlayBtn");
    // Each unit of camera movement scrolls x by 0.01 and y by 0.02, so the move of (2, 3) above
    // accounts for 0.02 and 0.06. To y comes one frame of drift, kDt times the speed; the frames
    // under the panel add none.
    EXPECT_FLOAT_EQ(offset.x, static_cast<float>(still.x + at.x * 0.01));
    EXPECT_FLOAT_EQ(offset.y, static_cast<float>(still.y + (kDt * bg->speed + at.y * 0.02)));
    Vec2 before = offset;
    Step();
    EXPECT_FLOAT_EQ(offset.x, before.x) << "a still camera only drifts";
    EXPECT_FLOAT_EQ(offset.y, static_cast<float>(before.y + kDt * bg->speed));

    Click("pauseBtn");
    before = offset;
    camera.SetPosition(camera.Position() + Vec3(-1, 1, 0));
    Step(10);
    EXPECT_EQ(offset, before) << "the pause panel shows";
    Click("tapToPlayBtn");
    // The camera moved by (-1, 1) under the panel, which gives -0.01 in x and 0.02 in y. It is
    // measured from where the last scrolling frame left it, so the move counts in full, while the
    // ten paused frames add no drift.
    EXPECT_FLOAT_EQ(offset.x, static_cast<float>(before.x - 0.01));
    EXPECT_FLOAT_EQ(offset.y, static_cast<float>(before.y + (kDt * bg->speed + 0.02)));
}

// ---- Frame-rate readout -----------------------------------------------------------------------------

TEST_F(TransitionFlow, ReadoutWritesOnlyInTestBuilds) {
    struct Case {
        const char* name;
        bool debug, testAds, writes;
    };
    const Case cases[] = {
        {"release", false, false, false},
        {"debug build", true, false, true},
        {"test ads", false, true, true},
    };
    // A marker that the readout would not write itself, so finding it at the end shows that the
    // text was left alone.
    const std::string unwritten = "unwritten";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.debugBuild = c.debug;
        options.testAds = c.testAds;
        options.warmUpFrames = 0;
        options.play = false;
        Start(options);
        auto* readout = E().scene.FindComponent<FPSLogger>();
        ASSERT_NE(readout, nullptr);
        readout->currentFPS->text = unwritten;
        readout->avgFPS->text = unwritten;
        Step(1, {}, 0.017f);
        Click("tapToPlayBtn");
        StepSeconds(3.0f);
        SpendPlusRocket();
        Gm().OnLoose();
        Step(30);
        // Without an average there would be nothing to write in any build, and the release row
        // would pass for the wrong reason.
        ASSERT_NE(Gm().sessionAverageFPS, 0);
        EXPECT_EQ(readout->currentFPS->text == unwritten, !c.writes);
        EXPECT_EQ(readout->avgFPS->text == unwritten, !c.writes);
        EXPECT_EQ(readout->Object().ActiveSelf(), c.writes);
    }
}

TEST_F(TransitionFlow, ReadoutShowsOneFramesRateTruncated) {
    struct Case {
        float dt;
        const char* shown;
    };
    FlowOptions options;
    options.debugBuild = true;
    options.play = false;
    // The rate is cut, not rounded: 1 / 0.017 is 58.8 and shows "58", and 1 / 0.016 is 62.5 and
    // shows "62".
    for (const Case c : {Case{0.017f, "58"}, Case{0.016f, "62"}, Case{0.02f, "50"}}) {
        SCOPED_TRACE(c.shown);
        Start(options);
        auto* readout = E().scene.FindComponent<FPSLogger>();
        Step(15, {}, c.dt);  // more than 0.2 s: refreshed at least once at this rate
        EXPECT_EQ(readout->currentFPS->text, c.shown);
    }
}

TEST_F(TransitionFlow, ReadoutShowsTheAverageOnlyOnceASessionHasOne) {
    FlowOptions options;
    // Needed twice: the readout writes in a debug build, and the offer's button continues at once
    // without a video.
    options.debugBuild = true;
    Start(options);
    auto* readout = E().scene.FindComponent<FPSLogger>();
    EXPECT_EQ(readout->avgFPS->text, "") << "no average before the first loss";
    Land(1);
    StepSeconds(2.0f);
    // Neither a landing nor time spent in play brings an average; it appears with the loss.
    EXPECT_EQ(readout->avgFPS->text, "");
    LoseRun();
    EXPECT_EQ(Gm().sessionAverageFPS, 59);
    EXPECT_EQ(readout->avgFPS->text, "AVG: 59");

    // Continuing starts a new session: the average goes until the next loss.
    Click("whatAdButton");
    Step();
    // Zero stands for "no average yet", and the readout shows it as empty text rather than as
    // "AVG: 0".
    EXPECT_EQ(Gm().sessionAverageFPS, 0);
    EXPECT_EQ(readout->avgFPS->text, "");
}

}  // namespace
}  // namespace qvr
