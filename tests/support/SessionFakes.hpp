// The session controller's own small scene with recording fakes for every outside service: what the
// session tests and the analytics and game-services tests share. Each test builds its own engine and
// loads a scene that holds a GameManager.
#pragma once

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

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Trace.hpp"
#include "generation/GameColors.hpp"
#include "scene/GameStatics.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/Flavor.hpp"
#include "services/GameServiceIds.hpp"
#include "services/GameServicesManager.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"
#include "support/InstantRemoteConfig.hpp"

namespace qvr::test {

// ---- Recording fakes --------------------------------------------------------------------------------

// One ordered record of every outside call, shared by all fakes so that order across services shows.
class Journal {
public:
    // A completion handed to the first analytics fake runs on a worker thread and may record calls
    // from there, so every access to the lines takes the mutex.
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Returns a copy made under the lock, so With and Has can walk it while other threads add
    // lines. They must not hold the mutex themselves when they call this: it is not recursive.
    std::vector<std::string> All() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that start with `prefix`.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        // The search is pinned to position 0, so a match further along a line does not count.
        // There is no word boundary either: "a1.event jump" also takes "a1.event jumped".
        for (auto& l : All())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The whole line has to match, parameters included: "a1.event jump" is not found when the
    // record holds "a1.event jump n=i32:1".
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

// Default stream formatting keeps six significant digits and drops trailing zeros: 100.0 gives
// "100", 0.1 + 0.2 gives "0.3" and 1234567.0 gives "1.23457e+06". Expected lines have to be
// written in that form.
inline std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The tag keeps the stored type visible, so a 32-bit 5 ("i32:5") and a 64-bit 5 ("i64:5") do not
// compare equal in the journal.
inline std::string Typed(const AnalyticsValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "str:" + *s;
    if (auto* i = std::get_if<int32_t>(&v)) return "i32:" + std::to_string(*i);
    if (auto* l = std::get_if<int64_t>(&v)) return "i64:" + std::to_string(*l);
    return "f64:" + Num(std::get<double>(v));
}

// The same tags for a variant without a 32-bit alternative, so "i32:" cannot come from here.
inline std::string Typed(const std::variant<std::string, int64_t, double>& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "str:" + *s;
    if (auto* l = std::get_if<int64_t>(&v)) return "i64:" + std::to_string(*l);
    return "f64:" + Num(std::get<double>(v));
}

// Records each call and holds the readiness check open until the test calls Complete, so a test
// can look at the state before the answer arrives. The journal is held by reference and must
// outlive the fake.
class RecordingFirstAnalytics : public FirstAnalytics {
public:
    explicit RecordingFirstAnalytics(Journal& j) : j_(j) {}
    void CheckDependenciesAsync(Function<void(DependencyStatus)> completion) override {
        j_.Add("a1.check");
        // Only one completion is kept: a second check before Complete replaces the first.
        pending = std::move(completion);
    }
    void DefaultApp() override { j_.Add("a1.default_app"); }
    void LogEvent(const std::string& name) override { j_.Add("a1.event " + name); }
    // The type tag in these overloads comes from the one the caller's argument selected, so a
    // value sent with the wrong width shows up as a different line.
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
    // Parameters are written in the order given, as in "a1.event x [a=i64:3,b=str:y]"; an empty
    // list still leaves "[]", unlike the overload that takes the name alone.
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
        // A failed assertion leaves only this function; the calling test or helper carries on with
        // the failure recorded.
        ASSERT_TRUE(pending) << "no readiness check was started";
        // Taken out and cleared before it runs, so a completion that starts another check keeps
        // its new pending entry, and a second Complete without a new check fails the assertion.
        auto completion = std::move(pending);
        pending = nullptr;
        std::thread worker([&] { completion(status); });
        // Joining here keeps the captured references valid and means the completion has returned
        // before the test goes on.
        worker.join();
    }

    Function<void(DependencyStatus)> pending;

private:
    Journal& j_;
};

class RecordingSecondAnalytics : public SecondAnalytics {
public:
    explicit RecordingSecondAnalytics(Journal& j) : j_(j) {}
    int CustomEvent(const std::string& name, const ParameterMap* params) override {
        // Only the address is kept, for comparing identity; the map belongs to the caller and may
        // be gone later.
        lastMap = params;
        // A null map leaves the braces out, while an empty one is recorded as "{}", so the two can
        // be told apart.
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
    void Authenticate(SignInMode mode, Function<void(SignInStatus)> completion) override {
        const char* m = mode == SignInMode::PromptAlways ? "prompt_always"
                        : mode == SignInMode::PromptOnce ? "prompt_once"
                                                         : "no_prompt";
        j_.Add(std::string("client.sign_in ") + m);
        // Answers on the caller's thread before returning; anything the completion records
        // therefore follows the sign-in line.
        if (completion) completion(signInResult);
    }
    void IncrementAchievement(const std::string& id, int32_t steps,
                              Function<void(bool)> completion) override {
        // Throws before recording, so a failed call leaves no line and its completion is not
        // called.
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
    void ReportProgress(const std::string& id, double percent, Function<void(bool)> completion) override {
        // The same switch makes ReportScore throw; ShowLeaderboardUI is unaffected.
        if (throwOnReport) throw std::runtime_error("social down");
        j_.Add("social.progress " + id + " " + Num(percent));
        if (completion) completion(false);  // the unlocks must not care
    }
    void ReportScore(int64_t score, const std::string& board, Function<void(bool)> completion) override {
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
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        sink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            std::lock_guard lock(logMutex_);
            // The text is copied because a string_view does not own its characters.
            logs_.push_back({level, std::string(text)});
        });
    }

    void TearDown() override {
        // The engine goes while the sink is still attached and echo is off, so lines logged as the
        // scene is destroyed are collected, not printed.
        DropEngine();
        Log::RemoveSink(sink_);
        Log::SetEcho(true);
        Flavor::Configure(false, false);
        Trace::SetActive(nullptr);
    }

    // A fresh engine wired to the fakes; the previous one (and its scene) goes first.
    Engine& MakeEngine(RuntimePlatform platform = RuntimePlatform::Android, bool debugBuild = false) {
        // Dropping the old engine first lets the two clears below remove whatever its destruction
        // recorded. Settings on the fakes, such as signInResult or the remote values, are kept, so
        // a test may set them before this call.
        DropEngine();
        journal.Clear();
        ClearLogs();
        engine = std::make_unique<Engine>(1);
        engine->platform.runtime = platform;
        engine->platform.isDebugBuild = debugBuild;
        // The engine gets plain pointers to members of this fixture, which keeps ownership.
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
        // Without an earlier MakeEngine the defaults apply: Android, not a debug build. A test
        // that needs another platform calls MakeEngine first.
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
        // Only the journal is emptied; log lines from start-up stay until ClearLogs or the next
        // MakeEngine.
        journal.Clear();
        return gm;
    }

    // Needs an engine, so MakeEngine or Load comes first.
    void Step(float dt = 1.0f / 60.0f, InputFrame input = {}) { engine->Frame(dt, input); }

    // Steps frames of at most `dt` until the game clock reaches `t`.
    void AdvanceTo(float t, float dt = 0.1f) {
        // The small tolerance stops float rounding from adding a sliver of a frame at the end.
        // From 0 to 0.25 with dt 0.1 the frames are 0.1, 0.1 and 0.05. The game clock must be
        // running, since nothing else ends the loop.
        while (engine->time.GameTime() < t - 1e-4f) {
            float left = t - engine->time.GameTime();
            Step(left < dt ? left : dt);
        }
    }

    // Steps frames of exactly `dt` for about `seconds`, so every frame-rate sample sees the same frame time.
    void StepFor(float seconds, float dt) {
        // Rounds to the nearest whole number of frames instead of shortening the last one: 1
        // second at 0.3 gives 3 frames, or 0.9 seconds.
        for (int n = static_cast<int>(seconds / dt + 0.5f); n > 0; --n) Step(dt);
    }

    std::vector<LogLine> Logs() {
        std::lock_guard lock(logMutex_);
        return logs_;
    }
    // Matches the full text at any level.
    bool HasLog(const std::string& text) {
        for (auto& l : Logs())
            if (l.text == text) return true;
        return false;
    }
    void ClearLogs() {
        std::lock_guard lock(logMutex_);
        logs_.clear();
    }

    // Declared before the fakes because each binds a reference to it as it is constructed.
    Journal journal;
    RecordingFirstAnalytics first{journal};
    RecordingSecondAnalytics second{journal};
    RecordingGameServicesClient client{journal};
    RecordingSocial social{journal};
    RecordingCrashReporter crash{journal};
    InstantRemoteConfig remote;
    // Null until MakeEngine or Load. Declared after the fakes it points to, so it would be
    // destroyed before them.
    std::unique_ptr<Engine> engine;

private:
    void DropEngine() {
        // The engine goes first, while the statics its scene may use are still set. Queued
        // main-thread work and the pending completion are dropped afterwards, since either could
        // refer to objects of that scene.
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

}  // namespace qvr::test
