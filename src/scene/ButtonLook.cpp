/*
 * Turns a button's hover state and press count into the size of its parts and the colour of its
 * face. OnStart records how everything looks at rest, and OnFrame eases the hover and press
 * amounts and passes them to Show. Show works from the recorded values instead of the current
 * ones, so scaling never accumulates from frame to frame.
 */
#include "scene/ButtonLook.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Engine.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

void ButtonLook::OnStart() {
    rest_.clear();
    for (const auto& part : parts) {
        Rest r;
        if (part) {
            r.size = part->size;
            if (const auto* label = dynamic_cast<const TextLabel*>(part.Get())) r.fontSize = label->fontSize;
        }
        // A null part still gets an entry, which keeps rest_ and parts matched by index.
        rest_.push_back(r);
    }
    if (face) faceColor_ = face->color;
    // Presses counted before the start must not play the dip.
    if (button) presses_ = button->Presses();
    SleepFrames();
}

void ButtonLook::OnFrame() {
    if (!button) {
        SleepFrames();
        return;
    }
    // Unscaled: a look answers the player's hand, whatever the game's clock does.
    const float dt = GetEngine().time.UnscaledDeltaTime();
    if (button->Presses() != presses_) {
        presses_ = button->Presses();
        pressAge_ = 0;
    } else {
        pressAge_ += dt;
    }
    const float hoverTarget = button->Hovered() ? 1.0f : 0.0f;
    const float step = dt / kHoverSeconds;
    hover_ =
        hover_ < hoverTarget ? std::min(hoverTarget, hover_ + step) : std::max(hoverTarget, hover_ - step);
    // The press: down at once, back up smoothly.
    const float press = pressAge_ < kPressSeconds ? 1 - SmoothStep(0, 1, pressAge_ / kPressSeconds) : 0;
    // Fully hovered gives scale 1.04 and light 0.16; a press at that moment gives 0.94 and 0.46.
    Show(1 + kHoverGrow * hover_ - kPressDip * press, 0.16f * hover_ + 0.3f * press);
    if (press == 0 && hover_ == hoverTarget) SleepFrames();
}

void ButtonLook::Show(float scale, float light) {
    for (size_t i = 0; i < parts.size() && i < rest_.size(); ++i) {
        UIWidget* part = parts[i].Get();
        if (!part) continue;
        part->size = rest_[i].size * scale;
        if (auto* label = dynamic_cast<TextLabel*>(part)) label->fontSize = rest_[i].fontSize * scale;
    }
    if (face) {
        // The target's alpha is at least 0.3, so a faint face also gains opacity.
        const Color lit = Mix(faceColor_, Color(1, 1, 1, std::max(faceColor_.a, 0.3f)), light);
        face->color = light > 0 ? lit : faceColor_;
    }
}

ButtonLook& AddButtonLook(Button& button, Image& face, std::vector<Ref<UIWidget>> parts) {
    auto& look = button.Object().AddComponent<ButtonLook>();
    look.button = RefTo(button);
    look.face = RefTo(face);
    look.parts = std::move(parts);
    button.look = RefTo<Component>(look);
    return look;
}

}  // namespace qvr
