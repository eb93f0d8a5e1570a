// Local rewarded-video ad networks. They behave like the real client libraries: loads and requests are
// answered after a delay, a shown ad plays a simulated video (opening, then reward and close, or an early
// close), and every callback comes from the network's own worker thread. Every call and answer is
// recorded into the trace as kind "ad".
//
// Determinism: nothing happens on its own. The host calls Advance(gameTime) once per frame; Advance hands
// every job that is due to the worker thread and waits until the worker has run it, so callbacks land at a
// fixed frame while still arriving on a thread other than the caller's. A runtime without threads (a
// browser page) cannot wait for another thread, so there the jobs run inside Advance, on the caller's
// thread (LocalAdOptions::workerThread).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Function.hpp"
#include "engine/core/HandOffThread.hpp"
#include "platform/services/AdNetworks.hpp"

namespace qvr {

enum class AdFill { Always, Never };  // whether loads and requests are answered with an ad
enum class AdWatch { Full, Close };   // whether the simulated player watches to the end or closes early

struct LocalAdOptions {
    AdFill fill = AdFill::Always;
    AdWatch watch = AdWatch::Full;
    float initDelay = 0.5f;    // seconds of game time until the first network reports initialised
    float loadDelay = 1.5f;    // until a load or request is answered
    float videoLength = 5.0f;  // until the reward, when watched to the end
    float closeAfter = 1.0f;   // until the simulated player closes the video, when not watching
    // Read when the network is made: answers come from a worker thread of its own that this makes, or
    // (none, where there are no threads) from inside Advance on the caller's thread.
    HandOffThreadMaker workerThread = nullptr;
};

enum class AdNetworkKind { None, First, Second };

// What a front-end needs to draw a showing video: a full-screen countdown with a close button.
struct AdVideoState {
    bool showing = false;
    float secondsLeft = 0;
    AdNetworkKind network = AdNetworkKind::None;
};

// A queue of jobs, each due at a game time, run on a thread of its own where the runtime has threads.
// Thread-safe.
class AdWorker {
public:
    // Without a thread (no maker), Advance runs the due jobs itself, on the calling thread.
    explicit AdWorker(HandOffThreadMaker makeThread = nullptr);
    ~AdWorker();  // joins the thread; jobs not yet due are dropped
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    // Queues `job` to run on the worker once Advance reaches `due`. Jobs with equal due times run in the
    // order they were scheduled. `tag` names a group that Cancel can drop (0: none).
    void Schedule(float due, Function<void()> job, uint64_t tag = 0);
    void Cancel(uint64_t tag);
    // Runs every job due at `now` on the worker, earliest first, waiting for each; jobs that a running job
    // schedules for `now` or earlier run in the same call. Call it from the host's thread, never from a job.
    void Advance(float now);
    float Now() const;  // the game time of the last Advance
    size_t PendingCount() const;
    bool OnWorkerThread() const { return thread_ && thread_->OnThread(); }

private:
    struct Job {
        float due;
        uint64_t order;
        uint64_t tag;
        Function<void()> run;
    };
    static void Run(Function<void()>& job);

    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
    bool running_ = false;  // a job is running: an Advance now comes from inside one
    float now_ = 0;
    uint64_t nextOrder_ = 0;
    std::unique_ptr<HandOffThread> thread_;
};

// What both local networks share: options, the worker, the showing video, Close and the trace.
class LocalAdNetworkBase {
public:
    LocalAdOptions options;  // read when a call is made; change it between calls, from the calling thread

    void Advance(float gameTime) { worker_.Advance(gameTime); }
    AdVideoState Video() const;
    // The player closes the showing video before its end: it closes at the next Advance, without reward.
    void Close();
    AdWorker& Worker() { return worker_; }

protected:
    LocalAdNetworkBase(AdNetworkKind kind, LocalAdOptions opts);
    ~LocalAdNetworkBase() = default;

    // Records {"kind":"ad","event":E,"network":N,<idKey>:id, ...extra}.
    void TraceAd(const char* event, const std::string& id, const char* extraKey = nullptr,
                 const std::string& extraValue = {}) const;
    // Starts a video unless one is showing (then returns false): `opening` at once, then `reward` and
    // `closed` after the video, or only `closed` once the player closes it. All three run on the worker.
    bool StartVideo(const std::string& id, Function<void()> opening, Function<void()> reward,
                    Function<void()> closed);

private:
    struct ShowingVideo {
        bool showing = false;
        uint64_t id = 0;
        float endTime = 0;
        std::string adId;
        Function<void()> closed;
    };
    // Ends video `videoId` if it is still the one showing: traces the close, then runs its close callback
    // (outside the lock).
    void EndVideo(const std::string& id, uint64_t videoId);

    AdNetworkKind kind_;
    mutable std::mutex videoMutex_;
    ShowingVideo video_;
    // video_.showing, readable without the lock: the overlay asks every frame and almost never sees a video.
    std::atomic<bool> showing_{false};
    uint64_t nextVideoId_ = 0;

protected:
    AdWorker worker_;  // last, so its thread is joined before the state its jobs use goes away
};

class LocalFirstAdNetwork;

// One ad of the first network. Pending answers keep it alive, so a dropped ad still raises its events.
class LocalRewardedAd : public RewardedAd, public std::enable_shared_from_this<LocalRewardedAd> {
public:
    LocalRewardedAd(LocalFirstAdNetwork& network, std::string adUnitId);
    void LoadAd() override;
    bool IsLoaded() const override;
    void Show() override;
    const std::string& AdUnitId() const { return adUnitId_; }

private:
    enum class State { New, Loading, Loaded, Failed, Shown };
    LocalFirstAdNetwork& network_;  // the network outlives its ads
    std::string adUnitId_;
    mutable std::mutex mutex_;
    State state_ = State::New;
};

class LocalFirstAdNetwork : public FirstAdNetwork, public LocalAdNetworkBase {
public:
    explicit LocalFirstAdNetwork(LocalAdOptions opts = {});
    void Initialize(Function<void()> completion) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

private:
    friend class LocalRewardedAd;
};

class LocalSecondAdNetwork : public SecondAdNetwork, public LocalAdNetworkBase {
public:
    explicit LocalSecondAdNetwork(LocalAdOptions opts = {});
    void Initialize(const std::string& appKey) override;
    void RequestRewardedVideo(
        const std::string& zoneId, Function<void(const std::string& zoneId)> onResponse,
        Function<void(const std::string& zoneId, const std::string& message)> onError) override;
    void Show(const std::string& zoneId, Function<void(const std::string&)> onOpened,
              Function<void(const std::string&)> onClosed, Function<void(const std::string&)> onRewarded,
              Function<void(const std::string& message)> onError) override;
    std::string AppKey() const;

private:
    mutable std::mutex mutex_;
    std::string appKey_;
    std::map<std::string, bool> zoneReady_;  // a zone holds one ad from a filled request until it is shown
};

}  // namespace qvr
