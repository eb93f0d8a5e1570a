#include "platform/services/LocalRemoteConfig.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/text/Text.hpp"
#include "platform/services/HttpFetcher.hpp"
#include "platform/services/RemoteConfigHttp.hpp"

namespace qvr {
namespace {

// The service whose fetch this thread is running, so that a handler calling back in is not joined on.
thread_local const LocalRemoteConfig* t_fetching = nullptr;

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Reads at most kMaxFileBytes; sets `error` (and returns nothing) when that is not possible.
std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + " (" + ErrnoText(errno) + ")";
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    bool tooLarge = false;
    while (true) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.append(buffer, n);
        if (text.size() > LocalRemoteConfig::kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        if (n < sizeof buffer) break;
    }
    bool failed = std::ferror(f) != 0;
    int readError = errno;
    std::fclose(f);
    if (tooLarge) {
        error = path + " is larger than 1 MiB, too large for a settings file";
        return std::nullopt;
    }
    if (failed) {
        error = "cannot read " + path + " (" + ErrnoText(readError) + ")";
        return std::nullopt;
    }
    return text;
}

RemoteConfigResult FetchFile(const std::string& path) {
    RemoteConfigResult r;
    if (path.empty()) return r;  // no settings file configured: nothing to read, the defaults apply
    std::optional<std::string> text = ReadFile(path, r.error);
    if (!text) return r;
    return AcceptRemoteConfig(path, *text);
}

// The copy's envelope escapes the body, so it may be somewhat larger than the body's own cap.
constexpr size_t kMaxCopyBytes = 8 * kMaxRemoteConfigBytes;

std::optional<RemoteConfigCopy> LoadCopy(const std::string& path) {
    std::string text;
    if (path.empty() || !ReadFileText(path, text, kMaxCopyBytes) || text.size() > kMaxCopyBytes)
        return std::nullopt;
    return RemoteConfigCopy::Decode(text);
}

// Written whole or not at all: a temporary file of this process, then a rename over the old copy.
void StoreCopy(const std::string& path, const RemoteConfigCopy& copy) {
    if (path.empty()) return;
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    std::string text = copy.Encode();
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        int error = errno;
        std::remove(tmp.c_str());
        Log::Warning("Remote config: cannot keep the last good copy of " + copy.url + " in " + path + " (" +
                     ErrnoText(error) + "); the network is needed for it next time");
    }
}

bool SameCopy(const std::optional<RemoteConfigCopy>& a, const RemoteConfigCopy& b) {
    return a && a->url == b.url && a->body == b.body && a->etag == b.etag &&
           a->lastModified == b.lastModified;
}

}  // namespace

LocalRemoteConfig::LocalRemoteConfig(std::string source, RemoteConfigOptions options)
    : source_(std::move(source)), options_(std::move(options)), isUrl_(IsRemoteConfigUrl(source_)) {
    if (isUrl_) values_ = KeptRemoteConfigValues(LoadCopy(options_.cachePath), source_);
}

LocalRemoteConfig::~LocalRemoteConfig() {
    if (!WaitsForFetch()) CancelRunningRequest();
    ReleaseFetch();
    if (worker_.joinable()) worker_.join();
}

int LocalRemoteConfig::SubscribeFetchCompleted(Function<void()> handler) {
    std::lock_guard lock(mutex_);
    int id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void LocalRemoteConfig::Unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    handlers_.erase(id);
}

void LocalRemoteConfig::HoldFetch(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

void LocalRemoteConfig::CancelRunningRequest() {
    {
        std::lock_guard lock(mutex_);
        superseded_ = true;
    }
    if (fetcher_) fetcher_->Cancel();
}

void LocalRemoteConfig::FetchAsync() {
    if (t_fetching == this) {
        Log::Error(
            "Remote config: FetchAsync was called from a fetch-completed handler and is ignored; "
            "start the next fetch from the main thread");
        return;
    }
    // A fetch still held from an earlier scene completes first; a request the game does not wait for
    // gives way, since its answer is no longer wanted.
    if (!WaitsForFetch()) CancelRunningRequest();
    ReleaseFetch();
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard lock(mutex_);
        released_ = !hold_;
        superseded_ = false;
    }
    fetcher_ = isUrl_ ? std::make_unique<HttpFetcher>() : nullptr;
    worker_ = std::thread([this] { RunFetch(); });
}

void LocalRemoteConfig::ReleaseFetch() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    cv_.notify_all();
    if (t_fetching == this) return;  // a handler releasing its own fetch: it is running already
    if (WaitsForFetch() && worker_.joinable()) worker_.join();
}

void LocalRemoteConfig::RunFetch() {
    t_fetching = this;
    // A URL's request runs before the release; it writes no log line or trace record, so what the game
    // sees still happens at the release.
    std::optional<RemoteConfigCopy> cached;
    HttpAnswer answer;
    if (isUrl_) {
        cached = LoadCopy(options_.cachePath);
        HttpRequest request;
        request.url = source_;
        request.timeout = options_.timeout;
        if (cached && cached->url == source_) {
            request.ifNoneMatch = cached->etag;
            request.ifModifiedSince = cached->lastModified;
        }
        answer = fetcher_->Get(request);
    }
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
        if (superseded_) {
            t_fetching = nullptr;
            return;
        }
    }
    RemoteConfigResult result;
    if (isUrl_) {
        std::optional<RemoteConfigCopy> newCopy;
        result = ResolveRemoteConfigAnswer(source_, answer, cached, newCopy);
        if (newCopy && !SameCopy(cached, *newCopy)) StoreCopy(options_.cachePath, *newCopy);
    } else {
        result = FetchFile(source_);
    }

    std::vector<Function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        values_ = result.values;  // a failed fetch leaves no values: every read gives its default
        handlers.reserve(handlers_.size());
        for (auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    ReportRemoteConfig(source_, result);
    RunFetchCompletedHandlers(handlers);
    t_fetching = nullptr;
}

int LocalRemoteConfig::GetInt(const std::string& key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

}  // namespace qvr
