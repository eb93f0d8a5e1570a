// Shape math for the 2D physics: circles and rotated boxes, their overlap tests, swept tests (first contact
// of a shape translated over a step) and circle casts.
//
// Sections: shapes; overlap tests; swept tests; circle casts.
//
// Everything is float, allocation-free and total: a NaN or infinite value, or a negative size, in any input
// gives false / std::nullopt, never a NaN or infinite result. Touching counts as overlapping everywhere, so a
// swept test, the overlap test and "starts inside" always agree about a shape that ends a step just touching.
#pragma once

#include <optional>

#include "engine/core/Math.hpp"

namespace qvr::geom {

// ---- shapes ----

struct Circle {
    Vec2 center;
    float radius = 0;
};

// A rectangle of 2 * halfSize, turned rotationDeg counter-clockwise about its centre.
struct Box {
    Vec2 center;
    Vec2 halfSize;
    float rotationDeg = 0;
};

// ---- overlap tests ----

bool Overlaps(const Circle& a, const Circle& b);
bool Overlaps(const Box& box, const Circle& circle);
inline bool Overlaps(const Circle& circle, const Box& box) { return Overlaps(box, circle); }
// Separating axes: the two boxes' face normals are the only candidates in 2D.
bool Overlaps(const Box& a, const Box& b);

// ---- swept tests ----
//
// `moving` is translated by `delta` over the step without turning; `target` stays put. The result is the
// first fraction t in [0, 1] of the move at which the two touch: 0 if they overlap at the start, nullopt if
// they stay apart for the whole step. A zero delta is allowed (it is an overlap test that answers 0 or
// nullopt). All four are exact for a translation, so a body cannot tunnel through a target however far it
// moves in one step; several targets on one path come out in path order when sorted by t.

std::optional<float> SweepCircle(const Circle& moving, Vec2 delta, const Circle& target);
// The target circle's centre against the box grown by the circle's radius (a rounded rectangle), in box
// space.
std::optional<float> SweepBox(const Box& moving, Vec2 delta, const Circle& target);
// Continuous separating axes on the four face normals. For two convex polygons under a pure translation
// the Minkowski sum's edges have exactly these normals, so the result is the exact first contact, not a
// conservative bound.
std::optional<float> SweepBox(const Box& moving, Vec2 delta, const Box& target);
// Same rounded-rectangle test as SweepBox(Box, Circle), seen from the box.
std::optional<float> SweepCircle(const Circle& moving, Vec2 delta, const Box& target);

// ---- circle casts ----
//
// A circle of `radius` starting at `origin` travels along `direction` for at most `maxDistance` (which may
// be +infinity). `direction` should be unit; it is normalised here anyway, and a zero direction gives
// nullopt. A target the start circle already overlaps (touching included) is skipped: the cast returns
// nullopt for it, as casts ignore colliders they start in. Picking solid colliders is the caller's job.

struct CastHit {
    float distance = 0;  // how far the circle's centre travelled before touching
    Vec2 point;          // contact point on the target's surface
    Vec2 normal;         // unit surface normal of the target at `point`, facing the caster
};

bool CastStartsInside(Vec2 origin, float radius, const Circle& target);
bool CastStartsInside(Vec2 origin, float radius, const Box& target);

std::optional<CastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                  const Circle& target);
std::optional<CastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                  const Box& target);

}  // namespace qvr::geom
