// Built-in stroke font for printable ASCII: rounded, bold strokes drawn as triangles, no textures.
//
// Glyphs are polylines on a grid 6 units tall (cap height), baseline at 0, x-height 4, descenders to -2.
// `size` everywhere is the cap height in the caller's units. Digits share one advance so a counting
// score does not jitter.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/Math.hpp"
#include "engine/render/Tessellate.hpp"

namespace qvr {

enum class TextAlign { Left, Center, Right };

// Width of the widest line of `text` (lines split at '\n') for cap height `size`; this is the ink width
// at the default thickness. Layout never depends on thickness.
float MeasureText(std::string_view text, float size);

// How far the ink of `text` reaches above the first line's baseline and below the last line's, for cap
// height `size` at the default thickness: a little over `size` above for capitals, and below a hair for
// them, more for descenders. An empty text has no ink (both 0).
struct TextInkHeight {
    float above = 0, below = 0;
};
TextInkHeight MeasureTextInkHeight(std::string_view text, float size);

// Distance between the baselines of consecutive lines.
float TextLineHeight(float size);

// Appends the triangles of `text`. `origin` is on the baseline of the first line, at its left end, middle
// or right end as `align` says; each line is aligned on its own. `thickness` scales the stroke width
// (1 is the designed weight). With `yUp` +y points up (world space); otherwise +y points down (screen
// pixels, which mirrors the triangles' winding) and following lines go down the screen either way. Characters
// outside the font draw as a small box (one per UTF-8 character, or per ill-formed part of bytes that are
// not UTF-8, as Utf8.hpp reads them). Strokes never overlap each other, so
// translucent text blends evenly.
//
// Each glyph's triangles are built on first use for a given thickness and kept (per thread) for later
// calls, so keep to a few distinct thickness values.
void DrawText(TriangleSink& sink, std::string_view text, Vec2 origin, float size, Color color,
              TextAlign align = TextAlign::Left, float thickness = 1.0f, bool yUp = true);

// Where each glyph of `text` goes, laid out as DrawText lays it out: Glyph is called with the glyph's
// index (below GlyphCount()) and the transform from its mesh's units to the caller's.
class GlyphVisitor {
public:
    virtual void Glyph(int glyph, const Affine2& xf) = 0;

protected:
    ~GlyphVisitor() = default;
};
void LayOutText(std::string_view text, Vec2 origin, float size, TextAlign align, bool yUp,
                GlyphVisitor& visitor);

// How many glyph meshes there are (every printable character and the box for the others), and one of
// them at the designed weight (or `thickness` times it), in its own units (+y up). The span lasts until
// the next text call.
int GlyphCount();
std::span<const DrawVertex> GlyphMesh(int glyph, float thickness = 1.0f);
// The stroke weight of bold text (TextLabel::bold), times the designed one.
constexpr float kBoldThickness = 1.6f;

}  // namespace qvr
