#include "scene/Templates.hpp"

#include <algorithm>
#include <memory>

#include "engine/physics/Physics2D.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/render/VectorFont.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Disabler.hpp"
#include "planets/Rocket.hpp"
#include "scene/GameScene.hpp"
#include "scene/ProceduralArt.hpp"

namespace qvr {
namespace {
SpriteRenderer& Renderer(Scene& scene, SceneObject* parent, const char* name, SpritePtr sprite, float size,
                         int order) {
    auto& o = scene.CreateObject(name, parent);
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = std::move(sprite);
    r.size = {size, size};
    r.sortingOrder = order;
    return r;
}

// The shade's crescent shows light from one side of the screen, so it must not turn with its planet. Made
// after the planet's rotator, so its per-frame step follows the turn of the same frame. Only the rotator
// turns the planet (and only while active), and it wakes this step when it does: a frame without a turn
// puts it to sleep.
class FixedLight : public Component {
public:
    const SceneObject* turning = nullptr;  // an ancestor, so it outlives this

    void OnFrame() override {
        if (!turning || turning->localRotation == seen_) {
            SleepFrames();
            return;
        }
        seen_ = turning->localRotation;
        Object().localRotation -= Object().Rotation();
    }

private:
    float seen_ = 0;
};

CircleCollider& Trigger(SceneObject& o, float radius) {
    auto& c = o.AddComponent<CircleCollider>();
    c.radius = radius;
    c.isTrigger = true;
    c.SetEnabled(false);  // armed by distance only
    return c;
}

// None until the sound baker hands it over; made once per program.
std::shared_ptr<const AudioClip>& TakeOffClip() {
    static std::shared_ptr<const AudioClip> clip;
    return clip;
}
}  // namespace

float PlanetSideReach() {
    constexpr float kGap = 0.25f;  // a few pixels between the glow's rim and the screen's side
    return std::max(PlanetSizes::kGlowRadius, 0.5f * MeasureText("+10", PlanetSizes::kLabelSize)) + kGap;
}

void HandOverTakeOffClip(Scene& scene, const std::shared_ptr<const AudioClip>& clip) {
    TakeOffClip() = clip;
    scene.ForEach<Rocket>([&](Rocket& rocket) { rocket.HandOverTakeOffClip(clip); });
}

SceneObject& BuildPlanet(Scene& scene) {
    const art::PlanetArt& art = art::Planets();
    constexpr float d = PlanetSizes::kRadius * 2;

    // The holder is what the generator moves and the clean-up destroys; the planet turns inside it.
    auto& holder = scene.CreateObject("PlanetHolder");
    auto& planet = scene.CreateObject("Circle", &holder);
    planet.SetTag("Circle");
    auto& rotator = planet.AddComponent<CircleRotator>();

    auto& gfx = scene.CreateObject("GFX", &planet);
    auto& glow = Renderer(scene, &gfx, "Glow", art.glow, 2 * PlanetSizes::kGlowRadius,
                          0);  // the sprite spans its square
    auto& body = Renderer(scene, &gfx, "Body", art.body, d, 1);
    auto& pattern = Renderer(scene, &gfx, "Pattern", art.patterns.front(), d, 2);
    pattern.color = Color(1, 1, 1, 0.9f);
    auto& shade = Renderer(scene, &gfx, "Shade", art.shade, d, 3);
    auto& light = shade.Object().AddComponent<FixedLight>();
    light.turning = &planet;
    auto& ring = Renderer(scene, &gfx, "Ring", art.ring, d * 1.45f, 4);
    ring.drawEnabled = false;
    auto& flash = Renderer(scene, &gfx, "Flash", art::FlashSprite(), d * 1.6f, 6);
    flash.drawEnabled = false;
    auto& animator = gfx.AddComponent<Animator>();
    art::AddHitAnimations(animator, gfx, flash);

    auto& rocketHolder = scene.CreateObject("RocketHolder", &planet);
    rocketHolder.localPosition = {0, PlanetSizes::kRocketRim, 0};

    // The solid body the rocket's aim test looks for.
    auto& aim = scene.CreateObject("Planet", &planet);
    aim.AddComponent<CircleCollider>().radius = PlanetSizes::kRadius;

    // Label and gift marker sit on the holder, so they stay upright while the planet turns.
    auto& gift = scene.CreateObject("Gift", &holder);
    auto& giftRenderer = gift.AddComponent<SpriteRenderer>();
    giftRenderer.sprite = art.giftMarker;
    giftRenderer.size = {1.5f, 1.5f};
    giftRenderer.sortingOrder = 7;
    gift.localPosition = {0, 0, 0};
    gift.SetActive(false);

    auto& labelObject = scene.CreateObject("Label", &holder);
    labelObject.localPosition = {0, -PlanetSizes::kLabelDrop, 0};
    auto& label = labelObject.AddComponent<TextLabel>();
    label.worldSpace = true;
    label.fontSize = PlanetSizes::kLabelSize;
    label.color = Color(1, 1, 1, 0.85f);
    label.sortingOrder = 8;

    rotator.planetBgGFX = RefTo(body);
    rotator.planetPatternGFX = RefTo(pattern);
    rotator.planetShadeGFX = RefTo(shade);
    rotator.planetGlowGFX = RefTo(glow);
    rotator.ringGFX = RefTo(ring);
    rotator.planetGFXHolder = gfx.GetRef();
    rotator.circleCollider1 = RefTo(Trigger(planet, PlanetSizes::kTrigger1));
    rotator.circleCollider2 = RefTo(Trigger(planet, PlanetSizes::kTrigger2));
    rotator.circleCollider3 = RefTo(Trigger(planet, PlanetSizes::kTrigger3));
    rotator.addingScoreText = RefTo(label);
    rotator.hitScoreAnimator = RefTo(animator);
    rotator.rocketPrefab = BuildRocket;
    rotator.rocketHolder = rocketHolder.GetRef();
    rotator.plusRocketHolder = gift.GetRef();
    rotator.earthSprite = art.earth;
    rotator.moonSprite = art.moon;

    auto& disabler = planet.AddComponent<Disabler>();
    disabler.circleRotator = RefTo(rotator);
    disabler.animators = {RefTo(animator)};
    rotator.wakeOnChainChange = {RefTo<Component>(disabler)};
    rotator.wakeOnTurn = {RefTo<Component>(light)};
    return holder;
}

SceneObject& BuildRocket(Scene& scene) {
    auto& root = scene.CreateObject("Rocket");
    auto& rocket = root.AddComponent<Rocket>();
    auto& body = root.AddComponent<RigidBody2D>();
    auto& box = root.AddComponent<BoxCollider>();
    box.size = {RocketSizes::kWidth, RocketSizes::kLength};
    box.isTrigger = true;

    auto& gfx = scene.CreateObject("_GFX", &root);
    auto& r = gfx.AddComponent<SpriteRenderer>();
    r.sprite = art::RocketSprite();
    r.size = {RocketSizes::kLength, RocketSizes::kLength};
    r.sortingOrder = 10;

    auto& particles = scene.CreateObject("ParticleSystem", &root);
    auto& flame = particles.AddComponent<ParticleEmitter>();
    flame.localOrigin = {0, -RocketSizes::kLength * 0.45f};
    flame.sortingOrder = 9;

    rocket.speed = RocketSizes::kSpeed;
    rocket.looseAfter = RocketSizes::kLooseAfter;
    rocket.firesParticle = RefTo(flame);
    rocket.idleFlame = EffectsOn();
    rocket.rigidBody = RefTo(body);
    rocket._GFX = gfx.GetRef();
    rocket.ParticleSystem = particles.GetRef();
    rocket.collider = RefTo(box);
    rocket.takeOffSound.clip = TakeOffClip();
    rocket.takeOffSound.volume = 0.6f;
    return root;
}

}  // namespace qvr
