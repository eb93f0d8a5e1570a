// The second analytics back-end as the browser build keeps it: every event goes on to the host's back-end
// and is also kept in the page's localStorage, one JSON line an event as the desktop's analytics file
// writes it, so the page can offer the events for download (index.html, "?export=analytics").
#pragma once

#include <string>

#include "platform/services/Analytics.hpp"

namespace qvr::web {

class StoredAnalytics : public SecondAnalytics {
public:
    static constexpr const char* kStorageKey = "qvr-analytics";  // outside the store's "qvr:" items
    static constexpr int kMaxChars = 512 * 1024;                 // the newest events, whole lines

    explicit StoredAnalytics(SecondAnalytics* next) : next_(next) {}
    int CustomEvent(const std::string& name, const ParameterMap* params) override;
    void SetUserBirthYear(int year) override;

private:
    SecondAnalytics* next_;
    bool warned_ = false;
};

}  // namespace qvr::web
