#include "TouchFeedback.hpp"

#include <emscripten.h>

#include "GameHost.hpp"

namespace qvr::web {
namespace {

// Browsers refuse (with a console note) to vibrate before the player has touched the page, so a page the
// built-in player runs alone stays still.
// clang-format off
EM_JS(void, qvr_vibrate, (int ms), {
    if (typeof navigator.vibrate !== "function") return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

}  // namespace

void TouchFeedback::AfterFrame(const GameHost& host) {
    const int64_t landings = host.Stats().Landings(), losses = host.Stats().Losses();
    if (landings == landings_ && losses == losses_) return;
    const bool lost = losses > losses_;
    landings_ = landings;
    losses_ = losses;
    if (host.Readout().muted) return;
    qvr_vibrate(lost ? kLossMs : kLandingMs);
}

}  // namespace qvr::web
