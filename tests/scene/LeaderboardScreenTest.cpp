// The leaderboard screen's rows: one per run on the board, best first, and the player's own best picked out
// (once, however many runs reached it).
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
    // A game whose store holds `best` (the session reports it to the platform at start-up; the board lists
    // runs, so it is not a row).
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
    // One more run on the board, at `score`.
    void Report(int64_t score) {
        Host().Social().ReportRunScore(GameServiceIds::leaderboard_top_scores, ++runs_, score);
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

private:
    uint64_t runs_ = 100;  // clear of the game's own (its scene loads)
};

TEST_F(LeaderboardRows, ListEachRunAndPickOutThePlayersBestOnce) {
    struct Case {
        const char* name;
        int32_t best;               // the stored high score
        std::vector<int64_t> runs;  // what the board holds
        std::vector<std::string> rows;
        int bestRow;
        bool empty;  // "NO SCORES YET"
    };
    const std::vector<Case> cases = {
        {"no run yet", 0, {}, {}, -1, true},
        {"a run of 0 is a run", 0, {0}, {"1. 0"}, 0, false},
        {"own best on top, equal runs each a row",
         42,
         {7, 42, 19, 7},
         {"1. 42", "2. 19", "3. 7", "4. 7"},
         0,
         false},
        {"the best reached twice is one row", 30, {30, 5, 30}, {"1. 30", "2. 30", "3. 5"}, 0, false},
        {"a higher run from another copy", 42, {42, 77}, {"1. 77", "2. 42"}, 1, false},
        {"a best that no run on the board holds", 42, {7}, {"1. 7"}, -1, false},
        {"the best below ten higher runs",
         5,
         {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         {"1. 100", "2. 90", "3. 80", "4. 70", "5. 60", "6. 50", "7. 40", "8. 30", "9. 20", "10. 10"},
         -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchWithBest(c.best);
        for (int64_t score : c.runs) Report(score);
        LeaderboardScreen& screen = Open();
        EXPECT_EQ(Shown(screen), c.rows);
        EXPECT_EQ(screen.emptyText->text, c.empty ? "NO SCORES YET" : "");
        ExpectBestRow(screen, c.bestRow);
    }
}

// Each opening starts from the board as it is: a row that was the best before is drawn plainly again.
TEST_F(LeaderboardRows, ReopenedAfterAHigherScoreArrivedMovesTheMark) {
    LaunchWithBest(42);
    Report(42);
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
