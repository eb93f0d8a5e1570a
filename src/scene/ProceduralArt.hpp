// The game's art, drawn from code: planets and their patterns, the rocket, flashes, stars, UI icons, and
// the landing animations that squash a planet and flash it.
//
// Every sprite lives in the unit square (-0.5..0.5 on both axes, +y up). Sprites meant to be tinted are
// white; full-colour sprites (earth, moon, rocket, gift badge) are drawn with a white renderer. Each sprite
// is built once, on first use, and the same pointer is returned ever after: the game compares sprites by
// identity (a pattern is "the one used just before").
#pragma once

#include <vector>

#include "engine/render/Graphics.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr::art {

struct PlanetArt {
    std::vector<SpritePtr> patterns;  // drawn over the tinted body: translucent white and black, each named
    SpritePtr earth;                  // the first planet, full colour
    SpritePtr moon;                   // the second planet, full colour
    SpritePtr body;                   // white disc of radius 0.5, tinted with the planet colour
    SpritePtr shade;                  // translucent black crescent over the body's lower right
    SpritePtr glow;                   // radial glow behind the planet (about twice its size)
    SpritePtr ring;                   // the active planet's marker: a thin dashed ring near radius 0.5
    SpritePtr giftMarker;             // badge with a "+" and a rocket, full colour
};
const PlanetArt& Planets();

SpritePtr RocketSprite();  // full colour, nose along +y
SpritePtr FlashSprite();   // white burst for landings
SpritePtr StarSprite();    // small white four-point twinkle for the starfield
SpritePtr Disc();          // plain white disc of radius 0.5

// The colours of the app icon: the sky of a new run (the score-0 band) and the glow of its planet.
struct IconColors {
    Color skyTop, skyBottom, planetGlow;
};
IconColors AppIconColors();

// UI icons: white on transparent.
SpritePtr SoundOnIcon();
SpritePtr SoundOffIcon();
SpritePtr PauseIcon();
SpritePtr PlayIcon();
SpritePtr ShareIcon();
SpritePtr RateIcon();
SpritePtr LeaderboardIcon();
SpritePtr HomeIcon();
SpritePtr RestartIcon();
SpritePtr PlusRocketIcon();

// Adds the landing clips "Hit1", "Hit2" and "Hit3" (growing in strength) to `animator`. Each squashes
// `gfxHolder` around the scale it finds when the clip starts and restores that scale exactly at the end;
// `flash` (showing FlashSprite) flares and grows, and is hidden again when the clip ends.
void AddHitAnimations(Animator& animator, SceneObject& gfxHolder, SpriteRenderer& flash);

}  // namespace qvr::art
