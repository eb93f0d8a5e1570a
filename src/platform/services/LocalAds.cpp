/*
 * Simulates two rewarded-video networks on top of a queue of timed jobs. Calls update state at
 * once, while their answers wait in AdWorker until Advance reaches the due time and runs them one
 * by one. The queue is unlocked while a job runs, and user callbacks are called with no ad, zone
 * or video lock held, so a callback may load, show or close again. The base class holds the single
 * showing video, whose id ties reward and close jobs to it, so a job left over from an ended video
 * does nothing.
 */
#include "platform/services/LocalAds.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "engine/core/Trace.hpp"

namespace qvr {

// ---- Worker -----------------------------------------------------------------------------------------

AdWorker::AdWorker(HandOffThreadMaker makeThread) {
    jobs_.reserve(16);
    if (makeThread) thread_ = makeThread();
}

// thread_ is declared last and so is destroyed first, while the queue and its mutex still exist.
AdWorker::~AdWorker() = default;

void AdWorker::Schedule(float due, Function<void()> job, uint64_t tag) {
    std::lock_guard lock(mutex_);
    jobs_.push_back({due, nextOrder_++, tag, std::move(job)});
}

void AdWorker::Cancel(uint64_t tag) {
    // Tag 0 marks jobs without a group; cancelling it would drop unrelated answers.
    if (tag == 0) return;
    std::lock_guard lock(mutex_);
    // This reaches only jobs still queued. One that Advance has already taken out runs to its end.
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [tag](const Job& j) { return j.tag == tag; }),
                jobs_.end());
}

void AdWorker::Advance(float now) {
    std::unique_lock lock(mutex_);
    if (running_) {
        // The worker would wait for itself.
        lock.unlock();
        Log::Error("AdWorker::Advance was called from one of its own jobs; call it from the host's frame");
        return;
    }
    // Set before any job runs, so a job that calls Now() sees this frame's time and what it
    // schedules for Now() is due in this same call.
    now_ = now;
    // The search starts afresh after each job, since jobs may have been added or cancelled while
    // the lock was open. At time 1.0, jobs due at 1.0 (order 3), 0.5 (order 4) and 1.0 (order 2)
    // run as orders 4, 2, 3. A job that keeps scheduling another for Now() would keep this loop
    // from ending.
    for (;;) {
        auto next = jobs_.end();
        for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
            if (it->due > now_) continue;
            if (next == jobs_.end() || it->due < next->due ||
                (it->due == next->due && it->order < next->order))
                next = it;
        }
        if (next == jobs_.end()) return;
        // The job leaves the queue before the lock opens, because a Schedule from inside it may
        // reallocate jobs_ and leave `next` dangling.
        Function<void()> job = std::move(next->run);
        jobs_.erase(next);
        running_ = true;
        lock.unlock();
        if (thread_)
            thread_->Run([&job] { Run(job); });
        else
            Run(job);
        lock.lock();
        running_ = false;
    }
}

float AdWorker::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

size_t AdWorker::PendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void AdWorker::Run(Function<void()>& job) {
    Log::Contained("An ad network callback", job);
    job = nullptr;  // what the job holds goes on the thread that ran it, before the caller carries on
}

// ---- Shared network behaviour -----------------------------------------------------------------------

LocalAdNetworkBase::LocalAdNetworkBase(AdNetworkKind kind, LocalAdOptions opts)
    : options(opts), kind_(kind), worker_(opts.workerThread) {}

void LocalAdNetworkBase::TraceAd(const char* event, const std::string& id, const char* extraKey,
                                 const std::string& extraValue) const {
    Trace* t = Trace::Active();
    if (!t) return;
    bool first = kind_ == AdNetworkKind::First;
    JsonObject fields;
    fields.Str("event", event).Str("network", first ? "first" : "second").Str(first ? "unit" : "zone", id);
    if (extraKey) fields.Str(extraKey, extraValue);
    t->Record("ad", fields);
}

AdVideoState LocalAdNetworkBase::Video() const {
    if (!showing_.load(std::memory_order_acquire)) return {};
    // Now() takes the queue's lock, so it is read first and the two locks are not held together.
    float now = worker_.Now();
    std::lock_guard lock(videoMutex_);
    AdVideoState state;
    // Asked again under the lock, as the video may have ended since the quick check.
    if (!video_.showing) return state;
    state.showing = true;
    // A video of 5 seconds started at 10 shows 3 at time 12. The count runs towards the full
    // length even when the simulated player will close early.
    state.secondsLeft = std::max(0.0f, video_.endTime - now);
    state.network = kind_;
    return state;
}

bool LocalAdNetworkBase::StartVideo(const std::string& id, Function<void()> opening, Function<void()> reward,
                                    Function<void()> closed) {
    float now = worker_.Now();
    uint64_t videoId = 0;
    {
        std::lock_guard lock(videoMutex_);
        if (video_.showing) return false;
        // Ids start at 1, so a video's id used as a tag is never the 0 that means no group.
        videoId = ++nextVideoId_;
        video_.showing = true;
        showing_.store(true, std::memory_order_release);
        video_.id = videoId;
        video_.endTime = now + options.videoLength;
        video_.adId = id;
        // Kept with the video instead of in a job, so whichever path ends the video, watched or
        // closed early, finds the callback and takes it once.
        video_.closed = std::move(closed);
    }
    // Untagged, so Close does not cancel it. A Close made after this call queues its job later,
    // with a due time no earlier, so opening still comes before closed.
    worker_.Schedule(now, [this, id, opening = std::move(opening)] {
        TraceAd("opening", id);
        if (opening) opening();
    });
    if (options.watch == AdWatch::Full) {
        // Reward and close share one job, so no other job can run between them. The tag lets Close
        // drop both together.
        worker_.Schedule(
            now + options.videoLength,
            [this, id, videoId, reward = std::move(reward)] {
                {
                    std::lock_guard lock(videoMutex_);
                    if (!video_.showing || video_.id != videoId) return;  // closed early meanwhile
                }
                TraceAd("reward", id, "type", "coins");
                if (reward) reward();
                EndVideo(id, videoId);
            },
            videoId);
    } else {
        worker_.Schedule(
            now + options.closeAfter, [this, id, videoId] { EndVideo(id, videoId); }, videoId);
    }
    return true;
}

void LocalAdNetworkBase::EndVideo(const std::string& id, uint64_t videoId) {
    Function<void()> onClosed;
    {
        std::lock_guard lock(videoMutex_);
        // Several jobs may try to end one video, for example after Close was called twice or from
        // the reward callback. The first one wins and the rest stop here.
        if (!video_.showing || video_.id != videoId) return;
        video_.showing = false;
        showing_.store(false, std::memory_order_release);
        // The callback is taken out under the lock and called after it. By then showing is false,
        // so the callback can start the next video at once.
        onClosed = std::move(video_.closed);
        video_.closed = nullptr;
    }
    TraceAd("closed", id);
    if (onClosed) onClosed();
}

void LocalAdNetworkBase::Close() {
    uint64_t videoId = 0;
    std::string id;
    {
        std::lock_guard lock(videoMutex_);
        if (!video_.showing) return;
        videoId = video_.id;
        id = video_.adId;
    }
    worker_.Cancel(videoId);  // no reward any more
    // Ending goes through the queue, so the closed callback arrives like the others. Until that
    // job runs the video still counts as showing, and StartVideo refuses another.
    worker_.Schedule(worker_.Now(), [this, id, videoId] { EndVideo(id, videoId); });
}

// ---- First network ----------------------------------------------------------------------------------

LocalFirstAdNetwork::LocalFirstAdNetwork(LocalAdOptions opts)
    : LocalAdNetworkBase(AdNetworkKind::First, opts) {}

void LocalFirstAdNetwork::Initialize(Function<void()> completion) {
    TraceAd("initialize", "");
    worker_.Schedule(worker_.Now() + options.initDelay, [this, completion = std::move(completion)] {
        TraceAd("initialized", "");
        if (completion) completion();
    });
}

std::shared_ptr<RewardedAd> LocalFirstAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    // The ad must be owned by a shared_ptr, because LoadAd and Show call shared_from_this.
    return std::make_shared<LocalRewardedAd>(*this, adUnitId);
}

LocalRewardedAd::LocalRewardedAd(LocalFirstAdNetwork& network, std::string adUnitId)
    : network_(network), adUnitId_(std::move(adUnitId)) {}

void LocalRewardedAd::LoadAd() {
    network_.TraceAd("load_requested", adUnitId_);
    AdWorker& worker = network_.worker_;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Loading) return;  // the pending answer serves this request too
        if (state_ == State::Shown) {
            // Even a refusal is queued: calling the callback here would run it on the caller's
            // thread with mutex_ held.
            worker.Schedule(worker.Now(), [self = shared_from_this()] {
                self->network_.TraceAd("failed", self->adUnitId_, "message",
                                       "shown ads cannot be loaded again");
                if (self->OnAdFailedToLoad)
                    self->OnAdFailedToLoad(
                        "This ad was already shown; create a new rewarded ad and load that");
            });
            return;
        }
        // Reached from New, Failed and Loaded alike. Loading a ready ad again makes IsLoaded false
        // until the new answer.
        state_ = State::Loading;
    }
    // Read at the request, so changing the option later does not alter an answer already on its
    // way.
    bool fill = network_.options.fill == AdFill::Always;
    worker.Schedule(worker.Now() + network_.options.loadDelay, [self = shared_from_this(), fill] {
        {
            std::lock_guard lock(self->mutex_);
            // The state changes before the event is raised, so OnAdLoaded may call Show directly.
            self->state_ = fill ? State::Loaded : State::Failed;
        }
        if (fill) {
            self->network_.TraceAd("loaded", self->adUnitId_);
            if (self->OnAdLoaded) self->OnAdLoaded();
        } else {
            const std::string message = "No fill: no ad is available for this ad unit";
            self->network_.TraceAd("failed", self->adUnitId_, "message", message);
            if (self->OnAdFailedToLoad) self->OnAdFailedToLoad(message);
        }
    });
}

bool LocalRewardedAd::IsLoaded() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Loaded;
}

void LocalRewardedAd::Show() {
    network_.TraceAd("show", adUnitId_);
    AdWorker& worker = network_.worker_;
    // Only queues the event, so it can be called with mutex_ held. The queue's lock is then taken
    // inside mutex_; the reverse order does not occur, as jobs run with the queue unlocked.
    auto failToShow = [&](std::string message) {
        worker.Schedule(worker.Now(), [self = shared_from_this(), message = std::move(message)] {
            self->network_.TraceAd("show_failed", self->adUnitId_, "message", message);
            if (self->OnAdFailedToShow) self->OnAdFailedToShow(message);
        });
    };
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Loaded) {
            failToShow("The ad is not loaded; wait for its loaded event before showing it");
            return;
        }
        // Marked before StartVideo, which runs outside this lock, so a second Show meanwhile finds
        // the ad used and fails.
        state_ = State::Shown;  // an ad plays once
    }
    // The ad's own events; the pending jobs keep it alive.
    auto self = shared_from_this();
    bool started = network_.StartVideo(
        adUnitId_,
        [self] {
            if (self->OnAdOpening) self->OnAdOpening();
        },
        [self] {
            if (self->OnUserEarnedReward) self->OnUserEarnedReward("coins", 1.0);
        },
        [self] {
            if (self->OnAdClosed) self->OnAdClosed();
        });
    if (!started) {
        {
            std::lock_guard lock(mutex_);
            state_ = State::Loaded;  // still unused
        }
        failToShow("Another ad is showing; wait for it to close");
    }
}

// ---- Second network ---------------------------------------------------------------------------------

LocalSecondAdNetwork::LocalSecondAdNetwork(LocalAdOptions opts)
    : LocalAdNetworkBase(AdNetworkKind::Second, opts) {}

void LocalSecondAdNetwork::Initialize(const std::string& appKey) {
    TraceAd("initialize", "", "app_key", appKey);
    std::lock_guard lock(mutex_);
    // Takes effect at once, with no answer to wait for. An empty key leaves the network
    // uninitialised.
    appKey_ = appKey;
}

std::string LocalSecondAdNetwork::AppKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

void LocalSecondAdNetwork::RequestRewardedVideo(
    const std::string& zoneId, Function<void(const std::string& zoneId)> onResponse,
    Function<void(const std::string& zoneId, const std::string& message)> onError) {
    TraceAd("load_requested", zoneId);
    // Judged at the request: calling Initialize afterwards does not rescue a request already
    // queued.
    bool initialized = !AppKey().empty();
    bool fill = options.fill == AdFill::Always;
    // Without a key the error skips the load delay and is due immediately, at the next Advance
    // when called between frames.
    float due = worker_.Now() + (initialized ? options.loadDelay : 0.0f);
    worker_.Schedule(due, [this, zoneId, initialized, fill, onResponse = std::move(onResponse),
                           onError = std::move(onError)] {
        if (initialized && fill) {
            {
                std::lock_guard lock(mutex_);
                // Set before onResponse, so the callback may show the zone directly. Each request
                // gets its own answer, but two fills in a row still leave one ad to show. A failed
                // request does not take away an ad that is already ready.
                zoneReady_[zoneId] = true;
            }
            TraceAd("loaded", zoneId);
            if (onResponse) onResponse(zoneId);
            return;
        }
        std::string message = initialized
                                  ? "No ad is available for this zone"
                                  : "The network is not initialised; call Initialize with the app key first";
        TraceAd("failed", zoneId, "message", message);
        if (onError) onError(zoneId, message);
    });
}

void LocalSecondAdNetwork::Show(const std::string& zoneId, Function<void(const std::string&)> onOpened,
                                Function<void(const std::string&)> onClosed,
                                Function<void(const std::string&)> onRewarded,
                                Function<void(const std::string& message)> onError) {
    TraceAd("show", zoneId);
    auto failToShow = [&](std::string message) {
        worker_.Schedule(worker_.Now(), [this, zoneId, message = std::move(message), onError] {
            TraceAd("show_failed", zoneId, "message", message);
            if (onError) onError(message);
        });
    };
    {
        std::lock_guard lock(mutex_);
        auto it = zoneReady_.find(zoneId);
        if (it == zoneReady_.end() || !it->second) {
            failToShow("No ad is ready for zone " + zoneId + "; request a rewarded video for it first");
            return;
        }
        // Used up before StartVideo for the same reason as in LocalRewardedAd::Show: a second Show
        // for this zone must not find the ad ready.
        it->second = false;  // an ad plays once
    }
    bool started = StartVideo(
        zoneId,
        [zoneId, onOpened] {
            if (onOpened) onOpened(zoneId);
        },
        [zoneId, onRewarded] {
            if (onRewarded) onRewarded(zoneId);
        },
        [zoneId, onClosed] {
            if (onClosed) onClosed(zoneId);
        });
    if (!started) {
        {
            std::lock_guard lock(mutex_);
            // If zone B is shown while zone A plays, B becomes ready again here and its error
            // follows through the queue, so B can be shown once A has closed.
            zoneReady_[zoneId] = true;  // still unused
        }
        failToShow("Another ad is showing; wait for it to close");
    }
}

}  // namespace qvr
