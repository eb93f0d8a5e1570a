// What the services read of the running session: whether this is a test build (no analytics events, no
// achievement or score reports) and whether the first analytics back-end is ready. The session controller
// opens the gate at its creation; once it is destroyed both read false again, as with no session at all.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "engine/scene/Component.hpp"

namespace qvr {

class SessionGate {
public:
    static void Open(Ref<Component> session, bool testApp,
                     std::shared_ptr<const std::atomic<bool>> analyticsReady) {
        session_ = std::move(session);
        testApp_ = testApp;
        analyticsReady_ = std::move(analyticsReady);
    }
    static void Close() { Open({}, false, nullptr); }

    static bool IsTestApp() { return session_ && testApp_; }
    static bool IsAnalyticsInitialized() { return session_ && analyticsReady_ && analyticsReady_->load(); }

private:
    static inline Ref<Component> session_;
    static inline bool testApp_ = false;
    static inline std::shared_ptr<const std::atomic<bool>> analyticsReady_;
};

// Who the reward of a video watched to the end goes to: the session controller.
class AdRewardTarget {
public:
    virtual void OnAdReward() = 0;

protected:
    ~AdRewardTarget() = default;
};

}  // namespace qvr
