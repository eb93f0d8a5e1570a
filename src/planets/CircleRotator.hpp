// A planet: one link of the chain. It registers itself in creation order, turns while active, shows the
// points a landing on it would score, arms the one trigger circle for its distance, refills rockets and
// reacts to a landing on itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/Physics2D.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"
#include "generation/PlanetDrawingInfo.hpp"

namespace qvr {

class Rocket;

class CircleRotator : public Component {
public:
    // The planet registry, in creation order; a planet's position in it is its index number.
    static inline std::vector<CircleRotator*> AllLiveCircleRotators;
    static inline int32_t latestUniversalIndexNumber = 0;

    // Template references.
    Ref<SpriteRenderer> planetBgGFX, planetPatternGFX, planetShadeGFX, planetGlowGFX, ringGFX;
    Ref<SceneObject> planetGFXHolder;
    Ref<CircleCollider> circleCollider1, circleCollider2, circleCollider3;
    Ref<TextLabel> addingScoreText;
    Ref<Animator> hitScoreAnimator;
    Vec3 cameraOffset{0, 13, 0};
    Template rocketPrefab;
    Ref<SceneObject> rocketHolder;
    Ref<SceneObject> plusRocketHolder;
    SpritePtr earthSprite, moonSprite;

    int32_t universalIndexNumber = 0;
    // Written through SetContainsPlusRocket, so a resting planet wakes to show or hide its gift.
    bool containsPlusRocket = false;

    // Steps of this planet's parts that only have work once its place in the chain changed (the freezer),
    // or once it turned (the shade's light); they sleep in between, and the planet wakes them.
    std::vector<Ref<Component>> wakeOnChainChange;
    std::vector<Ref<Component>> wakeOnTurn;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    void UpdateDistanceToActive(int32_t distance);
    void OnRocketLanded(Rocket* rocket, int32_t gainedScore);
    void RefillRocket();
    int32_t GetIndexNumber() const { return _indexNumber; }
    int32_t GetUniversalIndexNumber() const { return universalIndexNumber; }
    void UpdateIndexNumber(int32_t indexNumber);
    void SetContainsPlusRocket(bool contains);
    // The active index, this planet's index, its score or its gift changed: what follows from them is
    // worked out again at the next per-frame pass. A planet that is not the active one rests in between.
    void OnChainChanged();

    const std::optional<PlanetDrawingInfo>& DrawingInfo() const { return _currentDrawingInfo; }
    int32_t AddingScore() const { return addingScore; }

private:
    void SetShown(const Ref<SpriteRenderer>& r, bool shown);
    static void Wake(const std::vector<Ref<Component>>& steps);
    std::optional<PlanetDrawingInfo> _currentDrawingInfo;
    int32_t _indexNumber = 0;
    int32_t addingScore = 0;
};

}  // namespace qvr
