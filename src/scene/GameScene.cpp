#include "scene/GameScene.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "audio/AudioManager.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Random.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/Tessellate.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "generation/PlanetGenerator.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/LivePlanets.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/FPSLogger.hpp"
#include "presentation/FeedbackStyle.hpp"
#include "presentation/FirstSteps.hpp"
#include "presentation/GameFeedback.hpp"
#include "presentation/Menu.hpp"
#include "presentation/ScrollingBg.hpp"
#include "presentation/TransitionManager.hpp"
#include "scene/AdVideoOverlay.hpp"
#include "scene/CanvasLabel.hpp"
#include "scene/LeaderboardScreen.hpp"
#include "scene/MenuLayout.hpp"
#include "scene/ProceduralArt.hpp"
#include "scene/SoundSynth.hpp"
#include "scene/Templates.hpp"
#include "scene/Toast.hpp"
#include "services/Ads.hpp"
#include "services/Flavor.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"

namespace qvr {
namespace {
constexpr float kCameraSize =
    18;  // half the visible height in world units: the active planet and three ahead
// Where the camera starts, the earth at the origin: as far above it as a landing's follow puts the camera
// above the planet landed on (CircleRotator::cameraOffset).
constexpr Vec3 kCameraStart{0, 13, -10};

constexpr const char* kHintText = "TAP WHEN THE ROCKET\nPOINTS AT A PLANET";

// How far below the active planet's centre play draws: the rocket pointing straight down, or the
// first-steps hint under it.
float ReachBelowActive() {
    const auto lines = static_cast<float>(std::count(kHintText, kHintText + std::strlen(kHintText), '\n'));
    const float block = feedback::kHintSize + lines * TextLineHeight(feedback::kHintSize);
    const float hint =
        feedback::kHintBelow + 0.5f * block + MeasureTextInkHeight(kHintText, feedback::kHintSize).below;
    return std::max(PlanetSizes::kRocketRim + RocketSizes::kLength, hint);
}

struct SoundEntry {
    SoundName name;
    AudioClip (*make)();
    float volume;
    bool loop = false;
};
constexpr SoundEntry kSounds[] = {
    {SoundName::Theme, MakeThemeClip, 0.55f, true}, {SoundName::Loose, MakeLooseClip, 0.9f},
    {SoundName::Hit1, MakeHit1Clip, 0.8f},          {SoundName::Hit2, MakeHit2Clip, 0.85f},
    {SoundName::Hit3, MakeHit3Clip, 0.9f},          {SoundName::GainRocket, MakeGainRocketClip, 0.9f},
};

// The sounds without their clips: those come later (see SoundBaker).
const std::vector<Sound>& SoundTable() {
    static const std::vector<Sound> table = [] {
        std::vector<Sound> t;
        for (const SoundEntry& entry : kSounds) {
            Sound s;
            s.name = entry.name;
            s.volume = entry.volume;
            s.loop = entry.loop;
            t.push_back(s);
        }
        return t;
    }();
    return table;
}

// Every clip, made once per program: the rockets' take-off first (a run can start at once), the theme last
// (it takes many frames).
ClipBakery& Bakery() {
    static ClipBakery bakery = [] {
        std::vector<ClipBakery::Maker> order = {MakeTakeOffClip};
        for (const SoundEntry& entry : kSounds)
            if (entry.make != MakeThemeClip) order.push_back(entry.make);
        order.push_back(MakeThemeClip);
        return ClipBakery(std::move(order));
    }();
    return bakery;
}

// Synthesising the clips takes longer than the rest of the start, so they are made from the second frame
// on, a bounded piece per frame, and only once an audio output pulls the mix: no frame stalls and a headless
// run never makes them. Each clip is handed over once made; until then a play of its sound is silent, and the
// theme sounds from its start once its clip is there. A reload's baker goes on where the last one stopped
// and hands over the same clips.
class SoundBaker : public Component {
public:
    void OnFrame() override {
        if (frames_ < 2) ++frames_;
        if (frames_ < 2 || !GetEngine().audio.HasMixed()) return;
        ClipBakery& bakery = Bakery();
        bakery.Step();
        for (; handed_ < bakery.Size() && bakery.Clip(handed_); ++handed_) HandOver(bakery, handed_);
        if (handed_ == bakery.Size()) GetScene().Destroy(Object());
    }

private:
    void HandOver(const ClipBakery& bakery, std::size_t i) {
        const ClipBakery::Maker make = bakery.MakerOf(i);
        if (make == MakeTakeOffClip) {
            HandOverTakeOffClip(GetScene(), bakery.Clip(i));
            return;
        }
        auto audio = AudioManager::Instance();
        if (!audio) return;
        for (const SoundEntry& entry : kSounds)
            if (entry.make == make) audio->HandOverClip(entry.name, bakery.Clip(i));
    }

    int frames_ = 0;
    std::size_t handed_ = 0;
};

// A square of night sky with scattered twinkles and dots, repeated across the screen.
SpritePtr StarfieldTile() {
    static const SpritePtr tile = [] {
        auto s = std::make_shared<Sprite>();
        s->name = "starfield";
        TriangleSink sink(s->triangles);
        Random random(2024);
        const SpritePtr star = art::StarSprite();
        for (int i = 0; i < 26; ++i) {
            Vec2 p{random.Range(-0.48f, 0.48f), random.Range(-0.48f, 0.48f)};
            float size = random.Range(0.006f, 0.02f);
            float alpha = random.Range(0.25f, 0.8f);
            if (i % 5 == 0) {
                Affine2 xf = Affine2::Translate(p) * Affine2::Scale(size * 3);
                AppendTransformed(sink, star->triangles, xf, Color(1, 1, 1, alpha));
            } else {
                FillCircle(sink, p, size * 0.5f, Color(0.85f, 0.88f, 1, alpha), 5);  // a few pixels wide
            }
        }
        return s;
    }();
    return tile;
}

bool effectsOn = true;

SpriteRenderer& WorldDot(Scene& scene, SceneObject* parent, const char* name, float size, Color color,
                         int order) {
    auto& o = scene.CreateObject(name, parent);
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = art::Disc();
    r.size = {size, size};
    r.color = color;
    r.sortingOrder = order;
    return r;
}

TextLabel& WorldLabel(Scene& scene, SceneObject* parent, const char* name, float size, Color color,
                      int order) {
    auto& label = scene.CreateObject(name, parent).AddComponent<TextLabel>();
    label.worldSpace = true;
    label.fontSize = size;
    label.color = color;
    label.sortingOrder = order;
    return label;
}

ParticleEmitter& BurstEmitter(Scene& scene, const char* name, Color start, Color end) {
    auto& e = scene.CreateObject(name).AddComponent<ParticleEmitter>();
    e.speed = feedback::kBurstSpeed;
    e.speedJitter = feedback::kBurstSpeedJitter;
    e.lifetime = feedback::kBurstLife;
    e.startSize = feedback::kBurstStartSize;
    e.endSize = feedback::kBurstEndSize;
    e.startColor = start;
    e.endColor = end;
    e.sortingOrder = 12;
    return e;
}

// The hint and the dotted path until the install's first landing.
void BuildFirstSteps(Scene& scene) {
    auto& root = scene.CreateObject("FirstSteps");
    auto& steps = root.AddComponent<FirstSteps>();
    auto& hint = WorldLabel(scene, &root, "Hint", feedback::kHintSize, feedback::kHintColor, 13);
    hint.text = kHintText;
    steps.hint = RefTo(hint);
    for (auto& dot : steps.path)
        dot = RefTo(WorldDot(scene, &root, "PathDot", feedback::kPathDotSize, feedback::kPathColor, 6));
    steps.rocketRim = PlanetSizes::kRocketRim;
}

void BuildFeedback(Scene& scene, SceneObject& canvas, const MenuWidgets& menu, Camera& camera, Image& stars) {
    auto& root = scene.CreateObject("Feedback");
    auto& fx = root.AddComponent<GameFeedback>();
    fx.camera = RefTo(camera);
    fx.landingBurst = RefTo(BurstEmitter(scene, "LandingBurst", colors::White, Color(1, 1, 1, 0)));
    fx.lossBurst = RefTo(BurstEmitter(scene, "LossBurst", feedback::kLossStart, feedback::kLossEnd));
    for (auto& popup : fx.popups) popup = RefTo(WorldLabel(scene, &root, "Popup", 1, colors::White, 14));

    auto& flash = AddFullScreenPanel(scene, &canvas, "LossFlash", Color(1, 1, 1, 0), 15);
    flash.blocksPointer = false;
    fx.flash = RefTo(flash);

    const Image& badge = *menu.plusRocketIcon;
    auto& flying = scene.CreateObject("FlyingPlusRocket", &canvas).AddComponent<Image>();
    flying.fill = Image::Fill::Sprite;
    flying.sprite = badge.sprite;
    flying.center = badge.center;
    flying.size = badge.size;
    flying.blocksPointer = false;
    flying.sortingOrder = 21;
    fx.badge = RefTo(*menu.plusRocketIcon);
    fx.flyingBadge = RefTo(flying);

    // In the HUD band: the banner takes the best score's place under the score while it shows.
    auto& banner =
        AddCanvasLabel(scene, &canvas, "MilestoneBanner", {540, kHudSecondRow}, feedback::kBannerSize, "",
                       colors::White, 22, {640, feedback::kBannerSize * 1.6f});
    banner.bold = true;
    AnchorWidgets(banner.Object(), anchors::Top);
    fx.banner = RefTo(banner);
    // A child of the score, so it shows and hides with it.
    auto& best = AddCanvasLabel(scene, &menu.inGameScore->Object(), "BestLine", {540, kHudSecondRow},
                                feedback::kBestLineSize, "", feedback::kBestLineColor, 20);
    AnchorWidgets(best.Object(), anchors::Top);
    fx.bestLine = RefTo(best);
    fx.newBest = RefTo(*menu.newBest);
    fx.stars = RefTo(stars);
}

}  // namespace

void BuildGameScene(Scene& scene) {
    // The game's statics outlive reloads on purpose, but a new engine's first load starts from what a
    // program start has, so a second game in one process (tests, in-process runs) plays as the first.
    if (scene.LoadCount() == 1) {
        Menu::ShouldShowHome = true;
        CircleRotator::AllLiveCircleRotators.clear();
        CircleRotator::latestUniversalIndexNumber = 0;
    }
    // Published first, so that every start step that reads the settings finds the instance.
    scene.CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>();

    auto& audioObject = scene.CreateObject("AudioManager");
    auto& audio = audioObject.AddComponent<AudioManager>();
    audio.sounds = SoundTable();
    scene.CreateObject("SoundBaker").AddComponent<SoundBaker>();

    auto& cameraObject = scene.CreateObject("MainCamera");
    cameraObject.localPosition = kCameraStart;
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.orthographicSize = kCameraSize;
    camera.aspect = scene.GetEngine().view.SafeAspect();
    auto& cameraController = cameraObject.AddComponent<CameraController>();
    cameraController.mainCamera = RefTo(camera);
    // Play is framed below the HUD band: the farthest planet ahead with its glow above the camera's
    // centre, the active planet's rocket and the first-steps hint below it.
    cameraController.playAbove = PlanetGenerator::FarthestAhead() + PlanetSizes::kGlowRadius - kCameraStart.y;
    cameraController.playBelow = kCameraStart.y + ReachBelowActive();
    cameraController.hudBand = kHudBand;

    auto& canvas = scene.CreateObject("Canvas");
    auto& bg = scene.CreateObject("Background", &canvas);
    auto& bgImage = bg.AddComponent<Image>();
    bgImage.fill = Image::Fill::VerticalGradient;
    bgImage.fullScreen = true;
    bgImage.size = {1080, 1920};
    bgImage.blocksPointer = false;
    bgImage.sortingOrder = -100;
    bgImage.material = std::make_shared<Material>();

    // The parallax starfield over the gradient.
    auto& stars = scene.CreateObject("Stars", &canvas);
    auto& starsImage = stars.AddComponent<Image>();
    starsImage.fill = Image::Fill::TiledSprite;
    starsImage.sprite = StarfieldTile();
    starsImage.fullScreen = true;
    starsImage.blocksPointer = false;
    starsImage.sortingOrder = -90;
    starsImage.material = std::make_shared<Material>();
    auto& scrolling = stars.AddComponent<ScrollingBg>();
    scrolling.image = RefTo(starsImage);
    scrolling.camera = RefTo(camera);

    MenuWidgets menuWidgets = BuildMenu(scene, canvas);
    Menu& menu = *menuWidgets.menu;

    BuildLeaderboardScreen(scene, canvas);
    BuildToast(scene, canvas);
    BuildAdVideoOverlay(scene, canvas);

    auto& fpsObject = scene.CreateObject("FPSLogger", &canvas);
    auto& fps = fpsObject.AddComponent<FPSLogger>();
    // In the HUD band's top right corner, under the plus-rocket badge, right-aligned.
    auto fpsLabel = [&](const char* name, float y) -> TextLabel& {
        auto& l = AddCanvasLabel(scene, &fpsObject, name, {890, y}, 24, "", colors::White, 10, {320, 30});
        l.alignment = TextAlignment::Right;
        return l;
    };
    fps.currentFPS = RefTo(fpsLabel("currentFPS", kHudSecondRow - 14));
    fps.avgFPS = RefTo(fpsLabel("avgFPS", kHudSecondRow + 18));
    AnchorWidgets(fpsObject, anchors::TopRight);

    auto& adsObject = scene.CreateObject("Ads");
    auto& ads = adsObject.AddComponent<Ads>();

    auto& transitionObject = scene.CreateObject("Transition", &canvas);
    auto& overlay = transitionObject.AddComponent<Image>();
    overlay.fullScreen = true;
    overlay.color = Color(0.02f, 0.02f, 0.07f, 0);
    overlay.blocksPointer = false;
    overlay.sortingOrder = 100;
    auto& transitionAnimator = transitionObject.AddComponent<Animator>();
    Ref<Image> overlayRef = RefTo(overlay);
    // Covering on "Start" (0.3 s), uncovering when the overlay comes up with a new scene (0.5 s).
    transitionAnimator.AddClip({"Start", 0.3f, [overlayRef](float t) {
                                    if (overlayRef) overlayRef->color.a = t;
                                }});
    transitionAnimator.AddClip({"Uncover", 0.5f, [overlayRef](float t) {
                                    if (overlayRef) overlayRef->color.a = 1 - t;
                                }});
    transitionAnimator.playOnStart = "Uncover";
    auto& transition = transitionObject.AddComponent<TransitionManager>();
    transition.animator = RefTo(transitionAnimator);

    auto& gmObject = scene.CreateObject("GameManager");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.cameraController = RefTo(cameraController);
    gm.bgGradient = RefTo(bgImage);
    gm.menu = RefTo(menu);
    gm.ads = RefTo(ads);
    gm.currentScore = RefTo(*menuWidgets.inGameScore);
    gm.plusRocketAnimator = RefTo(*menuWidgets.plusRocketAnimator);
    gm.plusRocketText = menuWidgets.plusRocketIndicator->GetRef();
    menu.gameManager = RefTo(gm);
    gm.planetPatterns = art::Planets().patterns;
    menu.worldCamera = RefTo(camera);
    ads.gameManager = RefTo(gm);

    auto& generator = scene.CreateObject("PlanetGenerator").AddComponent<PlanetGenerator>();
    generator.PlanetPrefab = BuildPlanet;
    generator.planetReach = PlanetSideReach();
    generator.field = &LivePlanets::Get();

    BuildFirstSteps(scene);
    if (effectsOn) BuildFeedback(scene, canvas, menuWidgets, camera, starsImage);

    // The earth: the first planet of every run, part of the scene itself.
    BuildPlanet(scene).localPosition = {0, 0, 0};
}

void ConfigureStoreFlavor(bool cafebazaar, bool testAds) { Flavor::Configure(cafebazaar, testAds); }

void ConfigureEffects(bool on) { effectsOn = on; }
bool EffectsOn() { return effectsOn; }

}  // namespace qvr
