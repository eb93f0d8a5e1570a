// The page's events -> the frame's window events. The left mouse button or a finger is the pointer,
// Space and Escape are the keys. Touches are taken with preventDefault, so a phone neither scrolls,
// zooms nor sends the emulated mouse events after them. The browser calls back between frames; the
// events wait here until the frame loop polls them.
#pragma once

#include <emscripten/html5.h>

#include "FrameLoop.hpp"
#include "engine/core/Function.hpp"

namespace qvr::web {

class WebGlRenderer;

class WebInput : public EventSource {
public:
    explicit WebInput(const WebGlRenderer& video) : video_(video) {}
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Listens on the canvas `selector` (pointer) and the window (keys, page visibility).
    void Attach(const char* selector);

    void Poll(WindowEvents& events) override;
    // A Space press that no keyboard made (the built-in bot), taken with the next poll.
    void PressSpace() { pending_.space = true; }

    // Called when the page is hidden (another tab, the phone's home screen); the game pauses.
    Function<void()> onHidden;
    // Called on every press and key, inside the browser's event: where sound may be unlocked.
    Function<void()> onGesture;

private:
    void PointerAt(double cssX, double cssY, bool pressed, bool mouse);

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);

    const WebGlRenderer& video_;
    WindowEvents pending_;
    bool hidden_ = false;
};

}  // namespace qvr::web
