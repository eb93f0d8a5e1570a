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

// xorshift32: a tiny generator for fixed streams that must come out the same on every build (the art's
// shapes, the sounds' noise). Game play draws from Random.
class XorShift32 {
public:
    explicit XorShift32(uint32_t seed) : state_(seed ? seed : 1) {}  // from 0 it would stay at 0
    uint32_t NextU32() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1), on 24 bits.
    float Unit() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [a, b).
    float Uniform(float a, float b) { return a + (b - a) * Unit(); }

private:
    uint32_t state_;
};

}  // namespace qvr
