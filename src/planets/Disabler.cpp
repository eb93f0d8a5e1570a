#include "planets/Disabler.hpp"

#include "planets/CircleRotator.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void Disabler::OnFrame() {
    const auto& gm = GameManager::Instance();
    if (!gm || !circleRotator) return;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    // Only a change in the chain can make this planet one that was passed: its planet wakes this step.
    if (a == 0 || circleRotator->GetIndexNumber() >= a) {
        SleepFrames();
        return;
    }
    if (circleRotator->ringGFX) circleRotator->ringGFX->drawEnabled = false;
    circleRotator->SetEnabled(false);
    for (auto& animator : animators)
        if (animator) animator->SetEnabled(false);
    disabled = true;
    // Nothing turns a frozen planet back on, so there is nothing left to check.
    SetEnabled(false);
}

}  // namespace qvr
