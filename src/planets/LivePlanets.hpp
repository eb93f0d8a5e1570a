// The generator's view of the run, over the planet registry (AllLiveCircleRotators) and the session
// controller. Stateless: one shared instance serves every scene.
#pragma once

#include "generation/PlanetField.hpp"

namespace qvr {

class LivePlanets final : public PlanetField {
public:
    static LivePlanets& Get();

    Component& PlanetAt(int32_t index) override;
    int32_t Count() const override;
    std::optional<int32_t> ActiveIndex() const override;
    void SetContainsPlusRocket(int32_t index, bool contains) override;
    std::optional<int32_t> PlusRockets() const override;
    bool chance(int32_t percent) override;
};

}  // namespace qvr
