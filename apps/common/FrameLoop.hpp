// The one frame function: window events -> input -> GameHost::Frame -> draw -> audio. The window, the
// renderer and the sound device sit behind the small interfaces below, so another platform (or a test)
// pairs the same loop with its own pieces and drives Step from its own main loop.
#pragma once

#include <cstdint>

#include "GameHost.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/DrawList.hpp"

namespace qvr {

// What the window system reported since the last frame.
struct WindowEvents {
    bool pointerPressed = false;  // a press began: left mouse button or a finger
    bool pointerSeen = false;     // whether pointerPixels holds a position yet
    Vec2 pointerPixels;           // where the pointer was last seen, in drawable pixels (y down)
    bool pointerHovers = false;   // it is a mouse over the window (a finger, or a mouse gone, is not)
    bool space = false;
    bool escape = false;
    bool closeRequested = false;
    bool focusLost = false;  // the window lost focus or was minimised since the last frame
};

class EventSource {
public:
    virtual ~EventSource() = default;
    // Drains the pending events into `events` (the caller resets the presses and keys each frame; the
    // pointer's position carries over).
    virtual void Poll(WindowEvents& events) = 0;
};

class VideoOutput {
public:
    virtual ~VideoOutput() = default;
    virtual void DrawableSize(int& width, int& height) const = 0;  // in pixels
    // Pixels at each edge the interface keeps clear of (a notch, rounded corners); none by default.
    virtual Insets SafeInsets() const { return {}; }
    virtual void Present(const DrawList& list) = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Keeps the device's queue topped up from the mixer; called once per frame after the game's frame.
    virtual void Pump(AudioMixer& mixer) = 0;
};

class FrameLoop {
public:
    // The first frame counts as this long: there is no earlier frame to measure from.
    static constexpr double kFirstFrameSeconds = 1.0 / 60.0;

    // `audio` may be null (no device). `frameLimit` < 0 runs until a close or the platform's quit. The draw
    // list's atlas suits the host's runtime (HostRuntime::callocPages).
    FrameLoop(GameHost& host, EventSource& events, VideoOutput& video, AudioOutput* audio,
              int64_t frameLimit = -1);

    // One frame at clock time `nowSeconds` (any monotonic clock). Returns whether the loop goes on; a
    // close request ends it before the game runs another frame.
    bool Step(double nowSeconds);

    bool Running() const { return running_; }
    int64_t Frames() const { return frames_; }
    const DrawList& List() const { return list_; }

private:
    GameHost& host_;
    EventSource& events_;
    VideoOutput& video_;
    AudioOutput* audio_;
    int64_t frameLimit_;
    int64_t frames_ = 0;
    bool running_ = true;
    bool hasLastTime_ = false;
    double lastTime_ = 0;
    WindowEvents pending_;
    DrawList list_;
};

}  // namespace qvr
