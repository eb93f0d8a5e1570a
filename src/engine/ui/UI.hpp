// UI: a canvas of 1080 x 1920 reference units fitted into the window; widgets, images, labels, buttons.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr {

class Button;
class Input;
class Scene;
class UISystem;
struct InputFrame;

// A rectangle on the canvas (centre and size in reference units, y down). `blocksPointer` marks
// elements that count as "pointer over UI".
class UIWidget : public Component {
public:
    UIWidget() { AddKind(ComponentKind::Widget); }
    Vec2 center{540, 960};
    Vec2 size{100, 100};
    // The point of the window's safe area the widget keeps its place to (see CanvasTransform::AnchorShift):
    // the middle by default, where the canvas sits; (0.5, 0) keeps it under the top edge however tall the
    // window is.
    Vec2 anchor{0.5f, 0.5f};
    // Where the centre is on the canvas fitted into a window.
    Vec2 PlacedCenter(const CanvasTransform& canvas) const { return center + canvas.AnchorShift(anchor); }
    // Written like the transform: a change is noted, so the UI's list of what may take the pointer stays
    // current without looking at every widget each frame.
    LocalValue<bool, UIWidget> blocksPointer{*this, true};
    int sortingOrder = 0;
    virtual bool Contains(Vec2 p) const;
    // Whether it covers the whole window (a panel's scrim, an overlay): the topmost one shown is the
    // front layer, and nothing drawn beneath it takes a press.
    virtual bool CoversScreen() const { return false; }
    bool Visible() const { return IsActiveAndEnabled(); }

    // A tap that lands on this widget, with no button above it, presses this button instead (a panel's
    // sky stands for its main button, a dialog's backdrop for its close button). Unset: the tap ends here.
    Ref<Button> tapPresses;
    // While this is the front layer: Space presses `spacePresses` (and is used up even without one, so
    // nothing behind sees it), and Escape presses `backPresses` (without one it goes on to the game).
    Ref<Button> spacePresses, backPresses;

    // `blocksPointer` was written with another value.
    void Moved();

private:
    friend class UISystem;
    UISystem* ui_ = nullptr;  // while registered
};

class Button : public UIWidget {
public:
    CallbackList<> onClick;
    bool interactable = true;

    // How it answers the pointer, for its look: a mouse pointer rests on it (a finger never hovers), and a
    // count that every press moves on. `look` is woken when either changes, so it may sleep between.
    bool Hovered() const { return hovered_; }
    uint32_t Presses() const { return presses_; }
    Ref<Component> look;

private:
    friend class UISystem;
    void SetHovered(bool hovered);
    void Pressed();
    bool hovered_ = false;
    uint32_t presses_ = 0;
};

// Finds what the pointer is over, presses buttons and keeps the selected element. Presses go to what the
// player sees: a widget drawn under the front layer takes none, and the front layer takes the keys.
class UISystem {
public:
    void Register(Component& c, bool attached);
    // The canvas as the window shows it, which anchored widgets are hit at (the engine sets it each frame).
    void SetCanvas(const CanvasTransform& canvas) { canvas_ = canvas; }
    const CanvasTransform& Canvas() const { return canvas_; }
    // The frame's input step: the pointer, Space and Escape, and a named click press buttons; click actions
    // are contained.
    void ProcessInput(const InputFrame& frame, Input& input);
    // Presses the named button if it is visible and not under the front layer; false when there is none.
    bool Click(const std::string& widgetName, Input& input);
    // The button a press at `p` goes to: the topmost widget there, or the button it stands for.
    Button* TopButtonAt(Vec2 p) const;
    // The topmost shown widget at `p` that takes the pointer.
    UIWidget* TopWidgetAt(Vec2 p) const;
    // The topmost shown widget that covers the screen and takes presses; null when there is none.
    const UIWidget* FrontLayer() const;
    const std::vector<UIWidget*>& Widgets() const { return widgets_; }

private:
    friend class UIWidget;
    void Press(Button& b, Input& input);
    // Presses `b` if it is there to press: shown, and not under the front layer.
    bool PressIfReachable(const Ref<Button>& b, Input& input);
    bool Reachable(const UIWidget& w) const;
    // Whether `w` covers the canvas point `p`, where the window puts it.
    bool Hits(const UIWidget& w, Vec2 p) const { return w.Contains(p - canvas_.AnchorShift(w.anchor)); }
    void UpdateHover(const InputFrame& frame);
    // Whether `a` is drawn over `b`: a higher order, or the same order and registered later.
    bool Above(const UIWidget& a, const UIWidget& b) const;
    // The shown widgets in registration order. Whether a widget is shown changes only with the scene's
    // liveness version or a registration, so a frame without either reuses the last list.
    const std::vector<UIWidget*>& ShownWidgets();
    std::vector<UIWidget*> widgets_;
    std::vector<UIWidget*> shown_;
    std::vector<UIWidget*> shownBlocking_;  // those of shown_ that block the pointer
    const Scene* scene_ = nullptr;
    uint64_t registrations_ = 0;  // bumped by every change of widgets_
    bool shownValid_ = false;
    uint64_t shownAtRegistrations_ = 0;
    std::pair<uint64_t, uint64_t> shownAtLiveness_;
    CanvasTransform canvas_;
    std::vector<Button*> hovered_;  // the buttons shown as hovered
};

}  // namespace qvr
