// What the player sees when aiming: the whole game played by the bot on screens of several shapes, checked
// on the frame before every shot. Each planet ahead, everything it draws (glow, body, marks, gift) and its
// "+N" label lie inside the 9:16 box around the camera, so no target is cut by the screen's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/Graphics.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/SceneObject.hpp"
#include "presentation/CameraController.hpp"
#include "scene/Bot.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

struct Box {
    float x0, x1, y0, y1;
    bool Holds(const Box& b) const {
        constexpr float kEps = 1e-3f;
        return b.x0 >= x0 - kEps && b.x1 <= x1 + kEps && b.y0 >= y0 - kEps && b.y1 <= y1 + kEps;
    }
};

std::string Describe(const Box& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.3f, %.3f] x [%.3f, %.3f]", b.x0, b.x1, b.y0, b.y1);
    return buf;
}

// The farthest a sprite's triangles reach from its origin, in its own units.
float SpriteRadius(const Sprite& s) {
    float r = 0;
    for (const auto& v : s.triangles) r = std::max(r, std::hypot(v.x, v.y));
    return r;
}

class AimingView : public GameHostFixture<nlohmann::json> {
protected:
    // Everything a planet draws, in world units, as it stands.
    static void ForEachDrawn(SceneObject& o, const std::function<void(const std::string&, Box)>& take) {
        if (!o.ActiveSelf()) return;
        Vec3 p = o.Position();
        Vec3 scale = o.LossyScale();
        if (auto* r = o.GetComponent<SpriteRenderer>();
            r && r->Enabled() && r->drawEnabled && r->sprite && r->color.a > 0) {
            float radius = SpriteRadius(*r->sprite) * std::max(r->size.x * scale.x, r->size.y * scale.y);
            take(o.Name(), {p.x - radius, p.x + radius, p.y - radius, p.y + radius});
        }
        if (auto* l = o.GetComponent<TextLabel>(); l && l->Enabled() && l->worldSpace && !l->text.empty()) {
            float half = 0.5f * MeasureText(l->text, l->fontSize) * scale.x;
            // Centred on the object; ink from the cap tops to the baseline, strokes and all.
            float up = 0.6f * l->fontSize * scale.y;
            take(o.Name() + " \"" + l->text + "\"", {p.x - half, p.x + half, p.y - up, p.y + up});
        }
        for (SceneObject* child : o.Children()) ForEachDrawn(*child, take);
    }

    // Plays until the bot has aimed `shots` times, checking the planets ahead on the frame before each
    // shot. Returns the closest any drawing came to the box's side.
    float PlayAndCheck(float viewAspect, uint64_t seed, int shots) {
        HostConfig config;
        config.session.seed = seed;
        config.view = ViewShape{1000, static_cast<int>(std::lround(1000 / viewAspect))};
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
        const Box view{c.x - hw, c.x + hw, c.y - hh, c.y + hh};
        const int32_t a = Active();
        for (int32_t k = a + 1; k <= a + 3 && k < Count(); ++k) {
            SceneObject* holder = Planet(k).Object().Parent();
            ForEachDrawn(*holder, [&](const std::string& what, Box b) {
                EXPECT_TRUE(view.Holds(b))
                    << "shot " << shot << ": " << what << " of the planet " << k - a << " ahead spans "
                    << Describe(b) << ", the view " << Describe(view);
                closest = std::min({closest, b.x0 - view.x0, view.x1 - b.x1});
            });
        }
    }
};

TEST_F(AimingView, EveryTargetIsDrawnWhollyInsideTheViewAtEveryShot) {
    struct Case {
        const char* name;
        float aspect;
    };
    for (Case c : {Case{"9:16", 9.0f / 16.0f}, Case{"9:19.5", 9.0f / 19.5f}, Case{"3:4", 3.0f / 4.0f},
                   Case{"16:9", 16.0f / 9.0f}}) {
        for (uint64_t seed : {3u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            float closest = PlayAndCheck(c.aspect, seed, 30);
            EXPECT_LT(closest, 1.5f) << "targets still go out towards the sides";
        }
    }
}

}  // namespace
}  // namespace qvr::test
