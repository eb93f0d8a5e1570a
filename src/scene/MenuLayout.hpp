// The menu's widgets: the in-game HUD, the home/pause panel and the game-over panel, laid out on the
// 1080 x 1920 canvas and wired into a Menu.
#pragma once

#include "engine/render/Graphics.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/Scene.hpp"

namespace qvr {

class Menu;

struct MenuWidgets {
    Menu* menu = nullptr;
    TextLabel* inGameScore = nullptr;
    SceneObject* plusRocketIndicator = nullptr;
    Animator* plusRocketAnimator = nullptr;
    Image* plusRocketIcon = nullptr;
    SceneObject* gameOver = nullptr;  // the game-over panel's group, shown with it
};

MenuWidgets BuildMenu(Scene& scene, SceneObject& canvas);

}  // namespace qvr
