// The menu's widgets: the in-game HUD, the home/pause panel and the game-over panel, laid out on the
// 1080 x 1920 canvas and wired into a Menu.
//
// The HUD has a band of its own under the top edge of the window's safe area: the pause button on the
// left, the score in the middle with the best score under it (or a milestone's banner in its place), the
// plus-rocket badge on the right. Each keeps to its corner or edge however the window is shaped, and the
// camera frames play below the band.
#pragma once

#include "engine/render/Graphics.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/Scene.hpp"

namespace qvr {

class Menu;

// The HUD's rows, canvas units under the safe area's top edge, and the band they take.
constexpr float kHudRow = 90;
constexpr float kHudSecondRow = 180;
constexpr float kHudBand = 212;

struct MenuWidgets {
    Menu* menu = nullptr;
    TextLabel* inGameScore = nullptr;
    SceneObject* plusRocketIndicator = nullptr;
    Animator* plusRocketAnimator = nullptr;
    Image* plusRocketIcon = nullptr;
    SceneObject* gameOver = nullptr;  // the game-over panel's group, shown with it
    TextLabel* newBest = nullptr;     // the game-over headline of a run that set the best score
};

MenuWidgets BuildMenu(Scene& scene, SceneObject& canvas);

}  // namespace qvr
