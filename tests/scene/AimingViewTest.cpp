// What the player sees when aiming: the whole game played by the bot on screens of several shapes, checked
// on the frame before every shot. Each planet ahead, everything it draws (glow, body, marks, gift) and its
// "+N" label lie inside the 9:16 box around the camera, so no target is cut by the screen's side, and
// inside the window's safe area and clear of every part of the HUD (the pause button, the score, the best
// score under it, the plus-rocket badge), from the layout itself: the planets' places, the camera's framing
// and the HUD's anchored rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "presentation/CameraController.hpp"
#include "scene/Bot.hpp"
#include "scene/ScreenProbe.hpp"
#include "support/CanvasRects.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

std::string Describe(const ScreenBox& r) {
    std::ostringstream s;
    s << r;
    return s.str();
}

struct Shape {
    const char* name;
    ViewShape view;
};

class AimingView : public GameHostFixture<nlohmann::json> {
protected:
    // Plays until the bot has aimed `shots` times, checking the planets ahead on the frame before each
    // shot. Returns the closest any drawing came to the 9:16 box's side, world units.
    float PlayAndCheck(const ViewShape& view, uint64_t seed, int shots) {
        HostConfig config;
        config.session.seed = seed;
        config.view = view;
        config.session.adFill = AdFill::Never;
        Launch(config);
        Bot bot(seed, 1.0f);
        float closest = 1e9f;
        int aimed = 0;
        for (int frame = 0; frame < 60 * 600 && aimed < shots; ++frame) {
            InputFrame input = bot.Decide(E());
            if (input.space && !Gm().IsMenuOpen()) {
                ++aimed;
                CheckTargets(aimed, closest);
            }
            Host().Frame(kDt, input);
        }
        EXPECT_EQ(aimed, shots) << "the bot should have taken its shots";
        return closest;
    }

    void CheckTargets(int shot, float& closest) {
        auto camera = CameraController::Instance();
        Vec3 c = camera->Object().Position();
        const float hw = CameraController::aspectWidth / 2, hh = CameraController::aspectHeight / 2;
        const ScreenBox box{c.x - hw, c.y - hh, c.x + hw, c.y + hh};
        const ViewShape& view = E().view;
        const ScreenBox safe{view.safe.left, view.safe.top, static_cast<float>(view.width) - view.safe.right,
                             static_cast<float>(view.height) - view.safe.bottom};
        const std::vector<ScreenPart> parts = ProbeScreen(E(), view);
        std::vector<const ScreenPart*> hud;
        for (const ScreenPart& p : parts)
            if (p.ahead < 0) hud.push_back(&p);
        // The badge shows while a plus rocket is held, the best score but while a banner has its place.
        ASSERT_GE(hud.size(), 2u) << "the pause button and the score at least";
        for (const ScreenPart& p : parts) {
            if (p.ahead < 1) continue;
            const std::string planet = "shot " + std::to_string(shot) + ": " + p.what + " of the planet " +
                                       std::to_string(p.ahead) + " ahead";
            EXPECT_TRUE(box.Holds(p.world, 1e-3f))
                << planet << " spans " << Describe(p.world) << ", the 9:16 box " << Describe(box);
            closest = std::min({closest, p.world.x0 - box.x0, box.x1 - p.world.x1});
            EXPECT_TRUE(safe.Holds(p.box)) << planet << " is drawn at " << Describe(p.box)
                                           << ", outside the safe area " << Describe(safe);
            for (const ScreenPart* part : hud)
                EXPECT_FALSE(p.box.Overlaps(part->box))
                    << planet << " is drawn at " << Describe(p.box) << ", over the " << part->what << " at "
                    << Describe(part->box);
        }
    }
};

TEST_F(AimingView, EveryTargetIsDrawnWhollyOnScreenAndClearOfTheHudAtEveryShot) {
    // The test shapes, and phones with a notch and a home bar held upright and on their side.
    const Shape shapes[] = {
        {"9:16", {1080, 1920}},
        {"9:19.5", {1080, 2340}},
        {"3:4", {1536, 2048}},
        {"16:9", {1920, 1080}},
        {"phone with insets", {1170, 2532, {141, 0, 102, 0}}},
        {"phone on its side", {2532, 1170, {0, 141, 63, 141}}},
    };
    for (const Shape& shape : shapes) {
        for (uint64_t seed : {3u, 8u, 11u}) {
            SCOPED_TRACE(std::string(shape.name) + ", seed " + std::to_string(seed));
            float closest = PlayAndCheck(shape.view, seed, 80);
            EXPECT_LT(closest, 1.5f) << "targets still go out towards the sides";
        }
    }
}

}  // namespace
}  // namespace qvr::test
