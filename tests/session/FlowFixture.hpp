// The whole game for flow tests (loss, continue, reset, menu, sound, transitions): the shared host with
// the local outside services and an in-memory trace (see GameHostFixture), started as the program starts
// it, plus helpers to press buttons by name, lose a run, land, and read the camera and the sounds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioManager.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/Menu.hpp"
#include "support/GameHostFixture.hpp"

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
    bool cafebazaar = false;
    RuntimePlatform platform = RuntimePlatform::Android;
    AdFill adFill = AdFill::Always;
    AdWatch adWatch = AdWatch::Full;
    std::string storePath;  // empty: an in-memory store
    int warmUpFrames = 5;   // start steps done, the first planets exist, the first analytics back-end ready
    bool play = true;       // press tap-to-play after the warm-up
    bool effects = true;
    bool threads = true;  // the runtime has threads (off: as the browser page, without)
};

class FlowFixture : public GameHostFixture<ojson> {
protected:
    // A rewarded video is loaded this long after a scene starts (network start-up plus the load).
    static constexpr float kAdReadySeconds = 2.2f;

    void TearDown() override {
        GameHostFixture::TearDown();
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
        HostConfig config;
        config.session.seed = options.seed;
        config.session.debugBuild = options.debugBuild;
        config.session.testAds = options.testAds;
        config.session.cafebazaar = options.cafebazaar;
        config.session.platform = options.platform;
        config.session.adFill = options.adFill;
        config.session.adWatch = options.adWatch;
        config.session.effects = options.effects;
        config.storePath = options.storePath;
        HostRuntime runtime = PosixRuntime();
        if (!options.threads) runtime.threads = nullptr;
        Launch(std::move(config), runtime);
        Step(options.warmUpFrames);
        if (options.play) {
            Click("tapToPlayBtn");
            if (GetMenu().IsShowing()) throw std::logic_error("the home panel did not close on tap-to-play");
        }
        MarkTrace();
    }

    float Now() { return E().time.GameTime(); }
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

    // ---- Frames and input ---------------------------------------------------------------------------

    void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }
    // One frame in which the named button is pressed (a warning is logged when it is not visible).
    void Click(const std::string& widget) {
        clickName_ = widget;
        InputFrame f;
        f.clickWidget = &clickName_;
        Step(1, f);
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
    // A run that a loss may offer to continue: started, a video given time to load, one landing made.
    void StartAndLand(const FlowOptions& options = {}) {
        Start(options);
        StepSeconds(kAdReadySeconds);
        Land(1);
    }
    // A real loss (the plus rocket goes first), then frames until the game-over panel has appeared and
    // takes a choice.
    void LoseRun() {
        SpendPlusRocket();
        Gm().OnLoose();
        if (StepUntil([&] { return GameOverShown(); }, 240) < 0)
            throw std::logic_error("the game-over panel did not show after a loss");
        AwaitChoices();
    }
    // Frames until the game-over panel takes a choice (it has finished appearing).
    void AwaitChoices() {
        if (StepUntil([&] { return GetMenu().TakesGameOverChoices(); }, 120) < 0)
            throw std::logic_error("the game-over panel takes no choice");
    }
    // Frames until a scene reload has happened (the load count grew); false if none within `maxFrames`.
    bool StepUntilReloaded(int maxFrames = 240) {
        int loads = E().scene.LoadCount();
        return StepUntil([&] { return E().scene.LoadCount() != loads; }, maxFrames) >= 0;
    }

    // The keys of a trace object, in the order they were written.
    static std::vector<std::string> Keys(const ojson& object) {
        std::vector<std::string> out;
        for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
        return out;
    }

private:
    std::string clickName_;
    std::vector<std::string> tempFiles_;
};

}  // namespace test
}  // namespace qvr
