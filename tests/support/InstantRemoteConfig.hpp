// Remote settings for tests that build their own engine: the fetch completes at once, on the caller's
// thread, and reads come from `values` (the default where a key is missing).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/services/RemoteConfig.hpp"

namespace qvr::test {

class InstantRemoteConfig : public RemoteConfigService {
public:
    int SubscribeFetchCompleted(Function<void()> handler) override {
        handler_ = std::move(handler);
        return 1;
    }
    void Unsubscribe(int) override { handler_ = nullptr; }
    void FetchAsync() override {
        if (handler_) handler_();
    }
    int GetInt(const std::string& key, int defaultValue) const override {
        auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    std::map<std::string, int> values;

private:
    Function<void()> handler_;
};

}  // namespace qvr::test
