/*
 * Turns the text of a settings object into whole 32-bit values and reports what came of it.
 * ParseRemoteConfig sorts the members of the JSON object into values and ignored keys;
 * AcceptRemoteConfig calls it, logs the ignored keys and puts the source's name before an error;
 * ReportRemoteConfig writes the finished result to the log and the trace. A bad member costs only
 * its own key, while a text that is no JSON object gives an error and no values.
 */
#include "platform/services/RemoteConfigText.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/core/Log.hpp"
#include "engine/core/Trace.hpp"
#include "engine/text/JsonReader.hpp"
#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {

// A whole number that fits in 32 bits, or why not.
std::optional<int> WholeInt32(const JsonScalar& v, std::string& why) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (v.kind != JsonKind::Number) {
        // The reasons are worded to follow "is " in AcceptRemoteConfig's warning, as in "is not a
        // whole number".
        why = std::string("a ") + JsonKindName(v.kind) + ", not a number";
        return std::nullopt;
    }
    const std::string& text = v.text;
    // Plain digits are read as an integer, without a detour through a double: 2147483647 is
    // accepted, and 2147483648 parses into 64 bits but fails the range test.
    if (text.find_first_of(".eE") == std::string::npos) {
        int64_t i = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
        if (ec == std::errc() && end == text.data() + text.size() && i >= kMin && i <= kMax)
            return static_cast<int>(i);
        why = "outside the 32-bit range";  // also past 64 bits: the reader has checked the digits
        return std::nullopt;
    }
    // With a point or an exponent the text goes through a double: "1.5e3" gives 1500, while "1.5"
    // truncates to 1 and is refused.
    const double d = ReadDouble(text).value;
    if (std::trunc(d) != d) {
        why = "not a whole number";
        return std::nullopt;
    }
    // Tested before the cast, because converting a double outside the range of int is undefined
    // behaviour.
    if (d < static_cast<double>(kMin) || d > static_cast<double>(kMax)) {
        why = "outside the 32-bit range";
        return std::nullopt;
    }
    return static_cast<int>(d);  // "300.0" is the whole number 300
}

}  // namespace

RemoteConfigSettings ParseRemoteConfig(const std::string& text) {
    RemoteConfigSettings s;
    JsonDocument doc = ReadJsonDocument(text);
    if (!doc.error.empty()) {
        // Also a number too large for a double ("1e400").
        s.error = "is not valid JSON (" + doc.error + ")";
        return s;
    }
    if (doc.kind != JsonKind::Object) {
        s.error = std::string("holds a JSON ") + JsonKindName(doc.kind) + ", not an object of settings";
        return s;
    }
    for (auto& [key, value] : doc.members) {
        std::string why;
        if (auto v = WholeInt32(value, why))
            s.values[key] = *v;
        else
            s.ignored.emplace_back(key, std::move(why));
    }
    return s;
}

RemoteConfigResult AcceptRemoteConfig(const std::string& source, const std::string& text) {
    RemoteConfigResult r;
    RemoteConfigSettings settings = ParseRemoteConfig(text);
    if (!settings.error.empty()) {
        r.error = source + " " + settings.error;
        return r;
    }
    r.values = std::move(settings.values);
    for (auto& [key, why] : settings.ignored) {
        r.ignored.push_back(key);
        Log::Warning("Remote config: \"" + key + "\" in " + source + " is " + why +
                     "; the key is ignored and its default is used");
    }
    return r;
}

void ReportRemoteConfig(const std::string& source, const RemoteConfigResult& r) {
    if (!r.error.empty()) Log::Error("Remote config: " + r.error + "; the defaults are used");
    Trace* trace = Trace::Active();
    // The error above is logged with or without a trace; what follows only feeds an active one.
    if (!trace) return;
    JsonObject fields;
    fields.Str("path", source);
    if (!r.error.empty()) {
        fields.Str("error", r.error);
    } else {
        JsonObject values;
        for (auto& [key, value] : r.values) values.Int(key, value);
        // A JSON array built by hand, with a comma before each key but the first; no ignored keys
        // gives "[]".
        std::string ignored = "[";
        for (size_t i = 0; i < r.ignored.size(); ++i) {
            if (i) ignored.push_back(',');
            AppendJsonString(ignored, r.ignored[i]);
        }
        fields.Raw("values", values.Close()).Raw("ignored", ignored + "]");
        if (r.fromCache) fields.Bool("cached", true);
    }
    trace->Record("remote_config", fields);
}

void RunFetchCompletedHandlers(const std::vector<Function<void()>>& handlers) {
    for (auto& handler : handlers)
        if (handler) Log::Contained("Remote config: a fetch-completed handler", handler);
}

}  // namespace qvr
