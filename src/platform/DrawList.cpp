/*
 * Turns the scene into one flat list of coloured triangles in window pixels, rebuilt from nothing
 * by each Build. Collect picks the drawable components and the camera, the items are sorted by
 * layer, order and creation, and each kind's draw method appends its vertices in that sequence, so
 * later triangles lie on top when drawn in order. World items pass through worldToPixels_, which
 * needs a camera; canvas items pass through the fitted canvas transform, which does not. Both have
 * to be set before the draw methods run.
 */
#include "platform/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/Engine.hpp"
#include "platform/Graphics.hpp"
#include "platform/ParticleEmitter.hpp"
#include "platform/SceneObject.hpp"
#include "platform/VectorFont.hpp"

namespace qvr {
namespace {

// The values are the drawing order, since the sort compares them as numbers.
enum Layer { kBackground = 0, kWorld = 1, kCanvas = 2 };

constexpr int kParticleSegments = 12;
constexpr long long kMaxTiles = 4096;  // a tile size near zero draws nothing rather than millions of tiles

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
    // Three lines have two breaks, giving the size plus two line heights; text without a break is
    // just the size.
    auto breaks = std::count(text.begin(), text.end(), '\n');
    return size + static_cast<float>(breaks) * TextLineHeight(size);
}

// Only x and y of the position and scale are used, so depth does not affect where or how large
// something is drawn.
Affine2 ObjectTransform(const SceneObject& o, Vec2 extraScale) {
    Vec3 p = o.Position();
    Vec3 s = o.LossyScale();
    return Affine2::FromTRS({p.x, p.y}, o.Rotation(), {s.x * extraScale.x, s.y * extraScale.y});
}

}  // namespace

CanvasTransform CanvasTransform::Fit(int pixelWidth, int pixelHeight) {
    CanvasTransform t;
    float w = static_cast<float>(std::max(pixelWidth, 0)), h = static_cast<float>(std::max(pixelHeight, 0));
    // The smaller ratio lets the whole canvas fit, and the spare room is split evenly. A window as
    // high as the canvas but twice as wide gives scale 1, a side offset of half the canvas width
    // and no vertical offset.
    t.scale = std::min(w / kCanvasWidth, h / kCanvasHeight);
    t.offset = {(w - kCanvasWidth * t.scale) * 0.5f, (h - kCanvasHeight * t.scale) * 0.5f};
    return t;
}

DrawList::DrawList() {
    // Roomy enough for a busy frame, so the first frames do not grow the buffers step by step.
    vertices_.reserve(1 << 15);
    items_.reserve(512);
}

void DrawList::Build(Engine& engine, int pixelWidth, int pixelHeight) {
    vertices_.clear();
    items_.clear();
    // Cleared so that a camera seen in the previous build cannot be used after it has left the
    // scene.
    camera_ = nullptr;
    clearColor_ = colors::Black;
    width_ = pixelWidth;
    height_ = pixelHeight;
    canvas = CanvasTransform::Fit(pixelWidth, pixelHeight);
    // Leaves empty lists and a black clear colour, and keeps the aspect below from dividing by
    // zero.
    if (pixelWidth <= 0 || pixelHeight <= 0) return;

    float aspect = static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
    engine.viewAspect = aspect;
    Collect(engine);

    bool worldVisible = false;
    if (camera_) {
        camera_->aspect = aspect;
        clearColor_ = camera_->background;
        if (camera_->orthographicSize > 0) {
            Vec3 c = camera_->Object().Position();
            // Pixels per world unit, with orthographicSize as half the visible height: 1000 pixels
            // and a size of 10 give 50. The offsets put the camera's position at the middle of the
            // window.
            float k = static_cast<float>(pixelHeight) / (2 * camera_->orthographicSize);
            float halfW = 0.5f * static_cast<float>(pixelWidth),
                  halfH = 0.5f * static_cast<float>(pixelHeight);
            // World y up becomes pixel y down.
            worldToPixels_ = {k, 0, 0, -k, halfW - c.x * k, halfH + c.y * k};
            worldScale_ = k;
            worldVisible = true;
        }
    }

    // Creation indices are unique, so this order is total and std::sort (which allocates nothing) is
    // as good as a stable sort.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        // The layer outranks the order, so a canvas item of order -5 still covers a world item of
        // order 100.
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.creation < b.creation;
    });

    for (const Item& item : items_) {
        // Without a usable camera worldToPixels_ is not set for this build, so world items are
        // left out while backgrounds and canvas still draw.
        if (item.layer == kWorld && !worldVisible) continue;
        // The casts rely on Collect having set the kind from the component's real type, so a new
        // kind needs a branch in both places.
        switch (item.kind) {
            case Kind::Sprite: DrawSprite(static_cast<const SpriteRenderer&>(*item.component)); break;
            case Kind::WorldText: DrawWorldText(static_cast<const TextLabel&>(*item.component)); break;
            case Kind::Particles: DrawParticles(static_cast<const ParticleEmitter&>(*item.component)); break;
            case Kind::Image: DrawImage(static_cast<const Image&>(*item.component)); break;
            case Kind::UIText: DrawUIText(static_cast<const TextLabel&>(*item.component)); break;
        }
    }
}

void DrawList::Collect(Engine& engine) {
    for (const auto& object : engine.scene.Objects()) {
        if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
        for (const auto& owned : object->Components()) {
            Component* c = owned.get();
            if (!c->Enabled() || c->IsDestroyed()) continue;
            uint64_t creation = c->CreationIndex();
            if (auto* r = dynamic_cast<SpriteRenderer*>(c)) {
                // DrawSprite uses the sprite without a null check and depends on this test.
                if (r->drawEnabled && r->sprite && !r->sprite->triangles.empty())
                    items_.push_back({kWorld, r->sortingOrder, creation, Kind::Sprite, r});
            } else if (auto* label = dynamic_cast<TextLabel*>(c)) {
                if (label->text.empty()) continue;
                if (label->worldSpace)
                    items_.push_back({kWorld, label->sortingOrder, creation, Kind::WorldText, label});
                else
                    items_.push_back({kCanvas, label->sortingOrder, creation, Kind::UIText, label});
            } else if (auto* image = dynamic_cast<Image*>(c)) {
                // Full-screen images behind the world (negative order) are backgrounds; the others are
                // panels and overlays that sort with the canvas by their order.
                int layer = image->fullScreen && image->sortingOrder < 0 ? kBackground : kCanvas;
                items_.push_back({layer, image->sortingOrder, creation, Kind::Image, image});
            } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(c)) {
                items_.push_back({kWorld, emitter->sortingOrder, creation, Kind::Particles, emitter});
            } else if (auto* camera = dynamic_cast<Camera*>(c)) {
                // The camera created first wins, whatever order the objects are visited in.
                if (!camera_ || camera->CreationIndex() < camera_->CreationIndex()) camera_ = camera;
            }
        }
    }
}

// Touches only the vertices appended since first; the earlier ones are already in pixels and would
// be moved twice.
void DrawList::TransformFrom(std::size_t first, const Affine2& xf) {
    for (std::size_t i = first; i < vertices_.size(); ++i) {
        Vec2 p = xf.Apply({vertices_[i].x, vertices_[i].y});
        vertices_[i].x = p.x;
        vertices_[i].y = p.y;
    }
}

void DrawList::DrawSprite(const SpriteRenderer& r) {
    if (r.color.a <= 0) return;
    TriangleSink sink(vertices_);
    // The product applies right to left: the object's own transform, then world to pixels.
    AppendTransformed(sink, r.sprite->triangles, worldToPixels_ * ObjectTransform(r.Object(), r.size),
                      r.color);
}

void DrawList::DrawWorldText(const TextLabel& label) {
    // Written as a negation so that a NaN size is turned away as well.
    if (label.color.a <= 0 || !(label.fontSize > 0)) return;
    // Laid out around the object's origin in its own frame, then moved with the object like a sprite.
    std::size_t first = vertices_.size();
    TriangleSink sink(vertices_);
    // With y up, one line of size 2 gets its baseline at 1 - 2 = -1 and its cap top at 1, centred
    // on the origin.
    float baseline = 0.5f * TextBlockHeight(label.text, label.fontSize) - label.fontSize;
    DrawText(sink, label.text, {0, baseline}, label.fontSize, label.color, ToTextAlign(label.alignment), 1.0f,
             true);
    TransformFrom(first, worldToPixels_ * ObjectTransform(label.Object(), {1, 1}));
}

void DrawList::DrawParticles(const ParticleEmitter& e) {
    TriangleSink sink(vertices_);
    for (const auto& p : e.Particles()) {
        // The test for life comes first because the next line divides by it.
        if (p.life <= 0 || p.age >= p.life) continue;
        // An age of 0.5 in a life of 2 gives 0.25, a quarter of the way from the starting colour
        // and size to the final ones.
        float t = p.age / p.life;
        Color color = Lerp(e.startColor, e.endColor, t);
        float diameter = Lerp(p.size, e.endSize, t);
        if (color.a <= 0 || !(diameter > 0)) continue;
        // Positions are taken as world coordinates, without the emitter's own transform. The
        // radius is a length, so it needs worldScale_ separately.
        FillCircle(sink, worldToPixels_.Apply(p.position), 0.5f * diameter * worldScale_, color,
                   kParticleSegments);
    }
}

void DrawList::DrawImage(const Image& image) {
    Vec2 min, max;
    if (image.fullScreen) {
        max = {static_cast<float>(width_), static_cast<float>(height_)};
    } else {
        Vec2 half = image.size * 0.5f;
        min = canvas.ToPixels(image.center - half);
        max = canvas.ToPixels(image.center + half);
    }
    TriangleSink sink(vertices_);
    Image::Fill fill = image.fill;
    // A gradient takes its colours from the material; without one it falls back to the flat
    // colour, which lets the gradient case use the pointer unchecked.
    if (fill == Image::Fill::VerticalGradient && !image.material) fill = Image::Fill::Color;
    switch (fill) {
        case Image::Fill::VerticalGradient: {
            Color top = image.material->GetColor(ColorTopName()) * image.color;
            Color bot = image.material->GetColor(ColorBotName()) * image.color;
            // The two triangles share the diagonal and give each shared corner the same colour, so
            // no seam shows.
            sink.Triangle({min.x, min.y}, top, {max.x, min.y}, top, {max.x, max.y}, bot);
            sink.Triangle({min.x, min.y}, top, {max.x, max.y}, bot, {min.x, max.y}, bot);
            break;
        }
        case Image::Fill::Sprite: {
            if (!image.sprite || image.color.a <= 0) break;
            // The sprite's unit square, y up, stretched over the rectangle, y down.
            Affine2 xf{max.x - min.x, 0, 0, min.y - max.y, 0.5f * (min.x + max.x), 0.5f * (min.y + max.y)};
            // The negative y scale puts a local y of 0.5 on min.y, the upper edge, and -0.5 on
            // max.y.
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
    // The extra column fills the gap left by shifting the pattern. At width 100 and tile 30, a
    // shift of 0.9 starts 27 to the left: four tiles would end at 93, five reach 123.
    int columns = static_cast<int>(std::ceil((max.x - min.x) / tile)) + 1;
    int rows = static_cast<int>(std::ceil((max.y - min.y) / tile)) + 1;
    // Widened before multiplying, so the product cannot overflow an int.
    if (static_cast<long long>(columns) * rows > kMaxTiles) return;
    // The texture offset moves the pattern, in tiles: +x to the left and +y down, as sampling further
    // along the texture does. Only its fraction matters.
    Vec2 offset = image.material ? image.material->textureOffset : Vec2{};
    // Subtracting the floor gives a fraction from 0 up to 1 for negative offsets too: -0.25
    // becomes 0.75.
    float fx = offset.x - std::floor(offset.x), fy = offset.y - std::floor(offset.y);
    float x0 = min.x - fx * tile;
    // With tile 40 and fy 0.25 the first row starts 30 above the rectangle, so the pattern sits 10
    // lower. A zero fy is handled apart, as the formula would start a whole tile above.
    float y0 = fy > 0 ? min.y + (fy - 1) * tile : min.y;
    const auto& local = image.sprite->triangles;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            float left = x0 + static_cast<float>(column) * tile, top = y0 + static_cast<float>(row) * tile;
            if (left >= max.x || top >= max.y || left + tile <= min.x || top + tile <= min.y) continue;
            Affine2 xf{tile, 0, 0, -tile, left + 0.5f * tile, top + 0.5f * tile};
            for (std::size_t i = 0; i + 2 < local.size(); i += 3) {
                DrawVertex v[3];
                for (int k = 0; k < 3; ++k) {
                    const DrawVertex& src = local[i + static_cast<std::size_t>(k)];
                    Vec2 p = xf.Apply({src.x, src.y});
                    v[k] = {p.x, p.y, src.color * image.color};
                }
                AppendClipped(v, min, max);
            }
        }
    }
}

void DrawList::AppendClipped(const DrawVertex (&tri)[3], Vec2 min, Vec2 max) {
    // A triangle that passes an edge by no more than a thousandth of a pixel through rounding is
    // kept whole, not cut.
    constexpr float kSlack = 1e-3f;
    bool inside = true;
    for (const DrawVertex& v : tri)
        inside = inside && v.x >= min.x - kSlack && v.x <= max.x + kSlack && v.y >= min.y - kSlack &&
                 v.y <= max.y + kSlack;
    if (inside) {
        vertices_.insert(vertices_.end(), tri, tri + 3);
        return;
    }
    // Cut the triangle by each edge of the rectangle in turn; each cut adds at most one corner.
    DrawVertex a[8], b[8];
    // Three corners plus at most one for each of four cuts make 7, which fits the arrays of 8.
    int n = 3;
    std::copy(tri, tri + 3, a);
    auto cut = [&](auto distance) {  // keeps the side where distance >= 0
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const DrawVertex& p = a[i];
            // The index wraps, so the edge from the last corner back to the first is cut too.
            const DrawVertex& q = a[(i + 1) % n];
            float dp = distance(p), dq = distance(q);
            if (dp >= 0) b[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                // The signs differ here, so the divisor is not zero. Distances 3 and -1 give 0.75,
                // and the colour is blended at the same point.
                float t = dp / (dp - dq);
                b[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, Lerp(p.color, q.color, t)};
            }
        }
        n = m;
        std::copy(b, b + m, a);
    };
    cut([&](const DrawVertex& v) { return v.x - min.x; });
    // Once a cut leaves nothing, the remaining ones are skipped and the loop below adds no
    // triangles.
    if (n >= 3) cut([&](const DrawVertex& v) { return max.x - v.x; });
    if (n >= 3) cut([&](const DrawVertex& v) { return v.y - min.y; });
    if (n >= 3) cut([&](const DrawVertex& v) { return max.y - v.y; });
    // The cut shape stays convex, so a fan around its first corner fills it: five corners give
    // three triangles.
    for (int i = 1; i + 1 < n; ++i) {
        vertices_.push_back(a[0]);
        vertices_.push_back(a[i]);
        vertices_.push_back(a[i + 1]);
    }
}

void DrawList::DrawUIText(const TextLabel& label) {
    if (label.color.a <= 0 || !(label.fontSize > 0)) return;
    // The block of lines is centred vertically in the label's rectangle; the alignment picks the edge.
    TextAlign align = ToTextAlign(label.alignment);
    float x = label.center.x;
    // A left-aligned label centred at 200 and 100 wide starts at 150; centred text keeps the
    // middle.
    if (align == TextAlign::Left) x -= 0.5f * label.size.x;
    if (align == TextAlign::Right) x += 0.5f * label.size.x;
    // Canvas y runs down, so the size is added here, not subtracted as in DrawWorldText. One line
    // of size 40 centred at 100 has its cap top at 80 and its baseline at 120.
    float baseline = label.center.y - 0.5f * TextBlockHeight(label.text, label.fontSize) + label.fontSize;
    TriangleSink sink(vertices_);
    DrawText(sink, label.text, canvas.ToPixels({x, baseline}), label.fontSize * canvas.scale, label.color,
             align, 1.0f, false);
}

}  // namespace qvr
