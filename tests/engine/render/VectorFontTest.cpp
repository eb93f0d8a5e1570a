/*
 * Checks the stroke font through the triangles DrawText emits and the widths MeasureText reports.
 * Text draws a string into a fresh vertex list, and the tests compare lists vertex by vertex, take
 * their bounds and area, or sample how many triangles cover a point. Many of them rely on drawing
 * being repeatable: a string drawn alone serves as the reference for the same string when aligned,
 * stacked under another line or redrawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/VectorFont.hpp"

namespace qvr {
namespace {

using Verts = std::vector<DrawVertex>;

// The defaults suit tests that care only about glyph shape: origin at zero, left aligned, normal
// weight, y up. Tests of layout or weight pass their own values.
Verts Text(std::string_view text, Vec2 origin = {0, 0}, float size = 6, TextAlign align = TextAlign::Left,
           float thickness = 1, bool yUp = true, Color color = colors::White) {
    Verts v;
    TriangleSink sink(v);
    DrawText(sink, text, origin, size, color, align, thickness, yUp);
    return v;
}

// Starts inside out so that the first vertex sets all four sides. For an empty list it stays that
// way, with the minimum above the maximum.
struct Box {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
};

Box Bounds(const Verts& v) {
    Box b;
    for (const DrawVertex& d : v) {
        b.minX = std::min(b.minX, d.x);
        b.maxX = std::max(b.maxX, d.x);
        b.minY = std::min(b.minY, d.y);
        b.maxY = std::max(b.maxY, d.y);
    }
    return b;
}

// Takes absolute areas, so the winding does not matter, but overlapping triangles count twice.
// StrokesNeverOverlap relies on that when it compares this sum with sampled coverage.
double TotalArea(const Verts& v) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        sum += 0.5 * std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                               (v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x));
    }
    return sum;
}

// Counts the triangles containing a point; triangles are binned by x so long strings stay quick.
class Coverage {
public:
    // Keeps a reference to v, so the list must outlive this object and stay unchanged. x0_ and
    // binWidth_ have to be set before the loop, because Bin() uses both.
    explicit Coverage(const Verts& v) : v_(v) {
        Box b = Bounds(v);
        x0_ = b.minX;
        // The floor keeps Bin() from dividing by zero when the vertices share one x.
        binWidth_ = std::max((b.maxX - b.minX) / kBins, 1e-6f);
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            float lo = std::min({v[i].x, v[i + 1].x, v[i + 2].x}),
                  hi = std::max({v[i].x, v[i + 1].x, v[i + 2].x});
            // A triangle goes into every bin its x range touches, so At() needs to look in one bin
            // only and meets it there once. With bins 1 wide starting at 0, a triangle from 2.5 to
            // 4.2 lands in bins 2, 3 and 4.
            for (int k = Bin(lo); k <= Bin(hi); ++k) bins_[k].push_back(i);
        }
    }
    int At(Vec2 p) const {
        int n = 0;
        for (std::size_t i : bins_[Bin(p.x)]) {
            auto side = [&](const DrawVertex& a, const DrawVertex& b) {
                return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            };
            float s0 = side(v_[i], v_[i + 1]), s1 = side(v_[i + 1], v_[i + 2]), s2 = side(v_[i + 2], v_[i]);
            if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) ++n;
        }
        return n;
    }

private:
    static constexpr int kBins = 256;
    // The rightmost vertex works out at index 256, one past the end, and is clamped to 255. The
    // same clamp sends points outside the bounds to an edge bin, where the side tests turn them
    // down.
    int Bin(float x) const { return std::clamp(int((x - x0_) / binWidth_), 0, kBins - 1); }
    const Verts& v_;
    float x0_, binWidth_;
    std::vector<std::size_t> bins_[kBins];
};

// Compares positions in order and ignores colour, so the same shape emitted in another order
// counts as different. shiftB is added to b before comparing, and a tolerance of 0 asks for equal
// coordinates.
bool SameVertices(const Verts& a, const Verts& b, Vec2 shiftB = {0, 0}, float tolerance = 1e-4f) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i].x - (b[i].x + shiftB.x)) > tolerance ||
            std::fabs(a[i].y - (b[i].y + shiftB.y)) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string Printable() {
    std::string s;
    for (int c = 33; c <= 126; ++c) s += char(c);
    return s;
}

TEST(VectorFont, EveryPrintableCharacterDrawsWithinItsLine) {
    const float size = 12;
    for (int c = 32; c <= 126; ++c) {
        const std::string s(1, char(c));
        Verts v = Text(s, {0, 0}, size);
        if (c == ' ') {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_FALSE(v.empty()) << "'" << s << "'";
        ASSERT_EQ(v.size() % 3, 0u) << "'" << s << "'";
        for (const DrawVertex& d : v) {
            ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << "'" << s << "'";
        }
        // Ink stays between the descender and a little above the cap height, inside the measured width,
        // and is no smaller than the dot of a full stop.
        Box b = Bounds(v);
        // For size 12 the limits are y from -6 to 15.6 and at least 2.16 square units of ink;
        // sideways, strokes may stick out by 1.2 beyond the measured width.
        EXPECT_GE(b.minY, -0.5f * size) << "'" << s << "'";
        EXPECT_LE(b.maxY, 1.3f * size) << "'" << s << "'";
        EXPECT_GE(b.minX, -0.1f * size) << "'" << s << "'";
        EXPECT_LE(b.maxX, MeasureText(s, size) + 0.1f * size) << "'" << s << "'";
        EXPECT_GT(TotalArea(v), 0.015 * size * size) << "'" << s << "'";
    }
}

TEST(VectorFont, GlyphsAreDistinct) {
    std::vector<Verts> glyphs;
    // Drawn at the same origin and size, so two lists can match only if the glyphs themselves do.
    // Index i stands for character 33 + i, which the failure message uses.
    for (int c = 33; c <= 126; ++c) glyphs.push_back(Text(std::string(1, char(c))));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
            EXPECT_FALSE(SameVertices(glyphs[i], glyphs[j]))
                << "'" << char(33 + i) << "' and '" << char(33 + j) << "'";
        }
    }
}

// Translucent text must blend evenly: crossing strokes are merged, so no point is covered twice.
TEST(VectorFont, StrokesNeverOverlap) {
    for (float thickness : {1.0f, 1.5f}) {
        for (const char* text : {"GAME OVER", "+10 TAP TO PLAY", "8%&@#$*", "Quick fox, jumps!"}) {
            Verts v = Text(text, {0, 0}, 6, TextAlign::Left, thickness);
            Box b = Bounds(v);
            Coverage coverage(v);
            int overlaps = 0, covered = 0;
            const int nx = 400, ny = 60;
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    // The sines shift each sample by at most 0.3 of a cell, so it stays between
                    // 0.2 and 0.8 of its own cell but off the straight lines that letter strokes
                    // follow.
                    Vec2 p{b.minX +
                               (b.maxX - b.minX) * (float(i) + 0.5f + 0.3f * std::sin(float(i * 7 + j))) / nx,
                           b.minY + (b.maxY - b.minY) *
                                        (float(j) + 0.5f + 0.3f * std::cos(float(i + j * 5))) / ny};
                    int n = coverage.At(p);
                    // Counts sample points covered more than once, while covered adds up every hit
                    // for the area check below.
                    overlaps += n > 1;
                    covered += n;
                }
            }
            EXPECT_EQ(overlaps, 0) << text << " at thickness " << thickness;
            // Sampled coverage agrees with the triangles' area, so the merge left no holes either.
            double box = double(b.maxX - b.minX) * (b.maxY - b.minY);
            // The share of hits among 24000 samples times the box area should match the summed
            // triangle area to within 3 percent. A hole left by merging strokes is not in the
            // triangles either, so the two checks work as a pair.
            EXPECT_NEAR(covered * box / (nx * ny), TotalArea(v), 0.03 * TotalArea(v)) << text;
        }
    }
}

TEST(VectorFont, MeasureTextGrowsWithEveryCharacter) {
    std::string all(" ");
    all += Printable();
    // Ends with a space and a character that has no glyph: both must still widen the line,
    // although the space draws nothing.
    all += " \x01";
    float previous = 0;
    for (std::size_t n = 1; n <= all.size(); ++n) {
        // Measures prefixes of growing length, so a character that added no width, or took some
        // away, is named in the failure.
        float w = MeasureText(std::string_view(all).substr(0, n), 10);
        EXPECT_GT(w, previous) << "adding '" << all[n - 1] << "'";
        previous = w;
    }
    EXPECT_EQ(MeasureText("", 10), 0.0f);
    // Width scales in proportion to size, so three times the size is three times the width.
    EXPECT_NEAR(MeasureText("SCORE 42", 30), 3 * MeasureText("SCORE 42", 10), 1e-3f);
    // The widest line counts; digits share one width so a counting score keeps its place.
    EXPECT_FLOAT_EQ(MeasureText("AB\nABCD\nA", 10), MeasureText("ABCD", 10));
    EXPECT_FLOAT_EQ(MeasureText("111", 10), MeasureText("808", 10));
    EXPECT_LT(MeasureText("ill", 10), MeasureText("MWW", 10));
}

// The measured width runs from ink to ink: the gap after the last letter is not part of it.
// Otherwise the right edge would miss by more than the 0.24 allowed at size 24.
TEST(VectorFont, LeftAlignedInkSpansTheMeasuredWidth) {
    for (const char* text : {"HELLO", "TAP TO PLAY", "OX"}) {
        const float size = 24;
        Verts v = Text(text, {100, 50}, size);
        Box b = Bounds(v);
        EXPECT_NEAR(b.minX, 100, 0.01f * size) << text;
        EXPECT_NEAR(b.maxX, 100 + MeasureText(text, size), 0.01f * size) << text;
    }
}

TEST(VectorFont, AlignmentShiftsEachLineByItsWidth) {
    const float size = 8;
    const Vec2 origin{50, 20};
    // The leading newline puts ABCD on the second line, so bottom has the same y as in the
    // two-line text and only x can differ.
    Verts top = Text("AB", origin, size), bottom = Text("\nABCD", origin, size);
    const float wTop = MeasureText("AB", size), wBottom = MeasureText("ABCD", size);
    // share is the part of a line's own width by which it moves left: half for centred, the whole
    // for right aligned. Lines of different width therefore move by different amounts.
    for (auto [align, share] : {std::pair{TextAlign::Center, 0.5f}, std::pair{TextAlign::Right, 1.0f}}) {
        Verts v = Text("AB\nABCD", origin, size, align);
        ASSERT_EQ(v.size(), top.size() + bottom.size());
        // Vertices come out line by line, so the first top.size() belong to AB and the rest to
        // ABCD. The size check above keeps this split in range.
        Verts first(v.begin(), v.begin() + std::ptrdiff_t(top.size())),
            second(v.begin() + std::ptrdiff_t(top.size()), v.end());
        EXPECT_TRUE(SameVertices(first, top, {-share * wTop, 0}));
        EXPECT_TRUE(SameVertices(second, bottom, {-share * wBottom, 0}));
    }
}

TEST(VectorFont, LinesStackDownwardsInBothYDirections) {
    const float size = 10;
    const Vec2 origin{5, 300};
    Verts up = Text("Ag\nB", origin, size, TextAlign::Left, 1, true);
    Verts down = Text("Ag\nB", origin, size, TextAlign::Left, 1, false);
    ASSERT_EQ(up.size(), down.size());
    for (std::size_t i = 0; i < up.size(); ++i) {
        ASSERT_NEAR(up[i].x, down[i].x, 1e-4f);
        // Flipping yUp changes only the sign of the height above the origin; the vertex order and
        // x stay the same, which is why the lists can be compared index by index.
        ASSERT_NEAR(up[i].y - origin.y, -(down[i].y - origin.y), 1e-3f);  // mirrored about the baseline
    }
    // The second line sits one line height lower: below in world space, further down the screen.
    Verts b = Text("B", origin, size, TextAlign::Left, 1, true);
    // The last b.size() vertices are the second line, to be matched with a lone B moved down by
    // one line height.
    Verts second(up.end() - std::ptrdiff_t(b.size()), up.end());
    EXPECT_TRUE(SameVertices(second, b, {0, -TextLineHeight(size)}, 1e-3f));
    Box capsDown = Bounds(Text("B", origin, size, TextAlign::Left, 1, false));
    EXPECT_LT(capsDown.minY, origin.y);  // caps rise towards smaller y on screen
    EXPECT_GT(TextLineHeight(size), size * 1.3f);
}

TEST(VectorFont, UnknownCharactersDrawOneBoxEach) {
    // The control character has no glyph, so its box is the reference for the comparisons below.
    Verts box = Text("\x01");
    ASSERT_FALSE(box.empty());
    EXPECT_TRUE(SameVertices(Text("\x7f"), box));
    EXPECT_TRUE(SameVertices(Text("\xc3\xa9"), box));  // a two-byte UTF-8 letter is one box
    // Bytes that are not UTF-8: one box per ill-formed part, a stray continuation byte and a cut sequence
    // too.
    EXPECT_TRUE(SameVertices(Text("\x80"), box));
    // The first two bytes of a three-byte sequence are a valid beginning that was cut off, so
    // together they count as one ill-formed part, not two.
    EXPECT_TRUE(SameVertices(Text("\xe2\x82"), box));
    // After ED a second byte of A0 is not allowed, so the ED stands alone and the two bytes after
    // it are strays: three parts, three boxes.
    EXPECT_FLOAT_EQ(MeasureText("\xed\xa0\x80", 6), MeasureText("\x01\x01\x01", 6));  // a surrogate: three
    EXPECT_FLOAT_EQ(MeasureText("\xc3\xa9", 6), MeasureText("\x01", 6));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xac escape. The three bytes are one character and so one box wide.
    EXPECT_FLOAT_EQ(MeasureText("a\xe2\x82\xac"
                                "b",
                                6),
                    MeasureText("a\x01"
                                "b",
                                6));
    for (int c = 33; c <= 126; ++c) EXPECT_FALSE(SameVertices(Text(std::string(1, char(c))), box)) << char(c);
    // Carriage returns vanish.
    EXPECT_TRUE(SameVertices(Text("A\r\nB"), Text("A\nB")));
}

TEST(VectorFont, ThicknessChangesInkButNotLayout) {
    const float size = 20;
    double thin = TotalArea(Text("GAME OVER", {0, 0}, size, TextAlign::Left, 0.7f));
    double normal = TotalArea(Text("GAME OVER", {0, 0}, size, TextAlign::Left, 1.0f));
    double bold = TotalArea(Text("GAME OVER", {0, 0}, size, TextAlign::Left, 1.4f));
    EXPECT_LT(thin, normal);
    EXPECT_LT(normal, bold);
    // Centred text keeps its centre whatever the weight.
    Box a = Bounds(Text("TAP", {0, 0}, size, TextAlign::Center, 0.7f));
    Box c = Bounds(Text("TAP", {0, 0}, size, TextAlign::Center, 1.4f));
    // Centred at x = 0, the left and right edges should be mirror images, so their sum is near
    // zero; the allowance at size 20 is 0.4. Heavier strokes may widen the ink but must do so
    // evenly on both sides.
    EXPECT_NEAR(a.minX + a.maxX, 0, 0.02f * size);
    EXPECT_NEAR(c.minX + c.maxX, 0, 0.02f * size);
    EXPECT_GT(c.maxX - c.minX, a.maxX - a.minX);
}

TEST(VectorFont, DrawsInTheGivenColourAndNothingWhenEmpty) {
    const Color gold{1, 0.8f, 0.2f, 0.5f};
    Verts v = Text("+10", {0, 0}, 10, TextAlign::Left, 1, true, gold);
    ASSERT_FALSE(v.empty());
    // Alpha is compared too, so a half-transparent colour has to reach every vertex unchanged.
    for (const DrawVertex& d : v) ASSERT_EQ(d.color, gold);
    EXPECT_TRUE(Text("").empty());
    // Spaces and line breaks move the pen but leave no triangles, just as an empty string or a
    // size of 0 does.
    EXPECT_TRUE(Text("   \n ").empty());
    EXPECT_TRUE(Text("ABC", {0, 0}, 0).empty());
}

TEST(VectorFont, RedrawingIntoAClearedBufferDoesNotGrowIt) {
    Verts buffer;
    // Room for 65536 vertices, well beyond one frame, so the first frame already fits. The
    // ASSERT_LT below confirms that space is left over.
    buffer.reserve(64 * 1024);
    auto frame = [&] {
        buffer.clear();
        TriangleSink sink(buffer);
        DrawText(sink, "SCORE 1234", {540, 100}, 80, colors::White, TextAlign::Center, 1, false);
        DrawText(sink, "TAP TO PLAY", {540, 900}, 60, colors::White, TextAlign::Center, 1.3f, false);
        DrawText(sink, "+10", {0, 0}, 1, {1, 1, 1, 0.5f}, TextAlign::Left, 1, true);
    };
    frame();
    // A copy, because the second frame overwrites the buffer it is compared with.
    const Verts first = buffer;
    const std::size_t capacity = buffer.capacity();
    ASSERT_LT(buffer.size(), capacity);
    frame();
    EXPECT_EQ(buffer.capacity(), capacity);
    // With a tolerance of 0 the second frame must repeat the first one's positions exactly, so
    // nothing may carry over from one drawing to the next.
    EXPECT_TRUE(SameVertices(buffer, first, {0, 0}, 0));
}

}  // namespace
}  // namespace qvr
