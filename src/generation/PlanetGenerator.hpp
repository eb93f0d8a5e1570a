// Keeps three planets ahead of the active one: glides the planets already ahead onto the new layout,
// creates the missing ones, keeps the batch together horizontally, and may place a gift plus rocket.
#pragma once

#include <cstdint>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/Task.hpp"
#include "generation/PlanetField.hpp"

namespace qvr {

class PlanetGenerator : public Component {
public:
    static Ref<PlanetGenerator> Instance() { return instance_; }
    Template PlanetPrefab;
    // How far a planet is drawn to either side of its centre (glow, label), in world units: the
    // playfield's half-width is inset by it, so a planet centred on the side still shows whole.
    float planetReach = 0;
    // The planets and the session it places for; set by the scene.
    PlanetField* field = nullptr;

    void OnCreate() override { instance_ = RefTo(this); }
    void OnStart() override;
    void OnDestroy() override;
    void GenerateNextBatch(int32_t aheadCount, int32_t spawnerIndex);
    // After a change of the window's shape: each planet ahead that now reaches past the playfield's side
    // glides inside it, at its distance from the active planet and above it.
    void FitAheadIntoPlayfield();
    // How far ahead the last planet of a batch lies: what the camera's framing keeps in view.
    static constexpr float FarthestAhead() { return BatchCount * GeneratorDistance; }

private:
    static constexpr int32_t BatchCount = 3;
    static constexpr float GeneratorDistance = 8.0f;
    static constexpr float GeneratorMinDegree = 45.0f;
    static constexpr float GeneratorMaxDegree = 135.0f;
    static constexpr float DegreeDistanceThreshold = 30.0f;

    void _SpawnGiftRocket(int32_t spawnerIndex);
    Task LerpCirclePosotion(float lerpSpeed, Component* circleRotator, Vec3 newPosition);
    PlanetField& Field() const;
    // Half the playfield's width, less what a planet draws beyond its centre.
    float HalfWidth() const;
    static inline Ref<PlanetGenerator> instance_;
    CallbackToken playfieldChanged_ = 0;
};

}  // namespace qvr
