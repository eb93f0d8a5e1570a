// Scoring a landing: the points per distance, the hit sound and animation, the streak of tens with its
// achievements and events, the high score, the gift pickup, the speed ramp, and the clean-up that drops
// the ten oldest planets. Landings are scored the way the rocket's contact step does it, on the real scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"
#include "planets/GameFixture.hpp"
#include "services/GameServiceIds.hpp"
#include "support/StoreFile.hpp"

namespace qvr {
namespace {

using test::json;
using Names = std::vector<SoundName>;
using Strings = std::vector<std::string>;

// Returns the text of the exception and discards the points. A distance that scores without
// throwing gives "(no error)", which matches none of the expected messages, so a missing exception
// fails the comparison.
std::string MessageOf(int32_t distance) {
    try {
        GameManager::CalculateIncreasingScore(distance);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// ---- Scoring functions ------------------------------------------------------------------------------

TEST(LandingScore, PointsGrowByFivePerSkippedPlanet) {
    // From distance 2 on the points are 5 * (distance - 1), so 11 gives 50. Distance 1 is the
    // exception: the formula would give 0, but the landing is worth 1.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 5}, {3, 10}, {4, 15}, {5, 20}, {11, 50}};
    for (auto [distance, points] : cases)
        EXPECT_EQ(GameManager::CalculateIncreasingScore(distance), points) << "distance " << distance;
}

// Zero and negative distances are separate cases with separate messages, so swapping or merging
// the two checks fails here.
TEST(LandingScore, DistanceOfZeroOrLessFailsWithItsMessage) {
    EXPECT_EQ(MessageOf(0), "What the hell?");
    EXPECT_EQ(MessageOf(-1), "Distance couldn't be negative");
    EXPECT_EQ(MessageOf(-30), "Distance couldn't be negative");
}

TEST(LandingScore, StepOfTheGainedPoints) {
    // The pairs follow gained / 5 + 1 in whole numbers: 4 gives 1, 5 and 9 give 2, 14 gives 3 and
    // 15 gives 4. Values on both sides of a multiple of five pin the rounding.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 1},  {3, 1},  {4, 1},  {5, 2},
                                                 {9, 2}, {10, 3}, {14, 3}, {15, 4}, {20, 5}};
    for (auto [gained, step] : cases)
        EXPECT_EQ(GameManager::GetIncreasingScoreStep(gained), step) << "gained " << gained;
}

// The sound and the planet's animation take their hit from the one rule.
TEST(LandingScore, HitOfTheGainedPoints) {
    // The hit goes up at 5 and at 10 and then stays at 3, unlike the step above: 15 points have
    // step 4 but hit 3. Zero points still give hit 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {1, 1},  {4, 1},  {5, 2}, {9, 2},
                                                 {10, 3}, {14, 3}, {15, 3}, {50, 3}};
    for (auto [gained, hit] : cases) EXPECT_EQ(GameManager::HitOf(gained), hit) << "gained " << gained;
}

// ---- Landings on the game scene ---------------------------------------------------------------------

using Landing = test::GameFixture;

TEST_F(Landing, EachDistanceScoresItsPointsSoundAndAnimation) {
    struct Case {
        int32_t distance, points, tensAfter;
        SoundName sound;
        const char* trigger;
    };
    // Only exactly ten points count towards the streak, so tensAfter is 1 for distance 3 alone,
    // although 15 and 20 share its sound and trigger.
    const Case cases[] = {
        {1, 1, 0, SoundName::Hit1, "Hit1"},  {2, 5, 0, SoundName::Hit2, "Hit2"},
        {3, 10, 1, SoundName::Hit3, "Hit3"}, {4, 15, 0, SoundName::Hit3, "Hit3"},
        {5, 20, 0, SoundName::Hit3, "Hit3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        // A fresh game per case puts the active planet back at 0 and clears score and streak,
        // which is why the score equals the points and the new active index equals the distance.
        Start();
        // The generator keeps three ahead; longer jumps need planets beyond them.
        AddPlanet();
        // Planets 0 to 3 exist after the start; the two added ones are 4 and 5, just enough for
        // the jump of five.
        AddPlanet();
        Step();
        // The trace mark and the silenced sounds leave only what the landing itself causes for the
        // checks below.
        MarkTrace();
        SilenceSounds();
        CircleRotator& target = Planet(c.distance);

        EXPECT_EQ(ScoreLanding(c.distance), c.points);
        EXPECT_EQ(Gm().getScore(), c.points);
        EXPECT_EQ(Active(), c.distance);
        EXPECT_EQ(Gm().GetTenScoreInRow(), c.tensAfter);
        // The whole list is compared, so a second sound playing along with the right one fails as
        // well.
        EXPECT_EQ(PlayingSounds(), Names{c.sound});
        EXPECT_EQ(target.hitScoreAnimator->LastTrigger(), c.trigger);
        EXPECT_EQ(target.hitScoreAnimator->TriggerCount(), 1);
        auto landed = Events("ON__COLLISION");
        ASSERT_EQ(landed.size(), 1u);
        // Comparing the complete parameter object also catches a parameter added by mistake.
        EXPECT_EQ(landed[0]["params"], json({{"GAINED_SCORE", c.points}}));
        EXPECT_EQ(Events("TEN_SCORE").size(), c.points == 10 ? 1u : 0u);
    }
}

TEST_F(Landing, StreakOfTensUnlocksAndLogsAtOneThreeTenAndTwenty) {
    const std::string& first = GameServiceIds::achievement_first_10_score;
    const std::string& challenge = GameServiceIds::achievement_10_score_challange;
    // What each landing reports, in order: trace lines reduced to "increment ID", "event NAME [COUNT]"
    // (second back-end) and "achievement ID".
    auto reported = [&] {
        Strings out;
        for (auto& l : TraceLines()) {
            std::string kind = l.value("kind", "");
            if (kind == "increment") out.push_back("increment " + l.value("id", ""));
            if (kind == "achievement") out.push_back("achievement " + l.value("id", ""));
            // Events reach two back-ends; taking one of them leaves a single entry per event in
            // the list.
            if (kind == "event" && l.value("backend", 0) == 2) {
                std::string name = l.value("name", "");
                if (name == "TEN_SCORE") {
                    EXPECT_EQ(l["params"].size(), 1u) << l.dump();
                    // The -1 makes a missing or renamed count show up in the comparison as
                    // "TEN_SCORE -1".
                    name += " " + std::to_string(l["params"].value("IN_A_ROW_COUNT", -1));
                }
                // The first test is a prefix match, needed because the count has just been
                // appended to the name. The streak events, such as TEN_10_SCORE_IN_A_ROW, don't
                // begin with TEN_SCORE and need the second one. Other events, such as
                // ON__COLLISION, are dropped.
                if (name.rfind("TEN_SCORE", 0) == 0 || name.find("_10_SCORE_IN_A_ROW") != std::string::npos)
                    out.push_back("event " + name);
            }
        }
        // Moving the mark makes each call report only what came after the one before, so the
        // lambda is called once per checked landing.
        MarkTrace();
        return out;
    };

    // The loop goes one past the last milestone, so a streak event repeated at 21 would be caught.
    for (int32_t n = 1; n <= 21; ++n) {
        SCOPED_TRACE("ten number " + std::to_string(n));
        ASSERT_EQ(Land(3), 10);
        EXPECT_EQ(Gm().GetTenScoreInRow(), n);
        // Every ten reports these two. A milestone adds its achievement and then its event, except
        // the first ten, which has an achievement but no streak event.
        Strings expected{"increment " + challenge, "event TEN_SCORE " + std::to_string(n)};
        if (n == 1) expected.push_back("achievement " + first);
        if (n == 3) {
            expected.push_back("achievement " + GameServiceIds::achievement_three_10_scores_in_a_row);
            expected.push_back("event THREE_10_SCORE_IN_A_ROW");
        }
        if (n == 10) {
            expected.push_back("achievement " + GameServiceIds::achievement_ten_10_scores_in_a_row);
            expected.push_back("event TEN_10_SCORE_IN_A_ROW");
        }
        if (n == 20) {
            expected.push_back("achievement " + GameServiceIds::achievement_twenty_10_scores_in_a_row);
            expected.push_back("event TWENTY_10_SCORE_IN_A_ROW");
        }
        // The exact comparison covers the order and also shows that the tens between milestones
        // unlock nothing.
        EXPECT_EQ(reported(), expected);
    }

    // A one breaks the streak; the next ten starts a new one and unlocks the first ten again.
    ASSERT_EQ(Land(1), 1);
    EXPECT_EQ(Gm().GetTenScoreInRow(), 0);
    EXPECT_EQ(reported(), Strings{});
    ASSERT_EQ(Land(3), 10);
    EXPECT_EQ(Gm().GetTenScoreInRow(), 1);
    EXPECT_EQ(reported(), (Strings{"increment " + challenge, "event TEN_SCORE 1", "achievement " + first}));
    // So does a five.
    ASSERT_EQ(Land(2), 5);
    EXPECT_EQ(Gm().GetTenScoreInRow(), 0);
}

// Runs the game on a save file whose best score is 6, a value that landings of one and five points
// reach exactly and one more point beats.
class LandingHighScore : public test::GameFixture {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter
        // separates the tests within one process, so no two share a save file.
        dir_ = std::filesystem::temp_directory_path() /
               ("qvr-landing-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        store_ = (dir_ / "save.store").string();
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before the game starts on it.
        std::ofstream(store_, std::ios::binary)
            << FileKeyValueStore::Serialize({{"high_score", 6}, {"tutorial_done", 1}});
        Start(1, store_);
    }
    void TearDown() override {
        test::GameFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Reads the values back from the file rather than from the running game, flushing first so
    // that the latest writes are in it.
    std::map<std::string, int32_t> Stored() {
        test::FlushStore(E().Store());
        return test::ReadStoreFile(store_);
    }
    std::filesystem::path dir_;
    std::string store_;
};

TEST_F(LandingHighScore, ReachingTheOldBestIsNotANewOneBeatingItIs) {
    ASSERT_EQ(Gm().getHighScore(), 6);
    // 1 + 5 = 6, equal to the stored best. The tie must leave the best and all its reports alone.
    Land(1);
    Land(2);
    ASSERT_EQ(Gm().getScore(), 6);
    EXPECT_EQ(Gm().getHighScore(), 6);
    EXPECT_TRUE(Events("NEW_HIGH_SCORE").empty());
    EXPECT_TRUE(OfKind("store_write").empty());
    EXPECT_TRUE(OfKind("user_property").empty());
    EXPECT_TRUE(OfKind("score").empty()) << "no leaderboard report";

    MarkTrace();
    Land(1);
    EXPECT_EQ(Gm().getHighScore(), 7);
    // Event, back-end property, store, leaderboard: in that order.
    Strings order;
    for (auto& l : TraceLines()) {
        std::string kind = l.value("kind", "");
        if (kind == "event" && l.value("name", "") == "NEW_HIGH_SCORE") {
            EXPECT_EQ(l["params"], json({{"SCORE", 7}}));
            order.push_back("event" + std::to_string(l.value("backend", 0)));
        } else if (kind == "user_property") {
            EXPECT_EQ(l.value("name", ""), "HighScore");
            EXPECT_EQ(l.value("value", ""), "7");
            order.push_back(kind);
        } else if (kind == "store_write") {
            EXPECT_EQ(l.value("key", ""), "high_score");
            EXPECT_EQ(l.value("value", 0), 7);
            order.push_back(kind);
        } else if (kind == "score") {
            EXPECT_EQ(l.value("value", 0), 7);
            order.push_back(kind);
        }
    }
    // The full list proves the order and also that each report is made just once.
    EXPECT_EQ(order, (Strings{"event1", "event2", "user_property", "store_write", "score"}));
    // A key absent from the file would read as 0 here and fail the check.
    EXPECT_EQ(Stored()["high_score"], 7);
}

TEST_F(Landing, GiftIsCollectedOnlyWhenNoPlusRocketIsHeld) {
    Animator& plusAnimator = *Gm().plusRocketAnimator;

    // The run starts holding one: the gift stays where it is.
    ASSERT_EQ(Gm().GetPlusRockets(), 1);
    Planet(2).containsPlusRocket = true;
    // The triggers are compared with a count taken beforehand, so earlier ones on this animator
    // don't matter.
    int triggers = plusAnimator.TriggerCount();
    SilenceSounds();
    ScoreLanding(2);
    EXPECT_EQ(Gm().GetPlusRockets(), 1);
    EXPECT_TRUE(Planet(2).containsPlusRocket);
    EXPECT_EQ(plusAnimator.TriggerCount(), triggers);
    EXPECT_EQ(PlayingSounds(), Names{SoundName::Hit2});

    // A loss uses it up; the next gift is collected.
    Start();
    // With a plus rocket held, this call spends it and the run goes on, leaving none held for the
    // second half of the test.
    Gm().OnLoose();
    Step();
    ASSERT_EQ(Gm().GetPlusRockets(), 0);
    ASSERT_FALSE(Gm().plusRocketText->ActiveSelf());
    Planet(2).containsPlusRocket = true;
    // Fetched again after Start(), as the reference at the top was taken from the earlier run.
    Animator& animator = *Gm().plusRocketAnimator;
    triggers = animator.TriggerCount();
    SilenceSounds();
    ScoreLanding(2);
    EXPECT_EQ(Gm().GetPlusRockets(), 1);
    EXPECT_FALSE(Planet(2).containsPlusRocket);
    EXPECT_EQ(animator.TriggerCount(), triggers + 1);
    EXPECT_EQ(animator.LastTrigger(), "Gain");
    EXPECT_TRUE(Gm().plusRocketText->ActiveSelf());
    EXPECT_EQ(PlayingSounds(), (Names{SoundName::Hit2, SoundName::GainRocket}));
    // The gift adds no points: the score is the five of distance 2.
    EXPECT_EQ(Gm().getScore(), 5);
}

TEST_F(Landing, UnscorableLandingsChangeNothingButAnEarlierPickup) {
    Gm().OnLoose();  // no plus rocket held, so a gift would be collected
    Step();
    Planet(0).containsPlusRocket = true;
    try {
        Gm().OnCollision(0);  // the active planet itself: distance 0
        ADD_FAILURE() << "a landing on the active planet must fail";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "What the hell?");
    }
    EXPECT_EQ(Gm().GetPlusRockets(), 1) << "the pickup comes before the points";
    EXPECT_EQ(Gm().getScore(), 0);
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Gm().CurrentRotatorSpeed, 120);

    // Count() is one past the last index and -1 is before the first. Both must throw before score,
    // active planet or speed change.
    EXPECT_THROW(Gm().OnCollision(Count()), std::exception);
    EXPECT_THROW(Gm().OnCollision(-1), std::exception);
    EXPECT_EQ(Gm().getScore(), 0);
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Gm().CurrentRotatorSpeed, 120);
    EXPECT_TRUE(Events("ON__COLLISION").empty());
}

TEST_F(Landing, SpeedRampsByThreeUpToTheCap) {
    ASSERT_EQ(Gm().CurrentRotatorSpeed, 120);
    // Landing 33 gives 219 and landing 34 gives 222; landing 35 would give 225 and is held at 222.
    // The remaining landings show that it stays there.
    for (int32_t n = 1; n <= 40; ++n) {
        Land(1);
        EXPECT_EQ(Gm().CurrentRotatorSpeed, std::min(120 + 3 * n, 222)) << "landing " << n;
    }
    // 34 landings reach the cap exactly; the planet keeps turning at it.
    EXPECT_EQ(Gm().CurrentRotatorSpeed, 222);
}

// ---- Clean-up of old planets ------------------------------------------------------------------------

TEST_F(Landing, ClearingDropsTheTenOldestPlanetsFromThirtyOn) {
    for (int i = 0; i < 4; ++i) Land(3);
    ASSERT_EQ(Active(), 12);
    while (Count() < 29) AddPlanet();
    Step();
    MarkTrace();

    // 29 planets are one short of the limit, so this call must neither drop, renumber nor log
    // anything.
    Gm().CheckToClearItems();
    Step();
    EXPECT_EQ(Count(), 29);
    EXPECT_EQ(Active(), 12);
    EXPECT_EQ(CountLogsStartingWith("1: allCircleRotators"), 0);
    EXPECT_EQ(CountLogsStartingWith("2: allCircleRotators"), 0);
    for (int32_t i = 0; i < Count(); ++i) EXPECT_EQ(Planet(i).GetIndexNumber(), i);

    AddPlanet();
    Step();
    ASSERT_EQ(Count(), 30);
    // Pointers copied before the clean-up show that the same planets remain in the same order,
    // which the renumbered indexes alone could not.
    std::vector<CircleRotator*> survivors(Registry().begin() + 10, Registry().end());
    // These references turn false once their object is gone, so they can be tested after the
    // destruction.
    std::vector<Ref<SceneObject>> dropped;
    for (int32_t i = 0; i < 10; ++i) dropped.push_back(Planet(i).Object().Parent()->GetRef());
    MarkTrace();

    Gm().CheckToClearItems();
    EXPECT_EQ(Logs(), (Strings{"1: allCircleRotators.Count: 30", "2: allCircleRotators.Count: 20"}));
    ASSERT_EQ(Count(), 20);
    EXPECT_EQ(Registry(), survivors);
    for (int32_t i = 0; i < Count(); ++i) {
        // The planet that was at index 10 is now at 0 and keeps universal number 10.
        EXPECT_EQ(Planet(i).GetIndexNumber(), i);
        EXPECT_EQ(Planet(i).GetUniversalIndexNumber(), i + 10) << "universal numbers never change";
    }
    // Still the same planet: 12 less the ten dropped before it.
    EXPECT_EQ(Active(), 2);
    Step();
    for (auto& holder : dropped) EXPECT_FALSE(holder) << "the dropped planets' holders go at the frame's end";

    // Play goes on from the renumbered active planet.
    EXPECT_EQ(Land(1), 1);
    EXPECT_EQ(Active(), 3);
}

TEST_F(Landing, PlayKeepsThreeAheadAndIndexesInStepThroughClearings) {
    // 30 landings of mixed length pass several clearings, each run by the landed planet before the
    // generator adds the next batch.
    const int32_t jumps[] = {3, 1, 2, 3, 3, 2, 1, 1, 3, 2};
    int clearings = 0;
    for (int round = 0; round < 3; ++round) {
        for (int32_t d : jumps) {
            MarkTrace();
            Land(d);
            clearings += CountLogsStartingWith("2: allCircleRotators");
            EXPECT_EQ(Count() - 1 - Active(), 3) << "three planets ahead";
            // A count of 29 isn't cleared, and a jump of three then adds three planets, so 32 is
            // the most there can be.
            EXPECT_LT(Count(), 33);
            for (int32_t i = 0; i < Count(); ++i) ASSERT_EQ(Planet(i).GetIndexNumber(), i);
            // Dropping from the front and adding at the back must leave the universal numbers
            // without a gap.
            for (int32_t i = 1; i < Count(); ++i)
                ASSERT_EQ(Planet(i).GetUniversalIndexNumber(), Planet(i - 1).GetUniversalIndexNumber() + 1);
        }
    }
    // Makes sure the checks above really ran across clean-ups; the jumps add up to 21 planets a
    // round.
    EXPECT_GE(clearings, 2);
}

}  // namespace
}  // namespace qvr
