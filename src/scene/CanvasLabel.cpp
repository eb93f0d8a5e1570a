/*
 * Builds canvas widgets as scene objects and returns references to their components, so callers
 * can adjust them afterwards. A button's object carries both the Button and its background image,
 * while the caption or icon is a child drawn one order higher. Both button builders finish by
 * passing background and content to AddButtonLook, which makes them scale together.
 */
#include "scene/CanvasLabel.hpp"

#include <utility>

#include "engine/scene/SceneObject.hpp"
#include "scene/ButtonLook.hpp"

namespace qvr {

Image& AddFullScreenPanel(Scene& scene, SceneObject* parent, const char* name, Color color, int order) {
    auto& image = scene.CreateObject(name, parent).AddComponent<Image>();
    image.fullScreen = true;
    image.color = color;
    image.sortingOrder = order;
    image.blocksPointer = true;
    return image;
}

TextLabel& AddCanvasLabel(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float fontSize,
                          std::string text, Color color, int order, Vec2 box) {
    auto& l = scene.CreateObject(name, parent).AddComponent<TextLabel>();
    l.center = center;
    // Each axis of the box falls back on its own: font size 40 with a zero box gives 960 by 60.
    l.size = {box.x > 0 ? box.x : kCanvasLabelWidth, box.y > 0 ? box.y : fontSize * 1.5f};
    l.fontSize = fontSize;
    l.text = std::move(text);
    l.color = color;
    l.sortingOrder = order;
    return l;
}

Button& AddTextButton(Scene& scene, SceneObject* parent, const char* name, Vec2 center, Vec2 size, Color fill,
                      std::string caption, float captionSize, Color captionColor, int order,
                      TextLabel** captionOut) {
    auto& o = scene.CreateObject(name, parent);
    auto& b = o.AddComponent<Button>();
    b.center = center;
    b.size = size;
    b.sortingOrder = order;
    auto& bg = o.AddComponent<Image>();
    bg.center = center;
    bg.size = size;
    bg.color = fill;
    // Half the height as radius makes the ends full semicircles.
    bg.cornerRadius = size.y * 0.5f;
    bg.sortingOrder = order;
    // The image covers the same area as the button, so it leaves the pointer to it.
    bg.blocksPointer = false;
    // Between the rounded ends, and clear of the top and bottom edges.
    Vec2 inner{size.x - 0.6f * size.y, 0.7f * size.y};
    // A 400 by 100 button leaves the caption a box of 340 by 70. The caption's centre is shifted
    // by 5% of its font size.
    auto& l = AddCanvasLabel(scene, &o, "Caption", center + Vec2(0, captionSize * 0.05f), captionSize,
                             std::move(caption), captionColor, order + 1, inner);
    if (captionOut) *captionOut = &l;
    AddButtonLook(b, bg, {RefTo<UIWidget>(bg), RefTo<UIWidget>(l)});
    return b;
}

Button& AddIconButton(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float size,
                      SpritePtr icon, int order, Image** iconOut) {
    auto& o = scene.CreateObject(name, parent);
    auto& b = o.AddComponent<Button>();
    b.center = center;
    b.size = {size, size};
    b.sortingOrder = order;
    auto& bg = o.AddComponent<Image>();
    bg.center = center;
    bg.size = {size, size};
    bg.color = Color(1, 1, 1, 0.14f);
    // With equal sides, half the side as radius turns the square into a disc.
    bg.cornerRadius = size * 0.5f;
    bg.sortingOrder = order;
    bg.blocksPointer = false;
    auto& img = scene.CreateObject("Icon", &o).AddComponent<Image>();
    img.fill = Image::Fill::Sprite;
    img.sprite = std::move(icon);
    img.center = center;
    img.size = {size * 0.5f, size * 0.5f};
    img.sortingOrder = order + 1;
    img.blocksPointer = false;
    if (iconOut) *iconOut = &img;
    AddButtonLook(b, bg, {RefTo<UIWidget>(bg), RefTo<UIWidget>(img)});
    return b;
}

void AnchorWidgets(SceneObject& root, Vec2 anchor) {
    // The kind check is what makes the static_cast valid, since an object also holds components
    // that aren't widgets.
    for (auto& c : root.Components())
        if (c->IsA(ComponentKind::Widget)) static_cast<UIWidget&>(*c).anchor = anchor;
    // The anchor reaches only the children present now, so call this once the group is complete.
    for (SceneObject* child : root.Children()) AnchorWidgets(*child, anchor);
}

}  // namespace qvr
