// Whole runs of the built qvr-sim binary through losses, continues and resets: an hour of bot play read
// back from its trace, and the mute switch carried from one run of the program to the next.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;  // keeps the order of event parameters
using Strings = std::vector<std::string>;

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class FlowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("qvr-flow-e2e-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);  // a failing test leaves its files to look at
    }

    // Runs qvr-sim in the test's folder; returns its summary (the run must exit 0 with one JSON line).
    ojson Run(const std::string& args) {
        std::string cmd = "cd '" + dir_.string() + "' && '" QVR_SIM_PATH "' " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_EQ(code, 0) << ReadFile(dir_ / "err.txt");
        ojson s = ojson::parse(ReadFile(dir_ / "out.txt"), nullptr, false);
        EXPECT_TRUE(s.is_object()) << "summary: " << ReadFile(dir_ / "out.txt");
        return s.is_object() ? s : ojson::object();
    }
    std::vector<ojson> Trace(const std::string& name) {
        std::vector<ojson> lines;
        std::istringstream in(ReadFile(dir_ / name));
        std::string line;
        while (std::getline(in, line)) {
            ojson j = ojson::parse(line, nullptr, false);
            EXPECT_TRUE(j.is_object()) << name << ": " << line;
            if (j.is_object()) lines.push_back(std::move(j));
        }
        EXPECT_FALSE(lines.empty()) << name << " is empty or missing";
        return lines;
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream f(dir_ / name, std::ios::binary);
        f << text;
    }
    std::map<std::string, int32_t> Stored(const std::string& name) {
        std::map<std::string, int32_t> values;
        std::string reason;
        EXPECT_TRUE(FileKeyValueStore::Parse(ReadFile(dir_ / name), values, reason)) << reason;
        return values;
    }

    fs::path dir_;
};

bool IsEvent(const ojson& l, const char* name, int backend = 2) {
    return l.value("kind", "") == "event" && l.value("backend", 0) == backend && l.value("name", "") == name;
}
bool IsLogStartingWith(const ojson& l, const char* prefix) {
    return l.value("kind", "") == "log" && l.value("text", "").rfind(prefix, 0) == 0;
}
Strings Keys(const ojson& object) {
    Strings out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// What one "SSSSS/ LOOSE(...)" line says.
struct LossLine {
    int score = -1, looseCount = -1, duration = -1, fpsCount = -1;
    long long average = -1;
};
bool ParseLossLine(const std::string& text, LossLine& out) {
    char tail = 0;
    int n = std::sscanf(
        text.c_str(),
        "SSSSS/ LOOSE(score: %d, looseCount: %d, sessionDuration: %d, avgFPS: %lld, fpsCount: %d%c",
        &out.score, &out.looseCount, &out.duration, &out.average, &out.fpsCount, &tail);
    return n == 6 && tail == ')' && text.back() == ')';
}

// An hour of play at 60 frames a second. It runs in about 3 s in a release build.
TEST_F(FlowEndToEnd, BotHourReportsEveryLossOnceAndStartsEveryRunWithAPlusRocket) {
    ojson summary = Run("--bot --bot-skill 0.6 --frames 216000 --trace hour.jsonl");
    EXPECT_EQ(summary.value("frames", 0), 216000);
    EXPECT_EQ(summary.value("errors", -1), 0);
    const int losses = summary.value("losses", 0), resets = summary.value("resets", 0);
    EXPECT_GE(losses, 10);
    EXPECT_GE(resets, 5);
    auto trace = Trace("hour.jsonl");

    std::vector<ojson> events;
    std::vector<std::pair<int64_t, std::string>> lossLines;
    int sceneStarts = 0, errorLines = 0;
    for (auto& l : trace) {
        if (IsEvent(l, "LOOSE")) events.push_back(l);
        if (IsLogStartingWith(l, "SSSSS/ LOOSE("))
            lossLines.push_back({l.value("frame", 0LL), l.value("text", "")});
        if (IsEvent(l, "ON_SCENE_START")) ++sceneStarts;
        if (l.value("kind", "") == "log" && l.value("level", "") == "error") ++errorLines;
    }
    EXPECT_EQ(errorLines, 0);
    EXPECT_EQ(sceneStarts, resets + 1) << "every reset starts a scene";
    ASSERT_EQ(static_cast<int>(events.size()), losses);
    ASSERT_EQ(lossLines.size(), events.size()) << "one report line per LOOSE event";
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("loss " + std::to_string(i + 1) + " at frame " + std::to_string(lossLines[i].first));
        const ojson& params = events[i]["params"];
        EXPECT_EQ(Keys(params), (Strings{"SCORE", "LOOSE_COUNT", "SESSION_DURATION", "SESSION_AVERAGE_FPS"}));
        EXPECT_EQ(events[i].value("frame", 0LL), lossLines[i].first);
        LossLine line;
        ASSERT_TRUE(ParseLossLine(lossLines[i].second, line)) << lossLines[i].second;
        EXPECT_EQ(params.value("SCORE", -1), line.score);
        EXPECT_EQ(params.value("LOOSE_COUNT", -1), line.looseCount);
        EXPECT_EQ(params.value("SESSION_DURATION", -1), line.duration);
        EXPECT_EQ(params.value("SESSION_AVERAGE_FPS", -1LL), line.average);
        EXPECT_EQ(line.average, 59) << "every sample of a 1/60 s frame is 59";
        EXPECT_GT(line.fpsCount, 0);
        EXPECT_LE(std::abs(line.duration - line.fpsCount), 1) << "one sample per second of the session";
    }

    // Run by run (a run starts with its scene): the losses count up from 1, and before the first of them
    // the plus rocket took a loss, which shows as a refill that no landing made.
    struct Run {
        std::vector<int> looseCounts;
        int freeRefills = 0;  // refills in frames without a landing, before the first loss
        bool started = false;
    };
    std::vector<Run> runs;
    std::set<int64_t> landingFrames;
    for (auto& l : trace)
        if (IsEvent(l, "ON__COLLISION")) landingFrames.insert(l.value("frame", 0LL));
    for (auto& l : trace) {
        if (IsEvent(l, "ON_SCENE_START")) runs.push_back({});
        if (runs.empty()) continue;
        Run& run = runs.back();
        if (IsEvent(l, "LOOSE")) run.looseCounts.push_back(l["params"].value("LOOSE_COUNT", -1));
        if (IsLogStartingWith(l, "RefillRocket()") && run.looseCounts.empty()) {
            // The first refill is the new run's first rocket.
            if (run.started && landingFrames.count(l.value("frame", 0LL)) == 0) ++run.freeRefills;
            run.started = true;
        }
    }
    ASSERT_EQ(static_cast<int>(runs.size()), resets + 1);
    int lostRuns = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        const Run& run = runs[r];
        for (size_t i = 0; i < run.looseCounts.size(); ++i)
            EXPECT_EQ(run.looseCounts[i], static_cast<int>(i) + 1);
        if (run.looseCounts.empty()) continue;
        ++lostRuns;
        EXPECT_GE(run.freeRefills, 1) << "the run's first loss report went to its plus rocket";
    }
    EXPECT_GE(lostRuns, resets) << "the bot resets only from the game-over panel";
}

// Twenty minutes of the bot with ads filled and watched, through resets: the ad networks are asked for one
// video at a time (a request while one loaded threw it away), and the watch-video button, pressed again by
// the bot while the continue was under way, asked for no second video.
TEST_F(FlowEndToEnd, BotWithAdsAsksForOneVideoAtATimeAndNoneAfterAReward) {
    ojson summary = Run("--bot --bot-skill 0.6 --frames 72000 --trace ads.jsonl");
    EXPECT_GE(summary.value("resets", 0), 5);
    bool loading = false, rewarded = false;
    int loads = 0, rewards = 0, watches = 0;
    for (auto& l : Trace("ads.jsonl")) {
        const std::string kind = l.value("kind", ""), event = l.value("event", "");
        const int64_t frame = l.value("frame", 0LL);
        if (kind == "ad" && event == "load_requested") {
            EXPECT_FALSE(loading) << "frame " << frame << ": a load asked for while one was loading";
            loading = true;
            ++loads;
        }
        if (kind == "ad" && (event == "loaded" || event == "failed")) loading = false;
        if (IsEvent(l, "AD_REWARDED")) {
            rewarded = true;
            ++rewards;
        }
        if (IsEvent(l, "LOOSE")) rewarded = false;
        if (IsEvent(l, "MENU_WATCH_AD_TO_CONTINUE")) {
            EXPECT_FALSE(rewarded) << "frame " << frame << ": a watch-video press after the run's reward";
            ++watches;
        }
    }
    EXPECT_GE(rewards, 10);
    EXPECT_EQ(watches, rewards) << "every video the bot asked for, it watched to its reward";
    EXPECT_GE(loads, rewards);
}

TEST_F(FlowEndToEnd, MuteSwitchSurvivesARestartOfTheProgram) {
    Write("sound.txt", "10 click soundBtn  # on the home panel\n");
    auto muteEvents = [](const std::vector<ojson>& trace) {
        Strings out;
        for (auto& l : trace)
            if (IsEvent(l, "MENU_MUTE") || IsEvent(l, "MENU_UNMUTE"))
                out.push_back(std::to_string(l.value("frame", 0)) + " " + l.value("name", ""));
        return out;
    };
    auto muteWrites = [](const std::vector<ojson>& trace) {
        Strings out;
        for (auto& l : trace)
            if (l.value("kind", "") == "store_write" && l.value("key", "") == "is_muted")
                out.push_back(std::to_string(l.value("frame", 0)) + " " +
                              std::to_string(l.value("value", -1)));
        return out;
    };

    Run("--frames 30 --store save.store --script sound.txt --trace first.jsonl");
    auto first = Trace("first.jsonl");
    EXPECT_EQ(muteEvents(first), Strings{"10 MENU_MUTE"});
    EXPECT_EQ(muteWrites(first), Strings{"10 1"});
    EXPECT_EQ(Stored("save.store")["is_muted"], 1);

    // The second run starts muted: the same click now unmutes, and nothing touched the switch before it.
    Run("--frames 30 --store save.store --script sound.txt --trace second.jsonl");
    auto second = Trace("second.jsonl");
    EXPECT_EQ(muteEvents(second), Strings{"10 MENU_UNMUTE"});
    EXPECT_EQ(muteWrites(second), Strings{"10 0"});
    EXPECT_EQ(Stored("save.store")["is_muted"], 0);
}

// ---- The game-over panel, pressed as a player presses it ----------------------------------------------

int64_t FrameOfFirst(const std::vector<ojson>& trace, const char* event, int64_t from = 0) {
    for (auto& l : trace)
        if (IsEvent(l, event) && l.value("frame", 0LL) >= from) return l.value("frame", 0LL);
    return -1;
}
bool IsTrackStart(const ojson& l) { return IsLogStartingWith(l, "SSSSS/ TrackStartSession()"); }

class GameOverEndToEnd : public FlowEndToEnd {
protected:
    struct Pressed {
        std::vector<ojson> trace;
        int64_t frame = -1;  // of the press
        ojson summary;
    };
    // The bot plays with `args` for `probeFrames` to find the first `anchor` event; then the same game
    // again, with `key` pressed `offset` frames from that event, for `after` frames more. The bot
    // presses a panel's button a second after it shows, so a press 20 frames before its press lands on the
    // panel as it stands.
    Pressed PressFrom(const std::string& args, int probeFrames, const char* anchor, int64_t offset,
                      const char* key, int after = 120) {
        Pressed p;
        Run(args + " --frames " + std::to_string(probeFrames) + " --trace probe.jsonl");
        const int64_t at = FrameOfFirst(Trace("probe.jsonl"), anchor);
        EXPECT_GT(at, 0) << "the bot's game has no " << anchor;
        if (at <= 0) return p;
        p.frame = at + offset;
        Write("press.txt", std::to_string(p.frame) + " " + key + "\n");
        p.summary = Run(args + " --frames " + std::to_string(p.frame + after) +
                        " --script press.txt --trace pressed.jsonl");
        p.trace = Trace("pressed.jsonl");
        return p;
    }
};

// Space, the key that was just firing, retries from the offer panel: PLAY AGAIN, the new run's session
// within a second, and no video.
TEST_F(GameOverEndToEnd, SpaceOnTheOfferPanelPlaysAgainAtOnceAndShowsNoVideo) {
    Pressed p = PressFrom("--bot --bot-skill 0.6", 3000, "MENU_WATCH_AD_TO_CONTINUE", -20, "space");
    ASSERT_GT(p.frame, 0);
    const int64_t loss = FrameOfFirst(p.trace, "LOOSE");
    ASSERT_GT(loss, 0);
    ASSERT_LT(loss, p.frame);
    std::vector<ojson> restarts;
    int64_t newSession = -1;
    int shows = 0;
    for (auto& l : p.trace) {
        const int64_t frame = l.value("frame", 0LL);
        if (IsEvent(l, "MENU_RESTART_GAME")) restarts.push_back(l);
        if (IsTrackStart(l) && frame >= p.frame && newSession < 0) newSession = frame;
        if (l.value("kind", "") == "ad" && l.value("event", "") == "show" && frame > loss) ++shows;
    }
    ASSERT_FALSE(restarts.empty());
    EXPECT_EQ(restarts[0].value("frame", 0LL), p.frame);
    EXPECT_EQ(restarts[0]["params"], ojson::parse(R"({"action":"gameOver, playAgain"})"));
    ASSERT_GE(newSession, 0) << "no new session";
    EXPECT_LE(newSession - p.frame, 60) << "the new run starts within a second";
    EXPECT_EQ(FrameOfFirst(p.trace, "MENU_WATCH_AD_TO_CONTINUE"), -1);
    EXPECT_EQ(shows, 0) << "a video was shown";
}

// Off Android, Escape on the panel without the offer goes home (the home panel, which the bot then taps)
// and never quits.
TEST_F(GameOverEndToEnd, EscapeOnThePanelWithoutTheOfferGoesHomeAndDoesNotQuit) {
    Pressed p = PressFrom("--bot --bot-skill 0.6 --ad-fill never --platform other", 3000, "MENU_RESTART_GAME",
                          -20, "escape", 240);
    ASSERT_GT(p.frame, 0);
    EXPECT_FALSE(p.summary.value("quit", true));
    EXPECT_EQ(FrameOfFirst(p.trace, "BTN_BACK_TO_HOME_CLICK"), p.frame);
    EXPECT_EQ(FrameOfFirst(p.trace, "MENU_RESTART_GAME"), -1) << "no play again";
    const int64_t tap = FrameOfFirst(p.trace, "MENU_HOME_TAP_TO_PLAY", p.frame);
    ASSERT_GT(tap, p.frame) << "the home panel came, and the bot started a run from it";
    for (auto& l : p.trace) {
        const int64_t frame = l.value("frame", 0LL);
        if (frame > p.frame && frame < tap) {
            EXPECT_FALSE(IsTrackStart(l)) << "frame " << frame << ": a run started without the home panel";
        }
    }
}

// Escape two frames after the reward used to press NO THANKS and throw the continue away: now the run
// comes back and plays on (it lands again, with no reset before its next loss, which is its second).
TEST_F(GameOverEndToEnd, EscapeRightAfterARewardKeepsTheContinue) {
    Pressed p = PressFrom("--bot --bot-skill 0.6 --platform other", 3000, "AD_REWARDED", 2, "escape", 3000);
    ASSERT_GT(p.frame, 0);
    const int64_t reward = FrameOfFirst(p.trace, "AD_REWARDED");
    ASSERT_EQ(reward + 2, p.frame) << "the same game up to the press";
    const int64_t restart = FrameOfFirst(p.trace, "MENU_RESTART_GAME", reward);
    const int64_t nextLoss = FrameOfFirst(p.trace, "LOOSE", reward);
    const int64_t landing = FrameOfFirst(p.trace, "ON__COLLISION", p.frame);
    ASSERT_GT(landing, p.frame) << "the continued run landed again";
    const int64_t runEnd = nextLoss > 0 ? nextLoss : std::numeric_limits<int64_t>::max();
    EXPECT_TRUE(restart < 0 || restart > runEnd) << "a reset at frame " << restart << " before the next loss";
    EXPECT_TRUE(restart < 0 || restart > landing) << "a reset at frame " << restart << " before a landing";
    for (auto& l : p.trace)
        if (IsEvent(l, "LOOSE") && l.value("frame", 0LL) == nextLoss) {
            EXPECT_EQ(l["params"].value("LOOSE_COUNT", 0), 2) << "the same run, continued";
        }
}

// After a bot game of several runs, the summary's leaderboard is what TOP SCORES lists: the runs' final
// scores, one each, best first, at most ten.
TEST_F(GameOverEndToEnd, TheSummarysLeaderboardIsTheRunsFinalScoresBestFirst) {
    ojson summary = Run("--bot --bot-skill 0.6 --frames 36000");
    const auto& runs = summary["runs"];
    ASSERT_GE(runs.size(), 4u);
    std::vector<int64_t> scores;
    for (auto& r : runs) {
        ASSERT_TRUE(r.contains("score"));
        if (r.value("ended", false) || r.value("seconds", 0.0) > 0) scores.push_back(r.value("score", -1));
    }
    std::sort(scores.begin(), scores.end(), std::greater<>());
    if (scores.size() > 10) scores.resize(10);
    EXPECT_EQ(summary["leaderboard"].get<std::vector<int64_t>>(), scores);
    EXPECT_EQ(summary.value("score", -1), runs.back().value("score", -2))
        << "the last run's score is the game's";
}

}  // namespace
}  // namespace qvr
