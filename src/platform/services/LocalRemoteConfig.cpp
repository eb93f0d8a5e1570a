#include "platform/services/LocalRemoteConfig.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Log.hpp"
#include "platform/Text.hpp"
#include "platform/Trace.hpp"

namespace qvr {
namespace {

// The service whose fetch this thread is running, so that a handler calling back in is not joined on.
thread_local const LocalRemoteConfig* t_fetching = nullptr;

struct FetchResult {
    std::map<std::string, int> values;
    std::vector<std::string> ignored;
    std::string error;  // empty on success
};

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

// A whole number that fits in 32 bits, or why not.
std::optional<int> WholeInt32(const nlohmann::json& v, std::string& why) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        auto i = v.get<int64_t>();
        if (i >= kMin && i <= kMax) return static_cast<int>(i);
        why = "outside the 32-bit range";
        return std::nullopt;
    }
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(kMax)) return static_cast<int>(u);
        why = "outside the 32-bit range";
        return std::nullopt;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::trunc(d) != d) {  // also NaN; the parser gives no infinities
            why = "not a whole number";
            return std::nullopt;
        }
        if (d < static_cast<double>(kMin) || d > static_cast<double>(kMax)) {
            why = "outside the 32-bit range";
            return std::nullopt;
        }
        return static_cast<int>(d);  // "300.0" is the whole number 300
    }
    why = std::string("a ") + v.type_name() + ", not a number";
    return std::nullopt;
}

FetchResult Fetch(const std::string& path) {
    FetchResult r;
    if (path.empty()) return r;  // no settings file configured: nothing to read, the defaults apply
    std::optional<std::string> text = ReadFile(path, r.error);
    if (!text) return r;
    LocalRemoteConfig::Settings settings = LocalRemoteConfig::Parse(*text);
    if (!settings.error.empty()) {
        r.error = path + " " + settings.error;
        return r;
    }
    r.values = std::move(settings.values);
    for (auto& [key, why] : settings.ignored) {
        r.ignored.push_back(key);
        Log::Warning("Remote config: \"" + key + "\" in " + path + " is " + why +
                     "; the key is ignored and its default is used");
    }
    return r;
}

void RecordInTrace(const std::string& path, const FetchResult& r) {
    Trace* trace = Trace::Active();
    if (!trace) return;
    JsonObject fields;
    fields.Str("path", path);
    if (!r.error.empty()) {
        fields.Str("error", r.error);
    } else {
        JsonObject values;
        for (auto& [key, value] : r.values) values.Int(key, value);
        std::string ignored = "[";
        for (size_t i = 0; i < r.ignored.size(); ++i) {
            if (i) ignored.push_back(',');
            AppendJsonString(ignored, r.ignored[i]);
        }
        fields.Raw("values", values.Close()).Raw("ignored", ignored + "]");
    }
    trace->Record("remote_config", fields);
}

}  // namespace

LocalRemoteConfig::Settings LocalRemoteConfig::Parse(const std::string& text) {
    Settings s;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Also a number too large for a double ("1e400"), which the parser reports as out of range.
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at ...": the tag means nothing to the reader.
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        s.error = "is not valid JSON (" + what + ")";
        return s;
    }
    if (!doc.is_object()) {
        s.error = std::string("holds a JSON ") + doc.type_name() + ", not an object of settings";
        return s;
    }
    for (auto& [key, value] : doc.items()) {
        std::string why;
        if (auto v = WholeInt32(value, why))
            s.values[key] = *v;
        else
            s.ignored.emplace_back(key, std::move(why));
    }
    return s;
}

LocalRemoteConfig::LocalRemoteConfig(std::string path) : path_(std::move(path)) {}

LocalRemoteConfig::~LocalRemoteConfig() { ReleaseFetch(); }

int LocalRemoteConfig::SubscribeFetchCompleted(std::function<void()> handler) {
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

void LocalRemoteConfig::FetchAsync() {
    if (t_fetching == this) {
        Log::Error(
            "Remote config: FetchAsync was called from a fetch-completed handler and is ignored; "
            "start the next fetch from the main thread");
        return;
    }
    ReleaseFetch();  // a fetch still held from an earlier scene completes first
    {
        std::lock_guard lock(mutex_);
        released_ = !hold_;
    }
    worker_ = std::thread([this] { RunFetch(); });
}

void LocalRemoteConfig::ReleaseFetch() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    cv_.notify_all();
    if (t_fetching == this) return;  // a handler releasing its own fetch: it is running already
    if (worker_.joinable()) worker_.join();
}

void LocalRemoteConfig::RunFetch() {
    t_fetching = this;
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
    }
    FetchResult result = Fetch(path_);
    if (!result.error.empty()) Log::Error("Remote config: " + result.error + "; the defaults are used");

    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        values_ = result.values;  // a failed fetch leaves no values: every read gives its default
        handlers.reserve(handlers_.size());
        for (auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    RecordInTrace(path_, result);
    for (auto& handler : handlers) {
        try {
            if (handler) handler();
        } catch (const std::exception& e) {
            Log::Error(std::string("Remote config: a fetch-completed handler failed: ") + e.what());
        } catch (...) {
            Log::Error("Remote config: a fetch-completed handler failed with an unknown error");
        }
    }
    t_fetching = nullptr;
}

int LocalRemoteConfig::GetInt(const std::string& key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

}  // namespace qvr
