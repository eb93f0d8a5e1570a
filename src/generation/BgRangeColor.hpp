// One background colour band: from this score on, the gradient runs from topColor to botColor.
#pragma once

#include <cstdint>

#include "engine/core/Math.hpp"

namespace qvr {

struct BgRangeColor {
    BgRangeColor(int32_t fromScore_, Color topColor_, Color botColor_)
        : fromScore(fromScore_), topColor(topColor_), botColor(botColor_) {}
    int32_t fromScore;
    Color topColor;
    Color botColor;
};

}  // namespace qvr
