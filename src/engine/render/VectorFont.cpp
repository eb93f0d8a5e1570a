// Sections: glyph table; path parsing; stroke union (overlap-free glyph meshes); glyph cache; layout.
#include "engine/render/VectorFont.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/text/Utf8.hpp"

namespace qvr {

namespace {

// --- Glyph table.
//
// Paths on the glyph grid (x from 0 to `width`, cap height 6, x-height 4, descenders to -2), drawn with
// round caps and joins. Commands:
//   M x y               start a polyline          L x y                  line to
//   A cx cy r a0 a1     circular arc, degrees     E cx cy rx ry a0 a1    elliptical arc
//   C cx cy r           closed circle             O cx cy rx ry          closed ellipse
//   D x y               dot                       Z                      close the polyline
// An arc continues the current polyline (joined by a line to its start) or starts one. a1 < a0 runs
// clockwise.

struct GlyphDef {
    // Read only by the order check below; drawing finds a glyph by its position in the table.
    char ch;
    // Extent of the stroke centre lines, not of the ink: 'I' has width 0 yet still advances 0 +
    // 0.9 + 1.0 = 1.9 units.
    float width;
    const char* path;
};

// The blank entry for ' ' keeps index = character - 32 true for the rest; layout turns spaces into
// kSpace before they get here.
constexpr GlyphDef kGlyphs[] = {
    {' ', 0, ""},
    {'!', 0, "M 0 6 L 0 2.1 D 0 0"},
    {'"', 1.5f, "M 0 6 L 0 4.4 M 1.5 6 L 1.5 4.4"},
    {'#', 4, "M 1.2 0.2 L 1.2 5.8 M 2.8 0.2 L 2.8 5.8 M 0 2.1 L 4 2.1 M 0 3.9 L 4 3.9"},
    {'$', 4, "E 2 4.5 2 1.5 25 270 E 2 1.5 2 1.5 90 -155 M 2 6 L 2 6.8 M 2 0 L 2 -0.8"},
    {'%', 4.2f, "M 0.3 0 L 3.9 6 C 0.85 4.95 0.85 C 3.35 1.05 0.85"},
    {'&', 4.2f, "M 4.2 0 L 1.15 3.95 A 2 4.8 1.2 225 -45 L 0.61 2.39 A 1.6 1.4 1.4 135 360 L 3.8 2.6"},
    {'\'', 0, "M 0 6 L 0 4.4"},
    {'(', 1.6f, "E 2.6 2.5 2.6 4.2 112 248"},
    {')', 1.6f, "E -1 2.5 2.6 4.2 68 -68"},
    {'*', 3, "M 1.5 6 L 1.5 3 M 0.2 5.25 L 2.8 3.75 M 0.2 3.75 L 2.8 5.25"},
    {'+', 4, "M 0 3 L 4 3 M 2 1 L 2 5"},
    {',', 0.5f, "M 0.5 0.2 L 0 -1.3"},
    {'-', 2.6f, "M 0 2.6 L 2.6 2.6"},
    {'.', 0, "D 0 0"},
    {'/', 3, "M 0 0 L 3 6"},
    {'0', 4, "M 0 2 L 0 4 A 2 4 2 180 0 L 4 2 A 2 2 2 0 -180 Z"},
    {'1', 4, "M 0.9 4.7 L 2.4 6 L 2.4 0"},
    {'2', 4, "A 2 4 2 155 -35 L 0 0 L 4 0"},
    {'3', 4, "E 2 4.55 1.8 1.45 155 -90 L 1.2 3.1 M 2 3.1 E 2 1.55 2 1.55 90 -155"},
    {'4', 4, "M 3 0 L 3 6 L 0 1.6 L 4 1.6"},
    {'5', 4, "M 3.7 6 L 0.6 6 A 2 2 2 140 -150"},
    {'6', 4, "A 2 4 2 50 180 L 0 2 A 2 2 2 180 -180"},
    {'7', 4, "M 0 6 L 4 6 L 1.4 0"},
    {'8', 4, "O 2 4.6 1.7 1.4 O 2 1.6 2 1.6"},
    {'9', 4, "A 2 2 2 -130 0 L 4 4 A 2 4 2 0 -360"},
    {':', 0, "D 0 0.3 D 0 3.7"},
    {';', 0.5f, "D 0.5 3.7 M 0.5 0.2 L 0 -1.3"},
    {'<', 3.4f, "M 3.4 5 L 0 3 L 3.4 1"},
    {'=', 3.6f, "M 0 3.9 L 3.6 3.9 M 0 2.1 L 3.6 2.1"},
    {'>', 3.4f, "M 0 5 L 3.4 3 L 0 1"},
    {'?', 3.8f, "A 1.9 4.1 1.9 160 -70 L 1.9 1.9 D 1.9 0"},
    {'@', 5.6f, "C 2.8 3 1.2 M 4 4.2 L 4 2.3 A 4.7 2.3 0.7 180 360 A 2.8 3 2.7 -15 290"},
    {'A', 4.4f, "M 0 0 L 2.2 6 L 4.4 0 M 0.73 2 L 3.67 2"},
    {'B', 4, "M 0 3.2 L 2.4 3.2 A 2.4 4.6 1.4 -90 90 L 0 6 L 0 0 L 2.4 0 A 2.4 1.6 1.6 -90 90"},
    {'C', 4, "A 2 4 2 40 180 L 0 2 A 2 2 2 180 320"},
    {'D', 4, "M 0 0 L 0 6 L 1.8 6 A 1.8 3.8 2.2 90 0 L 4 2.2 A 1.8 2.2 2.2 0 -90 Z"},
    {'E', 3.6f, "M 3.6 6 L 0 6 L 0 0 L 3.6 0 M 0 3.1 L 3.1 3.1"},
    {'F', 3.6f, "M 3.6 6 L 0 6 L 0 0 M 0 3.1 L 3.1 3.1"},
    {'G', 4, "A 2 4 2 40 180 L 0 2 A 2 2 2 180 360 L 4 3 L 2.3 3"},
    {'H', 4, "M 0 0 L 0 6 M 4 0 L 4 6 M 0 3 L 4 3"},
    {'I', 0, "M 0 0 L 0 6"},
    {'J', 3.6f, "M 3.6 6 L 3.6 1.8 A 1.8 1.8 1.8 0 -165"},
    {'K', 4, "M 0 0 L 0 6 M 4 6 L 0 2 M 1.5 3.5 L 4 0"},
    {'L', 3.5f, "M 0 6 L 0 0 L 3.5 0"},
    {'M', 5, "M 0 0 L 0 6 L 2.5 2.2 L 5 6 L 5 0"},
    {'N', 4, "M 0 0 L 0 6 L 4 0 L 4 6"},
    {'O', 4.8f, "M 0 2.4 L 0 3.6 A 2.4 3.6 2.4 180 0 L 4.8 2.4 A 2.4 2.4 2.4 0 -180 Z"},
    {'P', 4, "M 0 0 L 0 6 L 2.3 6 A 2.3 4.3 1.7 90 -90 L 0 2.6"},
    {'Q', 4.8f, "M 0 2.4 L 0 3.6 A 2.4 3.6 2.4 180 0 L 4.8 2.4 A 2.4 2.4 2.4 0 -180 Z M 3.3 1.3 L 4.9 -0.3"},
    {'R', 4, "M 0 0 L 0 6 L 2.3 6 A 2.3 4.3 1.7 90 -90 L 0 2.6 M 2.1 2.6 L 4 0"},
    {'S', 4, "E 2 4.5 2 1.5 25 270 E 2 1.5 2 1.5 90 -155"},
    {'T', 4.4f, "M 0 6 L 4.4 6 M 2.2 6 L 2.2 0"},
    {'U', 4, "M 0 6 L 0 2 A 2 2 2 180 360 L 4 6"},
    {'V', 4.4f, "M 0 6 L 2.2 0 L 4.4 6"},
    {'W', 6, "M 0 6 L 1.5 0 L 3 4.6 L 4.5 0 L 6 6"},
    {'X', 4.2f, "M 0 6 L 4.2 0 M 0 0 L 4.2 6"},
    {'Y', 4.4f, "M 0 6 L 2.2 2.8 L 4.4 6 M 2.2 2.8 L 2.2 0"},
    {'Z', 4, "M 0 6 L 4 6 L 0 0 L 4 0"},
    {'[', 1.8f, "M 1.8 6.6 L 0 6.6 L 0 -1 L 1.8 -1"},
    {'\\', 3, "M 0 6 L 3 0"},
    {']', 1.8f, "M 0 6.6 L 1.8 6.6 L 1.8 -1 L 0 -1"},
    {'^', 3.6f, "M 0 4 L 1.8 6 L 3.6 4"},
    {'_', 4, "M 0 -1 L 4 -1"},
    {'`', 1, "M 0 6.2 L 1 5.2"},
    {'a', 4, "C 2 2 2 M 4 4 L 4 0"},
    {'b', 4, "M 0 6 L 0 0 C 2 2 2"},
    {'c', 4, "A 2 2 2 45 315"},
    {'d', 4, "C 2 2 2 M 4 6 L 4 0"},
    {'e', 4, "M 0 2 L 4 2 A 2 2 2 0 310"},
    {'f', 3.2f, "M 1.2 0 L 1.2 4.8 A 2.4 4.8 1.2 180 40 M 0 4 L 3 4"},
    {'g', 4, "C 2 2 2 M 4 4 L 4 0 A 2 0 2 0 -150"},
    {'h', 4, "M 0 6 L 0 0 M 0 2 A 2 2 2 180 0 L 4 0"},
    {'i', 0, "M 0 0 L 0 4 D 0 5.7"},
    {'j', 2.2f, "M 2.2 4 L 2.2 -0.7 A 0.9 -0.7 1.3 0 -140 D 2.2 5.7"},
    {'k', 3.6f, "M 0 0 L 0 6 M 3.4 4 L 0 1.4 M 1.3 2.4 L 3.6 0"},
    {'l', 1.2f, "M 0 6 L 0 1 A 1 1 1 180 285"},
    {'m', 6, "M 0 0 L 0 4 M 0 2.5 A 1.5 2.5 1.5 180 0 L 3 0 M 3 2.5 A 4.5 2.5 1.5 180 0 L 6 0"},
    {'n', 4, "M 0 0 L 0 4 M 0 2 A 2 2 2 180 0 L 4 0"},
    {'o', 4, "C 2 2 2"},
    {'p', 4, "M 0 4 L 0 -2 C 2 2 2"},
    {'q', 4, "C 2 2 2 M 4 4 L 4 -2"},
    {'r', 3.2f, "M 0 0 L 0 4 M 0 2 A 2 2 2 180 60"},
    {'s', 3.6f, "E 1.8 3 1.7 1 20 270 E 1.8 1 1.8 1 90 -160"},
    {'t', 3, "M 1.2 5.5 L 1.2 1 A 2.2 1 1 180 290 M 0 4 L 3 4"},
    {'u', 4, "M 0 4 L 0 2 A 2 2 2 180 360 M 4 4 L 4 0"},
    {'v', 4, "M 0 4 L 2 0 L 4 4"},
    {'w', 5.6f, "M 0 4 L 1.4 0 L 2.8 3 L 4.2 0 L 5.6 4"},
    {'x', 3.8f, "M 0 4 L 3.8 0 M 0 0 L 3.8 4"},
    {'y', 4, "M 0 4 L 2 0 M 4 4 L 1 -2"},
    {'z', 3.6f, "M 0 4 L 3.6 4 L 0 0 L 3.6 0"},
    {'{', 2.2f, "M 2.2 6.6 A 2.2 5.6 1 90 180 L 1.2 3.8 L 0 2.8 L 1.2 1.8 L 1.2 0 A 2.2 0 1 180 270"},
    {'|', 0, "M 0 -1 L 0 7"},
    {'}', 2.2f, "M 0 6.6 A 0 5.6 1 90 0 L 1 3.8 L 2.2 2.8 L 1 1.8 L 1 0 A 0 0 1 0 -90"},
    {'~', 3.6f, "A 0.9 2.9 0.9 180 0 A 2.7 2.9 0.9 180 360"},
};
// Box for characters the table lacks. It is reached through kMissingIndex, so its `ch` plays no
// part in lookup.
constexpr GlyphDef kMissingGlyph{'?', 3, "M 0 0 L 3 0 L 3 4.5 L 0 4.5 Z"};

constexpr int kFirstChar = 32, kLastChar = 126;
constexpr int kGlyphCount = kLastChar - kFirstChar + 1;
// One past the table: 126 - 32 + 1 = 95 glyphs take indices 0 to 94 and the box is 95, so
// per-glyph arrays need kGlyphCount + 1 slots.
constexpr int kMissingIndex = kGlyphCount;
static_assert(std::size(kGlyphs) == kGlyphCount);
// Def indexes the table with character - kFirstChar, so an entry out of place would draw the wrong
// letter; this turns that into a compile error.
constexpr bool GlyphsInOrder() {
    for (int i = 0; i < kGlyphCount; ++i) {
        if (kGlyphs[i].ch != char(kFirstChar + i)) return false;
    }
    return true;
}
static_assert(GlyphsInOrder(), "kGlyphs must list every printable character in ASCII order");

// Layout, in grid units. Ink spans [pen, pen + width + kStroke] at the designed weight.
constexpr float kCapHeight = 6;
// Layout uses this value whatever thickness is drawn, so bolder text keeps the same advances and
// measured width.
constexpr float kStroke = 0.9f;        // designed stroke width
constexpr float kGap = 1.0f;           // ink gap between neighbouring glyphs
// Two letters around a space end up with 1.0 + 2.4 = 3.4 units between their ink.
constexpr float kSpaceAdvance = 2.4f;  // pen advance of ' ' (the gap around it comes on top)
constexpr float kLineHeight = 10;
constexpr float kMaxArcStepDeg = 10;
constexpr int kRoundSegments = 6;  // per half turn, for caps and joins

// The index must lie in 0..kMissingIndex; nothing is checked here.
const GlyphDef& Def(int index) { return index == kMissingIndex ? kMissingGlyph : kGlyphs[index]; }

// Ink width plus the gap to the next glyph: 'A' takes 4.4 + 0.9 + 1.0 = 6.3 units.
float Advance(int index) { return Def(index).width + kStroke + kGap; }

// --- Path parsing (build time only).

struct PathParser {
    // Cursor into a NUL-terminated path that the parser does not own; both methods move it
    // forward.
    const char* p;

    // Returns false at the terminator and leaves `c` unset, so the caller must test the result
    // first.
    bool Command(char& c) {
        while (*p == ' ') ++p;
        if (*p == 0) return false;
        c = *p++;
        return true;
    }
    // Reads an optional sign, digits and a fraction, with no exponent. If no digit follows, the
    // result is 0 and the cursor stays on that character.
    float Number() {
        while (*p == ' ') ++p;
        bool neg = *p == '-';
        if (neg || *p == '+') ++p;
        float v = 0, scale = 1;
        bool frac = false;
        for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p) {
            if (*p == '.') {
                frac = true;
            } else if (frac) {
                // Each fractional digit weighs a tenth of the one before: "4.95" builds 4, then +
                // 9 * 0.1, then + 5 * 0.01.
                scale *= 0.1f;
                v += float(*p - '0') * scale;
            } else {
                v = v * 10 + float(*p - '0');
            }
        }
        return neg ? -v : v;
    }
};

// Centre line of one stroke. When closed, the last point joins the first, which is not repeated at
// the end.
struct Polyline {
    std::vector<Vec2> points;
    bool closed = false;
};

// Adds both end points, so an arc of 180 degrees gives 18 steps and 19 points. The first may
// repeat the point a preceding line ended on; StrokePolyline ignores consecutive duplicates. At
// least one step avoids dividing by zero when a0 equals a1.
void AppendArc(std::vector<Vec2>& out, Vec2 c, Vec2 r, float a0, float a1) {
    int steps = std::max(1, int(std::ceil(std::fabs(a1 - a0) / kMaxArcStepDeg)));
    for (int k = 0; k <= steps; ++k) {
        // Interpolating from a0 to a1 handles both directions, since the difference is negative
        // for clockwise arcs. With unequal radii the angle is the ellipse's parameter, not the
        // true direction from the centre.
        float t = (a0 + (a1 - a0) * float(k) / float(steps)) * kDeg2Rad;
        out.push_back(c + Vec2{std::cos(t) * r.x, std::sin(t) * r.y});
    }
}

std::vector<Polyline> ParseGlyph(const char* path) {
    std::vector<Polyline> lines;
    bool open = false;  // the last polyline still takes L and arcs
    // The returned reference holds until the next call, because growing `lines` may move its
    // elements.
    auto start = [&]() -> Polyline& {
        lines.emplace_back();
        open = true;
        return lines.back();
    };
    PathParser in{path};
    char cmd;
    while (in.Command(cmd)) {
        switch (cmd) {
            case 'M': {
                // Separate declarators run left to right, so x is read before y; two calls passed
                // as function arguments would have no fixed order.
                float x = in.Number(), y = in.Number();
                start().points.push_back({x, y});
                break;
            }
            // After C, O, D or Z no polyline is open, so the line's own point becomes the start of
            // a new one.
            case 'L': {
                float x = in.Number(), y = in.Number();
                (open ? lines.back() : start()).points.push_back({x, y});
                break;
            }
            case 'A':
            case 'E': {
                float cx = in.Number(), cy = in.Number(), rx = in.Number();
                // A circle is an ellipse with equal radii. For example "A 2 4 2 180 0" runs from
                // (0, 4) over the top at (2, 6) to (4, 4).
                float ry = cmd == 'E' ? in.Number() : rx;
                float a0 = in.Number(), a1 = in.Number();
                AppendArc((open ? lines.back() : start()).points, {cx, cy}, {rx, ry}, a0, a1);
                break;
            }
            case 'C':
            case 'O': {
                float cx = in.Number(), cy = in.Number(), rx = in.Number();
                float ry = cmd == 'O' ? in.Number() : rx;
                Polyline& l = start();
                // A full turn is 36 steps and 37 points; 36 remain once the last is dropped, and
                // the closed flag supplies the final segment.
                AppendArc(l.points, {cx, cy}, {rx, ry}, 0, 360);
                l.points.pop_back();  // same as the first point
                l.closed = true;
                open = false;
                break;
            }
            // A dot is a polyline with a single point, which StrokePolyline draws as a disc.
            // Closing it to further commands keeps a later L from drawing a line out of the dot.
            case 'D': {
                float x = in.Number(), y = in.Number();
                start().points.push_back({x, y});
                open = false;
                break;
            }
            case 'Z':
                if (open) lines.back().closed = true;
                open = false;
                break;
            // An unknown letter is skipped, and its numbers are then read as commands and skipped
            // one character at a time.
            default: break;  // the table is fixed; the tests draw every glyph
        }
    }
    return lines;
}

// --- Stroke union.
//
// Each polyline strokes without overlaps, but strokes of one glyph cross each other. The glyph mesh is
// the union of all of them, cut into horizontal trapezoids by a sweep: between consecutive event heights
// (vertices and edge crossings) no edges cross, so the inside intervals at mid-height are exact, and a
// trapezoid keeps growing while the same two edges bound it.

struct Edge {
    // Stored bottom to top whichever way the triangle ran; XAt divides by y1 - y0, so horizontal
    // edges must stay out.
    float x0, y0, x1, y1;  // y0 < y1
    int winding;           // +1 where the inside lies to its right
    float XAt(float y) const {
        // The clamp matters because levels closer than 1e-5 are merged, so a height asked for can
        // lie slightly beyond the edge's ends.
        float t = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
        return x0 + (x1 - x0) * t;
    }
};

// Turns the triangles into directed edges and removes those that cancel. Two triangles sharing a
// diagonal run along it in opposite directions, +1 and -1, so it vanishes and the outline remains.
// Matching compares coordinates exactly, so edges whose ends differ by rounding both stay.
std::vector<Edge> BoundaryEdges(const std::vector<DrawVertex>& tris) {
    std::vector<Edge> edges;
    edges.reserve(tris.size());
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 p[3] = {{tris[i].x, tris[i].y}, {tris[i + 1].x, tris[i + 1].y}, {tris[i + 2].x, tris[i + 2].y}};
        float area = Cross(p[1] - p[0], p[2] - p[0]);
        // A sliver with almost no area covers nothing, and rounding could give it either
        // orientation.
        if (std::fabs(area) < 1e-9f) continue;
        // With one orientation throughout, overlapping triangles add to the winding; a clockwise
        // one would subtract and could cut a hole in its neighbours.
        if (area < 0) std::swap(p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            Vec2 a = p[k], b = p[(k + 1) % 3];
            // A horizontal edge does not cross the mid-height lines the sweep samples.
            if (a.y == b.y) continue;
            // Counter-clockwise: edges going down bound the inside on their right.
            if (a.y > b.y) {
                edges.push_back({b.x, b.y, a.x, a.y, +1});
            } else {
                edges.push_back({a.x, a.y, b.x, b.y, -1});
            }
        }
    }
    // Edges shared by two triangles of one stroke cancel; dropping them keeps the sweep small.
    // By y0, x0, y1, x1: the sweep relies on the order by y0.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        if (a.y0 != b.y0) return a.y0 < b.y0;
        if (a.x0 != b.x0) return a.x0 < b.x0;
        if (a.y1 != b.y1) return a.y1 < b.y1;
        return a.x1 < b.x1;
    });
    // Winding is left out on purpose: opposite edges must land in the same group for their sum to
    // cancel.
    auto same = [](const Edge& a, const Edge& b) {
        return a.y0 == b.y0 && a.x0 == b.x0 && a.y1 == b.y1 && a.x1 == b.x1;
    };
    std::vector<Edge> kept;
    kept.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        int sum = 0;
        for (; j < edges.size() && same(edges[j], edges[i]); ++j) sum += edges[j].winding;
        // Keeps one copy per unit of net winding, so two coincident edges of the same direction
        // still count twice. Copies are added in sorted order, which the sweep needs.
        for (int k = 0; k < std::abs(sum); ++k) {
            Edge e = edges[i];
            e.winding = sum > 0 ? 1 : -1;
            kept.push_back(e);
        }
        i = j;
    }
    return kept;
}

// Appends to `out` without clearing it. A point counts as inside where the summed winding is above
// zero, so areas covered several times come out once.
void UnionToTrapezoids(const std::vector<DrawVertex>& tris, std::vector<DrawVertex>& out) {
    std::vector<Edge> edges = BoundaryEdges(tris);
    std::vector<float> ys;
    for (const Edge& e : edges) {
        ys.push_back(e.y0);
        ys.push_back(e.y1);
    }
    // The edges come sorted by y0, so the later ones that can overlap `a` in y are a run right after it.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& a = edges[i];
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const Edge& b = edges[j];
            // Later edges start at this height or above, so none of them can cross `a` either.
            if (b.y0 >= a.y1) break;
            // Solves a0 + r * t = b0 + s * u. For (0,0)-(2,2) and (2,0)-(0,2): r = (2,2), s =
            // (-2,2), q = (2,0), den = 8, t = u = 4 / 8 = 0.5, and the crossing is at y = 0 + 2 *
            // 0.5 = 1.
            Vec2 r{a.x1 - a.x0, a.y1 - a.y0}, s{b.x1 - b.x0, b.y1 - b.y0}, q{b.x0 - a.x0, b.y0 - a.y0};
            float den = Cross(r, s);
            // Parallel edges have no single crossing point, and where they overlap their ends are
            // already events.
            if (std::fabs(den) < 1e-12f) continue;
            float t = Cross(q, s) / den, u = Cross(q, r) / den;
            // The bounds are strict because a crossing at an edge's end is a height already in the
            // list.
            if (t > 0 && t < 1 && u > 0 && u < 1) ys.push_back(a.y0 + r.y * t);
        }
    }
    std::sort(ys.begin(), ys.end());
    std::vector<float> levels;
    for (float y : ys) {
        // Rounded copies of one event would give bands too thin to sample reliably. Comparing with
        // the last kept level stops a run of close values from drifting into one.
        if (levels.empty() || y - levels.back() > 1e-5f) levels.push_back(y);
    }

    struct Crossing {
        float x;
        // `edge` is an index into `edges`; it identifies the bounding edge when trapezoids are
        // matched between bands.
        int winding, edge;
    };
    struct Trap {
        // Bounding edges as indices, the height where the trapezoid began, and whether the current
        // band still continues it.
        int left, right;
        float y0;
        bool seen;
    };
    std::vector<Crossing> xs;
    std::vector<Trap> open, next;
    // The edges spanning the current level, in edge order (which ties in the sort below depend on).
    std::vector<int> active;
    // First edge not yet activated. It moves forward once through the list, which works because
    // the edges are sorted by y0.
    std::size_t started = 0;
    // Writes the area between two edges, from t.y0 up to y1, as two counter-clockwise triangles
    // sharing the diagonal bl-tr. If the bottom or top has shrunk to a point, the triangle resting
    // on that side is skipped and one remains.
    auto emit = [&](const Trap& t, float y1) {
        const Edge &l = edges[t.left], &r = edges[t.right];
        Vec2 bl{l.XAt(t.y0), t.y0}, br{r.XAt(t.y0), t.y0}, tr{r.XAt(y1), y1}, tl{l.XAt(y1), y1};
        // White lets the tint applied at drawing time set the final colour.
        const Color white = colors::White;
        if (br.x - bl.x > 1e-6f)
            out.insert(out.end(), {{bl.x, bl.y, white}, {br.x, br.y, white}, {tr.x, tr.y, white}});
        if (tr.x - tl.x > 1e-6f)
            out.insert(out.end(), {{bl.x, bl.y, white}, {tr.x, tr.y, white}, {tl.x, tl.y, white}});
    };
    // Written as k + 1 < size because size() - 1 would wrap around when there are no levels. The
    // middle of the band lies clear of the events, so the left-to-right order found there holds
    // for the whole band.
    for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
        float ya = levels[k], yb = levels[k + 1], ym = 0.5f * (ya + yb);
        xs.clear();
        for (; started < edges.size() && edges[started].y0 < ym; ++started) active.push_back(int(started));
        std::erase_if(active, [&](int e) { return !(edges[e].y1 > ym); });
        for (int e : active) xs.push_back({edges[e].XAt(ym), edges[e].winding, e});
        // Entering before leaving at equal x keeps touching pieces in one interval.
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) {
            return a.x != b.x ? a.x < b.x : a.winding > b.winding;
        });
        for (Trap& t : open) t.seen = false;
        next.clear();
        int winding = 0, left = -1;
        for (const Crossing& c : xs) {
            int before = winding;
            winding += c.winding;
            // Pieces covering 0..2 and 1..3 give windings 1, 2, 1, 0, so one interval opens at 0
            // and closes at 3; the edges at 1 and 2 are passed over.
            if (before <= 0 && winding > 0) left = c.edge;
            if (before > 0 && winding <= 0) {
                // Matching by edge, not by position, means both sides are still the same straight
                // lines, so the trapezoid can grow and keep its original y0.
                auto same = std::find_if(open.begin(), open.end(),
                                         [&](const Trap& t) { return t.left == left && t.right == c.edge; });
                if (same != open.end()) {
                    same->seen = true;
                    next.push_back(*same);
                } else {
                    next.push_back({left, c.edge, ya, true});
                }
            }
        }
        // No interval of this band has the same two edges, so these trapezoids ended at its lower
        // bound, ya.
        for (const Trap& t : open) {
            if (!t.seen) emit(t, ya);
        }
        std::swap(open, next);
    }
    // Trapezoids open in the last band have no later band to end them, so they are closed at the
    // top level.
    if (!levels.empty()) {
        for (const Trap& t : open) emit(t, levels.back());
    }
}

// `stroke` is in grid units. The mesh stays in grid units too, so one mesh serves text of
// different sizes.
void BuildGlyphMesh(int index, float stroke, std::vector<DrawVertex>& out) {
    out.clear();
    std::vector<DrawVertex> strokes;
    strokes.reserve(1024);
    TriangleSink sink(strokes);
    for (const Polyline& line : ParseGlyph(Def(index).path)) {
        StrokePolyline(sink, line.points, stroke, colors::White, line.closed, true, kRoundSegments);
    }
    UnionToTrapezoids(strokes, out);
}

// --- Glyph cache: meshes per stroke width, built on first use.

struct GlyphSet {
    // -1 marks a slot not used yet.
    int key = -1;  // stroke width in 1/256 grid units
    // Clock value of the latest request. Unused slots hold 0, so they are taken before a used one
    // is replaced.
    std::uint64_t lastUse = 0;
    std::array<std::vector<DrawVertex>, kGlyphCount + 1> meshes;
    // Kept apart from the meshes because a blank glyph's finished mesh is empty.
    std::array<bool, kGlyphCount + 1> built{};
};

struct GlyphCache {
    std::array<GlyphSet, 4> sets;
    std::uint64_t clock = 0;

    // Finds the set for a width, or gives the least recently used slot to it; a fifth width
    // replaces one of four. A later call may hand the slot to another width, after which its
    // meshes are rebuilt in place, so do not hold mesh references across calls with other widths.
    GlyphSet& For(float stroke) {
        // Nearby widths share a set: 0.9 * 256 = 230.4 becomes key 230.
        int key = int(std::lround(stroke * 256));
        GlyphSet* pick = &sets[0];
        for (GlyphSet& s : sets) {
            if (s.key == key) {
                pick = &s;
                break;
            }
            if (s.lastUse < pick->lastUse) pick = &s;
        }
        if (pick->key != key) {
            pick->key = key;
            // The flags alone are reset; the old vectors keep their memory for the rebuild.
            pick->built.fill(false);
        }
        pick->lastUse = ++clock;
        return *pick;
    }
};

const std::vector<DrawVertex>& Mesh(GlyphSet& set, int index) {
    if (!set.built[index]) {
        // Builds from the rounded key, not the requested width, so the mesh does not depend on
        // which of several close widths came first.
        BuildGlyphMesh(index, float(set.key) / 256.0f, set.meshes[index]);
        set.built[index] = true;
    }
    return set.meshes[index];
}

// --- Layout.

constexpr int kSpace = -1;

// Calls f(glyph index or kSpace) for each character of one line. A character beyond ASCII draws one box,
// and so does each ill-formed part of bytes that are not UTF-8.
template <class F>
void ForEachGlyph(std::string_view line, F&& f) {
    for (std::size_t i = 0; i < line.size();) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and defeat the
        // comparisons below.
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0x80) {
            f(kMissingIndex);
            // Moves past the whole decoded sequence, so a character of several bytes gives one
            // box, not one per byte.
            i += DecodeUtf8(line, i).length;
            continue;
        }
        ++i;
        // Dropped without calling f, so lines ending in "\r\n" measure and draw like those ending
        // in "\n".
        if (c == '\r') continue;
        if (c == ' ' || c == '\t') {
            f(kSpace);
        } else if (c >= kFirstChar && c <= kLastChar) {
            // 'A' is 65, so its index is 65 - 32 = 33.
            f(int(c) - kFirstChar);
        } else {
            f(kMissingIndex);
        }
    }
}

// Sums the advances and takes off the gap after the last character: 'I' alone gives 1.9 - 1.0 =
// 0.9, just its stroke. Trailing spaces count towards the width, and an empty line gives 0.
float LineWidthUnits(std::string_view line) {
    float pen = 0;
    bool any = false;
    ForEachGlyph(line, [&](int g) {
        pen += g == kSpace ? kSpaceAdvance : Advance(g);
        any = true;
    });
    return any ? std::max(pen - kGap, 0.0f) : 0.0f;
}

// Calls f(line, index) at least once, even for empty text. "a\n" gives two lines, the second
// empty; the newline is not passed on.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    int index = 0;
    for (;;) {
        std::size_t nl = text.find('\n');
        f(text.substr(0, nl), index++);
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

}  // namespace

// `size` is the cap height: at size 12 a grid unit is 12 / 6 = 2, so "I" measures 0.9 * 2 = 1.8.
float MeasureText(std::string_view text, float size) {
    float widest = 0;
    ForEachLine(text, [&](std::string_view line, int) { widest = std::max(widest, LineWidthUnits(line)); });
    return widest * size / kCapHeight;
}

// Returns how far ink rises above the first line's baseline and how far it drops below the last
// line's. Spaces are ignored, and a line without ink contributes 0.
TextInkHeight MeasureTextInkHeight(std::string_view text, float size) {
    // Each glyph's ink from its mesh at the designed weight (the one drawing keeps), measured once per
    // thread.
    struct Range {
        bool known = false;
        float top = 0, bottom = 0;
    };
    thread_local std::array<Range, kGlyphCount + 1> ranges;
    auto range = [](int g) -> const Range& {
        Range& r = ranges[static_cast<std::size_t>(g)];
        if (!r.known) {
            const std::span<const DrawVertex> mesh = GlyphMesh(g);
            // Starting beyond the glyph's range lets the first vertex set both limits; a glyph
            // without vertices is put back to 0 below.
            r = {true, -1e9f, 1e9f};
            for (const DrawVertex& v : mesh) {
                r.top = std::max(r.top, v.y);
                r.bottom = std::min(r.bottom, v.y);
            }
            if (mesh.empty()) r = {true, 0, 0};
        }
        return r;
    };
    float top = 0, bottom = 0;
    bool inkFirst = false, inkLast = false;
    int lines = 0;
    // Lines are counted first because the second pass must recognise the last one by its index.
    ForEachLine(text, [&](std::string_view, int) { ++lines; });
    ForEachLine(text, [&](std::string_view line, int index) {
        ForEachGlyph(line, [&](int g) {
            if (g == kSpace) return;
            const Range& r = range(g);
            if (index == 0) {
                // The first glyph replaces the initial 0, so a line holding just '_' can report a
                // negative top, its ink being wholly below the baseline.
                top = inkFirst ? std::max(top, r.top) : r.top;
                inkFirst = true;
            }
            if (index == lines - 1) {
                bottom = inkLast ? std::min(bottom, r.bottom) : r.bottom;
                inkLast = true;
            }
        });
    });
    const float s = size / kCapHeight;
    // Grid y grows upwards, so the bottom is negated to make a descender's depth positive.
    return {inkFirst ? top * s : 0, inkLast ? -bottom * s : 0};
}

float TextLineHeight(float size) { return kLineHeight * size / kCapHeight; }

// Reports a transform per visible glyph and draws nothing itself; spaces just move the pen. The
// pen runs in grid units and is scaled when the transform is made.
void LayOutText(std::string_view text, Vec2 origin, float size, TextAlign align, bool yUp,
                GlyphVisitor& visitor) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size > 0)) return;
    // A negative sy flips the glyphs for y-down targets, which also reverses the winding of their
    // triangles.
    float s = size / kCapHeight, sy = yUp ? s : -s;
    ForEachLine(text, [&](std::string_view line, int lineIndex) {
        float pen = 0;
        if (align != TextAlign::Left) {
            float w = LineWidthUnits(line);
            // Each line is aligned by its own width, so `origin` marks its centre or its right
            // end.
            pen = align == TextAlign::Center ? -0.5f * w : -w;
        }
        // sy carries the sign, so later lines go down in both frames: at size 12 the second is 20
        // below in y-up and at y + 20 in y-down.
        float baseline = origin.y - sy * kLineHeight * float(lineIndex);
        ForEachGlyph(line, [&](int g) {
            if (g == kSpace) {
                pen += kSpaceAdvance;
                return;
            }
            // Centre lines start at x = 0 and their ink reaches half a stroke further left; the
            // shift puts the ink's left edge on the pen.
            visitor.Glyph(g, Affine2{s, 0, 0, sy, origin.x + (pen + 0.5f * kStroke) * s, baseline});
            pen += Advance(g);
        });
    });
}

namespace {
// One cache per thread, so building and looking up meshes needs no lock.
thread_local GlyphCache glyphCache;
}  // namespace

// Counts the missing-character box too, so valid glyph indices run from 0 to 95.
int GlyphCount() { return kGlyphCount + 1; }

// The span points into this thread's cache and lasts until its slot is taken over by another
// stroke width. Bad indices and thicknesses give an empty span.
std::span<const DrawVertex> GlyphMesh(int glyph, float thickness) {
    if (glyph < 0 || glyph > kGlyphCount || !(thickness > 0)) return {};
    return Mesh(glyphCache.For(kStroke * thickness), glyph);
}

void DrawText(TriangleSink& sink, std::string_view text, Vec2 origin, float size, Color color,
              TextAlign align, float thickness, bool yUp) {
    if (!(size > 0) || !(thickness > 0)) return;
    struct Appender final : GlyphVisitor {
        TriangleSink& sink;
        // Looked up once for the whole string. Drawing a glyph does not call For again, so the
        // slot keeps its width throughout.
        GlyphSet& set;
        Color color;
        Appender(TriangleSink& k, GlyphSet& g, Color c) : sink(k), set(g), color(c) {}
        void Glyph(int glyph, const Affine2& xf) override {
            AppendTransformed(sink, Mesh(set, glyph), xf, color);
        }
    } appender(sink, glyphCache.For(kStroke * thickness), color);
    LayOutText(text, origin, size, align, yUp, appender);
}

}  // namespace qvr
