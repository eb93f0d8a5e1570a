#include "platform/SoftRaster.hpp"

#include <algorithm>
#include <cmath>

namespace qvr {
namespace {
float Edge(const DrawVertex& p, const DrawVertex& q, float x, float y) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
}
// std::lround(clamp(v) * 255), halves away from zero, without the library call: x - floor(x) is exact here.
uint8_t ToByte(float v) {
    const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    if (!(x > 0)) return 0;  // NaN too, as std::lround's out-of-range result cast to a byte is
    const int whole = static_cast<int>(x);
    return static_cast<uint8_t>(whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// One pixel's samples averaged: a sample count fixed at compile time lets the loops unroll; the sums run
// in the same order whatever the count.
template <int kSamples>
void ResolveRows(const float* px, int width, int height, int samples, uint8_t* out, std::size_t stride) {
    const int s = kSamples > 0 ? kSamples : samples;
    const std::size_t sw = static_cast<std::size_t>(width) * static_cast<std::size_t>(s);
    const float n = static_cast<float>(s * s);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < s; ++sy)
                for (int sx = 0; sx < s; ++sx) {
                    const float* p = &px[(static_cast<std::size_t>(y * s + sy) * sw +
                                          static_cast<std::size_t>(x * s + sx)) *
                                         4];
                    for (int i = 0; i < 4; ++i) sum[i] += p[i];
                }
            float alpha = sum[3] / n;
            uint8_t* o = out + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
            for (int i = 0; i < 3; ++i) o[i] = ToByte(alpha > 0 ? sum[i] / n / alpha : 0);
            o[3] = ToByte(alpha);
        }
}
}  // namespace

void SoftRaster::Reset(int width, int height, int samples) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    samples_ = std::max(samples, 1);
    px_.assign(static_cast<std::size_t>(SampleWidth()) * static_cast<std::size_t>(SampleHeight()) * 4, 0.0f);
}

void SoftRaster::Reserve(int width, int height, int samples) {
    px_.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                static_cast<std::size_t>(samples) * static_cast<std::size_t>(samples) * 4);
}

// Each row is scanned only over the samples that might be inside: a span found in double precision from
// the three edges, widened by far more than the float test below can err. The test itself is unchanged,
// so the picture is the same sample for sample; the span only skips samples it would reject. Most of a
// thin triangle's bounding box is outside it, and the art's fans of thin triangles are most of a bake.
void SoftRaster::Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    float area = Edge(a, b, c.x, c.y);
    if (!(std::fabs(area) >= 1e-12f)) return;  // degenerate or NaN
    const int w = SampleWidth(), h = SampleHeight();
    float minX = std::max(0.0f, std::floor(std::min({a.x, b.x, c.x})));
    float maxX = std::min(static_cast<float>(w - 1), std::ceil(std::max({a.x, b.x, c.x})));
    float minY = std::max(0.0f, std::floor(std::min({a.y, b.y, c.y})));
    float maxY = std::min(static_cast<float>(h - 1), std::ceil(std::max({a.y, b.y, c.y})));
    if (!(minX <= maxX) || !(minY <= maxY)) return;
    const int x0 = static_cast<int>(minX), x1 = static_cast<int>(maxX);

    // Edges in the order of the weights they give (wa, wb, wc), as sign * edge(sx, sy) >= -slack.
    struct Line {
        double px, py, dx, dy, slack;
    };
    const double sign = area > 0 ? 1.0 : -1.0, absArea = std::fabs(static_cast<double>(area));
    const DrawVertex* ends[3][2] = {{&b, &c}, {&c, &a}, {&a, &b}};
    Line lines[3];
    // The float weights' error: each edge value is off by a few units in the last place of its terms,
    // and wc = 1 - wa - wb adds the rounding of weights as large as the box's corners give.
    const double reach =
        std::max({std::fabs(minX), std::fabs(maxX + 1), std::fabs(minY), std::fabs(maxY + 1), std::fabs(a.x),
                  std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(c.x), std::fabs(c.y)});
    double weightSum = 0, lengths[3];
    for (int i = 0; i < 3; ++i) {
        const DrawVertex& p = *ends[i][0];
        const DrawVertex& q = *ends[i][1];
        Line& l = lines[i];
        l = {p.x, p.y, static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y, 0};
        const double length = lengths[i] = std::hypot(l.dx, l.dy);
        l.slack = 0.25 * length + 1e-3 + 1e-5 * length * reach;
        if (i < 2) {
            for (double cx : {static_cast<double>(minX), maxX + 1.0})
                for (double cy : {static_cast<double>(minY), maxY + 1.0})
                    weightSum =
                        std::max(weightSum, std::fabs(l.dx * (cy - l.py) - l.dy * (cx - l.px)) / absArea);
        }
    }
    lines[2].slack += 1e-5 * (lengths[0] + lengths[1]) * reach + 1e-6 * (1 + 2 * weightSum) * absArea;

    for (int y = static_cast<int>(minY); y <= static_cast<int>(maxY); ++y) {
        const double syd = y + 0.5;
        double lo = x0, hi = x1;
        for (const Line& l : lines) {
            // sign * (dx * (sy - py) - dy * (sx - px)) >= -slack, for sx = x + 0.5.
            const double k = -sign * l.dy, rest = sign * l.dx * (syd - l.py) + l.slack;
            if (k == 0) {
                if (rest < 0) hi = lo - 1;
                continue;
            }
            const double bound = l.px + -rest / k - 0.5;  // k * (sx - px) >= -rest
            if (k > 0)
                lo = std::max(lo, std::floor(bound));
            else
                hi = std::min(hi, std::ceil(bound));
        }
        if (lo > hi) continue;
        const float sy = static_cast<float>(y) + 0.5f;
        // The weights of a run of samples first, in a loop with no branch that the compiler vectorises
        // (the same operations, so the same values), then the samples inside.
        constexpr int kRun = 64;
        float wa[kRun], wb[kRun];
        for (int x0 = static_cast<int>(lo); x0 <= static_cast<int>(hi); x0 += kRun) {
            const int n = std::min(kRun, static_cast<int>(hi) - x0 + 1);
            for (int k = 0; k < n; ++k) {
                float sx = static_cast<float>(x0 + k) + 0.5f;
                wa[k] = Edge(b, c, sx, sy) / area;
                wb[k] = Edge(c, a, sx, sy) / area;
            }
            for (int k = 0; k < n; ++k) {
                const float wc = 1 - wa[k] - wb[k];
                if (wa[k] < 0 || wb[k] < 0 || wc < 0) continue;
                Color col{wa[k] * a.color.r + wb[k] * b.color.r + wc * c.color.r,
                          wa[k] * a.color.g + wb[k] * b.color.g + wc * c.color.g,
                          wa[k] * a.color.b + wb[k] * b.color.b + wc * c.color.b,
                          wa[k] * a.color.a + wb[k] * b.color.a + wc * c.color.a};
                Over(x0 + k, y, col);
            }
        }
    }
}

void SoftRaster::Triangles(std::span<const DrawVertex> v) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) Triangle(v[i], v[i + 1], v[i + 2]);
}

void SoftRaster::KeepRoundedRect(float radius) {
    const int w = SampleWidth(), h = SampleHeight();
    const float hw = 0.5f * static_cast<float>(w), hh = 0.5f * static_cast<float>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = std::max(0.0f, std::fabs(static_cast<float>(x) + 0.5f - hw) - (hw - radius));
            float dy = std::max(0.0f, std::fabs(static_cast<float>(y) + 0.5f - hh) - (hh - radius));
            if (dx * dx + dy * dy > radius * radius)
                std::fill_n(&px_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x)) *
                                 4],
                            4, 0.0f);
        }
}

void SoftRaster::Resolve(uint8_t* out, std::size_t stride) const {
    switch (samples_) {
        case 1: ResolveRows<1>(px_.data(), width_, height_, samples_, out, stride); break;
        case 2: ResolveRows<2>(px_.data(), width_, height_, samples_, out, stride); break;
        case 4: ResolveRows<4>(px_.data(), width_, height_, samples_, out, stride); break;
        default: ResolveRows<0>(px_.data(), width_, height_, samples_, out, stride); break;
    }
}

void SoftRaster::Over(int x, int y, const Color& c) {
    float* p = &px_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(SampleWidth()) +
                     static_cast<std::size_t>(x)) *
                    4];
    float a = std::clamp(c.a, 0.0f, 1.0f);
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

}  // namespace qvr
