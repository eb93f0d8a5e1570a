#include "engine/render/SoftRaster.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace qvr {
namespace {
// Four floats worked as one (RGBA): each lane gets exactly the operations a scalar loop would give it.
using Lanes = float __attribute__((vector_size(16)));
Lanes LanesOf(const Color& c) { return Lanes{c.r, c.g, c.b, c.a}; }
Lanes Load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Store(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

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
            Lanes sum = {0, 0, 0, 0};
            for (int sy = 0; sy < s; ++sy) {
                const float* p =
                    &px[(static_cast<std::size_t>(y * s + sy) * sw + static_cast<std::size_t>(x * s)) * 4];
                for (int sx = 0; sx < s; ++sx) sum += Load(p + static_cast<std::ptrdiff_t>(sx) * 4);
            }
            const Lanes mean = sum / n;
            const float alpha = mean[3];
            uint8_t* o = out + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
            if (alpha > 0) {
                const Lanes straight = mean / alpha;
                for (int i = 0; i < 3; ++i) o[i] = ToByte(straight[i]);
            } else {
                o[0] = o[1] = o[2] = 0;
            }
            o[3] = ToByte(alpha);
        }
}
}  // namespace

// Samples a band holds at most (unless one row of pixels has more): 128 KiB of floats, which stay in the
// cache while every triangle over them paints.
constexpr std::size_t kBandSamples = 8192;
constexpr std::size_t kReservedSteps = 4096;

void SoftRaster::Reset(int width, int height, int samples) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    samples_ = std::max(samples, 1);
    steps_.clear();
}

void SoftRaster::Reserve(int width, int height, int samples) {
    (void)height;  // a band is some rows of any height
    const std::size_t row = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(samples) *
                            static_cast<std::size_t>(samples);
    px_.reserve(std::max(kBandSamples, row) * 4);
    steps_.reserve(kReservedSteps);
}

// Each row is scanned only over the samples that might be inside: a span found in double precision from
// the three edges, widened by far more than the float test in Paint can err. The test itself is the plain
// one, so the picture is the same sample for sample; the span only skips samples it would reject. Most of
// a thin triangle's bounding box is outside it, and the art's fans of thin triangles are most of a bake.
// Each edge's limit is a straight line in the row number, so a row costs a multiply and a floor an edge.
void SoftRaster::Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    float area = Edge(a, b, c.x, c.y);
    if (!(std::fabs(area) >= 1e-12f)) return;  // degenerate or NaN
    const int w = SampleWidth(), h = SampleHeight();
    float minX = std::max(0.0f, std::floor(std::min({a.x, b.x, c.x})));
    float maxX = std::min(static_cast<float>(w - 1), std::ceil(std::max({a.x, b.x, c.x})));
    float minY = std::max(0.0f, std::floor(std::min({a.y, b.y, c.y})));
    float maxY = std::min(static_cast<float>(h - 1), std::ceil(std::max({a.y, b.y, c.y})));
    if (!(minX <= maxX) || !(minY <= maxY)) return;
    Step t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.area = area;
    t.x0 = static_cast<int>(minX);
    t.x1 = static_cast<int>(maxX);
    t.y0 = static_cast<int>(minY);
    t.y1 = static_cast<int>(maxY);

    // Edges in the order of the weights they give (wa, wb, wc), as sign * edge(sx, sy) >= -slack.
    const double sign = area > 0 ? 1.0 : -1.0;
    const double absArea = std::fabs(static_cast<double>(area));
    const DrawVertex* ends[3][2] = {{&b, &c}, {&c, &a}, {&a, &b}};
    // The float weights' error: each edge value is off by a few units in the last place of its terms,
    // and wc = 1 - wa - wb adds the rounding of weights as large as the box's corners give.
    const double reach =
        std::max({std::fabs(minX), std::fabs(maxX + 1), std::fabs(minY), std::fabs(maxY + 1), std::fabs(a.x),
                  std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(c.x), std::fabs(c.y)});
    double weightSum = 0, lengths[3], px[3], py[3], dx[3], dy[3], slack[3];
    for (int i = 0; i < 3; ++i) {
        const DrawVertex& p = *ends[i][0];
        const DrawVertex& q = *ends[i][1];
        px[i] = p.x;
        py[i] = p.y;
        dx[i] = static_cast<double>(q.x) - p.x;
        dy[i] = static_cast<double>(q.y) - p.y;
        const double length = lengths[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
        slack[i] = 0.25 * length + 1e-3 + 1e-5 * length * reach;
        if (i < 2) {
            for (double cx : {static_cast<double>(minX), maxX + 1.0})
                for (double cy : {static_cast<double>(minY), maxY + 1.0})
                    weightSum =
                        std::max(weightSum, std::fabs(dx[i] * (cy - py[i]) - dy[i] * (cx - px[i])) / absArea);
        }
    }
    slack[2] += 1e-5 * (lengths[0] + lengths[1]) * reach + 1e-6 * (1 + 2 * weightSum) * absArea;

    // Sample (sx, sy) = (x + 0.5, y + 0.5) passes an edge when k * (sx - px) >= -rest(y), with
    // k = -sign * dy and rest(y) = sign * dx * (sy - py) + slack. The limits are widened by a millionth of
    // a sample, far more than their own rounding, so a span never loses a sample to it.
    constexpr double kWiden = 1e-6;
    for (int i = 0; i < 3; ++i) {
        const double k = -sign * dy[i], sdx = sign * dx[i];
        const double rest0 = sdx * (0.5 - py[i]) + slack[i];  // rest(y) = rest0 + sdx * y
        if (k == 0) {
            // A horizontal edge limits the rows: rest(y) >= 0.
            if (sdx > 0) {
                const double first = std::floor(-rest0 / sdx - kWiden);
                if (first > t.y0) t.y0 = first > t.y1 ? t.y1 + 1 : static_cast<int>(first);
            } else if (sdx < 0) {
                const double last = std::ceil(-rest0 / sdx + kWiden);
                if (last < t.y1) t.y1 = last < t.y0 ? t.y0 - 1 : static_cast<int>(last);
            } else if (rest0 < 0) {
                t.y1 = t.y0 - 1;
            }
            continue;
        }
        // x >= px - rest(y) / k - 0.5 where k > 0, x <= the same where k < 0.
        Bound bound{px[i] - 0.5 - rest0 / k, -sdx / k};
        if (k > 0) {
            bound.base -= kWiden;
            t.lower[t.lowerCount++] = bound;
        } else {
            bound.base += kWiden;
            t.upper[t.upperCount++] = bound;
        }
    }
    if (t.y0 > t.y1) return;
    steps_.push_back(t);
}

void SoftRaster::Paint(const Step& t, int band0, int band1) {
    const DrawVertex &a = t.a, &b = t.b, &c = t.c;
    const float area = t.area;
    const std::size_t sw = static_cast<std::size_t>(SampleWidth());
    const Lanes ca = LanesOf(a.color), cb = LanesOf(b.color), cc = LanesOf(c.color);
    for (int y = std::max(t.y0, band0); y <= std::min(t.y1, band1 - 1); ++y) {
        const double yd = y;
        double lo = t.x0, hi = t.x1;
        for (int i = 0; i < t.lowerCount; ++i) {
            const double bound = std::floor(t.lower[i].base + t.lower[i].perRow * yd);
            if (bound > lo) lo = bound;
        }
        for (int i = 0; i < t.upperCount; ++i) {
            const double bound = std::ceil(t.upper[i].base + t.upper[i].perRow * yd);
            if (bound < hi) hi = bound;
        }
        if (!(lo <= hi)) continue;
        const float sy = static_cast<float>(y) + 0.5f;
        float* row = &px_[static_cast<std::size_t>(y - band0) * sw * 4];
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
                // "Over" on all four channels at once: the colour's alpha lane is 1, so the sample's
                // alpha becomes alpha * 1 + old * (1 - alpha), as the colour channels do.
                Lanes col = wa[k] * ca + wb[k] * cb + wc * cc;
                const float alpha = std::clamp(col[3], 0.0f, 1.0f);
                col[3] = 1;
                float* p = row + static_cast<std::size_t>(x0 + k) * 4;
                Store(p, col * alpha + Load(p) * (1 - alpha));
            }
        }
    }
}

void SoftRaster::Triangles(std::span<const DrawVertex> v) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) Triangle(v[i], v[i + 1], v[i + 2]);
}

void SoftRaster::KeepRoundedRect(float radius) {
    Step mask;
    mask.isMask = true;
    mask.radius = radius;
    steps_.push_back(mask);
}

void SoftRaster::Mask(float radius, int band0, int band1) {
    const int w = SampleWidth(), h = SampleHeight();
    const float hw = 0.5f * static_cast<float>(w), hh = 0.5f * static_cast<float>(h);
    for (int y = band0; y < band1; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = std::max(0.0f, std::fabs(static_cast<float>(x) + 0.5f - hw) - (hw - radius));
            float dy = std::max(0.0f, std::fabs(static_cast<float>(y) + 0.5f - hh) - (hh - radius));
            if (dx * dx + dy * dy > radius * radius)
                std::fill_n(&px_[(static_cast<std::size_t>(y - band0) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x)) *
                                 4],
                            4, 0.0f);
        }
}

void SoftRaster::Resolve(uint8_t* out, std::size_t stride) {
    const int s = samples_;
    const std::size_t perRow = static_cast<std::size_t>(width_) * static_cast<std::size_t>(s * s);
    if (perRow == 0) return;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandSamples / perRow));
    for (int py = 0; py < height_; py += bandRows) {
        const int rows = std::min(bandRows, height_ - py);
        const int band0 = py * s, band1 = (py + rows) * s;
        px_.assign(perRow * static_cast<std::size_t>(rows) * 4, 0.0f);
        for (const Step& t : steps_) {
            if (t.isMask)
                Mask(t.radius, band0, band1);
            else if (t.y1 >= band0 && t.y0 < band1)
                Paint(t, band0, band1);
        }
        uint8_t* o = out + static_cast<std::size_t>(py) * stride;
        switch (s) {
            case 1: ResolveRows<1>(px_.data(), width_, rows, s, o, stride); break;
            case 2: ResolveRows<2>(px_.data(), width_, rows, s, o, stride); break;
            case 4: ResolveRows<4>(px_.data(), width_, rows, s, o, stride); break;
            default: ResolveRows<0>(px_.data(), width_, rows, s, o, stride); break;
        }
    }
}

}  // namespace qvr
