// qvr-sim's bot runs as the player sees them: at each window shape, on the frame before every shot, the
// picture is drawn twice, as it is and with the planets ahead left out. Inside the box of every part of the
// HUD (the pause button, the score, the best score, the plus-rocket badge) no pixel may differ by more
// than a faint glow's worth: a planet's body, glow or "+N" label showing there would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Screenshot.hpp"
#include "SimRunner.hpp"
#include "engine/render/DrawList.hpp"
#include "planets/CircleRotator.hpp"
#include "scene/GameStatics.hpp"
#include "scene/ScreenProbe.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {
namespace {

// A channel level a planet may change a pixel by and still not show (the glow's faint rim is below it; its
// body, its label and the glow a little way in are far above).
constexpr int kVivid = 24;

// The drawing of the planets ahead of the active one, switched off and back on: the renderers' drawing
// and the labels' alpha, as they were.
class BatchHidden {
public:
    BatchHidden() {
        auto gm = GameManager::Instance();
        const auto& registry = CircleRotator::AllLiveCircleRotators;
        const int32_t a = gm->getCurrentActiveCircleRotatorIndex();
        for (int32_t k = a + 1; k <= a + 3 && static_cast<size_t>(k) < registry.size(); ++k)
            Hide(*registry[static_cast<size_t>(k)]->Object().Parent());
    }
    ~BatchHidden() {
        for (auto& [r, on] : renderers_) r->drawEnabled = on;
        for (auto& [l, alpha] : labels_) l->color.a = alpha;
    }

private:
    void Hide(SceneObject& o) {
        if (auto* r = o.GetComponent<SpriteRenderer>()) {
            renderers_.emplace_back(r, r->drawEnabled);
            r->drawEnabled = false;
        }
        if (auto* l = o.GetComponent<TextLabel>()) {
            labels_.emplace_back(l, l->color.a);
            l->color.a = 0;
        }
        for (SceneObject* child : o.Children()) Hide(*child);
    }
    std::vector<std::pair<SpriteRenderer*, bool>> renderers_;
    std::vector<std::pair<TextLabel*, float>> labels_;
};

struct Seen {
    int shots = 0;
    int worst = 0;  // the largest change inside a HUD box, channel levels
    std::string where;
};

class HudClear : public ::testing::Test {
protected:
    void TearDown() override { ResetGameStatics(); }

    // The bot plays at `window` until it has shot `shots` times; every shot's picture (at half the window's
    // size) is checked.
    Seen Play(ViewShape window, uint64_t seed, int shots) {
        SimOptions options;
        options.bot = true;
        options.session.seed = seed;
        options.window = window;
        options.frames = 60 * 300;
        options.shotWidth = window.width / 2;
        options.shotHeight = window.height / 2;
        SimRunner runner(options, Script{});
        std::string error;
        EXPECT_TRUE(runner.Init(error)) << error;
        Seen seen;
        runner.beforeFrame = [&](const InputFrame& input) {
            auto gm = GameManager::Instance();
            if (!input.space || !gm || gm->IsMenuOpen() || seen.shots >= shots) return;
            ++seen.shots;
            Check(runner, seen);
        };
        while (!runner.Done() && seen.shots < shots) runner.Step();
        EXPECT_EQ(seen.shots, shots) << "the bot should have taken its shots";
        bool written = false;
        runner.Finish(written);
        return seen;
    }

private:
    static std::vector<uint8_t> Render(SimRunner& runner, const ViewShape& shot) {
        Engine& e = runner.GetEngine();
        DrawList list;
        list.Build(e.graphics, e.scene, shot);
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(RenderDrawList(list, shot.width, shot.height, rgba, error)) << error;
        return rgba;
    }

    static void Check(SimRunner& runner, Seen& seen) {
        const ViewShape shot = runner.Options().ShotView(runner.GetEngine().view);
        const std::vector<uint8_t> shown = Render(runner, shot);
        std::vector<uint8_t> without;
        {
            BatchHidden hidden;
            without = Render(runner, shot);
        }
        ASSERT_EQ(shown.size(), without.size());
        std::vector<ScreenPart> hud = ProbeScreen(runner.GetEngine(), shot);
        std::erase_if(hud, [](const ScreenPart& p) { return p.ahead >= 0; });
        ASSERT_GE(hud.size(), 2u) << "the pause button and the score at least";
        for (const ScreenPart& part : hud) {
            const int x0 = std::max(0, static_cast<int>(part.box.x0)),
                      y0 = std::max(0, static_cast<int>(part.box.y0));
            const int x1 = std::min(shot.width, static_cast<int>(part.box.x1) + 1);
            const int y1 = std::min(shot.height, static_cast<int>(part.box.y1) + 1);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(shot.width) +
                                          static_cast<size_t>(x)) *
                                             4 +
                                         static_cast<size_t>(c);
                        const int change = std::abs(shown[i] - without[i]);
                        if (change <= seen.worst) continue;
                        seen.worst = change;
                        seen.where = "shot " + std::to_string(seen.shots) + ", the " + part.what + " at (" +
                                     std::to_string(x) + ", " + std::to_string(y) + ")";
                    }
        }
    }
};

TEST_F(HudClear, NoPlanetShowsInsideTheHudAtAnyShot) {
    struct Case {
        const char* name;
        ViewShape window;
    };
    for (const Case& c : {Case{"9:16", {1080, 1920}}, Case{"9:19.5", {1080, 2340}}, Case{"3:4", {1536, 2048}},
                          Case{"16:9", {1920, 1080}}}) {
        for (uint64_t seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const Seen seen = Play(c.window, seed, 30);
            EXPECT_LE(seen.worst, kVivid) << "a planet shows inside the HUD: " << seen.where;
            if (std::getenv("QVR_HUD_REPORT"))
                std::printf("%s seed %d: %d shots, largest change inside the HUD %d (%s)\n", c.name,
                            static_cast<int>(seed), seen.shots, seen.worst, seen.where.c_str());
        }
    }
}

}  // namespace
}  // namespace qvr::sim
