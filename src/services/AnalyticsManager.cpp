/*
 * Sends a game event to up to two analytics back-ends after checking that this is not a test
 * build. The single-value overloads share LogOne, which gives the first back-end the bare value
 * and wraps it in a one-entry map for the second. The map overload works the other way round: the
 * second takes the map as it is, and MapParameters converts it for the first. Services are looked
 * up at each call, so an engine must be running by the time an event passes the gate.
 */
#include "services/AnalyticsManager.hpp"

#include "engine/Engine.hpp"
#include "services/SessionGate.hpp"

namespace qvr {
namespace {
// A static façade that every part of the game logs events through, with no component of its own to reach
// the engine by: the running engine's services.
Services& Svc() { return Engine::Current().services; }
}  // namespace

bool AnalyticsManager::Gated() { return SessionGate::IsTestApp(); }

// Until the flag is set, events for the first back-end are dropped, not queued; the second still
// gets them.
bool AnalyticsManager::FirstReady() { return SessionGate::IsAnalyticsInitialized() && Svc().analytics1; }

void AnalyticsManager::LogEvent(const std::string& name) {
    if (Gated()) return;
    if (FirstReady()) Svc().analytics1->LogEvent(name);
    if (auto* b = Svc().analytics2) b->CustomEvent(name, nullptr);
}

namespace {
// Stands outside the class and cannot call its private checks, so the callers pass in their
// results.
template <class T>
void LogOne(const std::string& name, const std::string& param, const T& value, bool gated, bool firstReady) {
    if (gated) return;
    if (firstReady) Svc().analytics1->LogEvent(name, param, value);
    if (auto* b = Svc().analytics2) {
        ParameterMap map;
        map.Add(param, value);
        b->CustomEvent(name, &map);
    }
}
}  // namespace

void AnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName,
                                const std::string& parameterValue) {
    LogOne(name, parameterName, parameterValue, Gated(), !Gated() && FirstReady());
}
void AnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName,
                                double parameterValue) {
    LogOne(name, parameterName, parameterValue, Gated(), !Gated() && FirstReady());
}
void AnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName,
                                int64_t parameterValue) {
    LogOne(name, parameterName, parameterValue, Gated(), !Gated() && FirstReady());
}
void AnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName,
                                int32_t parameterValue) {
    LogOne(name, parameterName, parameterValue, Gated(), !Gated() && FirstReady());
}

void AnalyticsManager::LogEvent(const std::string& name, const ParameterMap& parametersMap) {
    if (Gated()) return;
    if (FirstReady()) Svc().analytics1->LogEvent(name, MapParameters(parametersMap));
    if (auto* b = Svc().analytics2) b->CustomEvent(name, &parametersMap);
}

// Keeps the map's order. A 32-bit integer is widened to 64 bits, so -1 stays -1. The last branch
// takes what is left for a string: std::get throws on another type, so a new value type in
// ParameterMap needs its own branch here.
std::vector<FirstAnalyticsParameter> AnalyticsManager::MapParameters(const ParameterMap& parametersMap) {
    std::vector<FirstAnalyticsParameter> out;
    out.reserve(parametersMap.Count());
    for (auto& [key, value] : parametersMap.Entries()) {
        if (auto* d = std::get_if<double>(&value))
            out.push_back({key, *d});
        else if (auto* l = std::get_if<int64_t>(&value))
            out.push_back({key, *l});
        else if (auto* i = std::get_if<int32_t>(&value))
            out.push_back({key, static_cast<int64_t>(*i)});  // sign-extended
        else
            out.push_back({key, std::get<std::string>(value)});
    }
    return out;
}

}  // namespace qvr
