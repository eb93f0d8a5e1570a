// How the game answers the player: every duration, size and colour of the landing, loss, save, best-score,
// milestone and first-steps feedback, in one place. Durations in seconds of game time, world sizes in world
// units, canvas sizes in units of the 1080 x 1920 canvas.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Math.hpp"

namespace qvr::feedback {

// The "+N" pop-up that rises from the planet landed on; a bigger jump pops larger and brighter.
constexpr int kPopups = 3;  // at most this many at once (a fast player lands about twice a second)
constexpr float kPopupSeconds = 0.8f;
constexpr float kPopupRise = 2.6f;
constexpr float kPopupStartUp = 1.2f;                          // above the planet's centre
constexpr std::array<float, 3> kPopupSize{0.9f, 1.25f, 1.6f};  // "+1", "+5", "+10"
constexpr std::array<Color, 3> kPopupColor{Color(0.92f, 0.94f, 1, 1), Color(1, 0.93f, 0.55f, 1),
                                           Color(1, 0.8f, 0.2f, 1)};

// The burst in the landed planet's colour, and the rocket's when it is lost.
constexpr int kLandingParticles = 18;
constexpr int kLossParticles = 36;
constexpr float kBurstSpeed = 9, kBurstSpeedJitter = 3, kBurstLife = 0.5f;
constexpr float kBurstStartSize = 0.6f, kBurstEndSize = 0.1f;
constexpr Color kLossStart{1, 0.7f, 0.25f, 1}, kLossEnd{1, 0.15f, 0.05f, 0};

// A lost rocket: a white flash over the world and a shake of the drawing (never of the camera itself).
constexpr float kFlashSeconds = 0.15f;
constexpr float kFlashAlpha = 0.35f;
constexpr float kShakeSeconds = 0.2f;
constexpr float kShakeWorld = 0.45f;  // the largest offset, at the start, fading to none

// A saved run: the plus-rocket badge flies from under the score to the new rocket.
constexpr float kFlySeconds = 0.45f;
constexpr float kFlyEndScale = 0.4f;

// The best score, small under the score during a run; it never reads more than the score shown.
constexpr float kBestLineSize = 30;
constexpr Color kBestLineColor{0.78f, 0.74f, 0.95f, 0.85f};

// "NEW BEST", the game-over headline of a run that set it: it pops in, then breathes.
constexpr float kNewBestPopSeconds = 0.45f;
constexpr float kNewBestBreathe = 0.06f;  // of its size, once a second

// A banner in the HUD band, in the best score's place, as the score crosses a colour band's start.
constexpr std::array<int32_t, 3> kMilestones{100, 200, 300};
constexpr float kBannerSize = 46;
constexpr float kBannerSeconds = 1.6f;
constexpr float kBannerPopSeconds = 0.25f;

// Each colour band's accent (from 0, 100, 200, 300): its banner's colour, and the two late bands' stars.
constexpr std::array<Color, 4> kBandAccent{Color(1, 1, 1, 1), Color(1, 0.58f, 0.86f, 1),
                                           Color(0.6f, 0.95f, 1, 1), Color(1, 0.8f, 0.35f, 1)};
constexpr std::array<Color, 4> kStarTint{Color(1, 1, 1, 1), Color(1, 1, 1, 1), kBandAccent[2],
                                         kBandAccent[3]};
constexpr float kStarTintSeconds = 1.5f;

// The rocket's flame flickers while it waits on the home panel.
constexpr float kIdleFlameRate = 22;  // particles per second at the flicker's top
constexpr float kIdleFlickerHz = 3;

// First steps: a hint beside the active planet and the rocket's path, dotted, until the first landing.
constexpr int kPathDots = 16;
constexpr float kPathFirst = 1.2f, kPathStep = 1.3f;  // from the rocket's nose outwards
constexpr float kPathDotSize = 0.32f;
constexpr Color kPathColor{1, 1, 1, 0.45f};
constexpr float kHintBelow = 3.6f;
constexpr float kHintSize = 0.62f;
constexpr Color kHintColor{1, 1, 1, 0.9f};

}  // namespace qvr::feedback
