#include "IconArt.hpp"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/Tessellate.hpp"
#include "scene/ProceduralArt.hpp"

namespace qvr::icons {
namespace {

constexpr int kSamples = 4;  // per pixel side: 16 samples a pixel smooth every edge

// Premultiplied colour samples, painted with "over".
class Canvas {
public:
    explicit Canvas(int size) : size_(size * kSamples), px_(static_cast<size_t>(size_) * size_ * 4, 0.0f) {}

    int Size() const { return size_; }

    // A triangle in sample coordinates with per-vertex colours (either winding).
    void Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
        float area = Edge(a, b, c.x, c.y);
        if (std::fabs(area) < 1e-12f) return;
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        int x1 = std::min(size_ - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        int y1 = std::min(size_ - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float sx = x + 0.5f, sy = y + 0.5f;
                float wa = Edge(b, c, sx, sy) / area, wb = Edge(c, a, sx, sy) / area, wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                Color col{wa * a.color.r + wb * b.color.r + wc * c.color.r,
                          wa * a.color.g + wb * b.color.g + wc * c.color.g,
                          wa * a.color.b + wb * b.color.b + wc * c.color.b,
                          wa * a.color.a + wb * b.color.a + wc * c.color.a};
                Over(x, y, col);
            }
    }
    void Triangles(const std::vector<DrawVertex>& v) {
        for (size_t i = 0; i + 2 < v.size(); i += 3) Triangle(v[i], v[i + 1], v[i + 2]);
    }
    // Keeps only the samples inside a rounded square of the whole canvas (corner radius in samples).
    void ClipRoundedSquare(float radius) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                float dx = std::max(0.0f, std::fabs(x + 0.5f - size_ / 2.0f) - (size_ / 2.0f - radius));
                float dy = std::max(0.0f, std::fabs(y + 0.5f - size_ / 2.0f) - (size_ / 2.0f - radius));
                if (dx * dx + dy * dy > radius * radius)
                    std::fill_n(&px_[(static_cast<size_t>(y) * size_ + x) * 4], 4, 0.0f);
            }
    }
    IconImage Resolve() const {
        IconImage out;
        out.size = size_ / kSamples;
        out.rgba.assign(static_cast<size_t>(out.size) * out.size * 4, 0);
        for (int y = 0; y < out.size; ++y)
            for (int x = 0; x < out.size; ++x) {
                float sum[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const float* p = &px_[(static_cast<size_t>(y * kSamples + sy) * size_ +
                                               static_cast<size_t>(x * kSamples + sx)) *
                                              4];
                        for (int i = 0; i < 4; ++i) sum[i] += p[i];
                    }
                constexpr float n = kSamples * kSamples;
                float alpha = sum[3] / n;
                uint8_t* o = &out.rgba[(static_cast<size_t>(y) * out.size + x) * 4];
                for (int i = 0; i < 3; ++i) o[i] = ToByte(alpha > 0 ? sum[i] / n / alpha : 0);
                o[3] = ToByte(alpha);
            }
        return out;
    }

private:
    static float Edge(const DrawVertex& p, const DrawVertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    }
    static uint8_t ToByte(float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    void Over(int x, int y, const Color& c) {
        float* p = &px_[(static_cast<size_t>(y) * size_ + x) * 4];
        float a = std::clamp(c.a, 0.0f, 1.0f);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }

    int size_;
    std::vector<float> px_;
};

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

IconImage DrawIcon(int size, IconShape shape) {
    if (size < 16 || size > 4096) return {};
    Canvas canvas(size);
    const float side = static_cast<float>(canvas.Size());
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

    if (shape == IconShape::Rounded) canvas.ClipRoundedSquare(side * 0.18f);
    return canvas.Resolve();
}

bool WritePng(const IconImage& image, const std::string& path, std::string& error) {
    if (image.size <= 0 ||
        !stbi_write_png(path.c_str(), image.size, image.size, 4, image.rgba.data(), image.size * 4)) {
        error = "cannot write the icon to \"" + path + "\": check that its folder exists and is writable";
        return false;
    }
    return true;
}

}  // namespace qvr::icons
