#include "SimRunner.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Screenshot.hpp"
#include "UserDataFolder.hpp"
#include "platform/DrawList.hpp"
#include "platform/Log.hpp"
#include "platform/services/RemoteConfigHttp.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {

namespace {

// The game's own copy: a run with the network down is served what the game would be.
std::string RemoteConfigCopyPath() {
    std::string folder = LocateUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder + "/remote-config-cache.json";
}

}  // namespace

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
    if (IsRemoteConfigUrl(config.remoteConfigPath)) config.remoteConfigCachePath = RemoteConfigCopyPath();
    config.tracePath = options_.tracePath;
    config.keepTrace = keepTrace_;
    config.recordPath = options_.recordPath;
    config.adFill = options_.adFill;
    config.adWatch = options_.adWatch;
    Log::SetEcho(false);
    host_ = std::make_unique<GameHost>(config);
    const uint64_t botSeed = options_.seed ^ 0xB07B07ull;
    if (options_.botTimingMs)
        bot_ = std::make_unique<Bot>(Bot::WithTiming(botSeed, *options_.botTimingMs));
    else if (options_.bot)
        bot_ = std::make_unique<Bot>(botSeed, options_.botSkill);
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
    stats_.AfterFrame(e);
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
    r.landings = stats_.Landings();
    r.losses = stats_.Losses();
    r.resets = e.scene.LoadCount() - 1;
    auto remote = RemoteConfigManager::Instance();
    using Defaults = RemoteConfigManager;
    r.settings.startSpeed = remote ? remote->GetStartSpeed() : Defaults::DefaultStartSpeed;
    r.settings.maxSpeed = remote ? remote->GetMaxSpeed() : Defaults::DefaultMaxSpeed;
    r.settings.increaseSpeed = remote ? remote->GetIncreaseSpeed() : Defaults::DefaultIncreaseSpeed;
    r.settings.giftRocketChancePercent =
        remote ? remote->GetGiftRocketChancePercent() : Defaults::DefaultGiftRocketChancePercent;
    r.runs = stats_.Runs();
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
        .Raw("settings", JsonObject()
                             .Int("StartSpeed", r.settings.startSpeed)
                             .Int("MaxSpeed", r.settings.maxSpeed)
                             .Int("IncreaseSpeed", r.settings.increaseSpeed)
                             .Int("GiftRocketChancePercent", r.settings.giftRocketChancePercent)
                             .Close())
        .Raw("runs", RunStats::Json(r.runs))
        .Close();
}

}  // namespace qvr::sim
