/*
 * Puts class-level state that outlives a scene back to fixed starting values, all in one call.
 */
#include "scene/GameStatics.hpp"

#include "generation/GameColors.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Rocket.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/Menu.hpp"
#include "services/Ads.hpp"
#include "services/SessionGate.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void ResetGameStatics() {
    // BuildGameScene repeats these two resets and the show-home one, but only when the scene's
    // load count is 1.
    CircleRotator::AllLiveCircleRotators.clear();
    CircleRotator::latestUniversalIndexNumber = 0;
    Rocket::OnRocketFireEvent.Clear();
    GameColors::AvailablePlanetPatterns = nullptr;
    Menu::ShouldShowHome = true;
    CameraController::aspectWidth = 0;
    CameraController::aspectHeight = 0;
    // Left empty, so the next game inherits no session start from this one.
    GameManager::carriedSessionStart_.reset();
    Ads::loadUnderWay_ = 0;
    Ads::lastLoad_ = 0;
    Ads::loadAskedAt_ = 0;
    SessionGate::Close();
}

}  // namespace qvr
