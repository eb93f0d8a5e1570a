// What every front-end shares: the engine with the game scene, the local outside services, the store,
// the trace, an optional recording and the run statistics. A front-end adds a window, a clock and a sound
// device (or none), and files where it has them, and calls Frame once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Recording.hpp"
#include "RunStats.hpp"
#include "SessionSettings.hpp"
#include "engine/Engine.hpp"
#include "engine/core/FreshArray.hpp"
#include "engine/core/Function.hpp"
#include "engine/core/HandOffThread.hpp"
#include "engine/core/Trace.hpp"
#include "platform/services/LineSink.hpp"
#include "platform/services/LocalAds.hpp"
#include "platform/services/LocalAnalytics.hpp"
#include "platform/services/LocalGameServices.hpp"
#include "platform/services/RemoteConfig.hpp"
#include "platform/services/Share.hpp"

namespace qvr {

// Files kept between runs, where the front-end has a file system (the browser has none: it hands the host
// its own store and remote settings instead).
class HostFiles {
public:
    virtual ~HostFiles() = default;
    virtual std::unique_ptr<KeyValueStore> Store(const std::string& path) const = 0;
    virtual std::unique_ptr<LineSink> EventFile(const std::string& path) const = 0;
    virtual std::unique_ptr<LeaderboardStorage> Leaderboard(const std::string& path) const = 0;
    // A JSON file or an http(s) URL, a URL's last good answer kept at cachePath.
    virtual std::unique_ptr<HeldRemoteConfigService> RemoteConfig(const std::string& source,
                                                                  const std::string& cachePath,
                                                                  bool waitForNetwork) const = 0;
};

// What the runtime under a front-end offers, handed in as it hands in its files. The defaults are the
// least a runtime offers (a browser page: no threads, an allocator that writes every calloc); the desktop
// game and the headless runner hand in PosixRuntime().
struct HostRuntime {
    // Threads beside the frame: the local ad networks answer on one of their own. None: their answers run
    // inside the host's frame, on its thread, at the same frames.
    HandOffThreadMaker threads = nullptr;
    // What a large calloc costs before it is written (the draw list's atlas saves memory on lazy pages).
    CallocPages callocPages = CallocPages::Written;
};

struct HostConfig {
    SessionSettings session;
    HostRuntime runtime;
    bool analyticsReady = true;
    // Where storePath, dataDir and remoteConfigPath are read and written; none: they must stay empty.
    const HostFiles* files = nullptr;
    std::string storePath;  // empty: an in-memory store (unless makeStore gives one)
    // A front-end's own store (the browser's localStorage); used instead of storePath when set.
    Function<std::unique_ptr<KeyValueStore>()> makeStore;
    std::string dataDir;  // analytics event files and crash reports; empty: trace only
    std::string
        remoteConfigPath;  // a JSON file or an http(s) URL; empty: no remote values, the defaults apply
    // Where a URL's last good answer is kept; empty: "remote-config-cache.json" in dataDir, if there is one.
    std::string remoteConfigCachePath;
    // The release frame waits for a URL's answer (reproducible runs); off, the game never stalls on it.
    bool waitForRemoteConfig = true;
    // A front-end's own service (the browser's fetch); used instead of remoteConfigPath when set.
    Function<std::unique_ptr<HeldRemoteConfigService>()> makeRemoteConfig;
    std::string tracePath;        // empty: no trace file
    bool keepTrace = false;       // keep the trace in memory when there is no file
    std::string recordPath;       // write a recording of the session
    bool keepRunRecords = false;  // a RunRecord per run (qvr-sim's summary); the totals are always kept
    ViewShape view;               // the window the game is laid out for at the start
};

struct SessionReadout {
    int32_t score = 0;
    int32_t highScore = 0;
    int32_t speed = 0;
    bool live = false;   // a session controller exists (the numbers above are 0 without one)
    bool muted = false;  // the player's mute switch
    // The scene change's cover is up: the picture is fading in from it (a new scene) or out to it.
    bool covered = false;
    // The remote settings the game plays with (each remote value, or its default).
    int32_t startSpeed = 0, maxSpeed = 0, increaseSpeed = 0, giftRocketChancePercent = 0;
};

// A part of the picture as the game's window shows it, in its pixels (y down): one of the HUD's (`ahead`
// -1: "pause", "score", "best", "plus rocket") or a drawing of a planet `ahead` of the active one (0: the
// active one itself).
struct ScreenPartReadout {
    std::string what;
    int32_t ahead = -1;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class GameHost {
public:
    // Outside services complete on their worker threads, but only once released at this frame after each
    // scene load, so a session replays the same on every machine.
    static constexpr int64_t kServicesReadyFrame = 3;

    explicit GameHost(HostConfig config);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // False with the reason when a file named in the config cannot be opened (the trace, the recording),
    // or when the config names files and gives no HostFiles.
    bool Init(std::string& error);
    void Frame(float dt, const InputFrame& input);
    // Ends the game (its teardown steps still reach the trace), then the recording with its closing line,
    // then the trace. False when any of their writes failed; each failure has had its one error line.
    // Only the destructor may follow.
    bool Shutdown();

    Engine& GetEngine() { return *engine_; }
    const Engine& GetEngine() const { return *engine_; }
    Trace* GetTrace() { return trace_.get(); }
    LocalSocialInterface& Social() { return *social_; }
    // What the leaderboard screen lists: the best runs on the game's board, best first. Still there after
    // Shutdown, with the run the game's end closed.
    std::vector<int64_t> TopScores() const;
    LocalShareService& Share() { return share_; }
    int ErrorLines() const { return errorLines_; }
    bool QuitRequested() const { return engine_ && engine_->platform.QuitRequested(); }
    const HostConfig& Config() const { return config_; }
    // The landings and losses of every run so far, as of the last frame, and each run's record when the
    // config keeps them.
    const RunStats& Stats() const { return stats_; }
    // The session as it stands: score, high score, speed and the remote settings it plays with.
    SessionReadout Readout() const;
    // The HUD's shown parts and the planets in play, where the window shows them.
    std::vector<ScreenPartReadout> Screen() const;
    // The video a local ad network is showing, for a front-end to draw; CloseAd is its close button.
    AdVideoState AdVideo() const;
    void CloseAd();

private:
    std::string DataFile(const char* name) const;
    std::unique_ptr<HeldRemoteConfigService> MakeRemoteConfig() const;
    // The data folder's JSON-lines file `name`, or none when there is no folder (or no files: the browser).
    std::unique_ptr<LineSink> EventFile(const char* name) const;
    void CheckTrace();  // one error line once the trace file stops taking lines
    void EndGame();

    HostConfig config_;
    std::unique_ptr<Trace> trace_;
    int logSink_ = 0;
    int errorLines_ = 0;
    std::unique_ptr<LocalFirstAnalytics> analytics1_;
    std::unique_ptr<LocalSecondAnalytics> analytics2_;
    LocalGameServicesClient gameServices_;
    std::unique_ptr<LocalSocialInterface> social_;
    LocalShareService share_;
    std::unique_ptr<LocalCrashReporter> crashReporter_;
    // What the scene's video overlay reads.
    struct VideoSurface : AdVideoSurface {
        const GameHost* host = nullptr;
        AdVideoView View() const override {
            AdVideoState s = host->AdVideo();
            return {s.showing, s.secondsLeft};
        }
    } videoSurface_;
    std::unique_ptr<HeldRemoteConfigService> remoteConfig_;
    std::unique_ptr<LocalFirstAdNetwork> adNetwork1_;
    std::unique_ptr<LocalSecondAdNetwork> adNetwork2_;
    std::unique_ptr<Engine> engine_;
    RecordingWriter recorder_;
    RunStats stats_;
    bool traceFailureReported_ = false;
    int lastLoadCount_ = 0;
    int64_t loadFrame_ = 0;
    bool servicesReleased_ = false;
};

}  // namespace qvr
