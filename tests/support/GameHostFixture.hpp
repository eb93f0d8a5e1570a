// What the whole-game fixtures share: the host with the local outside services and an in-memory trace,
// started from a clean slate, the live session and its planets, frames, and a landing scored the way the
// rocket does. Each fixture adds its own start (warm-up, tap-to-play) and helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GameHost.hpp"
#include "PosixFiles.hpp"
#include "engine/core/Log.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Rocket.hpp"
#include "presentation/Menu.hpp"
#include "scene/GameStatics.hpp"
#include "session/GameManager.hpp"
#include "support/TraceReader.hpp"

namespace qvr::test {

// `Json` is what trace lines parse into (see TraceReader).
template <class Json>
class GameHostFixture : public ::testing::Test, protected TraceReader<Json> {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void TearDown() override {
        if (host_) {
            EXPECT_EQ(host_->ErrorLines(), expectedErrorLines) << "unexpected error lines in the log";
        }
        Stop();
    }

    // A new game from `config` (the previous one goes first) with its trace kept in memory and read from
    // the start, on POSIX files and, unless told otherwise, the runtime of a POSIX process. No frame runs.
    void Launch(HostConfig config, HostRuntime runtime = PosixRuntime()) {
        Stop();
        Log::SetEcho(false);
        config.keepTrace = true;
        config.files = &PosixFiles();
        config.runtime = runtime;
        host_ = std::make_unique<GameHost>(std::move(config));
        std::string error;
        if (!host_->Init(error)) throw std::runtime_error("the game did not start: " + error);
        this->ReadFrom(host_->GetTrace());
    }

    void Stop() {
        this->ReadFrom(nullptr);
        host_.reset();
        ResetGameStatics();  // some pointed into the session that just went
        Log::SetEcho(true);
    }

    GameHost& Host() { return *host_; }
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

    static Rocket* WaitingRocketOn(CircleRotator& planet) {
        if (!planet.rocketHolder) return nullptr;
        for (auto* child : planet.rocketHolder->Children())
            if (auto* r = child->GetComponent<Rocket>(); r && !r->IsFired() && !child->IsDestroyed())
                return r;
        return nullptr;
    }
    Rocket* WaitingRocket() { return WaitingRocketOn(Planet(Active())); }

    void Step(int frames = 1, const InputFrame& input = {}, float dt = kDt) {
        for (int i = 0; i < frames; ++i) host_->Frame(dt, input);
    }
    static InputFrame Space() {
        InputFrame f;
        f.space = true;
        return f;
    }
    static InputFrame Escape() {
        InputFrame f;
        f.escape = true;
        return f;
    }
    static InputFrame TapAt(Vec2 canvasPoint) {
        InputFrame f;
        f.pointerDown = true;
        f.pointer = canvasPoint;
        return f;
    }

    // What the rocket's contact step does on a landing on the planet at `target`: the rocket that made the
    // jump leaves the active planet, the session scores, then the landed planet reacts. No frame runs.
    int32_t ScoreLanding(int32_t target) {
        CircleRotator& from = Planet(Active());
        if (from.rocketHolder)
            for (auto* child : from.rocketHolder->Children()) E().scene.Destroy(*child);
        const int32_t gained = Gm().OnCollision(target);
        Planet(target).OnRocketLanded(nullptr, gained);
        return gained;
    }

    int expectedErrorLines = 0;

private:
    std::unique_ptr<GameHost> host_;
};

}  // namespace qvr::test
