// Where the canvas's widgets land in a window's pixels, as the draw list draws them: a widget's
// rectangle and a label's ink, both moved by the widget's anchor.
#pragma once

#include <algorithm>
#include <ostream>
#include <vector>

#include "engine/render/Graphics.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr::test {

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(const Rect& r, float eps = 0.5f) const {  // r lies inside, give or take eps
        return r.x0 >= x0 - eps && r.x1 <= x1 + eps && r.y0 >= y0 - eps && r.y1 <= y1 + eps;
    }
    bool Overlaps(const Rect& r) const { return r.x0 < x1 && x0 < r.x1 && r.y0 < y1 && y0 < r.y1; }
    bool Empty() const { return !(x1 > x0 && y1 > y0); }
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "[" << r.x0 << ".." << r.x1 << "] x [" << r.y0 << ".." << r.y1 << "]";
}

inline Rect PixelRect(const CanvasTransform& canvas, const UIWidget& w) {
    const Vec2 center = w.PlacedCenter(canvas);
    const Vec2 a = canvas.ToPixels(center - w.size * 0.5f), b = canvas.ToPixels(center + w.size * 0.5f);
    return {a.x, a.y, b.x, b.y};
}

// The ink of a label's text, in pixels, from the triangles the draw list would append for it; empty for no
// text.
inline Rect Ink(const CanvasTransform& canvas, const TextLabel& label) {
    const TextPlacement place = PlaceText(label);
    std::vector<DrawVertex> vertices;
    TriangleSink sink(vertices);
    const TextAlign align = label.alignment == TextAlignment::Left    ? TextAlign::Left
                            : label.alignment == TextAlignment::Right ? TextAlign::Right
                                                                      : TextAlign::Center;
    DrawText(sink, label.text, canvas.ToPixels(place.origin + canvas.AnchorShift(label.anchor)),
             place.size * canvas.scale, label.color, align, label.bold ? kBoldThickness : 1.0f, false);
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const DrawVertex& v : vertices)
        r = {std::min(r.x0, v.x), std::min(r.y0, v.y), std::max(r.x1, v.x), std::max(r.y1, v.y)};
    return r;
}

}  // namespace qvr::test
