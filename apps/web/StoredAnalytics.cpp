#include "StoredAnalytics.hpp"

#include <emscripten.h>

#include "engine/core/Log.hpp"
#include "engine/core/Trace.hpp"
#include "platform/services/LocalAnalytics.hpp"

namespace qvr::web {
namespace {

// Appends a line, dropping the oldest whole lines past `maxChars`; 0 kept, 1 storage blocked or full. The
// text is cached on the page, so an event does not read the whole item back.
// clang-format off
EM_JS(int, qvr_analytics_keep, (const char* keyPtr, const char* linePtr, int maxChars), {
    try {
        var key = UTF8ToString(keyPtr);
        if (Module.qvrAnalyticsText === undefined) Module.qvrAnalyticsText = window.localStorage.getItem(key) || "";
        var text = Module.qvrAnalyticsText + UTF8ToString(linePtr) + "\n";
        if (text.length > maxChars) text = text.substring(text.indexOf("\n", text.length - maxChars) + 1);
        window.localStorage.setItem(key, text);
        Module.qvrAnalyticsText = text;
        return 0;
    } catch (e) {
        return 1;
    }
});
// clang-format on

}  // namespace

int StoredAnalytics::CustomEvent(const std::string& name, const ParameterMap* params) {
    std::string line = JsonObject()
                           .Str("kind", "event")
                           .Str("name", name)
                           .Raw("params", params ? ParameterMapJson(*params) : "{}")
                           .Close();
    if (qvr_analytics_keep(kStorageKey, line.c_str(), kMaxChars) != 0 && !warned_) {
        warned_ = true;
        Log::Warning(
            "Could not keep analytics events in localStorage (blocked or full): the export lacks them");
    }
    return next_ ? next_->CustomEvent(name, params) : 0;
}

void StoredAnalytics::SetUserBirthYear(int year) {
    if (next_) next_->SetUserBirthYear(year);
}

}  // namespace qvr::web
