#include "planets/Disabler.hpp"

#include "planets/CircleRotator.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void Disabler::OnFrame() {
    const auto& gm = GameManager::Instance();
    if (!gm || !circleRotator) return;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    if (a == 0) return;
    if (circleRotator->GetIndexNumber() >= a) return;
    if (circleRotator->ringGFX) circleRotator->ringGFX->drawEnabled = false;
    circleRotator->SetEnabled(false);
    for (auto& animator : animators)
        if (animator) animator->SetEnabled(false);
    disabled = true;
    // Nothing turns a frozen planet back on, so there is nothing left to check.
    SetEnabled(false);
}

}  // namespace qvr
