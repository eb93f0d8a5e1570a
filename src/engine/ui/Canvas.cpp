/*
 * Fits a fixed-size canvas into the part of a window that its safe insets leave free. Fit finds
 * the scale, the offset and the safe area's corners in canvas units; AnchorShift then uses those
 * corners to move content towards an edge. Insets go through Clean first, the second of each pair
 * limited to the room the first left, so the free size does not turn negative.
 */
#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

namespace qvr {
namespace {
// An inset that is not a number, negative or larger than the window counts as what fits.
float Clean(float inset, float room) { return std::isfinite(inset) ? std::clamp(inset, 0.0f, room) : 0.0f; }
}  // namespace

float ViewShape::Aspect() const {
    return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 9.0f / 16.0f;
}

// The safe width over the full height: 2000 x 1000 with 100 on the left and right gives 1.8.
// Insets that use up the width fall back to the whole window's ratio.
float ViewShape::SafeAspect() const {
    if (width <= 0 || height <= 0) return Aspect();
    const float w = static_cast<float>(width);
    const float left = Clean(safe.left, w), right = Clean(safe.right, w - Clean(safe.left, w));
    const float inside = w - left - right;
    return inside > 0 ? inside / static_cast<float>(height) : Aspect();
}

CanvasTransform CanvasTransform::Fit(const ViewShape& view) {
    CanvasTransform t;
    const float w = static_cast<float>(std::max(view.width, 0)),
                h = static_cast<float>(std::max(view.height, 0));
    const float left = Clean(view.safe.left, w), right = Clean(view.safe.right, w - left);
    const float top = Clean(view.safe.top, h), bottom = Clean(view.safe.bottom, h - top);
    const float sw = w - left - right, sh = h - top - bottom;
    // The smaller ratio keeps the whole canvas inside; the offset then splits the spare room
    // evenly.
    t.scale = std::min(sw / kCanvasWidth, sh / kCanvasHeight);
    t.offset = {left + (sw - kCanvasWidth * t.scale) * 0.5f, top + (sh - kCanvasHeight * t.scale) * 0.5f};
    // ToCanvas is called on t itself, so scale and offset are set first. At scale 0 the corners
    // keep their defaults.
    if (t.scale > 0) {
        t.safeMin = t.ToCanvas({left, top});
        t.safeMax = t.ToCanvas({w - right, h - bottom});
    }
    return t;
}

Vec2 CanvasTransform::AnchorShift(Vec2 anchor) const {
    if (anchor.x == 0.5f && anchor.y == 0.5f) return {};
    const Vec2 canvas{kCanvasWidth, kCanvasHeight};
    // Blends from min at anchor 0 to max - size at 1, lining up the canvas edge with the safe
    // edge. With min -20, max 120 and size 100, the shift runs from -20 through 0 to 20.
    auto axis = [](float a, float min, float max, float size) { return min * (1 - a) + (max - size) * a; };
    return {axis(anchor.x, safeMin.x, safeMax.x, canvas.x), axis(anchor.y, safeMin.y, safeMax.y, canvas.y)};
}

}  // namespace qvr
