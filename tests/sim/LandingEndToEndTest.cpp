// Landings end to end: the built qvr-sim binary, fed one scripted Space press (or the bot), and the trace
// it writes: the landing events, the high score in the store, the achievements and the log lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/GameServiceIds.hpp"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The run opens on the home panel; this frame's click on its button starts play (and the earth turning).
constexpr int kPlayFrame = 5;
// Frames for seed 2 (frame time 1/60, default remote settings) at which one Space press makes the given
// jump. Found by running `qvr-sim --seed 2 --frames F+60 --script s.txt --trace t.jsonl` with the lines
// "5 click tapToPlayBtn" and "F space" for every F from 6 to 200, and reading GAINED_SCORE and "loose 1"
// from the trace. The earth turns 2 degrees a frame, so the windows repeat every 180 frames: F = 6-8 and
// 183-188 land on the third planet (10), 175-182 on the second (5), 11-26 and 191-200 on the first (1);
// every other F misses. Each constant sits inside its window.
constexpr int kSeed = 2;
constexpr int kOnePointFrame = 195;
constexpr int kFivePointFrame = 178;
constexpr int kTenPointFrame = 185;
constexpr int kMissFrame = 100;
// The plus rocket's replacement sits where the first rocket sat, and 304 is 124 (a miss) plus one turn.
constexpr int kSecondMissFrame = 304;

std::string PlayThen(std::initializer_list<int> spaceFrames) {
    std::string script = std::to_string(kPlayFrame) + " click tapToPlayBtn\n";
    for (int f : spaceFrames) script += std::to_string(f) + " space\n";
    return script;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class LandingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("qvr-landing-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);  // a failing test leaves its files to look at
    }

    // Runs qvr-sim with `args` plus a trace, returns the summary and fills `trace`.
    json Run(const std::string& args, const std::string& script = {}) {
        std::string extra;
        if (!script.empty()) {
            std::ofstream(dir_ / "s.txt", std::ios::binary) << script;
            extra = " --script s.txt";
        }
        std::string cmd = "cd '" + dir_.string() + "' && '" QVR_SIM_PATH "' " + args + extra +
                          " --trace t.jsonl >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir_ / "err.txt");
        trace.clear();
        std::istringstream in(ReadFile(dir_ / "t.jsonl"));
        std::string line;
        while (std::getline(in, line)) trace.push_back(json::parse(line));
        EXPECT_FALSE(trace.empty());
        json summary = json::parse(ReadFile(dir_ / "out.txt"), nullptr, false);
        EXPECT_TRUE(summary.is_object());
        return summary.is_object() ? summary : json::object();
    }

    std::vector<json> OfKind(const std::string& kind) const {
        std::vector<json> out;
        for (auto& l : trace)
            if (l.value("kind", "") == kind) out.push_back(l);
        return out;
    }
    std::vector<json> Events(const std::string& name, int backend = 2) const {
        std::vector<json> out;
        for (auto& e : OfKind("event"))
            if (e.value("backend", 0) == backend && e.value("name", "") == name) out.push_back(e);
        return out;
    }
    std::vector<json> LogsStartingWith(const std::string& prefix) const {
        std::vector<json> out;
        for (auto& l : OfKind("log"))
            if (l.value("text", "").rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    int CountLogs(const std::string& text) const {
        int n = 0;
        for (auto& l : OfKind("log")) n += l.value("text", "") == text ? 1 : 0;
        return n;
    }
    // Position of the first line of `kind` (and, when given, `name`) in the trace, or -1.
    int IndexOf(const std::string& kind, const std::string& name = {}) const {
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].value("kind", "") == kind && (name.empty() || trace[i].value("name", "") == name))
                return static_cast<int>(i);
        return -1;
    }

    fs::path dir_;
    std::vector<json> trace;
};

TEST_F(LandingEndToEnd, OneSpacePressLandsForOneFiveOrTen) {
    struct Case {
        int frame, distance, points;
    };
    const Case cases[] = {{kOnePointFrame, 1, 1}, {kFivePointFrame, 2, 5}, {kTenPointFrame, 3, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("press at frame " + std::to_string(c.frame));
        json s = Run("--seed " + std::to_string(kSeed) + " --frames " + std::to_string(c.frame + 120),
                     PlayThen({c.frame}));
        EXPECT_EQ(s.value("score", -1), c.points);
        EXPECT_EQ(s.value("landings", -1), 1);
        EXPECT_EQ(s.value("speed", -1), 123);
        EXPECT_EQ(s.value("errors", -1), 0);

        for (int backend : {1, 2}) {
            auto landed = Events("ON__COLLISION", backend);
            ASSERT_EQ(landed.size(), 1u) << "backend " << backend;
            EXPECT_EQ(landed[0]["params"], json({{"GAINED_SCORE", c.points}}));
            EXPECT_GT(landed[0].value("frame", 0), c.frame);
            auto best = Events("NEW_HIGH_SCORE", backend);
            ASSERT_EQ(best.size(), 1u);
            EXPECT_EQ(best[0]["params"], json({{"SCORE", c.points}}));
        }
        EXPECT_EQ(CountLogs("Circle, collision: Circle, targetIndex: " + std::to_string(c.distance)), 1);
        EXPECT_EQ(CountLogs("isTowardsTarget: True"), 1);
        EXPECT_EQ(CountLogs("loose 1"), 0);

        auto writes = OfKind("store_write");
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].value("key", ""), "high_score");
        EXPECT_EQ(writes[0].value("value", -1), c.points);
        // A fresh install: its first landing also ends the first-steps hint.
        EXPECT_EQ(writes[1].value("key", ""), "tutorial_done");
        EXPECT_EQ(writes[1].value("value", -1), 1);
        // The session scores (and stores) before the landed planet reports the landing.
        EXPECT_LT(IndexOf("store_write"), IndexOf("event", "ON__COLLISION"));

        auto achievements = OfKind("achievement");
        auto tens = Events("TEN_SCORE");
        if (c.points == 10) {
            ASSERT_EQ(tens.size(), 1u);
            EXPECT_EQ(tens[0]["params"], json({{"IN_A_ROW_COUNT", 1}}));
            ASSERT_EQ(achievements.size(), 1u);
            EXPECT_EQ(achievements[0].value("id", ""), GameServiceIds::achievement_first_10_score);
            ASSERT_EQ(OfKind("increment").size(), 1u);
            EXPECT_EQ(OfKind("increment")[0].value("id", ""), GameServiceIds::achievement_10_score_challange);
        } else {
            EXPECT_TRUE(tens.empty());
            EXPECT_TRUE(achievements.empty());
            EXPECT_TRUE(OfKind("increment").empty());
        }
    }
}

TEST_F(LandingEndToEnd, PressIntoEmptySpaceLogsOneLossPerRocket) {
    json s = Run("--seed " + std::to_string(kSeed) + " --frames 250", PlayThen({kMissFrame}));
    EXPECT_EQ(s.value("score", -1), 0);
    EXPECT_EQ(s.value("errors", -1), 0);
    EXPECT_EQ(CountLogs("isTowardsTarget: False"), 1);
    auto losses = LogsStartingWith("loose 1");
    ASSERT_EQ(losses.size(), 1u);
    // 0.5 s of flight at 60 frames a second.
    EXPECT_GE(losses[0].value("frame", 0), kMissFrame + 30);
    EXPECT_LE(losses[0].value("frame", 0), kMissFrame + 31);
    EXPECT_TRUE(Events("ON__COLLISION").empty());
    EXPECT_TRUE(Events("LOOSE").empty()) << "the plus rocket absorbs the first loss";
    auto refills = LogsStartingWith("RefillRocket()0, ");
    ASSERT_EQ(refills.size(), 2u) << "the first rocket and the plus rocket's replacement";
    EXPECT_EQ(refills[1].value("frame", 0), losses[0].value("frame", -1));

    // With the replacement missing too, the run is lost once.
    s = Run("--seed " + std::to_string(kSeed) + " --frames 500", PlayThen({kMissFrame, kSecondMissFrame}));
    EXPECT_EQ(s.value("losses", -1), 1);
    EXPECT_EQ(LogsStartingWith("loose 1").size(), 2u);
    auto lost = Events("LOOSE");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0]["params"].value("SCORE", -1), 0);
    EXPECT_EQ(lost[0]["params"].value("LOOSE_COUNT", -1), 1);
    EXPECT_EQ(LogsStartingWith("SSSSS/ LOOSE(").size(), 1u);
}

TEST_F(LandingEndToEnd, BotRunScoresOnlyOneFiveOrTenAndClearsOldPlanets) {
    json s = Run("--seed 1 --bot --frames 36000");
    EXPECT_EQ(s.value("errors", -1), 0);
    EXPECT_EQ(s.value("speed", -1), 222);

    // Every landing scores 1, 5 or 10, all three occur, and the ten streak follows the landings.
    auto landed = Events("ON__COLLISION");
    EXPECT_EQ(static_cast<int64_t>(landed.size()), s.value("landings", int64_t{-1}));
    std::set<int> seen;
    int streak = 0, tensChecked = 0;
    for (auto& l : trace) {
        if (l.value("kind", "") != "event" || l.value("backend", 0) != 2) continue;
        std::string name = l.value("name", "");
        if (name == "TEN_SCORE") {
            EXPECT_EQ(l["params"].value("IN_A_ROW_COUNT", -1), streak + 1) << l.dump();
            ++tensChecked;
        } else if (name == "ON__COLLISION") {
            int gained = l["params"].value("GAINED_SCORE", -1);
            EXPECT_TRUE(gained == 1 || gained == 5 || gained == 10) << l.dump();
            seen.insert(gained);
            streak = gained == 10 ? streak + 1 : 0;
        } else if (name == "ON_SCENE_START") {
            streak = 0;  // a reset starts the streak again
        }
    }
    EXPECT_EQ(seen, (std::set<int>{1, 5, 10}));
    EXPECT_GT(tensChecked, 0);

    // The registry clean-up: each "1: ... N" is followed by "2: ... N - 10", the first at 30.
    auto clearing = LogsStartingWith("1: allCircleRotators.Count: ");
    auto cleared = LogsStartingWith("2: allCircleRotators.Count: ");
    ASSERT_FALSE(clearing.empty());
    ASSERT_EQ(clearing.size(), cleared.size());
    EXPECT_EQ(clearing[0].value("text", ""), "1: allCircleRotators.Count: 30");
    EXPECT_EQ(cleared[0].value("text", ""), "2: allCircleRotators.Count: 20");
    const std::string prefix1 = "1: allCircleRotators.Count: ", prefix2 = "2: allCircleRotators.Count: ";
    for (size_t i = 0; i < clearing.size(); ++i) {
        int before = std::stoi(clearing[i].value("text", "").substr(prefix1.size()));
        int after = std::stoi(cleared[i].value("text", "").substr(prefix2.size()));
        EXPECT_GE(before, 30);
        EXPECT_EQ(after, before - 10);
        EXPECT_EQ(clearing[i].value("frame", 0), cleared[i].value("frame", -1));
    }
}

}  // namespace
}  // namespace qvr
