// How a button answers the pointer: a mouse resting on it brightens it and lifts it a little, and a press
// (a tap, a click, or Space on a panel's main button) dips it and flashes it for a moment. It follows the
// button's own state (Button::Hovered, Button::Presses) and sleeps while nothing changes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/UI.hpp"

namespace qvr {

class ButtonLook : public Component {
public:
    static constexpr float kHoverSeconds = 0.08f;  // to brighten or fade back
    static constexpr float kPressSeconds = 0.2f;   // the dip and its way back
    static constexpr float kHoverGrow = 0.04f, kPressDip = 0.1f;

    Ref<Button> button;
    Ref<Image> face;  // the pill or the disc, which brightens
    // What scales with the face (the face itself, its caption or icon).
    std::vector<Ref<UIWidget>> parts;

    void OnStart() override;
    void OnFrame() override;

private:
    struct Rest {
        Vec2 size;
        float fontSize = 0;
    };
    void Show(float scale, float light);
    std::vector<Rest> rest_;
    Color faceColor_;
    uint32_t presses_ = 0;
    float hover_ = 0;        // 0 at rest, 1 fully hovered
    float pressAge_ = 1e9f;  // seconds since the last press
};

// Gives the button made of `face` and `parts` (under `button`'s object) its look.
ButtonLook& AddButtonLook(Button& button, Image& face, std::vector<Ref<UIWidget>> parts);

}  // namespace qvr
