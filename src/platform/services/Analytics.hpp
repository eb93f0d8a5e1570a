// The two analytics back-ends the game reports to, as interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Function.hpp"

namespace qvr {

// A parameter value as the game puts it in a map: text, 32-bit or 64-bit integer, or double.
using AnalyticsValue = std::variant<std::string, int32_t, int64_t, double>;

// A map from parameter name to value that keeps insertion order.
class ParameterMap {
public:
    void Add(std::string key, AnalyticsValue value) {
        entries_.emplace_back(std::move(key), std::move(value));
    }
    const std::vector<std::pair<std::string, AnalyticsValue>>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }

private:
    std::vector<std::pair<std::string, AnalyticsValue>> entries_;
};

// The first back-end's typed parameter: text, 64-bit integer or double.
struct FirstAnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t, double> value;
};

// Readiness status; 0 means every dependency is available.
enum class DependencyStatus { Available = 0, UnavailableMissing = 1, UnavailableOther = 2 };
const char* DependencyStatusName(DependencyStatus s);

class FirstAnalytics {
public:
    virtual ~FirstAnalytics() = default;
    // The completion runs on a worker thread of the back-end.
    virtual void CheckDependenciesAsync(Function<void(DependencyStatus)> completion) = 0;
    virtual void DefaultApp() = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::string& param, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& param, double value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& param, int64_t value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& param, int32_t value) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<FirstAnalyticsParameter>& params) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

class SecondAnalytics {
public:
    virtual ~SecondAnalytics() = default;
    // Returns the back-end's result code (0 on success).
    virtual int CustomEvent(const std::string& name, const ParameterMap* params) = 0;
    virtual void SetUserBirthYear(int year) = 0;
};

}  // namespace qvr
