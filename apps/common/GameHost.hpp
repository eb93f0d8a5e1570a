// What every front-end shares: the engine with the game scene, the local outside services, the store,
// the trace and an optional recording. A front-end adds a window, a clock and a sound device (or none)
// and calls Frame once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Recording.hpp"
#include "platform/Engine.hpp"
#include "platform/Trace.hpp"
#include "platform/services/LocalAds.hpp"
#include "platform/services/LocalAnalytics.hpp"
#include "platform/services/LocalGameServices.hpp"
#include "platform/services/Share.hpp"
#include "platform/services/RemoteConfig.hpp"

namespace qvr {

struct HostConfig {
    uint64_t seed = 1;
    RuntimePlatform platform = RuntimePlatform::Android;
    bool debugBuild = false;
    bool cafebazaar = false;
    bool testAds = false;
    bool analyticsReady = true;
    std::string storePath;         // empty: an in-memory store (unless makeStore gives one)
    // A front-end's own store (the browser's localStorage); used instead of storePath when set.
    std::function<std::unique_ptr<KeyValueStore>()> makeStore;
    std::string dataDir;           // analytics event files and crash reports; empty: trace only
    std::string remoteConfigPath;  // a JSON file or an http(s) URL; empty: no remote values, the defaults apply
    // Where a URL's last good answer is kept; empty: "remote-config-cache.json" in dataDir, if there is one.
    std::string remoteConfigCachePath;
    // The release frame waits for a URL's answer (reproducible runs); off, the game never stalls on it.
    bool waitForRemoteConfig = true;
    // A front-end's own service (the browser's fetch); used instead of remoteConfigPath when set.
    std::function<std::unique_ptr<HeldRemoteConfigService>()> makeRemoteConfig;
    std::string tracePath;         // empty: no trace file
    bool keepTrace = false;        // keep the trace in memory when there is no file
    std::string recordPath;        // write a recording of the session
    // The local ad networks: whether ads load, and whether the simulated player watches to the end.
    AdFill adFill = AdFill::Always;
    AdWatch adWatch = AdWatch::Full;
    float viewAspect = 9.0f / 16.0f;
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

    // False with the reason when a file named in the config cannot be opened (the trace, the recording).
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
    LocalShareService& Share() { return share_; }
    int ErrorLines() const { return errorLines_; }
    bool QuitRequested() const { return engine_ && engine_->platform.QuitRequested(); }
    const HostConfig& Config() const { return config_; }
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
    bool traceFailureReported_ = false;
    int lastLoadCount_ = 0;
    int64_t loadFrame_ = 0;
    bool servicesReleased_ = false;
};

}  // namespace qvr
