// The 1080 x 1920 canvas the interface is laid out on, and how it meets a window: the window's size with
// the edges its interface keeps clear of (a notch, rounded corners, a home bar), and the canvas fitted
// into what is left.
#pragma once

#include "engine/core/Math.hpp"

namespace qvr {

constexpr float kCanvasWidth = 1080;
constexpr float kCanvasHeight = 1920;

// Pixels at each edge of a window.
struct Insets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

// The window the game is laid out for.
struct ViewShape {
    int width = 1080, height = 1920;  // pixels
    Insets safe;                      // what the interface keeps clear of; the picture still fills it all

    ViewShape() = default;
    ViewShape(int w, int h, Insets insets = {}) : width(w), height(h), safe(insets) {}

    // Width / height of the whole window (9:16 for a window of no size).
    float Aspect() const;
    // Width / height of what lies between the side insets, over the whole height: what play may use.
    float SafeAspect() const;
    bool operator==(const ViewShape&) const = default;
};

// The canvas fitted inside the window's safe area with one scale and centred there, so a window of another
// shape gets room at the sides or at the top and bottom. Widgets anchored to an edge of the safe area move
// into that room (see AnchorShift).
struct CanvasTransform {
    float scale = 1;
    Vec2 offset;  // pixel position of the canvas's top-left corner
    // The safe area in canvas units: the canvas itself, and on a window of another shape more.
    Vec2 safeMin{0, 0}, safeMax{kCanvasWidth, kCanvasHeight};

    static CanvasTransform Fit(const ViewShape& view);
    static CanvasTransform Fit(int pixelWidth, int pixelHeight) {
        return Fit(ViewShape{pixelWidth, pixelHeight});
    }
    Vec2 ToPixels(Vec2 canvas) const { return {offset.x + canvas.x * scale, offset.y + canvas.y * scale}; }
    // For pointer mapping; a point beside the canvas maps outside 0..1080 x 0..1920.
    Vec2 ToCanvas(Vec2 pixel) const {
        return scale > 0 ? Vec2{(pixel.x - offset.x) / scale, (pixel.y - offset.y) / scale} : Vec2{};
    }
    // How far a widget laid out on the canvas moves to keep its place against the safe area: `anchor` is
    // the point of the safe area it keeps to, (0, 0) its top-left corner, (1, 1) its bottom-right, (0.5, 0.5)
    // its middle, where the canvas sits, so a middle-anchored widget never moves.
    Vec2 AnchorShift(Vec2 anchor) const;
};

// Points of the safe area a widget may keep to (UIWidget::anchor).
namespace anchors {
constexpr Vec2 TopLeft{0, 0}, Top{0.5f, 0}, TopRight{1, 0}, Middle{0.5f, 0.5f}, Bottom{0.5f, 1};
}  // namespace anchors

}  // namespace qvr
