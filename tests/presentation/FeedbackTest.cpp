// The answers a run gives the player (pop-ups, bursts, shake, the saved run's badge, NEW BEST, banners) and
// the first-steps hint, on the whole game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/storage/FileKeyValueStore.hpp"
#include "presentation/FirstSteps.hpp"
#include "presentation/GameFeedback.hpp"
#include "scene/MenuLayout.hpp"
#include "scene/ScreenProbe.hpp"
#include "session/FlowFixture.hpp"
#include "support/CanvasRects.hpp"
#include "support/StoreFile.hpp"

namespace qvr::test {
namespace {

// Reads the hint's state and its store writes from the running game. Nothing is cached here: the
// component is looked up on each call, so no pointer outlives a Start().
class FirstStepsFlow : public FlowFixture {
protected:
    FirstSteps& Steps() {
        // A missing component throws, because gtest's ASSERT macros return without a value and
        // can't be used in a function that returns a reference.
        auto* steps = E().scene.FindComponent<FirstSteps>();
        if (!steps) throw std::logic_error("no FirstSteps in the scene");
        return *steps;
    }
    // No hint at all counts as not shown. The check takes in the parents too, so a hint under a
    // hidden object is not shown either.
    bool HintShown() { return Steps().hint && Steps().hint->Object().ActiveInHierarchy(); }
    int TutorialWrites() {
        int n = 0;
        // A record without a key falls back to the empty string and so is not counted.
        for (auto& w : OfKind("store_write")) n += w.value("key", "") == "tutorial_done" ? 1 : 0;
        return n;
    }
};

TEST_F(FirstStepsFlow, HintShowsInPlayUntilTheFirstLandingAndNeverAgain) {
    // The hint and its saved flag must behave the same with effects off, so the whole story runs
    // twice.
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        // Both games of a round use this path; it is what carries tutorial_done from the first
        // game to the second.
        const std::string store = TempFile("steps.store");
        FlowOptions options;
        options.storePath = store;
        options.effects = effects;
        options.play = false;
        Start(options);
        Step();
        EXPECT_FALSE(HintShown()) << "not over the home panel";
        Click("tapToPlayBtn");
        Step();
        ASSERT_TRUE(HintShown());
        SpendPlusRocket();
        Step(30);
        EXPECT_TRUE(HintShown()) << "a miss teaches nothing: the hint stays";

        Land(1);
        EXPECT_FALSE(HintShown());
        EXPECT_EQ(TutorialWrites(), 1);
        Land(1);
        EXPECT_EQ(TutorialWrites(), 1) << "written once";
        // Flushed first, so that the value is in the file before the file is read back.
        FlushStore(E().Store());
        EXPECT_EQ(ReadStoreFile(store).at("tutorial_done"), 1);

        // The next game on this install: no hint, no write.
        options.play = true;
        // This game starts straight in play, the state in which the first one showed its hint, so
        // only the saved flag can keep it hidden.
        Start(options);
        Step(30);
        EXPECT_FALSE(HintShown());
        Land(1);
        EXPECT_EQ(TutorialWrites(), 0);
    }
}

TEST_F(FirstStepsFlow, DottedPathRunsFromTheRocketOutwards) {
    FlowOptions options;
    Start(options);
    // Three rounds (frame 0, 7 and 14), checked 7, 14 and 21 frames after the start, so the path
    // is tested at several positions of the rocket as its planet turns.
    for (int frame = 0; frame < 20; frame += 7) {
        Step(7);
        Rocket* rocket = WaitingRocket();
        ASSERT_NE(rocket, nullptr);
        const Vec2 center = Planet(Active()).Object().Position().xy();
        const Vec2 nose = rocket->Object().Position().xy() - center;
        // Starts at the rocket's own distance from the planet's centre, so the first dot must
        // already lie beyond the rocket.
        float last = nose.Length();
        for (const auto& dot : Steps().path) {
            ASSERT_TRUE(dot && dot->Object().ActiveInHierarchy());
            const Vec2 d = dot->Object().Position().xy() - center;
            // The cross product is zero for parallel vectors. Scaling the tolerance by both
            // lengths makes it a limit on the sine of the angle, the same for near and far dots.
            // It can't tell ahead from behind: nose (0, 2) and d (0, -3) give 0 here, but -6 in
            // the dot product below.
            EXPECT_NEAR(d.x * nose.y - d.y * nose.x, 0, 1e-3f * d.Length() * nose.Length())
                << "on the rocket's line";
            EXPECT_GT(d.x * nose.x + d.y * nose.y, 0) << "ahead of the planet, not behind it";
            EXPECT_GT(d.Length(), last) << "each dot further out";
            last = d.Length();
        }
    }
}

class FeedbackFlow : public FlowFixture {
protected:
    // A run on an install whose best score is `best` (its first steps done).
    void StartWithBest(int32_t best) {
        const std::string store = TempFile("best.store");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Start() opens the store.
        std::ofstream(store, std::ios::binary)
            << FileKeyValueStore::Serialize({{"high_score", best}, {"tutorial_done", 1}});
        FlowOptions options;
        options.storePath = store;
        Start(options);
    }
    // Throws when the game was started without effects, so a test of that case has to call
    // FindComponent itself.
    GameFeedback& Fx() {
        auto* fx = E().scene.FindComponent<GameFeedback>();
        if (!fx) throw std::logic_error("no GameFeedback in the scene");
        return *fx;
    }
    // The youngest pop-up showing: it fades as it rises, so it is the most opaque.
    const TextLabel* LatestPopup() {
        const TextLabel* latest = nullptr;
        // Empty and hidden entries are skipped, and the result is null if no pop-up shows. On
        // equal alpha the earlier entry wins.
        for (const auto& p : Fx().popups)
            if (p && p->Object().ActiveSelf() && (!latest || p->color.a > latest->color.a)) latest = p.Get();
        return latest;
    }
    static int Live(const ParticleEmitter& e) {
        int n = 0;
        // Counted by remaining life and not by the list's size, since the list may hold particles
        // that have ended.
        for (const auto& p : e.Particles()) n += p.life > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(FeedbackFlow, LandingsPopTheirPointsLargerForLongerJumpsAndCountTens) {
    Start();
    struct Case {
        int32_t distance;
        const char* text;
    };
    // Jumps of one, two and three planets give 1, 5 and 10 points. Tens in a row add a counter
    // from the second on, and the final short jump shows a plain +1 again.
    const Case cases[] = {{1, "+1"}, {2, "+5"}, {3, "+10"}, {3, "+10 x2"}, {3, "+10 x3"}, {1, "+1"}};
    float lastSize = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScoreLanding(Active() + c.distance);
        Step();
        const TextLabel* popup = LatestPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->text, c.text);
        EXPECT_GT(Live(*Fx().landingBurst), 0) << "a burst in the planet's colour";
        EXPECT_TRUE(NearlyEqual(Fx().landingBurst->startColor, Planet(Active()).planetGlowGFX->color));
        // Jumps of one are left out: the last case follows "+10 x3" and may well be smaller. Equal
        // sizes pass.
        if (c.distance > 1) {
            EXPECT_GE(popup->fontSize, lastSize);
        }
        lastSize = popup->fontSize;
        // Ages this pop-up, so that the next landing's is the more opaque one and LatestPopup()
        // picks it.
        StepSeconds(1.0f);
    }
    EXPECT_GT(Fx().popups[0]->fontSize, 0);
    StepSeconds(1.0f);
    for (const auto& p : Fx().popups) EXPECT_FALSE(p->Object().ActiveSelf()) << "every pop-up has gone";
}

TEST_F(FeedbackFlow, ALostRocketShakesTheDrawingOnlyAndBriefly) {
    Start();
    const Vec3 camera = CameraPos();
    const Vec2 where = Planet(Active()).Object().Position().xy();
    // Only the event is raised and no rocket is really lost, so the rest of a loss can't move the
    // camera during the check.
    Gm().feedback.OnRocketLost.Raise(where);
    Step();
    EXPECT_GT((Fx().camera->drawOffset).Length(), 0);
    EXPECT_GT(Live(*Fx().lossBurst), 0);
    EXPECT_TRUE(Fx().flash->Object().ActiveSelf());
    // Starts at 1 for the frame already stepped above. The cap of 60 keeps a shake that never ends
    // from hanging the test.
    int shaking = 1;
    while ((Fx().camera->drawOffset).Length() > 0 && shaking < 60) {
        EXPECT_EQ(CameraPos(), camera) << "the camera the game reads stays put";
        Step();
        ++shaking;
    }
    EXPECT_LE(shaking * kDt, 0.2f + kDt) << "at most 0.2 s";
    EXPECT_FALSE(Fx().flash->Object().ActiveSelf());
}

TEST_F(FeedbackFlow, ASavedRunFliesTheBadgeToTheNewRocketWithASound) {
    Start();
    ASSERT_EQ(Gm().GetPlusRockets(), 1);
    // Both ends of the flight are taken before the rocket is spent, and both in canvas units, so
    // they compare with the flying badge's centre.
    const Vec2 home = Fx().badge->PlacedCenter(CanvasTransform::Fit(E().view));
    const Vec2 target = Fx().WorldToCanvas(Planet(Active()).rocketHolder->Position().xy());
    SpendPlusRocket();
    ASSERT_EQ(Gm().GetPlusRockets(), 0);
    EXPECT_TRUE(SoundOf(SoundName::GainRocket).source->IsPlaying());
    ASSERT_TRUE(Fx().flyingBadge->Object().ActiveSelf());
    float lastDistance = (home - target).Length();
    // Samples every second frame, at most ten times. The first sample is measured against the
    // whole way from the badge's home, and a badge that stands still for a moment passes.
    for (int i = 0; i < 10 && Fx().flyingBadge->Object().ActiveSelf(); ++i) {
        const float d = (Fx().flyingBadge->center - target).Length();
        EXPECT_LE(d, lastDistance) << "on its way down to the rocket";
        lastDistance = d;
        Step(2);
    }
    // A full flight time on top of the frames already stepped, so the flight must be over whatever
    // the loop covered.
    StepSeconds(feedback::kFlySeconds);
    EXPECT_FALSE(Fx().flyingBadge->Object().ActiveSelf());
}

TEST_F(FeedbackFlow, NewBestShowsOnTheGameOverPanelOnlyWhenTheRunSetIt) {
    struct Case {
        int32_t storedBest;
        bool newBest;
    };
    for (const Case c : {Case{0, true}, Case{500, false}}) {
        SCOPED_TRACE("stored best " + std::to_string(c.storedBest));
        StartWithBest(c.storedBest);
        EXPECT_EQ(Fx().bestLine->text, "BEST " + std::to_string(c.storedBest));
        Land(2);
        // A jump of two is worth 5 points: a stored 0 becomes 5, while a stored 500 stays.
        EXPECT_EQ(Fx().bestLine->text, "BEST " + std::to_string(std::max(c.storedBest, 5)));
        EXPECT_FALSE(Fx().newBest->Object().ActiveInHierarchy()) << "not before the game is over";
        LoseRun();
        // NEW BEST is the headline, and the best score under the score goes (the same number); the HUD's
        // score hides behind the panel, so the panel shows the score once.
        const Menu& menu = GetMenu();
        EXPECT_EQ(Fx().newBest->Object().ActiveInHierarchy(), c.newBest);
        EXPECT_EQ(menu.gameOverTitle->Object().ActiveInHierarchy(), !c.newBest);
        EXPECT_EQ(menu.gameOverBest->ActiveInHierarchy(), !c.newBest);
        EXPECT_FALSE(menu.gameShowingScore->Visible());
        if (!c.newBest) continue;
        const float start = Fx().newBest->fontSize;
        StepSeconds(feedback::kNewBestPopSeconds * 0.5f);
        EXPECT_NE(Fx().newBest->fontSize, start) << "it animates";
    }
}

// The best score, as a record run counts up: never ahead of the score shown.
TEST_F(FeedbackFlow, TheBestScoreFollowsTheCountUp) {
    struct Case {
        int32_t storedBest;
        int32_t bestAfter;  // after a ten and a five
    };
    // The middle case is overtaken on the way: with 12 stored, the line stays at 12 while the
    // score counts to 10, then follows it from 13 to 15.
    for (const Case c : {Case{0, 15}, Case{12, 15}, Case{500, 500}}) {
        SCOPED_TRACE("stored best " + std::to_string(c.storedBest));
        StartWithBest(c.storedBest);
        int counting = 0;
        for (int32_t jump : {3, 2}) {
            ScoreLanding(Active() + jump);
            for (int frame = 0; frame < 40; ++frame) {
                Step();
                const int shown = std::stoi(GetMenu().gameShowingScore->text);
                // Skips the five characters of "BEST " to reach the number.
                const int best = std::stoi(Fx().bestLine->text.substr(5));
                EXPECT_EQ(best, std::max(c.storedBest, shown)) << "frame " << frame;
                // Counts the frames in which the shown score lags behind the real one. Without
                // any, the comparison above would hold without testing a count-up.
                counting += shown != Gm().getScore();
            }
        }
        EXPECT_GT(counting, 0) << "the score counted up";
        EXPECT_EQ(Fx().bestLine->text, "BEST " + std::to_string(c.bestAfter));
    }
}

// Each band's banner shows in the HUD band, in the best score's place and in the band's accent, bold; it
// never meets a landing's pop-up, and the best score comes back after it.
TEST_F(FeedbackFlow, CrossingABandStartShowsItsBannerInTheHudBand) {
    Start();
    const CanvasTransform canvas = CanvasTransform::Fit(E().view);
    Affine2 toPixels;
    int banners = 0;
    // Ends just past 300, so the run crosses 100, 200 and 300, the three banners expected at the
    // end.
    while (Gm().getScore() < 310) {
        const int32_t before = Gm().getScore();
        ScoreLanding(Active() + 3);
        Step();
        int band = 0;
        // A landing crosses a milestone when it starts below it and ends on or above it: for 100,
        // going from 95 to 105 counts, from 100 to 110 does not.
        for (int32_t m : feedback::kMilestones) band += before < m && Gm().getScore() >= m ? 1 : 0;
        if (band == 0) {
            StepSeconds(0.5f);
            continue;
        }
        ++banners;
        const TextLabel& banner = *Fx().banner;
        ASSERT_TRUE(banner.Object().ActiveSelf());
        // Integer division drops the rest: a score of 237 gives "200!", and accent 2 below.
        EXPECT_EQ(banner.text, std::to_string(Gm().getScore() / 100 * 100) + "!");
        const size_t accent = static_cast<size_t>(Gm().getScore() / 100);
        // Built from red, green and blue only, so the banner's own opacity plays no part in the
        // comparison.
        EXPECT_EQ(Color(banner.color.r, banner.color.g, banner.color.b), feedback::kBandAccent[accent]);
        EXPECT_TRUE(banner.bold);
        EXPECT_FALSE(Fx().bestLine->Object().ActiveSelf()) << "the banner has the best score's place";
        for (int frame = 0; banner.Object().ActiveSelf() && frame < 200; ++frame) {
            const Rect ink = Ink(canvas, banner);
            EXPECT_LE(ink.y1, canvas.ToPixels({0, canvas.safeMin.y + kHudBand}).y) << "inside the HUD band";
            // Taken anew each frame, because the camera may move or zoom while the banner shows.
            ASSERT_TRUE(Fx().camera->WorldToPixels(E().view.width, E().view.height, toPixels));
            for (const auto& popup : Fx().popups) {
                if (!popup || !popup->Object().ActiveSelf()) continue;
                ForEachDrawnInWorld(popup->Object(), [&](std::string_view what, ScreenBox world) {
                    // World y grows upwards and pixel y downwards, so the world's top edge (y1)
                    // gives the box's smaller y. Unswapped corners would make a box that is upside
                    // down for Overlaps().
                    const Vec2 a = toPixels.Apply({world.x0, world.y1}),
                               b = toPixels.Apply({world.x1, world.y0});
                    const ScreenBox drawn{a.x, a.y, b.x, b.y};
                    EXPECT_FALSE(drawn.Overlaps(ink)) << what << " meets the banner";
                });
            }
            Step();
        }
        EXPECT_TRUE(Fx().bestLine->Object().ActiveSelf()) << "back once the banner has gone";
    }
    EXPECT_EQ(banners, 3);
}

TEST_F(FeedbackFlow, NoEffectsBuildsNoneOfThem) {
    FlowOptions options;
    options.effects = false;
    Start(options);
    EXPECT_EQ(E().scene.FindComponent<GameFeedback>(), nullptr);
    EXPECT_NE(E().scene.FindComponent<FirstSteps>(), nullptr) << "the hint is no effect";
    // A landing and a loss are played through to show that a run works with no GameFeedback in the
    // scene.
    Land(2);
    LoseRun();
}

}  // namespace
}  // namespace qvr::test
