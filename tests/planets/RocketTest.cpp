// The rocket on the real scene, fired through the same input a player gives: landing on a later planet,
// losing on an older one or by flight time, presses the UI takes, and the take-off sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/render/Graphics.hpp"
#include "engine/ui/UI.hpp"
#include "planets/GameFixture.hpp"

namespace qvr {
namespace {

using RocketFlight = test::GameFixture;

class RocketInput : public test::GameFixture {
protected:
    static constexpr Vec2 kBlockerAt{540, 1500};
    static constexpr Vec2 kButtonAt{200, 300};
    static constexpr Vec2 kNothingAt{540, 960};

    void SetUp() override {
        test::GameFixture::SetUp();
        Image& blocker = E().scene.CreateObject("Blocker").AddComponent<Image>();
        blocker.center = kBlockerAt;
        blocker.size = {300, 300};
        Button& button = E().scene.CreateObject("TestButton").AddComponent<Button>();
        button.center = kButtonAt;
        button.size = {200, 200};
        button.onClick.Add([this] { ++clicks; });
        buttonObject = &button.Object();
        Step();
    }
    static InputFrame SpaceOver(Vec2 p) {
        InputFrame f = Space();
        f.pointer = p;
        return f;
    }
    int clicks = 0;
    SceneObject* buttonObject = nullptr;
};

// A run whose first batch leaves a clear line from the earth to each of its three planets (with seed 1
// the third one sits behind the first).
constexpr uint64_t kEveryJumpClearSeed = 2;

// A point straight below the active planet: nothing lies there, so a shot at it only runs out of time.
Vec2 BelowOf(CircleRotator& planet) { return planet.Object().Position().xy() + Vec2(0, -20); }

// ---- Landing ----------------------------------------------------------------------------------------

TEST_F(RocketFlight, PressLandsOnTheLaterPlanetItEnters) {
    struct Case {
        int32_t distance, points;
    };
    for (const Case c : {Case{1, 1}, Case{2, 5}, Case{3, 10}}) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        Start(kEveryJumpClearSeed);
        Ref<Rocket> rocket = RefTo(WaitingRocket());
        ASSERT_TRUE(StepUntilClearShotAt(c.distance));
        Step(1, Space());
        ASSERT_TRUE(rocket->IsFired());
        EXPECT_EQ(rocket->Object().Parent(), nullptr) << "a fired rocket leaves its planet";
        int frames = 0;
        while (Gm().getScore() == 0 && frames++ < 40) Step();

        EXPECT_EQ(Gm().getScore(), c.points);
        EXPECT_EQ(Active(), c.distance);
        EXPECT_EQ(CountLogs("Circle, collision: Circle, targetIndex: " + std::to_string(c.distance)), 1);
        ASSERT_EQ(Events("ON__COLLISION").size(), 1u);
        ASSERT_TRUE(rocket);
        EXPECT_TRUE(rocket->isSoftlyDestroyed);
        EXPECT_FALSE(rocket->_GFX->ActiveSelf());
        Rocket* next = WaitingRocketOn(Planet(c.distance));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->parentUniversalIndexNumber, Planet(c.distance).GetUniversalIndexNumber());

        // The landed rocket waits out one second, hidden, then goes.
        Vec3 at = rocket->Object().Position();
        Step(55);
        ASSERT_TRUE(rocket);
        EXPECT_EQ(rocket->Object().Position(), at) << "a landed rocket does not move";
        Step(10);
        EXPECT_FALSE(rocket);
        EXPECT_EQ(CountLogs("loose 1"), 0);
        EXPECT_EQ(Gm().getScore(), c.points) << "one landing, scored once";
    }
}

TEST_F(RocketFlight, SecondPressOfAFiredRocketDoesNothing) {
    ASSERT_TRUE(StepUntilClearShotAt(1));
    Step(1, Space());
    Step(1, Space());
    Step(1, Space());
    EXPECT_EQ(CountLogsStartingWith("isTowardsTarget: "), 1);
}

TEST_F(RocketFlight, LandingOnAnOlderPlanetIsALoss) {
    // Jump to the third planet: the two jumped over keep their circles armed.
    Start(kEveryJumpClearSeed);
    ASSERT_TRUE(StepUntilClearShotAt(3));
    Step(1, Space());
    for (int i = 0; i < 40 && Active() == 0; ++i) Step();
    ASSERT_EQ(Active(), 3);
    ASSERT_EQ(Gm().getScore(), 10);
    Step(25);  // let the planets ahead finish gliding into place

    Ref<SceneObject> rocket = WaitingRocket()->Object().GetRef();
    ASSERT_TRUE(StepUntilClearShotAt(2));
    MarkTrace();
    Step(1, Space());
    for (int i = 0; i < 30 && CountLogsStartingWith("Circle, collision: ") == 0; ++i) Step();
    EXPECT_EQ(CountLogs("Circle, collision: Circle, targetIndex: 2"), 1);
    EXPECT_FALSE(rocket) << "destroyed at the end of the contact's frame";

    EXPECT_EQ(Gm().GetPlusRockets(), 0) << "the loss used the plus rocket";
    EXPECT_FALSE(Gm().IsLoosed());
    EXPECT_EQ(Gm().getScore(), 10);
    EXPECT_EQ(Active(), 3);
    EXPECT_TRUE(Events("ON__COLLISION").empty());
    EXPECT_NE(WaitingRocket(), nullptr) << "the plus rocket takes the lost one's place";
    Step(60);
    EXPECT_EQ(CountLogs("loose 1"), 0);
}

TEST_F(RocketFlight, FlightTimeLossIsReportedOnce) {
    Rocket* first = WaitingRocket();
    ASSERT_TRUE(StepUntilAimedAt(BelowOf(Planet(0))));
    MarkTrace();
    Step(1, Space());
    ASSERT_TRUE(first->IsFired());
    Step(28);
    EXPECT_EQ(CountLogs("loose 1"), 0) << "0.5 s have not passed";
    Step(4);
    EXPECT_EQ(CountLogs("loose 1"), 1);
    Step(100);
    EXPECT_EQ(CountLogs("loose 1"), 1) << "a rocket reports its flight-time loss once";
    EXPECT_EQ(Gm().GetPlusRockets(), 0);
    EXPECT_FALSE(Gm().IsLoosed());
    EXPECT_EQ(Gm().LooseCount(), 0);
    EXPECT_EQ(CountLogsStartingWith("RefillRocket()0, "), 1);

    // The plus rocket's replacement misses too: now the run is lost, once.
    ASSERT_NE(WaitingRocket(), nullptr);
    ASSERT_TRUE(StepUntilAimedAt(BelowOf(Planet(0))));
    Step(1, Space());
    Step(40);
    EXPECT_EQ(CountLogs("loose 1"), 2);
    EXPECT_TRUE(Gm().IsLoosed());
    EXPECT_EQ(Gm().LooseCount(), 1);
    EXPECT_EQ(CountLogsStartingWith("SSSSS/ LOOSE("), 1);
    EXPECT_EQ(Events("LOOSE").size(), 1u);
}

TEST_F(RocketFlight, RocketOutOfTimeStillLandsOnALaterPlanet) {
    Start(kEveryJumpClearSeed);
    Rocket* rocket = WaitingRocket();
    rocket->looseAfter = 0.1f;  // runs out well before it reaches the third planet
    ASSERT_TRUE(StepUntilClearShotAt(3));
    Step(1, Space());
    for (int i = 0; i < 40 && Active() == 0; ++i) Step();
    EXPECT_EQ(CountLogs("loose 1"), 1);
    EXPECT_EQ(Gm().GetPlusRockets(), 0) << "the flight-time loss used the plus rocket";
    EXPECT_EQ(Active(), 3);
    EXPECT_EQ(Gm().getScore(), 10);
}

TEST_F(RocketFlight, TakeOffSoundPlaysOnlyForAShotAimedAtNoPlanet) {
    Rocket* aimed = WaitingRocket();
    ASSERT_TRUE(StepUntilClearShotAt(1));
    Step(1, Space());
    EXPECT_EQ(CountLogs("isTowardsTarget: True"), 1);
    EXPECT_FALSE(aimed->takeOffSound.source->IsPlaying());

    Start();
    Rocket* miss = WaitingRocket();
    ASSERT_TRUE(StepUntilAimedAt(BelowOf(Planet(0))));
    Step(1, Space());
    EXPECT_EQ(CountLogs("isTowardsTarget: False"), 1);
    EXPECT_EQ(CountLogs("Rocket.PlayTakeOffAudio()"), 1);
    AudioSource& source = *miss->takeOffSound.source;
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_LT(source.Volume(), 0.6f) << "fading in";
    Step(15);
    EXPECT_FLOAT_EQ(source.Volume(), 0.6f) << "the configured volume after 0.2 s";
}

// ---- Presses the UI takes ---------------------------------------------------------------------------

TEST_F(RocketFlight, PressWhileTheMenuIsShowingDoesNothingButAFlyingRocketFliesOn) {
    Start(1, {}, /*play=*/false);
    ASSERT_TRUE(Gm().IsMenuOpen());
    // Let taps through the home panel, so that only the open menu stands between a tap and the rocket.
    Gm().menu->homePausePanelImage->blocksPointer = false;
    const Vec2 belowTheButtons{540, 1750};
    Rocket& rocket = *WaitingRocket();
    Step(1, TapAt(belowTheButtons));
    ASSERT_FALSE(E().input.PointerOverUI());
    ASSERT_EQ(E().input.Selected(), nullptr);
    EXPECT_FALSE(rocket.IsFired());
    EXPECT_EQ(CountLogsStartingWith("isTowardsTarget: "), 0);

    InputFrame play;
    play.clickWidget = &kTapToPlay;
    Step(1, play);
    Step(1, TapAt(belowTheButtons));
    ASSERT_TRUE(rocket.IsFired());

    // Pausing opens the menu again; the rocket already on its way keeps going.
    const std::string pause = "pauseBtn";
    InputFrame pauseClick;
    pauseClick.clickWidget = &pause;
    Step(1, pauseClick);
    ASSERT_TRUE(Gm().IsMenuOpen());
    Vec3 at = rocket.Object().Position();
    Step();
    EXPECT_NEAR((rocket.Object().Position() - at).Length(), 60.0f * kDt, 1e-4f);
}

TEST_F(RocketInput, PressOverAnInterfaceElementDoesNotFire) {
    Rocket& rocket = *WaitingRocket();
    Step(1, TapAt(kBlockerAt));
    Step(1, SpaceOver(kBlockerAt));
    EXPECT_FALSE(rocket.IsFired());
    EXPECT_EQ(CountLogsStartingWith("isTowardsTarget: "), 0);

    Step(1, TapAt(kNothingAt));
    EXPECT_TRUE(rocket.IsFired());
}

TEST_F(RocketInput, PressWhileAnElementIsSelectedDoesNotFire) {
    Rocket& rocket = *WaitingRocket();
    Step(1, TapAt(kButtonAt));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(E().input.Selected(), buttonObject);
    EXPECT_FALSE(rocket.IsFired());
    Step(1, Space());
    EXPECT_FALSE(rocket.IsFired()) << "the button is still selected";

    // A tap on nothing drops the selection, and that same tap fires.
    Step(1, TapAt(kNothingAt));
    EXPECT_EQ(E().input.Selected(), nullptr);
    EXPECT_TRUE(rocket.IsFired());
}

TEST_F(RocketInput, PressTakenByTheInterfaceHoldsAFlyingRocketForThatFrame) {
    Rocket& rocket = *WaitingRocket();
    ASSERT_TRUE(StepUntilAimedAt(BelowOf(Planet(0))));
    Step(1, Space());
    ASSERT_TRUE(rocket.IsFired());
    const float stride = 60.0f * kDt;  // the template's speed

    Vec3 at = rocket.Object().Position();
    Step(1, TapAt(kBlockerAt));
    EXPECT_EQ(rocket.Object().Position(), at) << "over the UI";
    Step(1, TapAt(kButtonAt));
    EXPECT_EQ(rocket.Object().Position(), at) << "on a button";
    Step(1, Space());
    EXPECT_EQ(rocket.Object().Position(), at) << "with the button selected";

    Step();
    EXPECT_NEAR((rocket.Object().Position() - at).Length(), stride, 1e-4f);
    at = rocket.Object().Position();
    Step(1, TapAt(kNothingAt));
    EXPECT_NEAR((rocket.Object().Position() - at).Length(), stride, 1e-4f) << "a press on nothing flies on";
}

}  // namespace
}  // namespace qvr
