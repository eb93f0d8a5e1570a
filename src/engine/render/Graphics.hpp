// Graphics state the game writes and the draw list reads: sprites, renderers, materials, the camera,
// UI images and text labels, and the engine's list of them. Nothing here draws; see DrawList.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.hpp"
#include "engine/render/Tessellate.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/UI.hpp"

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
    void SetColor(const std::string& name, Color c);
    bool HasColor(const std::string& name) const { return colors_.count(name) != 0; }
    Vec2 textureOffset;
    std::shared_ptr<Material> Copy() const { return std::make_shared<Material>(*this); }
    // Unique to the colours as they are now, across all materials (a copy shares it until either is set),
    // so what was drawn with them can be kept without reading them again.
    uint64_t ColorsStamp() const { return stamp_; }

private:
    std::map<std::string, Color> colors_;
    uint64_t stamp_ = 0;  // 0: no colour set
    static std::atomic<uint64_t> stamps_;
};
using MaterialPtr = std::shared_ptr<Material>;

class SpriteRenderer : public Component {
public:
    SpriteRenderer() { AddKind(ComponentKind::Sprite); }
    SpritePtr sprite;
    Color color = colors::White;
    int sortingOrder = 0;
    bool drawEnabled = true;  // drawing on/off, independent of the object's active flag
    Vec2 size{1, 1};          // world units the sprite's unit square covers
};

// The orthographic camera: `size` is half the visible height in world units.
class Camera : public Component {
public:
    Camera() { AddKind(ComponentKind::Camera); }
    float orthographicSize = 16;
    // Width / height: the window's shape (Engine::viewAspect) when the scene was built.
    float aspect = 9.0f / 16.0f;
    Color background = colors::Black;
    // Added to the position in drawing only (a shake): nothing that plays reads it.
    Vec2 drawOffset;
    // The view's framing in the window, in drawing only too: the view is drawn `frameZoom` times smaller
    // (showing that much more of the world) with its centre moved from the picture's by `frameShift`, in
    // half picture heights, x right and y down. The camera controller sets them so that play stays clear
    // of the HUD.
    float frameZoom = 1;
    Vec2 frameShift;
    // Whether world-space labels are drawn: a panel over the world hides them.
    bool drawWorldText = true;

    // From world units to the pixels of a picture of this size, y down, as drawn (framing and shake
    // included); nothing when the camera has no size.
    bool WorldToPixels(int pixelWidth, int pixelHeight, Affine2& out) const;
};

// A UI image: a rectangle filled with its colour, or a sprite tinted by it, or a material's gradient.
class Image : public UIWidget {
public:
    Image() { AddKind(ComponentKind::Image); }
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
    TextLabel() {
        AddKind(ComponentKind::Label);
        blocksPointer = false;
    }
    std::string text;
    float fontSize = 60;
    Color color = colors::White;
    TextAlignment alignment = TextAlignment::Center;
    bool worldSpace = false;
    bool bold = false;  // heavier strokes, same layout (a banner)
};

// Where a canvas label's text is drawn (canvas units, before its anchor moves it): the cap height, which is
// `fontSize` scaled down just enough that the text's ink stays inside the label's rectangle, and the first
// line's baseline at the alignment's edge. The lines are centred as a block from the first cap top to the
// last baseline.
// This is the one place where text is fitted: every caption on every screen fits its widget this way.
struct TextPlacement {
    Vec2 origin;
    float size = 0;
};
TextPlacement PlaceText(const TextLabel& label);

// The scene's drawable components (sprite renderers, labels, images, particle emitters, cameras) in
// creation order, kept as they are attached and destroyed, so drawing looks at these and not at every
// object. Each holds a slot number, reused only after its component is gone, for what a draw list keeps
// per drawable.
class GraphicsSystem {
public:
    enum class Kind : uint8_t { Sprite, Label, Image, Particles, Camera };
    struct Drawable {
        Component* component;
        uint64_t creation;
        Kind kind;
        uint32_t slot;
    };
    void Register(Component& c, bool attached);
    const std::vector<Drawable>& Drawables() const { return drawables_; }
    // One past the highest slot handed out.
    uint32_t SlotCount() const { return slotCount_; }
    GraphicsSystem();
    // Tells this system apart from any other, one at the same address after it included.
    uint64_t Id() const { return id_; }
    // Changes whenever a drawable comes or goes; never the same in two systems.
    uint64_t Version() const { return version_; }

private:
    static uint64_t NextStamp();
    std::vector<Drawable> drawables_;
    uint64_t id_;
    uint64_t version_;
    std::vector<uint32_t> freeSlots_;
    uint32_t slotCount_ = 0;
};

}  // namespace qvr
