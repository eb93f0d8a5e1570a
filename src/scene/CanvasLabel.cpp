#include "scene/CanvasLabel.hpp"

#include <utility>

namespace qvr {

TextLabel& AddCanvasLabel(Scene& scene, SceneObject* parent, const char* name, Vec2 center, float fontSize,
                          std::string text, Color color, int order, float width) {
    auto& l = scene.CreateObject(name, parent).AddComponent<TextLabel>();
    l.center = center;
    l.size = {width, fontSize * 1.5f};
    l.fontSize = fontSize;
    l.text = std::move(text);
    l.color = color;
    l.sortingOrder = order;
    return l;
}

}  // namespace qvr
