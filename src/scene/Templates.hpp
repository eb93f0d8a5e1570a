// The planet and rocket templates, built in code, and the sizes they share.
#pragma once

#include <memory>

#include "engine/scene/Scene.hpp"
#include "engine/sound/AudioClip.hpp"

namespace qvr {

struct PlanetSizes {
    static constexpr float kRadius = 1.3f;                // drawn body radius (1.2x larger while active)
    static constexpr float kGlowRadius = kRadius * 2.2f;  // the soft glow around the body
    // The "+N" label under a planet ahead.
    static constexpr float kLabelSize = 0.8f;
    static constexpr float kLabelDrop = kRadius + 1.3f;
    // Trigger circles for a planet 1, 2 or 3 ahead: a little wider for the longer jumps, whose angular
    // window at full speed would otherwise be only a couple of frames.
    static constexpr float kTrigger1 = 1.9f;
    static constexpr float kTrigger2 = 2.1f;
    static constexpr float kTrigger3 = 2.3f;
    static constexpr float kRocketRim = kRadius + 0.6f;  // the rocket holder, just outside the body
};

struct RocketSizes {
    // The third planet ahead is 24 units away: from the rim (1.9) to its trigger edge (24 - 2.3) is about
    // 19.8 units, which 60 units/s covers in 0.33 s, inside the default 0.5 s flight time with room for a
    // planet still gliding into place. A miss flies 30 units and then reports "loose 1": nothing lies
    // beyond the third planet ahead, so a jump into empty space always ends that way.
    static constexpr float kSpeed = 60.0f;
    static constexpr float kLooseAfter = 0.5f;
    static constexpr float kLength = 1.3f;
    static constexpr float kWidth = 0.55f;
};

// How far a planet ahead is drawn to either side of its centre (its glow, or half its widest label "+10"),
// and a small gap. The generator keeps planets this far inside the playfield's sides, so every target
// shows whole.
float PlanetSideReach();

SceneObject& BuildPlanet(Scene& scene);
// Gives the take-off clip to the rockets built from now on and to those already in `scene`.
void HandOverTakeOffClip(Scene& scene, const std::shared_ptr<const AudioClip>& clip);
SceneObject& BuildRocket(Scene& scene);

}  // namespace qvr
