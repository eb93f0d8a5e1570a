#include "platform/services/LocalAnalytics.hpp"

#include "engine/core/Trace.hpp"
#include "engine/text/Text.hpp"

namespace qvr {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it counts as
    // unavailable.
    return "UnavailableOther";
}

namespace {
// Only strings are quoted and escaped, so the number 7 and the text "7" stay distinct in the
// output.
std::string ValueJson(const std::variant<std::string, int64_t, double>& v) {
    std::string out;
    if (auto* s = std::get_if<std::string>(&v))
        AppendJsonString(out, *s);
    else if (auto* i = std::get_if<int64_t>(&v))
        out = std::to_string(*i);
    else
        out = FormatDouble(std::get<double>(v));
    return out;
}
}  // namespace

std::string ParameterMapJson(const ParameterMap& map) {
    std::string out = "{";
    bool first = true;
    // Entries a=1 and b="x" give {"a":1,"b":"x"}; an empty map gives {}.
    for (auto& [k, v] : map.Entries()) {
        if (!first) out.push_back(',');
        first = false;
        AppendJsonString(out, k);
        out.push_back(':');
        if (auto* s = std::get_if<std::string>(&v))
            AppendJsonString(out, *s);
        else if (auto* i = std::get_if<int32_t>(&v))
            out += std::to_string(*i);
        else if (auto* l = std::get_if<int64_t>(&v))
            out += std::to_string(*l);
        else
            out += FormatDouble(std::get<double>(v));
    }
    return out + "}";
}

LocalFirstAnalytics::~LocalFirstAnalytics() { LocalFirstAnalytics::ReleaseCheck(); }

void LocalFirstAnalytics::CheckDependenciesAsync(Function<void(DependencyStatus)> completion) {
    ReleaseCheck();  // a check still held from an earlier scene completes first
    {
        std::lock_guard lock(mutex_);
        // Sets the gate again after ReleaseCheck opened it. The join in there matters too:
        // assigning to a std::thread that is still joinable terminates the program.
        released_ = !hold_;
    }
    // Copied on the calling thread, so a later change to checkResult does not affect a check
    // already started.
    DependencyStatus result = checkResult;
    worker_ = std::thread([this, result, completion = std::move(completion)] {
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return released_; });
        }
        // Called after the lock's scope has ended, so a long completion does not keep mutex_ from
        // other threads.
        completion(result);
    });
}

void LocalFirstAnalytics::ReleaseCheck() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    cv_.notify_all();
    // Joined outside the lock, because the worker has to retake mutex_ to leave its wait. A
    // completion must not call this, since the worker would then join itself.
    if (worker_.joinable()) worker_.join();
}

// paramsJson is inserted as it is, so callers must pass a complete JSON object, "{}" when there
// are no parameters.
void LocalFirstAnalytics::Record(const std::string& name, const std::string& paramsJson) {
    JsonObject fields;
    fields.Int("backend", 1).Str("name", name).Raw("params", paramsJson);
    if (auto* t = Trace::Active()) t->Record("event", fields);
    if (events_)
        events_->Append(
            JsonObject().Str("kind", "event").Str("name", name).Raw("params", paramsJson).Close());
}

void LocalFirstAnalytics::LogEvent(const std::string& name) { Record(name, "{}"); }
void LocalFirstAnalytics::LogEvent(const std::string& name, const std::string& param,
                                   const std::string& value) {
    LogEvent(name, std::vector<FirstAnalyticsParameter>{{param, value}});
}
void LocalFirstAnalytics::LogEvent(const std::string& name, const std::string& param, double value) {
    LogEvent(name, std::vector<FirstAnalyticsParameter>{{param, value}});
}
void LocalFirstAnalytics::LogEvent(const std::string& name, const std::string& param, int64_t value) {
    LogEvent(name, std::vector<FirstAnalyticsParameter>{{param, value}});
}
void LocalFirstAnalytics::LogEvent(const std::string& name, const std::string& param, int32_t value) {
    // The parameter's variant holds no 32-bit alternative, so the value is widened; 7 for "n"
    // still comes out as {"n":7}.
    LogEvent(name, std::vector<FirstAnalyticsParameter>{{param, static_cast<int64_t>(value)}});
}
void LocalFirstAnalytics::LogEvent(const std::string& name,
                                   const std::vector<FirstAnalyticsParameter>& params) {
    std::string json = "{";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) json.push_back(',');
        AppendJsonString(json, params[i].name);
        json.push_back(':');
        json += ValueJson(params[i].value);
    }
    Record(name, json + "}");
}

void LocalFirstAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    JsonObject fields;
    fields.Str("name", name).Str("value", value);
    if (auto* t = Trace::Active()) t->Record("user_property", fields);
    if (events_)
        events_->Append(
            JsonObject().Str("kind", "user_property").Str("name", name).Str("value", value).Close());
}

int LocalSecondAnalytics::CustomEvent(const std::string& name, const ParameterMap* params) {
    // A null map is accepted and logged as an event with no parameters.
    std::string json = params ? ParameterMapJson(*params) : "{}";
    JsonObject fields;
    fields.Int("backend", 2).Str("name", name).Raw("params", json);
    if (auto* t = Trace::Active()) t->Record("event", fields);
    if (events_)
        events_->Append(JsonObject().Str("kind", "event").Str("name", name).Raw("params", json).Close());
    return 0;
}

void LocalSecondAnalytics::SetUserBirthYear(int year) {
    if (auto* t = Trace::Active()) t->Record("birth_year", JsonObject().Int("value", year));
    if (events_) events_->Append(JsonObject().Str("kind", "birth_year").Int("value", year).Close());
}

}  // namespace qvr
