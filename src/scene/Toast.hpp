// A short message at the bottom of the screen that fades away (the platform's toasts).
#pragma once

#include <string>

#include "engine/core/CallbackList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

class Toast : public Component {
public:
    static constexpr float kShowSeconds = 2.2f;
    static constexpr float kHeight = 110;  // of a one-line toast
    static constexpr float kMargin = 50;   // around the text
    Ref<TextLabel> label;
    Ref<Image> background;

    void OnStart() override;
    void OnDestroy() override;
    void OnFrame() override;
    void Show(const std::string& text);

private:
    float left_ = 0;
    CallbackToken toasts_ = 0;
};

Toast& BuildToast(Scene& scene, SceneObject& canvas);

}  // namespace qvr
