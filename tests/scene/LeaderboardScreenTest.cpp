// The leaderboard screen's rows: real scores only, best first, and the player's own best picked out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/storage/KeyValueStore.hpp"
#include "scene/LeaderboardScreen.hpp"
#include "services/GameServiceIds.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

class LeaderboardRows : public GameHostFixture<nlohmann::json> {
protected:
    // A game whose store holds `best`, which the session reports to the board at start-up.
    void LaunchWithBest(int32_t best) {
        HostConfig config;
        config.makeStore = [best] {
            auto store = std::make_unique<MemoryKeyValueStore>();
            store->SetInt("high_score", best);
            return store;
        };
        Launch(config);
        Step(40);  // the scene's uncovering transition is over
    }
    void Report(int64_t score) {
        Host().Social().ReportScore(score, GameServiceIds::leaderboard_top_scores, [](bool) {});
    }
    LeaderboardScreen& Open() {
        const std::string name = "scoreboardBtn";
        InputFrame f;
        f.clickWidget = &name;
        Step(1, f);
        auto* screen = E().scene.FindComponent<LeaderboardScreen>();
        if (!screen || !screen->IsOpen()) throw std::logic_error("the leaderboard did not open");
        return *screen;
    }
    static std::vector<std::string> Shown(const LeaderboardScreen& screen) {
        std::vector<std::string> rows;
        for (size_t i = 0; i < screen.scores.size(); ++i)
            if (!screen.scores[i]->text.empty())
                rows.push_back(screen.ranks[i]->text + " " + screen.scores[i]->text);
        return rows;
    }
    // Only `row` (or none, -1) is in the best colour, with the mark behind it.
    static void ExpectBestRow(const LeaderboardScreen& screen, int row) {
        EXPECT_EQ(screen.BestRow(), row);
        for (int i = 0; i < static_cast<int>(screen.scores.size()); ++i) {
            const bool best = i == row;
            EXPECT_EQ(screen.scores[i]->color,
                      best ? LeaderboardScreen::kBestColor : LeaderboardScreen::kScoreColor)
                << "row " << i;
            EXPECT_EQ(screen.ranks[i]->color,
                      best ? LeaderboardScreen::kBestColor : LeaderboardScreen::kRankColor)
                << "row " << i;
        }
        ASSERT_TRUE(screen.bestRowMark);
        EXPECT_EQ(screen.bestRowMark->Visible(), row >= 0);
        if (row >= 0) {
            EXPECT_EQ(screen.bestRowMark->center.y, screen.scores[row]->center.y);
        }
    }
};

TEST_F(LeaderboardRows, ListRealScoresOnlyAndPickOutThePlayersBest) {
    struct Case {
        const char* name;
        int32_t best;                  // the stored high score, reported at start-up
        std::vector<int64_t> reports;  // what else the board holds
        std::vector<std::string> rows;
        int bestRow;
        bool empty;  // "NO SCORES YET"
    };
    const std::vector<Case> cases = {
        {"a new player's 0 is no score", 0, {}, {}, -1, true},
        {"own best on top of older scores", 42, {0, 7, 19}, {"1. 42", "2. 19", "3. 7"}, 0, false},
        {"a higher score from another copy", 42, {0, 77}, {"1. 77", "2. 42"}, 1, false},
        {"below a negative best nothing is real", -3, {-8}, {}, -1, true},
        {"the best below ten higher scores",
         5,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         {"1. 100", "2. 90", "3. 80", "4. 70", "5. 60", "6. 50", "7. 40", "8. 30", "9. 20", "10. 10"},
         -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchWithBest(c.best);
        for (int64_t score : c.reports) Report(score);
        LeaderboardScreen& screen = Open();
        EXPECT_EQ(Shown(screen), c.rows);
        EXPECT_EQ(screen.emptyText->text, c.empty ? "NO SCORES YET" : "");
        ExpectBestRow(screen, c.bestRow);
    }
}

// Each opening starts from the board as it is: a row that was the best before is drawn plainly again.
TEST_F(LeaderboardRows, ReopenedAfterAHigherScoreArrivedMovesTheMark) {
    LaunchWithBest(42);
    Report(19);
    LeaderboardScreen& screen = Open();
    ExpectBestRow(screen, 0);
    screen.Close();
    Report(77);
    Open();
    EXPECT_EQ(Shown(screen), (std::vector<std::string>{"1. 77", "2. 42", "3. 19"}));
    ExpectBestRow(screen, 1);
}

}  // namespace
}  // namespace qvr::test
