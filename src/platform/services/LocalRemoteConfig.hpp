// The local remote configuration service: a fetch reads a JSON object from a file or from an http(s) URL
// on a worker thread, keeps its whole-number values and then notifies every subscriber on that thread.
// A URL's last good answer is kept as a copy (with its validators for a conditional request next time),
// is what the service holds from start-up until a fetch completes, and serves when the network fails. Not
// in the browser build, which fetches with the page's fetch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Function.hpp"
#include "platform/services/RemoteConfig.hpp"
#include "platform/services/RemoteConfigText.hpp"

namespace qvr {

class HttpFetcher;

struct RemoteConfigOptions {
    std::string cachePath;                    // where a URL's last good copy is kept; empty: none is kept
    std::chrono::milliseconds timeout{5000};  // for a whole HTTP request
    // ReleaseFetch waits for a request still running, so a headless run completes at a fixed frame; a game
    // that must not stall turns this off and the completion lands when the answer does (never earlier).
    bool waitForNetwork = true;
};

class LocalRemoteConfig : public HeldRemoteConfigService {
public:
    static constexpr std::size_t kMaxFileBytes = kMaxRemoteConfigBytes;

    // `source` is the JSON file or the http(s) URL every fetch reads; empty means no remote settings.
    explicit LocalRemoteConfig(std::string source, RemoteConfigOptions options = {});
    ~LocalRemoteConfig() override;  // releases a held fetch and waits for it (a request still running
                                    // without waitForNetwork is cancelled instead)
    LocalRemoteConfig(const LocalRemoteConfig&) = delete;
    LocalRemoteConfig& operator=(const LocalRemoteConfig&) = delete;

    // Handlers run on the worker thread, outside the service's lock. A handler that was already picked up
    // by a completion in progress may still run once after Unsubscribe returns.
    int SubscribeFetchCompleted(Function<void()> handler) override;
    void Unsubscribe(int id) override;
    // Starts a fetch; a fetch still held or running completes first (without waitForNetwork a request still
    // running is cancelled: it completes nothing). A URL's request starts at once, even while held; only
    // its completion waits. Not to be called from a handler.
    void FetchAsync() override;
    // The value of the last completed fetch (before one, a URL's kept copy), or `defaultValue`. Safe while
    // a fetch is writing.
    int GetInt(const std::string& key, int defaultValue) const override;

    // When held, fetches started from now on complete only after ReleaseFetch() (a file is read then), so
    // a headless run can make the completion land at a fixed frame while it still runs on the worker.
    void HoldFetch(bool hold) override;
    // Releases a held fetch and waits until its completion (handlers included) has finished; without
    // waitForNetwork it does not wait for a URL's request.
    void ReleaseFetch() override;

private:
    void RunFetch();
    void CancelRunningRequest();
    bool WaitsForFetch() const { return options_.waitForNetwork || !isUrl_; }

    const std::string source_;
    const RemoteConfigOptions options_;
    const bool isUrl_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, int> values_;
    std::map<int, Function<void()>> handlers_;
    int nextId_ = 1;
    bool hold_ = false;
    bool released_ = true;
    bool superseded_ = false;  // the running fetch completes nothing
    std::unique_ptr<HttpFetcher> fetcher_;
    std::thread worker_;
};

}  // namespace qvr
