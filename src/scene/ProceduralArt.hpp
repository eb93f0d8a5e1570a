// Placeholder until the procedural art lands (being written): plain discs.
#pragma once

#include <vector>

#include "platform/Animator.hpp"
#include "platform/Graphics.hpp"
#include "platform/SceneObject.hpp"

namespace qvr::art {

struct PlanetArt {
    std::vector<SpritePtr> patterns;
    SpritePtr earth, moon, body, shade, glow, ring, giftMarker;
};
const PlanetArt& Planets();
SpritePtr RocketSprite();
SpritePtr FlashSprite();
SpritePtr StarSprite();
SpritePtr Disc();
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
void AddHitAnimations(Animator& animator, SceneObject& gfxHolder, SpriteRenderer& flash);

}  // namespace qvr::art
