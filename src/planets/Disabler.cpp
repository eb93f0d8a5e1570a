#include "planets/Disabler.hpp"

#include "planets/CircleRotator.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void Disabler::OnFrame() {
    const auto& gm = GameManager::Instance();
    if (!gm || !circleRotator) return;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    if (a == 0) return;
    if (!disabled && circleRotator->GetIndexNumber() >= a) return;
    if (circleRotator->ringGFX) circleRotator->ringGFX->drawEnabled = false;
    circleRotator->SetEnabled(false);
    for (auto& animator : animators)
        if (animator) animator->SetEnabled(false);
    disabled = true;
}

}  // namespace qvr
