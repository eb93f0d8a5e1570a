// Local analytics back-ends: they record every call into the trace and, when given a file, append
// each call to a JSON-lines file as well.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/Analytics.hpp"

namespace qvr {

class JsonObject;

// Appends one JSON object per line to a file; thread-safe; a failing file logs once.
class JsonLinesFile {
public:
    explicit JsonLinesFile(std::string path = {}) : path_(std::move(path)) {}
    void Append(const std::string& line);

private:
    std::string path_;
    std::mutex mutex_;
    bool failed_ = false;
};

class LocalFirstAnalytics : public FirstAnalytics {
public:
    explicit LocalFirstAnalytics(std::string eventsFile = {}) : file_(std::move(eventsFile)) {}
    ~LocalFirstAnalytics() override;

    // What the readiness check reports.
    DependencyStatus checkResult = DependencyStatus::Available;
    // When held, the worker thread waits for ReleaseCheck() before it completes, so a headless run can
    // make the completion land at a fixed frame while it still runs on the worker thread.
    void HoldCheck(bool hold) { hold_ = hold; }
    void ReleaseCheck();  // releases the held check and waits for its completion to finish

    void CheckDependenciesAsync(std::function<void(DependencyStatus)> completion) override;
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
    JsonLinesFile file_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool hold_ = false;
    bool released_ = false;
};

class LocalSecondAnalytics : public SecondAnalytics {
public:
    explicit LocalSecondAnalytics(std::string eventsFile = {}) : file_(std::move(eventsFile)) {}
    int CustomEvent(const std::string& name, const ParameterMap* params) override;
    void SetUserBirthYear(int year) override;

private:
    JsonLinesFile file_;
};

// JSON text of a parameter map, in insertion order, each value in its own type.
std::string ParameterMapJson(const ParameterMap& map);

}  // namespace qvr
