/*
 * Routes a frame's pointer press or named click to a button and keeps the selection in step with
 * what is visible. Widgets enter and leave one list through Register, and its order settles which
 * of two equal sorting orders is on top. Both kinds of click end in Press, which selects the
 * button and then raises its callbacks.
 */
#include "platform/UI.hpp"

#include <algorithm>

#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/SceneObject.hpp"

namespace qvr {

void Input::SetSelected(SceneObject* o) { selected_ = o ? o->GetRef() : Ref<SceneObject>(); }

// Edges count as inside: a width of 100 centred on 540 covers 490 to 590.
bool UIWidget::Contains(Vec2 p) const {
    return std::abs(p.x - center.x) <= size.x * 0.5f && std::abs(p.y - center.y) <= size.y * 0.5f;
}

void UISystem::Register(Component& c, bool attached) {
    if (auto* w = dynamic_cast<UIWidget*>(&c)) {
        if (attached)
            widgets_.push_back(w);
        else
            std::erase(widgets_, w);
    }
}

Button* UISystem::TopButtonAt(Vec2 p) const {
    // Later widgets and higher sorting orders are drawn on top, so they take the pointer first.
    Button* best = nullptr;
    const UIWidget* bestWidget = nullptr;
    for (auto* w : widgets_) {
        if (!w->Visible() || !w->blocksPointer || !w->Contains(p)) continue;
        if (!bestWidget || w->sortingOrder >= bestWidget->sortingOrder) {
            bestWidget = w;
            // Null when the topmost widget is not a button, so a blocking panel keeps the press
            // from a button beneath it.
            best = dynamic_cast<Button*>(w);
        }
    }
    return best;
}

void UISystem::Press(Button& b, Input& input) {
    if (!b.interactable) return;
    // Selected before the callbacks run, so a callback can replace the selection and have its
    // choice stand.
    input.SetSelected(&b.Object());
    Scene::Contain("click", &b.Object(), [&] { b.onClick.Raise(); });
}

// Goes by name alone, ignoring position and covering widgets. A button that is not interactable
// still gives true, though Press does nothing.
bool UISystem::Click(const std::string& widgetName, Input& input) {
    for (auto* w : widgets_) {
        auto* b = dynamic_cast<Button*>(w);
        if (b && b->Visible() && b->Object().Name() == widgetName) {
            Press(*b, input);
            return true;
        }
    }
    return false;
}

void UISystem::ProcessInput(const InputFrame& frame, Input& input) {
    // A selection on a hidden element is dropped, as the pointer no longer reaches it.
    if (SceneObject* sel = input.Selected()) {
        bool live = false;
        for (auto* w : widgets_)
            if (&w->Object() == sel && w->Visible()) live = true;
        if (!live) input.SetSelected(nullptr);
    }
    bool over = false;
    for (auto* w : widgets_)
        if (w->Visible() && w->blocksPointer && w->Contains(frame.pointer)) over = true;
    // Set before any press, so click callbacks read this frame's value.
    input.SetPointerOverUI(over);
    if (frame.pointerDown) {
        if (Button* b = TopButtonAt(frame.pointer))
            Press(*b, input);
        else
            input.SetSelected(nullptr);  // a press on nothing clears the selection
    }
    if (frame.clickWidget && !Click(*frame.clickWidget, input))
        Log::Warning("No visible button named \"" + *frame.clickWidget + "\" to click");
}

}  // namespace qvr
