// The player's one piece: sits on the active planet, fires on a tap or Space, flies straight, lands on a
// later planet or reports a loss (an older planet, or flying longer than looseAfter).
#pragma once

#include <memory>
#include <optional>

#include "audio/Sound.hpp"
#include "engine/core/CallbackList.hpp"
#include "engine/physics/Physics2D.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class Rocket : public Component {
public:
    static inline CallbackList<Rocket*> OnRocketFireEvent;

    float speed = 35;
    Ref<ParticleEmitter> firesParticle;
    Ref<RigidBody2D> rigidBody;
    Ref<SceneObject> _GFX;
    Ref<SceneObject> ParticleSystem;
    Ref<BoxCollider> collider;
    float looseAfter = 0.5f;
    int32_t parentUniversalIndexNumber = 0;
    Sound takeOffSound;
    bool isSoftlyDestroyed = false;
    // While a panel is up and the rocket waits, its flame flickers low instead of standing still.
    bool idleFlame = false;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDestroy() override;

    void Fire();
    // For a take-off clip made after the rocket was built; a rocket that has one keeps it.
    void HandOverTakeOffClip(const std::shared_ptr<const AudioClip>& clip);
    bool IsFired() const { return isFired; }

private:
    bool IsTowardsTarget();
    void PlayTakeOffAudio();
    void StopTakeOffAudio(bool withFade = false, float lerpInSeconds = 0.5f);
    void SomeRocketFireEvent(Rocket* rocket);
    void OnGameOver();
    void OnLand();
    void Unsubscribe();

    bool isFired = false;
    bool isNotifiedLoose = false;
    CallbackToken rocketFired_ = 0, gameOver_ = 0;
    std::optional<Task> playCoroutine;
    TaskHandle playHandle;
    float firedTime = 0;
    float flameRate_ = 0;  // the flame's rate in flight
};

}  // namespace qvr
