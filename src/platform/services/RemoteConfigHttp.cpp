#include "platform/services/RemoteConfigHttp.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/Log.hpp"

namespace qvr {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

constexpr const char* kCopyFormat = "qvr-remote-config-copy 1";

}  // namespace

bool IsRemoteConfigUrl(const std::string& source) {
    return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

std::string RemoteConfigCopy::Encode() const {
    nlohmann::json j = {{"format", kCopyFormat},
                        {"url", url},
                        {"etag", etag},
                        {"lastModified", lastModified},
                        {"body", body}};
    // Replacement characters for bytes that are not UTF-8: the copy is written whatever the server sent.
    return j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<RemoteConfigCopy> RemoteConfigCopy::Decode(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto field = [&j](const char* name) -> const nlohmann::json* {
        auto it = j.find(name);
        return it != j.end() && it->is_string() ? &*it : nullptr;
    };
    const auto *format = field("format"), *url = field("url"), *etag = field("etag"),
               *lastModified = field("lastModified"), *body = field("body");
    if (!format || *format != kCopyFormat || !url || !etag || !lastModified || !body) return std::nullopt;
    // Only settings are ever kept; anything else was changed by hand and is no copy.
    if (!ParseRemoteConfig(body->get<std::string>()).error.empty()) return std::nullopt;
    return RemoteConfigCopy{url->get<std::string>(), body->get<std::string>(), etag->get<std::string>(),
                            lastModified->get<std::string>()};
}

RemoteConfigResult ResolveRemoteConfigAnswer(const std::string& url, const HttpAnswer& answer,
                                             const std::optional<RemoteConfigCopy>& cached,
                                             std::optional<RemoteConfigCopy>& newCopy) {
    newCopy.reset();
    const bool haveCopy = cached && cached->url == url;
    std::string failure;
    if (!answer.error.empty()) {
        failure = "cannot fetch " + url + " (" + answer.error + ")";
    } else if (answer.status == 200) {
        RemoteConfigResult fresh = AcceptRemoteConfig(url, answer.body);
        if (fresh.error.empty()) {
            newCopy = RemoteConfigCopy{url, answer.body, answer.etag, answer.lastModified};
            return fresh;
        }
        failure = fresh.error;
    } else if (answer.status != 304 || !haveCopy) {
        failure = url + " answered HTTP " + std::to_string(answer.status) +
                  (answer.status == 304 ? " (not modified) but no copy is cached" : "");
    }
    if (!haveCopy) {
        RemoteConfigResult none;
        none.error = failure;
        return none;
    }
    // Not modified: the copy is the current settings. After a failure it stands in, with a warning.
    if (!failure.empty()) Log::Warning("Remote config: " + failure + "; the last good copy is used");
    RemoteConfigResult copy = AcceptRemoteConfig(url, cached->body);
    copy.fromCache = true;
    return copy;
}

}  // namespace qvr
