#include "IconArt.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/SoftRaster.hpp"
#include "engine/render/Tessellate.hpp"
#include "scene/ProceduralArt.hpp"

namespace qvr::icons {
namespace {

constexpr int kSamples = 4;  // per pixel side: 16 samples a pixel smooth every edge

// Places a sprite (unit square, +y up) with its centre at `center` (fractions of the icon, y down),
// `scale` of the icon's size and turned by `degrees` counter-clockwise.
void Place(std::vector<DrawVertex>& out, const SpritePtr& sprite, float side, Vec2 center, float scale,
           float degrees, Color tint = colors::White) {
    TriangleSink sink(out);
    Affine2 toSamples{side, 0, 0, -side, center.x * side, center.y * side};  // y flips to point down
    AppendTransformed(sink, sprite->triangles, toSamples * Affine2::FromTRS({}, degrees, {scale, scale}),
                      tint);
}

}  // namespace

RgbaImage DrawIcon(int size, IconShape shape) {
    if (size < 16 || size > 4096) return {};
    SoftRaster canvas;
    canvas.Reset(size, size, kSamples);
    const float side = static_cast<float>(canvas.SampleWidth());
    std::vector<DrawVertex> v;
    TriangleSink sink(v);

    // The sky of a new run: the score-0 band, its top colour above its bottom one.
    const art::IconColors colors = art::AppIconColors();
    sink.Triangle({0, 0}, colors.skyTop, {side, 0}, colors.skyTop, {side, side}, colors.skyBottom);
    sink.Triangle({0, 0}, colors.skyTop, {side, side}, colors.skyBottom, {0, side}, colors.skyBottom);

    // The art fills the rounded square, or shrinks into the circle a mask keeps.
    const float fit = shape == IconShape::Maskable ? kMaskableSafeRadius / 0.5f * 0.92f : 1.0f;
    auto at = [fit](float x, float y) { return Vec2{0.5f + (x - 0.5f) * fit, 0.5f + (y - 0.5f) * fit}; };
    const struct {
        float x, y, scale;
    } stars[] = {{0.2f, 0.22f, 0.07f}, {0.8f, 0.16f, 0.05f}, {0.72f, 0.42f, 0.04f}, {0.14f, 0.55f, 0.045f}};
    for (auto& s : stars) Place(v, art::StarSprite(), side, at(s.x, s.y), s.scale * fit, 0);

    const art::PlanetArt& planets = art::Planets();
    Place(v, planets.glow, side, at(0.5f, 0.64f), 0.9f * fit, 0, colors.planetGlow);
    Place(v, planets.earth, side, at(0.5f, 0.64f), 0.5f * fit, 0);
    // The rocket stands on the earth, leaning as it turns with it, ready to fire.
    Place(v, art::RocketSprite(), side, at(0.58f, 0.3f), 0.3f * fit, -20);
    canvas.Triangles(v);

    if (shape == IconShape::Rounded) canvas.KeepRoundedRect(side * 0.18f);
    RgbaImage out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    canvas.Resolve(out.rgba.data(), static_cast<size_t>(size) * 4);
    return out;
}

}  // namespace qvr::icons
