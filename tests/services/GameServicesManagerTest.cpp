// The achievement and leaderboard façade: identifiers or iOS names, the test build, errors to the crash
// reporter, the leaderboard log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/GameServiceIds.hpp"
#include "services/GameServicesManager.hpp"
#include "support/SessionFakes.hpp"

namespace qvr {
namespace {

using namespace qvr::test;

// ---- GameServicesManager ----------------------------------------------------------------------------

struct UnlockCase {
    const char* what;
    void (*unlock)();
    // Holds the address of the identifier and reads the string when the test runs. A copy made
    // while statics are initialised could come before the string is built, if that is defined in
    // another source file.
    const std::string* id;
    // Compared letter for letter. The "three" row has "score" where the "ten" and "twenty" rows
    // have "scores", so one name cannot be derived from another.
    const char* iosName;
};

// The tests below loop over this table, and the expected number of crash lines comes from its
// size, so a new row is picked up by each of them.
const UnlockCase kUnlocks[] = {
    {"first ten", &GameServicesManager::UnlockFirs10Score, &GameServiceIds::achievement_first_10_score,
     "first_ten_score"},
    {"three", &GameServicesManager::UnlockThree10ScoresInRow,
     &GameServiceIds::achievement_three_10_scores_in_a_row, "three_10_score_in_a_row"},
    {"ten", &GameServicesManager::UnlockTen10ScoresInRow, &GameServiceIds::achievement_ten_10_scores_in_a_row,
     "ten_10_scores_in_a_row"},
    {"twenty", &GameServicesManager::UnlockTwenty10ScoresInRow,
     &GameServiceIds::achievement_twenty_10_scores_in_a_row, "twenty_10_scores_in_a_row"},
    {"first ad", &GameServicesManager::UnlockFirstAdWatch, &GameServiceIds::achievement_first_ad_watched,
     "first_ad_watched"},
};

// Only IPhone switches to the iOS names; Other behaves like Android. The increments go through the
// client instead of the social service and keep the identifiers on all three platforms.
TEST_F(GameServicesManagerTest, UseIdentifiersOrIosNamesAndIncrementsAlwaysUseIdentifiers) {
    for (RuntimePlatform platform :
         {RuntimePlatform::Android, RuntimePlatform::IPhone, RuntimePlatform::Other}) {
        SCOPED_TRACE(Platform::Name(platform));
        const bool ios = platform == RuntimePlatform::IPhone;
        MakeEngine(platform);
        Load();
        journal.Clear();
        for (const auto& u : kUnlocks) {
            SCOPED_TRACE(u.what);
            // Cleared for each unlock, so the comparison demands exactly one line from it.
            journal.Clear();
            u.unlock();
            EXPECT_EQ(journal.All(),
                      (Lines{"social.progress " + (ios ? std::string(u.iosName) : *u.id) + " 100"}));
        }

        journal.Clear();
        // The score challenge passes its argument on, so 3 arrives as 3. The ad challenge does
        // not: 5, 0 and -4 each arrive as a step of 1, which is why the same expected line appears
        // three times.
        GameServicesManager::Increment10ScoreChallengeProgress(3);
        GameServicesManager::IncrementAdWatchChallengeProgress(5);
        GameServicesManager::IncrementAdWatchChallengeProgress(0);
        GameServicesManager::IncrementAdWatchChallengeProgress(-4);
        const std::string ads =
            "client.increment " + GameServiceIds::achievement_100_ads_watch_challenge + " 1";
        EXPECT_EQ(journal.All(),
                  (Lines{"client.increment " + GameServiceIds::achievement_10_score_challange + " 3", ads,
                         ads, ads}));

        journal.Clear();
        // The leaderboard also has a separate iOS name, while opening the scoreboard passes no
        // name at all.
        GameServicesManager::ReportHighScore(250);
        GameServicesManager::OpenScoreboard();
        EXPECT_EQ(journal.All(),
                  (Lines{"social.score " +
                             (ios ? std::string("QVR_top_scores") : GameServiceIds::leaderboard_top_scores) +
                             " 250",
                         "social.show"}));
    }
}

TEST_F(GameServicesManagerTest, TestBuildReportsNothingButStillOpensScoreboard) {
    // The flag must be in place before the engine and scene exist. The journal is cleared after
    // loading, so only the calls below can write to it.
    Flavor::Configure(false, true);
    MakeEngine();
    Load();
    journal.Clear();
    for (const auto& u : kUnlocks) u.unlock();
    GameServicesManager::Increment10ScoreChallengeProgress(1);
    GameServicesManager::IncrementAdWatchChallengeProgress(1);
    GameServicesManager::ReportHighScore(99);
    EXPECT_TRUE(journal.All().empty());
    GameServicesManager::OpenScoreboard();
    EXPECT_EQ(journal.All(), (Lines{"social.show"}));
}

TEST_F(GameServicesManagerTest, ErrorsInsideUnlocksAndIncrementsGoToCrashReporterNotCaller) {
    MakeEngine();
    Load();
    journal.Clear();
    // Both fakes are made to fail, because unlocks go through the social service and increments
    // through the client. The flags stay set to the end of the test.
    social.throwOnReport = true;
    client.throwOnIncrement = true;
    for (const auto& u : kUnlocks) {
        SCOPED_TRACE(u.what);
        EXPECT_NO_THROW(u.unlock());
    }
    EXPECT_NO_THROW(GameServicesManager::Increment10ScoreChallengeProgress(1));
    EXPECT_NO_THROW(GameServicesManager::IncrementAdWatchChallengeProgress(1));
    // One social line for each row of the table, then one client line for each increment: 5 + 2 =
    // 7 lines in call order. The parentheses matter, as they select the constructor that repeats a
    // line a given number of times.
    Lines expected(std::size(kUnlocks), "crash social down");
    expected.push_back("crash client down");
    expected.push_back("crash client down");
    EXPECT_EQ(journal.All(), expected);

    // Without a crash reporter the error is still swallowed.
    engine->services.crashReporter = nullptr;
    EXPECT_NO_THROW(GameServicesManager::UnlockFirstAdWatch());

    // The score report has no guard: its error reaches the caller.
    journal.Clear();
    EXPECT_THROW(GameServicesManager::ReportHighScore(10), std::runtime_error);
    EXPECT_TRUE(journal.With("crash").empty());
}

TEST_F(GameServicesManagerTest, LeaderboardLogLineShowsReportedScoreAndSuccessFlag) {
    struct Case {
        int32_t score;
        bool ok;
        const char* line;
    };
    // The scores cover zero, a negative and the 32-bit maximum. The flag varies independently of
    // them, so the logged word has to come from the service's answer and not from the score.
    const Case cases[] = {
        {1234, true, "SSSSS/ leaderboard highScore(1234) update: True"},
        {0, false, "SSSSS/ leaderboard highScore(0) update: False"},
        {-5, true, "SSSSS/ leaderboard highScore(-5) update: True"},
        {std::numeric_limits<int32_t>::max(), false,
         "SSSSS/ leaderboard highScore(2147483647) update: False"},
    };
    MakeEngine();
    Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearLogs();
        journal.Clear();
        // Sets the answer the fake gives to the next report, so it has to come before the call.
        social.scoreResult = c.ok;
        GameServicesManager::ReportHighScore(c.score);
        EXPECT_EQ(journal.All(), (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " " +
                                        std::to_string(c.score)}));
        // The logs were cleared after loading, so the single entry belongs to this report. The
        // assertion on the size stops the test before logs[0] could be read from an empty list. A
        // refused score is logged at Info too, not as a warning.
        auto logs = Logs();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].text, c.line);
        EXPECT_EQ(logs[0].level, LogLevel::Info);
    }
}

}  // namespace
}  // namespace qvr
