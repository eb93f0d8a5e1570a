#include "engine/ui/UI.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Input.hpp"

namespace qvr {

void Input::SetSelected(SceneObject* o) { selected_ = o ? o->GetRef() : Ref<SceneObject>(); }

bool UIWidget::Contains(Vec2 p) const {
    return std::abs(p.x - center.x) <= size.x * 0.5f && std::abs(p.y - center.y) <= size.y * 0.5f;
}

void UISystem::Register(Component& c, bool attached) {
    if (c.IsA(ComponentKind::Widget)) {
        auto* w = static_cast<UIWidget*>(&c);
        scene_ = &c.GetScene();
        ++registrations_;
        if (attached) {
            widgets_.push_back(w);
            w->ui_ = this;
        } else {
            std::erase(widgets_, w);
            std::erase(hovered_, w);
            w->ui_ = nullptr;
        }
    }
}

void Button::SetHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    if (auto* l = look.Get()) l->WakeFrames();
}

void Button::Pressed() {
    ++presses_;
    if (auto* l = look.Get()) l->WakeFrames();
}

void UIWidget::Moved() {
    if (ui_) ui_->shownValid_ = false;
}

const std::vector<UIWidget*>& UISystem::ShownWidgets() {
    if (!scene_) return shown_;
    const auto liveness = scene_->LivenessVersion();
    if (shownValid_ && shownAtRegistrations_ == registrations_ && shownAtLiveness_ == liveness) return shown_;
    shown_.clear();
    shownBlocking_.clear();
    for (auto* w : widgets_) {
        if (!w->Visible()) continue;
        shown_.push_back(w);
        if (w->blocksPointer) shownBlocking_.push_back(w);
    }
    shownValid_ = true;
    shownAtRegistrations_ = registrations_;
    shownAtLiveness_ = liveness;
    return shown_;
}

bool UISystem::Above(const UIWidget& a, const UIWidget& b) const {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // The same order: the later one is drawn (and registered) after.
    for (auto* w : widgets_) {
        if (w == &a) return false;
        if (w == &b) return true;
    }
    return false;
}

UIWidget* UISystem::TopWidgetAt(Vec2 p) const {
    // Later widgets and higher sorting orders are drawn on top, so they take the pointer first.
    UIWidget* top = nullptr;
    for (auto* w : widgets_) {
        if (!w->Visible() || !w->blocksPointer || !Hits(*w, p)) continue;
        if (!top || w->sortingOrder >= top->sortingOrder) top = w;
    }
    return top;
}

Button* UISystem::TopButtonAt(Vec2 p) const {
    UIWidget* top = TopWidgetAt(p);
    if (!top) return nullptr;
    if (auto* b = dynamic_cast<Button*>(top)) return b;
    Button* stand = top->tapPresses.Get();
    return stand && stand->Visible() ? stand : nullptr;
}

const UIWidget* UISystem::FrontLayer() const {
    const UIWidget* front = nullptr;
    for (auto* w : widgets_)
        if (w->Visible() && w->blocksPointer && w->CoversScreen() && (!front || Above(*w, *front))) front = w;
    return front;
}

bool UISystem::Reachable(const UIWidget& w) const {
    const UIWidget* front = FrontLayer();
    return !front || front == &w || Above(w, *front);
}

void UISystem::Press(Button& b, Input& input) {
    if (!b.interactable) return;
    b.Pressed();
    input.SetSelected(&b.Object());
    Scene::Contain("click", &b.Object(), [&] { b.onClick.Raise(); });
}

bool UISystem::PressIfReachable(const Ref<Button>& b, Input& input) {
    Button* button = b.Get();
    if (!button || !button->Visible() || !Reachable(*button)) return false;
    Press(*button, input);
    return true;
}

bool UISystem::Click(const std::string& widgetName, Input& input) {
    for (auto* w : widgets_) {
        auto* b = dynamic_cast<Button*>(w);
        if (b && b->Visible() && b->Object().Name() == widgetName && Reachable(*b)) {
            Press(*b, input);
            return true;
        }
    }
    return false;
}

// The button a resting mouse is on is the hovered one (not the button a panel's sky stands for: the
// pointer is on the sky); none while a finger plays. Only changes are written.
void UISystem::UpdateHover(const InputFrame& frame) {
    if (!frame.pointerHovers && hovered_.empty()) return;
    UIWidget* top = frame.pointerHovers ? TopWidgetAt(frame.pointer) : nullptr;
    auto* now = dynamic_cast<Button*>(top);
    if (now && !Reachable(*now)) now = nullptr;
    for (Button* b : hovered_)
        if (b != now) b->SetHovered(false);
    hovered_.clear();
    if (now) {
        now->SetHovered(true);
        hovered_.push_back(now);
    }
}

void UISystem::ProcessInput(const InputFrame& frame, Input& input) {
    // Nothing is pressed before these two, so the shown widgets are those of the last liveness change.
    const std::vector<UIWidget*>& shown = ShownWidgets();
    // A selection on a hidden element is dropped, as the pointer no longer reaches it.
    if (SceneObject* sel = input.Selected()) {
        bool live = false;
        for (auto* w : shown)
            if (&w->Object() == sel) live = true;
        if (!live) input.SetSelected(nullptr);
    }
    bool over = false;
    for (auto* w : shownBlocking_)
        if (Hits(*w, frame.pointer)) over = true;
    input.SetPointerOverUI(over);
    UpdateHover(frame);
    if (frame.pointerDown) {
        if (Button* b = TopButtonAt(frame.pointer))
            Press(*b, input);
        else
            input.SetSelected(nullptr);  // a press on nothing clears the selection
    }
    // The keys belong to the front layer; a press there may hide it, so it is found once, first. Without
    // a key there is nothing for it to take, and it is not looked for.
    if (frame.space || frame.escape) {
        if (const UIWidget* front = FrontLayer()) {
            Ref<Button> space = front->spacePresses, back = front->backPresses;
            if (frame.space) {
                input.UseKey(Key::Space);
                PressIfReachable(space, input);
            }
            if (frame.escape && back) {
                input.UseKey(Key::Escape);
                PressIfReachable(back, input);
            }
        }
    }
    if (frame.clickWidget && !Click(*frame.clickWidget, input))
        Log::Warning("No button named \"" + *frame.clickWidget +
                     "\" to click: none is shown, or it is under the screen in front");
}

}  // namespace qvr
