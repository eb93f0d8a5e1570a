/*
 * Simulates a fixed pool of particles in which a slot with life 0 is free. A frame first ages and
 * moves the live ones, then, while playing, fills free slots at a steady rate. A burst draws on
 * the same slots, playing or not, and launched particles no longer follow the object.
 */
#include "engine/render/ParticleEmitter.hpp"

#include "engine/core/Time.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

void ParticleEmitter::OnFrame() {
    float dt = GetScene().Clock().DeltaTime();
    bool anyAlive = false;
    for (auto& p : particles_) {
        if (p.life <= 0) continue;
        p.age += dt;
        if (p.age >= p.life) {
            // Frees the slot early enough for the emission loop below to reuse it this frame.
            p.life = 0;
            continue;
        }
        p.position = p.position + p.velocity * dt;
        anyAlive = true;
    }
    if (!playing_) {
        // A paused system lets its particles live out their time, emitting none; then it has nothing to
        // do until it plays or bursts again.
        if (!anyAlive) SleepFrames();
        return;
    }
    // Fractions carry over between frames: at rate 60 and dt 0.01 the debt grows by 0.6, so the
    // second frame reaches 1.2, emits one and keeps 0.2.
    emitDebt_ += rate * dt;
    SceneObject& o = Object();
    Vec2 down = o.Up() * -1.0f;
    for (auto& p : particles_) {
        if (emitDebt_ < 1) break;
        if (p.life > 0) continue;
        emitDebt_ -= 1;
        float angle = random_.Range(-spreadDegrees, spreadDegrees);
        float s = speed + random_.Range(-speedJitter, speedJitter);
        p.position = o.TransformPoint(localOrigin);
        p.velocity = Rotate(down, angle) * s;
        p.age = 0;
        p.life = lifetime * random_.Range(0.7f, 1.0f);
        p.size = startSize;
    }
    if (emitDebt_ > 4) emitDebt_ = 4;  // a full pool does not bank emissions
}

void ParticleEmitter::Burst(Vec2 at, int count) {
    // A paused emitter may be asleep, and the burst's particles age and free their slots only in
    // OnFrame.
    WakeFrames();
    for (auto& p : particles_) {
        if (count <= 0) break;
        if (p.life > 0) continue;
        --count;
        float s = speed + random_.Range(-speedJitter, speedJitter);
        p.position = at;
        p.velocity = Rotate(Vec2{0, 1}, random_.Range(0.0f, 360.0f)) * s;
        p.age = 0;
        p.life = lifetime * random_.Range(0.7f, 1.0f);
        p.size = startSize;
    }
}

}  // namespace qvr
