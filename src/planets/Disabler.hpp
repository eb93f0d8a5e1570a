// Freezes a planet once the player has moved past it: ring hidden, its per-frame step and animators off.
#pragma once

#include <vector>

#include "engine/scene/Animator.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

class CircleRotator;

class Disabler : public Component {
public:
    Ref<CircleRotator> circleRotator;
    std::vector<Ref<Animator>> animators;

    void OnFrame() override;
    bool IsFrozen() const { return disabled; }

private:
    bool disabled = false;
};

}  // namespace qvr
