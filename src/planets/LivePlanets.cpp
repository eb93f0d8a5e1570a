/*
 * Answers the generator by forwarding each question to the planet registry or the session
 * controller, and keeps nothing itself, so an answer holds only until either of them changes.
 */
#include "planets/LivePlanets.hpp"

#include "planets/CircleRotator.hpp"
#include "session/GameManager.hpp"

namespace qvr {
namespace {
// An index outside the registry throws; a negative one becomes a huge size_t and throws too.
CircleRotator& Planet(int32_t index) {
    return *CircleRotator::AllLiveCircleRotators.at(static_cast<size_t>(index));
}
}  // namespace

LivePlanets& LivePlanets::Get() {
    static LivePlanets field;
    return field;
}

Component& LivePlanets::PlanetAt(int32_t index) { return Planet(index); }

int32_t LivePlanets::Count() const {
    return static_cast<int32_t>(CircleRotator::AllLiveCircleRotators.size());
}

std::optional<int32_t> LivePlanets::ActiveIndex() const {
    const auto& gm = GameManager::Instance();
    // No session gives an empty result, which callers must tell apart from index 0, the first
    // planet.
    if (!gm) return std::nullopt;
    return gm->getCurrentActiveCircleRotatorIndex();
}

void LivePlanets::SetContainsPlusRocket(int32_t index, bool contains) {
    Planet(index).SetContainsPlusRocket(contains);
}

std::optional<int32_t> LivePlanets::PlusRockets() const {
    const auto& gm = GameManager::Instance();
    if (!gm) return std::nullopt;
    return gm->GetPlusRockets();
}

bool LivePlanets::chance(int32_t percent) {
    const auto& gm = GameManager::Instance();
    return gm && gm->chance(percent);
}

}  // namespace qvr
