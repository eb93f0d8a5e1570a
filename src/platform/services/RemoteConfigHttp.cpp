#include "platform/services/RemoteConfigHttp.hpp"

#include <cctype>
#include <utility>

#include "engine/core/Log.hpp"
#include "engine/text/JsonReader.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Decode demands this exact text, so changing it makes every copy stored earlier unreadable.
constexpr const char* kCopyFormat = "qvr-remote-config-copy 1";

}  // namespace

bool IsRemoteConfigUrl(const std::string& source) {
    return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

std::string RemoteConfigCopy::Encode() const {
    // Names in order, one a line; bytes that are not UTF-8 become replacement characters (as in every JSON
    // string written), since the copy is written whatever the server sent.
    const std::pair<const char*, const std::string*> fields[] = {{"body", &body},
                                                                 {"etag", &etag},
                                                                 {"format", nullptr},
                                                                 {"lastModified", &lastModified},
                                                                 {"url", &url}};
    std::string out = "{";
    for (auto& [name, value] : fields) {
        out += out.size() > 1 ? ",\n " : "\n ";
        AppendJsonString(out, name);
        out += ": ";
        AppendJsonString(out, value ? std::string_view(*value) : std::string_view(kCopyFormat));
    }
    return out + "\n}\n";
}

std::optional<RemoteConfigCopy> RemoteConfigCopy::Decode(const std::string& text) {
    JsonDocument doc = ReadJsonDocument(text);
    if (!doc.error.empty() || doc.kind != JsonKind::Object) return std::nullopt;
    // Returns a pointer into doc, valid only while doc lives; a missing member and one that is not
    // a string both give null.
    auto field = [&doc](const char* name) -> const std::string* {
        auto it = doc.members.find(name);
        return it != doc.members.end() && it->second.kind == JsonKind::String ? &it->second.text : nullptr;
    };
    const auto *format = field("format"), *url = field("url"), *etag = field("etag"),
               *lastModified = field("lastModified"), *body = field("body");
    // The validators may be empty strings, but their members must be present.
    if (!format || *format != kCopyFormat || !url || !etag || !lastModified || !body) return std::nullopt;
    // Only settings are ever kept; anything else was changed by hand and is no copy.
    if (!ParseRemoteConfig(*body).error.empty()) return std::nullopt;
    return RemoteConfigCopy{*url, *body, *etag, *lastModified};
}

std::map<std::string, int> KeptRemoteConfigValues(const std::optional<RemoteConfigCopy>& copy,
                                                  const std::string& url) {
    // Quietly: the fetch that follows says what it makes of the same text, once.
    if (!copy || copy->url != url) return {};
    return ParseRemoteConfig(copy->body).values;
}

RemoteConfigResult ResolveRemoteConfigAnswer(const std::string& url, const HttpAnswer& answer,
                                             const std::optional<RemoteConfigCopy>& cached,
                                             std::optional<RemoteConfigCopy>& newCopy) {
    // Cleared first, so it holds a value on return only when a new body was accepted.
    newCopy.reset();
    // A copy of another URL is ignored, as after the configured source has changed.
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
        // A 200 whose body is refused counts as a failure, so it cannot replace a good copy.
        failure = fresh.error;
    } else if (answer.status != 304 || !haveCopy) {
        // A 304 with a matching copy skips this branch and leaves failure empty, which is how the
        // code below tells it from an error.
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
    // Parsed again because the copy keeps the raw body, not the values.
    RemoteConfigResult copy = AcceptRemoteConfig(url, cached->body);
    copy.fromCache = true;
    return copy;
}

}  // namespace qvr
