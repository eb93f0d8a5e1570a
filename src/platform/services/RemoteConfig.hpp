// The remote configuration service: a fetch that completes later (possibly on another thread), then
// integer reads by key with a default.
#pragma once

#include <string>

#include "engine/core/Function.hpp"

namespace qvr {

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // Returns a subscription id; the handler may run on a worker thread.
    virtual int SubscribeFetchCompleted(Function<void()> handler) = 0;
    virtual void Unsubscribe(int id) = 0;
    virtual void FetchAsync() = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
};

// A service whose completions a host lets through at a frame of its own choosing.
class HeldRemoteConfigService : public RemoteConfigService {
public:
    // While held, fetches started from now on complete only after ReleaseFetch().
    virtual void HoldFetch(bool hold) = 0;
    virtual void ReleaseFetch() = 0;
};

}  // namespace qvr
