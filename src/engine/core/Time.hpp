// Frame time and the game clock. Game code reads time only from here; front-ends inject it.
#pragma once

#include <cstdint>

namespace qvr {

class Time {
public:
    // A stall never advances the game by more than this in one frame.
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;

    // Starts a frame of `rawSeconds` real time. NaN and negative times count as 0.
    void Advance(float rawSeconds);

    float DeltaTime() const { return deltaTime_; }  // scaled, clamped
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // The sum of scaled frame times since start. It is kept in double precision: summed in float it
    // would drift by seconds within an hour and stop once a frame falls below half its last digit.
    // Game code reads the float; the engine's own timers (task waits, delayed destruction) the double.
    float GameTime() const { return static_cast<float>(gameTime_); }
    double GameSeconds() const { return gameTime_; }
    float TimeScale() const { return timeScale_; }
    // A negative or NaN scale stops the clock rather than running it backwards or poisoning it.
    void SetTimeScale(float scale) { timeScale_ = (scale >= 0) ? scale : 0; }
    int64_t FrameCount() const { return frameCount_; }

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    double gameTime_ = 0;
    int64_t frameCount_ = 0;
};

}  // namespace qvr
