// Where the canvas's widgets land in a window's pixels, as the draw list draws them (the game's own
// ScreenProbe): a widget's rectangle and a label's ink, both moved by the widget's anchor.
#pragma once

#include <ostream>

#include "scene/ScreenProbe.hpp"

namespace qvr {

inline std::ostream& operator<<(std::ostream& os, const ScreenBox& r) {
    return os << "[" << r.x0 << ".." << r.x1 << "] x [" << r.y0 << ".." << r.y1 << "]";
}

}  // namespace qvr

namespace qvr::test {

using Rect = ScreenBox;

inline Rect PixelRect(const CanvasTransform& canvas, const UIWidget& w) { return WidgetOnScreen(canvas, w); }
inline Rect Ink(const CanvasTransform& canvas, const TextLabel& label) { return InkOnScreen(canvas, label); }

}  // namespace qvr::test
