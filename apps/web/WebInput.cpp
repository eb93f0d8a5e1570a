#include "WebInput.hpp"

#include <cstring>

#include "WebGlRenderer.hpp"

namespace qvr::web {

void WebInput::Attach(const char* selector) {
    emscripten_set_mousedown_callback(selector, this, EM_TRUE, &WebInput::OnMouse);
    emscripten_set_mousemove_callback(selector, this, EM_TRUE, &WebInput::OnMouse);
    emscripten_set_mouseleave_callback(selector, this, EM_TRUE, &WebInput::OnMouse);
    emscripten_set_touchstart_callback(selector, this, EM_TRUE, &WebInput::OnTouch);
    emscripten_set_touchmove_callback(selector, this, EM_TRUE, &WebInput::OnTouch);
    emscripten_set_touchend_callback(selector, this, EM_TRUE, &WebInput::OnTouch);
    emscripten_set_touchcancel_callback(selector, this, EM_TRUE, &WebInput::OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebInput::OnKey);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebInput::OnVisibility);
}

void WebInput::Poll(WindowEvents& events) {
    events.pointerPressed = events.pointerPressed || pending_.pointerPressed;
    if (pending_.pointerSeen) {
        events.pointerSeen = true;
        events.pointerPixels = pending_.pointerPixels;
    }
    events.pointerHovers = pending_.pointerHovers;
    events.space = events.space || pending_.space;
    events.escape = events.escape || pending_.escape;
    // The position stays known here too: a press is reported at the latest place seen.
    pending_.pointerPressed = pending_.space = pending_.escape = false;
    if (hidden_) {
        hidden_ = false;
        if (onHidden) onHidden();
    }
}

void WebInput::PointerAt(double cssX, double cssY, bool pressed, bool mouse) {
    pending_.pointerHovers = mouse;
    // A press keeps its own place until the frame takes it, whatever moves follow.
    if (!pressed && pending_.pointerPressed) return;
    double scale = video_.PixelsPerCssPixel();
    pending_.pointerPixels = {static_cast<float>(cssX * scale), static_cast<float>(cssY * scale)};
    pending_.pointerSeen = true;
    if (pressed) {
        pending_.pointerPressed = true;
        if (onGesture) onGesture();
    }
}

EM_BOOL WebInput::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* input = static_cast<WebInput*>(self);
    if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
        input->pending_.pointerHovers = false;
        return EM_FALSE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (e->button != 0) return EM_FALSE;  // the context menu and the middle button stay the browser's
        input->PointerAt(e->targetX, e->targetY, true, true);
        return EM_TRUE;
    }
    input->PointerAt(e->targetX, e->targetY, false, true);
    return EM_FALSE;
}

EM_BOOL WebInput::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* input = static_cast<WebInput*>(self);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            input->PointerAt(t.targetX, t.targetY, type == EMSCRIPTEN_EVENT_TOUCHSTART, false);
        }
    } else if (type == EMSCRIPTEN_EVENT_TOUCHEND && input->onGesture) {
        // Some mobile browsers unlock sound only at the end of a touch.
        input->onGesture();
    }
    // Taken whole: no scrolling, no double-tap zoom and no emulated mouse events after the touch.
    return EM_TRUE;
}

EM_BOOL WebInput::OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto* input = static_cast<WebInput*>(self);
    bool space = std::strcmp(e->code, "Space") == 0 || std::strcmp(e->key, " ") == 0;
    bool escape = std::strcmp(e->code, "Escape") == 0 || std::strcmp(e->key, "Escape") == 0;
    if (!space && !escape) return EM_FALSE;  // every other key stays the browser's
    if (input->onGesture) input->onGesture();
    if (!e->repeat) {  // a held key is one press
        if (space) input->pending_.space = true;
        if (escape) input->pending_.escape = true;
    }
    return EM_TRUE;  // Space would scroll the page
}

EM_BOOL WebInput::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    // Handed to the next frame (the first after the page shows again), like the other events.
    if (e->hidden) static_cast<WebInput*>(self)->hidden_ = true;
    return EM_FALSE;
}

}  // namespace qvr::web
