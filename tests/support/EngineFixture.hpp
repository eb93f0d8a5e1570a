// Shared helpers for the engine-layer tests: a log capture, a component that records its steps and an
// engine harness that runs frames and marks them in the record.
#pragma once

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"

namespace qvr::test {

// Collects log lines while alive and keeps them off stderr, so a test can silence the errors it expects
// and check them. Lines written while no capture is alive still echo, so stray errors stay visible.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture() {
        if (Depth()++ == 0) Log::SetEcho(false);
        id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() {
        Log::RemoveSink(id_);
        if (--Depth() == 0) Log::SetEcho(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Texts(LogLevel level) const {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> Errors() const { return Texts(LogLevel::Error); }
    // Error lines holding every one of `parts`.
    int CountErrors(std::initializer_list<std::string_view> parts) const {
        int n = 0;
        for (auto& text : Errors()) {
            bool all = true;
            for (auto p : parts) all = all && text.find(p) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_ = 0;
};

// An ordered record of what happened: "create A", "frame A", and "#3" where frame 3 begins.
using Events = std::vector<std::string>;

// Records each of its steps as "<step> <label>" and then runs the matching hook, if any.
class Recorder : public Component {
public:
    using Hook = std::function<void(Recorder&)>;
    Recorder(Events& events, std::string label) : label(std::move(label)), events_(&events) {}

    void OnCreate() override { Step("create", creates, onCreate); }
    void OnStart() override { Step("start", starts, onStart); }
    void OnFrame() override { Step("frame", frames, onFrame); }
    void OnTriggerEnter(Collider&) override { Step("trigger", triggers, onTrigger); }
    void OnDestroy() override { Step("destroy", destroys, onDestroy); }

    void Note(const std::string& what) { events_->push_back(what + " " + label); }

    std::string label;
    Hook onCreate, onStart, onFrame, onTrigger, onDestroy;
    int creates = 0, starts = 0, frames = 0, triggers = 0, destroys = 0;

private:
    void Step(const char* step, int& count, const Hook& hook) {
        ++count;
        Note(step);
        if (hook) hook(*this);
    }
    Events* events_;
};

// "#<n>": the record's entry where frame n begins.
inline std::string FrameMarker(int64_t frame) {
    std::string marker(1, '#');  // appended, not "#" + ...: g++ 12 warns wrongly (-Wrestrict) about that
    marker += std::to_string(frame);
    return marker;
}

// An engine with its log captured. Member order matters: the record and the capture outlive the engine,
// whose teardown still runs destruction steps and may log.
struct TestEngine {
    // Exact in binary, so sums of frame times compare exactly.
    static constexpr float kFrame = 0.125f;

    TestEngine() { MainThread::Clear(); }
    ~TestEngine() { MainThread::Clear(); }

    // Runs `n` frames of `dt`, each announced in the record by "#<frame number>".
    void RunFrames(int n, float dt = kFrame, const InputFrame& input = {}) {
        for (int i = 0; i < n; ++i) {
            events.push_back(FrameMarker(engine.time.FrameCount() + 1));
            engine.Frame(dt, input);
        }
    }
    SceneObject& Object(std::string name, SceneObject* parent = nullptr) {
        return engine.scene.CreateObject(std::move(name), parent);
    }
    Recorder& Record(SceneObject& o, std::string label = {}) {
        return o.AddComponent<Recorder>(events, label.empty() ? o.Name() : std::move(label));
    }
    // The record so far, leaving it empty.
    Events Take() { return std::exchange(events, {}); }
    int64_t FrameNumber() const { return engine.time.FrameCount(); }

    LogCapture log;
    Events events;
    Engine engine;
    Scene& scene = engine.scene;
};

// The frame an entry of the record belongs to (0 before the first frame), from the nearest "#n" above it.
inline int FrameOf(const Events& events, size_t index) {
    for (size_t i = index + 1; i-- > 0;)
        if (!events[i].empty() && events[i][0] == '#') return std::stoi(events[i].substr(1));
    return 0;
}
// The position of the first entry equal to `what` at or after `from`, or -1.
inline int IndexOf(const Events& events, std::string_view what, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i)
        if (events[i] == what) return static_cast<int>(i);
    return -1;
}
inline int CountOf(const Events& events, std::string_view what) {
    int n = 0;
    for (auto& e : events) n += e == what ? 1 : 0;
    return n;
}
inline std::string Join(const Events& events) {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " | ") + e;
    return out;
}

}  // namespace qvr::test
