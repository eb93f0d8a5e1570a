#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screenshot.hpp"
#include "engine/Engine.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {
namespace {

// The unit square as two white triangles.
SpritePtr UnitSquare() {
    auto s = std::make_shared<Sprite>();
    s->name = "square";
    std::vector<DrawVertex> out;
    TriangleSink sink(out);
    FillRect(sink, {-0.5f, -0.5f}, {0.5f, 0.5f}, colors::White);
    s->triangles = out;
    return s;
}

struct Box {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    int count = 0;
    float Width() const { return maxX - minX; }
    float Height() const { return maxY - minY; }
    Vec2 Center() const { return {0.5f * (minX + maxX), 0.5f * (minY + maxY)}; }
};

// The bounds of the vertices that carry `color`; the tests give each item its own colour.
Box BoundsOf(const std::vector<DrawVertex>& v, Color color) {
    Box b;
    for (const auto& p : v) {
        if (!(p.color == color)) continue;
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
        ++b.count;
    }
    return b;
}

// The colours in drawing order, runs of one colour merged.
std::vector<Color> ColorRuns(const std::vector<DrawVertex>& v) {
    std::vector<Color> runs;
    for (const auto& p : v)
        if (runs.empty() || !(runs.back() == p.color)) runs.push_back(p.color);
    return runs;
}

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1},
    kCyan{0, 1, 1, 1}, kMagenta{1, 0, 1, 1};

class DrawListTest : public ::testing::Test {
protected:
    // A camera at `position` seeing 2 * orthoSize world units of height.
    Camera& AddCamera(Vec3 position, float orthoSize) {
        auto& o = engine.scene.CreateObject("Camera");
        o.localPosition = position;
        auto& c = o.AddComponent<Camera>();
        c.orthographicSize = orthoSize;
        return c;
    }
    SpriteRenderer& AddSprite(const char* name, Vec3 position, Color color, int order = 0,
                              SceneObject* parent = nullptr) {
        auto& o = engine.scene.CreateObject(name, parent);
        o.localPosition = position;
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = square;
        r.color = color;
        r.sortingOrder = order;
        return r;
    }
    Image& AddImage(const char* name, Color color, int order, bool fullScreen) {
        auto& img = engine.scene.CreateObject(name).AddComponent<Image>();
        img.color = color;
        img.sortingOrder = order;
        img.fullScreen = fullScreen;
        return img;
    }
    TextLabel& AddLabel(const char* name, std::string text, Color color) {
        auto& l = engine.scene.CreateObject(name).AddComponent<TextLabel>();
        l.text = std::move(text);
        l.color = color;
        return l;
    }

    Engine engine;
    DrawList list;
    SpritePtr square = UnitSquare();
};

// Camera at (3, 5), half height 10, on a 540 x 960 window: 48 pixels per world unit.
TEST_F(DrawListTest, SpritesArePlacedByTheirWorldTransformAndTheCamera) {
    struct Case {
        const char* what;
        Vec3 position;
        float rotation;
        Vec2 scale, size;
        Vec2 center;  // pixels
        float width, height;
    };
    const Case cases[] = {
        {"at the camera centre", {3, 5, 0}, 0, {1, 1}, {2, 1}, {270, 480}, 96, 48},
        {"right and up of the camera", {4, 7, 0}, 0, {1, 1}, {1, 1}, {318, 384}, 48, 48},
        {"scaled", {3, 5, 0}, 0, {2, 0.5f}, {1, 1}, {270, 480}, 96, 24},
        {"scale and size multiply", {3, 5, 0}, 0, {2, 3}, {0.5f, 0.5f}, {270, 480}, 48, 72},
        {"turned a quarter", {3, 5, 0}, 90, {1, 1}, {2, 1}, {270, 480}, 48, 96},
        {"turned and scaled", {3, 5, 0}, -90, {2, 1}, {1, 0.5f}, {270, 480}, 24, 96},
    };
    AddCamera({3, 5, -10}, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& r = AddSprite(c.what, c.position, kRed);
        r.size = c.size;
        r.Object().localRotation = c.rotation;
        r.Object().localScale = {c.scale.x, c.scale.y, 1};
        list.Build(engine.graphics, engine.scene, 540, 960);
        Box b = BoundsOf(list.Vertices(), kRed);
        EXPECT_EQ(b.count, 6);
        EXPECT_NEAR(b.Center().x, c.center.x, 1e-3f);
        EXPECT_NEAR(b.Center().y, c.center.y, 1e-3f);
        EXPECT_NEAR(b.Width(), c.width, 1e-3f);
        EXPECT_NEAR(b.Height(), c.height, 1e-3f);
        r.Object().SetActive(false);
    }
}

// A shake: the camera's draw offset moves the world in the picture (and only there), never the canvas.
TEST_F(DrawListTest, TheCamerasDrawOffsetMovesTheWorldOnly) {
    Camera& camera = AddCamera({3, 5, -10}, 10);
    AddSprite("world", {3, 5, 0}, kRed);
    Image& panel = AddImage("panel", kBlue, 10, false);
    panel.center = {540, 960};
    panel.size = {100, 100};
    list.Build(engine.graphics, engine.scene, 540, 960);
    const Box worldBefore = BoundsOf(list.Vertices(), kRed), canvasBefore = BoundsOf(list.Vertices(), kBlue);

    camera.drawOffset = {0.5f, -0.25f};
    list.Build(engine.graphics, engine.scene, 540, 960);
    const Box world = BoundsOf(list.Vertices(), kRed), canvas = BoundsOf(list.Vertices(), kBlue);
    // The view looks half a unit right and a quarter down (48 px a unit): the world shows 24 px further left
    // and 12 px higher.
    EXPECT_NEAR(world.Center().x, worldBefore.Center().x - 24, 1e-3f);
    EXPECT_NEAR(world.Center().y, worldBefore.Center().y - 12, 1e-3f);
    EXPECT_NEAR(canvas.Center().x, canvasBefore.Center().x, 1e-3f);
    EXPECT_NEAR(canvas.Center().y, canvasBefore.Center().y, 1e-3f);
    EXPECT_EQ(camera.Object().Position(), Vec3(3, 5, -10));
}

// A burst fills free slots only, all from one point and every way round.
TEST(ParticleBurst, SpendsFreeSlotsOnlyAndSpreadsAllRound) {
    Engine engine;
    auto& e = engine.scene.CreateObject("burst").AddComponent<ParticleEmitter>();
    auto live = [&] {
        int n = 0;
        for (const auto& p : e.Particles()) n += p.life > 0 ? 1 : 0;
        return n;
    };
    e.Burst({2, 3}, 20);
    EXPECT_EQ(live(), 20);
    int left = 0, right = 0, up = 0, down = 0;
    for (const auto& p : e.Particles()) {
        if (p.life <= 0) continue;
        EXPECT_EQ(p.position, Vec2(2, 3));
        left += p.velocity.x<0, right += p.velocity.x> 0, up += p.velocity.y > 0, down += p.velocity.y < 0;
    }
    EXPECT_TRUE(left > 0 && right > 0 && up > 0 && down > 0) << "not all one way";
    e.Burst({0, 0}, ParticleEmitter::kMaxParticles);
    EXPECT_EQ(live(), ParticleEmitter::kMaxParticles) << "a full pool takes no more";
}

// The texel of the atlas at (u, v).
struct Texel {
    int r, g, b, a;
};
Texel TexelAt(const TextureAtlas& atlas, float u, float v) {
    int x = std::clamp(static_cast<int>(u * static_cast<float>(atlas.Size())), 0, atlas.Size() - 1);
    int y = std::clamp(static_cast<int>(v * static_cast<float>(atlas.Size())), 0, atlas.TextureRows() - 1);
    const uint8_t* p = atlas.Pixels().data() + static_cast<std::size_t>(y) * atlas.Stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A sprite is one quad over its bounds: each corner exactly (counter-clockwise rotation, the parent's
// transform, y flipped), carrying the tint, with the texture the right way up.
TEST_F(DrawListTest, SpritesAreOneQuadOfTheirBakedPictureUnderTheirTransformAndTint) {
    AddCamera({0, 0, 0}, 10);  // 200 x 400 window: 20 pixels per unit, centre (100, 200)
    auto& parent = engine.scene.CreateObject("Parent");
    parent.localPosition = {1, 2, 0};
    parent.localRotation = 90;
    parent.localScale = {2, 2, 1};
    // An arrow pointing along +x with a magenta tip.
    auto arrow = std::make_shared<Sprite>();
    arrow->triangles = {{0.5f, 0, kMagenta}, {-0.5f, 0.5f, colors::White}, {-0.5f, -0.5f, colors::White}};
    auto& r = AddSprite("Arrow", {1, 0, 0}, colors::White, 0, &parent);
    r.sprite = arrow;
    r.size = {2, 1};
    r.color = {0.5f, 1, 1, 0.5f};
    list.Build(engine.graphics, engine.scene, 200, 400);

    // The child sits at parent + rot90(2 * (1, 0)) = (1, 4); local (x, y) -> (1 - 2y, 4 + 4x) in the world.
    // Corners from the picture's top left, (-0.5, 0.5), clockwise.
    const auto& v = list.Vertices();
    ASSERT_EQ(v.size(), 6u);
    const Vec2 expected[] = {{100, 160}, {100, 80}, {140, 80}, {140, 160}};
    const int corner[] = {0, 1, 2, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[corner[i]].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(v[corner[i]].y, expected[i].y, 1e-3f) << i;
    }
    for (const DrawVertex& p : v) EXPECT_EQ(p.color, r.color);

    const TextureAtlas& atlas = list.Atlas();
    float u0 = v[0].u, v0 = v[0].v, u1 = v[2].u, v1 = v[2].v;
    ASSERT_LT(u0, u1);
    ASSERT_LT(v0, v1);
    auto at = [&](float fx, float fy) { return TexelAt(atlas, u0 + fx * (u1 - u0), v0 + fy * (v1 - v0)); };
    Texel tip = at(0.97f, 0.5f), tail = at(0.05f, 0.5f), corner1 = at(0.95f, 0.05f);
    EXPECT_GT(tip.a, 100);
    EXPECT_LT(tip.g, 128) << "the tip is magenta";
    EXPECT_EQ(tail.a, 255);
    EXPECT_GT(tail.g, 200) << "the tail is white";
    EXPECT_EQ(corner1.a, 0) << "outside the arrow is clear";
}

// Untextured triangles sample the atlas's white corner, so everything is one batch on one texture.
TEST_F(DrawListTest, PlainTrianglesSampleTheWhiteCorner) {
    AddImage("Panel", kBlue, 0, false).size = {200, 100};
    list.Build(engine.graphics, engine.scene, 540, 960);
    ASSERT_FALSE(list.Vertices().empty());
    for (const DrawVertex& p : list.Vertices()) {
        Texel t = TexelAt(list.Atlas(), p.u, p.v);
        EXPECT_EQ(t.r + t.g + t.b + t.a, 4 * 255);
    }
    EXPECT_EQ(list.Batches(), 1);
}

// A sprite is baked near the size it shows at: again, larger, after a large resize; not again for a
// frame of the same size, so a steady frame changes no pixel of the atlas.
TEST_F(DrawListTest, ArtIsBakedAtTheSizeItShowsAt) {
    AddCamera({0, 0, 0}, 10);
    AddSprite("Square", {0, 0, 0}, kRed).size = {4, 4};
    auto texels = [&] { return (list.Vertices()[2].u - list.Vertices()[0].u) * float(list.Atlas().Size()); };
    for (int height : {960, 1920}) {
        SCOPED_TRACE(height);
        list.Build(engine.graphics, engine.scene, height * 9 / 16, height);
        float pixels = 4 * float(height) / 20;
        ASSERT_EQ(list.Vertices().size(), 6u);
        EXPECT_GE(texels(), pixels - 1);
        EXPECT_LE(texels(), pixels * 1.1f + 1);
        uint64_t version = list.Atlas().Version();
        list.Build(engine.graphics, engine.scene, height * 9 / 16, height);
        EXPECT_EQ(list.Atlas().Version(), version);
    }
}

// Nothing off the window costs a vertex: a label drawn partly off it keeps only the glyphs that show.
TEST_F(DrawListTest, WorldLabelsOffTheWindowCostNothing) {
    AddCamera({0, 0, 0}, 10);  // 48 pixels per unit on 540 x 960; the window spans x = -5.6 .. 5.6
    auto& label = engine.scene.CreateObject("Label").AddComponent<TextLabel>();
    label.worldSpace = true;
    label.fontSize = 1;
    label.text = "+10";
    label.color = kGreen;
    struct Case {
        float x;
        std::size_t vertices;
    } cases[] = {{0, 18}, {30, 0}, {-30, 0}};
    for (const Case& c : cases) {
        label.Object().localPosition = {c.x, 0, 0};
        list.Build(engine.graphics, engine.scene, 540, 960);
        EXPECT_EQ(list.Vertices().size(), c.vertices) << c.x;
    }
    // Straddling the right edge: "+" inside, the "0" beyond it.
    label.Object().localPosition = {5.6f, 0, 0};
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_GT(list.Vertices().size(), 0u);
    EXPECT_LT(list.Vertices().size(), 18u);
}

// When the frame's art does not fit beside older cells, the atlas starts afresh and the frame is built
// again: every sprite still shows its own picture.
TEST_F(DrawListTest, AFullAtlasIsClearedAndTheFrameBuiltAgain) {
    AddCamera({0, 0, 0}, 10);  // 1080 x 1920: 96 pixels per unit
    std::vector<SpriteRenderer*> sprites;
    const Color colors[] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};
    for (int i = 0; i < 6; ++i) {
        auto& r = AddSprite("Big", {0, 0, 0}, colors::White);
        r.sprite = UnitSquare();  // each its own sprite
        auto tinted = std::make_shared<Sprite>(*r.sprite);
        for (DrawVertex& p : tinted->triangles) p.color = colors[i];
        r.sprite = tinted;
        r.size = {7, 7};  // 672 pixels, baked at 724: four cells fill the atlas
        sprites.push_back(&r);
    }
    auto show = [&](int first, int count) {
        for (int i = 0; i < 6; ++i) sprites[i]->drawEnabled = i >= first && i < first + count;
        list.Build(engine.graphics, engine.scene, 1080, 1920);
        const auto& v = list.Vertices();
        ASSERT_EQ(v.size(), 6u * count);
        for (int k = 0; k < count; ++k) {
            const DrawVertex &a = v[6 * k], &c = v[6 * k + 2];
            EXPECT_GT(c.u, a.u) << "baked, not drawn as plain triangles";
            Texel t = TexelAt(list.Atlas(), 0.5f * (a.u + c.u), 0.5f * (a.v + c.v));
            Color want = colors[first + k];
            EXPECT_EQ(t.r, int(want.r * 255)) << first + k;
            EXPECT_EQ(t.g, int(want.g * 255)) << first + k;
            EXPECT_EQ(t.b, int(want.b * 255)) << first + k;
        }
    };
    show(0, 4);
    uint64_t epoch = list.Atlas().Epoch();
    show(2, 4);  // two new cells do not fit: the atlas is cleared
    EXPECT_NE(list.Atlas().Epoch(), epoch);
}

// A picture of any size reads the game and writes nothing back: a screenshot must not reshape the view
// that the next scene's camera is made with.
TEST_F(DrawListTest, TakesTheClearColourFromTheCameraAndLeavesTheViewAlone) {
    auto& camera = AddCamera({0, 0, 0}, 8);
    camera.background = kBlue;
    camera.aspect = 0.75f;
    engine.view = ViewShape{300, 400};
    list.Build(engine.graphics, engine.scene, 300, 600);
    list.Build(engine.graphics, engine.scene, 1920, 1080);
    EXPECT_FLOAT_EQ(camera.aspect, 0.75f);
    EXPECT_TRUE(engine.view == (ViewShape{300, 400}));
    EXPECT_EQ(list.ClearColor(), kBlue);

    // The first camera wins; a disabled one does not count.
    camera.SetEnabled(false);
    auto& second = AddCamera({0, 0, 0}, 8);
    second.background = kGreen;
    AddCamera({0, 0, 0}, 8).background = kRed;
    list.Build(engine.graphics, engine.scene, 800, 400);
    EXPECT_EQ(list.ClearColor(), kGreen);
}

TEST_F(DrawListTest, WorldItemsGoBySortingOrderThenCreation) {
    AddCamera({0, 0, 0}, 10);
    AddSprite("A", {0, 0, 0}, kRed, 5);
    AddSprite("B", {0, 0, 0}, kGreen, -1);
    AddSprite("C", {0, 0, 0}, kBlue, 5);
    auto& label = AddLabel("Label", "7", kYellow);
    label.worldSpace = true;
    label.fontSize = 1;
    label.sortingOrder = 2;
    AddSprite("D", {0, 0, 0}, kCyan, 2);  // ties with the label, created after it
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_EQ(ColorRuns(list.Vertices()), (std::vector<Color>{kGreen, kYellow, kCyan, kRed, kBlue}));
}

TEST_F(DrawListTest, LayersGoBackgroundWorldThenCanvasWithItsFullScreenPanels) {
    AddCamera({0, 0, 0}, 10);
    // Created in the reverse of the drawing order, with sorting orders that would invert it within one list.
    // A full-screen image with a negative order is a background; any other is a panel or overlay that sorts
    // among the canvas items by its order (a game-over panel below its own labels).
    AddImage("Overlay", kMagenta, 100, true);
    auto& ui = AddImage("Panel", kCyan, -50, false);
    ui.size = {200, 200};
    auto& uiLabel = AddLabel("Score", "12", kYellow);
    uiLabel.sortingOrder = -60;
    AddSprite("Planet", {0, 0, 0}, kBlue, 100);
    AddImage("FullScreenPanel", kGreen, 0, true);
    AddImage("Background", kRed, -100, true);
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_EQ(ColorRuns(list.Vertices()),
              (std::vector<Color>{kRed, kBlue, kYellow, kCyan, kGreen, kMagenta}));
}

TEST_F(DrawListTest, HiddenThingsDrawNothing) {
    AddCamera({0, 0, 0}, 10);
    AddSprite("DrawOff", {0, 0, 0}, kRed).drawEnabled = false;
    AddSprite("Inactive", {0, 0, 0}, kRed).Object().SetActive(false);
    auto& hiddenParent = engine.scene.CreateObject("HiddenParent");
    AddSprite("UnderInactive", {0, 0, 0}, kRed, 0, &hiddenParent);
    hiddenParent.SetActive(false);
    AddSprite("Disabled", {0, 0, 0}, kRed).SetEnabled(false);
    AddSprite("NoSprite", {0, 0, 0}, kRed).sprite = nullptr;
    AddSprite("Transparent", {0, 0, 0}, {1, 0, 0, 0});
    AddImage("HiddenImage", kRed, 0, false).Object().SetActive(false);
    AddImage("DisabledOverlay", kRed, 10, true).SetEnabled(false);
    AddLabel("Empty", "", kRed);
    AddLabel("HiddenLabel", "x", kRed).Object().SetActive(false);
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_TRUE(list.Vertices().empty()) << list.Vertices().size() << " vertices";
}

TEST_F(DrawListTest, WithoutACameraOnlyTheCanvasDraws) {
    AddSprite("Planet", {0, 0, 0}, kBlue);
    AddImage("Panel", kCyan, 0, false);
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_EQ(ColorRuns(list.Vertices()), std::vector<Color>{kCyan});
    EXPECT_EQ(list.ClearColor(), colors::Black);
}

TEST_F(DrawListTest, GradientRunsFromTopColourToBottomColourOverTheWindow) {
    const Color top{0.2f, 0.3f, 0.9f, 1}, bot{0.9f, 0.4f, 0.1f, 1};
    auto& bg = AddImage("Background", colors::White, -100, true);
    bg.fill = Image::Fill::VerticalGradient;
    bg.material = std::make_shared<Material>();
    bg.material->SetColor("_ColorTop", top);
    bg.material->SetColor("_ColorBot", bot);
    // Wider than the canvas: the gradient still fills the whole window, not just the letterboxed canvas.
    list.Build(engine.graphics, engine.scene, 900, 1000);
    const auto& v = list.Vertices();
    ASSERT_EQ(v.size(), 6u);
    int topCount = 0, botCount = 0;
    for (const auto& p : v) {
        EXPECT_TRUE(p.x == 0 || p.x == 900) << p.x;
        if (p.y == 0) {
            EXPECT_EQ(p.color, top);
            ++topCount;
        } else {
            EXPECT_EQ(p.y, 1000);
            EXPECT_EQ(p.color, bot);
            ++botCount;
        }
    }
    EXPECT_EQ(topCount, 3);
    EXPECT_EQ(botCount, 3);
}

TEST(CanvasTransform, FitsTheCanvasCentredAndMapsBack) {
    struct Case {
        int width, height;
        float scale;
        Vec2 offset;
    };
    const Case cases[] = {
        {1080, 1920, 1, {0, 0}},
        {540, 960, 0.5f, {0, 0}},
        {1920, 1080, 0.5625f, {656.25f, 0}},  // wide: bars left and right
        {1080, 2400, 1, {0, 240}},            // tall: bars top and bottom
        {400, 400, 400.0f / 1920, {(400 - 1080 * (400.0f / 1920)) / 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto t = CanvasTransform::Fit(c.width, c.height);
        EXPECT_NEAR(t.scale, c.scale, 1e-6f);
        EXPECT_NEAR(t.offset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(t.offset.y, c.offset.y, 1e-3f);
        // The canvas's far corner lands symmetric to its near one.
        Vec2 far = t.ToPixels({kCanvasWidth, kCanvasHeight});
        EXPECT_NEAR(far.x, c.width - c.offset.x, 1e-2f);
        EXPECT_NEAR(far.y, c.height - c.offset.y, 1e-2f);
        for (Vec2 p : {Vec2{0, 0}, Vec2{540, 960}, Vec2{1080, 1920}, Vec2{-30, 2000}}) {
            Vec2 back = t.ToCanvas(t.ToPixels(p));
            EXPECT_NEAR(back.x, p.x, 1e-2f);
            EXPECT_NEAR(back.y, p.y, 1e-2f);
        }
    }
    // A bar is outside the canvas.
    EXPECT_LT(CanvasTransform::Fit(1920, 1080).ToCanvas({100, 500}).x, 0);
}

// Insets the interface keeps clear of: the canvas fits between them, and an anchored widget keeps to its
// edge or corner of what is left, however the window is shaped.
TEST(CanvasTransform, FitsIntoTheSafeAreaAndAnchorsToItsEdges) {
    struct Case {
        const char* name;
        ViewShape view;
        float scale;
        Vec2 safeMin, safeMax;  // canvas units
    };
    const Case cases[] = {
        {"9:16", {1080, 1920}, 1, {0, 0}, {1080, 1920}},
        {"tall", {1080, 2340}, 1, {0, -210}, {1080, 2130}},
        {"wide", {1920, 1080}, 0.5625f, {-1166.67f, 0}, {2246.67f, 1920}},
        {"a notch and a home bar", {1080, 2340, {120, 0, 60, 0}}, 1, {0, -120}, {1080, 2040}},
        {"on its side", {2340, 1080, {0, 120, 60, 120}}, 1020.0f / 1920, {-1436.47f, 0}, {2516.47f, 1920}},
        {"insets past the window", {100, 100, {200, -5, NAN, 0}}, 0, {0, 0}, {1080, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasTransform t = CanvasTransform::Fit(c.view);
        EXPECT_NEAR(t.scale, c.scale, 1e-5f);
        EXPECT_NEAR(t.safeMin.x, c.safeMin.x, 0.02f);
        EXPECT_NEAR(t.safeMin.y, c.safeMin.y, 0.02f);
        EXPECT_NEAR(t.safeMax.x, c.safeMax.x, 0.02f);
        EXPECT_NEAR(t.safeMax.y, c.safeMax.y, 0.02f);
        if (t.scale <= 0) continue;
        // The canvas sits in the middle of the safe area: a middle-anchored widget never moves.
        EXPECT_EQ(t.AnchorShift(anchors::Middle), Vec2(0, 0));
        const Vec2 topLeft = t.ToPixels(Vec2{0, 0} + t.AnchorShift(anchors::TopLeft));
        EXPECT_NEAR(topLeft.x, c.view.safe.left, 0.05f);
        EXPECT_NEAR(topLeft.y, c.view.safe.top, 0.05f);
        const Vec2 topRight = t.ToPixels(Vec2{kCanvasWidth, 0} + t.AnchorShift(anchors::TopRight));
        EXPECT_NEAR(topRight.x, static_cast<float>(c.view.width) - c.view.safe.right, 0.05f);
        const Vec2 top = t.ToPixels(Vec2{540, 0} + t.AnchorShift(anchors::Top));
        EXPECT_NEAR(top.y, c.view.safe.top, 0.05f);
        EXPECT_NEAR(top.x, t.ToPixels({540, 0}).x, 0.05f) << "the middle of the top edge";
    }
}

// The camera's framing moves and zooms the picture only; without one (1, none) the world is drawn as the
// plain view: its height fills the picture.
TEST_F(DrawListTest, CameraFramingZoomsAndShiftsThePictureAndNothingElse) {
    auto& camera = AddCamera({3, 4, -10}, 10);
    Affine2 m;
    ASSERT_TRUE(camera.WorldToPixels(1000, 2000, m));
    EXPECT_EQ(m.Apply({3, 4}), Vec2(500, 1000));
    EXPECT_EQ(m.Apply({3, 14}), Vec2(500, 0)) << "the view's top is the picture's";
    camera.frameZoom = 2;
    camera.frameShift = {0.1f, 0.5f};
    ASSERT_TRUE(camera.WorldToPixels(1000, 2000, m));
    const Vec2 centre = m.Apply({3, 4}), top = m.Apply({3, 14});
    EXPECT_NEAR(centre.x, 600, 1e-3f);
    EXPECT_NEAR(centre.y, 1500, 1e-3f);
    EXPECT_NEAR(centre.y - top.y, 500, 1e-3f) << "half as large";
    EXPECT_EQ(camera.Object().Position(), Vec3(3, 4, -10));
    EXPECT_EQ(camera.orthographicSize, 10);
    camera.orthographicSize = 0;
    EXPECT_FALSE(camera.WorldToPixels(1000, 2000, m));
}

// A camera that does not draw world text leaves out world labels, and only them; a bold label draws
// thicker strokes in the same place.
TEST_F(DrawListTest, WorldTextCanBeLeftOutAndBoldLabelsInkMore) {
    auto& camera = AddCamera({0, 0, -10}, 8);
    AddSprite("Dot", {0, 0, 0}, kRed);
    auto& world = engine.scene.CreateObject("Label").AddComponent<TextLabel>();
    world.worldSpace = true;
    world.fontSize = 1;
    world.text = "+10";
    list.Build(engine.graphics, engine.scene, 540, 960);
    const size_t withText = list.Vertices().size();
    camera.drawWorldText = false;
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_LT(list.Vertices().size(), withText);
    EXPECT_GT(list.Vertices().size(), 0u) << "the sprite still draws";
    camera.drawWorldText = true;
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_EQ(list.Vertices().size(), withText);

    // Each label alone on the canvas: the pixels its ink lights.
    camera.Object().SetActive(false);
    auto& plainLabel = AddLabel("Plain", "300!", colors::White);
    auto& boldLabel = AddLabel("Bold", "300!", colors::White);
    boldLabel.bold = true;
    for (TextLabel* l : {&plainLabel, &boldLabel}) {
        l->size = {800, 200};
        l->fontSize = 100;
    }
    auto inkArea = [&](TextLabel& shown) {
        plainLabel.Object().SetActive(&shown == &plainLabel);
        boldLabel.Object().SetActive(&shown == &boldLabel);
        DrawList own;
        own.Build(engine.graphics, engine.scene, 1080, 1920);
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(sim::RenderDrawList(own, 1080, 1920, rgba, error)) << error;
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 128 ? 1 : 0;
        return lit;
    };
    const int plain = inkArea(plainLabel), bold = inkArea(boldLabel);
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain * 5 / 4) << "heavier strokes";
}

TEST_F(DrawListTest, CanvasImagesAreLetterboxedInAWideWindow) {
    auto& panel = AddImage("Panel", kCyan, 0, false);
    panel.center = {540, 960};
    panel.size = {1080, 1920};
    auto& corner = AddImage("Corner", kRed, 0, false);
    corner.center = {50, 100};
    corner.size = {100, 200};
    list.Build(engine.graphics, engine.scene, 1920, 1080);
    Box p = BoundsOf(list.Vertices(), kCyan);
    EXPECT_NEAR(p.minX, 656.25f, 1e-3f);
    EXPECT_NEAR(p.maxX, 1263.75f, 1e-3f);
    EXPECT_NEAR(p.minY, 0, 1e-3f);
    EXPECT_NEAR(p.maxY, 1080, 1e-3f);
    Box c = BoundsOf(list.Vertices(), kRed);
    EXPECT_NEAR(c.minX, 656.25f, 1e-3f);
    EXPECT_NEAR(c.Width(), 100 * 0.5625f, 1e-3f);
    EXPECT_NEAR(c.Height(), 200 * 0.5625f, 1e-3f);
    EXPECT_NEAR(c.minY, 0, 1e-3f);
}

TEST_F(DrawListTest, SpriteAndRoundedImagesStayInTheirRectangle) {
    auto& icon = AddImage("Icon", kRed, 0, false);
    icon.fill = Image::Fill::Sprite;
    icon.sprite = square;
    icon.center = {300, 400};
    icon.size = {80, 40};
    auto& button = AddImage("Button", kBlue, 0, false);
    button.center = {540, 1500};
    button.size = {400, 120};
    button.cornerRadius = 30;
    list.Build(engine.graphics, engine.scene, 540, 960);  // half scale
    Box i = BoundsOf(list.Vertices(), kRed);
    EXPECT_EQ(i.count, 6);
    EXPECT_NEAR(i.Center().x, 150, 1e-3f);
    EXPECT_NEAR(i.Center().y, 200, 1e-3f);
    EXPECT_NEAR(i.Width(), 40, 1e-3f);
    EXPECT_NEAR(i.Height(), 20, 1e-3f);
    Box b = BoundsOf(list.Vertices(), kBlue);
    EXPECT_GT(b.count, 6);  // the corners are rounded
    EXPECT_NEAR(b.minX, 170, 1e-3f);
    EXPECT_NEAR(b.maxX, 370, 1e-3f);
    EXPECT_NEAR(b.minY, 720, 1e-3f);
    EXPECT_NEAR(b.maxY, 780, 1e-3f);
}

// Whether any triangle of `color` covers `p`.
bool Covers(const std::vector<DrawVertex>& v, Color color, Vec2 p) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        if (!(v[i].color == color)) continue;
        Vec2 a{v[i].x, v[i].y}, b{v[i + 1].x, v[i + 1].y}, c{v[i + 2].x, v[i + 2].y};
        float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
        bool hasNeg = d1 < 0 || d2 < 0 || d3<0, hasPos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(hasNeg && hasPos)) return true;
    }
    return false;
}

// Summed in double: thousands of small triangles would drift in float.
double TotalArea(const std::vector<DrawVertex>& v) {
    double area = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        area += 0.5f * std::abs(Cross(Vec2{v[i + 1].x - v[i].x, v[i + 1].y - v[i].y},
                                      Vec2{v[i + 2].x - v[i].x, v[i + 2].y - v[i].y}));
    return area;
}

// Tiles of 540 canvas units on a 1080 x 1920 window; the sprite marks each tile's top-left quarter.
TEST_F(DrawListTest, TiledImagesRepeatTheSpriteShiftedByTheTextureOffset) {
    struct Case {
        Vec2 offset;
        Vec2 covered, empty;
    };
    const Case cases[] = {
        {{0, 0}, {135, 135}, {405, 135}},          {{0, 0}, {675, 675}, {135, 405}},
        {{0.25f, 0}, {500, 135}, {200, 135}},       // the pattern moves left
        {{0, 0.25f}, {135, 300}, {135, 100}},       // and down
        {{1.25f, -0.75f}, {500, 300}, {500, 100}},  // whole tiles do not matter
    };
    auto marker = std::make_shared<Sprite>();
    TriangleSink sink(marker->triangles);
    FillRect(sink, {-0.5f, 0}, {0, 0.5f}, colors::White);
    auto& stars = AddImage("Stars", kYellow, -90, true);
    stars.fill = Image::Fill::TiledSprite;
    stars.sprite = marker;
    stars.tileSize = 540;
    stars.material = std::make_shared<Material>();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
        stars.material->textureOffset = c.offset;
        list.Build(engine.graphics, engine.scene, 1080, 1920);
        EXPECT_TRUE(Covers(list.Vertices(), kYellow, c.covered));
        EXPECT_FALSE(Covers(list.Vertices(), kYellow, c.empty));
    }
}

// The unit square in a grid of n x n small squares: enough triangles for the cull to settle some in groups.
SpritePtr SquareGrid(int n) {
    auto s = std::make_shared<Sprite>();
    TriangleSink sink(s->triangles);
    float step = 1.0f / static_cast<float>(n);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            Vec2 lo{-0.5f + step * static_cast<float>(column), -0.5f + step * static_cast<float>(row)};
            FillRect(sink, lo, lo + Vec2{step, step}, colors::White);
        }
    return s;
}

TEST_F(DrawListTest, TiledImagesAreCutToTheirRectangle) {
    for (const SpritePtr& sprite : {square, SquareGrid(13)}) {
        SCOPED_TRACE(::testing::Message() << sprite->triangles.size() / 3 << " triangles a tile");
        auto& tiled = AddImage("Tiled", kYellow, 0, false);
        tiled.fill = Image::Fill::TiledSprite;
        tiled.sprite = sprite;
        tiled.tileSize = 300;
        tiled.center = {540, 960};
        tiled.size = {700, 900};
        tiled.material = std::make_shared<Material>();
        tiled.material->textureOffset = {0.3f, 0.7f};
        list.Build(engine.graphics, engine.scene, 1080, 1920);
        Box b = BoundsOf(list.Vertices(), kYellow);
        EXPECT_NEAR(b.minX, 190, 1e-2f);
        EXPECT_NEAR(b.maxX, 890, 1e-2f);
        EXPECT_NEAR(b.minY, 510, 1e-2f);
        EXPECT_NEAR(b.maxY, 1410, 1e-2f);
        // Whole, with no gap and no overlap.
        EXPECT_NEAR(TotalArea(list.Vertices()), 700.0f * 900.0f, 1.0f);
        tiled.Object().SetActive(false);
    }
}

TEST_F(DrawListTest, CanvasLabelsAreCentredAndAlignedInTheirRectangle) {
    struct Case {
        TextAlignment align;
        Color color;
    };
    const Case cases[] = {
        {TextAlignment::Left, kRed}, {TextAlignment::Center, kGreen}, {TextAlignment::Right, kBlue}};
    for (const auto& c : cases) {
        auto& l = AddLabel("Label", "HI", c.color);
        l.center = {540, 600};
        l.size = {800, 200};
        l.fontSize = 100;
        l.alignment = c.align;
    }
    list.Build(engine.graphics, engine.scene, 540,
               960);  // half scale: rectangle x 70..470, centre y 300, caps 50 px tall
    Box left = BoundsOf(list.Vertices(), kRed), mid = BoundsOf(list.Vertices(), kGreen),
        right = BoundsOf(list.Vertices(), kBlue);
    for (const Box* b : {&left, &mid, &right}) {
        ASSERT_GT(b->count, 0);
        // Caps centred on the rectangle; the stroke's round ends stick out a little.
        EXPECT_NEAR(b->Center().y, 300, 2);
        EXPECT_GT(b->Height(), 50);
        EXPECT_LT(b->Height(), 60);
    }
    EXPECT_NEAR(left.minX, 70, 6);
    EXPECT_NEAR(mid.Center().x, 270, 3);
    EXPECT_NEAR(right.maxX, 470, 6);
    EXPECT_NEAR(left.Width(), mid.Width(), 1e-3f);
}

TEST_F(DrawListTest, WorldLabelsSitAtTheirObjectInWorldUnits) {
    AddCamera({0, 0, 0}, 10);  // 540 x 960: 48 pixels per unit
    auto& l = AddLabel("Score", "5", kYellow);
    l.worldSpace = true;
    l.fontSize = 1;
    l.center = {9999, 9999};  // ignored in the world
    l.Object().localPosition = {2, -3, 0};
    list.Build(engine.graphics, engine.scene, 540, 960);
    Box b = BoundsOf(list.Vertices(), kYellow);
    ASSERT_GT(b.count, 0);
    EXPECT_NEAR(b.Center().x, 270 + 2 * 48, 3);
    EXPECT_NEAR(b.Center().y, 480 + 3 * 48, 3);
    EXPECT_GT(b.Height(), 48);
    EXPECT_LT(b.Height(), 58);
}

TEST_F(DrawListTest, LiveParticlesDrawAsDiscsUntilTheyDie) {
    AddCamera({0, 0, 0}, 10);  // 48 pixels per unit on 540 x 960
    auto& o = engine.scene.CreateObject("Exhaust");
    auto& e = o.AddComponent<ParticleEmitter>();
    e.rate = 100;
    e.speed = 0;
    e.speedJitter = 0;
    e.localOrigin = {0, 0};
    e.Play();
    engine.Frame(0.05f);  // five particles, all just born
    list.Build(engine.graphics, engine.scene, 540, 960);
    const auto& v = list.Vertices();
    ASSERT_EQ(v.size(), 5u * 6);  // a quad each
    Box b = BoundsOf(v, e.startColor);
    EXPECT_EQ(b.count, static_cast<int>(v.size()));
    EXPECT_NEAR(b.Center().x, 270, 1e-2f);
    EXPECT_NEAR(b.Width(), e.startSize * 48, 1e-2f);

    e.Pause();
    engine.Frame(0.2f);
    engine.Frame(0.2f);  // past the longest life
    list.Build(engine.graphics, engine.scene, 540, 960);
    EXPECT_TRUE(list.Vertices().empty());
}

TEST_F(DrawListTest, SecondBuildReusesTheBuffers) {
    AddCamera({0, 0, 0}, 10);
    AddImage("Background", kRed, -100, true);
    for (int i = 0; i < 40; ++i) AddSprite("S", {float(i % 5), float(i / 5), 0}, kBlue, i % 3);
    for (int i = 0; i < 10; ++i) AddLabel("L", "Score 123", kYellow).sortingOrder = i % 2;
    // Two buffers take turns (each build copies kept items out of the last one), and neither grows again.
    list.Build(engine.graphics, engine.scene, 540, 960);
    std::vector<DrawVertex> first = list.Vertices();
    const DrawVertex* data[2] = {list.Vertices().data(), nullptr};
    std::size_t capacity = list.Vertices().capacity();
    list.Build(engine.graphics, engine.scene, 540, 960);
    data[1] = list.Vertices().data();
    for (int build = 2; build < 6; ++build) {
        list.Build(engine.graphics, engine.scene, 540, 960);
        EXPECT_EQ(list.Vertices().data(), data[build % 2]) << build;
        EXPECT_EQ(list.Vertices().capacity(), capacity) << build;
    }
    ASSERT_EQ(list.Vertices().size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(list.Vertices()[i].x, first[i].x) << i;
        ASSERT_EQ(list.Vertices()[i].y, first[i].y) << i;
        ASSERT_EQ(list.Vertices()[i].color, first[i].color) << i;
    }
}

// Two lists built in step, one keeping items and one drawing all afresh, bake the same cells, so any input
// the kept one misses shows as a difference in its vertices.
void ExpectSameVertices(const DrawList& kept, const DrawList& fresh) {
    ASSERT_EQ(kept.Vertices().size(), fresh.Vertices().size());
    for (std::size_t i = 0; i < kept.Vertices().size(); ++i) {
        const DrawVertex &a = kept.Vertices()[i], &b = fresh.Vertices()[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.color == b.color && a.u == b.u && a.v == b.v)
            << "vertex " << i << ": " << a.x << ", " << a.y << " against " << b.x << ", " << b.y;
    }
    EXPECT_EQ(kept.ClearColor(), fresh.ClearColor());
}

TEST_F(DrawListTest, KeptItemsDrawWhatAFreshBuildDrawsAndOnlyChangedOnesAreRedrawn) {
    Camera& camera = AddCamera({0, 0, 0}, 10);
    Image& sky = AddImage("Sky", kRed, -100, true);
    sky.fill = Image::Fill::VerticalGradient;
    sky.material = std::make_shared<Material>();
    sky.material->SetColor("_ColorTop", kBlue);
    Image& stars = AddImage("Stars", kYellow, -90, true);
    stars.fill = Image::Fill::TiledSprite;
    stars.tileSize = 270;
    stars.sprite = SquareGrid(2);
    stars.material = std::make_shared<Material>();
    SpriteRenderer& parent = AddSprite("Parent", {1, 1, 0}, kRed);
    SpriteRenderer& child = AddSprite("Child", {2, 0, 0}, kBlue, 0, &parent.Object());
    TextLabel& plus = AddLabel("Plus", "+10", kGreen);
    plus.worldSpace = true;
    plus.fontSize = 1;
    plus.Object().localPosition = {-2, 3, 0};
    TextLabel& score = AddLabel("Score", "Score 12", kCyan);
    score.center = {540, 200};
    score.size = {800, 120};
    Image& badge = AddImage("Badge", kMagenta, 5, false);
    badge.fill = Image::Fill::Sprite;
    badge.sprite = square;
    badge.center = {300, 1500};
    badge.size = {200, 200};
    auto& sparks = engine.scene.CreateObject("Sparks").AddComponent<ParticleEmitter>();
    sparks.Burst({0, -3}, 20);  // drawn afresh every time
    auto art = std::make_shared<Sprite>(*UnitSquare());

    DrawList fresh;
    fresh.keepItems = false;
    int width = 540, height = 960;
    struct Step {
        const char* what;
        std::function<void()> change;
        // Of the 7 items that can be kept; -1 where new sprite art is baked, after which sprites drawn
        // before it are drawn again once (a new cell may suit them better).
        int kept;
    };
    const Step steps[] = {
        {"nothing", [] {}, 7},
        {"a parent moves, and its child with it",
         [&] {
             parent.Object().localPosition += Vec3{0.5f, 0, 0};
         },
         5},
        {"a child turns", [&] { child.Object().localRotation = 30; }, 6},
        {"a renderer's colour", [&] { child.color = kYellow; }, 6},
        {"a renderer's size",
         [&] {
             parent.size = {2, 1};
         },
         -1},
        {"another sprite", [&] { child.sprite = art; }, -1},
        {"the sprite's triangles replaced", [&] { art->triangles = SquareGrid(3)->triangles; }, -1},
        {"a world label's text", [&] { plus.text = "+20"; }, 6},
        {"a canvas label's font size", [&] { score.fontSize = 40; }, 6},
        {"a canvas label's alignment", [&] { score.alignment = TextAlignment::Left; }, 6},
        {"a canvas image moves", [&] { badge.center.x += 10; }, 6},
        {"a material's colour", [&] { sky.material->SetColor("_ColorBot", kGreen); }, 6},
        {"a copied material",
         [&] {
             sky.material = sky.material->Copy();
             sky.material->SetColor("_ColorBot", kCyan);
         },
         6},
        {"a texture offset",
         [&] {
             stars.material->textureOffset = {0.3f, 0.1f};
         },
         6},
        {"the camera moves: every world item",
         [&] {
             camera.Object().localPosition += Vec3{0, 1, 0};
         },
         4},
        {"the camera shakes",
         [&] {
             camera.drawOffset = {0.2f, 0};
         },
         4},
        {"a drawing order", [&] { child.sortingOrder = -1; }, 7},
        {"the window", [&] { width = 600; }, -1},
        {"an object deactivated and back",
         [&] {
             parent.Object().SetActive(false);
             list.Build(engine.graphics, engine.scene, width, height);
             fresh.Build(engine.graphics, engine.scene, width, height);
             ExpectSameVertices(list, fresh);
             parent.Object().SetActive(true);
         },
         5},
        {"a renderer disabled and back",
         [&] {
             child.SetEnabled(false);
             list.Build(engine.graphics, engine.scene, width, height);
             fresh.Build(engine.graphics, engine.scene, width, height);
             ExpectSameVertices(list, fresh);
             child.SetEnabled(true);
         },
         6},
        {"an object destroyed and another made",
         [&] {
             engine.scene.Destroy(plus.Object());
             engine.Frame(0);
             AddLabel("Minus", "-5", kGreen).worldSpace = true;
         },
         6},
    };
    for (int first = 0; first < 2; ++first) {  // the first build bakes everything
        list.Build(engine.graphics, engine.scene, width, height);
        fresh.Build(engine.graphics, engine.scene, width, height);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        list.Build(engine.graphics, engine.scene, width, height);
        fresh.Build(engine.graphics, engine.scene, width, height);
        ExpectSameVertices(list, fresh);
        if (step.kept >= 0) {
            EXPECT_EQ(list.KeptItems(), static_cast<std::size_t>(step.kept));
        }
        EXPECT_EQ(fresh.KeptItems(), 0u);
        for (int settle = 0; settle < 2; ++settle) {
            list.Build(engine.graphics, engine.scene, width, height);
            fresh.Build(engine.graphics, engine.scene, width, height);
            ExpectSameVertices(list, fresh);
        }
        EXPECT_EQ(list.KeptItems(), 7u) << "once settled, everything is kept";
    }
}

TEST_F(DrawListTest, EmptyWindowDrawsNothing) {
    AddCamera({0, 0, 0}, 10);
    AddSprite("S", {0, 0, 0}, kRed);
    list.Build(engine.graphics, engine.scene, 0, 960);
    EXPECT_TRUE(list.Vertices().empty());
}

// --- Screenshots through the software renderer.

class ScreenshotTest : public DrawListTest {
protected:
    const uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * kW + x) * 4]; }
    static constexpr int kW = 90, kH = 160;
    std::vector<uint8_t> rgba;
    std::string error;
};

TEST_F(ScreenshotTest, RendersTrianglesOverTheClearColourWithBlending) {
    AddCamera({0, 0, 0}, 8).background = {0, 0, 1, 1};  // 10 pixels per unit
    auto& red = AddSprite("Red", {0, 0, 0}, kRed);
    red.size = {4, 4};  // pixels 25..65 x 60..100
    auto& veil = AddImage("Veil", {1, 1, 1, 0.5f}, 10, true);
    veil.Object().SetActive(false);
    list.Build(engine.graphics, engine.scene, kW, kH);
    ASSERT_TRUE(qvr::sim::RenderDrawList(list, kW, kH, rgba, error)) << error;
    ASSERT_EQ(rgba.size(), std::size_t{kW} * kH * 4);
    EXPECT_EQ(std::vector<int>(Pixel(45, 80), Pixel(45, 80) + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(Pixel(5, 5), Pixel(5, 5) + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<int>(Pixel(20, 80), Pixel(20, 80) + 4), (std::vector<int>{0, 0, 255, 255}));

    // A half-transparent white overlay blends over both.
    veil.Object().SetActive(true);
    list.Build(engine.graphics, engine.scene, kW, kH);
    ASSERT_TRUE(qvr::sim::RenderDrawList(list, kW, kH, rgba, error)) << error;
    EXPECT_NEAR(Pixel(45, 80)[0], 255, 1);
    EXPECT_NEAR(Pixel(45, 80)[1], 128, 2);
    EXPECT_NEAR(Pixel(5, 5)[0], 128, 2);
    EXPECT_NEAR(Pixel(5, 5)[2], 255, 1);
    EXPECT_EQ(Pixel(5, 5)[3], 255);
}

TEST_F(ScreenshotTest, WritesAPngAndReportsABadPath) {
    AddCamera({0, 0, 0}, 8);
    AddSprite("Red", {0, 0, 0}, kRed);
    list.Build(engine.graphics, engine.scene, kW, kH);
    auto dir = std::filesystem::temp_directory_path() / ("qvr_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(qvr::sim::SaveScreenshotPng(list, kW, kH, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    ASSERT_TRUE(in) << "the file is shorter than a PNG header";
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head.begin()));
    // The header chunk's width and height, big-endian.
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(be32(16), kW);
    EXPECT_EQ(be32(20), kH);
    std::filesystem::remove_all(dir);

    error.clear();
    EXPECT_FALSE(qvr::sim::SaveScreenshotPng(list, kW, kH, (dir / "missing" / "shot.png").string(), error));
    EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(qvr::sim::SaveScreenshotPng(list, 0, kH, path, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qvr
