// Graphics state the game writes and the draw list reads: sprites, renderers, materials, the camera,
// UI images and text labels. Nothing here draws; see DrawList.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Tessellate.hpp"
#include "platform/UI.hpp"

namespace qvr {

// A procedural image: triangles in local units (about -0.5..0.5), white where the tint should show.
// Sprites are compared by identity ("the same image object").
struct Sprite {
    std::string name;
    std::vector<DrawVertex> triangles;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// Named colour properties and a texture offset; copies are independent.
class Material {
public:
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, Color c) { colors_[name] = c; }
    bool HasColor(const std::string& name) const { return colors_.count(name) != 0; }
    Vec2 textureOffset;
    std::shared_ptr<Material> Copy() const { return std::make_shared<Material>(*this); }

private:
    std::map<std::string, Color> colors_;
};
using MaterialPtr = std::shared_ptr<Material>;

class SpriteRenderer : public Component {
public:
    SpritePtr sprite;
    Color color = colors::White;
    int sortingOrder = 0;
    bool drawEnabled = true;  // drawing on/off, independent of the object's active flag
    Vec2 size{1, 1};          // world units the sprite's unit square covers
};

// The orthographic camera: `size` is half the visible height in world units.
class Camera : public Component {
public:
    float orthographicSize = 16;
    // Width / height: the window's shape (Engine::viewAspect) when the scene was built.
    float aspect = 9.0f / 16.0f;
    Color background = colors::Black;
    // Added to the position in drawing only (a shake): nothing that plays reads it.
    Vec2 drawOffset;
};

// A UI image: a rectangle filled with its colour, or a sprite tinted by it, or a material's gradient.
class Image : public UIWidget {
public:
    Color color = colors::White;
    SpritePtr sprite;
    MaterialPtr material;
    // TiledSprite repeats `sprite` over the image, one tile per `tileSize` canvas units, shifted by the
    // material's texture offset (in tiles): the parallax background.
    enum class Fill { Color, Sprite, VerticalGradient, TiledSprite } fill = Fill::Color;
    float tileSize = 540;
    float cornerRadius = 0;
    bool fullScreen = false;  // covers the whole window, not just the canvas (backgrounds, overlays)
    bool Contains(Vec2 p) const override { return fullScreen || UIWidget::Contains(p); }
    bool CoversScreen() const override { return fullScreen; }
};

enum class TextAlignment { Left, Center, Right };

// A text label on the canvas, or in the world when `worldSpace` is set (then `center` is ignored
// and the label sits at its object's position, `fontSize` in world units).
class TextLabel : public UIWidget {
public:
    TextLabel() { blocksPointer = false; }
    std::string text;
    float fontSize = 60;
    Color color = colors::White;
    TextAlignment alignment = TextAlignment::Center;
    bool worldSpace = false;
};

// Where a canvas label's text is drawn (canvas units): the cap height, which is `fontSize` scaled down
// just enough that the text's ink stays inside the label's rectangle, and the first line's baseline at
// the alignment's edge. The lines are centred as a block from the first cap top to the last baseline.
// This is the one place where text is fitted: every caption on every screen fits its widget this way.
struct TextPlacement {
    Vec2 origin;
    float size = 0;
};
TextPlacement PlaceText(const TextLabel& label);

}  // namespace qvr
