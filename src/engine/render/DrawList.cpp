#include "engine/render/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/render/ClipPolygon.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {
namespace {

enum Layer { kBackground = 0, kWorld = 1, kCanvas = 2 };

constexpr int kParticleSegments = 12;
constexpr int kDiscSegments = 64;  // the baked particle disc
// Size steps: pixels per unit is 2^(step / kStepsPerOctave), rounded up to a step, so a bake is at most
// 9 % larger than its use. A cell is baked again when its use grows past it or falls kShrinkSteps below.
constexpr int kStepsPerOctave = 8;
constexpr int kShrinkSteps = 4;
constexpr int kMinStep = -6 * kStepsPerOctave;
constexpr int kMaxStep = 12 * kStepsPerOctave;
constexpr int kSteps = kMaxStep - kMinStep + 1;
// The engine's own meshes with cells of their own: the glyphs, the particle disc, the bold glyphs.
int FixedMeshes() { return 2 * GlyphCount() + 1; }
constexpr int kMaxCell = 1024;         // pixels a side; larger art goes in as triangles
constexpr int kCellMargin = 1;         // transparent pixels round a cell's art, for its edges' antialiasing
constexpr long long kMaxTiles = 4096;  // a tile size near zero draws nothing rather than millions of tiles
// How far outside its rectangle a tiled triangle may reach and still go in uncut.
constexpr float kClipSlack = 1e-3f;

// Where open addressing starts looking for `hash` in a table of mask + 1 slots (a power of two): Fibonacci
// hashing, whose top bits spread keys that differ only in a few low bits.
std::size_t FirstSlot(uint64_t hash, std::size_t mask) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}
// A sprite's hash: its address without the bits that alignment keeps at zero.
uint64_t SpriteHash(const Sprite* sprite) { return reinterpret_cast<std::uintptr_t>(sprite) >> 4; }

// Made once: a literal would build a std::string on every look-up.
const std::string& ColorTopName() {
    static const std::string name = "_ColorTop";
    return name;
}
const std::string& ColorBotName() {
    static const std::string name = "_ColorBot";
    return name;
}

TextAlign ToTextAlign(TextAlignment a) {
    switch (a) {
        case TextAlignment::Left: return TextAlign::Left;
        case TextAlignment::Right: return TextAlign::Right;
        case TextAlignment::Center: break;
    }
    return TextAlign::Center;
}

// Height from the first line's cap top to the last line's baseline, which is what gets centred.
float TextBlockHeight(std::string_view text, float size) {
    auto breaks = std::count(text.begin(), text.end(), '\n');
    return size + static_cast<float>(breaks) * TextLineHeight(size);
}

// The largest stretch `xf` gives anything: its largest singular value.
float PixelsPerUnit(const Affine2& xf) {
    float f = xf.a * xf.a + xf.b * xf.b + xf.c * xf.c + xf.d * xf.d;
    float det = xf.a * xf.d - xf.b * xf.c;
    return std::sqrt(0.5f * (f + std::sqrt(std::max(0.0f, f * f - 4 * det * det))));
}

// Bounds of a mesh's vertices; false when it has none or any is not finite.
bool MeshBounds(std::span<const DrawVertex> mesh, Vec2& lo, Vec2& hi) {
    if (mesh.empty()) return false;
    lo = hi = {mesh[0].x, mesh[0].y};
    for (const DrawVertex& v : mesh) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    return true;
}

Affine2 ObjectTransform(const SceneObject& o, Vec2 extraScale) {
    Vec3 p = o.Position();
    Vec3 s = o.LossyScale();
    return Affine2::FromTRS({p.x, p.y}, o.Rotation(), {s.x * extraScale.x, s.y * extraScale.y});
}

}  // namespace

DrawList::DrawList(CallocPages pages) : atlas_(pages) {
    // Roomy enough for a busy frame, so the first frames do not grow the buffers step by step.
    vertices_.reserve(1 << 15);
    previous_.reserve(1 << 15);
    collected_.reserve(512);
    sortedFrom_.reserve(512);
    items_.reserve(512);
    TriangleSink disc(disc_);
    FillCircle(disc, {0, 0}, 0.5f, colors::White, kDiscSegments);
    // A bake in a running frame allocates nothing: room for a band of the widest cell's samples and for
    // many triangles. Reserved, not touched, so a list that bakes little uses little.
    raster_.Reserve(kMaxCell + 2 * kCellMargin, kMaxCell + 2 * kCellMargin, 1);
    cells_.resize(1024);
    fixedCells_ = MakeFreshArray<Cell>(static_cast<std::size_t>(FixedMeshes()) * kSteps);
    fixedBounds_.resize(2 * static_cast<std::size_t>(FixedMeshes()));
}

void DrawList::Build(const GraphicsSystem& graphics, Scene& scene, const ViewShape& view) {
    const int pixelWidth = view.width, pixelHeight = view.height;
    // The last build's vertices are where kept items are copied from; a build that draws nothing leaves
    // none to copy, as `builds_` tells.
    ++builds_;
    previous_.swap(vertices_);
    vertices_.clear();
    collected_.clear();
    camera_ = nullptr;
    clearColor_ = colors::Black;
    const CanvasTransform fit = CanvasTransform::Fit(view);
    const Affine2 oldWorld = worldToPixels_;
    const float oldScale = worldScale_;
    const bool oldVisible = worldVisible_;
    keptItems_ = 0;
    const bool canvasChanged = width_ != pixelWidth || height_ != pixelHeight || fit.scale != canvas.scale ||
                               !(fit.offset == canvas.offset) || !(fit.safeMin == canvas.safeMin) ||
                               !(fit.safeMax == canvas.safeMax) || graphicsId_ != graphics.Id();
    canvasView_ += canvasChanged;
    width_ = pixelWidth;
    height_ = pixelHeight;
    canvas = fit;
    graphicsId_ = graphics.Id();
    if (pixelWidth <= 0 || pixelHeight <= 0) return;

    // Drawing moves nothing, runs no game code and writes nothing the game reads: a screenshot of another
    // size draws the same world wider or narrower, it does not reshape the game's view (the front-end's
    // window alone does that, through Engine::viewAspect).
    Scene::FrozenTransforms frozen(scene);
    if (kept_.size() < graphics.SlotCount()) kept_.resize(graphics.SlotCount());
    Collect(graphics, scene);

    worldVisible_ = false;
    worldText_ = true;
    if (camera_) {
        clearColor_ = camera_->background;
        worldText_ = camera_->drawWorldText;
        if (camera_->WorldToPixels(pixelWidth, pixelHeight, worldToPixels_)) {
            worldScale_ = worldToPixels_.a;
            worldVisible_ = true;
        }
    }
    const Affine2& w = worldToPixels_;
    // Compared bit for bit: a -0 for a 0 is another view.
    const float now[7] = {w.a, w.b, w.c, w.d, w.tx, w.ty, worldScale_},
                before[7] = {oldWorld.a,  oldWorld.b,  oldWorld.c, oldWorld.d,
                             oldWorld.tx, oldWorld.ty, oldScale};
    uint32_t nowBits[7], beforeBits[7];
    std::memcpy(nowBits, now, sizeof now);
    std::memcpy(beforeBits, before, sizeof before);
    if (canvasChanged || worldVisible_ != oldVisible || !std::equal(nowBits, nowBits + 7, beforeBits))
        ++worldView_;

    // The same items as last time are in the same order. Creation indices are unique, so the order is
    // total and std::sort (which allocates nothing) is as good as a stable sort.
    if (collected_ != sortedFrom_) {
        sortedFrom_ = collected_;
        items_ = collected_;
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            return a.creation < b.creation;
        });
    }

    mayClearAtlas_ = true;
    atlasFull_ = false;
    atlas_.StartChanges();
    DrawItems();
    if (atlasFull_) {  // this frame's art did not fit beside older cells: start the atlas afresh
        atlas_.Clear();
        mayClearAtlas_ = false;
        atlasFull_ = false;
        vertices_.clear();
        DrawItems();
    }
}

bool DrawList::KeyOf(const Item& item, ItemKey& key, const std::string*& text,
                     const SpritePtr*& sprite) const {
    key.component = ItemKey::Address(item.component);
    key.creation = item.creation;
    switch (item.kind) {
        case Kind::Sprite: {
            const auto& r = static_cast<const SpriteRenderer&>(*item.component);
            key.world = r.Object().WorldVersion();
            sprite = &r.sprite;
            key.color = r.color;
            key.a = r.size;
            break;
        }
        case Kind::WorldText:
        case Kind::UIText: {
            const auto& label = static_cast<const TextLabel&>(*item.component);
            if (item.kind == Kind::WorldText) key.world = label.Object().WorldVersion();
            text = &label.text;
            key.color = label.color;
            key.f0 = label.fontSize;
            key.i0 = static_cast<int>(label.alignment) * 2 + (label.bold ? 1 : 0);
            key.a = label.center;
            key.b = label.size;
            key.d = label.anchor;
            break;
        }
        case Kind::Image: {
            const auto& image = static_cast<const Image&>(*item.component);
            sprite = &image.sprite;
            key.material = ItemKey::Address(image.material.get());
            if (image.material) {
                key.materialStamp = image.material->ColorsStamp();
                key.c = image.material->textureOffset;
            }
            key.color = image.color;
            key.a = image.center;
            key.b = image.size;
            key.d = image.anchor;
            key.f0 = image.tileSize;
            key.f1 = image.cornerRadius;
            key.i0 = static_cast<int>(image.fill) * 2 + (image.fullScreen ? 1 : 0);
            break;
        }
        case Kind::Particles: return false;
    }
    if (sprite && *sprite) {
        key.sprite = ItemKey::Address(sprite->get());
        key.triangles = ItemKey::Address((*sprite)->triangles.data());
        key.triangleCount = (*sprite)->triangles.size();
    }
    return true;
}

bool DrawList::SameInputs(const Item& item, const KeptItem& kept) const {
    ItemKey key;
    const std::string* text = nullptr;
    const SpritePtr* sprite = nullptr;
    if (kept.build + 1 != builds_ || !KeyOf(item, key, text, sprite)) return false;
    return kept.key == key &&
           (!sprite || (!kept.art.owner_before(*sprite) && !sprite->owner_before(kept.art))) &&
           (!text || kept.text == *text);
}

void DrawList::DrawItems() {
    for (const Item& item : items_) {
        if (item.layer == kWorld && !worldVisible_) continue;
        if (item.kind == Kind::WorldText && !worldText_) continue;
        if (!keepItems || item.kind == Kind::Particles) {
            DrawItem(item);
            continue;
        }
        KeptItem& kept = kept_[item.slot];
        const uint64_t view = item.layer == kWorld ? worldView_ : canvasView_;
        // Sprites drawn before a bake are drawn again: a new cell may suit them better.
        if (kept.same && kept.build + 1 == builds_ && kept.view == view && kept.epoch == atlas_.Epoch() &&
            (!kept.sprite || kept.spriteBakes == spriteBakes_)) {
            const auto from = previous_.begin() + kept.first;
            kept.first = static_cast<uint32_t>(vertices_.size());
            vertices_.insert(vertices_.end(), from, from + kept.count);
            kept.build = builds_;
            ++keptItems_;
            continue;
        }
        const std::size_t first = vertices_.size();
        const uint64_t failures = bakeFailures_;
        DrawItem(item);
        kept.same = false;
        // Art that found no room is tried again next time rather than kept as triangles.
        if (bakeFailures_ != failures) {
            kept.build = 0;
            continue;
        }
        const std::string* text = nullptr;
        const SpritePtr* sprite = nullptr;
        KeyOf(item, kept.key, text, sprite);
        if (text) kept.text = *text;
        if (sprite) kept.art = *sprite;
        kept.sprite = kept.key.sprite != 0;
        kept.build = builds_;
        kept.view = view;
        kept.epoch = atlas_.Epoch();
        kept.spriteBakes = spriteBakes_;
        kept.first = static_cast<uint32_t>(first);
        kept.count = static_cast<uint32_t>(vertices_.size() - first);
    }
}

void DrawList::DrawItem(const Item& item) {
    switch (item.kind) {
        case Kind::Sprite: DrawSprite(static_cast<const SpriteRenderer&>(*item.component)); break;
        case Kind::WorldText: DrawWorldText(static_cast<const TextLabel&>(*item.component)); break;
        case Kind::Particles: DrawParticles(static_cast<const ParticleEmitter&>(*item.component)); break;
        case Kind::Image: DrawImage(static_cast<const Image&>(*item.component)); break;
        case Kind::UIText: DrawUIText(static_cast<const TextLabel&>(*item.component)); break;
    }
}

void DrawList::Collect(const GraphicsSystem& graphics, const Scene& scene) {
    using Drawable = GraphicsSystem::Kind;
    const auto& drawables = graphics.Drawables();
    // Whether each drawable is live changes only with the scene's liveness version or the drawables
    // (most of them, in closed panels and on inactive objects, are not): found again only then.
    // Drawing happens between frames, when the frame's end has taken every object destroyed in it.
    const bool sameLive = scene.LivenessVersion() == liveness_ && graphics.Version() == drawablesVersion_ &&
                          live_.size() == drawables.size();
    if (!sameLive) {
        liveness_ = scene.LivenessVersion();
        drawablesVersion_ = graphics.Version();
        live_.resize(drawables.size());
        for (std::size_t i = 0; i < drawables.size(); ++i) {
            const Component* c = drawables[i].component;
            live_[i] = c->Enabled() && !c->IsDestroyed() && !c->Object().IsDestroyed() &&
                       c->Object().ActiveInHierarchy();
        }
    }
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        if (!live_[i]) continue;
        const GraphicsSystem::Drawable& d = drawables[i];
        Component* c = d.component;
        const uint64_t creation = d.creation;
        switch (d.kind) {
            case Drawable::Sprite: {
                auto* r = static_cast<SpriteRenderer*>(c);
                if (r->drawEnabled && r->sprite && !r->sprite->triangles.empty())
                    collected_.push_back({kWorld, r->sortingOrder, creation, Kind::Sprite, r, d.slot});
                break;
            }
            case Drawable::Label: {
                auto* label = static_cast<TextLabel*>(c);
                if (label->text.empty()) break;
                if (label->worldSpace)
                    collected_.push_back(
                        {kWorld, label->sortingOrder, creation, Kind::WorldText, label, d.slot});
                else
                    collected_.push_back(
                        {kCanvas, label->sortingOrder, creation, Kind::UIText, label, d.slot});
                break;
            }
            case Drawable::Image: {
                auto* image = static_cast<Image*>(c);
                // Full-screen images behind the world (negative order) are backgrounds; the others are
                // panels and overlays that sort with the canvas by their order.
                int layer = image->fullScreen && image->sortingOrder < 0 ? kBackground : kCanvas;
                collected_.push_back({layer, image->sortingOrder, creation, Kind::Image, image, d.slot});
                break;
            }
            case Drawable::Particles: {
                auto* emitter = static_cast<ParticleEmitter*>(c);
                collected_.push_back(
                    {kWorld, emitter->sortingOrder, creation, Kind::Particles, emitter, d.slot});
                break;
            }
            case Drawable::Camera: {
                auto* camera = static_cast<Camera*>(c);
                if (!camera_ || camera->CreationIndex() < camera_->CreationIndex()) camera_ = camera;
                continue;
            }
        }
        // Compared here, where the component and its object are at hand; DrawItems reads the answer.
        if (keepItems && !collected_.empty() && collected_.back().component == c) {
            KeptItem& kept = kept_[d.slot];
            kept.same = SameInputs(collected_.back(), kept);
        }
    }
}

// ---- atlas cells ----

int DrawList::StepOf(float pixelsPerUnit) {
    int step = static_cast<int>(std::ceil(std::log2(pixelsPerUnit) * kStepsPerOctave));
    return std::clamp(step, kMinStep, kMaxStep);
}

DrawList::CellSlot* DrawList::FindCell(uint64_t key, bool insert) {
    if (cellsEpoch_ != atlas_.Epoch()) {  // every cell went with the atlas's clearing
        for (CellSlot& slot : cells_) slot.key = 0;
        cellsUsed_ = 0;
        cellsEpoch_ = atlas_.Epoch();
    }
    if (insert && 2 * (cellsUsed_ + 1) > cells_.size()) {
        std::vector<CellSlot> old;
        old.swap(cells_);
        cells_.resize(std::max<std::size_t>(256, 2 * old.size()));
        cellsUsed_ = 0;
        for (const CellSlot& slot : old)
            if (slot.key) *FindCell(slot.key, true) = slot;
    }
    if (cells_.empty()) return nullptr;
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t i = FirstSlot(key, mask);; i = (i + 1) & mask) {
        CellSlot& slot = cells_[i];
        if (slot.key == key) return &slot;
        if (slot.key == 0) {
            if (!insert) return nullptr;
            ++cellsUsed_;
            slot = {key, {}};
            return &slot;
        }
    }
}

const DrawList::Cell* DrawList::SpriteCell(SpriteInfo& info, std::span<const DrawVertex> mesh,
                                           float pixelsPerUnit) {
    if (!std::isfinite(info.radius) || !(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return nullptr;
    const int step = StepOf(pixelsPerUnit);
    auto key = [&info](int s) { return info.id << 16 | static_cast<uint64_t>(s - kMinStep); };
    auto fresh = [this](const CellSlot* slot) { return slot && slot->cell.epoch == atlas_.Epoch(); };
    // A sprite may show at several sizes at once (a star at many): any cell a little larger will do.
    for (int s = step; s <= std::min(step + kShrinkSteps, kMaxStep); ++s)
        if (CellSlot* slot = FindCell(key(s), false); fresh(slot)) return &slot->cell;
    // Art that grows (an expanding ring) is baked with room to grow, not again on every step.
    bool growing = fresh(FindCell(key(step - 1), false)) || fresh(FindCell(key(step - 2), false));
    const int bakeStep = growing ? std::min(step + kShrinkSteps, kMaxStep) : step;
    CellSlot* slot = FindCell(key(bakeStep), true);
    if (!Bake(slot->cell, mesh, info.min, info.max, bakeStep)) return nullptr;
    ++spriteBakes_;
    return &slot->cell;
}

bool DrawList::Bake(Cell& cell, std::span<const DrawVertex> mesh, Vec2 lo, Vec2 hi, int step) {
    if (atlasFull_) {
        ++bakeFailures_;
        return false;
    }
    const float s = std::exp2(static_cast<float>(step) / kStepsPerOctave);
    // The bounds fill whole pixels (stretched by under a pixel), so the quad is the mesh's bounds
    // exactly and all the ink lies inside it.
    const float artW = std::ceil((hi.x - lo.x) * s), artH = std::ceil((hi.y - lo.y) * s);
    if (!(artW >= 1 && artH >= 1 && artW <= kMaxCell && artH <= kMaxCell)) return false;
    const int w = static_cast<int>(artW) + 2 * kCellMargin, h = static_cast<int>(artH) + 2 * kCellMargin;
    std::optional<AtlasRect> rect = atlas_.Place(w, h);
    if (!rect) {
        if (mayClearAtlas_) atlasFull_ = true;
        ++bakeFailures_;
        return false;
    }
    // Small art takes more samples a pixel: its edges are most of it.
    const int side = std::max(w, h);
    const int samples = side <= 96 ? 4 : side <= 384 ? 2 : 1;
    raster_.Reset(w, h, samples);
    const float n = static_cast<float>(samples), m = static_cast<float>(kCellMargin * samples);
    const float kx = artW / (hi.x - lo.x) * n, ky = artH / (hi.y - lo.y) * n;
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
        DrawVertex t[3];
        for (int j = 0; j < 3; ++j) {  // mesh units (+y up) to samples (+y down)
            const DrawVertex& v = mesh[i + static_cast<std::size_t>(j)];
            t[j] = {(v.x - lo.x) * kx + m, (hi.y - v.y) * ky + m, v.color};
        }
        raster_.Triangle(t[0], t[1], t[2]);
    }
    raster_.Resolve(atlas_.Row(rect->y) + static_cast<std::size_t>(rect->x) * 4, atlas_.Stride());
    atlas_.Touch(rect->y, rect->y + h);

    const float size = static_cast<float>(atlas_.Size());
    cell.u0 = static_cast<float>(rect->x + kCellMargin) / size;
    cell.v0 = static_cast<float>(rect->y + kCellMargin) / size;
    cell.u1 = static_cast<float>(rect->x + w - kCellMargin) / size;
    cell.v1 = static_cast<float>(rect->y + h - kCellMargin) / size;
    cell.lo = lo;
    cell.hi = hi;
    cell.epoch = atlas_.Epoch();
    cell.step = step;
    return true;
}

void DrawList::AppendQuad(const Cell& cell, const Affine2& xf, Color tint) {
    // Corners clockwise from the top left of the picture (the mesh's +y is the texture's top).
    const Vec2 p[4] = {xf.Apply({cell.lo.x, cell.hi.y}), xf.Apply({cell.hi.x, cell.hi.y}),
                       xf.Apply({cell.hi.x, cell.lo.y}), xf.Apply({cell.lo.x, cell.lo.y})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    if (x1 < 0 || y1 < 0 || x0 > static_cast<float>(width_) || y0 > static_cast<float>(height_)) return;
    const DrawVertex a{p[0].x, p[0].y, tint, cell.u0, cell.v0}, b{p[1].x, p[1].y, tint, cell.u1, cell.v0},
        c{p[2].x, p[2].y, tint, cell.u1, cell.v1}, d{p[3].x, p[3].y, tint, cell.u0, cell.v1};
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

DrawList::Cell& DrawList::FixedCell(int mesh, int step) {
    return fixedCells_[static_cast<std::size_t>(mesh) * kSteps + static_cast<std::size_t>(step - kMinStep)];
}

// ---- sprite extents ----

DrawList::SpriteInfo& DrawList::InfoOf(const std::shared_ptr<const Sprite>& sprite) {
    if (sprites_.empty()) RehashSprites(64);
    const Sprite* raw = sprite.get();
    const auto& tris = raw->triangles;
    const std::size_t mask = sprites_.size() - 1;
    std::size_t i = FirstSlot(SpriteHash(raw), mask);
    for (;; i = (i + 1) & mask) {
        SpriteInfo& e = sprites_[i];
        if (e.raw == raw && !e.sprite.expired()) {
            if (e.data == tris.data() && e.size == tris.size()) return e;
            break;  // the same sprite with another triangle array: measure again
        }
        if (!e.raw || (e.raw == raw && e.sprite.expired())) {
            if (!e.raw && 2 * (spritesUsed_ + 1) > sprites_.size()) {
                RehashSprites(sprites_.size() * 2);
                return InfoOf(sprite);
            }
            if (!e.raw) ++spritesUsed_;
            e.sprite = sprite;
            e.raw = raw;
            break;
        }
    }
    SpriteInfo& e = sprites_[i];
    e.data = tris.data();
    e.size = tris.size();
    e.triangleBoundsMeasured = false;
    e.id = nextSpriteId_++;  // its old cells show the old triangles
    float far2 = 0;
    Vec2 lo{0, 0}, hi{0, 0};
    for (std::size_t k = 0; k < tris.size(); ++k) {
        const DrawVertex& v = tris[k];
        far2 = std::max(far2, v.x * v.x + v.y * v.y);
        if (k == 0) lo = hi = {v.x, v.y};
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    // A NaN anywhere makes the extent unknown: infinite, so nothing is culled or taken as inside.
    bool finite = std::isfinite(far2) && std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) &&
                  std::isfinite(hi.y);
    for (const DrawVertex& v : tris) finite = finite && !std::isnan(v.x) && !std::isnan(v.y);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    e.radius = finite ? std::sqrt(far2) : kInf;
    e.min = finite ? lo : Vec2{-kInf, -kInf};
    e.max = finite ? hi : Vec2{kInf, kInf};
    return e;
}

// Keeps the live entries; gone sprites' entries are dropped here.
void DrawList::RehashSprites(std::size_t capacity) {
    std::vector<SpriteInfo> old;
    old.swap(sprites_);
    std::size_t live = 0;
    for (const SpriteInfo& e : old) live += e.raw && !e.sprite.expired();
    while (2 * (live + 1) > capacity) capacity *= 2;
    sprites_.resize(capacity);
    spritesUsed_ = 0;
    const std::size_t mask = capacity - 1;
    for (SpriteInfo& e : old) {
        if (!e.raw || e.sprite.expired()) continue;
        std::size_t i = FirstSlot(SpriteHash(e.raw), mask);
        while (sprites_[i].raw) i = (i + 1) & mask;
        sprites_[i] = std::move(e);
        ++spritesUsed_;
    }
}

void DrawList::DrawSprite(const SpriteRenderer& r) {
    if (r.color.a <= 0) return;
    Affine2 xf = worldToPixels_ * ObjectTransform(r.Object(), r.size);
    // Every triangle lies within `radius` of the sprite's origin, so a circle of that radius stretched
    // by the transform's largest possible scale (the Frobenius norm bounds it) holds the whole sprite.
    SpriteInfo& info = InfoOf(r.sprite);
    float reach = info.radius * std::sqrt(xf.a * xf.a + xf.b * xf.b + xf.c * xf.c + xf.d * xf.d);
    reach += 1 + 1e-4f * (std::abs(xf.tx) + std::abs(xf.ty) + reach);
    if (xf.tx + reach < 0 || xf.tx - reach > static_cast<float>(width_) || xf.ty + reach < 0 ||
        xf.ty - reach > static_cast<float>(height_))
        return;
    if (const Cell* cell = SpriteCell(info, r.sprite->triangles, PixelsPerUnit(xf))) {
        AppendQuad(*cell, xf, r.color);
        return;
    }
    TriangleSink sink(vertices_);
    AppendTransformed(sink, r.sprite->triangles, xf, r.color);
}

// ---- text ----

void DrawList::AppendText(const TextLabel& label, Vec2 origin, float size, TextAlign align, bool yUp,
                          const Affine2& toPixels) {
    struct Placer final : GlyphVisitor {
        DrawList& list;
        const Affine2& toPixels;
        Color color;
        bool bold;
        Placer(DrawList& l, const Affine2& t, Color c, bool b) : list(l), toPixels(t), color(c), bold(b) {}
        void Glyph(int glyph, const Affine2& xf) override {
            Affine2 m = toPixels * xf;
            float ppu = PixelsPerUnit(m);
            if (!(ppu > 0) || !std::isfinite(ppu)) return;
            int step =
                std::clamp(static_cast<int>(std::ceil(std::log2(ppu) * kStepsPerOctave)), kMinStep, kMaxStep);
            // Bold glyphs are fixed meshes of their own, after the glyphs and the particle disc.
            const int fixed = bold ? GlyphCount() + 1 + glyph : glyph;
            Cell& cell = list.FixedCell(fixed, step);
            Vec2& lo = list.fixedBounds_[2 * static_cast<std::size_t>(fixed)];
            Vec2& hi = list.fixedBounds_[2 * static_cast<std::size_t>(fixed) + 1];
            std::span<const DrawVertex> mesh;
            if (cell.epoch != list.atlas_.Epoch()) {
                mesh = GlyphMesh(glyph, bold ? kBoldThickness : 1.0f);
                if (!MeshBounds(mesh, lo, hi)) return;  // no ink
            }
            if (cell.epoch == list.atlas_.Epoch() || list.Bake(cell, mesh, lo, hi, step)) {
                list.AppendQuad(cell, m, color);
                return;
            }
            TriangleSink sink(list.vertices_);
            AppendTransformed(sink, mesh, m, color);
        }
    } placer(*this, toPixels, label.color, label.bold);
    LayOutText(label.text, origin, size, align, yUp, placer);
}

void DrawList::DrawWorldText(const TextLabel& label) {
    if (label.color.a <= 0 || !(label.fontSize > 0)) return;
    // Laid out around the object's origin in its own frame and moved with the object like a sprite.
    float baseline = 0.5f * TextBlockHeight(label.text, label.fontSize) - label.fontSize;
    AppendText(label, {0, baseline}, label.fontSize, ToTextAlign(label.alignment), true,
               worldToPixels_ * ObjectTransform(label.Object(), {1, 1}));
}

// ---- particles ----

void DrawList::DrawParticles(const ParticleEmitter& e) {
    TriangleSink sink(vertices_);
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    for (const auto& p : e.Particles()) {
        if (p.life <= 0 || p.age >= p.life) continue;
        float t = p.age / p.life;
        Color color = Lerp(e.startColor, e.endColor, t);
        float diameter = Lerp(p.size, e.endSize, t);
        if (color.a <= 0 || !(diameter > 0)) continue;
        Vec2 center = worldToPixels_.Apply(p.position);
        float radius = 0.5f * diameter * worldScale_;
        // A disc wholly off the window would not show.
        float reach =
            std::abs(radius) + 1 + 1e-4f * (std::abs(center.x) + std::abs(center.y) + std::abs(radius));
        if (center.x + reach < 0 || center.x - reach > w || center.y + reach < 0 || center.y - reach > h)
            continue;
        const float d = 2 * std::abs(radius);
        if (d > 0 && std::isfinite(d)) {
            const int disc = GlyphCount();
            int step =
                std::clamp(static_cast<int>(std::ceil(std::log2(d) * kStepsPerOctave)), kMinStep, kMaxStep);
            Cell& cell = FixedCell(disc, step);
            if (cell.epoch == atlas_.Epoch() || Bake(cell, disc_, {-0.5f, -0.5f}, {0.5f, 0.5f}, step)) {
                AppendQuad(cell, {d, 0, 0, d, center.x, center.y}, color);
                continue;
            }
        }
        FillCircle(sink, center, radius, color, kParticleSegments);
    }
}

void DrawList::DrawImage(const Image& image) {
    Vec2 min, max;
    if (image.fullScreen) {
        max = {static_cast<float>(width_), static_cast<float>(height_)};
    } else {
        Vec2 half = image.size * 0.5f, center = image.PlacedCenter(canvas);
        min = canvas.ToPixels(center - half);
        max = canvas.ToPixels(center + half);
    }
    TriangleSink sink(vertices_);
    Image::Fill fill = image.fill;
    if (fill == Image::Fill::VerticalGradient && !image.material) fill = Image::Fill::Color;
    switch (fill) {
        case Image::Fill::VerticalGradient: {
            Color top = image.material->GetColor(ColorTopName()) * image.color;
            Color bot = image.material->GetColor(ColorBotName()) * image.color;
            sink.Triangle({min.x, min.y}, top, {max.x, min.y}, top, {max.x, max.y}, bot);
            sink.Triangle({min.x, min.y}, top, {max.x, max.y}, bot, {min.x, max.y}, bot);
            break;
        }
        case Image::Fill::Sprite: {
            if (!image.sprite || image.color.a <= 0) break;
            // The sprite's unit square, y up, stretched over the rectangle, y down.
            Affine2 xf{max.x - min.x, 0, 0, min.y - max.y, 0.5f * (min.x + max.x), 0.5f * (min.y + max.y)};
            SpriteInfo& info = InfoOf(image.sprite);
            if (const Cell* cell = SpriteCell(info, image.sprite->triangles, PixelsPerUnit(xf))) {
                AppendQuad(*cell, xf, image.color);
                break;
            }
            AppendTransformed(sink, image.sprite->triangles, xf, image.color);
            break;
        }
        case Image::Fill::TiledSprite: DrawTiles(image, min, max); break;
        case Image::Fill::Color: {
            if (image.color.a <= 0) break;
            if (image.cornerRadius > 0)
                FillRoundedRect(sink, min, max, image.cornerRadius * canvas.scale, image.color);
            else
                FillRect(sink, min, max, image.color);
            break;
        }
    }
}

void DrawList::DrawTiles(const Image& image, Vec2 min, Vec2 max) {
    float tile = image.tileSize * canvas.scale;
    if (!image.sprite || image.color.a <= 0 || !(tile > 0) || !(max.x > min.x) || !(max.y > min.y)) return;
    int columns = static_cast<int>(std::ceil((max.x - min.x) / tile)) + 1;
    int rows = static_cast<int>(std::ceil((max.y - min.y) / tile)) + 1;
    if (static_cast<long long>(columns) * rows > kMaxTiles) return;
    // The texture offset moves the pattern, in tiles: +x to the left and +y down, as sampling further
    // along the texture does. Only its fraction matters.
    Vec2 offset = image.material ? image.material->textureOffset : Vec2{};
    float fx = offset.x - std::floor(offset.x), fy = offset.y - std::floor(offset.y);
    float x0 = min.x - fx * tile;
    float y0 = fy > 0 ? min.y + (fy - 1) * tile : min.y;
    const auto& local = image.sprite->triangles;

    SpriteInfo& info = InfoOf(image.sprite);
    if (const Cell* baked = SpriteCell(info, local, tile)) {
        // Each tile is the quad of the sprite's bounds, cut to the rectangle.
        const Cell& cell = *baked;
        const Vec2 corner[4] = {{cell.lo.x, cell.hi.y}, cell.hi, {cell.hi.x, cell.lo.y}, cell.lo};
        const float u[4] = {cell.u0, cell.u1, cell.u1, cell.u0}, v[4] = {cell.v0, cell.v0, cell.v1, cell.v1};
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                float left = x0 + static_cast<float>(column) * tile,
                      top = y0 + static_cast<float>(row) * tile;
                if (left >= max.x || top >= max.y || left + tile <= min.x || top + tile <= min.y) continue;
                Affine2 xf{tile, 0, 0, -tile, left + 0.5f * tile, top + 0.5f * tile};
                DrawVertex q[4];
                for (int i = 0; i < 4; ++i) {
                    Vec2 p = xf.Apply(corner[i]);
                    q[i] = {p.x, p.y, image.color, u[i], v[i]};
                }
                const DrawVertex t0[3] = {q[0], q[1], q[2]}, t1[3] = {q[0], q[2], q[3]};
                AppendClipped(t0, min, max);
                AppendClipped(t1, min, max);
            }
        }
        return;
    }
    DrawTileGrid(image, local, tile, x0, y0, columns, rows, min, max);
}

// Each whole triangle's bounds, and those of each run of kBoundsChunk triangles. A NaN in a chunk makes
// its bounds NaN, so the chunk settles nothing and its triangles are looked at one by one.
void DrawList::MeasureTriangles(SpriteInfo& info, const std::vector<DrawVertex>& local) {
    info.triangleBounds.clear();
    info.chunkBounds.clear();
    for (std::size_t i = 0; i + 2 < local.size(); i += 3) {
        const DrawVertex &a = local[i], &b = local[i + 1], &c = local[i + 2];
        info.triangleBounds.push_back({std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}),
                                       std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y})});
    }
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t first = 0; first < info.triangleBounds.size(); first += kBoundsChunk) {
        std::size_t end = std::min(first + kBoundsChunk, info.triangleBounds.size());
        Bounds chunk = info.triangleBounds[first];
        for (std::size_t t = first; t < end; ++t) {
            const Bounds& b = info.triangleBounds[t];
            if (std::isnan(b.x0) || std::isnan(b.x1) || std::isnan(b.y0) || std::isnan(b.y1)) {
                chunk = {kNaN, kNaN, kNaN, kNaN};
                break;
            }
            chunk = {std::min(chunk.x0, b.x0), std::max(chunk.x1, b.x1), std::min(chunk.y0, b.y0),
                     std::max(chunk.y1, b.y1)};
        }
        info.chunkBounds.push_back(chunk);
    }
    info.triangleBoundsMeasured = true;
}

void DrawList::DrawTileGrid(const Image& image, const std::vector<DrawVertex>& local, float tile, float x0,
                            float y0, int columns, int rows, Vec2 min, Vec2 max) {
    SpriteInfo& info = InfoOf(image.sprite);
    if (!info.triangleBoundsMeasured) MeasureTriangles(info, local);
    const bool white = image.color == colors::White;  // a white tint changes no colour
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            float left = x0 + static_cast<float>(column) * tile, top = y0 + static_cast<float>(row) * tile;
            if (left >= max.x || top >= max.y || left + tile <= min.x || top + tile <= min.y) continue;
            Affine2 xf{tile, 0, 0, -tile, left + 0.5f * tile, top + 0.5f * tile};
            // A tile whose sprite lies well inside the rectangle needs no cutting: every triangle would
            // pass AppendClipped's inside test, so they go in as they are (the same vertices).
            float margin = 1e-5f * (1 + std::abs(xf.tx) + std::abs(xf.ty) + tile);
            if (xf.tx + tile * info.min.x - margin >= min.x && xf.tx + tile * info.max.x + margin <= max.x &&
                xf.ty - tile * info.max.y - margin >= min.y && xf.ty - tile * info.min.y + margin <= max.y) {
                TriangleSink sink(vertices_);
                AppendTransformed(sink, std::span(local.data(), local.size() - local.size() % 3), xf,
                                  image.color);
                continue;
            }
            // A tile across an edge: each triangle's bounds, mapped to pixels and widened by the margin,
            // settle most of them without the cutting: wholly off one edge the way AppendClipped drops
            // them, or wholly inside. The rest take the exact path. A NaN bound settles nothing.
            // Runs of inside triangles go in together. A chunk of neighbouring triangles wholly inside or
            // wholly off settles all of them at once, as each of its triangles would have been.
            std::size_t run = 0;  // first vertex of the current run of inside triangles
            auto flush = [&](std::size_t end) {
                TriangleSink sink(vertices_);
                if (end > run)
                    AppendTransformed(sink, std::span(local.data() + run, end - run), xf, image.color);
            };
            enum class Place { Inside, Off, Across };
            auto place = [&](const Bounds& b) {
                // The pixel bounds.
                float px0 = xf.tx + tile * b.x0 - margin, px1 = xf.tx + tile * b.x1 + margin;
                float py0 = xf.ty - tile * b.y1 - margin, py1 = xf.ty - tile * b.y0 + margin;
                bool between = px0 >= min.x && px1 <= max.x;
                if (between && py0 >= min.y && py1 <= max.y) return Place::Inside;
                if (px1 < min.x - kClipSlack || px0 > max.x + kClipSlack) return Place::Off;
                if (between && (py1 < min.y - kClipSlack || py0 > max.y + kClipSlack)) return Place::Off;
                return Place::Across;
            };
            const std::size_t triangles = info.triangleBounds.size();
            for (std::size_t chunk = 0; chunk < info.chunkBounds.size(); ++chunk) {
                const std::size_t first = chunk * kBoundsChunk,
                                  end = std::min(first + kBoundsChunk, triangles);
                Place chunkPlace = place(info.chunkBounds[chunk]);
                if (chunkPlace == Place::Inside) continue;  // extends the run
                if (chunkPlace == Place::Off) {
                    flush(3 * first);
                    run = 3 * end;
                    continue;
                }
                for (std::size_t t = first; t < end; ++t) {
                    Place p = place(info.triangleBounds[t]);
                    if (p == Place::Inside) continue;
                    const std::size_t i = 3 * t;
                    flush(i);
                    run = i + 3;
                    if (p == Place::Off) continue;
                    DrawVertex v[3];
                    for (int k = 0; k < 3; ++k) {
                        const DrawVertex& src = local[i + static_cast<std::size_t>(k)];
                        Vec2 q = xf.Apply({src.x, src.y});
                        v[k] = {q.x, q.y, white ? src.color : src.color * image.color};
                    }
                    AppendClipped(v, min, max);
                }
            }
            flush(local.size() - local.size() % 3);
        }
    }
}

void DrawList::AppendClipped(const DrawVertex (&tri)[3], Vec2 min, Vec2 max) {
    constexpr float kSlack = kClipSlack;
    bool inside = true;
    for (const DrawVertex& v : tri)
        inside = inside && v.x >= min.x - kSlack && v.x <= max.x + kSlack && v.y >= min.y - kSlack &&
                 v.y <= max.y + kSlack;
    if (inside) {
        vertices_.push_back(tri[0]);
        vertices_.push_back(tri[1]);
        vertices_.push_back(tri[2]);
        return;
    }
    // Wholly beyond one edge: the cuts below would leave nothing. Only where that is exact: beyond a side
    // edge (the first cuts see the original corners), or above or below with every corner between the
    // sides (the side cuts then keep the corners as they are).
    auto leftOf = [&](const DrawVertex& v) { return v.x - min.x < 0; };
    auto rightOf = [&](const DrawVertex& v) { return max.x - v.x < 0; };
    auto between = [&](const DrawVertex& v) { return v.x - min.x >= 0 && max.x - v.x >= 0; };
    auto above = [&](const DrawVertex& v) { return v.y - min.y < 0; };
    auto below = [&](const DrawVertex& v) { return max.y - v.y < 0; };
    auto all = [&](auto test) { return test(tri[0]) && test(tri[1]) && test(tri[2]); };
    if (all(leftOf) || (all(between) && all(above))) return;
    if (!(max.x < min.x) && all(rightOf)) return;
    if (!(max.y < min.y) && all(between) && all(below)) return;
    // Cut the triangle by each edge of the rectangle in turn; each cut adds at most one corner.
    DrawVertex a[8], b[8];
    int n = 3;
    std::copy(tri, tri + 3, a);
    auto crossing = [](const DrawVertex& p, float dp, const DrawVertex& q, float dq) -> DrawVertex {
        float t = dp / (dp - dq);
        return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, Lerp(p.color, q.color, t),
                p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
    };
    auto cut = [&](auto distance) {  // keeps the side where distance >= 0
        int m = 0;
        ClipByHalfPlane(a, static_cast<std::size_t>(n), distance, crossing,
                        [&](const DrawVertex& v) { b[m++] = v; });
        n = m;
        std::copy(b, b + m, a);
    };
    cut([&](const DrawVertex& v) { return v.x - min.x; });
    if (n >= 3) cut([&](const DrawVertex& v) { return max.x - v.x; });
    if (n >= 3) cut([&](const DrawVertex& v) { return v.y - min.y; });
    if (n >= 3) cut([&](const DrawVertex& v) { return max.y - v.y; });
    for (int i = 1; i + 1 < n; ++i) {
        vertices_.push_back(a[0]);
        vertices_.push_back(a[i]);
        vertices_.push_back(a[i + 1]);
    }
}

void DrawList::DrawUIText(const TextLabel& label) {
    if (label.color.a <= 0 || !(label.fontSize > 0)) return;
    TextPlacement place = PlaceText(label);
    if (!(place.size > 0)) return;
    AppendText(label, canvas.ToPixels(place.origin + canvas.AnchorShift(label.anchor)),
               place.size * canvas.scale, ToTextAlign(label.alignment), false, Affine2::Identity());
}

}  // namespace qvr
