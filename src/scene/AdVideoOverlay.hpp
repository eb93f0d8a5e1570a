// Draws the rewarded video an ad network is playing: a full-screen card, a countdown and a close button.
#pragma once

#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

class AdVideoOverlay : public Component {
public:
    Ref<SceneObject> card;
    Ref<TextLabel> countdown;
    void OnFrame() override;

private:
    int shownSeconds_ = -1;
};

AdVideoOverlay& BuildAdVideoOverlay(Scene& scene, SceneObject& canvas);

}  // namespace qvr
