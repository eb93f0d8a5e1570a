// What a picture of the game shows of play and of its HUD, in the picture's pixels: the HUD's shown parts
// and everything each planet from the active one to the third ahead draws. Tests and the browser's test
// hook check with it that no target lies under the HUD and that all of it is on the window; reading it
// changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Function.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr {

class Engine;
class SceneObject;
class TextLabel;
class UIWidget;

struct ScreenBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0, y0 the least
    bool Overlaps(const ScreenBox& o) const { return o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1; }
    // `o` lies inside, give or take `slack`.
    bool Holds(const ScreenBox& o, float slack = 0.5f) const {
        return o.x0 >= x0 - slack && o.x1 <= x1 + slack && o.y0 >= y0 - slack && o.y1 <= y1 + slack;
    }
};

struct ScreenPart {
    std::string what;    // "pause", "score", "best", "plus rocket"; a planet's drawing by its object's name
    int32_t ahead = -1;  // a planet's: how far ahead of the active one (0: the active one); -1: the HUD's
    ScreenBox box;       // pixels, y down
    ScreenBox world;     // a planet's drawing in world units
};

// The parts as a picture of `picture`'s size and insets shows them (the game's own window: engine.view).
std::vector<ScreenPart> ProbeScreen(const Engine& engine, const ViewShape& picture);

// A canvas widget's rectangle, and a canvas label's ink (from the triangles the draw list draws for it),
// where the picture whose canvas is `canvas` shows them.
ScreenBox WidgetOnScreen(const CanvasTransform& canvas, const UIWidget& widget);
ScreenBox InkOnScreen(const CanvasTransform& canvas, const TextLabel& label);

// Everything under `o` that draws in the world (sprites, world labels), as boxes in world units, with
// their objects' names (a label's with its text).
void ForEachDrawnInWorld(const SceneObject& o,
                         FunctionRef<void(std::string_view what, ScreenBox world)> take);

}  // namespace qvr
