/*
 * Hides its own object 0.5 s after creation; StartTransition shows it again and fires the
 * animator's trigger.
 */
#include "presentation/TransitionManager.hpp"

#include "engine/scene/SceneObject.hpp"

namespace qvr {

void TransitionManager::OnCreate() {
    instance_ = RefTo(this);
    StartTask(DisableAfterFadeIn(0.5f));
}

Task TransitionManager::DisableAfterFadeIn(float fadeInDuration) {
    co_await Seconds{fadeInDuration};
    Object().SetActive(false);
}

Task TransitionManager::StartTransition() {
    // Comes before the trigger because DisableAfterFadeIn may have switched this object off.
    Object().SetActive(true);
    if (animator) animator->SetTrigger(Start);
    co_await Seconds{0.3f};
}

}  // namespace qvr
