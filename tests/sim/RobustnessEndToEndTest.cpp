// The whole game against what the outside hands it: odd frame times (options and recordings), remote
// settings with wrong types and extreme values, a store that cannot be written, and errors thrown from
// every kind of step while the bot plays. Runs SimRunner in-process, so the sanitizer builds see it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SimRunner.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/storage/FileKeyValueStore.hpp"
#include "engine/ui/UI.hpp"
#include "planets/Rocket.hpp"
#include "platform/services/LocalRemoteConfig.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"
#include "support/DiskFull.hpp"

namespace qvr::sim {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("qvr-robust-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

// Error lines written while alive (from any thread: sinks run under the log's lock).
class ErrorLines {
public:
    ErrorLines() {
        id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) lines_.emplace_back(text);
        });
    }
    ~ErrorLines() { Log::RemoveSink(id_); }
    const std::vector<std::string>& Lines() const { return lines_; }
    int Count(const std::string& part) const {
        int n = 0;
        for (auto& l : lines_) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    int id_ = 0;
    std::vector<std::string> lines_;
};

SimOptions BotOptions(int64_t frames) {
    SimOptions o;
    o.frames = frames;
    o.bot = true;
    o.botSkill = 0.6f;
    o.session.adFill = AdFill::Always;
    o.session.adWatch = AdWatch::Full;
    return o;
}

// Every transform in the scene is finite: a NaN or an infinity anywhere spreads through the game.
void ExpectFiniteScene(Engine& engine) {
    int bad = 0;
    for (auto& o : engine.scene.Objects()) {
        Vec3 p = o->localPosition;
        bool ok =
            std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(o->localRotation);
        if (!ok && bad++ < 3) ADD_FAILURE() << "\"" << o->Name() << "\" has a non-finite transform";
    }
    EXPECT_TRUE(std::isfinite(engine.time.GameTime()));
}

// ---- Frame times ------------------------------------------------------------------------------------

TEST(RobustFrameTimes, AnyFixedFrameTimeRunsTheWholeGameWithoutAnError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float dt;
        float gameSecondsPerFrame;  // what the clock makes of it
    };
    for (const Case& c : {Case{"zero", 0.0f, 0.0f}, Case{"NaN", nan, 0.0f}, Case{"negative", -0.5f, 0.0f},
                          Case{"ten seconds", 10.0f, Time::kMaxDeltaTime},
                          Case{"infinite", std::numeric_limits<float>::infinity(), Time::kMaxDeltaTime},
                          Case{"tiny", 1e-30f, 1e-30f}}) {
        SCOPED_TRACE(c.name);
        ErrorLines errors;
        SimOptions options = BotOptions(1500);
        options.dt = c.dt;
        // The bot cannot aim at every frame time, so presses of its own keep the game moving too.
        Script presses;
        for (int64_t f = 100; f < options.frames; f += 97) presses.Add({ScriptEvent::Kind::Space, f, {}, {}});
        SimRunner runner(options, std::move(presses));
        std::string error;
        ASSERT_TRUE(runner.Init(error)) << error;
        SimResult r = runner.Run();
        EXPECT_EQ(r.frames, 1500);
        EXPECT_EQ(r.errorLines, 0) << ::testing::PrintToString(errors.Lines());
        const float expected = 1500 * c.gameSecondsPerFrame;
        EXPECT_NEAR(runner.GetEngine().time.GameTime(), expected, expected * 1e-3f);
        ExpectFiniteScene(runner.GetEngine());
        if (c.gameSecondsPerFrame == Time::kMaxDeltaTime) {
            EXPECT_GT(r.resets, 0) << "the game went on playing";
        }
    }
}

// Days into a session (a game left running) the clock still moves and the game still plays: summed in
// float, the clock's steps had grown coarser than a frame and the rocket's step threw.
TEST(RobustFrameTimes, DaysOfGameTimeLaterTheGameStillPlays) {
    ErrorLines errors;
    SimRunner runner(BotOptions(std::numeric_limits<int64_t>::max()), Script{});
    std::string error;
    ASSERT_TRUE(runner.Init(error)) << error;
    Engine& engine = runner.GetEngine();
    for (int i = 0; i < 60; ++i) runner.Step();
    // 80 hours of 60 fps frames on the clock alone, as if the window had stayed open that long.
    for (int64_t i = 0; i < int64_t{80} * 3600 * 60; ++i) engine.time.Advance(1.0f / 60.0f);
    const float before = engine.time.GameTime();
    for (int i = 0; i < 4000; ++i) runner.Step();
    SimResult r = runner.Result();
    EXPECT_EQ(r.errorLines, 0) << ::testing::PrintToString(errors.Lines());
    EXPECT_GT(r.landings, 10) << "the bot still lands its shots";
    EXPECT_NEAR(engine.time.GameTime() - before, 4000 / 60.0f, 0.1f);
    ExpectFiniteScene(engine);
}

// A recording may hold any finite, non-negative frame time; the replay plays them as recorded, twice alike.
TEST(RobustFrameTimes, ARecordingWithOddFrameTimesReplaysTheSameEachTime) {
    TempDir dir;
    std::string text = "QVR-REC 1\nseed 7\nplatform android\nflavor googleplay\ndebug 0\ntestads 0\n";
    const char* odd[] = {"0", "10", "1e-30", "3.4e38", "0.0166666675", "0.333333343", "0.5", "0"};
    for (int i = 0; i < 2400; ++i) {
        text += std::string("frame ") + odd[i % 8];
        if (i == 40) text += " click tapToPlayBtn";
        if (i > 60 && i % 37 == 0) text += " space";
        if (i % 101 == 0) text += " tap 540 960";
        text += "\n";
    }
    text += "end 2400\n";
    dir.Write("odd.rec", text);

    std::vector<SimResult> results;
    for (int run = 0; run < 2; ++run) {
        ErrorLines errors;
        SimOptions options;
        options.replayPath = dir.File("odd.rec");
        SimRunner runner(options, Script{});
        std::string error;
        ASSERT_TRUE(runner.Init(error)) << error;
        results.push_back(runner.Run());
        EXPECT_EQ(results.back().errorLines, 0) << ::testing::PrintToString(errors.Lines());
        ExpectFiniteScene(runner.GetEngine());
    }
    EXPECT_EQ(results[0].frames, 2400);
    EXPECT_EQ(results[1].frames, 2400);
    EXPECT_EQ(results[0].score, results[1].score);
    EXPECT_EQ(results[0].highScore, results[1].highScore);
    EXPECT_EQ(results[0].resets, results[1].resets);
    EXPECT_GT(results[0].landings + results[0].losses, 0) << "the presses reached the game";
}

// A front-end may hand the host any time at all; what it records must replay to the same game.
TEST(RobustFrameTimes, ASessionWithBadFrameTimesRecordsAFileThatReplaysToTheSameGame) {
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float times[] = {1.0f / 60, nan, -0.25f, inf, 0, 10, 1e-40f, -inf, 0.05f};
    ErrorLines errors;
    HostConfig config;
    config.session.seed = 11;
    config.recordPath = dir.File("live.rec");
    SimResult live;
    float liveClock = 0;
    {
        GameHost host(config);
        std::string error;
        ASSERT_TRUE(host.Init(error)) << error;
        std::string play = "tapToPlayBtn";
        for (int i = 0; i < 1800; ++i) {
            InputFrame in;
            if (i == 70) in.clickWidget = &play;
            in.space = i > 90 && i % 41 == 0;
            host.Frame(times[i % 9], in);
        }
        liveClock = host.GetEngine().time.GameTime();
        if (auto gm = GameManager::Instance()) {
            live.score = gm->getScore();
            live.highScore = gm->getHighScore();
        }
        live.resets = host.GetEngine().scene.LoadCount() - 1;
    }
    std::string error;
    auto rec = Recording::Load(dir.File("live.rec"), error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->frames.size(), 1800u);

    SimOptions options;
    options.replayPath = dir.File("live.rec");
    SimRunner replay(options, Script{});
    ASSERT_TRUE(replay.Init(error)) << error;
    SimResult r = replay.Run();
    EXPECT_EQ(r.frames, 1800);
    EXPECT_EQ(replay.GetEngine().time.GameTime(), liveClock);
    EXPECT_EQ(r.score, live.score);
    EXPECT_EQ(r.highScore, live.highScore);
    EXPECT_EQ(r.resets, live.resets);
    EXPECT_GT(live.highScore, 0) << "the session played";
    EXPECT_TRUE(errors.Lines().empty()) << ::testing::PrintToString(errors.Lines());
}

// ---- Remote settings --------------------------------------------------------------------------------

// Runs the bot with a remote settings file. GameHost takes no remote service of its own yet, so the test
// plugs the file-backed one in and reloads the scene, which subscribes it and fetches.
struct RemoteRun {
    SimResult result;
    int32_t gift = 0, start = 0, max = 0, increase = 0;
    int32_t minSpeed = std::numeric_limits<int32_t>::max(), maxSpeed = std::numeric_limits<int32_t>::min();
    std::vector<std::string> errors;
};

RemoteRun RunWithRemoteSettings(const std::string& json, int64_t frames) {
    TempDir dir;
    dir.Write("remote.json", json);
    LocalRemoteConfig config(dir.File("remote.json"));
    RemoteRun out;
    ErrorLines errors;
    {
        SimRunner runner(BotOptions(frames), Script{});
        std::string error;
        EXPECT_TRUE(runner.Init(error)) << error;
        Engine& engine = runner.GetEngine();
        engine.services.remoteConfig = &config;
        engine.scene.RequestReload();
        runner.Step();          // the reload: the new manager subscribes and fetches
        config.ReleaseFetch();  // an unheld fetch: this waits for its completion
        if (auto rc = RemoteConfigManager::Instance()) {
            out.gift = rc->GetGiftRocketChancePercent();
            out.start = rc->GetStartSpeed();
            out.max = rc->GetMaxSpeed();
            out.increase = rc->GetIncreaseSpeed();
        }
        while (!runner.Done()) {
            runner.Step();
            if (auto gm = GameManager::Instance(); gm && gm->CurrentRotatorSpeed != 0) {
                out.minSpeed = std::min(out.minSpeed, gm->CurrentRotatorSpeed);
                out.maxSpeed = std::max(out.maxSpeed, gm->CurrentRotatorSpeed);
            }
        }
        out.result = runner.Result();
        ExpectFiniteScene(engine);
        engine.services.remoteConfig = nullptr;
    }
    out.errors = errors.Lines();
    return out;
}

TEST(RobustRemoteSettings, WrongTypesLeaveEveryDefault) {
    RemoteRun r = RunWithRemoteSettings(
        R"({"GiftRocketChancePercent": "all", "StartSpeed": 2.5, "MaxSpeed": [300], "IncreaseSpeed": null})",
        1200);
    EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    EXPECT_EQ(r.gift, RemoteConfigManager::DefaultGiftRocketChancePercent);
    EXPECT_EQ(r.start, RemoteConfigManager::DefaultStartSpeed);
    EXPECT_EQ(r.max, RemoteConfigManager::DefaultMaxSpeed);
    EXPECT_EQ(r.increase, RemoteConfigManager::DefaultIncreaseSpeed);
    EXPECT_GT(r.result.landings, 0);
}

// Whole numbers are taken as they are, however odd; the game must survive each of them.
TEST(RobustRemoteSettings, NegativeAndHugeValuesDoNotBreakTheGame) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        std::string json;
    };
    const std::string maxs = std::to_string(kMax), mins = std::to_string(kMin);
    for (const Case& c : std::vector<Case>{
             {"negative",
              R"({"GiftRocketChancePercent": -5, "StartSpeed": -120, "MaxSpeed": -1, "IncreaseSpeed": -3})"},
             {"lowest",
              "{\"StartSpeed\": " + mins + ", \"MaxSpeed\": " + mins + ", \"IncreaseSpeed\": " + mins + "}"},
             {"highest", "{\"GiftRocketChancePercent\": " + maxs + ", \"StartSpeed\": " + maxs +
                             ", \"MaxSpeed\": " + maxs + ", \"IncreaseSpeed\": " + maxs + "}"},
         }) {
        SCOPED_TRACE(c.name);
        RemoteRun r = RunWithRemoteSettings(c.json, 1500);
        EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
        EXPECT_NE(r.start, RemoteConfigManager::DefaultStartSpeed) << "the file was applied";
        EXPECT_EQ(r.result.frames, 1500);
    }
}

// A speed step as large as an int can hold saturates at the cap rather than wrapping to a negative speed.
TEST(RobustRemoteSettings, TheSpeedRampNeverWrapsAround) {
    const std::string maxs = std::to_string(std::numeric_limits<int32_t>::max());
    RemoteRun r =
        RunWithRemoteSettings("{\"MaxSpeed\": " + maxs + ", \"IncreaseSpeed\": " + maxs + "}", 1500);
    EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    ASSERT_GT(r.result.landings, 0) << "at the default start speed the bot lands";
    EXPECT_EQ(r.minSpeed, RemoteConfigManager::DefaultStartSpeed);
    EXPECT_EQ(r.maxSpeed, std::numeric_limits<int32_t>::max());
}

// ---- The store ----------------------------------------------------------------------------------------

// While the store cannot be written the high score lives in memory, the old file stays as it was, and the
// score reaches the file once writing works again (at the latest when the store is closed).
TEST(RobustStore, AHighScoreMadeWhileTheStoreCannotBeWrittenIsSavedLater) {
    TempDir dir;
    const std::string path = dir.File("store.txt");
    { FileKeyValueStore(path).SetInt("high_score", 3); }
    const std::string before = [&] {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    ErrorLines errors;
    int32_t high = 0;
    {
        auto full = std::make_unique<qvr::test::DiskFull>();  // every write fails
        SimOptions options = BotOptions(6000);
        options.storePath = path;
        SimRunner runner(options, Script{});
        std::string error;
        ASSERT_TRUE(runner.Init(error)) << error;
        SimResult r = runner.Run();
        high = r.highScore;
        ASSERT_GT(high, 3) << "the bot beat the stored score";
        EXPECT_EQ(runner.GetEngine().Store().GetInt("high_score", 0), high) << "kept in memory";
        std::ifstream f(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), before)
            << "the old file is untouched";
        EXPECT_EQ(errors.Count("Could not save the store"), 1) << ::testing::PrintToString(errors.Lines());
        full.reset();  // the fault goes away before the game ends
    }
    EXPECT_EQ(FileKeyValueStore(path).GetInt("high_score", 0), high);
}

// ---- Errors thrown inside game steps -----------------------------------------------------------------

struct Thrown {
    int create = 0, start = 0, frame = 0, trigger = 0, task = 0, click = 0;
};

class ThrowOnCreate : public Component {
public:
    explicit ThrowOnCreate(Thrown& t) : t_(t) {}
    void OnCreate() override {
        ++t_.create;
        throw std::runtime_error("boom in creation");
    }

private:
    Thrown& t_;
};

class ThrowOnStart : public Component {
public:
    explicit ThrowOnStart(Thrown& t) : t_(t) {}
    void OnStart() override {
        ++t_.start;
        throw std::runtime_error("boom in start");
    }

private:
    Thrown& t_;
};

class ThrowOnTrigger : public Component {
public:
    explicit ThrowOnTrigger(Thrown& t) : t_(t) {}
    void OnTriggerEnter(Collider&) override {
        ++t_.trigger;
        throw std::runtime_error("boom in contact");
    }

private:
    Thrown& t_;
};

Task ThrowingTask(Thrown* t) {
    co_await NextFrame{};
    co_await Seconds{0.25f};
    ++t->task;
    throw std::runtime_error("boom in task");
}

// Kept across loads: throws in its first per-frame steps, starts a throwing task now and then, and puts a
// contact thrower on every rocket and a throwing click action on every button the game makes.
class Saboteur : public Component {
public:
    explicit Saboteur(Thrown& t) : t_(t) {}
    void OnFrame() override {
        Scene& scene = GetScene();
        for (auto& o : scene.Objects()) {
            if (o->IsDestroyed()) continue;
            if (o->GetComponent<Rocket>() && !o->GetComponent<ThrowOnTrigger>())
                o->AddComponent<ThrowOnTrigger>(t_);
            if (auto* b = o->GetComponent<Button>(); b && !rigged_.count(b->LifeTokenPtr().get())) {
                rigged_[b->LifeTokenPtr().get()] = b->LifeTokenPtr();  // held, so the address is not reused
                Thrown* t = &t_;
                b->onClick.Add([t] {
                    ++t->click;
                    throw std::runtime_error("boom in click");
                });
            }
        }
        if (++frames_ % 200 == 0) StartTask(ThrowingTask(&t_));
        if (frames_ <= 50) {
            ++t_.frame;
            throw std::runtime_error("boom in frame");
        }
    }

private:
    Thrown& t_;
    int frames_ = 0;
    std::map<const void*, std::shared_ptr<LifeToken>> rigged_;
};

TEST(RobustGameLoop, AnErrorInAnyStepEndsThatStepAndTheGamePlaysOn) {
    Thrown thrown;
    ErrorLines errors;
    SimRunner runner(BotOptions(8000), Script{});
    std::string error;
    ASSERT_TRUE(runner.Init(error)) << error;
    Scene& scene = runner.GetEngine().scene;
    auto& saboteur = scene.CreateObject("Saboteur");
    saboteur.AddComponent<Saboteur>(thrown);
    scene.KeepAcrossLoads(saboteur);
    scene.Instantiate(
        [&](Scene& s) -> SceneObject& {
            auto& o = s.CreateObject("Thrower");
            o.AddComponent<ThrowOnCreate>(thrown);
            o.AddComponent<ThrowOnStart>(thrown);
            return o;
        },
        Vec3{0, 0, 0});
    SimResult r = runner.Run();

    EXPECT_EQ(thrown.create, 1);
    EXPECT_EQ(thrown.start, 1);
    EXPECT_EQ(thrown.frame, 50);
    EXPECT_GT(thrown.trigger, 0);
    EXPECT_GT(thrown.task, 0);
    EXPECT_GT(thrown.click, 0);
    EXPECT_EQ(errors.Count("The creation step of \"Thrower\" failed: boom in creation"), 1);
    EXPECT_EQ(errors.Count("The start step of \"Thrower\" failed: boom in start"), 1);
    EXPECT_EQ(errors.Count("The per-frame step of \"Saboteur\" failed: boom in frame"), 50);
    EXPECT_EQ(errors.Count("failed: boom in contact"), thrown.trigger);
    EXPECT_EQ(errors.Count("A task of \"Saboteur\" failed: boom in task"), thrown.task);
    EXPECT_EQ(errors.Count("failed: boom in click"), thrown.click);
    EXPECT_EQ(r.errorLines, static_cast<int>(errors.Lines().size()))
        << ::testing::PrintToString(errors.Lines());
    // The game itself went on: the menus opened play, rockets landed and sessions were lost and reset.
    EXPECT_GT(r.landings, 10);
    EXPECT_GT(r.resets, 0);
    ExpectFiniteScene(runner.GetEngine());
}

}  // namespace
}  // namespace qvr::sim
