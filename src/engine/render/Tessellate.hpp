// Triangle tessellation: every shape the game draws ends up as coloured triangles in one vertex array.
//
// Sections: DrawVertex and TriangleSink; filled shapes; strokes; gradients; Affine2 and transformed copies.
//
// Conventions: angles in degrees, 0 along +x, increasing towards +y (counter-clockwise when +y is up).
// Every function emits counter-clockwise triangles (in a +y-up frame) that do not overlap each other, so a
// translucent colour blends evenly (StrokePolyline says where it cannot). Sizes are in whatever unit the
// caller works in.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/Math.hpp"

namespace qvr {

// u, v: where the vertex samples the draw list's atlas (0..1); 0, 0 is white, so a plain coloured
// triangle needs no texture of its own.
struct DrawVertex {
    float x, y;
    Color color;
    float u = 0, v = 0;
};

// Appends triangles to a vector the caller owns. Reserve that vector once; clear() it each frame and the
// same drawing never allocates again.
class TriangleSink {
public:
    explicit TriangleSink(std::vector<DrawVertex>& out) : out_(&out) {}

    void Triangle(Vec2 a, Vec2 b, Vec2 c, Color color) { Triangle(a, color, b, color, c, color); }
    void Triangle(Vec2 a, Color ca, Vec2 b, Color cb, Vec2 c, Color cc) {
        out_->push_back({a.x, a.y, ca});
        out_->push_back({b.x, b.y, cb});
        out_->push_back({c.x, c.y, cc});
    }

    std::size_t VertexCount() const { return out_->size(); }
    std::vector<DrawVertex>& Vertices() { return *out_; }
    const std::vector<DrawVertex>& Vertices() const { return *out_; }

private:
    std::vector<DrawVertex>* out_;
};

// --- Filled shapes. `segments` is for the full turn unless said otherwise; values below 3 become 3.

void FillCircle(TriangleSink& sink, Vec2 center, float radius, Color color, int segments = 32);
void FillEllipse(TriangleSink& sink, Vec2 center, Vec2 radii, Color color, int segments = 32,
                 float rotationDeg = 0);
void FillRing(TriangleSink& sink, Vec2 center, float innerRadius, float outerRadius, Color color,
              int segments = 32);
// A ring segment from startDeg to endDeg (either direction); innerRadius 0 gives a pie slice.
// `segments` spans the arc itself (at least 1).
void FillArc(TriangleSink& sink, Vec2 center, float innerRadius, float outerRadius, float startDeg,
             float endDeg, Color color, int segments = 16);
// Points in order (either winding); fewer than 3 draw nothing.
void FillPolygonConvex(TriangleSink& sink, std::span<const Vec2> points, Color color);
// Corners in order around the quad (either winding); must be convex.
void FillQuad(TriangleSink& sink, Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color);
void FillRect(TriangleSink& sink, Vec2 min, Vec2 max, Color color);
// The radius is clamped to half the shorter side; `cornerSegments` per quarter turn (at least 1).
void FillRoundedRect(TriangleSink& sink, Vec2 min, Vec2 max, float radius, Color color,
                     int cornerSegments = 6);

// --- Strokes. `capSegments`/`roundSegments` are per half turn (at least 1).

// A quad of the given thickness from a to b; round caps add a half disc at each end. A zero-length
// line draws nothing, or a dot with round caps.
void StrokeLine(TriangleSink& sink, Vec2 a, Vec2 b, float thickness, Color color, bool roundCaps = false,
                int capSegments = 8);
// A polyline with round joins (mitred on the inside so no triangle covers another) and optional round
// caps. Consecutive duplicate points are ignored; a single point draws a dot. Pieces do overlap where a
// corner is too sharp for its short segments, or the line bends tighter than half its thickness.
void StrokePolyline(TriangleSink& sink, std::span<const Vec2> points, float thickness, Color color,
                    bool closed = false, bool roundCaps = true, int roundSegments = 8);

// --- Gradients.

// A disc whose colour runs from centerColor to edgeColor, for glows. With rings > 1 the colour follows
// 1 - (1 - r/radius)^falloff, so falloff 2 gives a soft glow that fades fast near the centre; with one
// ring the blend is linear.
void FillRadialGradient(TriangleSink& sink, Vec2 center, float radius, Color centerColor, Color edgeColor,
                        int segments = 32, int rings = 1, float falloff = 1.0f);

// --- 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.

struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine2 Identity() { return {}; }
    static constexpr Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Rotate(float degrees);
    static constexpr Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr Affine2 Scale(float s) { return Scale(s, s); }
    // Scale first, then rotate, then translate: how a sprite is placed.
    static Affine2 FromTRS(Vec2 translation, float rotationDeg, Vec2 scale);

    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

// (outer * inner).Apply(p) == outer.Apply(inner.Apply(p)): the right-hand transform applies first.
constexpr Affine2 operator*(const Affine2& o, const Affine2& i) {
    return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,          o.a * i.c + o.c * i.d,
            o.b * i.c + o.d * i.d, o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
}

// Appends a prebuilt triangle list (a sprite's mesh) moved by `xf`, each vertex colour multiplied by
// `tint`. A transform that mirrors flips the winding of the copied triangles.
void AppendTransformed(TriangleSink& sink, std::span<const DrawVertex> local, const Affine2& xf,
                       Color tint = colors::White);

}  // namespace qvr
