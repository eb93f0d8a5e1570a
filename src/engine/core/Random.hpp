// The shared pseudo-random generator: the same seed gives the same run on every platform.
#pragma once

#include <cstdint>

namespace qvr {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    // Uniform whole number in [min, max); max <= min gives min.
    int Range(int min, int max);
    // Uniform float in [min, max], both bounds possible; equal bounds give that value.
    float Range(float min, float max);

private:
    uint64_t state_ = 0, inc_ = 0;
};

}  // namespace qvr
