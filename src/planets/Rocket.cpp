/*
 * Carries a rocket from waiting, through flight, to a landing or a loss. OnFrame turns a press
 * into Fire, then moves the rocket and times its flight, while OnTriggerEnter judges the planet it
 * meets. After a landing isSoftlyDestroyed closes the input, movement and trigger paths, and the
 * object lives on briefly so that its sound can fade. Rockets hear of each other's launches
 * through the shared OnRocketFireEvent.
 */
#include "planets/Rocket.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "audio/AudioManager.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "planets/CircleRotator.hpp"
#include "presentation/FeedbackStyle.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void Rocket::OnCreate() {
    if (firesParticle) {
        // Kept because the idle flicker overwrites the emitter's rate; OnFrame puts this value
        // back in flight.
        flameRate_ = firesParticle->rate;
        firesParticle->Object().SetActive(false);
        firesParticle->Pause();
    }
    takeOffSound.source = RefTo(Object().AddComponent<AudioSource>());
    takeOffSound.RefreshAudioSource();
    // Only prepared here and started in PlayTakeOffAudio. The target volume has to be read now,
    // since that method sets the volume to zero before the fade begins.
    playCoroutine = AudioManager::LerpVolume(0.2f, takeOffSound.source, takeOffSound.source->Volume());
    // Off while waiting, so the rocket cannot trigger the planet it sits on; Fire turns it on.
    if (collider) collider->SetEnabled(false);
}

void Rocket::OnStart() {
    isFired = false;
    rocketFired_ = OnRocketFireEvent.Add(this, &Rocket::SomeRocketFireEvent);
    if (auto gm = GameManager::Instance()) gameOver_ = gm->OnGameOver.Add(this, &Rocket::OnGameOver);
}

void Rocket::OnFrame() {
    if (isSoftlyDestroyed) return;
    Engine& engine = GetEngine();
    const auto& gm = GameManager::Instance();
    bool menuOpen = gm && gm->IsMenuOpen();
    if (!menuOpen && (engine.input.PointerDown() || engine.input.KeyDown(Key::Space))) {
        // A press meant for the UI neither fires nor lets a flying rocket move this frame.
        if (engine.input.PointerOverUI() || engine.input.Selected()) return;
        Fire();
    }
    if (!isFired) {
        if (firesParticle) {
            const bool idle = idleFlame && menuOpen;
            if (firesParticle->Object().ActiveSelf() != idle) firesParticle->Object().SetActive(idle);
            if (idle) {
                const float flicker =
                    std::abs(std::sin(2 * kPi * feedback::kIdleFlickerHz * engine.time.GameTime()));
                // The rate swings between 0.3 and 1 times the idle rate. The absolute sine makes
                // two pulses per period.
                firesParticle->rate = feedback::kIdleFlameRate * (0.3f + 0.7f * flicker);
                firesParticle->Play();
            } else {
                firesParticle->Pause();
            }
        }
        return;
    }
    if (firesParticle) firesParticle->rate = flameRate_;
    if (rigidBody) {
        Vec2 up = Object().Up();
        rigidBody->SetPosition(rigidBody->Position() + up * (speed * engine.time.DeltaTime()));
    }
    // Reported once, and the rocket flies on afterwards. With the default speed of 35 and limit of
    // 0.5 seconds it has covered about 17.5 units by then.
    if (!isNotifiedLoose && engine.time.GameTime() - firedTime >= looseAfter) {
        isNotifiedLoose = true;
        Log::Info("loose 1");
        if (gm) {
            gm->feedback.OnRocketLost.Raise(Object().Position().xy());
            gm->OnLoose();
        }
    }
    if (firesParticle) {
        firesParticle->Object().SetActive(true);
        firesParticle->Play();
    }
}

void Rocket::Fire() {
    if (isFired) return;
    // Has to run before SetParent below: the check finds the planet through the rocket's parents
    // and throws once they are gone.
    bool t = IsTowardsTarget();
    Log::Info(std::string("isTowardsTarget: ") + (t ? "True" : "False"));
    if (!t) PlayTakeOffAudio();
    if (collider) collider->SetEnabled(true);
    // Off its holder, the rocket no longer turns with the planet.
    Object().SetParent(nullptr, true);
    isFired = true;
    firedTime = GetEngine().time.GameTime();
    OnRocketFireEvent.Raise(this);
    GetScene().Destroy(Object(), 5.0f);
}

bool Rocket::IsTowardsTarget() {
    SceneObject* holder = Object().Parent();
    CircleRotator* parentRotator =
        holder && holder->Parent() ? holder->Parent()->GetComponent<CircleRotator>() : nullptr;
    if (!parentRotator) throw std::runtime_error("parentRotator is null");
    Vec2 origin = parentRotator->Object().Position().xy();
    // Cast from the planet's centre along the rocket's nose. The last planet of a batch lies 3 * 8
    // = 24 units ahead, just within the 25 units searched.
    RaycastHit hit = GetScene().Physics().CircleCast(origin, 0.4f, Object().Up(), 25.0f);
    return hit && hit.collider->Object().Name() == "Planet";
}

void Rocket::HandOverTakeOffClip(const std::shared_ptr<const AudioClip>& clip) {
    if (takeOffSound.clip) return;
    takeOffSound.clip = clip;
    if (takeOffSound.source) takeOffSound.source->HandOverClip(clip);
}

void Rocket::PlayTakeOffAudio() {
    Log::Info("Rocket.PlayTakeOffAudio()");
    if (!takeOffSound.source) return;
    takeOffSound.source->Play();
    takeOffSound.source->SetVolume(0);
    if (playCoroutine) {
        // A task can be started once, so it is moved out and the optional emptied.
        playHandle = StartTask(std::move(*playCoroutine));
        playCoroutine.reset();
    }
}

void Rocket::StopTakeOffAudio(bool withFade, float lerpInSeconds) {
    StopTask(playHandle);
    Log::Info(std::string("Rocket.StopTakeOffAudio(withFade: ") + (withFade ? "True" : "False") + ")");
    if (!takeOffSound.source) return;
    if (!withFade) {
        takeOffSound.source->Stop();
        return;
    }
    Ref<AudioSource> source = takeOffSound.source;
    // The lambda holds its own reference and tests it, because the source may be gone when the
    // fade ends.
    StartTask(AudioManager::LerpVolume(lerpInSeconds, source, 0, [source] {
        if (source) source->Stop();
    }));
}

void Rocket::SomeRocketFireEvent(Rocket* rocket) {
    // The firing rocket receives its own event and must not silence itself; a landed one is
    // already fading out.
    if (rocket != this && !isSoftlyDestroyed) StopTakeOffAudio(false, 0.5f);
}

void Rocket::OnGameOver() {
    if (!isSoftlyDestroyed) StopTakeOffAudio(true, 0.5f);
}

void Rocket::OnTriggerEnter(Collider& other) {
    // A swept step can report several circles on one path; once landed, the rocket is out of play.
    if (isSoftlyDestroyed) return;
    SceneObject& target = other.Object();
    if (target.Tag() != "Circle") return;
    auto* planet = target.GetComponent<CircleRotator>();
    if (!planet) return;
    int32_t u = planet->GetUniversalIndexNumber();
    int32_t i = planet->GetIndexNumber();
    Log::Info(target.Tag() + ", collision: " + target.Name() + ", targetIndex: " + std::to_string(u));
    const auto& gm = GameManager::Instance();
    // A rocket from planet 7 lands on 9, but hitting 7 itself or anything older is a loss.
    if (u > parentUniversalIndexNumber) {
        // Goes first, so the rocket is out of play and unsubscribed before the session reacts to
        // the landing. The planet comes last because it needs the score from OnCollision.
        OnLand();
        const int32_t gained = gm ? gm->OnCollision(i) : 0;
        planet->OnRocketLanded(this, gained);
    } else {
        if (gm) {
            gm->feedback.OnRocketLost.Raise(Object().Position().xy());
            gm->OnLoose();
        }
        isNotifiedLoose = true;
        GetScene().Destroy(Object());
    }
}

// Runs twice for a landed rocket, from OnLand and again from OnDestroy, so removing has to
// tolerate a registration that is already gone.
void Rocket::Unsubscribe() {
    if (auto gm = GameManager::Instance()) gm->OnGameOver.Remove(gameOver_);
    OnRocketFireEvent.Remove(rocketFired_);
}

void Rocket::OnLand() {
    isSoftlyDestroyed = true;
    if (ParticleSystem) ParticleSystem->SetActive(false);
    if (_GFX) _GFX->SetActive(false);
    Unsubscribe();
    StopTakeOffAudio(true, 0.7f);
    GetScene().Destroy(Object(), 1.0f);
}

void Rocket::OnDestroy() {
    StopTakeOffAudio(false, 0.5f);
    Unsubscribe();
}

}  // namespace qvr
