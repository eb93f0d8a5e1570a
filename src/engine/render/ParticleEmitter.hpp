// A small particle system: a fixed pool of particles emitted from its object, simulated while playing.
#pragma once

#include <array>

#include "engine/core/Math.hpp"
#include "engine/core/Random.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

class ParticleEmitter : public Component {
public:
    ParticleEmitter() { AddKind(ComponentKind::Particles); }
    static constexpr int kMaxParticles = 48;
    struct Particle {
        Vec2 position, velocity;
        float age = 0, life = 0, size = 0;
    };

    // Emission, in the object's local frame: particles leave along -up with some spread.
    float rate = 60;  // per second
    float speed = 6, speedJitter = 2, spreadDegrees = 18;
    float lifetime = 0.35f, startSize = 0.35f, endSize = 0.05f;
    Color startColor{1, 0.85f, 0.3f, 1}, endColor{1, 0.2f, 0.05f, 0};
    Vec2 localOrigin{0, -0.6f};
    int sortingOrder = 0;

    void Play() {
        playing_ = true;
        WakeFrames();
    }
    void Pause() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    // Sends up to `count` particles out of `at` (world) in every direction at once, in the emitter's
    // colours; free slots only, so a burst over a full pool is smaller, never an allocation.
    void Burst(Vec2 at, int count);

    void OnFrame() override;
    const std::array<Particle, kMaxParticles>& Particles() const { return particles_; }

private:
    std::array<Particle, kMaxParticles> particles_{};
    float emitDebt_ = 0;
    bool playing_ = false;
    Random random_{7};
};

}  // namespace qvr
