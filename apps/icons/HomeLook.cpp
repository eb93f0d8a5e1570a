/*
 * Reads the home screen's sky colours, title bounds and button box out of a running engine, and
 * draws the title as a picture that fits those bounds. SettleHome steps the host and calls
 * ReadHomeLook on each uncovered frame until two readings agree. The resulting HomeLook then goes
 * to DrawHomeTitle and HomeLookJson. ReadHomeLook and DrawHomeTitle both take the lettering from
 * TitleTriangles, so the picture matches the box only while the scene stays as it was when the
 * look was read.
 */
#include "HomeLook.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "GameHost.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Trace.hpp"
#include "engine/render/SoftRaster.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/text/NumberText.hpp"

namespace qvr::icons {
namespace {

// What the home panel names its title lines and its main button (scene/MenuLayout.cpp).
constexpr const char* kTitleLabels[] = {"Title", "Subtitle"};
constexpr const char* kMainButton = "tapToPlayBtn";
constexpr int kSamples = 4;  // per pixel side, as the icons and the draw list's bakes

// Returns the first visible match in the widget list, or null. The kind test comes before the name
// so that callers can cast the result to the matching class.
const UIWidget* FindShown(const Engine& engine, const char* name, uint16_t kind) {
    for (const UIWidget* w : engine.ui.Widgets())
        if (w->IsA(kind) && w->Visible() && w->Object().Name() == name) return w;
    return nullptr;
}

// Where the draw list puts a widget among the others: full-screen images of negative order behind
// everything, the rest of the canvas by order, ties in creation order.
std::tuple<int, int, uint64_t> DrawPlace(const UIWidget& w) {
    // Tuples compare from left to right, so the background flag outweighs the order: a full-screen
    // image of order -5 gives {0, -5, ...} and sorts below a small image of order -9, which gives
    // {1, -9, ...}.
    const auto* image = w.IsA(ComponentKind::Image) ? static_cast<const Image*>(&w) : nullptr;
    const bool background = image && image->fullScreen && w.sortingOrder < 0;
    return {background ? 0 : 1, w.sortingOrder, w.CreationIndex()};
}

// Lays one colour over an opaque one. The result has alpha 1 again, so layers can be folded in one
// after another from the bottom up.
Color Over(Color below, Color above) {
    const float a = std::clamp(above.a, 0.0f, 1.0f);
    return {Mix(below.r, above.r, a), Mix(below.g, above.g, a), Mix(below.b, above.b, a), 1};
}

// The title's labels, drawn as the draw list lays out canvas text, in canvas units (y down). False when
// one is not shown.
bool TitleTriangles(const Engine& engine, std::vector<DrawVertex>& out, std::string& error) {
    out.clear();
    // Both labels go through one sink into `out`, so their triangles share one list and one set of
    // bounds.
    TriangleSink sink(out);
    for (const char* name : kTitleLabels) {
        const auto* label = static_cast<const TextLabel*>(FindShown(engine, name, ComponentKind::Label));
        if (!label || label->worldSpace) {
            error = std::string("the home screen shows no \"") + name +
                    "\" label, which the loading page draws: is the home panel up?";
            return false;
        }
        const TextPlacement place = PlaceText(*label);
        const TextAlign align = label->alignment == TextAlignment::Left    ? TextAlign::Left
                                : label->alignment == TextAlignment::Right ? TextAlign::Right
                                                                           : TextAlign::Center;
        DrawText(sink, label->text, place.origin, place.size, label->color, align, 1.0f, false);
    }
    // Labels can be shown and still yield no triangles. That has to count as failure, because
    // ReadHomeLook starts its bounds from the first vertex.
    if (out.empty()) error = "the home screen's title and subtitle have no ink to draw";
    return !out.empty();
}

// Clamps and rounds each channel to a byte and leaves alpha out: 0.5 * 255 = 127.5 rounds to 128,
// written as "80".
std::string Hex(Color c) {
    const char* digits = "0123456789abcdef";
    std::string text = "#";
    for (float v : {c.r, c.g, c.b}) {
        const int byte = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Floats as their shortest text, not as the doubles they widen to.
std::string BoxJson(const CanvasBox& box) {
    return JsonObject()
        .Raw("left", FormatFloat(box.left))
        .Raw("top", FormatFloat(box.top))
        .Raw("width", FormatFloat(box.width))
        .Raw("height", FormatFloat(box.height))
        .Close();
}

}  // namespace

bool ReadHomeLook(const Engine& engine, float pixelsPerUnit, HomeLook& look, std::string& error) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(pixelsPerUnit > 0) || pixelsPerUnit > 8) {
        error = "the title picture's scale must be above 0 and at most 8 pixels per canvas unit";
        return false;
    }
    std::vector<DrawVertex> ink;
    if (!TitleTriangles(engine, ink, error)) return false;
    // Not null here: TitleTriangles has just found this label with the same lookup.
    const UIWidget* title = FindShown(engine, kTitleLabels[0], ComponentKind::Label);
    const UIWidget* button = FindShown(engine, kMainButton, ComponentKind::Widget);
    if (!button) {
        error =
            std::string("the home screen shows no \"") + kMainButton + "\" button, where the page's bar goes";
        return false;
    }

    // The sky: the lowest full-screen gradient, then the flat full-screen layers drawn over it and under
    // the title, in drawing order.
    std::vector<const Image*> layers;
    for (const UIWidget* w : engine.ui.Widgets()) {
        if (!w->IsA(ComponentKind::Image) || !w->Visible()) continue;
        const auto* image = static_cast<const Image*>(w);
        if (image->fullScreen && DrawPlace(*image) < DrawPlace(*title)) layers.push_back(image);
    }
    // Drawing order matters twice below: the search must meet the lowest gradient first, and the
    // blending must go from bottom to top.
    std::sort(layers.begin(), layers.end(),
              [](const Image* a, const Image* b) { return DrawPlace(*a) < DrawPlace(*b); });
    auto sky = std::find_if(layers.begin(), layers.end(), [](const Image* image) {
        return image->fill == Image::Fill::VerticalGradient && image->material;
    });
    // This is the last way to fail. `look` is written only after it, so a caller's look is
    // unchanged when the result is false.
    if (sky == layers.end()) {
        error = "the home screen shows no full-screen sky gradient under its title";
        return false;
    }
    // The image's own colour tints the gradient, and laying the product over black makes the
    // result opaque even where the tint is translucent.
    look.skyTop = Over(colors::Black, (*sky)->material->GetColor("_ColorTop") * (*sky)->color);
    look.skyBottom = Over(colors::Black, (*sky)->material->GetColor("_ColorBot") * (*sky)->color);
    // Layers below the gradient are left out. A flat layer has one colour over its whole area, so
    // it is blended into both ends of the gradient alike.
    for (auto it = sky + 1; it != layers.end(); ++it) {
        if ((*it)->fill != Image::Fill::Color) continue;  // art (the stars) is the game's to show
        look.skyTop = Over(look.skyTop, (*it)->color);
        look.skyBottom = Over(look.skyBottom, (*it)->color);
    }

    // The ink's bounds, a pixel wider for its antialiased edge, on whole pixels of the picture.
    Vec2 lo{ink[0].x, ink[0].y}, hi = lo;
    for (const DrawVertex& v : ink) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    // At 2 pixels per unit, ink from x = 100.3 to 300.2 spans pixels 200.6 to 600.4, which widen
    // to 199 and 602. The box then has left 99.5 and width 201.5, exactly 403 pixels.
    const float x0 = std::floor(lo.x * pixelsPerUnit) - 1, y0 = std::floor(lo.y * pixelsPerUnit) - 1;
    const float x1 = std::ceil(hi.x * pixelsPerUnit) + 1, y1 = std::ceil(hi.y * pixelsPerUnit) + 1;
    look.title = {x0 / pixelsPerUnit, y0 / pixelsPerUnit, (x1 - x0) / pixelsPerUnit,
                  (y1 - y0) / pixelsPerUnit};
    // A widget stores its centre and the box its top-left corner: centre 540 with width 600 gives
    // left 240.
    look.button = {button->center.x - 0.5f * button->size.x, button->center.y - 0.5f * button->size.y,
                   button->size.x, button->size.y};
    look.pixelsPerUnit = pixelsPerUnit;
    return true;
}

// Expects a look that ReadHomeLook filled from the same scene. An empty image means that the
// labels were not found, had no ink, or that the box rounds to no pixels.
RgbaImage DrawHomeTitle(const Engine& engine, const HomeLook& look) {
    RgbaImage out;
    std::vector<DrawVertex> ink;
    std::string error;
    if (!TitleTriangles(engine, ink, error)) return out;
    const float ppu = look.pixelsPerUnit;
    // The box is a whole number of pixels divided by the scale, so the product can miss that
    // number by a float error. Rounding recovers it where truncation could lose a pixel.
    out.width = static_cast<int>(std::lround(look.title.width * ppu));
    out.height = static_cast<int>(std::lround(look.title.height * ppu));
    if (out.width <= 0 || out.height <= 0) return {};
    // The raster works in samples, so the vertices need the same kSamples as Reset below. At 2
    // pixels per unit a unit is 8 samples, and a vertex 10 units right of the box's left edge
    // lands at sample 80.
    const float toSamples = ppu * kSamples;
    for (DrawVertex& v : ink) {
        v.x = (v.x - look.title.left) * toSamples;
        v.y = (v.y - look.title.top) * toSamples;
    }
    SoftRaster canvas;
    canvas.Reset(out.width, out.height, kSamples);
    canvas.Triangles(ink);
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
    canvas.Resolve(out.rgba.data(), static_cast<size_t>(out.width) * 4);
    return out;
}

// Success takes at least two uncovered frames, since the first has nothing to compare with. `look`
// is set only on success.
bool SettleHome(GameHost& host, float pixelsPerUnit, HomeLook& look, std::string& error) {
    constexpr float kFrame = 1.0f / 60;
    // 600 frames of 1/60 s make the ten seconds that the error text below names; change them
    // together.
    constexpr int kMostFrames = 600;
    bool haveLast = false;
    HomeLook last;
    for (int frame = 0; frame < kMostFrames; ++frame) {
        host.Frame(kFrame, {});
        if (host.ErrorLines() > 0) {
            error = "the game logged an error while its home screen came up";
            return false;
        }
        // Covered frames are not read, but they do count towards the limit.
        if (host.Readout().covered) continue;
        HomeLook now;
        // Once the cover is gone a failed reading ends the wait at once, with ReadHomeLook's
        // error; it is not retried on the next frame.
        if (!ReadHomeLook(host.GetEngine(), pixelsPerUnit, now, error)) return false;
        // The comparison is exact, float by float, so even a tiny movement of the title or button
        // keeps the loop going.
        if (haveLast && now == last) {
            look = now;
            return true;
        }
        last = now;
        haveLast = true;
    }
    error = "the home screen was still changing after ten seconds of game time";
    return false;
}

std::string HomeLookJson(const HomeLook& look) {
    return JsonObject()
               .Str("skyTop", Hex(look.skyTop))
               .Str("skyBottom", Hex(look.skyBottom))
               .Raw("title", BoxJson(look.title))
               .Raw("button", BoxJson(look.button))
               .Raw("imageScale", FormatFloat(look.pixelsPerUnit))
               .Close() +
           "\n";
}

}  // namespace qvr::icons
