#include "scene/ProceduralArt.hpp"

#include <memory>

#include "platform/Tessellate.hpp"

namespace qvr::art {
namespace {
SpritePtr MakeDisc(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    TriangleSink sink(s->triangles);
    FillCircle(sink, {0, 0}, 0.5f, colors::White, 24);
    return s;
}
}  // namespace

const PlanetArt& Planets() {
    static const PlanetArt art = [] {
        PlanetArt a;
        for (const char* n : {"p1", "p2", "p3", "p4", "p5", "p6"}) a.patterns.push_back(MakeDisc(n));
        a.earth = MakeDisc("earth");
        a.moon = MakeDisc("moon");
        a.body = MakeDisc("body");
        a.shade = MakeDisc("shade");
        a.glow = MakeDisc("glow");
        a.ring = MakeDisc("ring");
        a.giftMarker = MakeDisc("gift");
        return a;
    }();
    return art;
}
SpritePtr RocketSprite() { return MakeDisc("rocket"); }
SpritePtr FlashSprite() { return MakeDisc("flash"); }
SpritePtr StarSprite() { return MakeDisc("star"); }
SpritePtr Disc() { return MakeDisc("disc"); }
SpritePtr SoundOnIcon() { return MakeDisc("i"); }
SpritePtr SoundOffIcon() { return MakeDisc("i"); }
SpritePtr PauseIcon() { return MakeDisc("i"); }
SpritePtr PlayIcon() { return MakeDisc("i"); }
SpritePtr ShareIcon() { return MakeDisc("i"); }
SpritePtr RateIcon() { return MakeDisc("i"); }
SpritePtr LeaderboardIcon() { return MakeDisc("i"); }
SpritePtr HomeIcon() { return MakeDisc("i"); }
SpritePtr RestartIcon() { return MakeDisc("i"); }
SpritePtr PlusRocketIcon() { return MakeDisc("i"); }
void AddHitAnimations(Animator&, SceneObject&, SpriteRenderer&) {}

}  // namespace qvr::art
