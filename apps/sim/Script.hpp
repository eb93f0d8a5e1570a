// Scripted input for headless runs: one event per line, "FRAME kind [args]".
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "WidgetNames.hpp"
#include "engine/ui/Input.hpp"

namespace qvr::sim {

struct ScriptEvent {
    enum class Kind : uint8_t { Tap, Space, Escape, Click } kind;
    int64_t frame;
    Vec2 position{540, 960};
    std::string widget;
};

class Script {
public:
    // Parses the text; on a bad line returns nullopt and sets `error` to a message naming the line.
    static std::optional<Script> Parse(const std::string& text, std::string& error);
    // Reads the file a line at a time; a file that cannot be read is named in `error`.
    static std::optional<Script> Load(const std::string& path, std::string& error);

    void Add(const ScriptEvent& e);
    // The input of one frame (events for frames that were never run are ignored).
    InputFrame InputFor(int64_t frame) const;
    // Every event, by frame and then in the order of the script's lines.
    std::vector<ScriptEvent> Events() const;

private:
    friend class ScriptParser;
    // An event in a few bytes, so that a long script takes about as much memory as its file.
    struct Entry {
        int64_t frame;
        Vec2 position;
        uint32_t line;
        uint16_t widget;
        ScriptEvent::Kind kind;
    };
    // Sorts by frame; false (with `error`) when a frame has two clicks.
    bool Finish(std::string& error);

    std::deque<Entry> entries_;  // by frame, then line
    uint32_t lastLine_ = 0;
    WidgetNames widgets_;
};

}  // namespace qvr::sim
