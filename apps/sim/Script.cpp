#include "Script.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvr::sim {

void Script::Add(ScriptEvent e) {
    byFrame_.emplace(e.frame, events_.size());
    events_.push_back(std::move(e));
}

std::optional<Script> Script::Parse(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::map<int64_t, int> clicksPerFrame;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        errno = 0;
        char* end = nullptr;
        long long frame = std::strtoll(w[0].c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || frame < 1) return fail("a line starts with a frame number (1 or more)");
        ScriptEvent e{ScriptEvent::Kind::Tap, frame, {540, 960}, {}};
        const std::string& kind = w.size() > 1 ? w[1] : std::string();
        if (kind == "tap") {
            if (w.size() == 4) {
                char* e1 = nullptr;
                char* e2 = nullptr;
                float x = std::strtof(w[2].c_str(), &e1), y = std::strtof(w[3].c_str(), &e2);
                if (*e1 != '\0' || *e2 != '\0' || !std::isfinite(x) || !std::isfinite(y))
                    return fail("tap takes two canvas coordinates");
                e.position = {x, y};
            } else if (w.size() != 2) {
                return fail("tap takes no argument or two canvas coordinates");
            }
        } else if (kind == "space" || kind == "escape") {
            if (w.size() != 2) return fail(kind + " takes no argument");
            e.kind = kind == "space" ? ScriptEvent::Kind::Space : ScriptEvent::Kind::Escape;
        } else if (kind == "click") {
            if (w.size() != 3) return fail("click takes one widget name");
            if (++clicksPerFrame[frame] > 1) return fail("only one click per frame");
            e.kind = ScriptEvent::Kind::Click;
            e.widget = w[2];
        } else {
            return fail("unknown event '" + kind + "' (tap, space, escape or click)");
        }
        script.Add(std::move(e));
    }
    return script;
}

std::optional<Script> Script::Load(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read script " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str(), error);
}

InputFrame Script::InputFor(int64_t frame) const {
    InputFrame in;
    auto [b, e] = byFrame_.equal_range(frame);
    for (auto it = b; it != e; ++it) {
        const ScriptEvent& ev = events_[it->second];
        switch (ev.kind) {
            case ScriptEvent::Kind::Tap:
                in.pointerDown = true;
                in.pointer = ev.position;
                break;
            case ScriptEvent::Kind::Space: in.space = true; break;
            case ScriptEvent::Kind::Escape: in.escape = true; break;
            case ScriptEvent::Kind::Click: in.clickWidget = &ev.widget; break;
        }
    }
    return in;
}

}  // namespace qvr::sim
