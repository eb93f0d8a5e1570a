// Local analytics back-ends: they record every call into the trace and, when given a line sink (a JSON-lines
// file on the desktop), append each call to it as well.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Function.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/LineSink.hpp"

namespace qvr {

class JsonObject;

class LocalFirstAnalytics : public FirstAnalytics {
public:
    explicit LocalFirstAnalytics(std::unique_ptr<LineSink> events = nullptr) : events_(std::move(events)) {}
    ~LocalFirstAnalytics() override;

    // What the readiness check reports.
    DependencyStatus checkResult = DependencyStatus::Available;
    // When held, the worker thread waits for ReleaseCheck() before it completes, so a headless run can
    // make the completion land at a fixed frame while it still runs on the worker thread.
    void HoldCheck(bool hold) { hold_ = hold; }
    void ReleaseCheck();  // releases the held check and waits for its completion to finish

    void CheckDependenciesAsync(Function<void(DependencyStatus)> completion) override;
    void DefaultApp() override {}
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::string& param, const std::string& value) override;
    void LogEvent(const std::string& name, const std::string& param, double value) override;
    void LogEvent(const std::string& name, const std::string& param, int64_t value) override;
    void LogEvent(const std::string& name, const std::string& param, int32_t value) override;
    void LogEvent(const std::string& name, const std::vector<FirstAnalyticsParameter>& params) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

private:
    void Record(const std::string& name, const std::string& paramsJson);
    std::unique_ptr<LineSink> events_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool hold_ = false;
    bool released_ = false;
};

class LocalSecondAnalytics : public SecondAnalytics {
public:
    explicit LocalSecondAnalytics(std::unique_ptr<LineSink> events = nullptr) : events_(std::move(events)) {}
    int CustomEvent(const std::string& name, const ParameterMap* params) override;
    void SetUserBirthYear(int year) override;

private:
    std::unique_ptr<LineSink> events_;
};

// JSON text of a parameter map, in insertion order, each value in its own type.
std::string ParameterMapJson(const ParameterMap& map);

}  // namespace qvr
