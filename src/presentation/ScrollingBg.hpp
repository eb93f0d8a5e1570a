// The parallax background: its texture drifts on its own and shifts a little with every camera move.
#pragma once

#include "engine/core/Math.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

class ScrollingBg : public Component {
public:
    float speed = 0.01f;
    Ref<Image> image;
    Ref<Camera> camera;
    void OnFrame() override;

private:
    Vec3 previousCameraPos;
};

}  // namespace qvr
