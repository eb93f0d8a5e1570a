/*
 * Shows the hint and the dotted path while the stored flag is not 1 and the menu is closed.
 * OnStart reads the flag and starts a task that places them every frame; the first landing sets
 * done_, which ends that task, and stores the flag.
 */
#include "presentation/FirstSteps.hpp"

#include "engine/Engine.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {
namespace fb = feedback;

void FirstSteps::OnStart() {
    done_ = GetEngine().Store().GetInt(kStoreKey, 0) == 1;
    session_ = PlaySession::Current();
    if (session_ && !done_) landed_ = session_->feedback.OnLanded.Add(this, &FirstSteps::Landed);
    // showing_ starts out true, so this call gets past the early return in SetShowing and really
    // hides the objects.
    SetShowing(false);
    if (!done_) StartTask(FollowActivePlanet());
}

Task FirstSteps::FollowActivePlanet() {
    while (!done_) {
        Place();
        co_await NextFrame{};
    }
}

void FirstSteps::OnDestroy() {
    if (session_) session_->feedback.OnLanded.Remove(landed_);
}

void FirstSteps::Landed(const Landing& /*landing*/) {
    if (done_) return;
    done_ = true;
    GetEngine().Store().SetInt(kStoreKey, 1);
    SetShowing(false);
}

void FirstSteps::SetShowing(bool shown) {
    if (showing_ == shown) return;
    showing_ = shown;
    if (hint) hint->Object().SetActive(shown);
    for (const auto& dot : path)
        if (dot) dot->Object().SetActive(shown);
}

void FirstSteps::Place() {
    const SceneObject* planet = session_ && !done_ ? session_->ActivePlanet() : nullptr;
    SetShowing(planet && !session_->IsMenuOpen());
    // A null planet has just made showing_ false, so this return also guards the dereferences
    // below.
    if (!showing_) return;
    const Vec2 center = planet->Position().xy();
    const Vec2 up = planet->Up();
    if (hint) hint->Object().localPosition = Vec3(center.x, center.y - fb::kHintBelow, 0);
    float along = rocketRim + fb::kPathFirst;
    for (const auto& dot : path) {
        if (dot) {
            const Vec2 at = center + up * along;
            dot->Object().localPosition = Vec3(at.x, at.y, 0);
        }
        // Advances past a missing dot too, so the others keep their places: a rocketRim of 1 puts
        // them at 2.2, 3.5, 4.8 and so on.
        along += fb::kPathStep;
    }
}

}  // namespace qvr
