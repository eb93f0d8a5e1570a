// The planet: its look by position in the chain, the trigger circle and label for its distance, turning
// while active, what a landing on it does, and the freezing of planets left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "planets/GameFixture.hpp"
#include "planets/LivePlanets.hpp"
#include "presentation/CameraController.hpp"

namespace qvr {
namespace {

using Planets = test::GameFixture;
using PlanetFreezing = test::GameFixture;

// Runs a real game frame by frame and reads the planets' fields to see how they follow the chain
// of planets and the active one. Both suite names stand for the same fixture, which starts a new
// game for each test, warms it up and presses tap-to-play. A test then causes a landing, steps
// some frames and checks the result. ScoreLanding takes a planet's index and runs no frame, while
// Land takes a distance ahead and steps once, so the choice decides whether a test sees the state
// before or after the planets' next frame.
bool Shown(const Ref<SpriteRenderer>& r) { return r->Object().ActiveSelf(); }

// Which of the three trigger circles are armed, as "100", "010", ...
std::string Armed(const CircleRotator& p) {
    // A planet one, two or three ahead of the active one gives "100", "010" or "001". "000" fits
    // both the active planet and one further ahead than three.
    std::string s;
    for (auto* c : {&p.circleCollider1, &p.circleCollider2, &p.circleCollider3})
        s += (*c)->Enabled() ? '1' : '0';
    return s;
}

// ---- Looks ------------------------------------------------------------------------------------------

TEST_F(Planets, EarthAndMoonHaveFixedLooksAndOnlyTheEarthARocket) {
    CircleRotator& earth = Planet(0);
    EXPECT_FALSE(Shown(earth.planetShadeGFX));
    EXPECT_FALSE(Shown(earth.planetBgGFX));
    EXPECT_EQ(earth.planetGlowGFX->color, Color(0.251f, 0.843f, 0.675f, 1));
    EXPECT_EQ(earth.planetPatternGFX->sprite, earth.earthSprite);
    // The earth and the moon have no drawn look, so code that compares looks has to start at
    // planet 2.
    EXPECT_FALSE(earth.DrawingInfo());
    Rocket* rocket = WaitingRocketOn(earth);
    ASSERT_NE(rocket, nullptr) << "the earth carries the run's first rocket";
    EXPECT_EQ(rocket->parentUniversalIndexNumber, earth.GetUniversalIndexNumber());
    EXPECT_EQ(earth.rocketHolder->Children().size(), 1u);

    CircleRotator& moon = Planet(1);
    EXPECT_FALSE(Shown(moon.planetShadeGFX));
    EXPECT_FALSE(Shown(moon.planetBgGFX));
    EXPECT_EQ(moon.planetGlowGFX->color, colors::White);
    EXPECT_EQ(moon.planetPatternGFX->sprite, moon.moonSprite);
    EXPECT_FALSE(moon.DrawingInfo());
    EXPECT_TRUE(moon.rocketHolder->Children().empty());

    for (int32_t i = 2; i < Count(); ++i) {
        SCOPED_TRACE("planet " + std::to_string(i));
        CircleRotator& p = Planet(i);
        ASSERT_TRUE(p.DrawingInfo());
        EXPECT_TRUE(Shown(p.planetShadeGFX));
        EXPECT_TRUE(Shown(p.planetBgGFX));
        // One drawn colour serves both the background and the glow.
        EXPECT_EQ(p.planetBgGFX->color, p.DrawingInfo()->GetColor());
        EXPECT_EQ(p.planetGlowGFX->color, p.DrawingInfo()->GetColor());
        EXPECT_EQ(p.planetPatternGFX->sprite, p.DrawingInfo()->Pattern);
        EXPECT_TRUE(p.rocketHolder->Children().empty());
    }

    // The earth's refill wrote its line: the index, then a number from 1 to 99.
    int refills = 0;
    for (auto& l : TraceLines(false)) {
        std::smatch m;
        // A trace line without a text field gives an empty string, which the pattern below does
        // not match, so it is skipped.
        std::string text = l.value("text", "");
        // The match keeps iterators into the string it searched, so text has to be a named
        // variable that lives as long as m is read.
        if (!std::regex_match(text, m, std::regex(R"(RefillRocket\(\)(\d+), (\d+))"))) continue;
        ++refills;
        EXPECT_EQ(m[1], "0");
        int n = std::stoi(m[2]);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 99);
    }
    EXPECT_EQ(refills, 1);
}

TEST_F(Planets, LookNeverRepeatsThatOfTheThreePlanetsBefore) {
    int colourRepeatsAtFour = 0, patternRepeatsAtFour = 0;
    for (uint64_t seed : {1u, 2u, 3u}) {
        Start(seed);
        // No frame runs between these calls; the single step after the loop lets all forty planets
        // start.
        for (int i = 0; i < 40; ++i) AddPlanet();
        Step();
        for (int32_t i = 2; i < Count(); ++i) {
            const auto& look = Planet(i).DrawingInfo();
            ASSERT_TRUE(look) << "planet " << i;
            // The window grows with the chain: planet 2 has nothing to compare with, planet 3
            // looks back at one planet, and from planet 5 on it is three, so planet 9 is compared
            // with 6, 7 and 8.
            int32_t window = std::min(i - 2, 3);  // never reaches the earth or the moon
            for (int32_t j = i - window; j < i; ++j) {
                EXPECT_NE(look->GetColor(), Planet(j).DrawingInfo()->GetColor())
                    << "planets " << j << ", " << i;
                EXPECT_NE(look->Pattern, Planet(j).DrawingInfo()->Pattern) << "planets " << j << ", " << i;
            }
            // Planet 6 is the first with a drawn look four places back, at planet 2. Each
            // comparison adds 1 to its count when it holds.
            if (i >= 6) {
                colourRepeatsAtFour += look->GetColor() == Planet(i - 4).DrawingInfo()->GetColor();
                patternRepeatsAtFour += look->Pattern == Planet(i - 4).DrawingInfo()->Pattern;
            }
        }
    }
    // The window is three planets, not more: four back, repeats are allowed and happen.
    EXPECT_GT(colourRepeatsAtFour, 0);
    EXPECT_GT(patternRepeatsAtFour, 0);
}

// ---- Distance, label and turning --------------------------------------------------------------------

TEST_F(Planets, ArmsTheCircleOfItsDistanceAndShowsItsPoints) {
    // Two more planets are needed to reach distances 4 and 5, which have a label but no armed
    // circle.
    AddPlanet();
    AddPlanet();
    Step(2);
    struct Case {
        int32_t index;
        const char* armed;
        const char* label;
    };
    // The points are 1 for the next planet and 5 * (distance - 1) beyond it, so distance 3 gives
    // 10 and distance 5 gives 20.
    const Case fromEarth[] = {
        {1, "100", "+1"}, {2, "010", "+5"}, {3, "001", "+10"}, {4, "000", "+15"}, {5, "000", "+20"}};
    for (const auto& c : fromEarth) {
        SCOPED_TRACE("planet " + std::to_string(c.index));
        EXPECT_EQ(Armed(Planet(c.index)), c.armed);
        EXPECT_EQ(Planet(c.index).addingScoreText->text, c.label);
        EXPECT_FALSE(Planet(c.index).ringGFX->drawEnabled);
        EXPECT_EQ(Planet(c.index).planetGFXHolder->localScale, Vec3(1, 1, 1));
    }
    EXPECT_EQ(Planet(0).addingScoreText->text, "");
    EXPECT_TRUE(Planet(0).ringGFX->drawEnabled);
    EXPECT_EQ(Planet(0).planetGFXHolder->localScale, Vec3(1.2f, 1.2f, 1.2f));

    // After a landing on the planet two ahead, everything further re-arms for its new distance.
    Land(2);
    Step(60);  // the hit animation has played out
    // Planet 3 was three ahead of the earth and is now one ahead of planet 2, so its circle goes
    // from "001" to "100" and its label from "+10" to "+1".
    const Case fromTwo[] = {{3, "100", "+1"}, {4, "010", "+5"}, {5, "001", "+10"}};
    for (const auto& c : fromTwo) {
        SCOPED_TRACE("planet " + std::to_string(c.index) + " after the landing");
        EXPECT_EQ(Armed(Planet(c.index)), c.armed);
        EXPECT_EQ(Planet(c.index).addingScoreText->text, c.label);
    }
    EXPECT_EQ(Planet(2).addingScoreText->text, "") << "the planet stood on drops its old label";
    EXPECT_EQ(Armed(Planet(2)), "000");
    EXPECT_TRUE(Planet(2).ringGFX->drawEnabled);
    EXPECT_EQ(Planet(2).planetGFXHolder->localScale, Vec3(1.2f, 1.2f, 1.2f));
    EXPECT_EQ(Planet(1).addingScoreText->text, "") << "behind the active planet";
    EXPECT_EQ(Armed(Planet(1)), "100") << "a jumped-over planet keeps its circle armed";
}

TEST_F(Planets, DistanceOfZeroOrLessFailsAndLeavesTheCirclesAlone) {
    CircleRotator& p = Planet(3);
    ASSERT_EQ(Armed(p), "001");
    ASSERT_EQ(p.AddingScore(), 10);
    // A refused distance must leave the earlier state whole: planet 3 keeps its third circle and
    // its 10 points for both zero and a negative value.
    EXPECT_THROW(p.UpdateDistanceToActive(0), std::exception);
    EXPECT_THROW(p.UpdateDistanceToActive(-2), std::exception);
    EXPECT_EQ(Armed(p), "001");
    EXPECT_EQ(p.AddingScore(), 10);
}

TEST_F(Planets, ActivePlanetTurnsClockwiseAtTheSessionSpeedWithItsRocket) {
    SceneObject& earth = Planet(0).Object();
    std::vector<float> others;
    for (int32_t i = 1; i < Count(); ++i) others.push_back(Planet(i).Object().localRotation);

    float before = earth.localRotation;
    Step(10);
    // Clockwise is negative. The expected change is the speed of 120 degrees a second, times the
    // frame time, times ten frames.
    EXPECT_NEAR(earth.localRotation - before, -120 * kDt * 10, 1e-3f);
    // The speed is changed in mid-run to show that the planet follows the current value and not
    // one it took at its start.
    Gm().CurrentRotatorSpeed = 200;
    before = earth.localRotation;
    Step(10);
    EXPECT_NEAR(earth.localRotation - before, -200 * kDt * 10, 1e-3f);

    Rocket* rocket = WaitingRocket();
    ASSERT_NE(rocket, nullptr);
    EXPECT_NEAR(rocket->Object().Rotation(), earth.Rotation(), 1e-3f) << "the rocket turns with its planet";
    // Planet 0 is not in the saved list, so planet i is at i - 1. The comparison is exact because
    // a planet that is not active must not turn at all.
    for (int32_t i = 1; i < Count(); ++i) EXPECT_EQ(Planet(i).Object().localRotation, others[size_t(i - 1)]);
}

TEST_F(Planets, ActivePlanetHoldsStillWhileTheMenuIsShowing) {
    // SetUp has already started a game and closed its menu, so this starts another one that stays
    // on the home panel.
    Start(1, {}, /*play=*/false);
    ASSERT_TRUE(Gm().IsMenuOpen());
    SceneObject& earth = Planet(0).Object();
    float rotation = earth.localRotation;
    Step(30);
    EXPECT_EQ(earth.localRotation, rotation);
    // The ring and the larger scale mark the active planet even while the menu stops it from
    // turning.
    EXPECT_TRUE(Planet(0).ringGFX->drawEnabled);
    EXPECT_EQ(Planet(0).planetGFXHolder->localScale, Vec3(1.2f, 1.2f, 1.2f));

    InputFrame play;
    play.clickWidget = &kTapToPlay;
    Step(1, play);
    Step(10);
    EXPECT_LT(earth.localRotation, rotation) << "turning once the game is on";
}

// ---- A landing on the planet ------------------------------------------------------------------------

TEST_F(Planets, LandingRefillsTheRocketDisarmsAndMovesTheCamera) {
    CameraController& camera = *CameraController::Instance();
    // Read before the landing because the camera's goal keeps this depth and adds the planet's
    // offset to it; after the move the old value would be lost.
    float cameraZ = camera.Object().Position().z;
    Vec3 planetAt = Planet(2).Object().Position();
    int32_t universal = Planet(2).GetUniversalIndexNumber();

    ScoreLanding(2);
    // No frame has run yet, so the checks down to the planet count cover what the landing itself
    // does at once.
    Rocket* rocket = WaitingRocketOn(Planet(2));
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->parentUniversalIndexNumber, universal);
    EXPECT_EQ(Armed(Planet(2)), "000");
    EXPECT_EQ(CountLogsStartingWith("RefillRocket()2, "), 1);
    auto landed = Events("ON__COLLISION");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0]["params"], test::json({{"GAINED_SCORE", 5}}));
    // The last index minus the active one: with planet 2 active, the chain now ends at planet 5.
    EXPECT_EQ(Count() - 1 - Active(), 3) << "the generator filled up to three ahead";

    // The camera is checked only after these frames, which give it time to arrive.
    Step(30);
    Vec3 target = Vec3(planetAt.x, planetAt.y, cameraZ) + Planet(2).cameraOffset;
    Vec3 at = camera.Object().Position();
    EXPECT_NEAR(at.x, target.x, 1e-3f);
    EXPECT_NEAR(at.y, target.y, 1e-3f);
    EXPECT_NEAR(at.z, target.z, 1e-3f);
    // The frames since the landing have not added a second rocket.
    EXPECT_EQ(Planet(2).rocketHolder->Children().size(), 1u);

    // Now it turns, and its shade keeps the light where it was: a crescent turning with the planet would
    // move the sun.
    ASSERT_TRUE(Planet(2).planetShadeGFX);
    const SceneObject& shade = Planet(2).planetShadeGFX->Object();
    ASSERT_TRUE(shade.ActiveInHierarchy());
    // Shows that the planet has really turned; without it the shade check below would pass on a
    // planet standing still. The remainder brings the angle into -180 to 180, so -350 counts as
    // 10.
    EXPECT_GT(std::abs(std::remainder(Planet(2).Object().Rotation(), 360.0f)), 5);
    EXPECT_NEAR(std::remainder(shade.Rotation(), 360.0f), 0, 1e-3f);
}

// Planets other than the active one rest between changes of the chain: their steps leave the per-frame
// pass, and each change wakes them to show what follows from it.
TEST_F(Planets, RestingPlanetsLeaveTheFramePassAndWakeForEachChangeOfTheChain) {
    // Lets the first planets settle, so that the count taken next is a fair base for the
    // comparison after ten more are added.
    Step(2);
    const size_t steps = E().scene.FrameStepCount();
    for (int i = 0; i < 10; ++i) AddPlanet();
    Step(2);
    EXPECT_EQ(E().scene.FrameStepCount(), steps) << "planets ahead cost the pass nothing";

    CircleRotator& ahead = Planet(4);
    ASSERT_FALSE(ahead.plusRocketHolder->ActiveSelf());
    LivePlanets::Get().SetContainsPlusRocket(4, true);
    Step();
    EXPECT_TRUE(ahead.plusRocketHolder->ActiveSelf()) << "a gift placed on a resting planet shows";
    // These frames pass without a change of the chain, so that removing the gift has to wake the
    // planet again.
    Step(5);
    LivePlanets::Get().SetContainsPlusRocket(4, false);
    Step();
    EXPECT_FALSE(ahead.plusRocketHolder->ActiveSelf());

    // Sets the distance directly, without a landing. The later call puts back the true distance of
    // 4, so the landing below starts from a matching state.
    ahead.UpdateDistanceToActive(2);
    Step();
    EXPECT_EQ(ahead.addingScoreText->text, "+5") << "a new score for its distance shows";
    ahead.UpdateDistanceToActive(4);
    Step();
    EXPECT_EQ(ahead.addingScoreText->text, "+15");

    // A landing wakes them all: the old active planet freezes, the new one turns with its shade.
    Land(2);
    Step(3);
    EXPECT_FALSE(Planet(0).ringGFX->drawEnabled);
    EXPECT_EQ(Planet(0).planetGFXHolder->localScale, Vec3(1, 1, 1));
    // With planet 2 active, planet 4 is two ahead, so its label goes from "+15" to "+5".
    EXPECT_EQ(ahead.addingScoreText->text, "+5");
    const float before = Planet(2).Object().Rotation();
    Step(10);
    EXPECT_NE(Planet(2).Object().Rotation(), before);
    EXPECT_NEAR(std::remainder(Planet(2).planetShadeGFX->Object().Rotation(), 360.0f), 0, 1e-3f);
}

// ---- Freezing ---------------------------------------------------------------------------------------

TEST_F(PlanetFreezing, NothingFreezesWhileTheEarthIsActive) {
    // A long run without a landing, to show that time alone freezes nothing.
    Step(200);
    for (int32_t i = 0; i < Count(); ++i) {
        EXPECT_FALSE(DisablerOf(Planet(i)).IsFrozen()) << "planet " << i;
        EXPECT_TRUE(Planet(i).Enabled());
        EXPECT_TRUE(Planet(i).hitScoreAnimator->Enabled());
    }
    EXPECT_TRUE(Planet(0).ringGFX->drawEnabled);
}

TEST_F(PlanetFreezing, LeftPlanetsFreezeOnTheFirstFrameAfterTheLanding) {
    // Returns whether planet i is frozen and also checks that its parts agree with that, so each
    // call in this test is a full check. The ring is checked only on frozen planets, because
    // planets ahead of the active one have theirs off as well.
    auto frozen = [&](int32_t i) {
        CircleRotator& p = Planet(i);
        bool f = DisablerOf(p).IsFrozen();
        // A frozen planet stays frozen, so its freezer has nothing left to check.
        EXPECT_EQ(DisablerOf(p).Enabled(), !f) << "planet " << i;
        if (f) {
            EXPECT_FALSE(p.Enabled()) << "planet " << i;
            EXPECT_FALSE(p.hitScoreAnimator->Enabled()) << "planet " << i;
            EXPECT_FALSE(p.ringGFX->drawEnabled) << "planet " << i;
        } else {
            EXPECT_TRUE(p.Enabled()) << "planet " << i;
            EXPECT_TRUE(p.hitScoreAnimator->Enabled()) << "planet " << i;
        }
        return f;
    };

    ScoreLanding(1);
    EXPECT_FALSE(frozen(0)) << "no frame has run since the landing";
    Step();
    EXPECT_TRUE(frozen(0));
    for (int32_t i = 1; i < Count(); ++i) EXPECT_FALSE(frozen(i)) << "planet " << i;

    // A jump over two planets freezes the planet left and both jumped over.
    Step(20);
    // The active planet is 1, so landing on 4 leaves planet 1 and jumps over 2 and 3.
    ScoreLanding(4);
    Step();
    for (int32_t i = 0; i <= 3; ++i) EXPECT_TRUE(frozen(i)) << "planet " << i;
    for (int32_t i = 4; i < Count(); ++i) EXPECT_FALSE(frozen(i)) << "planet " << i;

    // Frozen planets stay as they were: no turning, no label change; trigger circles are left alone.
    float rotation = Planet(1).Object().localRotation;
    std::string label = Planet(2).addingScoreText->text;
    Vec3 scale = Planet(1).planetGFXHolder->localScale;
    Step(60);
    EXPECT_EQ(Planet(1).Object().localRotation, rotation);
    EXPECT_EQ(Planet(2).addingScoreText->text, label);
    EXPECT_EQ(Planet(1).planetGFXHolder->localScale, scale);
    // These are the circles armed while planet 1 was active: planet 2 was one ahead and planet 3
    // two ahead. Freezing does not disarm them.
    EXPECT_EQ(Armed(Planet(2)), "100");
    EXPECT_EQ(Armed(Planet(3)), "010");
    for (int32_t i = 0; i <= 3; ++i) EXPECT_TRUE(frozen(i)) << "planet " << i;
    EXPECT_FALSE(frozen(4));
    EXPECT_TRUE(Planet(4).ringGFX->drawEnabled);
}

}  // namespace
}  // namespace qvr
