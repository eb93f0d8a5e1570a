#include "engine/physics/detail/Geometry2D.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace qvr::geom {
namespace {

// Direction components below this count as zero, so that slab divisions cannot overflow.
constexpr float kTinyComponent = 1e-20f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool Valid(const Circle& c) { return Finite(c.center) && Finite(c.radius) && c.radius >= 0; }
bool Valid(const Box& b) {
    return Finite(b.center) && Finite(b.halfSize) && b.halfSize.x >= 0 && b.halfSize.y >= 0 &&
           Finite(b.rotationDeg);
}

// A box's placement: its local axes in world space, computed once per query.
struct Frame {
    Vec2 center, axisX, axisY;
    explicit Frame(const Box& b) : center(b.center) {
        float r = b.rotationDeg * kDeg2Rad, c = std::cos(r), s = std::sin(r);
        axisX = {c, s};
        axisY = {-s, c};
    }
    Vec2 ToLocalDir(Vec2 v) const { return {Dot(v, axisX), Dot(v, axisY)}; }
    Vec2 ToLocalPoint(Vec2 p) const { return ToLocalDir(p - center); }
    Vec2 ToWorldDir(Vec2 v) const { return axisX * v.x + axisY * v.y; }
    Vec2 ToWorldPoint(Vec2 p) const { return center + ToWorldDir(p); }
    // Half-width of the box's shadow on the unit axis n.
    float Extent(Vec2 halfSize, Vec2 n) const {
        return halfSize.x * std::fabs(Dot(axisX, n)) + halfSize.y * std::fabs(Dot(axisY, n));
    }
};

Vec2 ClampToBox(Vec2 local, Vec2 halfSize) {
    return {std::clamp(local.x, -halfSize.x, halfSize.x), std::clamp(local.y, -halfSize.y, halfSize.y)};
}

struct RayHit {
    float t;
    Vec2 normal;  // surface normal where the ray enters
};

// First t in [0, tMax] at which p + d * t comes within `radius` of `center`; 0 if p starts within it.
std::optional<float> RayCircle(Vec2 p, Vec2 d, float tMax, Vec2 center, float radius) {
    Vec2 m = p - center;
    float c = Dot(m, m) - radius * radius;
    if (c <= 0) return 0.0f;
    float b = Dot(m, d);
    if (b >= 0) return std::nullopt;  // not closing in (this also covers d == 0)
    // b^2 - |d|^2 c written via the cross product, which keeps near-grazing passes accurate.
    float cross = Cross(m, d);
    float disc = Dot(d, d) * radius * radius - cross * cross;
    if (disc < 0) return std::nullopt;
    // The smaller root in the form that neither cancels nor divides by |d|^2.
    float t = c / (std::sqrt(disc) - b);
    if (!(t <= tMax)) return std::nullopt;  // also rejects a NaN from overflowing input
    return t;
}

// Slab test of p + d * t against the axis-aligned rectangle of half-size `ext` at the origin.
std::optional<RayHit> RayRect(Vec2 p, Vec2 d, float tMax, Vec2 ext) {
    const float pos[2] = {p.x, p.y}, dir[2] = {d.x, d.y}, half[2] = {ext.x, ext.y};
    float enter = -std::numeric_limits<float>::max(), leave = std::numeric_limits<float>::max();
    Vec2 normal;
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(dir[i]) < kTinyComponent) {
            if (std::fabs(pos[i]) > half[i]) return std::nullopt;
            continue;
        }
        float t0 = (-half[i] - pos[i]) / dir[i], t1 = (half[i] - pos[i]) / dir[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            float side = dir[i] > 0 ? -1.0f : 1.0f;
            normal = i == 0 ? Vec2{side, 0} : Vec2{0, side};
        }
        leave = std::min(leave, t1);
    }
    if (enter > leave || leave < 0 || !(enter <= tMax)) return std::nullopt;
    return RayHit{std::max(enter, 0.0f), normal};
}

// First contact of a point moving from p along d with the box of `halfSize` at the origin grown by `radius`.
// That rounded rectangle is the union of two crossed rectangles and four corner circles, so its first hit
// is the earliest hit among those six. p is expected to start outside.
std::optional<RayHit> RayRoundedRect(Vec2 p, Vec2 d, float tMax, Vec2 halfSize, float radius) {
    std::optional<RayHit> best = RayRect(p, d, tMax, {halfSize.x + radius, halfSize.y});
    if (auto hit = RayRect(p, d, tMax, {halfSize.x, halfSize.y + radius}); hit && (!best || hit->t < best->t))
        best = hit;
    if (radius <= 0) return best;
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            Vec2 corner{sx * halfSize.x, sy * halfSize.y};
            auto t = RayCircle(p, d, best ? best->t : tMax, corner, radius);
            if (!t || (best && *t >= best->t)) continue;
            Vec2 normal = (p + d * *t - corner).Normalized();
            if (normal == Vec2{}) normal = Vec2{sx, sy}.Normalized();
            best = RayHit{*t, normal};
        }
    }
    return best;
}

std::optional<float> FiniteFraction(std::optional<RayHit> hit) {
    if (!hit || !Finite(hit->t)) return std::nullopt;
    return std::clamp(hit->t, 0.0f, 1.0f);
}

// Validates the shared cast inputs and turns `direction` into a unit vector. Scaling by the larger
// component first keeps tiny and huge directions from underflowing or overflowing on the way.
bool PrepareCast(Vec2 origin, float radius, Vec2 direction, float maxDistance, Vec2& unitDir) {
    if (!Finite(origin) || !Finite(radius) || radius < 0 || !Finite(direction)) return false;
    if (std::isnan(maxDistance) || maxDistance < 0) return false;
    float scale = std::max(std::fabs(direction.x), std::fabs(direction.y));
    if (!(scale > 0)) return false;
    unitDir = (direction * (1.0f / scale)).Normalized();
    return Finite(unitDir) && unitDir != Vec2{};
}

std::optional<CastHit> FiniteHit(const CastHit& hit) {
    if (!Finite(hit.distance) || !Finite(hit.point) || !Finite(hit.normal)) return std::nullopt;
    return hit;
}

}  // namespace

// ---- overlap tests ----

bool Overlaps(const Circle& a, const Circle& b) {
    if (!Valid(a) || !Valid(b)) return false;
    Vec2 d = b.center - a.center;
    float r = a.radius + b.radius;
    return Dot(d, d) <= r * r;
}

bool Overlaps(const Box& box, const Circle& circle) {
    if (!Valid(box) || !Valid(circle)) return false;
    Vec2 local = Frame(box).ToLocalPoint(circle.center);
    Vec2 away = local - ClampToBox(local, box.halfSize);
    return Dot(away, away) <= circle.radius * circle.radius;
}

bool Overlaps(const Box& a, const Box& b) {
    if (!Valid(a) || !Valid(b)) return false;
    Frame fa(a), fb(b);
    Vec2 d = b.center - a.center;
    for (Vec2 n : {fa.axisX, fa.axisY, fb.axisX, fb.axisY}) {
        if (std::fabs(Dot(d, n)) > fa.Extent(a.halfSize, n) + fb.Extent(b.halfSize, n)) return false;
    }
    return true;
}

// ---- swept tests ----

std::optional<float> SweepCircle(const Circle& moving, Vec2 delta, const Circle& target) {
    if (!Valid(moving) || !Finite(delta) || !Valid(target)) return std::nullopt;
    auto t = RayCircle(moving.center, delta, 1.0f, target.center, moving.radius + target.radius);
    if (!t || !Finite(*t)) return std::nullopt;
    return t;
}

std::optional<float> SweepBox(const Box& moving, Vec2 delta, const Circle& target) {
    if (!Valid(moving) || !Finite(delta) || !Valid(target)) return std::nullopt;
    if (Overlaps(moving, target)) return 0.0f;
    // In the moving box's frame the target's centre comes towards it by -delta.
    Frame f(moving);
    return FiniteFraction(RayRoundedRect(f.ToLocalPoint(target.center), f.ToLocalDir(-delta), 1.0f,
                                         moving.halfSize, target.radius));
}

std::optional<float> SweepCircle(const Circle& moving, Vec2 delta, const Box& target) {
    if (!Valid(moving) || !Finite(delta) || !Valid(target)) return std::nullopt;
    if (Overlaps(target, moving)) return 0.0f;
    Frame f(target);
    return FiniteFraction(RayRoundedRect(f.ToLocalPoint(moving.center), f.ToLocalDir(delta), 1.0f,
                                         target.halfSize, moving.radius));
}

std::optional<float> SweepBox(const Box& moving, Vec2 delta, const Box& target) {
    if (!Valid(moving) || !Finite(delta) || !Valid(target)) return std::nullopt;
    if (Overlaps(moving, target)) return 0.0f;
    Frame fa(moving), fb(target);
    Vec2 d = target.center - moving.center;
    // On each axis the gap between the shadows closes at the speed of delta along it; the boxes touch once
    // every axis' overlap window is open at the same time.
    float enter = 0, leave = 1;
    for (Vec2 n : {fa.axisX, fa.axisY, fb.axisX, fb.axisY}) {
        float s = Dot(d, n), reach = fa.Extent(moving.halfSize, n) + fb.Extent(target.halfSize, n);
        float v = Dot(delta, n);
        if (std::fabs(v) < kTinyComponent) {
            if (std::fabs(s) > reach) return std::nullopt;
            continue;
        }
        float t0 = (s - reach) / v, t1 = (s + reach) / v;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (!(enter <= leave)) return std::nullopt;
    }
    if (!Finite(enter)) return std::nullopt;
    return enter;
}

// ---- circle casts ----

bool CastStartsInside(Vec2 origin, float radius, const Circle& target) {
    return Overlaps(Circle{origin, radius}, target);
}

bool CastStartsInside(Vec2 origin, float radius, const Box& target) {
    return Overlaps(target, Circle{origin, radius});
}

std::optional<CastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                  const Circle& target) {
    Vec2 dir;
    if (!PrepareCast(origin, radius, direction, maxDistance, dir) || !Valid(target)) return std::nullopt;
    if (CastStartsInside(origin, radius, target)) return std::nullopt;
    auto t = RayCircle(origin, dir, maxDistance, target.center, radius + target.radius);
    if (!t) return std::nullopt;
    Vec2 normal = (origin + dir * *t - target.center).Normalized();
    if (normal == Vec2{}) normal = -dir;  // two points meeting head-on
    return FiniteHit({*t, target.center + normal * target.radius, normal});
}

std::optional<CastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                  const Box& target) {
    Vec2 dir;
    if (!PrepareCast(origin, radius, direction, maxDistance, dir) || !Valid(target)) return std::nullopt;
    if (CastStartsInside(origin, radius, target)) return std::nullopt;
    Frame f(target);
    Vec2 p = f.ToLocalPoint(origin), d = f.ToLocalDir(dir);
    auto hit = RayRoundedRect(p, d, maxDistance, target.halfSize, radius);
    if (!hit) return std::nullopt;
    // The caster's centre is `radius` off the surface along the normal; step back to the surface.
    Vec2 surface = ClampToBox(p + d * hit->t - hit->normal * radius, target.halfSize);
    return FiniteHit({hit->t, f.ToWorldPoint(surface), f.ToWorldDir(hit->normal)});
}

}  // namespace qvr::geom
