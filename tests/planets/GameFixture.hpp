// A running game for tests: the engine with the local outside services, the real game scene and an
// in-memory trace (see GameHostFixture), started on the home panel and by default past tap-to-play, plus
// helpers that land, add planets, aim the waiting rocket and watch the sounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioManager.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Disabler.hpp"
#include "planets/Rocket.hpp"
#include "scene/Templates.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {

using nlohmann::json;

class GameFixture : public GameHostFixture<json> {
protected:
    // Start steps have run, the first planets exist and the first analytics back-end is ready.
    static constexpr int kWarmUpFrames = 5;
    static inline const std::string kTapToPlay = "tapToPlayBtn";

    void SetUp() override { Start(); }

    // A new game (the previous one goes first) as the program starts it, on the home panel; unless `play`
    // is false, the tap-to-play button is pressed after the warm-up. The trace is marked after that.
    void Start(uint64_t seed = 1, std::string storePath = {}, bool play = true) {
        HostConfig config;
        config.session.seed = seed;
        config.storePath = std::move(storePath);
        Launch(std::move(config));
        Step(kWarmUpFrames);
        if (play) {
            InputFrame tap;
            tap.clickWidget = &kTapToPlay;
            Step(1, tap);
            Step();
            if (Gm().IsMenuOpen()) throw std::logic_error("the home panel did not close on tap-to-play");
        }
        MarkTrace();
    }

    static Disabler& DisablerOf(CircleRotator& planet) { return *planet.Object().GetComponent<Disabler>(); }

    // ---- Landings -----------------------------------------------------------------------------------

    // A landing `distance` planets ahead, then one frame (new planets take their start steps).
    int32_t Land(int32_t distance) {
        int32_t gained = ScoreLanding(Active() + distance);
        Step();
        return gained;
    }

    // A planet from the game's template, 8 units above the last one; it starts on the next frame.
    CircleRotator& AddPlanet() {
        Vec3 at = Planet(Count() - 1).Object().Position() + Vec3(0, 8, 0);
        SceneObject& holder = E().scene.Instantiate(BuildPlanet, at);
        return *holder.GetComponentInChildren<CircleRotator>();
    }

    // ---- Rockets ------------------------------------------------------------------------------------

    // Steps until the waiting rocket, once the next frame has turned its planet, points at `point` (world)
    // as closely as it will; the caller's next frame is the one to press on. False if that never happens.
    bool StepUntilAimedAt(Vec2 point, float tolerance = 0.6f) {
        for (int i = 0; i < 600; ++i) {
            Rocket* rocket = WaitingRocket();
            if (!rocket) return false;
            CircleRotator& planet = Planet(Active());
            Vec2 c = planet.Object().Position().xy();
            float turn = -static_cast<float>(Gm().CurrentRotatorSpeed) * kDt;
            Vec2 up = rocket->Object().Up();
            float next = Miss(c, Rotate(up, turn), point);
            float after = Miss(c, Rotate(up, 2 * turn), point);
            if (next >= 0 && next < tolerance && (after < 0 || next <= after)) return true;
            Step();
        }
        return false;
    }
    // Steps to the frame before the best shot at the planet `index`: of the turns in the coming revolution,
    // the one whose flight line passes deepest inside the target's armed circle while clearing every other
    // armed circle on the way (the planets held where they are now). The caller presses on its next frame.
    bool StepUntilClearShotAt(int32_t index) {
        Rocket* rocket = WaitingRocket();
        if (!rocket) return false;
        Vec2 c = Planet(Active()).Object().Position().xy();
        Vec2 target = Planet(index).Object().Position().xy();
        float targetRadius = ArmedRadius(Planet(index));
        if (targetRadius <= 0) return false;
        float turn = -static_cast<float>(Gm().CurrentRotatorSpeed) * kDt;
        Vec2 up = rocket->Object().Up();
        int revolution = static_cast<int>(std::ceil(360.0f / std::abs(turn)));
        int best = 0;
        float bestMargin = 0;
        for (int k = 1; k <= revolution; ++k) {
            Vec2 dir = Rotate(up, static_cast<float>(k) * turn);
            float miss = Miss(c, dir, target);
            if (miss < 0) continue;
            float margin = targetRadius - miss;
            float reach = Dot(target - c, dir);
            for (int32_t j = 0; j < Count(); ++j) {
                float r = ArmedRadius(Planet(j));
                if (j == index || j == Active() || r <= 0) continue;
                Vec2 p = Planet(j).Object().Position().xy();
                float along = Dot(p - c, dir);
                if (along <= 0 || along > reach) continue;
                margin = std::min(margin, Miss(c, dir, p) - r - RocketSizes::kWidth * 0.5f);
            }
            if (margin > bestMargin) {
                bestMargin = margin;
                best = k;
            }
        }
        if (best == 0) return false;
        Step(best - 1);
        return true;
    }

    // ---- Sounds -------------------------------------------------------------------------------------

    void SilenceSounds() {
        for (auto& s : AudioManager::Instance()->sounds)
            if (s.source) s.source->Stop();
    }
    std::vector<SoundName> PlayingSounds() {
        std::vector<SoundName> out;
        for (auto& s : AudioManager::Instance()->sounds)
            if (s.source && s.source->IsPlaying()) out.push_back(s.name);
        return out;
    }

private:
    static float ArmedRadius(const CircleRotator& p) {
        for (auto* c : {&p.circleCollider1, &p.circleCollider2, &p.circleCollider3})
            if (*c && (*c)->IsEnabledInWorld()) return (*c)->WorldRadius();
        return 0;
    }
    // How far the line from `origin` along `dir` passes from `point`; negative when the point is behind.
    static float Miss(Vec2 origin, Vec2 dir, Vec2 point) {
        Vec2 v = point - origin;
        if (Dot(v, dir) <= 0) return -1;
        return std::abs(Cross(dir, v));
    }
};

}  // namespace qvr::test
