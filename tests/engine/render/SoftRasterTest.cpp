#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/SoftRaster.hpp"

namespace qvr {
namespace {

constexpr int kSide = 64;

// Every sample of the picture tested as the rasteriser's per-sample test does, with no span to skip any
// and no bands: straight RGBA bytes of an opaque triangle, zeros where it does not reach.
std::vector<uint8_t> FullScan(int height, const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    auto edge = [](const DrawVertex& p, const DrawVertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<uint8_t> out(static_cast<std::size_t>(kSide * height) * 4, 0);
    float area = edge(a, b, c.x, c.y);
    if (!(std::fabs(area) >= 1e-12f)) return out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kSide; ++x) {
            float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(y) + 0.5f;
            float wa = edge(b, c, sx, sy) / area, wb = edge(c, a, sx, sy) / area, wc = 1 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            uint8_t* o = &out[(y * kSide + x) * 4];
            o[0] = byte(wa * a.color.r + wb * b.color.r + wc * c.color.r);
            o[1] = byte(wa * a.color.g + wb * b.color.g + wc * c.color.g);
            o[2] = byte(wa * a.color.b + wb * b.color.b + wc * c.color.b);
            o[3] = 255;
        }
    return out;
}

struct TriangleCase {
    std::string name;
    Vec2 a, b, c;
};

// Thin fans, near-flat edges and triangles that leave the picture are where a span that is too narrow
// would drop samples the full test keeps.
TEST(SoftRasterTest, EveryTriangleCoversExactlyTheSamplesOfTheFullTest) {
    std::vector<TriangleCase> cases = {
        {"large", {3, 2}, {60, 10}, {20, 61}},
        {"the other winding", {3, 2}, {20, 61}, {60, 10}},
        {"sliver along a diagonal", {0.2f, 0.1f}, {63.7f, 63.9f}, {63.8f, 63.4f}},
        {"sliver a hair thick", {1, 30}, {62, 30.001f}, {31, 30.0004f}},
        {"flat top edge on sample centres", {4.5f, 10.5f}, {50.5f, 10.5f}, {20, 40}},
        {"vertical edge on sample centres", {10.5f, 3}, {10.5f, 50}, {40, 20}},
        {"smaller than a sample", {20.1f, 20.1f}, {20.4f, 20.2f}, {20.2f, 20.45f}},
        {"leaves the picture", {-30, -12}, {90, 20}, {10, 100}},
        {"wholly outside", {70, 70}, {90, 72}, {80, 95}},
        {"needle to a far vertex", {32, 32}, {1000, 33}, {1000, 32.5f}},
    };
    // A fan of a circle: the art's discs and rings are made of these.
    for (int i = 0; i < 48; ++i) {
        float t0 = 6.2831853f * static_cast<float>(i) / 48, t1 = 6.2831853f * static_cast<float>(i + 1) / 48;
        cases.push_back({"fan " + std::to_string(i),
                         {31.7f, 32.2f},
                         {31.7f + 30.1f * std::cos(t0), 32.2f + 30.1f * std::sin(t0)},
                         {31.7f + 30.1f * std::cos(t1), 32.2f + 30.1f * std::sin(t1)}});
    }
    // On a square, and on a tall picture that the rasteriser paints in several bands, with each triangle
    // moved down across a band's edge.
    for (const auto& [height, shift] : {std::pair{kSide, 0.0f}, std::pair{1200, 490.0f}}) {
        for (const TriangleCase& t : cases) {
            const DrawVertex a{t.a.x, t.a.y + shift, Color(1, 0, 0, 1)},
                b{t.b.x, t.b.y + shift, Color(0, 1, 0, 1)}, c{t.c.x, t.c.y + shift, Color(0, 0, 1, 1)};
            SoftRaster raster;
            raster.Reset(kSide, height, 1);
            raster.Triangle(a, b, c);
            std::vector<uint8_t> got(static_cast<std::size_t>(kSide * height) * 4, 0);
            raster.Resolve(got.data(), kSide * 4);
            const std::vector<uint8_t> want = FullScan(height, a, b, c);
            int differ = 0;
            for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
            EXPECT_EQ(differ, 0) << t.name << " on " << kSide << "x" << height;
        }
    }
}

// Translucent triangles over one another, painted sample by sample with the plain "over" in premultiplied
// colour and averaged pixel by pixel: what the rasteriser must give byte for byte, at each sample count
// (1, 2 and 4 have loops of their own; 3 takes the general one).
std::vector<uint8_t> LayeredScan(int side, int samples, const std::vector<DrawVertex>& tris) {
    auto edge = [](const DrawVertex& p, const DrawVertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const int n = side * samples;
    std::vector<float> px(static_cast<std::size_t>(n * n) * 4, 0.0f);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const DrawVertex &a = tris[t], &b = tris[t + 1], &c = tris[t + 2];
        const float area = edge(a, b, c.x, c.y);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(y) + 0.5f;
                const float wa = edge(b, c, sx, sy) / area, wb = edge(c, a, sx, sy) / area, wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const Color col{wa * a.color.r + wb * b.color.r + wc * c.color.r,
                                wa * a.color.g + wb * b.color.g + wc * c.color.g,
                                wa * a.color.b + wb * b.color.b + wc * c.color.b,
                                wa * a.color.a + wb * b.color.a + wc * c.color.a};
                const float alpha = std::clamp(col.a, 0.0f, 1.0f);
                float* p = &px[static_cast<std::size_t>(y * n + x) * 4];
                p[0] = col.r * alpha + p[0] * (1 - alpha);
                p[1] = col.g * alpha + p[1] * (1 - alpha);
                p[2] = col.b * alpha + p[2] * (1 - alpha);
                p[3] = alpha + p[3] * (1 - alpha);
            }
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(side * side) * 4);
    const float count = static_cast<float>(samples * samples);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    for (int i = 0; i < 4; ++i)
                        sum[i] +=
                            px[static_cast<std::size_t>((y * samples + sy) * n + x * samples + sx) * 4 + i];
            const float alpha = sum[3] / count;
            uint8_t* o = &out[static_cast<std::size_t>(y * side + x) * 4];
            for (int i = 0; i < 3; ++i) o[i] = byte(alpha > 0 ? sum[i] / count / alpha : 0);
            o[3] = byte(alpha);
        }
    return out;
}

TEST(SoftRasterTest, TranslucentLayersResolveAsPaintingEachSampleInTurnDoes) {
    constexpr int kPixels = 24;
    for (int samples : {1, 2, 3, 4}) {
        const float s = static_cast<float>(samples);
        std::vector<DrawVertex> tris;
        auto add = [&](Vec2 a, Color ca, Vec2 b, Color cb, Vec2 c, Color cc) {
            tris.insert(tris.end(), {{a.x * s, a.y * s, ca}, {b.x * s, b.y * s, cb}, {c.x * s, c.y * s, cc}});
        };
        // A fan of shaded, half-clear pieces (as the glows are), a wash over all of it, a clockwise sliver
        // crossing both, and one with alpha outside 0..1 at its corners.
        for (int i = 0; i < 12; ++i) {
            const float t0 = 6.2831853f * static_cast<float>(i) / 12,
                        t1 = 6.2831853f * static_cast<float>(i + 1) / 12;
            add({12.3f, 11.8f}, Color(1, 0.8f, 0.2f, 0.9f),
                {12.3f + 10.7f * std::cos(t0), 11.8f + 10.7f * std::sin(t0)}, Color(0.2f, 0.4f, 1, 0.05f),
                {12.3f + 10.7f * std::cos(t1), 11.8f + 10.7f * std::sin(t1)}, Color(0.1f, 0.9f, 0.5f, 0.3f));
        }
        add({-3, -2}, Color(0, 0, 0, 0.4f), {30, 4}, Color(0.3f, 0, 0.6f, 0.25f), {5, 28},
            Color(1, 1, 1, 0.6f));
        add({1.2f, 20.5f}, Color(0, 1, 0, 0.7f), {22.9f, 3.1f}, Color(1, 0, 0, 0.7f), {23.4f, 4.2f},
            Color(0, 0, 1, 0.7f));
        add({4, 4}, Color(1, 0.5f, 0, 1.6f), {20, 6}, Color(0, 0.5f, 1, -0.4f), {9, 19},
            Color(0.5f, 0.5f, 0.5f, 0.5f));

        SoftRaster raster;
        raster.Reset(kPixels, kPixels, samples);
        raster.Triangles(tris);
        std::vector<uint8_t> got(static_cast<std::size_t>(kPixels * kPixels) * 4, 0);
        raster.Resolve(got.data(), kPixels * 4);
        const std::vector<uint8_t> want = LayeredScan(kPixels, samples, tris);
        int differ = 0, partial = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
        for (std::size_t i = 3; i < want.size(); i += 4) partial += want[i] > 0 && want[i] < 255;
        EXPECT_EQ(differ, 0) << samples << " samples a pixel";
        EXPECT_GT(partial, kPixels * kPixels / 2) << "the picture is mostly translucent, as meant";
    }
}

// An opaque one-sample pixel resolves to its colour rounded as std::lround rounds: halves up, and the
// floats just either side of each half.
TEST(SoftRasterTest, ResolvedChannelsRoundAsLroundDoes) {
    std::vector<float> values = {0.0f, 1.0f, 1e-9f, 0.9999999f};
    for (int k = 0; k < 255; ++k) {
        float half = (static_cast<float>(k) + 0.5f) / 255.0f;
        values.insert(values.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f)});
    }
    for (float v : values) {
        SoftRaster raster;
        raster.Reset(1, 1, 1);
        const DrawVertex a{0.5f, 0.5f, Color(v, 0, 0, 1)}, b{3, 0.5f, Color(v, 0, 0, 1)},
            c{0.5f, 3, Color(v, 0, 0, 1)};
        raster.Triangle(a, b, c);
        uint8_t out[4] = {};
        raster.Resolve(out, 4);
        // The sample (0.5, 0.5) is vertex a: its weights are exactly 1, 0, 0, so its colour is v.
        EXPECT_EQ(out[0], static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f))) << v;
        EXPECT_EQ(out[3], 255);
    }
}

// The rounded-rectangle mask clears what was painted before it, in every band, and nothing painted after.
TEST(SoftRasterTest, TheRoundedMaskTakesTheCornersOfWhatCameBeforeIt) {
    constexpr int kTall = 1200;  // several bands at one sample a pixel
    const DrawVertex whole[6] = {{-1, -1, Color(1, 1, 1, 1)},
                                 {kSide + 1, -1, Color(1, 1, 1, 1)},
                                 {-1, kTall + 1, Color(1, 1, 1, 1)},
                                 {kSide + 1, -1, Color(1, 1, 1, 1)},
                                 {kSide + 1, kTall + 1, Color(1, 1, 1, 1)},
                                 {-1, kTall + 1, Color(1, 1, 1, 1)}};
    const DrawVertex late[3] = {{0, kTall - 10, Color(1, 0, 0, 1)},
                                {10, kTall, Color(1, 0, 0, 1)},
                                {0, kTall + 10, Color(1, 0, 0, 1)}};
    SoftRaster raster;
    raster.Reset(kSide, kTall, 1);
    raster.Triangles(whole);
    raster.KeepRoundedRect(20);
    raster.Triangles(late);  // the bottom-left corner, after the mask
    std::vector<uint8_t> px(static_cast<std::size_t>(kSide * kTall) * 4);
    raster.Resolve(px.data(), kSide * 4);
    auto alpha = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * kSide + x) * 4 + 3]; };
    auto red = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * kSide + x) * 4 + 0]; };
    EXPECT_EQ(alpha(0, 0), 0) << "top-left corner cut";
    EXPECT_EQ(alpha(kSide - 1, 0), 0) << "top-right corner cut";
    EXPECT_EQ(alpha(kSide - 1, kTall - 1), 0) << "bottom-right corner cut, bands later";
    EXPECT_EQ(alpha(kSide / 2, kTall / 2), 255) << "the middle stays";
    EXPECT_EQ(alpha(0, kTall / 2), 255) << "a straight edge stays";
    EXPECT_EQ(alpha(1, kTall - 1), 255) << "painted after the mask";
    EXPECT_EQ(red(1, kTall - 1), 255);
}

}  // namespace
}  // namespace qvr
