/*
 * Builds a game session, runs its frames and takes it down again. Init opens the trace and log
 * sink first, then creates the services, the recording and the engine, and loads the scene last;
 * it must succeed before Frame may run. Frame releases held services, advances the ad networks,
 * records the input and only then runs the engine, whose results feed the statistics. The engine
 * holds plain pointers to services the host owns, so EndGame destroys it before the remote
 * settings, and Shutdown closes the recording and trace after that.
 */
#include "GameHost.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "scene/GameScene.hpp"
#include "scene/GameStatics.hpp"
#include "scene/LeaderboardScreen.hpp"
#include "scene/ScreenProbe.hpp"
#include "scene/SessionProbe.hpp"

namespace qvr {

// stats_ reads config_, not the parameter, which has been moved from by then; this relies on
// config_ being declared before stats_.
GameHost::GameHost(HostConfig config) : config_(std::move(config)), stats_(config_.keepRunRecords) {}

// Also runs after Shutdown or a failed Init, so each step copes with parts that are already gone
// or were not made. The sink goes before the members are destroyed, because its lambda uses this
// host and its trace.
GameHost::~GameHost() {
    EndGame();
    MainThread::Clear();
    if (logSink_) Log::RemoveSink(logSink_);
    if (trace_) {
        trace_->Flush();
        // Another host may have made its own trace active since; that one is left in place.
        if (Trace::Active() == trace_.get()) Trace::SetActive(nullptr);
    }
}

// Without a data folder the result is empty rather than "/name", which would point at the root of
// the file system.
std::string GameHost::DataFile(const char* name) const {
    return config_.dataDir.empty() ? std::string() : config_.dataDir + "/" + name;
}

// The front-end's own maker wins over a path, and null means the game runs without remote
// settings. The cache path stays empty when neither it nor a data folder is configured.
std::unique_ptr<HeldRemoteConfigService> GameHost::MakeRemoteConfig() const {
    if (config_.makeRemoteConfig) return config_.makeRemoteConfig();
    if (config_.remoteConfigPath.empty() || !config_.files) return nullptr;
    std::string cachePath = config_.remoteConfigCachePath.empty() ? DataFile("remote-config-cache.json")
                                                                  : config_.remoteConfigCachePath;
    return config_.files->RemoteConfig(config_.remoteConfigPath, cachePath, config_.waitForRemoteConfig);
}

std::unique_ptr<LineSink> GameHost::EventFile(const char* name) const {
    if (config_.dataDir.empty() || !config_.files) return nullptr;
    return config_.files->EventFile(DataFile(name));
}

bool GameHost::Init(std::string& error) {
    // Checked before anything is opened, because the leaderboard and store steps below use
    // config_.files without a null test of their own.
    if (!config_.files &&
        (!config_.storePath.empty() || !config_.dataDir.empty() || !config_.remoteConfigPath.empty())) {
        error =
            "the settings name files (a store, a data folder or remote settings) but this front-end has no "
            "files";
        return false;
    }
    if (!config_.tracePath.empty() || config_.keepTrace) {
        trace_ = std::make_unique<Trace>(config_.tracePath);
        if (!trace_->Ok()) {
            error = "cannot write the trace to " + config_.tracePath + " (" + trace_->Error() + ")";
            return false;
        }
        Trace::SetActive(trace_.get());
    }
    // Errors are counted with or without a trace. A line goes into the trace with its level only
    // when it is not plain Info.
    logSink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) ++errorLines_;
        if (auto* t = trace_.get()) {
            JsonObject f;
            f.Str("text", text);
            if (level != LogLevel::Info) f.Str("level", Log::LevelName(level));
            t->Record("log", f);
        }
    });

    const SessionSettings& session = config_.session;
    ConfigureStoreFlavor(session.cafebazaar, session.testAds);
    analytics1_ = std::make_unique<LocalFirstAnalytics>(EventFile("analytics-first.jsonl"));
    analytics2_ = std::make_unique<LocalSecondAnalytics>(EventFile("analytics-second.jsonl"));
    crashReporter_ = std::make_unique<LocalCrashReporter>(EventFile("crash-reports.jsonl"));
    LocalAdOptions adOptions;
    adOptions.fill = session.adFill;
    adOptions.watch = session.adWatch;
    adOptions.workerThread = config_.runtime.threads;
    adNetwork1_ = std::make_unique<LocalFirstAdNetwork>(adOptions);
    adNetwork2_ = std::make_unique<LocalSecondAdNetwork>(adOptions);
    std::unique_ptr<LeaderboardStorage> leaderboard;
    if (!config_.dataDir.empty()) leaderboard = config_.files->Leaderboard(DataFile("leaderboard.txt"));
    social_ = std::make_unique<LocalSocialInterface>(std::move(leaderboard));
    analytics1_->checkResult =
        config_.analyticsReady ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
    analytics1_->HoldCheck(true);

    // A recording that cannot be opened ends Init while engine_ is still null, so GetEngine must
    // not be used after a failed Init.
    if (!config_.recordPath.empty()) {
        Recording header;
        header.settings = session;
        header.window = config_.view;
        if (!recorder_.Open(config_.recordPath, header, error)) return false;
    }

    // A new game starts from the statics a fresh process has, whatever an earlier game in it left.
    ResetGameStatics();
    ConfigureEffects(session.effects);
    engine_ = std::make_unique<Engine>(session.seed);
    Engine& e = *engine_;
    // Generators the game makes for itself follow from the session's seed too.
    auto seeds = std::make_shared<Random>(session.seed ^ 0x5EEDF00Dull);
    // The lambda shares ownership of the generator, which therefore outlives Init. Two 32-bit
    // draws make up each 64-bit seed.
    e.generatorSeedSource = [seeds] {
        return (static_cast<uint64_t>(seeds->NextU32()) << 32) | seeds->NextU32();
    };
    e.platform.runtime = session.platform;
    e.platform.isDebugBuild = session.debugBuild;
    e.view = config_.view;
    // makeStore takes precedence over storePath; with neither set, the engine keeps the store it
    // already has.
    if (config_.makeStore)
        e.SetStore(config_.makeStore());
    else if (!config_.storePath.empty())
        e.SetStore(config_.files->Store(config_.storePath));
    // The session's best score: another running copy's higher one is never written over.
    e.Store().KeepHighest("high_score");
    // These are plain pointers: the host keeps ownership, and the services must stay alive for as
    // long as the engine does.
    e.services.analytics1 = analytics1_.get();
    e.services.analytics2 = analytics2_.get();
    e.services.gameServices = &gameServices_;
    e.services.social = social_.get();
    e.services.share = &share_;
    e.services.crashReporter = crashReporter_.get();
    e.services.adNetwork1 = adNetwork1_.get();
    e.services.adNetwork2 = adNetwork2_.get();
    // Set before the scene loads, since View follows this pointer without a null test.
    videoSurface_.host = this;
    // The remote settings; like every worker-thread completion, held until a fixed frame.
    remoteConfig_ = MakeRemoteConfig();
    if (remoteConfig_) {
        // Held before the engine is given the service, so the scene cannot see an answer ahead of
        // the release frame.
        remoteConfig_->HoldFetch(true);
        e.services.remoteConfig = remoteConfig_.get();
    }
    e.services.adVideo = &videoSurface_;

    e.scene.Load(BuildGameScene);
    // Read after Load, so Frame does not take a count this load has already raised for a further
    // scene load.
    lastLoadCount_ = e.scene.LoadCount();
    loadFrame_ = 0;
    return true;
}

void GameHost::Frame(float dt, const InputFrame& input) {
    Engine& e = *engine_;
    // The number of the frame about to run. After Init loadFrame_ is 0, so the release comes when
    // FrameCount is 2 and frame is 3; a load noticed in frame 100 puts the next release at frame
    // 103.
    int64_t frame = e.time.FrameCount() + 1;
    if (!servicesReleased_ && frame - loadFrame_ >= kServicesReadyFrame) {
        if (auto* t = trace_.get()) t->SetFrame(frame);
        analytics1_->ReleaseCheck();
        if (remoteConfig_) remoteConfig_->ReleaseFetch();
        servicesReleased_ = true;
    }
    // Ad answers that are due run on the networks' worker threads now; the game sees them this frame.
    if (auto* t = trace_.get()) t->SetFrame(frame);
    adNetwork1_->Advance(e.time.GameTime());
    adNetwork2_->Advance(e.time.GameTime());
    // Records the input as it came in, before a showing video blanks it, so a press that closes a
    // video is in the recording too.
    recorder_.Frame(dt, input, e.view);
    CheckTrace();
    // A showing video covers the screen and takes every touch; a press on its close button (or the back
    // key) closes it early, without the reward.
    static const InputFrame kNoInput;
    // Read once, before CloseAd can change the answer: the press that closes the video is still
    // kept from the game in this frame.
    bool video = AdVideo().showing;
    if (video && ((input.pointerDown && AdVideoSurface::OnCloseButton(input.pointer.x, input.pointer.y)) ||
                  input.escape))
        CloseAd();
    e.Frame(dt, video ? kNoInput : input);
    stats_.AfterFrame(e, ProbeSession());
    // A load during e.Frame shows up as a changed count, and the wait for the services starts over
    // from this frame.
    if (e.scene.LoadCount() != lastLoadCount_) {
        lastLoadCount_ = e.scene.LoadCount();
        loadFrame_ = frame;
        servicesReleased_ = false;
    }
}

// The error line goes through the host's own log sink as well, so it counts in ErrorLines.
void GameHost::CheckTrace() {
    if (!trace_ || traceFailureReported_ || trace_->Ok()) return;
    traceFailureReported_ = true;
    Log::Error("Could not write the trace to " + config_.tracePath + " (" + trace_->Error() +
               "); it ends before the run does.");
}

// The null tests let this run twice, from Shutdown and then the destructor, or after an Init that
// stopped early. The engine goes before remoteConfig_ because it still points to it. The social
// service is kept, which is why TopScores can answer afterwards.
void GameHost::EndGame() {
    // Worker threads end before the engine and services they use.
    if (analytics1_) analytics1_->ReleaseCheck();
    if (remoteConfig_) remoteConfig_->ReleaseFetch();
    engine_.reset();
    remoteConfig_.reset();  // a request the game did not wait for is cancelled and joined here
}

bool GameHost::Shutdown() {
    EndGame();
    // Closed only after the engine is gone, and its result is kept so that a failure here does not
    // skip closing the trace.
    bool ok = recorder_.Close();
    if (trace_) {
        trace_->Flush();
        CheckTrace();  // while the trace is open, so the line still goes wherever it can
        // Close stands on the left of && so that it runs even when the recording has already
        // failed.
        ok = trace_->Close() && ok;
        // Catches a failure that only closing the file brought out; if the earlier check has
        // reported one, this does nothing.
        CheckTrace();
    }
    return ok;
}

SessionReadout GameHost::Readout() const {
    const SessionSnapshot s = ProbeSession();
    SessionReadout r;
    r.live = s.live;
    r.score = s.score;
    r.highScore = s.highScore;
    r.speed = s.speed;
    r.muted = s.muted;
    r.covered = s.covered;
    r.startSpeed = s.startSpeed;
    r.maxSpeed = s.maxSpeed;
    r.increaseSpeed = s.increaseSpeed;
    r.giftRocketChancePercent = s.giftRocketChancePercent;
    return r;
}

std::vector<int64_t> GameHost::TopScores() const {
    if (!social_) return {};
    return TopScoresListed(*social_, config_.session.platform);
}

// The list is empty before Init has made the engine and again after Shutdown.
std::vector<ScreenPartReadout> GameHost::Screen() const {
    std::vector<ScreenPartReadout> out;
    if (!engine_) return out;
    for (const ScreenPart& p : ProbeScreen(*engine_, engine_->view))
        out.push_back({p.what, p.ahead, p.box.x0, p.box.y0, p.box.x1, p.box.y1});
    return out;
}

// When both networks show a video, the first one's is reported. When the first shows none, the
// second's state is returned, showing or not.
AdVideoState GameHost::AdVideo() const {
    AdVideoState first = adNetwork1_ ? adNetwork1_->Video() : AdVideoState{};
    if (first.showing || !adNetwork2_) return first;
    return adNetwork2_->Video();
}

// AdVideo does not tell which network its video belongs to, so both are told to close.
void GameHost::CloseAd() {
    if (adNetwork1_) adNetwork1_->Close();
    if (adNetwork2_) adNetwork2_->Close();
}

}  // namespace qvr
