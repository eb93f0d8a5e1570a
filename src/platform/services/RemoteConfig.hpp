// The remote configuration service: a fetch that completes later (possibly on another thread), then
// integer reads by key with a default.
#pragma once

#include <functional>
#include <string>

namespace qvr {

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // Returns a subscription id; the handler may run on a worker thread.
    virtual int SubscribeFetchCompleted(std::function<void()> handler) = 0;
    virtual void Unsubscribe(int id) = 0;
    virtual void FetchAsync() = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
};

}  // namespace qvr
