/*
 * Copies the session's state out of several singletons into one plain struct. Each singleton is
 * checked on its own, so a missing one leaves its fields at their defaults, and the remote
 * settings fall back to the compiled-in constants.
 */
#include "scene/SessionProbe.hpp"

#include "audio/AudioManager.hpp"
#include "presentation/Menu.hpp"
#include "presentation/TransitionManager.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"

namespace qvr {

SessionSnapshot ProbeSession() {
    SessionSnapshot s;
    if (const auto& gm = GameManager::Instance()) {
        s.live = true;
        s.score = gm->getScore();
        s.highScore = gm->getHighScore();
        s.speed = gm->CurrentRotatorSpeed;
        s.looseCount = gm->LooseCount();
        s.plusRockets = gm->GetPlusRockets();
        s.loosed = gm->IsLoosed();
        s.menuOpen = gm->IsMenuOpen();
        // The menu can be absent while the manager lives; both panel flags then stay false.
        if (const auto& menu = gm->menu) {
            s.gameOverShown = menu->GameOverShown();
            s.offerShown = menu->OfferShown();
        }
    }
    if (const auto& audio = AudioManager::Instance()) s.muted = audio->GetMutedState();
    if (const auto& cover = TransitionManager::Instance()) s.covered = cover->Object().ActiveInHierarchy();
    auto remote = RemoteConfigManager::Instance();
    using Defaults = RemoteConfigManager;
    s.startSpeed = remote ? remote->GetStartSpeed() : Defaults::DefaultStartSpeed;
    // What the run started at, which a fetch completed since may have changed for the next one.
    if (const auto& gm = GameManager::Instance(); gm && gm->RunStartSpeed() != 0)
        s.startSpeed = gm->RunStartSpeed();
    s.maxSpeed = remote ? remote->GetMaxSpeed() : Defaults::DefaultMaxSpeed;
    s.increaseSpeed = remote ? remote->GetIncreaseSpeed() : Defaults::DefaultIncreaseSpeed;
    s.giftRocketChancePercent =
        remote ? remote->GetGiftRocketChancePercent() : Defaults::DefaultGiftRocketChancePercent;
    return s;
}

}  // namespace qvr
