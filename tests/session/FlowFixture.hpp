// The whole game for flow tests (loss, continue, reset, menu, sound, transitions): the shared host with
// the local outside services and an in-memory trace, started as the program starts it, plus helpers to
// press buttons by name, lose a run, score landings the way the rocket does and read the trace.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameHost.hpp"
#include "audio/AudioManager.hpp"
#include "generation/GameColors.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Rocket.hpp"
#include "platform/Log.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/Menu.hpp"
#include "session/GameManager.hpp"

namespace qvr {

// Readable failure messages for the value types the flow tests compare.
// Nine digits tell every float apart.
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << std::setprecision(9) << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline void PrintTo(const Vec3& v, std::ostream* os) {
    *os << std::setprecision(9) << "Vec3(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace test {

// Trace lines keep their fields in the order they were written: the order of event parameters matters.
using ojson = nlohmann::ordered_json;

struct FlowOptions {
    uint64_t seed = 1;
    bool debugBuild = false;
    bool testAds = false;
    RuntimePlatform platform = RuntimePlatform::Android;
    AdFill adFill = AdFill::Always;
    AdWatch adWatch = AdWatch::Full;
    std::string storePath;  // empty: an in-memory store
    int warmUpFrames = 5;   // start steps done, the first planets exist, the first analytics back-end ready
    bool play = true;       // press tap-to-play after the warm-up
};

class FlowFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;
    // A rewarded video is loaded this long after a scene starts (network start-up plus the load).
    static constexpr float kAdReadySeconds = 2.2f;

    void TearDown() override {
        if (host_) {
            EXPECT_EQ(host_->ErrorLines(), expectedErrorLines) << "unexpected error lines in the log";
        }
        Stop();
        for (auto& path : tempFiles_) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            std::filesystem::remove(path + ".tmp", ignored);
        }
    }

    // A path for a file of this test's own (removed afterwards); the file does not exist yet.
    std::string TempFile(const std::string& name) {
        static int counter = 0;
        std::string path = ::testing::TempDir() + "qvr-flow-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + "-" + name;
        std::filesystem::remove(path);
        tempFiles_.push_back(path);
        return path;
    }

    // A new game (the previous one goes first), then the warm-up and, unless told otherwise, tap-to-play.
    // The trace is marked after that.
    void Start(const FlowOptions& options = {}) {
        Stop();
        // What a reset sets in play; a new engine in the same process must start from the same.
        CircleRotator::AllLiveCircleRotators.clear();
        CircleRotator::latestUniversalIndexNumber = 0;
        Menu::ShouldShowHome = true;
        Log::SetEcho(false);
        HostConfig config;
        config.seed = options.seed;
        config.debugBuild = options.debugBuild;
        config.testAds = options.testAds;
        config.platform = options.platform;
        config.adFill = options.adFill;
        config.adWatch = options.adWatch;
        config.storePath = options.storePath;
        config.keepTrace = true;
        host_ = std::make_unique<GameHost>(config);
        std::string error;
        if (!host_->Init(error)) throw std::runtime_error("the game did not start: " + error);
        Step(options.warmUpFrames);
        if (options.play) {
            Click("tapToPlayBtn");
            if (GetMenu().IsShowing()) throw std::logic_error("the home panel did not close on tap-to-play");
        }
        MarkTrace();
    }

    void Stop() {
        host_.reset();
        GameColors::AvailablePlanetPatterns = nullptr;  // pointed into the session that just went
        Log::SetEcho(true);
    }

    GameHost& Host() { return *host_; }
    Engine& E() { return host_->GetEngine(); }
    float Now() { return E().time.GameTime(); }
    GameManager& Gm() {
        auto gm = GameManager::Instance();
        if (!gm) throw std::logic_error("no live GameManager");
        return *gm;
    }
    Menu& GetMenu() {
        if (!Gm().menu) throw std::logic_error("the GameManager has no menu");
        return *Gm().menu;
    }
    AudioManager& Audio() {
        auto audio = AudioManager::Instance();
        if (!audio) throw std::logic_error("no live AudioManager");
        return *audio;
    }
    Sound& SoundOf(SoundName name) {
        for (auto& s : Audio().sounds)
            if (s.name == name) return s;
        throw std::logic_error("no such sound in the table");
    }
    float Listener() { return E().audio.listenerVolume; }
    CameraController& CameraCtl() { return *Gm().cameraController; }
    Vec3 CameraPos() { return CameraCtl().Object().Position(); }
    float CameraSize() { return CameraCtl().mainCamera->orthographicSize; }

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

    // ---- Frames and input ---------------------------------------------------------------------------

    void Step(int frames = 1, const InputFrame& input = {}, float dt = kDt) {
        for (int i = 0; i < frames; ++i) host_->Frame(dt, input);
    }
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }
    // One frame in which the named button is pressed (a warning is logged when it is not visible).
    void Click(const std::string& widget) {
        clickName_ = widget;
        InputFrame f;
        f.clickWidget = &clickName_;
        Step(1, f);
    }
    static InputFrame Space() {
        InputFrame f;
        f.space = true;
        return f;
    }
    // Steps until `done` holds, at most `maxFrames`; the number of frames stepped, or -1.
    int StepUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        for (int i = 0; i <= maxFrames; ++i) {
            if (done()) return i;
            Step();
        }
        return -1;
    }
    bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    bool GameOverShown() { return Shown(GetMenu().gameOverComponents); }
    bool OfferShown() { return GameOverShown() && Shown(GetMenu().adAvailableComponents); }

    // ---- Runs ---------------------------------------------------------------------------------------

    // What the rocket's contact step does on a landing on the planet at `target`: the rocket that made the
    // jump leaves the active planet, the session scores, then the landed planet reacts. No frame runs.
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
    // A landing `distance` planets ahead, then a second for the camera glide and the new planets.
    int32_t Land(int32_t distance) {
        int32_t gained = ScoreLanding(Active() + distance);
        StepSeconds(1.0f);
        return gained;
    }
    // Uses up the plus rocket, if one is held, with a loss report of its own.
    void SpendPlusRocket() {
        if (Gm().GetPlusRockets() < 1) return;
        Gm().OnLoose();
        Step();
    }
    // A real loss (the plus rocket goes first), then frames until the game-over panel shows.
    void LoseRun() {
        SpendPlusRocket();
        Gm().OnLoose();
        if (StepUntil([&] { return GameOverShown(); }, 240) < 0)
            throw std::logic_error("the game-over panel did not show after a loss");
    }
    // Frames until a scene reload has happened (the load count grew); false if none within `maxFrames`.
    bool StepUntilReloaded(int maxFrames = 240) {
        int loads = E().scene.LoadCount();
        return StepUntil([&] { return E().scene.LoadCount() != loads; }, maxFrames) >= 0;
    }

    // ---- Trace --------------------------------------------------------------------------------------

    void MarkTrace() { mark_ = host_->GetTrace()->Lines().size(); }
    std::vector<ojson> TraceLines(bool sinceMark = true) {
        std::vector<ojson> out;
        auto lines = host_->GetTrace()->Lines();
        for (size_t i = sinceMark ? mark_ : 0; i < lines.size(); ++i) out.push_back(ojson::parse(lines[i]));
        return out;
    }
    std::vector<ojson> OfKind(const std::string& kind, bool sinceMark = true) {
        std::vector<ojson> out;
        for (auto& l : TraceLines(sinceMark))
            if (l.value("kind", "") == kind) out.push_back(l);
        return out;
    }
    // Events of one back-end (the second gets every event of a non-test build; the first once ready).
    std::vector<ojson> Events(const std::string& name, int backend = 2, bool sinceMark = true) {
        std::vector<ojson> out;
        for (auto& e : OfKind("event", sinceMark))
            if (e.value("backend", 0) == backend && e.value("name", "") == name) out.push_back(e);
        return out;
    }
    // The names of the second back-end's events, in order.
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (auto& e : OfKind("event"))
            if (e.value("backend", 0) == 2) out.push_back(e.value("name", ""));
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
    std::vector<std::string> LogsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& l : Logs())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The trace's "ad" lines reduced to their event names ("load_requested", "show", ...).
    std::vector<std::string> AdCalls() {
        std::vector<std::string> out;
        for (auto& l : OfKind("ad")) out.push_back(l.value("event", ""));
        return out;
    }
    static std::vector<std::string> Keys(const ojson& object) {
        std::vector<std::string> out;
        for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
        return out;
    }

    int expectedErrorLines = 0;

private:
    std::unique_ptr<GameHost> host_;
    size_t mark_ = 0;
    std::string clickName_;
    std::vector<std::string> tempFiles_;
};

}  // namespace test
}  // namespace qvr
