// The look of one planet: its pattern image and its colour.
#pragma once

#include "engine/render/Graphics.hpp"

namespace qvr {

class PlanetDrawingInfo {
public:
    PlanetDrawingInfo(SpritePtr pattern, Color color) : Pattern(std::move(pattern)), Color_(color) {}
    const SpritePtr Pattern;
    Color GetColor() const { return Color_; }

private:
    const Color Color_;
};

}  // namespace qvr
