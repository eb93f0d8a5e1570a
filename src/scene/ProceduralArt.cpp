// Procedural art.
//
// Sections: building blocks (sprite builder, clipping, outlines, repeatable noise); planet pieces (body,
// shade, glow, marker ring); planet patterns; earth and moon; rocket, flash and star; UI icons and the gift
// badge; landing animations.
//
// Patterns are clipped to the same 64-gon the body is drawn with, so nothing shows past the planet's edge
// (only the rings pattern reaches out on purpose). Translucent pieces of one sprite are laid out side by
// side rather than stacked, so that each reads at its own alpha.
#include "scene/ProceduralArt.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "engine/core/Random.hpp"
#include "engine/render/ClipPolygon.hpp"
#include "engine/render/Tessellate.hpp"
#include "engine/scene/Ref.hpp"
#include "generation/GameColors.hpp"

namespace qvr::art {
namespace {

// ---------------------------------------------------------------------------------------------------------
// Building blocks

constexpr float kR = 0.5f;         // planet radius in sprite units
constexpr int kDiscSegments = 64;  // body outline; patterns are clipped to exactly this polygon

constexpr Color White(float a) { return {1, 1, 1, a}; }
constexpr Color Black(float a) { return {0, 0, 0, a}; }
constexpr Color Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

Vec2 Dir(float degrees) { return {std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)}; }

template <class Draw>
SpritePtr Build(const char* name, Draw&& draw) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    TriangleSink sink(sprite->triangles);
    draw(sink);
    sprite->triangles.shrink_to_fit();
    return sprite;
}

// Draws into a scratch list that a caller then reshapes (clips, moves) on its way into the sprite.
template <class Draw>
std::vector<DrawVertex> Scratch(Draw&& draw) {
    std::vector<DrawVertex> out;
    TriangleSink sink(out);
    draw(sink);
    return out;
}

// --- Clipping: convex pieces against half-planes, colours interpolated along the cut edges.

struct HalfPlane {
    Vec2 n;
    float d;  // keeps Dot(n, p) >= d
};

struct ClipVertex {
    Vec2 p;
    Color c;
};
using ClipPoly = std::vector<ClipVertex>;

// Where an edge crosses the line, worked out from the same end whichever way the edge is walked, so that
// neighbouring pieces cut along a shared edge get the very same point and no crack opens between them.
ClipVertex Crossing(const ClipVertex& a, float da, const ClipVertex& b, float db) {
    bool fromA = a.p.x < b.p.x || (a.p.x == b.p.x && a.p.y < b.p.y);
    const ClipVertex& from = fromA ? a : b;
    const ClipVertex& to = fromA ? b : a;
    float df = fromA ? da : db, dt = fromA ? db : da;
    float t = df / (df - dt);
    return {from.p + (to.p - from.p) * t, Mix(from.c, to.c, t)};
}

void ClipAgainst(const ClipPoly& in, const HalfPlane& h, ClipPoly& out) {
    out.clear();
    ClipByHalfPlane(
        in.data(), in.size(), [&h](const ClipVertex& v) { return Dot(h.n, v.p) - h.d; }, Crossing,
        [&out](const ClipVertex& v) { out.push_back(v); });
}

void EmitFan(TriangleSink& sink, const ClipPoly& poly) {
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
        if (std::fabs(Cross(poly[i].p - poly[0].p, poly[i + 1].p - poly[0].p)) < 1e-9f) continue;
        sink.Triangle(poly[0].p, poly[0].c, poly[i].p, poly[i].c, poly[i + 1].p, poly[i + 1].c);
    }
}

// Keeps the part of every triangle inside all the half-planes (a convex region). A triangle whose corners
// all lie within `inside` of the origin is known to pass every plane, and is kept without testing each.
void ClipTriangles(std::span<const DrawVertex> tris, std::span<const HalfPlane> planes, TriangleSink& out,
                   float inside = 0) {
    ClipPoly poly, next;
    const float insideSquared = inside * inside;
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        poly.clear();
        bool within = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const DrawVertex& v = tris[t + k];
            poly.push_back({{v.x, v.y}, v.color});
            within = within && v.x * v.x + v.y * v.y <= insideSquared;
        }
        if (within) {
            EmitFan(out, poly);
            continue;
        }
        for (const HalfPlane& h : planes) {
            bool allIn = true;
            for (auto& v : poly) allIn = allIn && Dot(h.n, v.p) >= h.d;
            if (allIn) continue;
            ClipAgainst(poly, h, next);
            std::swap(poly, next);
            if (poly.size() < 3) break;
        }
        if (poly.size() >= 3) EmitFan(out, poly);
    }
}

void ClipTriangles(std::span<const DrawVertex> tris, HalfPlane plane, TriangleSink& out) {
    ClipTriangles(tris, std::span<const HalfPlane>(&plane, 1), out);
}

// Both sides of a cut, from the same triangles: cutting pieces that were already cut along different lines
// would give the shared edges slightly different points, and hairline cracks.
std::pair<std::vector<DrawVertex>, std::vector<DrawVertex>> Split(std::span<const DrawVertex> tris,
                                                                  HalfPlane h) {
    std::pair<std::vector<DrawVertex>, std::vector<DrawVertex>> sides;
    TriangleSink in(sides.first), out(sides.second);
    ClipTriangles(tris, h, in);
    ClipTriangles(tris, HalfPlane{-h.n, -h.d}, out);
    return sides;
}

void AppendRecolored(TriangleSink& sink, std::span<const DrawVertex> tris, Color color) {
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        sink.Triangle({tris[i].x, tris[i].y}, {tris[i + 1].x, tris[i + 1].y}, {tris[i + 2].x, tris[i + 2].y},
                      color);
}

// The inside of the polygon FillCircle draws with the same centre, radius and segments.
std::vector<HalfPlane> DiscPlanes(Vec2 center, float radius, int segments) {
    std::vector<HalfPlane> planes;
    for (int k = 0; k < segments; ++k) {
        float t0 = 2 * kPi * float(k) / float(segments), t1 = 2 * kPi * float(k + 1) / float(segments);
        Vec2 a = center + Vec2{std::cos(t0), std::sin(t0)} * radius;
        Vec2 b = center + Vec2{std::cos(t1), std::sin(t1)} * radius;
        Vec2 n = Vec2{-(b - a).y, (b - a).x}.Normalized();  // left of a ccw edge: inwards
        planes.push_back({n, Dot(n, a)});
    }
    return planes;
}

const std::vector<HalfPlane>& PlanetPlanes() {
    static const std::vector<HalfPlane> planes = DiscPlanes({0, 0}, kR, kDiscSegments);
    return planes;
}

// Draws, then keeps only what falls on the planet body. Most of a pattern lies well inside the outline:
// within the outline's inscribed circle, less a margin far wider than the plane tests' rounding, every
// plane passes.
template <class Draw>
void OnPlanet(TriangleSink& out, Draw&& draw) {
    constexpr float kInside = kR * 0.99879546f * (1 - 1e-4f);  // kR * cos(pi / kDiscSegments), less a margin
    static_assert(kDiscSegments == 64, "kInside is the inscribed radius of a 64-sided outline");
    ClipTriangles(Scratch(draw), PlanetPlanes(), out, kInside);
}

// --- Outlines.

void FanFrom(TriangleSink& sink, Vec2 center, std::span<const Vec2> outline, Color color) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        if (Cross(a - center, b - center) > 1e-9f) sink.Triangle(center, a, b, color);
    }
}

// Rounds the corners of a counter-clockwise outline: corner i gets radius radii[i] (0 keeps it sharp, and
// inward corners always stay sharp).
std::vector<Vec2> RoundCorners(std::span<const Vec2> pts, std::span<const float> radii, int segments = 5) {
    std::vector<Vec2> out;
    std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 prev = pts[(i + n - 1) % n], p = pts[i], next = pts[(i + 1) % n];
        Vec2 e0 = (p - prev).Normalized(), e1 = (next - p).Normalized();
        float r = radii[i];
        if (r <= 0 || Cross(e0, e1) <= 0) {
            out.push_back(p);
            continue;
        }
        Vec2 n0{e0.y, -e0.x}, n1{e1.y, -e1.x};  // outward normals
        Vec2 c = p - (n0 + n1) * (r / (1 + Dot(n0, n1)));
        float a0 = std::atan2(n0.y, n0.x), a1 = std::atan2(n1.y, n1.x);
        if (a1 < a0) a1 += 2 * kPi;
        for (int k = 0; k <= segments; ++k) {
            float a = a0 + (a1 - a0) * float(k) / float(segments);
            out.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
        }
    }
    return out;
}

std::vector<Vec2> RoundCorners(std::span<const Vec2> pts, float radius, int segments = 5) {
    std::vector<float> radii(pts.size(), radius);
    return RoundCorners(pts, radii, segments);
}

// A convex outline with a round hole: strips between the hole and the outline, swept around the hole's
// centre. The outline's own corners are sample directions too, so its edges come out exact.
void FillConvexWithHole(TriangleSink& sink, std::span<const Vec2> outline, Vec2 hole, float holeRadius,
                        Color color, int segments = 24) {
    std::vector<float> angles;
    angles.reserve(static_cast<size_t>(segments) + outline.size());
    for (int k = 0; k < segments; ++k) angles.push_back(2 * kPi * float(k) / float(segments));
    for (Vec2 p : outline) {
        float a = std::atan2(p.y - hole.y, p.x - hole.x);
        angles.push_back(a < 0 ? a + 2 * kPi : a);
    }
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(), [](float a, float b) { return b - a < 1e-5f; }),
                 angles.end());
    auto reach = [&](Vec2 u) {
        float best = 1e9f;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            Vec2 a = outline[i], e = outline[(i + 1) % outline.size()] - a;
            float den = Cross(u, e);
            if (std::fabs(den) < 1e-9f) continue;
            float t = Cross(a - hole, e) / den, s = Cross(a - hole, u) / den;
            if (t > 0 && s >= -1e-4f && s <= 1 + 1e-4f) best = std::min(best, t);
        }
        return best;
    };
    std::vector<Vec2> inner, outer;
    for (float a : angles) {
        Vec2 u{std::cos(a), std::sin(a)};
        inner.push_back(hole + u * holeRadius);
        outer.push_back(hole + u * reach(u));
    }
    for (std::size_t i = 0; i < angles.size(); ++i) {
        std::size_t j = (i + 1) % angles.size();
        sink.Triangle(inner[i], outer[i], outer[j], color);
        sink.Triangle(inner[i], outer[j], inner[j], color);
    }
}

// Quads between two ellipses sharing a centre and a rotation (an elliptical ring).
void FillEllipseRing(TriangleSink& sink, Vec2 center, Vec2 inner, Vec2 outer, float rotationDeg, Color color,
                     int segments = 40) {
    Affine2 xf = Affine2::FromTRS(center, rotationDeg, {1, 1});
    for (int k = 0; k < segments; ++k) {
        // The last quad reuses the first spoke, so the ring closes without a seam.
        float t0 = 2 * kPi * float(k) / float(segments),
              t1 = 2 * kPi * float((k + 1) % segments) / float(segments);
        Vec2 c0{std::cos(t0), std::sin(t0)}, c1{std::cos(t1), std::sin(t1)};
        Vec2 i0 = xf.Apply({c0.x * inner.x, c0.y * inner.y}), i1 = xf.Apply({c1.x * inner.x, c1.y * inner.y});
        Vec2 o0 = xf.Apply({c0.x * outer.x, c0.y * outer.y}), o1 = xf.Apply({c1.x * outer.x, c1.y * outer.y});
        sink.Triangle(i0, o0, o1, color);
        sink.Triangle(i0, o1, i1, color);
    }
}

// An irregular, star-shaped blob around `center` (a continent, a sea), fanned from its centre.
void Blob(TriangleSink& sink, Vec2 center, float radius, float roughness, uint32_t seed, Color color,
          Vec2 stretch = {1, 1}, float rotationDeg = 0, int segments = 30) {
    XorShift32 dice(seed);  // the same outline on every build and every machine
    float amp[4], phase[4];
    for (int k = 0; k < 4; ++k) {
        amp[k] = roughness * dice.Uniform(0.4f, 1.0f) / float(k + 1);
        phase[k] = dice.Uniform(0, 2 * kPi);
    }
    Affine2 xf = Affine2::FromTRS(center, rotationDeg, stretch);
    std::vector<Vec2> outline;
    for (int s = 0; s < segments; ++s) {
        float t = 2 * kPi * float(s) / float(segments);
        float r = 1;
        for (int k = 0; k < 4; ++k) r += amp[k] * std::sin(float(k + 2) * t + phase[k]);
        r = std::max(r, 0.35f) * radius;
        outline.push_back(xf.Apply({std::cos(t) * r, std::sin(t) * r}));
    }
    FanFrom(sink, center, outline, color);
}

// A round mark on the sphere: foreshortened along the radius as it nears the limb.
void SphereDot(TriangleSink& sink, Vec2 c, float r, Color color, int segments = 14) {
    float d = c.Length() / kR;
    float squash = std::max(0.3f, std::sqrt(std::max(0.0f, 1 - d * d)));
    FillEllipse(sink, c, {r * squash, r}, color, segments, std::atan2(c.y, c.x) * kRad2Deg);
}

// A band between two wavy edges across the whole square, cut into vertical slices (clip it afterwards).
void WavyBand(TriangleSink& sink, float y0, float y1, float amplitude, float frequency, float phase,
              Color color, int slices = 20) {
    auto lo = [&](float x) { return y0 + amplitude * std::sin(frequency * x + phase); };
    auto hi = [&](float x) { return y1 + amplitude * std::sin(frequency * x + phase + 1.3f); };
    for (int i = 0; i < slices; ++i) {
        float x0 = -kR + float(i) / float(slices), x1 = -kR + float(i + 1) / float(slices);
        FillQuad(sink, {x0, lo(x0)}, {x1, lo(x1)}, {x1, hi(x1)}, {x0, hi(x0)}, color);
    }
}

// A tapering curved stroke along a spiral arm, from radius r0 at angle a0 to r1 at a0 + sweep.
void SpiralArm(TriangleSink& sink, Vec2 center, float r0, float r1, float a0, float sweep, float width,
               Color color, int steps = 18) {
    auto at = [&](float s) { return center + Dir(a0 + sweep * s) * (r0 + (r1 - r0) * s); };
    std::vector<Vec2> left, right;
    for (int i = 0; i <= steps; ++i) {
        float s = float(i) / float(steps);
        Vec2 p = at(s),
             tangent = (at(std::min(s + 0.01f, 1.0f)) - at(std::max(s - 0.01f, 0.0f))).Normalized();
        Vec2 n{-tangent.y, tangent.x};
        float w = width * 0.5f * std::sin(kPi * std::min(1.0f, 0.15f + s)) * (1 - 0.85f * s);
        left.push_back(p + n * w);
        right.push_back(p - n * w);
    }
    for (int i = 0; i < steps; ++i) FillQuad(sink, right[i], right[i + 1], left[i + 1], left[i], color);
}

// ---------------------------------------------------------------------------------------------------------
// Planet pieces

// The unlit side: the part of the planet outside a larger disc shifted towards the light (upper left),
// fading in over `softness` at its inner edge.
void Crescent(TriangleSink& out, float alpha, float softness) {
    const Vec2 c{-0.15f, 0.17f};
    const float rb = 0.56f, d = c.Length();
    // Where the two circles cross, seen from the lit disc's centre.
    float x = (d * d + kR * kR - rb * rb) / (2 * d), h = std::sqrt(kR * kR - x * x);
    Vec2 axis = c * (1 / d), cross = axis * x + Vec2{-axis.y, axis.x} * h;
    Vec2 away = -c;
    float mid = std::atan2(away.y, away.x);
    Vec2 toCross = cross - c;
    float half = std::acos(std::clamp(Dot(toCross.Normalized(), away.Normalized()), -1.0f, 1.0f));
    const Color clear = Black(0), full = Black(alpha);
    constexpr int kSteps = 24;  // under a quarter pixel off the arc on a phone-sized planet
    OnPlanet(out, [&](TriangleSink& s) {
        struct Spoke {
            Vec2 p0, p1, p2;
            Color c1;
        };
        auto spoke = [&](int i) {
            float a = mid - half + 2 * half * float(i) / float(kSteps);
            Vec2 u{std::cos(a), std::sin(a)};
            float cu = Dot(c, u);
            float reach = std::max(-cu + std::sqrt(cu * cu - (d * d - kR * kR)), rb);
            float r1 = std::min(rb + softness, reach);
            return Spoke{c + u * rb, c + u * r1, c + u * reach, Mix(clear, full, (r1 - rb) / softness)};
        };
        Spoke prev = spoke(0);
        for (int i = 1; i <= kSteps; ++i) {
            Spoke next = spoke(i);
            s.Triangle(prev.p0, clear, prev.p1, prev.c1, next.p1, next.c1);
            s.Triangle(prev.p0, clear, next.p1, next.c1, next.p0, clear);
            s.Triangle(prev.p1, prev.c1, prev.p2, full, next.p2, full);
            s.Triangle(prev.p1, prev.c1, next.p2, full, next.p1, next.c1);
            prev = next;
        }
    });
}

// A disc whose alpha follows `alphaAt(r / radius)`, in rings of linear blend.
template <class Profile>
void RadialProfile(TriangleSink& sink, float radius, Profile&& alphaAt, int segments, int rings) {
    for (int s = 0; s < segments; ++s) {
        Vec2 d0 = Dir(360.0f * float(s) / float(segments)),
             d1 = Dir(360.0f * float((s + 1) % segments) / float(segments));
        for (int k = 0; k < rings; ++k) {
            float t0 = float(k) / float(rings), t1 = float(k + 1) / float(rings);
            Color c0 = White(alphaAt(t0)), c1 = White(alphaAt(t1));
            Vec2 o0 = d0 * (radius * t1), o1 = d1 * (radius * t1);
            if (k == 0) {
                sink.Triangle({0, 0}, c0, o0, c1, o1, c1);
            } else {
                Vec2 i0 = d0 * (radius * t0), i1 = d1 * (radius * t0);
                sink.Triangle(i0, c0, o0, c1, o1, c1);
                sink.Triangle(i0, c0, o1, c1, i1, c0);
            }
        }
    }
}

SpritePtr MakeBody(const char* name) {
    return Build(name, [](TriangleSink& s) { FillCircle(s, {0, 0}, kR, colors::White, kDiscSegments); });
}

SpritePtr MakeShade() {
    return Build("shade", [](TriangleSink& s) { Crescent(s, 0.3f, 0.09f); });
}

SpritePtr MakeGlow() {
    return Build("glow", [](TriangleSink& s) {
        // Zero slope at the rim, so the glow has no visible edge.
        auto alpha = [](float t) { return 0.45f * (1 - SmoothStep(0, 1, t)); };
        // A few hundred pixels across on a phone: 28 sides and 5 bands show no facets under its soft alpha.
        RadialProfile(s, kR, alpha, 28, 5);
    });
}

// Bright dashes joined by a fainter, thinner ring; the dashes show the planet turning.
SpritePtr MakeMarkerRing() {
    return Build("ring", [](TriangleSink& s) {
        constexpr int kDashes = 6;
        constexpr float kStep = 360.0f / kDashes, kDash = 22;
        for (int i = 0; i < kDashes; ++i) {
            float a = kStep * float(i);
            FillArc(s, {0, 0}, 0.445f, 0.5f, a, a + kDash, White(0.95f), 6);
            FillArc(s, {0, 0}, 0.462f, 0.482f, a + kDash, a + kStep, White(0.4f), 10);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// Planet patterns: light marks in translucent white, dark ones in translucent black, so any tint shows
// through.

SpritePtr MakeBands() {
    return Build("bands", [](TriangleSink& out) {
        OnPlanet(out, [](TriangleSink& s) {
            WavyBand(s, -0.44f, -0.33f, 0.012f, 9, 0.3f, White(0.22f));
            WavyBand(s, -0.24f, -0.11f, 0.018f, 7, 2.1f, Black(0.13f));
            WavyBand(s, -0.05f, 0.06f, 0.015f, 8, 4.0f, White(0.3f));
            WavyBand(s, 0.13f, 0.25f, 0.02f, 6, 1.0f, Black(0.1f));
            WavyBand(s, 0.32f, 0.41f, 0.012f, 10, 5.2f, White(0.22f));
        });
    });
}

SpritePtr MakeCraters() {
    return Build("craters", [](TriangleSink& out) {
        struct Crater {
            Vec2 c;
            float r;
        };
        const Crater craters[] = {
            {{-0.17f, 0.19f}, 0.12f}, {{0.2f, 0.06f}, 0.085f},   {{-0.04f, -0.24f}, 0.1f},
            {{0.23f, -0.27f}, 0.06f}, {{0.24f, 0.31f}, 0.05f},   {{-0.34f, -0.06f}, 0.06f},
            {{0.04f, 0.38f}, 0.04f},  {{-0.25f, -0.33f}, 0.04f}, {{0.38f, -0.05f}, 0.035f}};
        OnPlanet(out, [&](TriangleSink& s) {
            for (const Crater& k : craters) {
                FillCircle(s, k.c, k.r, Black(0.17f), 20);
                // The rim catches the light on the side facing away from it.
                FillArc(s, k.c, k.r, k.r * 1.25f, 215, 395, White(0.2f), 10);
            }
        });
    });
}

SpritePtr MakeSpots() {
    return Build("spots", [](TriangleSink& out) {
        struct Spot {
            Vec2 c;
            float r;
        };
        std::vector<Spot> spots;
        XorShift32 dice(7);
        // Scattered without touching, largest first, so the big ones find room.
        for (float target : {0.11f, 0.095f, 0.085f, 0.07f, 0.065f, 0.055f, 0.05f, 0.045f, 0.04f, 0.035f,
                             0.035f, 0.03f, 0.03f, 0.025f, 0.025f, 0.02f}) {
            for (int attempt = 0; attempt < 200; ++attempt) {
                Vec2 c{dice.Uniform(-0.45f, 0.45f), dice.Uniform(-0.45f, 0.45f)};
                if (c.Length() > kR - target * 0.5f) continue;
                bool free = true;
                for (const Spot& o : spots) free = free && (c - o.c).Length() > o.r + target + 0.035f;
                if (!free) continue;
                spots.push_back({c, target});
                break;
            }
        }
        OnPlanet(out, [&](TriangleSink& s) {
            for (std::size_t i = 0; i < spots.size(); ++i)
                SphereDot(s, spots[i].c, spots[i].r, i % 3 == 1 ? White(0.16f) : White(0.3f), 18);
        });
    });
}

// A tilted ring around the planet. Its far half is hidden where it passes behind the body; a tilt of 45
// degrees lets it reach furthest out while staying inside the square.
SpritePtr MakeRings() {
    return Build("rings", [](TriangleSink& out) {
        const Affine2 tilt = Affine2::Rotate(45);
        constexpr Vec2 kIn{0.54f, 0.2f}, kOut{0.63f, 0.27f};
        auto at = [&](float t, float s) {
            Vec2 r = kIn + (kOut - kIn) * s;
            return tilt.Apply({std::cos(t) * r.x, std::sin(t) * r.y});
        };
        struct Band {
            float s0, s1;
            Color color;
        };
        const Band bands[] = {{0.0f, 0.4f, White(0.28f)}, {0.52f, 1.0f, White(0.5f)}};
        constexpr int kSteps = 96;
        ClipPoly poly, cut;
        for (const Band& b : bands) {
            for (int k = 0; k < kSteps; ++k) {
                float t0 = 2 * kPi * float(k) / kSteps, t1 = 2 * kPi * float((k + 1) % kSteps) / kSteps;
                Vec2 q[4] = {at(t0, b.s0), at(t0, b.s1), at(t1, b.s1), at(t1, b.s0)};
                poly.clear();
                for (Vec2 p : q) poly.push_back({p, b.color});
                bool far = k < kSteps / 2;  // local +y: the half behind the planet
                if (!far) {
                    EmitFan(out, poly);
                    continue;
                }
                int inside = 0;
                for (Vec2 p : q) inside += p.Length() < kR ? 1 : 0;
                if (inside == 4) continue;
                if (inside == 0) {
                    EmitFan(out, poly);
                    continue;
                }
                // Crossing the limb: over so short a piece the limb is as good as its tangent.
                Vec2 u = ((q[0] + q[1] + q[2] + q[3]) * 0.25f).Normalized();
                ClipAgainst(poly, {u, kR}, cut);
                EmitFan(out, cut);
            }
        }
    });
}

SpritePtr MakeSwirl() {
    return Build("swirl", [](TriangleSink& out) {
        OnPlanet(out, [](TriangleSink& s) {
            FillCircle(s, {0, 0}, 0.045f, Black(0.16f), 16);
            FillRing(s, {0, 0}, 0.07f, 0.11f, White(0.3f), 24);
            for (int i = 0; i < 3; ++i)
                SpiralArm(s, {0, 0}, 0.13f, 0.5f, 120.0f * float(i), 200, 0.2f, White(0.26f));
            for (int i = 0; i < 3; ++i)
                SpiralArm(s, {0, 0}, 0.2f, 0.46f, 120.0f * float(i) + 65, 140, 0.07f, Black(0.1f), 12);
        });
    });
}

SpritePtr MakeStorm() {
    return Build("storm", [](TriangleSink& out) {
        constexpr Vec2 kEye{0.12f, -0.16f};
        OnPlanet(out, [&](TriangleSink& s) {
            WavyBand(s, 0.06f, 0.17f, 0.015f, 8, 0.7f, White(0.2f));
            WavyBand(s, 0.26f, 0.34f, 0.01f, 11, 2.9f, Black(0.1f));
            WavyBand(s, -0.47f, -0.39f, 0.01f, 9, 1.7f, White(0.16f));
            FillEllipseRing(s, kEye, {0.15f, 0.09f}, {0.2f, 0.125f}, -8, White(0.2f));
            FillEllipse(s, kEye, {0.1f, 0.06f}, White(0.36f), 32, -8);
            // Trailing wisps on either side of the storm.
            FillEllipse(s, {-0.2f, -0.1f}, {0.1f, 0.022f}, White(0.18f), 20, -4);
            FillEllipse(s, {0.39f, -0.24f}, {0.06f, 0.018f}, White(0.18f), 16, -12);
        });
    });
}

SpritePtr MakeContinents() {
    return Build("continents", [](TriangleSink& out) {
        OnPlanet(out, [](TriangleSink& s) {
            Blob(s, {-0.16f, 0.14f}, 0.2f, 0.22f, 11, White(0.26f), {1.1f, 0.9f}, 20);
            Blob(s, {0.24f, -0.16f}, 0.15f, 0.25f, 23, White(0.26f), {0.8f, 1.25f}, -15);
            Blob(s, {0.3f, 0.29f}, 0.075f, 0.2f, 5, White(0.26f));
            Blob(s, {-0.22f, -0.3f}, 0.085f, 0.25f, 31, White(0.26f), {1.4f, 0.8f}, 10);
            Blob(s, {0.04f, -0.42f}, 0.04f, 0.2f, 3, White(0.26f), {1.4f, 0.8f}, 0, 14);
            Blob(s, {-0.42f, 0.05f}, 0.05f, 0.2f, 13, White(0.26f), {0.7f, 1.3f}, 0, 14);
        });
    });
}

SpritePtr MakeStripes() {
    return Build("stripes", [](TriangleSink& out) {
        OnPlanet(out, [](TriangleSink& s) {
            const Affine2 xf = Affine2::Rotate(-32);
            for (int i = -3; i <= 3; ++i) {
                float o = 0.165f * float(i), w = i % 2 == 0 ? 0.05f : 0.022f;
                FillQuad(s, xf.Apply({-0.8f, o - w}), xf.Apply({0.8f, o - w}), xf.Apply({0.8f, o + w}),
                         xf.Apply({-0.8f, o + w}), i % 2 == 0 ? White(0.26f) : White(0.18f));
            }
        });
    });
}

SpritePtr MakeDotted() {
    return Build("dotted", [](TriangleSink& out) {
        OnPlanet(out, [](TriangleSink& s) {
            constexpr float kPitch = 0.13f;
            for (int row = -4; row <= 4; ++row) {
                float y = float(row) * kPitch * 0.866f, shift = (row & 1) ? kPitch * 0.5f : 0;
                for (int col = -4; col <= 4; ++col) {
                    Vec2 c{float(col) * kPitch + shift, y};
                    if (c.Length() > kR + 0.01f) continue;
                    SphereDot(s, c, 0.03f, White(0.3f), 10);
                }
            }
        });
    });
}

// ---------------------------------------------------------------------------------------------------------
// Earth and moon (full colour; the body and shade are not drawn under them, so they bring their own)

void Limb(TriangleSink& s, Color color) { FillArc(s, {0, 0}, 0.455f, kR, 95, 185, color, 16); }

SpritePtr MakeEarth() {
    return Build("earth", [](TriangleSink& out) {
        FillCircle(out, {0, 0}, kR, Rgb(0.16f, 0.5f, 0.9f), kDiscSegments);
        OnPlanet(out, [](TriangleSink& s) {
            const Color land = Rgb(0.33f, 0.78f, 0.4f), hills = Rgb(0.24f, 0.64f, 0.33f);
            Blob(s, {-0.16f, 0.13f}, 0.2f, 0.22f, 11, land, {1.1f, 0.9f}, 20);
            Blob(s, {0.25f, -0.16f}, 0.15f, 0.25f, 23, land, {0.8f, 1.25f}, -15);
            Blob(s, {0.31f, 0.27f}, 0.07f, 0.2f, 5, land);
            Blob(s, {-0.25f, -0.28f}, 0.08f, 0.25f, 31, land, {1.4f, 0.8f}, 10);
            Blob(s, {-0.2f, 0.16f}, 0.07f, 0.3f, 41, hills, {1.2f, 0.8f}, 30, 20);
            Blob(s, {0.23f, -0.2f}, 0.05f, 0.3f, 43, hills, {0.8f, 1.3f}, 0, 16);
            // Polar caps.
            FillEllipse(s, {0.02f, 0.5f}, {0.22f, 0.085f}, Rgb(0.93f, 0.97f, 1.0f), 32);
            FillEllipse(s, {-0.03f, -0.5f}, {0.18f, 0.065f}, Rgb(0.93f, 0.97f, 1.0f), 32);
            // Cloud banks: a long streak with a shorter puff riding on it (opaque, so the overlap is flat).
            const Color cloud = Rgb(0.96f, 0.98f, 1.0f);
            struct Cloud {
                Vec2 from;
                float length;
            };
            const Cloud clouds[] = {{{-0.38f, 0.29f}, 0.24f},
                                    {{0.04f, 0.03f}, 0.28f},
                                    {{-0.32f, -0.13f}, 0.2f},
                                    {{0.0f, -0.34f}, 0.18f}};
            for (const Cloud& c : clouds) {
                StrokeLine(s, c.from, c.from + Vec2{c.length, 0}, 0.045f, cloud, true, 6);
                Vec2 puff = c.from + Vec2{c.length * 0.3f, 0.03f};
                StrokeLine(s, puff, puff + Vec2{c.length * 0.35f, 0}, 0.05f, cloud, true, 6);
            }
            Limb(s, White(0.18f));
        });
        Crescent(out, 0.28f, 0.09f);
    });
}

SpritePtr MakeMoon() {
    return Build("moon", [](TriangleSink& out) {
        FillCircle(out, {0, 0}, kR, Rgb(0.76f, 0.77f, 0.82f), kDiscSegments);
        OnPlanet(out, [](TriangleSink& s) {
            const Color sea = Rgb(0.64f, 0.65f, 0.72f);
            Blob(s, {-0.12f, 0.16f}, 0.17f, 0.2f, 17, sea, {1.2f, 0.85f}, -10);
            Blob(s, {0.2f, -0.12f}, 0.12f, 0.25f, 29, sea, {0.9f, 1.1f}, 20);
            Blob(s, {0.26f, 0.26f}, 0.06f, 0.2f, 37, sea);
            struct Crater {
                Vec2 c;
                float r;
            };
            const Crater craters[] = {{{-0.26f, -0.2f}, 0.085f}, {{0.05f, -0.32f}, 0.06f},
                                      {{0.02f, 0.36f}, 0.05f},   {{-0.36f, 0.1f}, 0.045f},
                                      {{0.37f, 0.04f}, 0.04f},   {{-0.05f, 0.03f}, 0.04f},
                                      {{0.23f, -0.35f}, 0.03f}};
            for (const Crater& k : craters) {
                FillCircle(s, k.c, k.r, Rgb(0.58f, 0.59f, 0.66f), 20);
                FillArc(s, k.c, k.r, k.r * 1.25f, 215, 395, Rgb(0.88f, 0.89f, 0.93f), 10);
            }
            Limb(s, White(0.2f));
        });
        Crescent(out, 0.28f, 0.09f);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Rocket, flash and star

// A fuselage outline (counter-clockwise): straight-ish tail widening to a pointed nose.
std::vector<Vec2> FuselageOutline(float tail, float shoulder, float tip, float tailHalf, float maxHalf) {
    std::vector<Vec2> right;
    constexpr int kLower = 6, kUpper = 10;
    for (int i = 0; i <= kLower; ++i) {
        float t = float(i) / kLower;
        right.push_back(
            {tailHalf + (maxHalf - tailHalf) * std::sin(0.5f * kPi * t), tail + (shoulder - tail) * t});
    }
    for (int i = 1; i < kUpper; ++i) {
        float t = float(i) / kUpper;
        right.push_back({maxHalf * std::cos(0.5f * kPi * t), shoulder + (tip - shoulder) * t});
    }
    std::vector<Vec2> outline = right;
    outline.push_back({0, tip});
    for (auto it = right.rbegin(); it != right.rend(); ++it) outline.push_back({-it->x, it->y});
    return outline;
}

SpritePtr MakeRocket() {
    return Build("rocket", [](TriangleSink& s) {
        const Color red = Rgb(0.95f, 0.3f, 0.36f), redDark = Rgb(0.78f, 0.2f, 0.3f);
        const Color hull = Rgb(0.97f, 0.97f, 1.0f), hullDark = Rgb(0.8f, 0.83f, 0.9f);
        // Fins and nozzle sit behind the hull.
        const Vec2 finL[4] = {{-0.11f, -0.04f}, {-0.25f, -0.27f}, {-0.25f, -0.43f}, {-0.1f, -0.3f}};
        const Vec2 finR[4] = {{0.11f, -0.04f}, {0.1f, -0.3f}, {0.25f, -0.43f}, {0.25f, -0.27f}};
        FillPolygonConvex(s, RoundCorners(finL, 0.025f, 3), red);
        FillPolygonConvex(s, RoundCorners(finR, 0.025f, 3), redDark);
        FillQuad(s, {-0.08f, -0.35f}, {-0.06f, -0.45f}, {0.06f, -0.45f}, {0.08f, -0.35f},
                 Rgb(0.33f, 0.35f, 0.45f));
        FillRect(s, {-0.06f, -0.45f}, {0.06f, -0.43f}, Rgb(0.25f, 0.26f, 0.34f));

        // The hull in four flat tones: body and nose, each with a lit left and a shaded right side.
        auto hullShape = Scratch([](TriangleSink& h) {
            FillPolygonConvex(h, FuselageOutline(-0.37f, -0.02f, 0.47f, 0.105f, 0.15f), colors::White);
        });
        constexpr float kNose = 0.23f, kSplit = 0.045f;
        auto [body, nose] = Split(hullShape, {{0, -1}, -kNose});
        auto [bodyLit, bodyDark] = Split(body, {{-1, 0}, -kSplit});
        auto [noseLit, noseDark] = Split(nose, {{-1, 0}, -kSplit});
        AppendRecolored(s, bodyLit, hull);
        AppendRecolored(s, bodyDark, hullDark);
        AppendRecolored(s, noseLit, red);
        AppendRecolored(s, noseDark, redDark);
        // Centre fin, edge on.
        FillRoundedRect(s, {-0.025f, -0.46f}, {0.025f, -0.2f}, 0.022f, redDark, 3);
        // Porthole.
        FillCircle(s, {0, 0.07f}, 0.1f, Rgb(0.5f, 0.55f, 0.68f), 24);
        FillCircle(s, {0, 0.07f}, 0.075f, Rgb(0.27f, 0.66f, 0.95f), 24);
        FillEllipse(s, {-0.026f, 0.098f}, {0.03f, 0.018f}, White(0.85f), 12, 40);
    });
}

SpritePtr MakeFlash() {
    return Build("flash", [](TriangleSink& s) {
        auto alpha = [](float t) { return 0.4f * (1 - SmoothStep(0, 1, t)); };
        RadialProfile(s, kR, alpha, 32, 4);
        // An eight-ray burst, long and short rays alternating, opaque at the heart and fading to its tips.
        constexpr int kRays = 8;
        std::vector<DrawVertex> ring;
        for (int i = 0; i < 2 * kRays; ++i) {
            bool tip = i % 2 == 0;
            float r = tip ? (i % 4 == 0 ? 0.5f : 0.36f) : 0.09f;
            Vec2 p = Dir(22.5f * float(i) + 90) * r;
            ring.push_back({p.x, p.y, tip ? White(0.0f) : White(0.9f)});
        }
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const DrawVertex& a = ring[i];
            const DrawVertex& b = ring[(i + 1) % ring.size()];
            s.Triangle({0, 0}, colors::White, {a.x, a.y}, a.color, {b.x, b.y}, b.color);
        }
        FillCircle(s, {0, 0}, 0.07f, colors::White, 16);
    });
}

SpritePtr MakeStar() {
    return Build("star", [](TriangleSink& s) {
        auto alpha = [](float t) { return 0.3f * (1 - SmoothStep(0, 1, t)); };
        RadialProfile(s, 0.3f, alpha, 10, 2);  // a few pixels of faint halo
        std::vector<DrawVertex> ring;
        for (int i = 0; i < 8; ++i) {
            bool tip = i % 2 == 0;
            Vec2 p = Dir(45.0f * float(i)) * (tip ? 0.5f : 0.09f);
            ring.push_back({p.x, p.y, tip ? White(0.25f) : colors::White});
        }
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const DrawVertex& a = ring[i];
            const DrawVertex& b = ring[(i + 1) % ring.size()];
            s.Triangle({0, 0}, colors::White, {a.x, a.y}, a.color, {b.x, b.y}, b.color);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// UI icons and the gift badge

constexpr Color kInk = colors::White;

void Speaker(TriangleSink& s) {
    const Vec2 box[4] = {{-0.37f, -0.11f}, {-0.19f, -0.11f}, {-0.19f, 0.11f}, {-0.37f, 0.11f}};
    const float boxRound[4] = {0.04f, 0, 0, 0.04f};
    FillPolygonConvex(s, RoundCorners(box, boxRound, 3), kInk);
    const Vec2 cone[4] = {{-0.19f, -0.11f}, {0.0f, -0.3f}, {0.0f, 0.3f}, {-0.19f, 0.11f}};
    const float coneRound[4] = {0, 0.04f, 0.04f, 0};
    FillPolygonConvex(s, RoundCorners(cone, coneRound, 3), kInk);
}

void Wave(TriangleSink& s, float radius, float halfAngle) {
    std::vector<Vec2> arc;
    for (int i = 0; i <= 10; ++i)
        arc.push_back(Vec2{0.04f, 0} + Dir(-halfAngle + 2 * halfAngle * float(i) / 10) * radius);
    StrokePolyline(s, arc, 0.065f, kInk, false, true, 5);
}

SpritePtr MakeSoundOn() {
    return Build("icon.soundOn", [](TriangleSink& s) {
        Speaker(s);
        Wave(s, 0.15f, 40);
        Wave(s, 0.29f, 46);
    });
}

// The speaker and waves with a slash across them, a clear margin either side of it.
SpritePtr MakeSoundOff() {
    return Build("icon.soundOff", [](TriangleSink& out) {
        const Vec2 a{-0.36f, 0.36f}, b{0.36f, -0.36f};
        constexpr float kSlash = 0.07f, kGap = 0.045f;
        auto icon = Scratch([](TriangleSink& s) {
            Speaker(s);
            Wave(s, 0.15f, 40);
            Wave(s, 0.29f, 46);
        });
        Vec2 n = Vec2{-(b - a).y, (b - a).x}.Normalized();
        float keep = kSlash * 0.5f + kGap, at = Dot(n, a);
        ClipTriangles(icon, HalfPlane{n, at + keep}, out);
        ClipTriangles(icon, HalfPlane{-n, -(at - keep)}, out);
        StrokeLine(out, a, b, kSlash, kInk, true, 6);
    });
}

SpritePtr MakePause() {
    return Build("icon.pause", [](TriangleSink& s) {
        FillRoundedRect(s, {-0.25f, -0.32f}, {-0.08f, 0.32f}, 0.05f, kInk, 4);
        FillRoundedRect(s, {0.08f, -0.32f}, {0.25f, 0.32f}, 0.05f, kInk, 4);
    });
}

SpritePtr MakePlay() {
    return Build("icon.play", [](TriangleSink& s) {
        const Vec2 tri[3] = {{-0.2f, -0.35f}, {0.36f, 0}, {-0.2f, 0.35f}};
        FillPolygonConvex(s, RoundCorners(tri, 0.06f, 6), kInk);
    });
}

SpritePtr MakeShare() {
    return Build("icon.share", [](TriangleSink& s) {
        const Vec2 hub{-0.2f, 0}, top{0.2f, 0.25f}, bottom{0.2f, -0.25f};
        constexpr float kNode = 0.105f, kLine = 0.065f;
        // Links end where their corners meet the node's rim.
        float inset = std::sqrt(kNode * kNode - 0.25f * kLine * kLine);
        for (Vec2 end : {top, bottom}) {
            Vec2 d = (end - hub).Normalized();
            StrokeLine(s, hub + d * inset, end - d * inset, kLine, kInk);
        }
        for (Vec2 p : {hub, top, bottom}) FillCircle(s, p, kNode, kInk, 28);
    });
}

// A five-point star with softened tips, `outer` from its centre to a tip.
void FiveStar(TriangleSink& s, Vec2 center, float outer, float inner, float rounding, Color color) {
    std::vector<Vec2> pts;
    std::vector<float> radii;
    for (int i = 0; i < 10; ++i) {
        bool tip = i % 2 == 0;
        pts.push_back(center + Dir(90 + 36.0f * float(i)) * (tip ? outer : inner));
        radii.push_back(tip ? rounding : 0);
    }
    FanFrom(s, center, RoundCorners(pts, radii, 4), color);
}

SpritePtr MakeRate() {
    return Build("icon.rate", [](TriangleSink& s) { FiveStar(s, {0, -0.035f}, 0.45f, 0.21f, 0.045f, kInk); });
}

SpritePtr MakeLeaderboard() {
    return Build("icon.leaderboard", [](TriangleSink& s) {
        constexpr float kBase = -0.37f;
        FillRoundedRect(s, {-0.37f, kBase}, {-0.135f, 0.0f}, 0.04f, kInk, 4);
        FillRoundedRect(s, {-0.115f, kBase}, {0.115f, 0.17f}, 0.04f, kInk, 4);
        FillRoundedRect(s, {0.135f, kBase}, {0.37f, -0.1f}, 0.04f, kInk, 4);
        FiveStar(s, {0, 0.33f}, 0.11f, 0.05f, 0.012f, kInk);
    });
}

SpritePtr MakeHome() {
    return Build("icon.home", [](TriangleSink& s) {
        constexpr float kEaves = 0.02f;
        const Vec2 roof[3] = {{-0.44f, kEaves}, {0.44f, kEaves}, {0, 0.42f}};
        FillPolygonConvex(s, RoundCorners(roof, 0.04f, 4), kInk);
        // Walls around a doorway.
        constexpr float kBottom = -0.38f, kDoorTop = -0.13f, kDoor = 0.075f;
        FillRect(s, {-0.29f, kBottom}, {-kDoor, kEaves}, kInk);
        FillRect(s, {kDoor, kBottom}, {0.29f, kEaves}, kInk);
        FillRect(s, {-kDoor, kDoorTop}, {kDoor, kEaves}, kInk);
    });
}

SpritePtr MakeRestart() {
    return Build("icon.restart", [](TriangleSink& s) {
        // Clockwise from the tail (upper right) round to the head at the top, which points on into the gap.
        // Arc, head and tail cap share their end vertices, so no hairline shows where they meet.
        constexpr float kIn = 0.21f, kOut = 0.32f, kHead = 90, kTail = 30 + 360;
        constexpr int kSegments = 40;
        auto spoke = [](float deg, float r) { return Dir(deg) * r; };
        for (int k = 0; k < kSegments; ++k) {
            float a0 = kHead + (kTail - kHead) * float(k) / kSegments;
            float a1 = k + 1 == kSegments ? kTail : kHead + (kTail - kHead) * float(k + 1) / kSegments;
            FillQuad(s, spoke(a0, kIn), spoke(a0, kOut), spoke(a1, kOut), spoke(a1, kIn), kInk);
        }
        Vec2 u = Dir(kHead), ahead{u.y, -u.x};
        float mid = 0.5f * (kIn + kOut);
        Vec2 apex = u * mid + ahead * 0.16f;
        const Vec2 head[4] = {spoke(kHead, kIn - 0.09f), spoke(kHead, kIn), spoke(kHead, kOut),
                              spoke(kHead, kOut + 0.09f)};
        for (int i = 0; i < 3; ++i)
            FillPolygonConvex(s, std::array<Vec2, 3>{apex, head[i], head[i + 1]}, kInk);
        // Round tail: a half disc whose straight side is the arc's last spoke.
        Vec2 c = spoke(kTail, mid), from = spoke(kTail, kOut), to = spoke(kTail, kIn);
        std::vector<Vec2> cap{from};
        for (int k = 1; k < 8; ++k) cap.push_back(c + Rotate(from - c, 180.0f * float(k) / 8));
        cap.push_back(to);
        FillPolygonConvex(s, cap, kInk);
    });
}

// A plain rocket silhouette, nose up, about 1 tall and 0.6 wide, with a porthole cut out.
void RocketGlyph(TriangleSink& s, Color color) {
    const Vec2 finL[4] = {{-0.14f, -0.02f}, {-0.3f, -0.24f}, {-0.3f, -0.4f}, {-0.12f, -0.27f}};
    const Vec2 finR[4] = {{0.14f, -0.02f}, {0.12f, -0.27f}, {0.3f, -0.4f}, {0.3f, -0.24f}};
    FillPolygonConvex(s, RoundCorners(finL, 0.035f, 3), color);
    FillPolygonConvex(s, RoundCorners(finR, 0.035f, 3), color);
    FillConvexWithHole(s, FuselageOutline(-0.3f, 0.0f, 0.5f, 0.125f, 0.175f), {0, 0.1f}, 0.075f, color, 24);
    // Tucked into the hull: a seam between two shapes of one colour would show as a hairline.
    FillQuad(s, {-0.09f, -0.27f}, {-0.065f, -0.38f}, {0.065f, -0.38f}, {0.09f, -0.27f}, color);
}

// "+" and a small rocket beside it, about 0.8 wide, centred on the origin.
void PlusRocket(TriangleSink& s, Color color) {
    constexpr Vec2 kPlus{-0.2f, 0};
    constexpr float kArm = 0.16f, kBar = 0.05f;
    FillRoundedRect(s, kPlus + Vec2{-kArm, -kBar}, kPlus + Vec2{kArm, kBar}, 0.035f, color, 3);
    // The arms above and below the bar; only their outer ends are rounded.
    const Vec2 up[4] = {kPlus + Vec2{-kBar, kBar}, kPlus + Vec2{kBar, kBar}, kPlus + Vec2{kBar, kArm},
                        kPlus + Vec2{-kBar, kArm}};
    const Vec2 down[4] = {kPlus + Vec2{-kBar, -kArm}, kPlus + Vec2{kBar, -kArm}, kPlus + Vec2{kBar, -kBar},
                          kPlus + Vec2{-kBar, -kBar}};
    const float upRound[4] = {0, 0, 0.035f, 0.035f}, downRound[4] = {0.035f, 0.035f, 0, 0};
    FillPolygonConvex(s, RoundCorners(up, upRound, 3), color);
    FillPolygonConvex(s, RoundCorners(down, downRound, 3), color);
    auto glyph = Scratch([&](TriangleSink& g) { RocketGlyph(g, color); });
    AppendTransformed(s, glyph, Affine2::FromTRS({0.2f, 0}, -20, {0.72f, 0.72f}));
}

SpritePtr MakePlusRocketIcon() {
    return Build("icon.plusRocket", [](TriangleSink& s) { PlusRocket(s, kInk); });
}

SpritePtr MakeGiftMarker() {
    return Build("gift", [](TriangleSink& s) {
        FillCircle(s, {0, -0.025f}, 0.475f, Black(0.22f), 40);  // drop shadow
        FillCircle(s, {0, 0}, 0.46f, colors::White, 48);
        const Color gold = Rgb(1.0f, 0.72f, 0.16f), goldLight = Rgb(1.0f, 0.8f, 0.28f);
        auto face = Scratch([&](TriangleSink& f) { FillCircle(f, {0, 0}, 0.4f, colors::White, 48); });
        auto [upper, lower] = Split(face, {{0, 1}, 0.0f});
        AppendRecolored(s, upper, goldLight);
        AppendRecolored(s, lower, gold);
        auto glyph = Scratch([](TriangleSink& g) { PlusRocket(g, colors::White); });
        AppendTransformed(s, glyph, Affine2::FromTRS({0.01f, 0}, 0, {0.78f, 0.78f}));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Landing animations

struct HitStrength {
    const char* trigger;
    float duration;
    float squash;      // how far the planet spreads sideways at first
    float pop;         // uniform swell
    float flashAlpha;  // peak
    float flashGrow;   // flash size at the end, relative to its own size
};

constexpr HitStrength kHits[] = {
    {"Hit1", 0.25f, 0.07f, 0.04f, 0.55f, 1.0f},
    {"Hit2", 0.32f, 0.11f, 0.06f, 0.75f, 1.25f},
    {"Hit3", 0.40f, 0.16f, 0.09f, 0.95f, 1.55f},
};

// What the clips of one planet share: the scales they found and the ones they last wrote. A value that
// differs from the last one written was set by someone else (the planet sets its own scale every frame,
// larger once it is active) and becomes the new base; a clip restarting over another keeps the old base.
struct HitState {
    Vec3 base, written;
    Vec2 flashBase, flashWritten;
    bool writing = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Public entry points

const PlanetArt& Planets() {
    static const PlanetArt art = [] {
        PlanetArt a;
        a.patterns = {MakeBands(), MakeCraters(),    MakeSpots(),   MakeRings(), MakeSwirl(),
                      MakeStorm(), MakeContinents(), MakeStripes(), MakeDotted()};
        a.earth = MakeEarth();
        a.moon = MakeMoon();
        a.body = MakeBody("body");
        a.shade = MakeShade();
        a.glow = MakeGlow();
        a.ring = MakeMarkerRing();
        a.giftMarker = MakeGiftMarker();
        return a;
    }();
    return art;
}

SpritePtr RocketSprite() {
    static const SpritePtr sprite = MakeRocket();
    return sprite;
}
SpritePtr FlashSprite() {
    static const SpritePtr sprite = MakeFlash();
    return sprite;
}
SpritePtr StarSprite() {
    static const SpritePtr sprite = MakeStar();
    return sprite;
}
SpritePtr Disc() {
    static const SpritePtr sprite = MakeBody("disc");
    return sprite;
}
SpritePtr SoundOnIcon() {
    static const SpritePtr sprite = MakeSoundOn();
    return sprite;
}
SpritePtr SoundOffIcon() {
    static const SpritePtr sprite = MakeSoundOff();
    return sprite;
}
SpritePtr PauseIcon() {
    static const SpritePtr sprite = MakePause();
    return sprite;
}
SpritePtr PlayIcon() {
    static const SpritePtr sprite = MakePlay();
    return sprite;
}
SpritePtr ShareIcon() {
    static const SpritePtr sprite = MakeShare();
    return sprite;
}
SpritePtr RateIcon() {
    static const SpritePtr sprite = MakeRate();
    return sprite;
}
SpritePtr LeaderboardIcon() {
    static const SpritePtr sprite = MakeLeaderboard();
    return sprite;
}
SpritePtr HomeIcon() {
    static const SpritePtr sprite = MakeHome();
    return sprite;
}
SpritePtr RestartIcon() {
    static const SpritePtr sprite = MakeRestart();
    return sprite;
}
SpritePtr PlusRocketIcon() {
    static const SpritePtr sprite = MakePlusRocketIcon();
    return sprite;
}

void AddHitAnimations(Animator& animator, SceneObject& gfxHolder, SpriteRenderer& flash) {
    auto state = std::make_shared<HitState>();
    Ref<SceneObject> holder = gfxHolder.GetRef();
    Ref<SpriteRenderer> flashRef = RefTo(flash);
    for (const HitStrength& hit : kHits) {
        animator.AddClip({hit.trigger, hit.duration, [state, holder, flashRef, hit](float t) {
                              HitState& st = *state;
                              if (holder) {
                                  Vec3 now = holder->localScale;
                                  if (!st.writing || !(now == st.written)) st.base = now;
                              }
                              if (flashRef) {
                                  Vec2 now = flashRef->size;
                                  if (!st.writing || !(now == st.flashWritten)) st.flashBase = now;
                              }
                              if (t >= 1) {
                                  st.writing = false;
                                  if (holder) holder->localScale = st.base;
                                  if (flashRef) {
                                      flashRef->size = st.flashBase;
                                      flashRef->color.a = 0;
                                      flashRef->drawEnabled = false;
                                  }
                                  return;
                              }
                              st.writing = true;
                              // A damped wobble: wide and short first, then tall, then settling.
                              float fade = (1 - t) * (1 - t);
                              float wobble = hit.squash * std::sin(3 * kPi * t) * fade;
                              float swell = hit.pop * std::sin(kPi * t) * (1 - t);
                              Vec3 k{1 + wobble + swell, 1 - 0.9f * wobble + swell, 1 + swell};
                              st.written = {st.base.x * k.x, st.base.y * k.y, st.base.z * k.z};
                              if (holder) holder->localScale = st.written;
                              if (flashRef) {
                                  // Flares within the first sixth, then fades out; grows all the way.
                                  constexpr float kRise = 0.16f;
                                  float a = t < kRise ? t / kRise : (1 - (t - kRise) / (1 - kRise));
                                  a = t < kRise ? a : a * a;
                                  float grow = 0.55f + (hit.flashGrow - 0.55f) * (1 - (1 - t) * (1 - t));
                                  st.flashWritten = st.flashBase * grow;
                                  flashRef->size = st.flashWritten;
                                  flashRef->color.a = hit.flashAlpha * a;
                                  flashRef->drawEnabled = true;
                              }
                          }});
    }
}

IconColors AppIconColors() {
    const BgRangeColor sky = *GameColors::getCurrentBgColor(0);
    return {sky.topColor, sky.botColor, GameColors::PlanetColor10};
}

}  // namespace qvr::art
