// What the HUD-clearance checks share: the HUD's parts where a picture shows them, and everything a planet
// draws, in world units, as it stands.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/SceneObject.hpp"
#include "presentation/GameFeedback.hpp"
#include "presentation/Menu.hpp"
#include "support/CanvasRects.hpp"

namespace qvr::test {

struct HudPart {
    std::string name;
    Rect box;  // pixels
};

// The pause button, the score's digits, the best score under them and the plus-rocket badge, each as the
// picture whose canvas is `canvas` draws it now; a part that is not shown has none.
inline std::vector<HudPart> HudParts(const Engine& engine, const Menu& menu, const CanvasTransform& canvas) {
    std::vector<HudPart> parts;
    if (menu.pauseBtn && menu.pauseBtn->Visible())
        parts.push_back({"pause", PixelRect(canvas, *menu.pauseBtn)});
    auto label = [&](const char* name, const Ref<TextLabel>& l) {
        if (l && l->Visible() && !l->text.empty()) parts.push_back({name, Ink(canvas, *l)});
    };
    label("score", menu.gameShowingScore);
    if (const auto* fx = engine.scene.FindComponent<GameFeedback>()) label("best", fx->bestLine);
    if (menu.plusArrow)
        for (SceneObject* badge : menu.plusArrow->Children())
            if (auto* icon = badge->GetComponent<Image>(); icon && icon->Visible())
                parts.push_back({"plus rocket", PixelRect(canvas, *icon)});
    return parts;
}

// The farthest a sprite's triangles reach from its origin, in its own units.
inline float SpriteRadius(const Sprite& s) {
    float r = 0;
    for (const auto& v : s.triangles) r = std::max(r, std::hypot(v.x, v.y));
    return r;
}

// Everything under `o` that draws (sprites, world labels), as a box in world units (x0, y0 the least x and
// y); `take` gets each with a name.
inline void ForEachDrawn(SceneObject& o, const std::function<void(const std::string&, Rect)>& take) {
    if (!o.ActiveSelf()) return;
    Vec3 p = o.Position();
    Vec3 scale = o.LossyScale();
    if (auto* r = o.GetComponent<SpriteRenderer>();
        r && r->Enabled() && r->drawEnabled && r->sprite && r->color.a > 0) {
        float radius = SpriteRadius(*r->sprite) * std::max(r->size.x * scale.x, r->size.y * scale.y);
        take(o.Name(), {p.x - radius, p.y - radius, p.x + radius, p.y + radius});
    }
    if (auto* l = o.GetComponent<TextLabel>(); l && l->Enabled() && l->worldSpace && !l->text.empty()) {
        float half = 0.5f * MeasureText(l->text, l->fontSize) * scale.x;
        // Centred on the object; ink from the cap tops to the baseline, strokes and all.
        float up = 0.6f * l->fontSize * scale.y;
        take(o.Name() + " \"" + l->text + "\"", {p.x - half, p.y - up, p.x + half, p.y + up});
    }
    for (SceneObject* child : o.Children()) ForEachDrawn(*child, take);
}

// A world box (x0, y0 the least x and y) in a picture's pixels (y down) through the camera.
inline Rect WorldToPixels(const Affine2& toPixels, const Rect& world) {
    const Vec2 a = toPixels.Apply({world.x0, world.y1}), b = toPixels.Apply({world.x1, world.y0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace qvr::test
