/*
 * Checks the vector sprites handed out by the art functions and the landing clips that
 * art::AddHitAnimations puts on an Animator. Small geometry helpers reduce a sprite's triangle
 * list to numbers such as signed area and greatest radius, and the tests hold shape, colour and
 * opacity to ranges instead of comparing pictures. One shared list of named sprites feeds the
 * checks that apply to all of them; planets, icons and the rocket then get rules of their own. The
 * clip tests build a small live engine, fire a trigger, step fixed frames and record how far scale
 * and flash strayed before the clip ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/render/Graphics.hpp"
#include "scene/ProceduralArt.hpp"

namespace qvr {
namespace {

// Slack for vertices computed to lie on a limit: a rim vertex at 0.50005 passes a bound of 0.5,
// one at 0.5002 does not.
constexpr float kEps = 1e-4f;

// Pairs a sprite with a label of its own, so a failure can be reported even when the sprite
// pointer is null and has no name to read.
struct Named {
    std::string what;
    SpritePtr sprite;
};

// The single sprites are listed by hand, so a new one is covered by the shared checks only once it
// is added here. The order is fixed, which lets two calls be compared index by index.
std::vector<Named> AllSprites() {
    const art::PlanetArt& p = art::Planets();
    std::vector<Named> all = {
        {"earth", p.earth},
        {"moon", p.moon},
        {"body", p.body},
        {"shade", p.shade},
        {"glow", p.glow},
        {"ring", p.ring},
        {"giftMarker", p.giftMarker},
        {"RocketSprite", art::RocketSprite()},
        {"FlashSprite", art::FlashSprite()},
        {"StarSprite", art::StarSprite()},
        {"Disc", art::Disc()},
        {"SoundOnIcon", art::SoundOnIcon()},
        {"SoundOffIcon", art::SoundOffIcon()},
        {"PauseIcon", art::PauseIcon()},
        {"PlayIcon", art::PlayIcon()},
        {"ShareIcon", art::ShareIcon()},
        {"RateIcon", art::RateIcon()},
        {"LeaderboardIcon", art::LeaderboardIcon()},
        {"HomeIcon", art::HomeIcon()},
        {"RestartIcon", art::RestartIcon()},
        {"PlusRocketIcon", art::PlusRocketIcon()},
    };
    // Patterns are taken from the collection itself, so an added pattern is covered without
    // touching the list above.
    for (const SpritePtr& pattern : p.patterns) all.push_back({"pattern " + pattern->name, pattern});
    return all;
}

// Distance from the sprite's origin, the middle of the unit square; 0.5 is therefore the rim of
// the largest disc that fits.
float Radius(const DrawVertex& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Half the cross product of the edges leaving a: positive for counter-clockwise corners with y up.
// (0,0), (1,0), (0,1) gives 0.5, and swapping the last two gives -0.5.
float SignedArea(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Adds signed areas, so overlapping layers count once each and the sum can exceed the visible
// outline. The i + 2 bound also handles an empty list, where size() - 2 would wrap around.
float Area(const Sprite& s) {
    float sum = 0;
    for (std::size_t i = 0; i + 2 < s.triangles.size(); i += 3)
        sum += SignedArea(s.triangles[i], s.triangles[i + 1], s.triangles[i + 2]);
    return sum;
}

// Looking at corners is enough, because a triangle's farthest point from the origin is one of its
// corners. An empty sprite gives 0.
float MaxRadius(const Sprite& s) {
    float r = 0;
    for (const DrawVertex& v : s.triangles) r = std::max(r, Radius(v));
    return r;
}

// Exact and order-sensitive: the same outline cut into triangles in another order counts as
// different. It is meant to catch one drawing handed out under two names.
bool SameTriangles(const Sprite& a, const Sprite& b) {
    if (a.triangles.size() != b.triangles.size()) return false;
    for (std::size_t i = 0; i < a.triangles.size(); ++i) {
        const DrawVertex &u = a.triangles[i], &v = b.triangles[i];
        if (u.x != v.x || u.y != v.y || !(u.color == v.color)) return false;
    }
    return true;
}

// --- Every sprite

TEST(ProceduralArt, EverySpriteIsWholeTrianglesOfFiniteVerticesInsideTheUnitSquare) {
    for (const Named& n : AllSprites()) {
        SCOPED_TRACE(n.what);
        // Stops the test here, since every later check reads through the pointer.
        ASSERT_TRUE(n.sprite);
        EXPECT_FALSE(n.sprite->name.empty());
        ASSERT_FALSE(n.sprite->triangles.empty());
        EXPECT_EQ(n.sprite->triangles.size() % 3, 0u);
        for (const DrawVertex& v : n.sprite->triangles) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << v.x << ", " << v.y;
            // The bound is the square, not the disc: a vertex in a corner may be about 0.707 from
            // the origin, which leaves the ring pattern room to pass radius 0.5.
            EXPECT_LE(std::fabs(v.x), 0.5f + kEps);
            EXPECT_LE(std::fabs(v.y), 0.5f + kEps);
            for (float c : {v.color.r, v.color.g, v.color.b, v.color.a}) {
                // Written as one positive range test so that a NaN channel fails too, as both
                // comparisons are false for it.
                ASSERT_TRUE(c >= 0 && c <= 1) << c;
            }
        }
    }
}

// The tessellation helpers emit counter-clockwise triangles; clipping, cutting and copying must keep that.
TEST(ProceduralArt, NoTriangleIsClockwise) {
    for (const Named& n : AllSprites()) {
        SCOPED_TRACE(n.what);
        const auto& t = n.sprite->triangles;
        // The tiny negative tolerance lets through slivers whose area rounds to just below zero.
        // The number printed on failure is the triangle's index.
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            ASSERT_GE(SignedArea(t[i], t[i + 1], t[i + 2]), -1e-7f) << i / 3;
    }
}

// The game tells patterns apart by identity, so every call must hand out the same sprite.
TEST(ProceduralArt, SpritesAreBuiltOnceAndShared) {
    EXPECT_EQ(&art::Planets(), &art::Planets());
    std::vector<Named> first = AllSprites(), second = AllSprites();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].sprite, second[i].sprite) << first[i].what;
}

TEST(ProceduralArt, IconsAreDistinctWhiteShapes) {
    const SpritePtr icons[] = {art::SoundOnIcon(),     art::SoundOffIcon(), art::PauseIcon(),
                               art::PlayIcon(),        art::ShareIcon(),    art::RateIcon(),
                               art::LeaderboardIcon(), art::HomeIcon(),     art::RestartIcon(),
                               art::PlusRocketIcon()};
    // A set drops repeats, so its final size equals the number of icons only if no two share a
    // name.
    std::set<std::string> names;
    for (std::size_t i = 0; i < std::size(icons); ++i) {
        SCOPED_TRACE(icons[i]->name);
        names.insert(icons[i]->name);
        for (const DrawVertex& v : icons[i]->triangles) ASSERT_TRUE(v.color == colors::White);
        // Big enough to read, small enough to leave a margin in a round button.
        EXPECT_GT(Area(*icons[i]), 0.08f);
        // Comparing with earlier icons only visits each pair once: ten icons make 45 comparisons.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(SameTriangles(*icons[i], *icons[j])) << icons[j]->name;
    }
    EXPECT_EQ(names.size(), std::size(icons));
}

// --- Planets

TEST(PlanetPatterns, AtLeastSixNamedPatternsThatAllDiffer) {
    const auto& patterns = art::Planets().patterns;
    ASSERT_GE(patterns.size(), 6u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(patterns[i]->name);
        EXPECT_FALSE(patterns[i]->name.empty());
        names.insert(patterns[i]->name);
        // A budget on drawing cost: at most 599 triangles per pattern.
        EXPECT_LT(patterns[i]->triangles.size() / 3, 600u);
        for (std::size_t j = 0; j < i; ++j) {
            // Different pointers alone would still allow two copies of one drawing, so the
            // triangles are compared as well.
            EXPECT_NE(patterns[i], patterns[j]);
            EXPECT_FALSE(SameTriangles(*patterns[i], *patterns[j])) << patterns[j]->name;
        }
    }
    EXPECT_EQ(names.size(), patterns.size());
    // Checks for presence only; patterns beyond these names are allowed.
    for (const char* expected : {"bands", "craters", "spots", "rings", "continents", "stripes", "dotted"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
}

// Patterns are marks on the body: clipped to it, and translucent so the planet's tint shows through.
// Only the ring reaches out past the body, and it must also cross in front of it.
TEST(PlanetPatterns, StayOnTheBodyExceptTheRingAroundIt) {
    for (const SpritePtr& p : art::Planets().patterns) {
        SCOPED_TRACE(p->name);
        for (const DrawVertex& v : p->triangles) {
            ASSERT_LT(v.color.a, 0.6f);
            ASSERT_TRUE((v.color.r == v.color.g && v.color.g == v.color.b)) << "grey levels only";
        }
        // The exception is chosen by name, so a renamed ring would be held to the body's limit.
        if (p->name == "rings") {
            EXPECT_GT(MaxRadius(*p), 0.6f);
            float inner = 1;
            for (const DrawVertex& v : p->triangles) inner = std::min(inner, Radius(v));
            // A vertex closer than 0.3 lies well inside the body's radius of 0.5, which shows the
            // ring crossing the body and not just circling it.
            EXPECT_LT(inner, 0.3f);
        } else {
            EXPECT_LE(MaxRadius(*p), 0.5f + kEps);
        }
    }
}

TEST(PlanetPieces, BodyAndDiscAreOpaqueWhiteDiscsOfRadiusHalf) {
    for (const SpritePtr& s : {art::Planets().body, art::Disc()}) {
        SCOPED_TRACE(s->name);
        for (const DrawVertex& v : s->triangles) ASSERT_TRUE(v.color == colors::White);
        EXPECT_NEAR(MaxRadius(*s), 0.5f, kEps);
        // The full disc is pi/4, about 0.785. A regular polygon inscribed in it falls short by
        // less than 1% from 26 sides on, so this rejects a coarse outline as well as gaps or
        // doubled triangles.
        EXPECT_NEAR(Area(*s), kPi * 0.25f, 0.01f * kPi * 0.25f);
    }
}

TEST(PlanetPieces, ShadeIsATranslucentBlackCrescentOnTheBody) {
    const Sprite& shade = *art::Planets().shade;
    float peak = 0;
    for (const DrawVertex& v : shade.triangles) {
        ASSERT_TRUE(v.color.r == 0 && v.color.g == 0 && v.color.b == 0);
        peak = std::max(peak, v.color.a);
    }
    // Only the strongest alpha is bounded, so the crescent may be fainter elsewhere.
    EXPECT_GE(peak, 0.25f);
    EXPECT_LE(peak, 0.35f);
    EXPECT_LE(MaxRadius(shade), 0.5f + kEps);
    // A crescent: a real part of the disc, far from all of it.
    float share = Area(shade) / (kPi * 0.25f);
    // In area, the share must lie between about 0.063 and 0.393.
    EXPECT_GT(share, 0.08f);
    EXPECT_LT(share, 0.5f);
}

TEST(PlanetPieces, GlowFadesFromItsCentreToNothingAtTheRim) {
    // Works on a copy: the sprite is shared, and sorting by radius breaks up the groups of three
    // that make its triangles.
    std::vector<DrawVertex> v = art::Planets().glow->triangles;
    std::sort(v.begin(), v.end(),
              [](const DrawVertex& a, const DrawVertex& b) { return Radius(a) < Radius(b); });
    EXPECT_NEAR(Radius(v.front()), 0, kEps);
    EXPECT_NEAR(v.front().color.a, 0.45f, 0.03f);
    EXPECT_NEAR(Radius(v.back()), 0.5f, kEps);
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_TRUE(v[i].color.r == 1 && v[i].color.g == 1 && v[i].color.b == 1);
        if (Radius(v[i]) > 0.5f - kEps) {
            ASSERT_EQ(v[i].color.a, 0.0f);
        }
        if (i > 0) {
            // Vertices of one ring can sort in any order by rounding alone, so alpha may rise by a
            // hair between neighbours.
            ASSERT_LE(v[i].color.a, v[i - 1].color.a + 1e-6f) << "at radius " << Radius(v[i]);
        }
    }
}

TEST(PlanetPieces, MarkerRingIsAThinBandNearTheRim) {
    const Sprite& ring = *art::Planets().ring;
    float inner = 1;
    for (const DrawVertex& v : ring.triangles) inner = std::min(inner, Radius(v));
    // With the outer edge at 0.5, this keeps the band under 0.1 wide.
    EXPECT_GT(inner, 0.4f);
    EXPECT_NEAR(MaxRadius(ring), 0.5f, kEps);
    // Dashes: brighter pieces among fainter ones.
    float lo = 1, hi = 0;
    for (const DrawVertex& v : ring.triangles) {
        lo = std::min(lo, v.color.a);
        hi = std::max(hi, v.color.a);
    }
    // An evenly drawn band would give a difference of 0.
    EXPECT_GT(hi - lo, 0.3f);
}

// Earth and moon are drawn untinted and without the body under them, so they fill the disc themselves.
TEST(PlanetPieces, EarthAndMoonAreFullColourDiscs) {
    const art::PlanetArt& p = art::Planets();
    int ocean = 0, land = 0;
    for (const DrawVertex& v : p.earth->triangles) {
        // The two tests exclude each other: ocean needs more blue than green, land needs green
        // ahead of blue by 0.2. A vertex of (0.1, 0.4, 0.8) counts as ocean.
        ocean += v.color.b > v.color.r + 0.3f && v.color.b > v.color.g ? 1 : 0;
        land += v.color.g > v.color.r + 0.2f && v.color.g > v.color.b + 0.2f ? 1 : 0;
    }
    EXPECT_GT(ocean, 0);
    EXPECT_GT(land, 0);
    for (const DrawVertex& v : p.moon->triangles) {
        if (v.color.a < 1) continue;  // translucent shading and highlights
        ASSERT_LT(std::fabs(v.color.r - v.color.b), 0.1f);
        ASSERT_LT(std::fabs(v.color.g - v.color.b), 0.1f);
    }
    for (const SpritePtr& s : {p.earth, p.moon}) {
        SCOPED_TRACE(s->name);
        EXPECT_LE(MaxRadius(*s), 0.5f + kEps);
        ASSERT_FALSE(s->triangles.empty());
        const DrawVertex& first = s->triangles.front();
        EXPECT_EQ(first.color.a, 1.0f) << "an opaque base disc first";
        // A flat polygon inside the disc has less than pi/4, so passing it takes marks layered
        // over the base, whose area is added again.
        EXPECT_GT(Area(*s), kPi * 0.25f);
    }
}

TEST(Rocket, PointsUpWithItsNoseOnTheAxis) {
    const Sprite& rocket = *art::RocketSprite();
    const DrawVertex* top = &rocket.triangles.front();
    // The seeds lie outside the ±0.5 range of sprite vertices, so the first vertex replaces them.
    float minX = 1, maxX = -1, minY = 1;
    bool red = false, glass = false;
    for (const DrawVertex& v : rocket.triangles) {
        if (v.y > top->y) top = &v;
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        red = red || (v.color.r > 0.7f && v.color.g < 0.4f);
        glass = glass || (v.color.b > 0.8f && v.color.r < 0.4f);
    }
    EXPECT_NEAR(top->x, 0, 0.01f);
    EXPECT_GT(top->y, 0.4f);
    EXPECT_LT(maxX - minX, top->y - minY);
    // Compares the outermost extents only, not every vertex with its mirror image.
    EXPECT_NEAR(minX, -maxX, 0.01f) << "symmetric about the axis";
    EXPECT_TRUE(red);
    EXPECT_TRUE(glass);
}

// --- Landing animations

class Pin : public Component {
public:
    SceneObject* target = nullptr;
    Vec3 scale;
    bool on = false;
    // Rewrites the scale on every frame while on, and otherwise leaves it to the animator; target
    // must be set before on.
    void OnFrame() override {
        if (on) target->localScale = scale;
    }
};

// A planet graphic with its flash and animator in a live engine. The raw pointers refer to objects
// in the engine's scene, so they are good only as long as the rig.
struct HitRig {
    static constexpr float kDt = 1.0f / 60.0f;

    HitRig() {
        // The pin runs its frame step before the animator, as the planet's own step does.
        pin = &engine.scene.CreateObject("Pin").AddComponent<Pin>();
        gfx = &engine.scene.CreateObject("GFX");
        pin->target = gfx;
        // Deliberately not 1, so a clip that ended on a scale of 1 instead of the planet's own
        // would be caught.
        gfx->localScale = {1.2f, 1.2f, 1.2f};
        flash = &engine.scene.CreateObject("Flash", gfx).AddComponent<SpriteRenderer>();
        flash->sprite = art::FlashSprite();
        // The resting size; the tests expect exactly 4 again after a clip.
        flash->size = {4, 4};
        flash->drawEnabled = false;
        animator = &gfx->AddComponent<Animator>();
        art::AddHitAnimations(*animator, *gfx, *flash);
        engine.Frame(kDt);
    }

    struct Run {
        // Squash is a fraction of the base scale: an x of 1.08 on a base of 1.2 records 0.1.
        float seconds = 0, squash = 0, flashAlpha = 0, flashSize = 0;
    };
    // Plays a clip to its end, recording its peaks against `base`.
    Run Play(const std::string& trigger, Vec3 base, int maxFrames = 120) {
        Run run;
        animator->SetTrigger(trigger);
        // IsPlaying is read before any frame has run, so the trigger has to take effect at once.
        // The cap of 120 frames, two seconds, ends a clip that never stops, and the caller's
        // IsPlaying check then fails.
        for (int i = 0; i < maxFrames && animator->IsPlaying(); ++i) {
            Sample(run, base);
            engine.Frame(kDt);
            run.seconds += kDt;
        }
        return run;
    }
    void Sample(Run& run, Vec3 base) const {
        // Takes the larger deviation of x and y, whether stretched or shrunk; base must not be
        // zero in either.
        run.squash = std::max({run.squash, std::fabs(gfx->localScale.Get().x / base.x - 1),
                               std::fabs(gfx->localScale.Get().y / base.y - 1)});
        // Alpha counts only while the flash is drawn, as a hidden one shows nothing whatever its
        // alpha.
        if (flash->drawEnabled) run.flashAlpha = std::max(run.flashAlpha, flash->color.a);
        run.flashSize = std::max(run.flashSize, flash->size.x);
    }

    Engine engine;
    Pin* pin = nullptr;
    SceneObject* gfx = nullptr;
    SpriteRenderer* flash = nullptr;
    Animator* animator = nullptr;
};

TEST(HitAnimations, EachClipSquashesFlashesAndEndsExactlyWhereItBegan) {
    const char* triggers[] = {"Hit1", "Hit2", "Hit3"};
    HitRig::Run runs[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(triggers[i]);
        // A new rig for each clip, so no peak or leftover scale carries into the next.
        HitRig rig;
        const Vec3 base = rig.gfx->localScale;
        runs[i] = rig.Play(triggers[i], base);
        ASSERT_FALSE(rig.animator->IsPlaying());
        // Exact equality on purpose: even a tiny leftover could add up over many landings.
        EXPECT_EQ(rig.gfx->localScale.Get().x, base.x);
        EXPECT_EQ(rig.gfx->localScale.Get().y, base.y);
        EXPECT_EQ(rig.gfx->localScale.Get().z, base.z);
        EXPECT_TRUE(!rig.flash->drawEnabled || rig.flash->color.a == 0);
        EXPECT_EQ(rig.flash->size.x, 4.0f);
        EXPECT_GT(runs[i].squash, 0.03f);
        EXPECT_GT(runs[i].flashAlpha, 0.3f);
        EXPECT_GT(runs[i].seconds, 0.2f);
        EXPECT_LT(runs[i].seconds, 0.5f);
    }
    // Each clip must outdo the one before in all four measures, so the triggers rank from mildest
    // to strongest.
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(triggers[i]);
        EXPECT_GT(runs[i].squash, runs[i - 1].squash);
        EXPECT_GT(runs[i].flashAlpha, runs[i - 1].flashAlpha);
        EXPECT_GT(runs[i].flashSize, runs[i - 1].flashSize);
        EXPECT_GT(runs[i].seconds, runs[i - 1].seconds);
    }
}

// A second landing while the first still plays must not take the squashed scale for the planet's own.
TEST(HitAnimations, RetriggeringMidClipKeepsTheOriginalScale) {
    HitRig rig;
    const Vec3 base = rig.gfx->localScale;
    rig.animator->SetTrigger("Hit1");
    // Four frames are about 0.07 s, well inside a clip that lasts over 0.2 s.
    for (int i = 0; i < 4; ++i) rig.engine.Frame(HitRig::kDt);
    // Without a visible squash at this moment the second trigger would prove nothing.
    ASSERT_NE(rig.gfx->localScale.Get().x, base.x);
    rig.Play("Hit3", base);
    EXPECT_EQ(rig.gfx->localScale.Get().x, base.x);
    EXPECT_EQ(rig.gfx->localScale.Get().y, base.y);
    EXPECT_EQ(rig.flash->size.x, 4.0f);
}

// The landed-on planet becomes active during the clip and starts setting a larger scale every frame: the
// squash continues on top of it and the clip ends on it.
TEST(HitAnimations, ScaleSetByThePlanetMidClipBecomesTheBase) {
    HitRig rig;
    rig.gfx->localScale = {1, 1, 1};
    rig.animator->SetTrigger("Hit2");
    rig.engine.Frame(HitRig::kDt);
    rig.pin->scale = {1.2f, 1.2f, 1.2f};
    rig.pin->on = true;
    // One frame with the pin on comes before sampling. A scale still near 1 would read as |1 / 1.2
    // - 1|, about 0.17, and break the 0.15 limit below.
    rig.engine.Frame(HitRig::kDt);
    HitRig::Run run;
    // Steps by hand because Play would fire a trigger again and restart the case.
    for (int i = 0; i < 120 && rig.animator->IsPlaying(); ++i) {
        rig.Sample(run, rig.pin->scale);
        rig.engine.Frame(HitRig::kDt);
    }
    ASSERT_FALSE(rig.animator->IsPlaying());
    EXPECT_EQ(rig.gfx->localScale.Get().x, 1.2f);
    EXPECT_EQ(rig.gfx->localScale.Get().y, 1.2f);
    EXPECT_LT(run.squash, 0.15f) << "squashed around 1.2, not dragged back to 1";
}

}  // namespace
}  // namespace qvr
