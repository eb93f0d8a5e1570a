// Questions tests ask of a game's in-memory trace: the lines since a mark, the lines of one kind, the
// events of one analytics back-end, the log texts, the ad calls and the achievements reported.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Trace.hpp"

namespace qvr::test {

// `Json` is what a line parses into: nlohmann::ordered_json where the order of the fields matters to the
// test, nlohmann::json where it does not. The two compare objects differently, so each fixture keeps its own.
template <class Json>
class TraceReader {
public:
    // Reads `trace` from now on (none: nothing to read); the mark goes back to its start.
    void ReadFrom(const Trace* trace) {
        trace_ = trace;
        mark_ = 0;
    }

    void MarkTrace() { mark_ = Source().Lines().size(); }
    // Every trace line after the mark (or from the start).
    std::vector<Json> TraceLines(bool sinceMark = true) const {
        std::vector<Json> out;
        auto lines = Source().Lines();
        for (size_t i = sinceMark ? mark_ : 0; i < lines.size(); ++i) out.push_back(Json::parse(lines[i]));
        return out;
    }
    std::vector<Json> OfKind(const std::string& kind, bool sinceMark = true) const {
        std::vector<Json> out;
        for (auto& l : TraceLines(sinceMark))
            if (l.value("kind", "") == kind) out.push_back(l);
        return out;
    }
    // Events of one back-end (the second gets every event of a non-test build; the first once ready).
    std::vector<Json> Events(const std::string& name, int backend = 2, bool sinceMark = true) const {
        std::vector<Json> out;
        for (auto& e : OfKind("event", sinceMark))
            if (e.value("backend", 0) == backend && e.value("name", "") == name) out.push_back(e);
        return out;
    }
    // The names of the second back-end's events, in order.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (auto& e : OfKind("event"))
            if (e.value("backend", 0) == 2) out.push_back(e.value("name", ""));
        return out;
    }
    std::vector<std::string> Logs() const {
        std::vector<std::string> out;
        for (auto& l : OfKind("log")) out.push_back(l.value("text", ""));
        return out;
    }
    int CountLogs(const std::string& text) const {
        int n = 0;
        for (auto& l : Logs()) n += l == text ? 1 : 0;
        return n;
    }
    std::vector<std::string> LogsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : Logs())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    int CountLogsStartingWith(const std::string& prefix) const {
        return static_cast<int>(LogsStartingWith(prefix).size());
    }
    // The trace's "ad" lines reduced to their event names ("load_requested", "show", ...).
    std::vector<std::string> AdCalls() const {
        std::vector<std::string> out;
        for (auto& l : OfKind("ad")) out.push_back(l.value("event", ""));
        return out;
    }
    std::vector<std::string> Achievements() const {
        std::vector<std::string> out;
        for (auto& a : OfKind("achievement")) out.push_back(a.value("id", ""));
        return out;
    }

private:
    const Trace& Source() const {
        if (!trace_) throw std::logic_error("no trace to read: the game is not running");
        return *trace_;
    }

    const Trace* trace_ = nullptr;
    size_t mark_ = 0;
};

}  // namespace qvr::test
