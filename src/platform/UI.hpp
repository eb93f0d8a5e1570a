// UI: a canvas of 1080 x 1920 reference units scaled to the window; widgets, images, labels, buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/CallbackList.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace qvr {

class Input;
struct InputFrame;

constexpr float kCanvasWidth = 1080;
constexpr float kCanvasHeight = 1920;

// A rectangle on the canvas (centre and size in reference units, y down). `blocksPointer` marks
// elements that count as "pointer over UI".
class UIWidget : public Component {
public:
    Vec2 center{540, 960};
    Vec2 size{100, 100};
    bool blocksPointer = true;
    int sortingOrder = 0;
    virtual bool Contains(Vec2 p) const;
    bool Visible() const { return IsActiveAndEnabled(); }
};

class Button : public UIWidget {
public:
    CallbackList<> onClick;
    bool interactable = true;
};

// Finds what the pointer is over, presses buttons and keeps the selected element.
class UISystem {
public:
    void Register(Component& c, bool attached);
    // The frame's input step: the pointer and a named click press buttons; click actions are contained.
    void ProcessInput(const InputFrame& frame, Input& input);
    // Presses the named button if it is visible; false when there is none.
    bool Click(const std::string& widgetName, Input& input);
    Button* TopButtonAt(Vec2 p) const;
    const std::vector<UIWidget*>& Widgets() const { return widgets_; }

private:
    void Press(Button& b, Input& input);
    std::vector<UIWidget*> widgets_;
};

}  // namespace qvr
