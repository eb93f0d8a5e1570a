// Text on the 1080 x 1920 canvas, made the one way every screen of the game makes it.
#pragma once

#include <string>

#include "platform/Graphics.hpp"
#include "platform/Scene.hpp"

namespace qvr {

// A label object named `name` under `parent`: centred at `center`, `width` wide (what left and right
// alignment go by) and one and a half lines tall.
TextLabel& AddCanvasLabel(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float fontSize,
                          std::string text, Color color, int order, float width = 1000);

}  // namespace qvr
