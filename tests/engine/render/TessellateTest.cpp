/*
 * Checks the shape, stroke and gradient tessellators by measuring the triangles they emit instead
 * of comparing stored meshes. Draw runs a lambda against a sink over a fresh vertex list, which is
 * then judged by winding, by summed area and by how many triangles contain sample points. Expected
 * areas are mostly those of inscribed polygons, not true circles, so the tolerances can be tight.
 * The stroke tests compare coverage with a separately computed distance to the line. The last
 * tests turn to buffer reuse, affine transforms and appending a tinted mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Tessellate.hpp"

namespace qvr {
namespace {

using Verts = std::vector<DrawVertex>;
using DrawFn = std::function<void(TriangleSink&)>;

// The sink writes into v, so v has to be declared first and is returned only once draw has
// finished.
Verts Draw(const DrawFn& draw) {
    Verts v;
    TriangleSink sink(v);
    draw(sink);
    return v;
}

// Half the cross product of two edges: positive when a, b, c run counter-clockwise with y up.
// (0,0), (1,0), (0,1) gives +0.5, and swapping the last two gives -0.5.
float SignedArea(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Signed areas are added, so a clockwise triangle would cancel a good one and an overlap counts
// twice. The sum means covered area only together with ExpectWellFormed and the coverage tests.
double TotalArea(const Verts& v) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) sum += SignedArea(v[i], v[i + 1], v[i + 2]);
    return sum;
}

// Whole triangles, finite, counter-clockwise and not degenerate.
void ExpectWellFormed(const Verts& v, const std::string& what) {
    // Checked first because the loop below reads three vertices at a time. A failed ASSERT leaves
    // only this helper; the calling test carries on with its next check.
    ASSERT_EQ(v.size() % 3, 0u) << what;
    for (std::size_t i = 0; i < v.size(); i += 3) {
        for (std::size_t k = i; k < i + 3; ++k) {
            ASSERT_TRUE(std::isfinite(v[k].x) && std::isfinite(v[k].y)) << what << " vertex " << k;
        }
        ASSERT_GT(SignedArea(v[i], v[i + 1], v[i + 2]), 0.0f) << what << " triangle " << i / 3;
    }
}

// How many triangles contain p (strictly; sample points avoid edges by jitter).
int CoverageAt(const Verts& v, Vec2 p) {
    // Either winding counts: p is inside when it lies on the same side of the three edges. A point
    // exactly on an edge gives a zero and is not counted, so neighbours sharing that edge would
    // both miss it.
    int n = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        auto side = [&](const DrawVertex& a, const DrawVertex& b) {
            return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        };
        float s0 = side(v[i], v[i + 1]), s1 = side(v[i + 1], v[i + 2]), s2 = side(v[i + 2], v[i]);
        if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) ++n;
    }
    return n;
}

// Jittered grid over [min, max]; calls f(point).
void ForSamples(Vec2 min, Vec2 max, int perAxis, const std::function<void(Vec2)>& f) {
    for (int j = 0; j < perAxis; ++j) {
        for (int i = 0; i < perAxis; ++i) {
            // The offsets depend only on i and j, so runs repeat exactly. They stay within 0.5 ±
            // 0.37, that is 0.13 to 0.87 of a cell, so each sample keeps to its own cell while
            // avoiding the regular lines on which shape edges tend to lie.
            float jx = 0.5f + 0.37f * std::sin(float(i * 31 + j * 17)),
                  jy = 0.5f + 0.37f * std::cos(float(i * 13 + j * 29));
            f({min.x + (max.x - min.x) * (float(i) + jx) / float(perAxis),
               min.y + (max.y - min.y) * (float(j) + jy) / float(perAxis)});
        }
    }
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = Dot(ab, ab);
    // Clamping t keeps the nearest point between a and b, which gives the area around a segment
    // its round ends. When a equals b the division is skipped and the result is the distance to a.
    float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).Length();
}

// Needs at least one point. Starting from the distance to pts[0] makes a single-point list work,
// and repeated points are harmless because DistanceToSegment accepts zero length.
float DistanceToPolyline(Vec2 p, const std::vector<Vec2>& pts, bool closed) {
    float best = (p - pts[0]).Length();
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        best = std::min(best, DistanceToSegment(p, pts[i], pts[i + 1]));
    if (closed) best = std::min(best, DistanceToSegment(p, pts.back(), pts[0]));
    return best;
}

// n triangles around the centre, each 0.5 * r² * sin(2π/n). With n = 4 and r = 1 that is 2, the
// area of a square whose diagonal is 2.
double RegularPolygonArea(int n, float r) { return 0.5 * n * r * r * std::sin(2 * M_PI / n); }

const Color kWhite = colors::White;

TEST(Tessellate, ShapesCoverTheirArea) {
    struct Case {
        const char* name;
        DrawFn draw;
        double area;
        double tolerance;
        int triangles;  // -1: not checked
    };
    const Vec2 sq[] = {{0, 0}, {0, 2}, {3, 2}, {3, 0}};  // clockwise on purpose
    std::vector<Vec2> hexagon;
    // Counter-clockwise corners at radius 2 around (5, 5). Six corners make four triangles when no
    // centre vertex is added, which is the count the hexagon case expects.
    for (int i = 0; i < 6; ++i) hexagon.push_back(Rotate({2, 0}, 60.0f * float(i)) + Vec2{5, 5});
    const std::vector<Vec2> corner = {{0, 0}, {10, 0}, {10, 10}};
    const std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Four slices of 22.5 degrees at radius 1, half the thickness of 2: about 0.765 against 0.785
    // for a true quarter disc. The open corner is two 10 x 2 strips less the 1 x 1 square they
    // share, 39, plus this fan. The closed square is 12² - 8² less what its four outer corners
    // lose by being round instead of square.
    const double quarterFan = 0.5 * 4 * std::sin(M_PI / 8);  // 90 degree join, 8 slices per half turn
    const Case cases[] = {
        {"circle",
         [](TriangleSink& s) {
             FillCircle(s, {1, 2}, 2, kWhite, 64);
         },
         RegularPolygonArea(64, 2), 1e-4, 64},
        {"ring",
         [](TriangleSink& s) {
             // Each of the 40 segments is a quad of two triangles, hence 80, and the area is the
             // outer polygon less the inner one.
             FillRing(s, {0, 0}, 1, 3, kWhite, 40);
         },
         RegularPolygonArea(40, 3) - RegularPolygonArea(40, 1), 1e-4, 80},
        {"ring with radii swapped",
         [](TriangleSink& s) {
             FillRing(s, {0, 0}, 3, 1, kWhite, 40);
         },
         RegularPolygonArea(40, 3) - RegularPolygonArea(40, 1), 1e-4, 80},
        {"pie slice",
         [](TriangleSink& s) {
             // 90 degrees in 16 slices is π/32 per slice, and the 4 is the radius squared. With an
             // inner radius of 0 a slice is one triangle, not two.
             FillArc(s, {0, 0}, 0, 2, 0, 90, kWhite, 16);
         },
         0.5 * 16 * 4 * std::sin(M_PI / 32), 1e-4, 16},
        {"ring segment",
         [](TriangleSink& s) {
             // The 90 degree sweep in 9 slices gives 10 degrees, or π/18, per slice; 4 - 1 is the
             // difference of the squared radii.
             FillArc(s, {0, 0}, 1, 2, 30, 120, kWhite, 9);
         },
         0.5 * 9 * (4 - 1) * std::sin(M_PI / 18), 1e-4, 18},
        {"ring segment clockwise",
         [](TriangleSink& s) {
             // Sweeping backwards must give the same positive area, so the winding cannot simply
             // follow the direction of the angles.
             FillArc(s, {0, 0}, 1, 2, 120, 30, kWhite, 9);
         },
         0.5 * 9 * (4 - 1) * std::sin(M_PI / 18), 1e-4, 18},
        {"rect",
         [](TriangleSink& s) {
             FillRect(s, {1, 1}, {3, 4}, kWhite);
         },
         6, 1e-5, 2},
        {"rect corners swapped",
         [](TriangleSink& s) {
             FillRect(s, {3, 4}, {1, 1}, kWhite);
         },
         6, 1e-5, 2},
        {"clockwise quad", [&](TriangleSink& s) { FillQuad(s, sq[0], sq[1], sq[2], sq[3], kWhite); }, 6, 1e-5,
         2},
        {"hexagon", [&](TriangleSink& s) { FillPolygonConvex(s, hexagon, kWhite); }, RegularPolygonArea(6, 2),
         1e-4, 4},
        {"rounded rect",
         [](TriangleSink& s) {
             // The four 0.5 x 0.5 corner squares, 0.25 each, give way to four quarter fans of 32
             // slices, which together make a 128-gon of radius 0.5: 8 - 1 + about 0.785.
             FillRoundedRect(s, {0, 0}, {4, 2}, 0.5f, kWhite, 32);
         },
         8 - 4 * 0.25 + RegularPolygonArea(128, 0.5f), 1e-4, 4 * 32 + 4},
        {"rounded rect radius clamped to a stadium",
         [](TriangleSink& s) {
             // A radius of 9 is cut to 1, half the shorter side. The corner squares then take 4
             // off the area of 8 and a 64-gon of radius 1 adds about 3.137.
             FillRoundedRect(s, {0, 0}, {4, 2}, 9, kWhite, 16);
         },
         8 - 4 + RegularPolygonArea(64, 1), 1e-4, 4 * 16 + 2},
        {"ellipse rotated",
         [](TriangleSink& s) {
             // Stretching a unit 48-gon by 3 and 1 multiplies its area by 3; the 30 degree
             // rotation leaves it unchanged.
             FillEllipse(s, {0, 0}, {3, 1}, kWhite, 48, 30);
         },
         RegularPolygonArea(48, 1) * 3, 1e-4, 48},
        {"gradient disc",
         [](TriangleSink& s) {
             // Five rings: the innermost has one triangle per segment and the other four have two,
             // so 1 + 4 * 2 = 9 per segment. Rings subdivide the disc without changing its
             // outline, so the area is that of a plain 24-gon.
             FillRadialGradient(s, {0, 0}, 2, kWhite, colors::Clear, 24, 5, 2);
         },
         RegularPolygonArea(24, 2), 1e-4, 24 * 9},
        {"line",
         [](TriangleSink& s) {
             StrokeLine(s, {0, 0}, {3, 4}, 0.5f, kWhite);
         },
         2.5, 1e-5, 2},
        {"line with round caps",
         [](TriangleSink& s) {
             // The 3-4-5 line is 5 long and 0.5 wide, giving 2.5. Two caps of 16 slices add up to
             // one 32-gon of radius 0.25.
             StrokeLine(s, {0, 0}, {3, 4}, 0.5f, kWhite, true, 16);
         },
         2.5 + RegularPolygonArea(32, 0.25f), 1e-4, -1},
        {"polyline corner", [&](TriangleSink& s) { StrokePolyline(s, corner, 2, kWhite, false, false); },
         39 + quarterFan, 1e-3, -1},
        {"closed square", [&](TriangleSink& s) { StrokePolyline(s, square, 2, kWhite, true); },
         144 - 64 - 4 * (1 - quarterFan), 1e-3, -1},
    };
    for (const Case& c : cases) {
        Verts v = Draw(c.draw);
        ExpectWellFormed(v, c.name);
        // The tolerance is relative for areas above 1 and absolute below, so small shapes are not
        // held to a limit finer than float vertices can meet.
        EXPECT_NEAR(TotalArea(v), c.area, c.tolerance * std::max(1.0, c.area)) << c.name;
        if (c.triangles >= 0) {
            EXPECT_EQ(int(v.size() / 3), c.triangles) << c.name;
        }
    }
}

TEST(Tessellate, CircleAreaApproachesPiRSquared) {
    // Starts huge so that the first count passes; afterwards each finer polygon must beat the one
    // before. Once the loop ends it holds the error for 256 segments, about 1e-4 of the area, well
    // under the 1e-3 limit.
    double previousError = 1e9;
    for (int segments : {6, 16, 64, 256}) {
        double error = std::fabs(TotalArea(Draw([&](TriangleSink& s) {
                                     FillCircle(s, {0, 0}, 3, kWhite, segments);
                                 })) -
                                 M_PI * 9);
        EXPECT_LT(error, previousError) << segments;
        previousError = error;
    }
    EXPECT_LT(previousError / (M_PI * 9), 1e-3);
}

// Translucent shapes must blend evenly: every point inside is covered exactly once.
TEST(Tessellate, ShapesCoverEachPointOnce) {
    struct Case {
        const char* name;
        DrawFn draw;
        // The sampled box has to contain the whole shape, or the covered fraction below would fall
        // short of the triangles' area. The capped line reaches 0.5 beyond its ends, so its box is
        // wider than its points.
        Vec2 min, max;
    };
    const Case cases[] = {
        {"ring",
         [](TriangleSink& s) {
             FillRing(s, {0, 0}, 1, 2, kWhite, 24);
         },
         {-2, -2},
         {2, 2}},
        {"ring segment",
         [](TriangleSink& s) {
             FillArc(s, {0, 0}, 1, 2, -40, 200, kWhite, 24);
         },
         {-2, -2},
         {2, 2}},
        {"rounded rect",
         [](TriangleSink& s) {
             FillRoundedRect(s, {0, 0}, {4, 2}, 0.7f, kWhite, 5);
         },
         {0, 0},
         {4, 2}},
        {"capped line",
         [](TriangleSink& s) {
             StrokeLine(s, {0, 0}, {3, 1}, 1, kWhite, true);
         },
         {-1, -1},
         {4, 2}},
        {"gradient",
         [](TriangleSink& s) {
             FillRadialGradient(s, {0, 0}, 2, kWhite, kWhite, 20, 4, 2);
         },
         {-2, -2},
         {2, 2}},
    };
    for (const Case& c : cases) {
        Verts v = Draw(c.draw);
        int covered = 0;
        ForSamples(c.min, c.max, 60, [&](Vec2 p) {
            int n = CoverageAt(v, p);
            EXPECT_LE(n, 1) << c.name << " at " << p.x << "," << p.y;
            covered += n;
        });
        // The covered fraction of the samples matches the triangles' area: no holes hiding overlaps.
        double box = double(c.max.x - c.min.x) * (c.max.y - c.min.y);
        // 60 x 60 samples make 3600, so the covered share times the box area estimates the shape's
        // area. For a 4 x 4 box the allowed difference is 0.48, which leaves room for sampling
        // error along the edges.
        EXPECT_NEAR(covered / 3600.0 * box, TotalArea(v), 0.03 * box) << c.name;
    }
}

// A round-joined stroke is every point within half the thickness of the line: check both ways, and
// that no point is covered twice.
TEST(Tessellate, PolylineStrokeIsTheLinesNeighbourhood) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        bool closed;
        float thickness;
    };
    std::vector<Vec2> wave, star;
    // In terms of x the curve is 0.8 * sin(1.6x), whose tightest radius is 1 / (0.8 * 1.6²), about
    // 0.49, against a half width of 0.3. A tighter bend would make the inner side of the stroke
    // fold over itself.
    for (int i = 0; i < 40; ++i)
        wave.push_back(
            {float(i) * 0.25f, std::sin(float(i) * 0.4f) * 0.8f});  // bends no tighter than the half width
    // Ten points 36 degrees apart, alternating between radius 4 and 1.5: five tips with inward
    // corners between them, so the stroke turns both ways.
    for (int i = 0; i < 10; ++i) star.push_back(Rotate({0, i % 2 ? 1.5f : 4.0f}, 36.0f * float(i)));
    const Case cases[] = {
        {"corner", {{0, 0}, {4, 0}, {4, 4}}, false, 1},
        {"zigzag", {{0, 0}, {1, 3}, {2, 0}, {3, 3}, {4, 0}}, false, 0.8f},
        {"right turns and duplicates", {{0, 4}, {0, 4}, {4, 4}, {4, 0}, {4, 0}, {0, 0}}, false, 1.2f},
        {"wave", wave, false, 0.6f},
        {"closed star", star, true, 0.7f},
        {"closed with repeated first point", {{0, 0}, {4, 0}, {2, 3}, {0, 0}}, true, 0.9f},
    };
    for (const Case& c : cases) {
        Verts v = Draw(
            [&](TriangleSink& s) { StrokePolyline(s, c.points, c.thickness, kWhite, c.closed, true, 16); });
        ExpectWellFormed(v, c.name);
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (Vec2 p : c.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        float h = 0.5f * c.thickness;
        int failures = 0;
        // The box grows by the full thickness, twice the half width, so samples also fall outside
        // the stroke and catch triangles that reach too far.
        ForSamples(lo - Vec2{c.thickness, c.thickness}, hi + Vec2{c.thickness, c.thickness}, 90, [&](Vec2 p) {
            float d = DistanceToPolyline(p, c.points, c.closed);
            int n = CoverageAt(v, p);
            // Between 0.98 and 1.001 half widths a point may be covered or not, because round
            // joins are made of flat slices: with 16 per half turn an edge dips to cos(π/32),
            // about 0.995. Being covered twice is wrong at any distance.
            bool bad = n > 1 || (d < 0.98f * h && n != 1) || (d > 1.001f * h && n != 0);
            // Only the first three bad points are reported, which is enough to fail the test
            // without printing thousands of lines.
            if (bad && ++failures <= 3) {
                ADD_FAILURE() << c.name << ": point " << p.x << "," << p.y << " at distance " << d / h
                              << " half-widths is covered " << n << " times";
            }
        });
    }
}

TEST(Tessellate, SharpReversalStillCoversTheStroke) {
    // Too sharp to mitre within the short segment: pieces overlap, but nothing is left out.
    const std::vector<Vec2> pts = {{0, 0}, {5, 0.2f}, {4.8f, 0.6f}};
    Verts v = Draw([&](TriangleSink& s) { StrokePolyline(s, pts, 1, kWhite, false, true, 16); });
    ExpectWellFormed(v, "reversal");
    ForSamples({-1, -1}, {6, 2}, 80, [&](Vec2 p) {
        float d = DistanceToPolyline(p, pts, false);
        int n = CoverageAt(v, p);
        // The half width is 0.5. Points from 0.49 to 0.51 are left unchecked because the flat
        // slices of the round parts make the border inexact.
        if (d < 0.49f) {
            EXPECT_GE(n, 1) << p.x << "," << p.y;
        } else if (d > 0.51f) {
            EXPECT_EQ(n, 0) << p.x << "," << p.y;
        }
    });
}

// Zero radius, sweep, width or size and too few points must yield an empty list, not zero-area
// triangles. A stroke without length is the exception: with round ends it still leaves a dot.
TEST(Tessellate, DegenerateInputsDrawNothingOrADot) {
    const Vec2 two[] = {{0, 0}, {1, 1}};
    const Vec2 samePoint[] = {{2, 2}, {2, 2}, {2, 2}};
    EXPECT_TRUE(Draw([](TriangleSink& s) { FillCircle(s, {0, 0}, 0, kWhite); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { FillRing(s, {0, 0}, 0, 0, kWhite); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { FillArc(s, {0, 0}, 1, 2, 10, 10, kWhite); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { FillRect(s, {0, 0}, {0, 5}, kWhite); }).empty());
    EXPECT_TRUE(Draw([&](TriangleSink& s) { FillPolygonConvex(s, two, kWhite); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { StrokeLine(s, {0, 0}, {1, 0}, 0, kWhite, true); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { StrokeLine(s, {1, 1}, {1, 1}, 1, kWhite, false); }).empty());
    EXPECT_TRUE(Draw([](TriangleSink& s) { StrokePolyline(s, {}, 1, kWhite); }).empty());

    // Segment counts below the minimum are raised rather than producing nothing.
    EXPECT_EQ(Draw([](TriangleSink& s) { FillCircle(s, {0, 0}, 1, kWhite, 1); }).size(), 9u);

    // Two caps with nothing between them make a 32-gon of diameter 1, area about 0.780 against π/4
    // = 0.785, within the 0.01 allowed.
    Verts dot = Draw([](TriangleSink& s) { StrokeLine(s, {1, 1}, {1, 1}, 1, kWhite, true, 16); });
    ExpectWellFormed(dot, "dot line");
    EXPECT_NEAR(TotalArea(dot), M_PI * 0.25, 0.01);
    Verts dot2 = Draw([&](TriangleSink& s) { StrokePolyline(s, samePoint, 1, kWhite, false, true, 16); });
    ExpectWellFormed(dot2, "dot polyline");
    EXPECT_NEAR(TotalArea(dot2), M_PI * 0.25, 0.01);
}

TEST(Tessellate, RadialGradientRunsFromCentreToEdge) {
    const Color centre{1, 0.5f, 0, 1}, edge{0, 0, 1, 0};
    Verts v = Draw([&](TriangleSink& s) { FillRadialGradient(s, {3, 4}, 2, centre, edge, 16, 4, 2); });
    ASSERT_FALSE(v.empty());
    for (const DrawVertex& d : v) {
        float r = (Vec2{d.x, d.y} - Vec2{3, 4}).Length();
        float t = r / 2;
        // The last argument, 2, bends the blend to 1 - (1 - t)²: halfway out it is already 0.75 of
        // the way to the edge colour. Only vertex colours are checked; between rings the blend is
        // linear.
        Color expected = Lerp(centre, edge, 1 - (1 - t) * (1 - t));
        EXPECT_NEAR(d.color.r, expected.r, 1e-4f) << "radius " << r;
        EXPECT_NEAR(d.color.a, expected.a, 1e-4f) << "radius " << r;
        // At the centre and the rim the colours must match exactly, with no rounding left over
        // from the blend.
        if (r < 1e-5f) {
            EXPECT_EQ(d.color, centre);
        } else if (std::fabs(r - 2) < 1e-4f) {
            EXPECT_EQ(d.color, edge);
        }
    }
    // One ring blends linearly: the rim is the edge colour, the middle vertex the centre colour.
    Verts flat = Draw([&](TriangleSink& s) { FillRadialGradient(s, {0, 0}, 1, centre, edge, 8); });
    // Eight triangles with no shared vertices; the first one lists the centre and then two rim
    // points, which the indices below rely on.
    ASSERT_EQ(flat.size(), 24u);
    EXPECT_EQ(flat[0].color, centre);
    EXPECT_EQ(flat[1].color, edge);
    EXPECT_EQ(flat[2].color, edge);
}

TEST(Tessellate, ReusedBufferDoesNotGrow) {
    Verts buffer, sprite;
    buffer.reserve(8192);
    const Vec2 pts[] = {{0, 0}, {2, 1}, {3, 3}, {1, 4}};
    TriangleSink spriteSink(sprite);
    // The sprite is built once, outside the frame, because AppendTransformed reads it as a
    // finished mesh while adding to the other buffer.
    FillRoundedRect(spriteSink, {-1, -1}, {1, 1}, 0.3f, {1, 0, 0, 1});
    auto frame = [&] {
        // clear() drops the vertices but keeps the storage, so a second identical frame should fit
        // without allocating.
        buffer.clear();
        TriangleSink sink(buffer);
        FillCircle(sink, {0, 0}, 1, kWhite, 48);
        FillRing(sink, {0, 0}, 1, 2, kWhite, 48);
        FillRoundedRect(sink, {0, 0}, {5, 2}, 0.5f, kWhite, 8);
        StrokeLine(sink, {0, 0}, {4, 4}, 0.3f, kWhite, true);
        StrokePolyline(sink, pts, 0.4f, kWhite, true);
        FillRadialGradient(sink, {0, 0}, 3, kWhite, colors::Clear, 32, 4, 2);
        AppendTransformed(sink, sprite, Affine2::FromTRS({1, 2}, 30, {2, 2}), {1, 1, 1, 0.5f});
    };
    frame();
    const std::size_t size = buffer.size(), capacity = buffer.capacity();
    // A reallocation would normally move the vertices, so an unchanged pointer, together with the
    // same capacity, shows that the storage was reused.
    const DrawVertex* data = buffer.data();
    ASSERT_LT(size, capacity);
    frame();
    EXPECT_EQ(buffer.size(), size);
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.data(), data);
}

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

TEST(Tessellate, AffineTransformsComposeRightToLeft) {
    ExpectNear(Affine2::Rotate(90).Apply({1, 0}), {0, 1});
    ExpectNear(Affine2::Rotate(90).Apply({0, 2}), {-2, 0});
    ExpectNear(Affine2::Scale(2, 3).Apply({1, 1}), {2, 3});
    ExpectNear(Affine2::Identity().Apply({7, -2}), {7, -2});

    // In a product the right-hand transform acts first. (1, 0) turned is (0, 1) and then moved is
    // (10, 1); moved first it is (11, 0), which turns into (0, 11).
    const Affine2 t = Affine2::Translate({10, 0}), r = Affine2::Rotate(90);
    ExpectNear((t * r).Apply({1, 0}), {10, 1});  // rotate, then move
    ExpectNear((r * t).Apply({1, 0}), {0, 11});  // move, then rotate
    // FromTRS scales, then rotates, then moves: (1, 0) becomes (2, 0), then about (1.73, 1), then
    // (6.73, 7). The uneven scale makes a wrong order of scale and rotation show.
    const Affine2 trs = Affine2::FromTRS({5, 6}, 30, {2, 0.5f});
    const Affine2 composed = Affine2::Translate({5, 6}) * Affine2::Rotate(30) * Affine2::Scale(2, 0.5f);
    for (Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{-3, 2}}) ExpectNear(trs.Apply(p), composed.Apply(p));
}

TEST(Tessellate, AppendTransformedMovesAndTints) {
    const DrawVertex local[] = {
        {0, 0, {1, 1, 1, 1}}, {1, 0, {1, 0.5f, 0, 1}}, {0, 1, {0.5f, 0.5f, 0.5f, 0.5f}}};
    Verts out;
    out.push_back({9, 9, kWhite});
    out.push_back({9, 9, kWhite});
    out.push_back({9, 9, kWhite});
    TriangleSink sink(out);
    // Local (1, 0) doubles to (2, 0), turns to (0, 2) and moves to (2, 5). The tint multiplies
    // channel by channel, alpha included: (1, 0.5, 0, 1) times (0.5, 1, 1, 0.5) is (0.5, 0.5, 0,
    // 0.5).
    AppendTransformed(sink, local, Affine2::FromTRS({2, 3}, 90, {2, 2}), {0.5f, 1, 1, 0.5f});
    ASSERT_EQ(out.size(), 6u);  // appended after what was there
    ExpectNear({out[3].x, out[3].y}, {2, 3});
    ExpectNear({out[4].x, out[4].y}, {2, 5});
    ExpectNear({out[5].x, out[5].y}, {0, 3});
    EXPECT_EQ(out[4].color, (Color{0.5f, 0.5f, 0, 0.5f}));
    EXPECT_EQ(out[5].color, (Color{0.25f, 0.5f, 0.5f, 0.25f}));
}

}  // namespace
}  // namespace qvr
