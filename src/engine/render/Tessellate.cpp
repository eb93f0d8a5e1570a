#include "engine/render/Tessellate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace qvr {

namespace {

constexpr float kMinLength = 1e-6f;

Vec2 Polar(float radians, float radius) { return {std::cos(radians) * radius, std::sin(radians) * radius}; }
Vec2 LeftNormal(Vec2 d) { return {-d.y, d.x}; }
Vec2 RotateRad(Vec2 v, float r) {
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Triangles (center, from, ..., to) sweeping counter-clockwise by `sweep` radians in `steps` slices.
// The first and last rim points are exactly center + from and center + to so neighbours share them.
void Fan(TriangleSink& sink, Vec2 center, Vec2 from, Vec2 to, float sweep, int steps, Color color) {
    Vec2 prev = center + from;
    for (int k = 1; k <= steps; ++k) {
        Vec2 next = k == steps ? center + to : center + RotateRad(from, sweep * float(k) / float(steps));
        sink.Triangle(center, prev, next, color);
        prev = next;
    }
}

int ArcSteps(float sweepRad, int perHalfTurn) {
    int steps = int(std::ceil(sweepRad / kPi * float(std::max(perHalfTurn, 1)) - 1e-4f));
    return std::max(steps, 1);
}

// Convex polygon as a fan from its first point; drops slivers left by collinear points.
void ConvexFan(TriangleSink& sink, const Vec2* p, int n, Color color) {
    for (int i = 1; i + 1 < n; ++i) {
        if (std::fabs(Cross(p[i] - p[0], p[i + 1] - p[0])) > 1e-12f)
            sink.Triangle(p[0], p[i], p[i + 1], color);
    }
}

float SignedArea2(std::span<const Vec2> pts) {
    float sum = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) sum += Cross(pts[i], pts[(i + 1) % pts.size()]);
    return sum;
}

}  // namespace

void FillCircle(TriangleSink& sink, Vec2 center, float radius, Color color, int segments) {
    FillEllipse(sink, center, {radius, radius}, color, segments, 0);
}

void FillEllipse(TriangleSink& sink, Vec2 center, Vec2 radii, Color color, int segments, float rotationDeg) {
    float rx = std::fabs(radii.x), ry = std::fabs(radii.y);
    if (rx <= 0 || ry <= 0) return;
    segments = std::max(segments, 3);
    float rot = rotationDeg * kDeg2Rad, cr = std::cos(rot), sr = std::sin(rot);
    auto at = [&](int k) {
        float t = 2 * kPi * float(k % segments) / float(segments);
        float x = std::cos(t) * rx, y = std::sin(t) * ry;
        return center + Vec2{x * cr - y * sr, x * sr + y * cr};
    };
    Vec2 prev = at(0);
    for (int k = 1; k <= segments; ++k) {
        Vec2 next = at(k);
        sink.Triangle(center, prev, next, color);
        prev = next;
    }
}

void FillRing(TriangleSink& sink, Vec2 center, float innerRadius, float outerRadius, Color color,
              int segments) {
    segments = std::max(segments, 3);
    FillArc(sink, center, innerRadius, outerRadius, 0, 360, color, segments);
}

void FillArc(TriangleSink& sink, Vec2 center, float innerRadius, float outerRadius, float startDeg,
             float endDeg, Color color, int segments) {
    if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
    innerRadius = std::max(innerRadius, 0.0f);
    if (outerRadius <= 0) return;
    if (endDeg < startDeg) std::swap(startDeg, endDeg);
    float sweep = std::min(endDeg - startDeg, 360.0f) * kDeg2Rad;
    if (sweep <= 0) return;
    segments = std::max(segments, 1);
    bool full = sweep >= 2 * kPi - 1e-6f;
    float start = startDeg * kDeg2Rad;
    // A full ring reuses its first spoke so the seam shares vertices.
    auto dir = [&](int k) {
        float t = full && k == segments ? start : start + sweep * float(k) / float(segments);
        return Vec2{std::cos(t), std::sin(t)};
    };
    Vec2 d0 = dir(0);
    for (int k = 1; k <= segments; ++k) {
        Vec2 d1 = dir(k);
        Vec2 o0 = center + d0 * outerRadius, o1 = center + d1 * outerRadius;
        if (innerRadius <= 0) {
            sink.Triangle(center, o0, o1, color);
        } else {
            Vec2 i0 = center + d0 * innerRadius, i1 = center + d1 * innerRadius;
            sink.Triangle(i0, o0, o1, color);
            sink.Triangle(i0, o1, i1, color);
        }
        d0 = d1;
    }
}

void FillPolygonConvex(TriangleSink& sink, std::span<const Vec2> points, Color color) {
    int n = int(points.size());
    if (n < 3) return;
    bool ccw = SignedArea2(points) >= 0;
    for (int i = 1; i + 1 < n; ++i) {
        if (ccw) {
            sink.Triangle(points[0], points[i], points[i + 1], color);
        } else {
            sink.Triangle(points[0], points[n - i], points[n - i - 1], color);
        }
    }
}

void FillQuad(TriangleSink& sink, Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color) {
    const Vec2 pts[4] = {a, b, c, d};
    FillPolygonConvex(sink, pts, color);
}

void FillRect(TriangleSink& sink, Vec2 min, Vec2 max, Color color) {
    if (min.x > max.x) std::swap(min.x, max.x);
    if (min.y > max.y) std::swap(min.y, max.y);
    if (min.x == max.x || min.y == max.y) return;
    sink.Triangle(min, {max.x, min.y}, max, color);
    sink.Triangle(min, max, {min.x, max.y}, color);
}

void FillRoundedRect(TriangleSink& sink, Vec2 min, Vec2 max, float radius, Color color, int cornerSegments) {
    if (min.x > max.x) std::swap(min.x, max.x);
    if (min.y > max.y) std::swap(min.y, max.y);
    float r = std::min({radius, (max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f});
    if (r <= 0) {
        FillRect(sink, min, max, color);
        return;
    }
    cornerSegments = std::max(cornerSegments, 1);
    const Vec2 corners[4] = {
        {max.x - r, min.y + r}, {max.x - r, max.y - r}, {min.x + r, max.y - r}, {min.x + r, min.y + r}};
    Vec2 center = (min + max) * 0.5f;
    // Fan from the centre over the outline, corner by corner (bottom-right first, counter-clockwise).
    // Where the radius takes a whole side, corner ends coincide and give no triangle.
    Vec2 first = corners[0] + Vec2{0, -r}, prev = first;
    auto emit = [&](Vec2 p) {
        if ((p - prev).Length() <= kMinLength) return;
        sink.Triangle(center, prev, p, color);
        prev = p;
    };
    for (int c = 0; c < 4; ++c) {
        float base = -0.5f * kPi + 0.5f * kPi * float(c);
        for (int k = c == 0 ? 1 : 0; k <= cornerSegments; ++k) {
            emit(corners[c] + Polar(base + 0.5f * kPi * float(k) / float(cornerSegments), r));
        }
    }
    emit(first);
}

void StrokeLine(TriangleSink& sink, Vec2 a, Vec2 b, float thickness, Color color, bool roundCaps,
                int capSegments) {
    float h = thickness * 0.5f;
    if (h <= 0) return;
    Vec2 ab = b - a;
    float len = ab.Length();
    if (len <= kMinLength) {
        if (roundCaps) FillCircle(sink, a, h, color, 2 * std::max(capSegments, 2));
        return;
    }
    Vec2 d = ab * (1.0f / len), n = LeftNormal(d) * h;
    if (!roundCaps) {
        FillQuad(sink, a - n, b - n, b + n, a + n, color);
        return;
    }
    // The body passes through both end points so that it shares every vertex with the cap fans.
    const Vec2 body[6] = {a, a - n, b - n, b, b + n, a + n};
    ConvexFan(sink, body, 6, color);
    Fan(sink, b, -n, n, kPi, std::max(capSegments, 1), color);
    Fan(sink, a, n, -n, kPi, std::max(capSegments, 1), color);
}

namespace {

// Where a segment body meets its neighbour: left and right side points across the stroke. A cut
// `throughCenter` also passes through the joint point so that wedge or cap fans share its vertices.
struct Cut {
    Vec2 left, right;
    bool throughCenter = false;
};

struct Joint {
    Cut in, out;  // end of the incoming segment, start of the outgoing one
    bool hasWedge = false;
    Vec2 wedgeFrom, wedgeTo;  // offsets from the joint point, wedge sweeps counter-clockwise
    float wedgeSweep = 0;
};

Joint MakeJoint(Vec2 prev, Vec2 p, Vec2 next, float h) {
    Vec2 e0 = p - prev, e1 = next - p;
    float len0 = e0.Length(), len1 = e1.Length();
    Vec2 d0 = e0 * (1.0f / len0), d1 = e1 * (1.0f / len1);
    Vec2 n0 = LeftNormal(d0), n1 = LeftNormal(d1);
    float cr = Cross(d0, d1), dt = Dot(d0, d1);
    Joint j;
    if (std::fabs(cr) < 1e-6f && dt > 0) {
        Vec2 n = (n0 + n1).Normalized() * h;
        j.in = j.out = {p + n, p - n, false};
        return j;
    }
    float theta = std::atan2(std::fabs(cr), dt);
    j.hasWedge = true;
    j.wedgeSweep = theta;
    bool left = cr >= 0;  // turning left: the outside of the bend is on the right
    if (left) {
        j.wedgeFrom = -n0 * h;
        j.wedgeTo = -n1 * h;
    } else {
        j.wedgeFrom = n1 * h;
        j.wedgeTo = n0 * h;
    }
    // Mitre the inside of the bend when the cut-back fits within half of each segment, so that the
    // neighbouring bodies tile without covering each other; otherwise let them overlap.
    float cutBack = dt > -1 + 1e-6f ? h * std::fabs(cr) / (1 + dt) : INFINITY;
    if (cutBack <= 0.5f * std::min(len0, len1)) {
        if (left) {
            Vec2 m = p + n0 * h - d0 * cutBack;
            j.in = {m, p - n0 * h, true};
            j.out = {m, p - n1 * h, true};
        } else {
            Vec2 m = p - n0 * h - d0 * cutBack;
            j.in = {p + n0 * h, m, true};
            j.out = {p + n1 * h, m, true};
        }
    } else {
        j.in = {p + n0 * h, p - n0 * h, true};
        j.out = {p + n1 * h, p - n1 * h, true};
    }
    return j;
}

Cut EndCut(Vec2 p, Vec2 along, float h, bool round) {
    Vec2 n = LeftNormal(along.Normalized()) * h;
    return {p + n, p - n, round};
}

// Segment body between two cuts: convex, counter-clockwise from the start cut's right side.
void Body(TriangleSink& sink, Vec2 a, const Cut& s, Vec2 b, const Cut& e, Color color) {
    Vec2 poly[6];
    int n = 0;
    if (s.throughCenter) poly[n++] = a;  // fan from a collinear point would leave a sliver
    poly[n++] = s.right;
    poly[n++] = e.right;
    if (e.throughCenter) poly[n++] = b;
    poly[n++] = e.left;
    poly[n++] = s.left;
    ConvexFan(sink, poly, n, color);
}

}  // namespace

void StrokePolyline(TriangleSink& sink, std::span<const Vec2> points, float thickness, Color color,
                    bool closed, bool roundCaps, int roundSegments) {
    float h = thickness * 0.5f;
    std::size_t count = points.size();
    if (h <= 0 || count == 0) return;
    roundSegments = std::max(roundSegments, 1);
    auto next = [&](std::size_t i) {
        std::size_t j = i + 1;
        while (j < count && (points[j] - points[i]).Length() <= kMinLength) ++j;
        return j;
    };
    // Distinct points, without copying them: count them and find the last two.
    std::size_t distinct = 0, last = 0, beforeLast = 0;
    for (std::size_t i = 0; i < count; i = next(i)) {
        ++distinct;
        beforeLast = last;
        last = i;
    }
    if (closed && distinct > 1 && (points[last] - points[0]).Length() <= kMinLength) {
        last = beforeLast;  // the closing point repeats the first
        --distinct;
    }
    if (distinct == 1) {
        FillCircle(sink, points[0], h, color, 2 * roundSegments);
        return;
    }
    if (distinct == 2) closed = false;

    auto emitWedge = [&](Vec2 p, const Joint& j) {
        if (j.hasWedge) {
            Fan(sink, p, j.wedgeFrom, j.wedgeTo, j.wedgeSweep, ArcSteps(j.wedgeSweep, roundSegments), color);
        }
    };

    std::size_t i0 = 0, i1 = next(0);
    Cut start;
    Joint closing;
    if (closed) {
        closing = MakeJoint(points[last], points[0], points[i1], h);
        start = closing.out;
    } else {
        start = EndCut(points[0], points[i1] - points[0], h, roundCaps);
        if (roundCaps)
            Fan(sink, points[0], start.left - points[0], start.right - points[0], kPi, roundSegments, color);
    }
    for (;;) {
        Vec2 a = points[i0], b = points[i1];
        bool lastSegment = closed ? i0 == last : i1 == last;
        if (lastSegment && closed) {
            Body(sink, a, start, points[0], closing.in, color);
            emitWedge(points[0], closing);
            break;
        }
        if (lastSegment) {
            Cut end = EndCut(b, b - a, h, roundCaps);
            Body(sink, a, start, b, end, color);
            if (roundCaps) Fan(sink, b, end.right - b, end.left - b, kPi, roundSegments, color);
            break;
        }
        std::size_t i2 = (closed && i1 == last) ? 0 : next(i1);
        Joint j = MakeJoint(a, b, points[i2], h);
        Body(sink, a, start, b, j.in, color);
        emitWedge(b, j);
        start = j.out;
        i0 = i1;
        i1 = i2;
    }
}

void FillRadialGradient(TriangleSink& sink, Vec2 center, float radius, Color centerColor, Color edgeColor,
                        int segments, int rings, float falloff) {
    if (radius <= 0) return;
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    auto ringColor = [&](int k) {
        if (k == 0) return centerColor;
        if (k == rings) return edgeColor;
        float t = float(k) / float(rings);
        return Lerp(centerColor, edgeColor, 1.0f - std::pow(1.0f - t, falloff));
    };
    auto dir = [&](int s) {
        float t = 2 * kPi * float(s % segments) / float(segments);
        return Vec2{std::cos(t), std::sin(t)};
    };
    for (int s = 0; s < segments; ++s) {
        Vec2 d0 = dir(s), d1 = dir(s + 1);
        Color cOut = ringColor(1);
        float rOut = radius / float(rings);
        sink.Triangle(center, centerColor, center + d0 * rOut, cOut, center + d1 * rOut, cOut);
        for (int k = 1; k < rings; ++k) {
            float rIn = radius * float(k) / float(rings);
            rOut = radius * float(k + 1) / float(rings);
            Color cIn = ringColor(k);
            cOut = ringColor(k + 1);
            Vec2 i0 = center + d0 * rIn, i1 = center + d1 * rIn, o0 = center + d0 * rOut,
                 o1 = center + d1 * rOut;
            sink.Triangle(i0, cIn, o0, cOut, o1, cOut);
            sink.Triangle(i0, cIn, o1, cOut, i1, cIn);
        }
    }
}

Affine2 Affine2::Rotate(float degrees) {
    float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}

Affine2 Affine2::FromTRS(Vec2 translation, float rotationDeg, Vec2 scale) {
    float r = rotationDeg * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {c * scale.x, s * scale.x, -s * scale.y, c * scale.y, translation.x, translation.y};
}

namespace {

// Yields the moved and tinted copies of a vertex array, so vector::insert can size the output once and
// construct each vertex in place (a push_back per vertex checks the capacity every time; resize would
// first fill every vertex with a default).
template <bool kTinted>
class TransformedVertices {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DrawVertex;
    using difference_type = std::ptrdiff_t;
    using pointer = const DrawVertex*;
    using reference = DrawVertex;

    TransformedVertices(const DrawVertex* at, const Affine2& xf, Color tint)
        : at_(at), xf_(&xf), tint_(tint) {}
    DrawVertex operator*() const {
        Vec2 p = xf_->Apply({at_->x, at_->y});
        // Multiplying by a white tint changes no colour, so that case skips it.
        return {p.x, p.y, kTinted ? at_->color * tint_ : at_->color};
    }
    TransformedVertices& operator++() {
        ++at_;
        return *this;
    }
    TransformedVertices operator++(int) {
        TransformedVertices old = *this;
        ++at_;
        return old;
    }
    bool operator==(const TransformedVertices& o) const { return at_ == o.at_; }
    bool operator!=(const TransformedVertices& o) const { return at_ != o.at_; }

private:
    const DrawVertex* at_;
    const Affine2* xf_;
    Color tint_;
};

template <bool kTinted>
void AppendAll(std::vector<DrawVertex>& out, std::span<const DrawVertex> local, const Affine2& xf,
               Color tint) {
    const DrawVertex* begin = local.data();
    out.insert(out.end(), TransformedVertices<kTinted>(begin, xf, tint),
               TransformedVertices<kTinted>(begin + local.size(), xf, tint));
}

}  // namespace

void AppendTransformed(TriangleSink& sink, std::span<const DrawVertex> local, const Affine2& xf, Color tint) {
    if (tint == colors::White)
        AppendAll<false>(sink.Vertices(), local, xf, tint);
    else
        AppendAll<true>(sink.Vertices(), local, xf, tint);
}

}  // namespace qvr
