// The session controller's start-up, per-frame step, chance and session tracking, and the analytics and
// game-services façades it reports through. Each test builds its own engine with recording fakes for the
// outside services and loads a small scene that holds a GameManager.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "generation/GameColors.hpp"
#include "scene/GameStatics.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/MainThread.hpp"
#include "platform/Trace.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/Flavor.hpp"
#include "services/GameServiceIds.hpp"
#include "services/GameServicesManager.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"
#include "support/InstantRemoteConfig.hpp"

namespace qvr {

// Reaches the one private figure the tests need: the loss reads the session duration from it.
struct GameManagerTestAccess {
    static float SessionDuration(const GameManager& gm) { return gm.GetSessionDuration(); }
};

namespace {

// ---- Recording fakes --------------------------------------------------------------------------------

// One ordered record of every outside call, shared by all fakes so that order across services shows.
class Journal {
public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> All() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that start with `prefix`.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : All())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    bool Has(const std::string& line) const {
        for (auto& l : All())
            if (l == line) return true;
        return false;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string Typed(const AnalyticsValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "str:" + *s;
    if (auto* i = std::get_if<int32_t>(&v)) return "i32:" + std::to_string(*i);
    if (auto* l = std::get_if<int64_t>(&v)) return "i64:" + std::to_string(*l);
    return "f64:" + Num(std::get<double>(v));
}

std::string Typed(const std::variant<std::string, int64_t, double>& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "str:" + *s;
    if (auto* l = std::get_if<int64_t>(&v)) return "i64:" + std::to_string(*l);
    return "f64:" + Num(std::get<double>(v));
}

class RecordingFirstAnalytics : public FirstAnalytics {
public:
    explicit RecordingFirstAnalytics(Journal& j) : j_(j) {}
    void CheckDependenciesAsync(std::function<void(DependencyStatus)> completion) override {
        j_.Add("a1.check");
        pending = std::move(completion);
    }
    void DefaultApp() override { j_.Add("a1.default_app"); }
    void LogEvent(const std::string& name) override { j_.Add("a1.event " + name); }
    void LogEvent(const std::string& name, const std::string& p, const std::string& v) override {
        j_.Add("a1.event " + name + " " + p + "=str:" + v);
    }
    void LogEvent(const std::string& name, const std::string& p, double v) override {
        j_.Add("a1.event " + name + " " + p + "=f64:" + Num(v));
    }
    void LogEvent(const std::string& name, const std::string& p, int64_t v) override {
        j_.Add("a1.event " + name + " " + p + "=i64:" + std::to_string(v));
    }
    void LogEvent(const std::string& name, const std::string& p, int32_t v) override {
        j_.Add("a1.event " + name + " " + p + "=i32:" + std::to_string(v));
    }
    void LogEvent(const std::string& name, const std::vector<FirstAnalyticsParameter>& params) override {
        std::string s = "a1.event " + name + " [";
        for (size_t i = 0; i < params.size(); ++i)
            s += (i ? "," : "") + params[i].name + "=" + Typed(params[i].value);
        j_.Add(s + "]");
    }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        j_.Add("a1.property " + name + "=" + value);
    }

    // Completes the readiness check the way the real back-end does: on a worker thread.
    void Complete(DependencyStatus status) {
        ASSERT_TRUE(pending) << "no readiness check was started";
        auto completion = std::move(pending);
        pending = nullptr;
        std::thread worker([&] { completion(status); });
        worker.join();
    }

    std::function<void(DependencyStatus)> pending;

private:
    Journal& j_;
};

class RecordingSecondAnalytics : public SecondAnalytics {
public:
    explicit RecordingSecondAnalytics(Journal& j) : j_(j) {}
    int CustomEvent(const std::string& name, const ParameterMap* params) override {
        lastMap = params;
        if (!params) {
            j_.Add("a2.event " + name);
            return 0;
        }
        std::string s = "a2.event " + name + " {";
        bool first = true;
        for (auto& [k, v] : params->Entries()) {
            s += (first ? "" : ",") + k + "=" + Typed(v);
            first = false;
        }
        j_.Add(s + "}");
        return 7;  // a result code nobody may depend on
    }
    void SetUserBirthYear(int year) override { j_.Add("a2.birth_year " + std::to_string(year)); }
    const ParameterMap* lastMap = nullptr;

private:
    Journal& j_;
};

class RecordingGameServicesClient : public GameServicesClient {
public:
    explicit RecordingGameServicesClient(Journal& j) : j_(j) {}
    void Initialize() override { j_.Add("client.initialize"); }
    void SetDebugLogging(bool on) override {
        j_.Add(std::string("client.debug_logging ") + (on ? "on" : "off"));
    }
    void Activate() override { j_.Add("client.activate"); }
    void Authenticate(SignInMode mode, std::function<void(SignInStatus)> completion) override {
        const char* m = mode == SignInMode::PromptAlways ? "prompt_always"
                        : mode == SignInMode::PromptOnce ? "prompt_once"
                                                         : "no_prompt";
        j_.Add(std::string("client.sign_in ") + m);
        if (completion) completion(signInResult);
    }
    void IncrementAchievement(const std::string& id, int32_t steps,
                              std::function<void(bool)> completion) override {
        if (throwOnIncrement) throw std::runtime_error("client down");
        j_.Add("client.increment " + id + " " + std::to_string(steps));
        if (completion) completion(true);
    }
    SignInStatus signInResult = SignInStatus::Success;
    bool throwOnIncrement = false;

private:
    Journal& j_;
};

class RecordingSocial : public SocialInterface {
public:
    explicit RecordingSocial(Journal& j) : j_(j) {}
    void ReportProgress(const std::string& id, double percent,
                        std::function<void(bool)> completion) override {
        if (throwOnReport) throw std::runtime_error("social down");
        j_.Add("social.progress " + id + " " + Num(percent));
        if (completion) completion(false);  // the unlocks must not care
    }
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> completion) override {
        if (throwOnReport) throw std::runtime_error("social down");
        j_.Add("social.score " + board + " " + std::to_string(score));
        if (completion) completion(scoreResult);
    }
    void ShowLeaderboardUI() override { j_.Add("social.show"); }
    bool scoreResult = true;
    bool throwOnReport = false;

private:
    Journal& j_;
};

class RecordingCrashReporter : public CrashReporter {
public:
    explicit RecordingCrashReporter(Journal& j) : j_(j) {}
    void LogException(const std::string& message) override { j_.Add("crash " + message); }

private:
    Journal& j_;
};

using test::InstantRemoteConfig;  // remote settings that arrive as soon as the fetch is asked for

// ---- Fixture ----------------------------------------------------------------------------------------

struct LogLine {
    LogLevel level;
    std::string text;
};

class GameManagerCore : public ::testing::Test {
protected:
    void SetUp() override {
        Flavor::Configure(false, false);
        Log::SetEcho(false);  // expected error lines are checked here, not printed
        sink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            std::lock_guard lock(logMutex_);
            logs_.push_back({level, std::string(text)});
        });
    }

    void TearDown() override {
        DropEngine();
        Log::RemoveSink(sink_);
        Log::SetEcho(true);
        Flavor::Configure(false, false);
        Trace::SetActive(nullptr);
    }

    // A fresh engine wired to the fakes; the previous one (and its scene) goes first.
    Engine& MakeEngine(RuntimePlatform platform = RuntimePlatform::Android, bool debugBuild = false) {
        DropEngine();
        journal.Clear();
        ClearLogs();
        engine = std::make_unique<Engine>(1);
        engine->platform.runtime = platform;
        engine->platform.isDebugBuild = debugBuild;
        engine->services.analytics1 = &first;
        engine->services.analytics2 = &second;
        engine->services.gameServices = &client;
        engine->services.social = &social;
        engine->services.crashReporter = &crash;
        engine->services.remoteConfig = &remote;
        return *engine;
    }

    // Loads a scene with the remote settings and a GameManager, as the game scene orders them.
    GameManager& Load(int32_t configuredSpeed = 0) {
        if (!engine) MakeEngine();
        engine->scene.Load([configuredSpeed](Scene& scene) {
            scene.CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>();
            auto& gm = scene.CreateObject("GameManager").AddComponent<GameManager>();
            gm.CurrentRotatorSpeed = configuredSpeed;
        });
        auto gm = GameManager::Instance();
        if (!gm) throw std::logic_error("the scene has no live GameManager");
        return *gm;
    }

    // Loads and lets the readiness check succeed, then forgets the start-up calls.
    GameManager& LoadReady() {
        GameManager& gm = Load();
        first.Complete(DependencyStatus::Available);
        journal.Clear();
        return gm;
    }

    void Step(float dt = 1.0f / 60.0f, InputFrame input = {}) { engine->Frame(dt, input); }

    // Steps frames of at most `dt` until the game clock reaches `t`.
    void AdvanceTo(float t, float dt = 0.1f) {
        while (engine->time.GameTime() < t - 1e-4f) {
            float left = t - engine->time.GameTime();
            Step(left < dt ? left : dt);
        }
    }

    // Steps frames of exactly `dt` for about `seconds`, so every frame-rate sample sees the same frame time.
    void StepFor(float seconds, float dt) {
        for (int n = static_cast<int>(seconds / dt + 0.5f); n > 0; --n) Step(dt);
    }

    std::vector<LogLine> Logs() {
        std::lock_guard lock(logMutex_);
        return logs_;
    }
    bool HasLog(const std::string& text) {
        for (auto& l : Logs())
            if (l.text == text) return true;
        return false;
    }
    void ClearLogs() {
        std::lock_guard lock(logMutex_);
        logs_.clear();
    }

    Journal journal;
    RecordingFirstAnalytics first{journal};
    RecordingSecondAnalytics second{journal};
    RecordingGameServicesClient client{journal};
    RecordingSocial social{journal};
    RecordingCrashReporter crash{journal};
    InstantRemoteConfig remote;
    std::unique_ptr<Engine> engine;

private:
    void DropEngine() {
        engine.reset();
        ResetGameStatics();  // some pointed into the scene that just went
        MainThread::Clear();
        first.pending = nullptr;
        second.lastMap = nullptr;
    }

    int sink_ = 0;
    std::mutex logMutex_;
    std::vector<LogLine> logs_;
};

// The same set-up, named after the subject under test.
using GameManagerSessionTracking = GameManagerCore;
using AnalyticsManagerTest = GameManagerCore;
using GameServicesManagerTest = GameManagerCore;

using Lines = std::vector<std::string>;

// ---- Set-up and start -------------------------------------------------------------------------------

TEST_F(GameManagerCore, FirstStartReadsZeroHighScoreAndReportsItBeforeGameServicesSetUp) {
    MakeEngine();
    GameManager& gm = Load();
    EXPECT_EQ(gm.getHighScore(), 0);
    EXPECT_EQ(gm.getScore(), 0);
    EXPECT_EQ(gm.GetPlusRockets(), 1);
    EXPECT_EQ(gm.getCurrentActiveCircleRotatorIndex(), 0);
    EXPECT_FALSE(gm.IsTestApp());
    EXPECT_FALSE(gm.IsAnalyticsInitialized());
    EXPECT_EQ(engine->platform.TargetFrameRate(), 300);
    EXPECT_EQ(GameManager::Instance().Get(), &gm);

    // The stored score reaches the leaderboard first, then the readiness check, then the Android client.
    EXPECT_EQ(journal.All(),
              (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " 0", "a1.check",
                     "client.initialize", "client.debug_logging off", "client.activate"}));
    EXPECT_TRUE(HasLog("SSSSS/ leaderboard highScore(0) update: True"));
}

TEST_F(GameManagerCore, StoredHighScoreIsReadAndReported) {
    MakeEngine();
    engine->Store().SetInt("high_score", 4321);
    GameManager& gm = Load();
    EXPECT_EQ(gm.getHighScore(), 4321);
    EXPECT_EQ(journal.With("social.score"),
              (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " 4321"}));
}

TEST_F(GameManagerCore, GameServicesClientIsSetUpOnAndroidOnlyButSignsInEverywhere) {
    struct Case {
        RuntimePlatform platform;
        bool debug;
        Lines setUp;
    };
    const Case cases[] = {
        {RuntimePlatform::Android,
         false,
         {"client.initialize", "client.debug_logging off", "client.activate"}},
        {RuntimePlatform::Android, true, {"client.initialize", "client.debug_logging on", "client.activate"}},
        {RuntimePlatform::IPhone, false, {}},
        {RuntimePlatform::Other, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Platform::Name(c.platform)) + (c.debug ? " debug" : ""));
        MakeEngine(c.platform, c.debug);
        client.signInResult = SignInStatus::Canceled;
        Load();
        Lines setUp;
        for (auto& l : journal.With("client.")) setUp.push_back(l);
        EXPECT_EQ(setUp, c.setUp);

        Step();
        EXPECT_EQ(journal.With("client.sign_in"), (Lines{"client.sign_in prompt_always"}));
        // Whatever the status, the sign-in only writes its line.
        EXPECT_TRUE(HasLog("SSSSS/ google sign-in error: Canceled"));
        Step();
        EXPECT_EQ(journal.With("client.sign_in").size(), 1u) << "sign-in happens once, in the start step";
    }
}

TEST_F(GameManagerCore, StartStepLogsSceneStartAndTakesStartSpeedOnlyWhenSceneLeftItZero) {
    struct Case {
        int32_t configured;
        bool remoteHasValue;
        int32_t expected;
    };
    const Case cases[] = {
        {0, false, 120},  // nothing fetched: the default start speed
        {0, true, 150},   // the fetched start speed
        {77, true, 77},   // a configured speed stays
        {-30, false, -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("configured " + std::to_string(c.configured));
        MakeEngine();
        remote.values.clear();
        if (c.remoteHasValue) remote.values["StartSpeed"] = 150;
        GameManager& gm = Load(c.configured);
        EXPECT_EQ(gm.CurrentRotatorSpeed, c.configured)
            << "the speed is taken in the start step, not at creation";
        Step();
        EXPECT_EQ(gm.CurrentRotatorSpeed, c.expected);
        EXPECT_EQ(journal.With("a2.event"), (Lines{"a2.event ON_SCENE_START"}));
        Step();
        EXPECT_EQ(journal.With("a2.event").size(), 1u) << "ON_SCENE_START is sent once per scene start";
    }
}

TEST_F(GameManagerCore, EscapeQuitsOnAndroidOnly) {
    struct Case {
        RuntimePlatform platform;
        bool escape;
        bool quits;
    };
    const Case cases[] = {
        {RuntimePlatform::Android, true, true},
        {RuntimePlatform::Android, false, false},
        {RuntimePlatform::IPhone, true, false},
        {RuntimePlatform::Other, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Platform::Name(c.platform)) + (c.escape ? " escape" : " no key"));
        MakeEngine(c.platform);
        int quits = 0;
        engine->platform.onQuit = [&] { ++quits; };
        Load();
        Step();
        EXPECT_EQ(quits, 0);
        InputFrame in;
        in.escape = c.escape;
        in.space = true;  // the other key never quits
        Step(1.0f / 60.0f, in);
        EXPECT_EQ(engine->platform.QuitRequested(), c.quits);
        EXPECT_EQ(quits, c.quits ? 1 : 0);
    }
}

TEST_F(GameManagerCore, TestBuildStillReadsHighScoreAndChecksReadinessButSendsNoEvents) {
    struct Case {
        bool showTestAd;
        bool debug;
    };
    const Case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("showTestAd ") + (c.showTestAd ? "on" : "off") + ", debug " +
                     (c.debug ? "on" : "off"));
        Flavor::Configure(false, c.showTestAd);
        MakeEngine(RuntimePlatform::Android, c.debug);
        engine->Store().SetInt("high_score", 42);
        GameManager& gm = Load();
        EXPECT_TRUE(gm.IsTestApp());
        EXPECT_EQ(gm.getHighScore(), 42);
        EXPECT_TRUE(journal.Has("a1.check"));
        EXPECT_TRUE(journal.With("social.score").empty()) << "test builds report no score";

        first.Complete(DependencyStatus::Available);
        EXPECT_TRUE(gm.IsAnalyticsInitialized());
        for (int i = 0; i < 3; ++i) Step();
        AnalyticsManager::LogEvent("AD_REWARDED");
        AnalyticsManager::LogEvent("TEN_SCORE", ParameterMap{});
        EXPECT_TRUE(journal.With("a1.event").empty());
        EXPECT_TRUE(journal.With("a2.event").empty());
        // The store report bypasses the test gate.
        EXPECT_TRUE(journal.Has("a1.property store=GooglePlay"));
        EXPECT_TRUE(journal.Has("a2.birth_year 2002"));
    }
}

// ---- Readiness and the store report -----------------------------------------------------------------

TEST_F(GameManagerCore, ReadinessSuccessSetsFlagAndReportsStoreForFlavourAndPlatform) {
    struct Case {
        bool cafebazaar;
        RuntimePlatform platform;
        const char* store;
        int code;
    };
    const Case cases[] = {
        {false, RuntimePlatform::Android, "GooglePlay", 2002},
        {false, RuntimePlatform::IPhone, "AppStore", 2001},
        {false, RuntimePlatform::Other, "GooglePlay", 2002},
        {true, RuntimePlatform::Android, "CafeBazaar", 2000},
        {true, RuntimePlatform::IPhone, "CafeBazaar", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " on " + Platform::Name(c.platform));
        Flavor::Configure(c.cafebazaar, false);
        MakeEngine(c.platform);
        GameManager& gm = Load();
        EXPECT_FALSE(gm.IsAnalyticsInitialized()) << "not ready until the check completes";
        journal.Clear();

        first.Complete(DependencyStatus::Available);
        EXPECT_TRUE(gm.IsAnalyticsInitialized());
        EXPECT_EQ(journal.All(), (Lines{"a1.default_app", std::string("a1.property store=") + c.store,
                                        "a2.birth_year " + std::to_string(c.code)}));
        EXPECT_TRUE(HasLog(std::string("LogStoreFlavor ") + c.store));

        // Ready before the start step: the scene-start event reaches both back-ends, the first one first.
        Step();
        EXPECT_EQ(journal.With("a"), (Lines{"a1.default_app", std::string("a1.property store=") + c.store,
                                            "a2.birth_year " + std::to_string(c.code),
                                            "a1.event ON_SCENE_START", "a2.event ON_SCENE_START"}));
    }
}

TEST_F(GameManagerCore, ReadinessFailureLeavesFlagFalseLogsErrorAndSendsToSecondBackendOnly) {
    for (DependencyStatus status :
         {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableOther}) {
        SCOPED_TRACE(DependencyStatusName(status));
        MakeEngine();
        GameManager& gm = Load();
        first.Complete(status);
        EXPECT_FALSE(gm.IsAnalyticsInitialized());

        int errors = 0;
        for (auto& l : Logs()) {
            if (l.level != LogLevel::Error) continue;
            ++errors;
            EXPECT_NE(l.text.find("dependencies"), std::string::npos) << l.text;
            EXPECT_NE(l.text.find(DependencyStatusName(status)), std::string::npos) << l.text;
        }
        EXPECT_EQ(errors, 1);
        for (auto& l : Logs()) EXPECT_EQ(l.text.rfind("LogStoreFlavor", 0), std::string::npos) << l.text;

        Step();
        AnalyticsManager::LogEvent("ON__COLLISION", "GAINED_SCORE", int32_t{5});
        EXPECT_TRUE(journal.With("a1.property").empty());
        EXPECT_TRUE(journal.With("a2.birth_year").empty());
        EXPECT_TRUE(journal.With("a1.event").empty());
        EXPECT_EQ(journal.With("a2.event"),
                  (Lines{"a2.event ON_SCENE_START", "a2.event ON__COLLISION {GAINED_SCORE=i32:5}"}));
        EXPECT_FALSE(journal.Has("a1.default_app"));
    }
}

TEST_F(GameManagerCore, EventsBeforeReadinessAreNeverReplayedToFirstBackend) {
    MakeEngine();
    GameManager& gm = Load();
    Step();  // ON_SCENE_START while the check is still running
    first.Complete(DependencyStatus::Available);
    ASSERT_TRUE(gm.IsAnalyticsInitialized());
    for (int i = 0; i < 5; ++i) Step();
    AnalyticsManager::LogEvent("AD_REWARDED");
    EXPECT_EQ(journal.With("a1.event"), (Lines{"a1.event AD_REWARDED"}));
    EXPECT_EQ(journal.With("a2.event"), (Lines{"a2.event ON_SCENE_START", "a2.event AD_REWARDED"}));
}

// ---- Callback lists ---------------------------------------------------------------------------------

struct Listener {
    std::vector<int>* calls;
    int id;
    void Hit() { calls->push_back(id); }
    void Other() { calls->push_back(-id); }
};

TEST_F(GameManagerCore, CallbackListRemoveOfUnknownOrTwiceDoesNothing) {
    using ListPtr = CallbackList<> GameManager::*;
    const std::pair<const char*, ListPtr> lists[] = {{"OnGameOver", &GameManager::OnGameOver},
                                                     {"OnEventHappened", &GameManager::OnEventHappened}};
    MakeEngine();
    GameManager& gm = Load();
    for (auto [name, member] : lists) {
        SCOPED_TRACE(name);
        CallbackList<>& list = gm.*member;
        std::vector<int> calls;
        Listener a{&calls, 1}, b{&calls, 2};

        list.Raise();                     // an empty list does nothing
        list.Remove(&a, &Listener::Hit);  // never added
        EXPECT_EQ(list.Count(), 0u);

        list.Add(&a, &Listener::Hit);
        list.Add(&b, &Listener::Hit);
        list.Remove(&b, &Listener::Other);  // same target, other method
        list.Remove(&a, &Listener::Other);
        EXPECT_EQ(list.Count(), 2u);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{1, 2}));

        calls.clear();
        list.Remove(&a, &Listener::Hit);
        list.Remove(&a, &Listener::Hit);  // twice
        EXPECT_EQ(list.Count(), 1u);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{2}));

        // With equal registrations the last one goes, so the order of the rest is kept.
        list.Clear();
        calls.clear();
        list.Add(&a, &Listener::Hit);
        list.Add(&b, &Listener::Hit);
        list.Add(&a, &Listener::Hit);
        list.Add(&b, &Listener::Other);
        list.Remove(&a, &Listener::Hit);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{1, 2, -2}));
        list.Clear();
    }
}

// ---- chance -----------------------------------------------------------------------------------------

TEST_F(GameManagerCore, ChanceIsTrueForPercentPlusOneOutOfHundred) {
    MakeEngine();
    auto seeds = std::make_shared<Random>(2024);
    int seedCalls = 0;
    engine->generatorSeedSource = [seeds, &seedCalls] {
        ++seedCalls;
        return (static_cast<uint64_t>(seeds->NextU32()) << 32) | seeds->NextU32();
    };
    GameManager& gm = Load();
    Random untouched = engine->random;  // the shared generator must not be drawn from

    constexpr int kDraws = 20000;
    struct Case {
        int32_t percent;
        int minTrue, maxTrue;  // expected (percent + 1) / 100 of the draws, with about five sigma each side
    };
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), 0, 0},
        {-1, 0, 0},
        {0, 130, 270},
        {25, 5200 - 310, 5200 + 310},
        {98, 19800 - 70, 19800 + 70},
        {99, kDraws, kDraws},
        {100, kDraws, kDraws},
        {std::numeric_limits<int32_t>::max(), kDraws, kDraws},
    };
    for (const auto& c : cases) {
        int hits = 0;
        for (int i = 0; i < kDraws; ++i) hits += gm.chance(c.percent) ? 1 : 0;
        EXPECT_GE(hits, c.minTrue) << "percent " << c.percent;
        EXPECT_LE(hits, c.maxTrue) << "percent " << c.percent;
    }
    // A generator of its own for every call.
    EXPECT_EQ(seedCalls, kDraws * static_cast<int>(std::size(cases)));
    EXPECT_EQ(engine->random.NextU32(), untouched.NextU32());
}

// ---- Session tracking -------------------------------------------------------------------------------

TEST_F(GameManagerSessionTracking, FrameRateSampleIsTruncatedReciprocalOfFrameTime) {
    struct Case {
        float dt;
        int64_t sample;
    };
    // 1/60 s as a float is a hair above 1/60, so its rate truncates to 59.
    const Case cases[] = {{0.016f, 62}, {0.020f, 50}, {0.25f, 4}, {1.0f / 60.0f, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + Num(c.dt));
        MakeEngine();
        GameManager& gm = Load();
        Step(c.dt);  // the first sample comes with the start step
        EXPECT_EQ(gm.SessionFpsCount(), 1);
        EXPECT_EQ(gm.SessionFpsSum(), c.sample);
        StepFor(5.5f - c.dt, c.dt);
        // One sample per second of play: at 0 s plus one per elapsed second.
        EXPECT_GE(gm.SessionFpsCount(), 5);
        EXPECT_LE(gm.SessionFpsCount(), 6);
        EXPECT_EQ(gm.SessionFpsSum(), c.sample * gm.SessionFpsCount());
    }
}

TEST_F(GameManagerSessionTracking, PauseFromTenNineToThirteenTwoCountsThreeSeconds) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    gm.TrackStartSession();
    AdvanceTo(10.9f);
    gm.TrackPauseSession();
    EXPECT_EQ(gm.SessionPauseStart(), 10);
    EXPECT_TRUE(gm.IsSessionPaused());
    EXPECT_TRUE(HasLog("SSSSS/ TrackPauseSession()"));

    AdvanceTo(13.2f);
    gm.TrackResumeSession();
    EXPECT_EQ(gm.SessionPauseStart(), 0);
    EXPECT_FALSE(gm.IsSessionPaused());
    EXPECT_EQ(gm.SessionPauseSum(), 3);
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 3, totalPauseDuration: 3)"));
}

// An hour into a session the clock still counts a 5 s pause as 5 (a float sum of frame times had drifted
// under the whole second by then and logged 4), and the session's duration is still right.
TEST_F(GameManagerSessionTracking, FiveSecondPauseAfterAnHourCountsFive) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    gm.TrackStartSession();
    // An hour of 60 fps frames on the clock alone (the scene has nothing to do meanwhile).
    for (int i = 1; i < 3600 * 60; ++i) engine->time.Advance(1.0f / 60.0f);
    ASSERT_NEAR(engine->time.GameSeconds(), 3600.0, 1e-3);
    gm.TrackPauseSession();
    EXPECT_EQ(gm.SessionPauseStart(), 3600);
    for (int i = 0; i < 5 * 60; ++i) Step();
    gm.TrackResumeSession();
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 5, totalPauseDuration: 5)"));
    for (int i = 0; i < 10 * 60; ++i) Step();
    EXPECT_NEAR(GameManagerTestAccess::SessionDuration(gm), 3615.0f - 5, 0.01f);
}

TEST_F(GameManagerSessionTracking, SessionCountsFromWholeSecondsAndSubtractsEveryPause) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    AdvanceTo(5.7f);
    gm.TrackStartSession();
    EXPECT_EQ(gm.SessionStart(), 5);
    EXPECT_TRUE(HasLog("SSSSS/ TrackStartSession()"));

    AdvanceTo(6.5f);
    gm.TrackPauseSession();  // counts from 6
    AdvanceTo(9.9f);
    gm.TrackResumeSession();  // 3.9 -> 3
    AdvanceTo(10.2f);
    gm.TrackPauseSession();  // from 10
    AdvanceTo(14.6f);
    gm.TrackResumeSession();  // 4.6 -> 4
    EXPECT_EQ(gm.SessionPauseSum(), 7);
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 3, totalPauseDuration: 3)"));
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 4, totalPauseDuration: 7)"));

    AdvanceTo(20.0f);
    EXPECT_NEAR(GameManagerTestAccess::SessionDuration(gm), 20.0f - 5 - 7, 1e-3f);
}

TEST_F(GameManagerSessionTracking, NoSamplesWhilePausedAndStartSessionDiscardsEarlierOnes) {
    MakeEngine();
    GameManager& gm = Load();
    StepFor(3.04f, 0.016f);
    int32_t before = gm.SessionFpsCount();
    ASSERT_GE(before, 3);
    EXPECT_EQ(gm.SessionFpsSum(), 62 * before);

    gm.TrackPauseSession();
    StepFor(6.0f, 0.05f);  // would sample 20 each second if it sampled
    EXPECT_EQ(gm.SessionFpsCount(), before);
    gm.TrackResumeSession();
    Step(0.02f);
    EXPECT_EQ(gm.SessionFpsCount(), before + 1) << "sampling picks up on the first frame after the pause";
    EXPECT_EQ(gm.SessionFpsSum(), 62 * before + 50);

    gm.sessionAverageFPS = 33;
    gm.TrackStartSession();
    EXPECT_EQ(gm.SessionFpsCount(), 0);
    EXPECT_EQ(gm.SessionFpsSum(), 0);
    EXPECT_EQ(gm.sessionAverageFPS, 0);
    EXPECT_EQ(gm.SessionPauseSum(), 0);
    EXPECT_EQ(gm.SessionPauseStart(), 0);
    EXPECT_EQ(gm.SessionStart(), 9);

    // A start during a pause leaves the pause on: sampling waits for the resume.
    gm.TrackPauseSession();
    gm.TrackStartSession();
    EXPECT_TRUE(gm.IsSessionPaused());
    AdvanceTo(12.0f, 0.02f);
    EXPECT_EQ(gm.SessionFpsCount(), 0);
}

// ---- AnalyticsManager -------------------------------------------------------------------------------

TEST_F(AnalyticsManagerTest, FormsReachBackendsByReadinessAndTestFlag) {
    ParameterMap loose;
    loose.Add("SCORE", int32_t{-3});
    loose.Add("LOOSE_COUNT", int32_t{2});
    loose.Add("SESSION_AVERAGE_FPS", int64_t{5000000000});
    loose.Add("action", std::string("gameOver, noThanks"));
    loose.Add("RATIO", 0.5);
    const ParameterMap empty;

    struct Case {
        const char* name;
        std::function<void()> call;
        std::string toFirst, toSecond;
        const ParameterMap* sameMap;  // the map object the second back-end must receive, if any
    };
    const Case cases[] = {
        {"no parameter", [] { AnalyticsManager::LogEvent("AD_REWARDED"); }, "a1.event AD_REWARDED",
         "a2.event AD_REWARDED", nullptr},
        {"text",
         [] { AnalyticsManager::LogEvent("MENU_HOME_TAP_TO_PLAY", "IS_PAUSED", std::string("True")); },
         "a1.event MENU_HOME_TAP_TO_PLAY IS_PAUSED=str:True",
         "a2.event MENU_HOME_TAP_TO_PLAY {IS_PAUSED=str:True}", nullptr},
        {"text literal", [] { AnalyticsManager::LogEvent("BTN_RATE_CLICK", "IS_FROM_HOME", "False"); },
         "a1.event BTN_RATE_CLICK IS_FROM_HOME=str:False", "a2.event BTN_RATE_CLICK {IS_FROM_HOME=str:False}",
         nullptr},
        {"double", [] { AnalyticsManager::LogEvent("D", "V", 2.5); }, "a1.event D V=f64:2.5",
         "a2.event D {V=f64:2.5}", nullptr},
        {"64-bit", [] { AnalyticsManager::LogEvent("L", "V", int64_t{-5000000000}); },
         "a1.event L V=i64:-5000000000", "a2.event L {V=i64:-5000000000}", nullptr},
        {"32-bit", [] { AnalyticsManager::LogEvent("ON__COLLISION", "GAINED_SCORE", int32_t{-7}); },
         "a1.event ON__COLLISION GAINED_SCORE=i32:-7", "a2.event ON__COLLISION {GAINED_SCORE=i32:-7}",
         nullptr},
        {"map", [&] { AnalyticsManager::LogEvent("LOOSE", loose); },
         "a1.event LOOSE [SCORE=i64:-3,LOOSE_COUNT=i64:2,SESSION_AVERAGE_FPS=i64:5000000000,"
         "action=str:gameOver, noThanks,RATIO=f64:0.5]",
         "a2.event LOOSE {SCORE=i32:-3,LOOSE_COUNT=i32:2,SESSION_AVERAGE_FPS=i64:5000000000,"
         "action=str:gameOver, noThanks,RATIO=f64:0.5}",
         &loose},
        {"empty map", [&] { AnalyticsManager::LogEvent("TEN_SCORE", empty); }, "a1.event TEN_SCORE []",
         "a2.event TEN_SCORE {}", &empty},
    };

    enum class Mode { Ready, NotReady, TestBuild };
    for (Mode mode : {Mode::Ready, Mode::NotReady, Mode::TestBuild}) {
        const char* modeName = mode == Mode::Ready      ? "ready"
                               : mode == Mode::NotReady ? "not ready"
                                                        : "test build";
        Flavor::Configure(false, mode == Mode::TestBuild);
        MakeEngine();
        if (mode == Mode::NotReady)
            Load();
        else
            LoadReady();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(modeName) + ", " + c.name);
            journal.Clear();
            second.lastMap = nullptr;
            c.call();
            Lines expected;
            if (mode == Mode::Ready) expected.push_back(c.toFirst);
            if (mode != Mode::TestBuild) expected.push_back(c.toSecond);
            EXPECT_EQ(journal.All(), expected);
            if (c.sameMap && mode != Mode::TestBuild) {
                EXPECT_EQ(second.lastMap, c.sameMap);
            }
        }
    }
    EXPECT_EQ(loose.Count(), 5u) << "the caller's map is left as it was";
}

TEST(AnalyticsManagerMapParameters, WidensThirtyTwoBitValuesAndKeepsInsertionOrder) {
    ParameterMap map;
    map.Add("z_int", int32_t{-7});
    map.Add("a_min", std::numeric_limits<int32_t>::min());
    map.Add("m_max", std::numeric_limits<int32_t>::max());
    map.Add("b_long", int64_t{-9000000000});
    map.Add("y_double", -0.25);
    map.Add("c_text", std::string("pause, restart"));
    map.Add("x_blank", std::string());
    map.Add("z_int", int32_t{8});  // a repeated name is a separate entry, in its place

    auto params = AnalyticsManager::MapParameters(map);
    Lines got;
    for (auto& p : params) got.push_back(p.name + "=" + Typed(p.value));
    EXPECT_EQ(
        got, (Lines{"z_int=i64:-7", "a_min=i64:-2147483648", "m_max=i64:2147483647", "b_long=i64:-9000000000",
                    "y_double=f64:-0.25", "c_text=str:pause, restart", "x_blank=str:", "z_int=i64:8"}));

    EXPECT_TRUE(AnalyticsManager::MapParameters(ParameterMap{}).empty());
}

// ---- GameServicesManager ----------------------------------------------------------------------------

struct UnlockCase {
    const char* what;
    void (*unlock)();
    const std::string* id;
    const char* iosName;
};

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
            journal.Clear();
            u.unlock();
            EXPECT_EQ(journal.All(),
                      (Lines{"social.progress " + (ios ? std::string(u.iosName) : *u.id) + " 100"}));
        }

        journal.Clear();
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
    social.throwOnReport = true;
    client.throwOnIncrement = true;
    for (const auto& u : kUnlocks) {
        SCOPED_TRACE(u.what);
        EXPECT_NO_THROW(u.unlock());
    }
    EXPECT_NO_THROW(GameServicesManager::Increment10ScoreChallengeProgress(1));
    EXPECT_NO_THROW(GameServicesManager::IncrementAdWatchChallengeProgress(1));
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
        social.scoreResult = c.ok;
        GameServicesManager::ReportHighScore(c.score);
        EXPECT_EQ(journal.All(), (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " " +
                                        std::to_string(c.score)}));
        auto logs = Logs();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].text, c.line);
        EXPECT_EQ(logs[0].level, LogLevel::Info);
    }
}

}  // namespace
}  // namespace qvr
