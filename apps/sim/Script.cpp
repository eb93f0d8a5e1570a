/*
 * Turns script text into input events sorted by frame, and answers which input a given frame gets.
 * Parse and Load both drive ScriptParser, which appends one entry per line that holds an event, in
 * file order; its Finish then has Script::Finish sort them and refuse a second click in a frame.
 * Add and InputFor find their place by binary search, so they depend on that order. Widget names
 * sit in one table, and an entry holds only a small number into it.
 */
#include "Script.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "LineFile.hpp"
#include "engine/text/Text.hpp"

namespace qvr::sim {

// Takes a script one line at a time, from a text or a file alike.
class ScriptParser : public LineParser {
public:
    static constexpr const char* kWhat = "script";
    ScriptParser() : LineParser(kWhat) {}
    bool Line(const std::string& line);
    std::optional<Script> Finish();

private:
    Script script_;
};

bool ScriptParser::Line(const std::string& line) {
    // Entries keep their line number in 32 bits, so counting stops here rather than wrap and upset
    // the order within a frame.
    if (lineNo_ == std::numeric_limits<uint32_t>::max()) return Fail("a script has fewer lines than this");
    ++lineNo_;
    const std::vector<std::string> w = SplitWords(std::string_view(line).substr(0, line.find('#')));
    if (w.empty()) return true;
    // strtoll clamps a number too large for 64 bits and tells of it only through errno, which
    // therefore has to be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long frame = std::strtoll(w[0].c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || frame < 1) return Fail("a line starts with a frame number (1 or more)");
    const auto line32 = static_cast<uint32_t>(lineNo_);
    // Starts as a tap at (540, 960), so a bare "tap" needs nothing more; the other kinds overwrite
    // the kind.
    Script::Entry e{frame, {540, 960}, line32, 0, ScriptEvent::Kind::Tap};
    const std::string& kind = w.size() > 1 ? w[1] : std::string();
    if (kind == "tap") {
        if (w.size() == 4) {
            char* e1 = nullptr;
            char* e2 = nullptr;
            float x = std::strtof(w[2].c_str(), &e1), y = std::strtof(w[3].c_str(), &e2);
            // An overflowing number comes back from strtof as infinity, and the words "inf" and
            // "nan" parse too, hence the finite checks.
            if (*e1 != '\0' || *e2 != '\0' || !std::isfinite(x) || !std::isfinite(y))
                return Fail("tap takes two canvas coordinates");
            e.position = {x, y};
        } else if (w.size() != 2) {
            return Fail("tap takes no argument or two canvas coordinates");
        }
    } else if (kind == "space" || kind == "escape") {
        if (w.size() != 2) return Fail(kind + " takes no argument");
        e.kind = kind == "space" ? ScriptEvent::Kind::Space : ScriptEvent::Kind::Escape;
    } else if (kind == "click") {
        if (w.size() != 3) return Fail("click takes one widget name");
        e.kind = ScriptEvent::Kind::Click;
        std::string why;
        e.widget = script_.widgets_.Add(w[2], why);
        if (e.widget == 0) return Fail(why);
    } else {
        return Fail("unknown event '" + kind + "' (tap, space, escape or click)");
    }
    script_.entries_.push_back(e);
    script_.lastLine_ = line32;
    return true;
}

std::optional<Script> ScriptParser::Finish() {
    if (!script_.Finish(error)) return std::nullopt;
    return std::move(script_);
}

bool Script::Finish(std::string& error) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // std::sort may reorder equal elements, so the line number settles ties and keeps a
        // frame's events in script order.
        return a.frame != b.frame ? a.frame < b.frame : a.line < b.line;
    });
    // A frame's second click is refused at its own line, the earliest such line of the script.
    uint32_t bad = 0;
    bool clicked = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (i == 0 || e.frame != entries_[i - 1].frame) clicked = false;
        if (e.kind != ScriptEvent::Kind::Click) continue;
        if (clicked && (bad == 0 || e.line < bad)) bad = e.line;
        clicked = true;
    }
    if (bad == 0) return true;
    error = "script line " + std::to_string(bad) + ": only one click per frame";
    return false;
}

std::optional<Script> Script::Parse(const std::string& text, std::string& error) {
    return ParseText<ScriptParser>(text, error);
}

std::optional<Script> Script::Load(const std::string& path, std::string& error) {
    return ParseFile<ScriptParser>(path, error);
}

void Script::Add(const ScriptEvent& e) {
    Entry entry{e.frame, e.position, ++lastLine_, 0, e.kind};
    if (e.kind == ScriptEvent::Kind::Click) {
        std::string why;
        entry.widget = widgets_.Add(e.widget, why);
    }
    // Inserting after the last entry of the same frame keeps the list sorted without another pass,
    // and added events stay in the order of their calls.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), e.frame,
                               [](int64_t frame, const Entry& x) { return frame < x.frame; });
    entries_.insert(at, entry);
}

InputFrame Script::InputFor(int64_t frame) const {
    InputFrame in;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), frame,
                               [](const Entry& x, int64_t f) { return x.frame < f; });
    // One frame's events merge into one input: a tap and a space both count, while a second tap
    // replaces the first one's position.
    for (; it != entries_.end() && it->frame == frame; ++it) {
        switch (it->kind) {
            case ScriptEvent::Kind::Tap:
                in.pointerDown = true;
                in.pointer = it->position;
                break;
            case ScriptEvent::Kind::Space: in.space = true; break;
            case ScriptEvent::Kind::Escape: in.escape = true; break;
            case ScriptEvent::Kind::Click: in.clickWidget = widgets_.Get(it->widget); break;
        }
    }
    return in;
}

std::vector<ScriptEvent> Script::Events() const {
    std::vector<ScriptEvent> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) {
        const std::string* widget = widgets_.Get(e.widget);
        out.push_back({e.kind, e.frame, e.position, widget ? *widget : std::string()});
    }
    return out;
}

}  // namespace qvr::sim
