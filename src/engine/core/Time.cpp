/*
 * Clamps raw frame time, then scales it into the game clock.
 */
#include "engine/core/Time.hpp"

#include <cmath>

namespace qvr {

void Time::Advance(float rawSeconds) {
    float dt = (std::isnan(rawSeconds) || rawSeconds < 0) ? 0.0f : rawSeconds;
    // A 2 s stall at scale 0.5 advances gameTime_ by about 0.167 s.
    if (dt > kMaxDeltaTime) dt = kMaxDeltaTime;
    unscaledDeltaTime_ = dt;
    deltaTime_ = dt * timeScale_;
    gameTime_ += deltaTime_;
    ++frameCount_;
}

}  // namespace qvr
