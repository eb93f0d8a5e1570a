// The 1080 x 1920 canvas's pieces, made the one way every screen of the game makes them: full-screen
// panels, labels, buttons that carry a caption or an icon (each answering the pointer with its look), and
// the anchoring of a group of them to an edge of the window.
#pragma once

#include <string>

#include "engine/render/Graphics.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UI.hpp"

namespace qvr {

// The width a label takes by default: the canvas less a margin on each side.
constexpr float kCanvasLabelWidth = 960;

// A full-screen panel named `name` under `parent`: an image over the whole screen in `color`, drawn at
// `order`, that takes the taps which reach it (the home, pause and game-over skies, the ad video's card,
// the leaderboard's scrim). What sits on it draws at a higher order.
Image& AddFullScreenPanel(Scene& scene, SceneObject* parent, const char* name, Color color, int order);

// A label object named `name` under `parent`, centred at `center`. Its text is fitted into `box`: by
// default kCanvasLabelWidth wide (what left and right alignment go by) and one and a half lines tall.
TextLabel& AddCanvasLabel(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float fontSize,
                          std::string text, Color color, int order, Vec2 box = {});

// A pill-shaped button named `name` filled with `fill`, its caption fitted between the rounded ends. The
// caption is the object's child "Caption"; `captionOut` receives it.
Button& AddTextButton(Scene& scene, SceneObject* parent, const char* name, Vec2 center, Vec2 size, Color fill,
                      std::string caption, float captionSize, Color captionColor, int order,
                      TextLabel** captionOut = nullptr);

// A round button named `name`, `size` across, on a faint disc, with `icon` at half its size (the object's
// child "Icon"; `iconOut` receives it).
Button& AddIconButton(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float size,
                      SpritePtr icon, int order, Image** iconOut = nullptr);

// Keeps every widget under `root` (itself included) to `anchor` of the window's safe area (see
// UIWidget::anchor): a group laid out on the canvas stays in place against that edge or corner.
void AnchorWidgets(SceneObject& root, Vec2 anchor);

}  // namespace qvr
