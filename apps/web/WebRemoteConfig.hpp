// Remote settings in the browser: the page's fetch asks the URL, conditionally when a copy is kept, with a
// time limit and a cap on the body, and the last good answer is kept in localStorage for when the network
// fails; that copy is what it holds from start-up until a fetch completes. Everything runs on the page's
// one thread: the request
// starts with the fetch, its completion runs once it is both answered and released by the host, so it
// lands no earlier than on the desktop.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/core/Function.hpp"
#include "platform/services/RemoteConfig.hpp"
#include "platform/services/RemoteConfigHttp.hpp"

namespace qvr::web {

class WebRemoteConfig : public HeldRemoteConfigService {
public:
    static constexpr const char* kCopyItem = "qvr-remote-config-copy";  // outside the store's "qvr:" items
    static constexpr int kTimeoutMs = 5000;

    explicit WebRemoteConfig(std::string url);
    ~WebRemoteConfig() override;

    int SubscribeFetchCompleted(Function<void()> handler) override;
    void Unsubscribe(int id) override;
    // Starts a request at once; an answer still due for an earlier fetch is dropped.
    void FetchAsync() override;
    int GetInt(const std::string& key, int defaultValue) const override;
    void HoldFetch(bool hold) override;
    void ReleaseFetch() override;

    // The page's answer to request `generation`.
    void OnAnswer(int generation, HttpAnswer answer);

private:
    void CompleteIfDue();

    const std::string url_;
    std::map<std::string, int> values_;
    std::map<int, Function<void()>> handlers_;
    int nextId_ = 1;
    int generation_ = 0;
    bool hold_ = false;
    bool released_ = true;
    std::optional<HttpAnswer> answer_;  // of the current generation, not yet completed
};

}  // namespace qvr::web
