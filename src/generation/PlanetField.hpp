// What the generator reads and marks of the run it places planets for: the live planets by their registry
// index and which is active, and the session's plus rockets and chance. The play module implements it over
// the planet registry and the session controller; the scene hands it to the generator.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/scene/Component.hpp"

namespace qvr {

class PlanetField {
public:
    // The planet at a registry index (its object is the planet, the object's parent its holder); an index
    // outside the registry throws std::out_of_range.
    virtual Component& PlanetAt(int32_t index) = 0;
    // How many planets the registry holds, and the active one's index (none while there is no session).
    virtual int32_t Count() const = 0;
    virtual std::optional<int32_t> ActiveIndex() const = 0;
    virtual void SetContainsPlusRocket(int32_t index, bool contains) = 0;
    // The plus rockets the run holds; none while there is no session.
    virtual std::optional<int32_t> PlusRockets() const = 0;
    virtual bool chance(int32_t percent) = 0;

protected:
    ~PlanetField() = default;
};

}  // namespace qvr
