// This frame's input: what the front-end saw (pointer, keys) and what the UI made of it.
#pragma once

#include <string>

#include "engine/core/Math.hpp"
#include "engine/scene/Ref.hpp"

namespace qvr {

class SceneObject;

// What a front-end hands the engine for one frame. Pointer positions are in canvas units
// (1080 x 1920 reference, origin top-left, y down).
struct InputFrame {
    bool pointerDown = false;
    Vec2 pointer{540, 960};
    // The pointer is a mouse resting over the window (a finger lifts away): buttons under it show so.
    // Looks only: nothing that plays reads it, and recordings leave it out.
    bool pointerHovers = false;
    bool space = false;
    bool escape = false;
    const std::string* clickWidget = nullptr;  // press this named UI button (scripts, the bot)
};

enum class Key { Space, Escape };

class Input {
public:
    bool PointerDown() const { return frame_.pointerDown; }
    Vec2 PointerPosition() const { return frame_.pointer; }
    // A key the UI used up for the screen in front reads as not pressed.
    bool KeyDown(Key key) const {
        return key == Key::Space ? frame_.space && !spaceUsed_ : frame_.escape && !escapeUsed_;
    }
    // The UI's view: whether the pointer is over an element, and the selected element.
    bool PointerOverUI() const { return pointerOverUI_; }
    SceneObject* Selected() const { return selected_.Get(); }

    void Begin(const InputFrame& frame) {
        frame_ = frame;
        spaceUsed_ = escapeUsed_ = false;
    }
    void UseKey(Key key) { (key == Key::Space ? spaceUsed_ : escapeUsed_) = true; }
    void SetPointerOverUI(bool over) { pointerOverUI_ = over; }
    // A weak handle: a destroyed element's address may be reused by a new one.
    void SetSelected(SceneObject* o);

private:
    InputFrame frame_;
    bool spaceUsed_ = false, escapeUsed_ = false;
    bool pointerOverUI_ = false;
    Ref<SceneObject> selected_;
};

}  // namespace qvr
