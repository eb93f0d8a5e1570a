// A running game for tests: the engine with the local outside services, the real game scene and an
// in-memory trace, plus helpers that score landings the way the rocket does, add planets, aim the
// waiting rocket and read the trace.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameHost.hpp"
#include "audio/AudioManager.hpp"
#include "generation/GameColors.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Disabler.hpp"
#include "planets/Rocket.hpp"
#include "platform/Log.hpp"
#include "presentation/Menu.hpp"
#include "scene/Templates.hpp"
#include "session/GameManager.hpp"

namespace qvr::test {

using nlohmann::json;

class GameFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;
    // Start steps have run, the first planets exist and the first analytics back-end is ready.
    static constexpr int kWarmUpFrames = 5;
    static inline const std::string kTapToPlay = "tapToPlayBtn";

    void SetUp() override { Start(); }
    void TearDown() override {
        if (host_) {
            EXPECT_EQ(host_->ErrorLines(), expectedErrorLines) << "unexpected error lines in the log";
        }
        Stop();
    }

    // A new game (the previous one goes first) as the program starts it, on the home panel; unless `play`
    // is false, the tap-to-play button is pressed after the warm-up. The trace is marked after that.
    void Start(uint64_t seed = 1, std::string storePath = {}, bool play = true) {
        Stop();
        // A reset sets these in play; a new engine in the same process must do the same.
        CircleRotator::AllLiveCircleRotators.clear();
        CircleRotator::latestUniversalIndexNumber = 0;
        Menu::ShouldShowHome = true;
        Log::SetEcho(false);
        HostConfig config;
        config.seed = seed;
        config.keepTrace = true;
        config.storePath = std::move(storePath);
        host_ = std::make_unique<GameHost>(config);
        std::string error;
        if (!host_->Init(error)) throw std::runtime_error("the game did not start: " + error);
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

    void Stop() {
        host_.reset();
        GameColors::AvailablePlanetPatterns = nullptr;  // pointed into the session that just went
        Log::SetEcho(true);
    }

    Engine& E() { return host_->GetEngine(); }
    GameManager& Gm() {
        auto gm = GameManager::Instance();
        if (!gm) throw std::logic_error("no live GameManager");
        return *gm;
    }
    static std::vector<CircleRotator*>& Registry() { return CircleRotator::AllLiveCircleRotators; }
    static int32_t Count() { return static_cast<int32_t>(Registry().size()); }
    static CircleRotator& Planet(int32_t index) { return *Registry().at(static_cast<size_t>(index)); }
    int32_t Active() { return Gm().getCurrentActiveCircleRotatorIndex(); }
    static Disabler& DisablerOf(CircleRotator& planet) { return *planet.Object().GetComponent<Disabler>(); }

    void Step(int frames = 1, const InputFrame& input = {}) {
        for (int i = 0; i < frames; ++i) host_->Frame(kDt, input);
    }
    static InputFrame Space() {
        InputFrame f;
        f.space = true;
        return f;
    }
    static InputFrame TapAt(Vec2 canvasPoint) {
        InputFrame f;
        f.pointerDown = true;
        f.pointer = canvasPoint;
        return f;
    }

    // ---- Landings -----------------------------------------------------------------------------------

    // What the rocket's contact step does on a landing on the planet at `target`: the rocket that made
    // the jump leaves the active planet, the session scores, then the landed planet reacts. No frame runs.
    int32_t ScoreLanding(int32_t target) {
        CircleRotator& from = Planet(Active());
        if (from.rocketHolder)
            for (auto* child : from.rocketHolder->Children()) E().scene.Destroy(*child);
        int32_t before = Gm().getScore();
        Gm().OnCollision(target);
        int32_t gained = Gm().getScore() - before;
        Planet(target).OnRocketLanded(nullptr, gained);
        return gained;
    }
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

    static Rocket* WaitingRocketOn(CircleRotator& planet) {
        if (!planet.rocketHolder) return nullptr;
        for (auto* child : planet.rocketHolder->Children())
            if (auto* r = child->GetComponent<Rocket>(); r && !r->IsFired() && !child->IsDestroyed())
                return r;
        return nullptr;
    }
    Rocket* WaitingRocket() { return WaitingRocketOn(Planet(Active())); }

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

    // ---- Trace --------------------------------------------------------------------------------------

    void MarkTrace() { mark_ = host_->GetTrace()->Lines().size(); }
    // Every trace line after the mark (or from the start).
    std::vector<json> TraceLines(bool sinceMark = true) {
        std::vector<json> out;
        auto lines = host_->GetTrace()->Lines();
        for (size_t i = sinceMark ? mark_ : 0; i < lines.size(); ++i) out.push_back(json::parse(lines[i]));
        return out;
    }
    std::vector<json> OfKind(const std::string& kind) {
        std::vector<json> out;
        for (auto& l : TraceLines())
            if (l.value("kind", "") == kind) out.push_back(l);
        return out;
    }
    // Events of the second back-end, which gets every event of a non-test build.
    std::vector<json> Events(const std::string& name) {
        std::vector<json> out;
        for (auto& e : OfKind("event"))
            if (e.value("backend", 0) == 2 && e.value("name", "") == name) out.push_back(e);
        return out;
    }
    std::vector<std::string> Logs() {
        std::vector<std::string> out;
        for (auto& l : OfKind("log")) out.push_back(l.value("text", ""));
        return out;
    }
    int CountLogs(const std::string& text) {
        int n = 0;
        for (auto& l : Logs()) n += l == text ? 1 : 0;
        return n;
    }
    int CountLogsStartingWith(const std::string& prefix) {
        int n = 0;
        for (auto& l : Logs()) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> Achievements() {
        std::vector<std::string> out;
        for (auto& a : OfKind("achievement")) out.push_back(a.value("id", ""));
        return out;
    }

    int expectedErrorLines = 0;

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

    std::unique_ptr<GameHost> host_;
    size_t mark_ = 0;
};

}  // namespace qvr::test
