// The one entry point for analytics events: gated by the test build, sent to the first back-end only
// once it is ready, and always to the second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/Analytics.hpp"

namespace qvr {

class AnalyticsManager {
public:
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& parameterName,
                         const std::string& parameterValue);
    static void LogEvent(const std::string& name, const std::string& parameterName,
                         const char* parameterValue) {
        LogEvent(name, parameterName, std::string(parameterValue));
    }
    static void LogEvent(const std::string& name, const std::string& parameterName, double parameterValue);
    static void LogEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue);
    static void LogEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue);
    static void LogEvent(const std::string& name, const ParameterMap& parametersMap);

    // Exposed for tests: the first back-end's parameters for a map.
    static std::vector<FirstAnalyticsParameter> MapParameters(const ParameterMap& parametersMap);

private:
    static bool Gated();
    static bool FirstReady();
};

}  // namespace qvr
