#include "SimRunner.hpp"

#include <chrono>
#include <cstdio>

#include "Screenshot.hpp"
#include "platform/DrawList.hpp"
#include "platform/Log.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {

SimRunner::SimRunner(SimOptions options, Script script, bool keepTrace)
    : options_(std::move(options)), script_(std::move(script)), keepTrace_(keepTrace) {}

bool SimRunner::Init(std::string& error) {
    HostConfig config;
    if (!options_.replayPath.empty()) {
        replay_ = Recording::Load(options_.replayPath, error);
        if (!replay_) return false;
        // A replay runs with the recorded settings and for exactly the recorded frames.
        options_.seed = replay_->seed;
        options_.platform = replay_->platform;
        options_.cafebazaar = replay_->cafebazaar;
        options_.debugBuild = replay_->debugBuild;
        options_.testAds = replay_->testAds;
        options_.adFill = replay_->adFillNever ? AdFill::Never : AdFill::Always;
        options_.adWatch = replay_->adWatchClose ? AdWatch::Close : AdWatch::Full;
        options_.frames = static_cast<int64_t>(replay_->frames.size());
    }
    config.seed = options_.seed;
    config.platform = options_.platform;
    config.debugBuild = options_.debugBuild;
    config.cafebazaar = options_.cafebazaar;
    config.testAds = options_.testAds;
    config.analyticsReady = options_.analyticsReady;
    config.storePath = options_.storePath;
    config.remoteConfigPath = options_.remoteConfigPath;
    config.tracePath = options_.tracePath;
    config.keepTrace = keepTrace_;
    config.recordPath = options_.recordPath;
    config.adFill = options_.adFill;
    config.adWatch = options_.adWatch;
    Log::SetEcho(false);
    host_ = std::make_unique<GameHost>(config);
    if (options_.bot) bot_ = std::make_unique<Bot>(options_.seed ^ 0xB07B07ull, options_.botSkill);
    return host_->Init(error);
}

bool SimRunner::Done() const {
    return host_->GetEngine().time.FrameCount() >= options_.frames || host_->QuitRequested();
}

void SimRunner::Step() {
    Engine& e = host_->GetEngine();
    int64_t frame = e.time.FrameCount() + 1;
    float dt = options_.dt;
    InputFrame input;
    if (replay_) {
        auto index = static_cast<size_t>(frame - 1);
        dt = replay_->frames[index].dt;
        input = replay_->Input(index);
    } else {
        input = script_.InputFor(frame);
        if (bot_) {
            InputFrame b = bot_->Decide(e);
            input.space = input.space || b.space;
            if (!input.clickWidget) input.clickWidget = b.clickWidget;
        }
    }
    host_->Frame(dt, input);
    for (auto& shot : options_.screenshots) {
        if (shot.frame != frame) continue;
        DrawList list;
        list.Build(e, options_.shotWidth, options_.shotHeight);
        std::string error;
        if (!SaveScreenshotPng(list, options_.shotWidth, options_.shotHeight, shot.path, error)) {
            Log::Error("Screenshot of frame " + std::to_string(frame) + " failed: " + error);
            screenshotFailed_ = true;
        }
    }
    if (auto gm = GameManager::Instance()) {
        if (gm.Get() != watchedSession_) {
            watchedSession_ = gm.Get();
            lastScore_ = 0;
            lastLooseCount_ = 0;
        }
        if (gm->getScore() > lastScore_) ++landings_;
        lastScore_ = gm->getScore();
        if (gm->LooseCount() > lastLooseCount_) losses_ += gm->LooseCount() - lastLooseCount_;
        lastLooseCount_ = gm->LooseCount();
    }
}

SimResult SimRunner::Run() {
    auto start = std::chrono::steady_clock::now();
    while (!Done()) Step();
    wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (auto* t = host_->GetTrace()) t->Flush();
    return Result();
}

SimResult SimRunner::Finish(bool& written) {
    SimResult result = Result();
    written = host_->Shutdown() && !screenshotFailed_;
    result.errorLines = host_->ErrorLines();  // with the lines of the outputs that failed
    return result;
}

SimResult SimRunner::Result() const {
    SimResult r;
    const Engine& e = host_->GetEngine();
    r.frames = e.time.FrameCount();
    if (auto gm = GameManager::Instance()) {
        r.score = gm->getScore();
        r.highScore = gm->getHighScore();
        r.speed = gm->CurrentRotatorSpeed;
    }
    r.wallSeconds = wallSeconds_;
    r.errorLines = host_->ErrorLines();
    r.quit = host_->QuitRequested();
    r.landings = landings_;
    r.losses = losses_;
    r.resets = e.scene.LoadCount() - 1;
    return r;
}

std::string SimRunner::SummaryJson(const SimResult& r) {
    char wall[32];
    std::snprintf(wall, sizeof wall, "%.3f", r.wallSeconds);
    return JsonObject()
        .Int("frames", r.frames)
        .Int("score", r.score)
        .Int("highScore", r.highScore)
        .Int("speed", r.speed)
        .Int("landings", r.landings)
        .Int("losses", r.losses)
        .Int("resets", r.resets)
        .Raw("wallSeconds", wall)
        .Int("errors", r.errorLines)
        .Bool("quit", r.quit)
        .Close();
}

}  // namespace qvr::sim
