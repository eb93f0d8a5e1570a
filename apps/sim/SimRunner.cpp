/*
 * Drives one GameHost up to a frame limit, feeding each frame from a recording, or from a script
 * with a bot's input merged in. Init must succeed first, since it creates the host that the other
 * methods dereference. Run then steps until Done, and Finish shuts the host down and completes the
 * result. A failed screenshot does not stop the run; it is remembered and makes Finish report the
 * output as unwritten.
 */
#include "SimRunner.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "PosixFiles.hpp"
#include "Screenshot.hpp"
#include "UserDataFolder.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/DrawList.hpp"
#include "platform/services/RemoteConfigHttp.hpp"

namespace qvr::sim {

namespace {

// The game's own copy: a run with the network down is served what the game would be.
std::string RemoteConfigCopyPath() {
    std::string folder = LocateUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // Without this, the path would become "/remote-config-cache.json", at the root of the file
    // system.
    if (folder.empty()) return {};
    std::error_code ec;
    // With an error_code this reports failure without throwing, and the path is returned even if
    // the folder could not be made.
    std::filesystem::create_directories(folder, ec);
    return folder + "/remote-config-cache.json";
}

}  // namespace

SimRunner::SimRunner(SimOptions options, Script script, bool keepTrace)
    : options_(std::move(options)), script_(std::move(script)), keepTrace_(keepTrace) {}

bool SimRunner::Init(std::string& error) {
    HostConfig config;
    // The recording is read before the config is filled, because it replaces settings, frame count
    // and window that are copied from options_ below.
    if (!options_.replayPath.empty()) {
        replay_ = Recording::Load(options_.replayPath, error);
        if (!replay_) return false;
        // A replay runs with the recorded settings and for exactly the recorded frames; the effects are
        // this run's choice (they change nothing that is recorded).
        const bool effects = options_.session.effects;
        options_.session = replay_->settings;
        options_.session.effects = effects;
        options_.frames = static_cast<int64_t>(replay_->frames.size());
        options_.window = replay_->window;
    }
    config.session = options_.session;
    // Each save waits for its write: a failed one then logs at the same frame in every run, and a
    // headless run has no frame to keep smooth.
    config.files = &PosixFiles(FileKeyValueStore::Saving::Waited);
    config.runtime = PosixRuntime();
    config.analyticsReady = options_.analyticsReady;
    config.storePath = options_.storePath;
    config.remoteConfigPath = options_.remoteConfigPath;
    // Asked for only with a URL, as finding the copy's path also creates its folder.
    if (IsRemoteConfigUrl(config.remoteConfigPath)) config.remoteConfigCachePath = RemoteConfigCopyPath();
    config.tracePath = options_.tracePath;
    config.keepTrace = keepTrace_;
    config.recordPath = options_.recordPath;
    config.keepRunRecords = true;
    config.view = options_.window;
    Log::SetEcho(false);
    host_ = std::make_unique<GameHost>(config);
    // The XOR gives the bot a seed that always differs from the session's yet follows from it:
    // session seed 0 gives 0xB07B07 in every run.
    const uint64_t botSeed = options_.session.seed ^ 0xB07B07ull;
    // A timing spread wins over a skill and needs no bot flag. A bot made during a replay is never
    // consulted.
    if (options_.botTimingMs)
        bot_ = BotPlayer::WithTiming(botSeed, *options_.botTimingMs);
    else if (options_.bot)
        bot_ = BotPlayer::WithSkill(botSeed, options_.botSkill);
    return host_->Init(error);
}

bool SimRunner::Done() const {
    // Counts finished frames, so a limit of 600 stops after frame 600 and a limit of 0 runs none.
    // A quit ends a replay early too.
    return host_->GetEngine().time.FrameCount() >= options_.frames || host_->QuitRequested();
}

void SimRunner::Step() {
    Engine& e = host_->GetEngine();
    // The frame about to run, counted from 1, so frame 1 reads recording index 0. In a replay,
    // Step may run only while Done is false: the recording has no entry past its last frame.
    int64_t frame = e.time.FrameCount() + 1;
    float dt = options_.dt;
    InputFrame input;
    if (replay_) {
        auto index = static_cast<size_t>(frame - 1);
        dt = replay_->frames[index].dt;
        input = replay_->Input(index);
        // Set before the frame runs, and the screenshots below size themselves from the same view.
        if (const ViewShape* window = replay_->WindowBefore(index)) e.view = *window;
    } else {
        input = script_.InputFor(frame);
        if (bot_) {
            InputFrame b = bot_->Decide(e);
            // Either source can press space, but a scripted click wins and the bot's is dropped
            // for that frame.
            input.space = input.space || b.space;
            if (!input.clickWidget) input.clickWidget = b.clickWidget;
        }
    }
    if (beforeFrame) beforeFrame(input);
    host_->Frame(dt, input);
    // Drawn after the frame has run. The loop goes on past a match, since several shots may name
    // the same frame.
    for (auto& shot : options_.screenshots) {
        if (shot.frame != frame) continue;
        DrawList list;
        const ViewShape view = options_.ShotView(e.view);
        list.Build(e.graphics, e.scene, view);
        std::string error;
        if (!SaveScreenshotPng(list, view.width, view.height, shot.path, error)) {
            Log::Error("Screenshot of frame " + std::to_string(frame) + " failed: " + error);
            screenshotFailed_ = true;
        }
    }
}

SimResult SimRunner::Run() {
    auto start = std::chrono::steady_clock::now();
    while (!Done()) Step();
    // Stored before Result reads it, and taken before the flush so that writing the trace is not
    // timed.
    wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (auto* t = host_->GetTrace()) t->Flush();
    return Result();
}

SimResult SimRunner::Finish(bool& written) {
    // Taken while the host is still up; only the values that shutdown can change are read again
    // below.
    SimResult result = Result();
    // Shutdown stands first so that a failed screenshot cannot short-circuit it away.
    written = host_->Shutdown() && !screenshotFailed_;
    result.errorLines = host_->ErrorLines();  // with the lines of the outputs that failed
    result.leaderboard = host_->TopScores();
    return result;
}

// Can be called mid-run: wallSeconds stays 0 until Run ends, and the leaderboard is left empty for
// Finish to fill.
SimResult SimRunner::Result() const {
    SimResult r;
    const Engine& e = host_->GetEngine();
    r.frames = e.time.FrameCount();
    const SessionReadout now = host_->Readout();
    r.score = now.score;
    r.highScore = now.highScore;
    r.speed = now.speed;
    r.wallSeconds = wallSeconds_;
    r.errorLines = host_->ErrorLines();
    r.quit = host_->QuitRequested();
    const RunStats& stats = host_->Stats();
    r.landings = stats.Landings();
    r.losses = stats.Losses();
    // The first load is the start of the game, not a reset: three loads give two resets.
    r.resets = e.scene.LoadCount() - 1;
    r.settings.startSpeed = now.startSpeed;
    r.settings.maxSpeed = now.maxSpeed;
    r.settings.increaseSpeed = now.increaseSpeed;
    r.settings.giftRocketChancePercent = now.giftRocketChancePercent;
    r.runs = stats.Runs();
    return r;
}

std::string SimRunner::SummaryJson(const SimResult& r) {
    char wall[32];
    // Formatted here and added raw, so it stays a JSON number with three decimals: 1.23456 becomes
    // 1.235.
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
        .Raw("leaderboard", JsonIntArray(r.leaderboard))
        .Raw("runs", RunStats::Json(r.runs))
        .Close();
}

}  // namespace qvr::sim
