// The local remote configuration service: a fetch reads a JSON object file on a worker thread, keeps its
// whole-number values and then notifies every subscriber on that thread. Not in the browser build.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/RemoteConfig.hpp"

namespace qvr {

class LocalRemoteConfig : public RemoteConfigService {
public:
    // A larger file is refused rather than read: a settings file is a few lines.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    // What a settings file's text holds: its whole 32-bit values, and the keys of any other kind.
    struct Settings {
        std::map<std::string, int> values;
        std::vector<std::pair<std::string, std::string>> ignored;  // key, why it is not a whole int32
        std::string error;  // empty for a JSON object; else what is wrong, said after the file's name
    };
    // Never throws: any text is a result.
    static Settings Parse(const std::string& text);

    // `path` is the JSON file every fetch reads; empty means no remote settings (the defaults apply).
    explicit LocalRemoteConfig(std::string path);
    ~LocalRemoteConfig() override;  // releases a held fetch and waits for it
    LocalRemoteConfig(const LocalRemoteConfig&) = delete;
    LocalRemoteConfig& operator=(const LocalRemoteConfig&) = delete;

    // Handlers run on the worker thread, outside the service's lock. A handler that was already picked up
    // by a completion in progress may still run once after Unsubscribe returns.
    int SubscribeFetchCompleted(std::function<void()> handler) override;
    void Unsubscribe(int id) override;
    // Starts a fetch; a fetch still held or running completes first. Not to be called from a handler.
    void FetchAsync() override;
    // The value of the last completed fetch, or `defaultValue`. Safe while a fetch is writing.
    int GetInt(const std::string& key, int defaultValue) const override;

    // When held, fetches started from now on wait for ReleaseFetch() before they read the file, so a
    // headless run can make the completion land at a fixed frame while it still runs on the worker thread.
    void HoldFetch(bool hold);
    // Releases a held fetch and waits until its completion (handlers included) has finished.
    void ReleaseFetch();

private:
    void RunFetch();

    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, int> values_;
    std::map<int, std::function<void()>> handlers_;
    int nextId_ = 1;
    bool hold_ = false;
    bool released_ = true;
    std::thread worker_;
};

}  // namespace qvr
