// What the host reads of the running session, in plain numbers: after each frame for its run statistics,
// and for a front-end's summary or test hook. Reading changes nothing.
#pragma once

#include <cstdint>

namespace qvr {

struct SessionSnapshot {
    bool live = false;  // a session controller exists; everything below is 0 or false without one
    int32_t score = 0;
    int32_t highScore = 0;
    int32_t speed = 0;  // the planets' rotation speed
    int32_t looseCount = 0;
    int32_t plusRockets = 0;
    bool loosed = false;
    bool menuOpen = false;
    bool gameOverShown = false;  // the game-over panel is up
    bool offerShown = false;     // ... and offers a video to continue
    bool muted = false;          // the player's mute switch (the audio manager outlives the session)
    bool covered = false;        // the scene change's cover is up: the picture fades in from it or out to it
    // The remote settings the game plays with (each remote value, or its default; the start speed the
    // run started at).
    int32_t startSpeed = 0, maxSpeed = 0, increaseSpeed = 0, giftRocketChancePercent = 0;
};

SessionSnapshot ProbeSession();

}  // namespace qvr
