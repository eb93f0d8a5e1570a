#include "engine/core/Random.hpp"

namespace qvr {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t s = seed;
    state_ = SplitMix(s);
    inc_ = SplitMix(s) | 1u;
}

// PCG32 (XSH RR): small, fast and fully specified, unlike the standard distributions.
uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Multiply-shift maps 32 random bits onto the span without modulo bias worth noticing here.
    return static_cast<int>(min + static_cast<int64_t>((NextU32() * span) >> 32));
}

float Random::Range(float min, float max) {
    // 24 bits over [0, 1] inclusive, so both bounds can come out.
    float u = static_cast<float>(NextU32() >> 8) / 16777215.0f;
    float v = min + (max - min) * u;
    if (v > max && max >= min) v = max;
    return v;
}

}  // namespace qvr
