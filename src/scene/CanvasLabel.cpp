#include "scene/CanvasLabel.hpp"

#include <utility>

#include "engine/scene/SceneObject.hpp"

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
    bg.cornerRadius = size.y * 0.5f;
    bg.sortingOrder = order;
    bg.blocksPointer = false;
    // Between the rounded ends, and clear of the top and bottom edges.
    Vec2 inner{size.x - 0.6f * size.y, 0.7f * size.y};
    auto& l = AddCanvasLabel(scene, &o, "Caption", center + Vec2(0, captionSize * 0.05f), captionSize,
                             std::move(caption), captionColor, order + 1, inner);
    if (captionOut) *captionOut = &l;
    return b;
}

}  // namespace qvr
