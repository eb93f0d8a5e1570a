#include "SimRunner.hpp"

#include <chrono>
#include <cstdio>

#include "platform/Log.hpp"
#include "platform/MainThread.hpp"
#include "platform/Text.hpp"
#include "scene/GameScene.hpp"
#include "services/Flavor.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {

SimRunner::SimRunner(SimOptions options, Script script, bool keepTrace)
    : options_(std::move(options)), script_(std::move(script)), keepTrace_(keepTrace) {}

SimRunner::~SimRunner() {
    analytics1_.ReleaseCheck();  // the worker thread ends before the engine and services it uses
    engine_.reset();
    MainThread::Clear();
    if (logSink_) Log::RemoveSink(logSink_);
    if (trace_) {
        trace_->Flush();
        if (Trace::Active() == trace_.get()) Trace::SetActive(nullptr);
    }
}

bool SimRunner::Init(std::string& error) {
    if (!options_.tracePath.empty() || keepTrace_) {
        trace_ = std::make_unique<Trace>(options_.tracePath);
        if (!trace_->Ok()) {
            error = "cannot write the trace to " + options_.tracePath;
            return false;
        }
        Trace::SetActive(trace_.get());
    }
    Log::SetEcho(false);
    logSink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) ++errorLines_;
        if (auto* t = trace_.get()) {
            JsonObject f;
            f.Str("text", text);
            if (level != LogLevel::Info) f.Str("level", Log::LevelName(level));
            t->Record("log", f);
        }
    });

    Flavor::Configure(options_.cafebazaar, options_.testAds);
    analytics1_.checkResult = options_.analyticsReady ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
    analytics1_.HoldCheck(true);

    engine_ = std::make_unique<Engine>(options_.seed);
    Engine& e = *engine_;
    // Generators the game makes for itself follow from the run's seed too.
    auto seeds = std::make_shared<Random>(options_.seed ^ 0x5EEDF00Dull);
    e.generatorSeedSource = [seeds] { return (static_cast<uint64_t>(seeds->NextU32()) << 32) | seeds->NextU32(); };
    e.platform.runtime = options_.platform;
    e.platform.isDebugBuild = options_.debugBuild;
    if (!options_.storePath.empty()) e.SetStore(std::make_unique<FileKeyValueStore>(options_.storePath));
    e.services.analytics1 = &analytics1_;
    e.services.analytics2 = &analytics2_;
    e.services.gameServices = &gameServices_;
    e.services.social = &social_;
    e.services.crashReporter = &crashReporter_;

    if (options_.bot) bot_ = std::make_unique<Bot>(options_.seed ^ 0xB07B07ull, options_.botSkill);
    e.scene.Load(BuildGameScene);
    lastLoadCount_ = e.scene.LoadCount();
    loadFrame_ = 0;
    return true;
}

bool SimRunner::Done() const {
    return engine_->time.FrameCount() >= options_.frames || engine_->platform.QuitRequested();
}

void SimRunner::Step() {
    Engine& e = *engine_;
    int64_t frame = e.time.FrameCount() + 1;
    // The readiness completion runs on its worker thread, but only once released here, at a fixed frame
    // after each scene load, so the trace does not depend on thread timing.
    if (!checkReleased_ && frame - loadFrame_ >= kAnalyticsReadyFrame) {
        if (auto* t = trace_.get()) t->SetFrame(frame);
        analytics1_.ReleaseCheck();
        checkReleased_ = true;
    }
    InputFrame input = script_.InputFor(frame);
    if (bot_) {
        InputFrame b = bot_->Decide(e);
        input.space = input.space || b.space;
        if (b.pointerDown && !input.pointerDown) {
            input.pointerDown = true;
            input.pointer = b.pointer;
        }
        if (!input.clickWidget) input.clickWidget = b.clickWidget;
    }
    e.Frame(options_.dt, input);
    if (auto gm = GameManager::Instance()) {
        if (gm.Get() != watchedSession_) {
            watchedSession_ = gm.Get();
            lastScore_ = 0;
        }
        if (gm->getScore() > lastScore_) ++landings_;
        lastScore_ = gm->getScore();
    }
    if (e.scene.LoadCount() != lastLoadCount_) {
        lastLoadCount_ = e.scene.LoadCount();
        loadFrame_ = frame;
        checkReleased_ = false;
    }
}

SimResult SimRunner::Run() {
    auto start = std::chrono::steady_clock::now();
    while (!Done()) Step();
    wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (trace_) trace_->Flush();
    return Result();
}

SimResult SimRunner::Result() const {
    SimResult r;
    r.frames = engine_->time.FrameCount();
    if (auto gm = GameManager::Instance()) {
        r.score = gm->getScore();
        r.highScore = gm->getHighScore();
        r.speed = gm->CurrentRotatorSpeed;
    }
    r.wallSeconds = wallSeconds_;
    r.errorLines = errorLines_;
    r.quit = engine_->platform.QuitRequested();
    r.landings = landings_;
    return r;
}

std::string SimRunner::SummaryJson(const SimResult& r) {
    char wall[32];
    std::snprintf(wall, sizeof wall, "%.3f", r.wallSeconds);
    return JsonObject()
        .Int("frames", r.frames)
        .Int("score", r.score)
        .Int("highScore", r.highScore)
        .Raw("wallSeconds", wall)
        .Int("speed", r.speed)
        .Int("landings", r.landings)
        .Int("errors", r.errorLines)
        .Bool("quit", r.quit)
        .Close();
}

}  // namespace qvr::sim
