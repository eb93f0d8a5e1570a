// The bot that errs in its timing as a person does (--bot-timing), and the figures of each run that the
// runner adds to its summary. Runs SimRunner in-process, so the sanitizer builds see it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SimRunner.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Played {
    SimResult result;
    std::vector<json> events;  // the second back-end's events, which get every one
    std::vector<std::string> trace;
};

class TimingBot : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("qvr-timing-bot-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The timing bot plays `frames` frames with these remote settings (a JSON object's text, or none), or
    // only until its first real loss.
    Played Play(float spreadMs, uint64_t seed, int64_t frames, const std::string& settings = {},
                AdFill fill = AdFill::Always, bool untilFirstLoss = false) {
        SimOptions o;
        o.frames = frames;
        o.session.seed = seed;
        o.bot = true;
        o.botTimingMs = spreadMs;
        o.session.adFill = fill;
        if (!settings.empty()) {
            o.remoteConfigPath = (dir_ / ("settings" + std::to_string(files_++) + ".json")).string();
            std::ofstream(o.remoteConfigPath) << settings;
        }
        SimRunner runner(o, Script{}, /*keepTrace=*/true);
        std::string error;
        EXPECT_TRUE(runner.Init(error)) << error;
        Played p;
        auto lost = [] { return GameManager::Instance() && GameManager::Instance()->LooseCount() > 0; };
        if (untilFirstLoss) {
            while (!runner.Done() && !lost()) runner.Step();
            p.result = runner.Result();
        } else {
            p.result = runner.Run();
        }
        EXPECT_EQ(p.result.errorLines, 0);
        p.trace = runner.GetTrace()->Lines();
        for (auto& line : p.trace) {
            // Most lines are log lines: only the second back-end's events are parsed.
            if (line.find("\"kind\":\"event\",\"backend\":2") == std::string::npos) continue;
            p.events.push_back(json::parse(line));
        }
        return p;
    }

    // The score at the first real loss of the first run that had one; -1 when none did.
    static int FirstLossScore(const Played& p) {
        for (auto& e : p.events)
            if (e.value("name", "") == "LOOSE" && e["params"].value("LOOSE_COUNT", 0) == 1)
                return e["params"].value("SCORE", -1);
        return -1;
    }

    fs::path dir_;
    int files_ = 0;
};

// The rotation speed from the first landing on: the first step takes it to the cap. (The start speed
// itself is read before the remote settings arrive, so it stays the built-in 120.)
std::string SpeedAfterFirstLanding(int speed) {
    return "{\"MaxSpeed\": " + std::to_string(speed) + ", \"IncreaseSpeed\": 1000}";
}

TEST_F(TimingBot, WithNoTimingErrorItNeverMisses) {
    for (uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        Played p = Play(0, seed, 10000);
        EXPECT_EQ(p.result.losses, 0);
        ASSERT_EQ(p.result.runs.size(), 1u);
        EXPECT_EQ(p.result.runs[0].plusRocketsSpent, 0) << "not even the plus rocket is needed";
        EXPECT_GE(p.result.landings, 70);
        // It goes for the long jumps, as the default bot does: more tens than anything else, though the
        // batch's inset leaves the third planet's path blocked now and then.
        EXPECT_GT(p.result.score, 6 * p.result.landings);
    }
}

TEST_F(TimingBot, AFasterTurnCostsItMoreShots) {
    // The same timing error turns into a wider angle on a faster planet: misses per landing grow with the
    // speed, seed for seed.
    double previous = -1;
    for (int speed : {90, 180, 300}) {
        SCOPED_TRACE(speed);
        int64_t misses = 0, landings = 0;
        for (uint64_t seed : {1u, 2u, 3u}) {
            Played p = Play(30, seed, 6000, SpeedAfterFirstLanding(speed));
            for (auto& run : p.result.runs) misses += run.losses + run.plusRocketsSpent;
            landings += p.result.landings;
        }
        ASSERT_GT(landings, 0);
        double rate = static_cast<double>(misses) / static_cast<double>(landings);
        EXPECT_GT(rate, previous);
        previous = rate;
    }
    EXPECT_GT(previous, 0.1) << "at 300 degrees a second a 30 ms spread misses often";
}

TEST_F(TimingBot, AHigherSpeedIncreaseLowersTheScoreBeforeTheFirstLoss) {
    // The default bot's mistakes do not depend on the speed, so it scores alike with either increase.
    int slow = 0, fast = 0, differ = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        int s = FirstLossScore(Play(40, seed, 20000, "{\"IncreaseSpeed\": 3}", AdFill::Always, true));
        int f = FirstLossScore(Play(40, seed, 20000, "{\"IncreaseSpeed\": 12}", AdFill::Always, true));
        ASSERT_GE(s, 0) << "seed " << seed;
        ASSERT_GE(f, 0) << "seed " << seed;
        slow += s;
        fast += f;
        differ += s != f ? 1 : 0;
    }
    EXPECT_LT(fast, slow);
    // Not every seed parts: a first loss within a few landings, or from a wide timing error, comes the same
    // at either speed. But the settings change what this bot does, where they change nothing for the
    // default bot.
    EXPECT_GE(differ, 3);
}

TEST_F(TimingBot, TheSameSeedPlaysTheSameGameAndAnotherSeedAnother) {
    Played a = Play(40, 7, 4000), b = Play(40, 7, 4000), c = Play(40, 8, 4000);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_NE(a.trace, c.trace);
}

// ---- The summary's runs ----------------------------------------------------------------------------

TEST_F(TimingBot, RunsAddUpToTheTotalsAndEachEndsAtAReset) {
    Played p = Play(70, 3, 15000, "{\"StartSpeed\": 130, \"IncreaseSpeed\": 4}");
    const SimResult& r = p.result;
    ASSERT_GE(r.resets, 3);
    ASSERT_EQ(r.runs.size(), static_cast<size_t>(r.resets + 1));
    int64_t landings = 0, losses = 0;
    for (size_t i = 0; i < r.runs.size(); ++i) {
        const RunRecord& run = r.runs[i];
        SCOPED_TRACE(i);
        landings += run.landings;
        losses += run.losses;
        EXPECT_EQ(run.ended, i + 1 < r.runs.size()) << "the last run is still going when the frames run out";
        // A sample every 5 s of play, from the start speed on, never lowered and never above the cap. The
        // first run starts before the settings file is read, at the built-in speed; every later one starts
        // from the file's, which the service holds since.
        ASSERT_EQ(run.speeds.size(), static_cast<size_t>(std::floor(run.seconds / 5)) + 1) << run.seconds;
        EXPECT_EQ(run.speeds[0], i == 0 ? 120 : 130);
        for (size_t k = 1; k < run.speeds.size(); ++k) EXPECT_GE(run.speeds[k], run.speeds[k - 1]);
        EXPECT_LE(run.speeds.back(), 222);
    }
    EXPECT_EQ(landings, r.landings);
    EXPECT_EQ(losses, r.losses);
    EXPECT_EQ(r.settings.startSpeed, 130) << "what the last run started at";

    // The time in play agrees with what the game reports: each "LOOSE" gives the whole seconds of its
    // session, which starts at the tap to play and again at each continue.
    std::vector<double> sessions(r.runs.size(), 0);
    size_t run = 0;
    bool started = false;
    for (auto& e : p.events) {
        std::string name = e.value("name", "");
        if (name == "ON_SCENE_START") run += started ? 1 : 0, started = true;
        if (name == "LOOSE") sessions[run] += e["params"].value("SESSION_DURATION", 0);
    }
    ASSERT_EQ(run + 1, r.runs.size());
    for (size_t i = 0; i + 1 < r.runs.size(); ++i)
        EXPECT_NEAR(r.runs[i].seconds, sessions[i], 1.5 * static_cast<double>(r.runs[i].losses))
            << "run " << i;
}

TEST_F(TimingBot, GiftsTakenAndPlusRocketsSpentFollowTheGiftChance) {
    struct Case {
        int chance;
        bool gifts;
    };
    for (Case c : {Case{-1, false}, Case{100, true}}) {
        SCOPED_TRACE(c.chance);
        Played p = Play(70, 5, 12000, "{\"GiftRocketChancePercent\": " + std::to_string(c.chance) + "}");
        EXPECT_EQ(p.result.settings.giftRocketChancePercent, c.chance);
        int taken = 0;
        for (const RunRecord& run : p.result.runs) {
            taken += run.giftsTaken;
            // A gift is picked up only while none is held, and each run starts holding one.
            EXPECT_LE(run.giftsTaken, run.plusRocketsSpent);
            EXPECT_LE(run.plusRocketsSpent, run.giftsTaken + 1);
        }
        EXPECT_EQ(taken > 0, c.gifts);
    }
}

TEST_F(TimingBot, ContinuesAreOfferedOncePerRunOnlyWithAVideoLoaded) {
    for (AdFill fill : {AdFill::Always, AdFill::Never}) {
        SCOPED_TRACE(fill == AdFill::Always ? "videos load" : "no video");
        Played p = Play(70, 2, 12000, {}, fill);
        // The bot presses the panel's main button, so it takes every offer: one reward each.
        std::vector<int> rewards(p.result.runs.size(), 0);
        size_t run = 0;
        bool started = false;
        for (auto& e : p.events) {
            std::string name = e.value("name", "");
            if (name == "ON_SCENE_START") run += started ? 1 : 0, started = true;
            if (name == "AD_REWARDED") ++rewards.at(run);
        }
        int offers = 0;
        for (size_t i = 0; i < p.result.runs.size(); ++i) {
            const RunRecord& r = p.result.runs[i];
            EXPECT_LE(r.offers, 1) << "run " << i;
            EXPECT_EQ(r.offers, rewards[i]) << "run " << i;
            offers += r.offers;
        }
        EXPECT_EQ(offers > 0, fill == AdFill::Always);
    }
}

TEST_F(TimingBot, SummaryCarriesTheSettingsInEffectAndTheRuns) {
    struct Case {
        std::string file;
        std::map<std::string, int> settings;
    };
    const Case cases[] = {
        {"{\"MaxSpeed\": 300}",
         {{"StartSpeed", 120}, {"MaxSpeed", 300}, {"IncreaseSpeed", 3}, {"GiftRocketChancePercent", 25}}},
        {"{\"StartSpeed\": 0, \"IncreaseSpeed\": -2}",
         {{"StartSpeed", 120}, {"MaxSpeed", 222}, {"IncreaseSpeed", -2}, {"GiftRocketChancePercent", 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Played p = Play(20, 1, 600, c.file);
        json s = json::parse(SimRunner::SummaryJson(p.result));
        auto settings = s["settings"].get<std::map<std::string, int>>();
        EXPECT_EQ(settings, c.settings);
        ASSERT_EQ(s["runs"].size(), 1u);
        const json& run = s["runs"][0];
        for (const char* key :
             {"seconds", "ended", "landings", "losses", "offers", "giftsTaken", "plusRocketsSpent", "speeds"})
            EXPECT_TRUE(run.contains(key)) << key;
        EXPECT_EQ(run["speeds"].size(), p.result.runs[0].speeds.size());
        EXPECT_EQ(s.value("landings", -1), p.result.landings) << "the totals stay where they were";
    }
}

}  // namespace
}  // namespace qvr::sim
