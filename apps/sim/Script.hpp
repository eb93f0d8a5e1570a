// Scripted input for headless runs: one event per line, "FRAME kind [args]".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Input.hpp"

namespace qvr::sim {

struct ScriptEvent {
    enum class Kind { Tap, Space, Escape, Click } kind;
    int64_t frame;
    Vec2 position{540, 960};
    std::string widget;
};

class Script {
public:
    // Parses the text; on a bad line returns nullopt and sets `error` to a message naming the line.
    static std::optional<Script> Parse(const std::string& text, std::string& error);
    static std::optional<Script> Load(const std::string& path, std::string& error);

    void Add(ScriptEvent e);
    // The input of one frame (events for frames that were never run are ignored).
    InputFrame InputFor(int64_t frame) const;
    const std::vector<ScriptEvent>& Events() const { return events_; }

private:
    std::vector<ScriptEvent> events_;
    std::multimap<int64_t, size_t> byFrame_;
};

}  // namespace qvr::sim
