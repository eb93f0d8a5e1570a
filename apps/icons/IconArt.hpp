// The game's app icon, drawn with its own art: the earth with the rocket on it under the score-0 sky,
// rasterised in software (anti-aliased by supersampling) into RGBA pixels for the PNGs that the browser's
// manifest and the desktop's icon theme take.
#pragma once

#include "Png.hpp"

namespace qvr::icons {

enum class IconShape {
    Rounded,   // a rounded square, transparent in the corners: desktops and browsers that show it as is
    Maskable,  // the sky to every edge and the art inside the central circle a launcher's mask keeps
};

// `size` from 16 to 4096 pixels; anything else gives an empty image.
RgbaImage DrawIcon(int size, IconShape shape);

// The part of a maskable icon that every launcher mask keeps: a circle of this radius (a fraction of the
// size) about the centre.
inline constexpr float kMaskableSafeRadius = 0.4f;

}  // namespace qvr::icons
