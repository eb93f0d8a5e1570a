/*
 * Works out where things appear by redoing the layout and drawing arithmetic, with no pixels read
 * back. ProbeScreen lists the HUD first through the canvas transform, then walks the objects of
 * the active planet and those ahead, mapping their world boxes through the main camera. Both
 * halves look up live singletons on each call and keep nothing between calls. A missing manager,
 * menu or camera shortens the list.
 */
#include "scene/ScreenProbe.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/SceneObject.hpp"
#include "planets/CircleRotator.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/GameFeedback.hpp"
#include "presentation/Menu.hpp"
#include "session/GameManager.hpp"

namespace qvr {
namespace {

// Distance from the sprite's origin to its farthest vertex, so a box built from it covers the
// sprite at any rotation: a corner at (0.5, 0.5) gives about 0.71. No triangles give 0.
float SpriteRadius(const Sprite& s) {
    float r = 0;
    for (const auto& v : s.triangles) r = std::max(r, std::hypot(v.x, v.y));
    return r;
}

}  // namespace

ScreenBox WidgetOnScreen(const CanvasTransform& canvas, const UIWidget& w) {
    const Vec2 center = w.PlacedCenter(canvas);
    // The corners go out unsorted, so x0, y0 is the least only while ToPixels keeps the direction
    // of both axes.
    const Vec2 a = canvas.ToPixels(center - w.size * 0.5f), b = canvas.ToPixels(center + w.size * 0.5f);
    return {a.x, a.y, b.x, b.y};
}

// Draws the text into a scratch vertex list and bounds the result, so bold strokes count too.
ScreenBox InkOnScreen(const CanvasTransform& canvas, const TextLabel& label) {
    const TextPlacement place = PlaceText(label);
    std::vector<DrawVertex> vertices;
    TriangleSink sink(vertices);
    const TextAlign align = label.alignment == TextAlignment::Left    ? TextAlign::Left
                            : label.alignment == TextAlignment::Right ? TextAlign::Right
                                                                      : TextAlign::Center;
    DrawText(sink, label.text, canvas.ToPixels(place.origin + canvas.AnchorShift(label.anchor)),
             place.size * canvas.scale, label.color, align, label.bold ? kBoldThickness : 1.0f, false);
    // Starts inside out so the first vertex sets all four sides. Text without vertices returns it
    // as is, and Overlaps is then false against any box.
    ScreenBox box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const DrawVertex& v : vertices)
        box = {std::min(box.x0, v.x), std::min(box.y0, v.y), std::max(box.x1, v.x), std::max(box.y1, v.y)};
    return box;
}

namespace {

void AddHud(const Engine& engine, const CanvasTransform& canvas, std::vector<ScreenPart>& out) {
    auto gm = GameManager::Instance();
    if (!gm || !gm->menu) return;
    const Menu& menu = *gm->menu;
    auto part = [&](const char* what, ScreenBox box) { out.push_back({what, -1, box, {}}); };
    if (menu.pauseBtn && menu.pauseBtn->Visible()) part("pause", WidgetOnScreen(canvas, *menu.pauseBtn));
    auto label = [&](const char* what, const Ref<TextLabel>& l) {
        if (l && l->Visible() && !l->text.empty()) part(what, InkOnScreen(canvas, *l));
    };
    label("score", menu.gameShowingScore);
    if (const auto* fx = engine.scene.FindComponent<GameFeedback>()) label("best", fx->bestLine);
    // Looks at direct children only; each visible icon adds its own part, so this name can occur
    // several times.
    if (menu.plusArrow)
        for (const SceneObject* badge : menu.plusArrow->Children())
            if (const auto* icon = badge->GetComponent<Image>(); icon && icon->Visible())
                part("plus rocket", WidgetOnScreen(canvas, *icon));
}

}  // namespace

// An inactive object hides its whole subtree, while a disabled renderer hides only its own sprite.
// Parents are reported before their children.
void ForEachDrawnInWorld(const SceneObject& o,
                         FunctionRef<void(std::string_view what, ScreenBox world)> take) {
    if (!o.ActiveSelf()) return;
    const Vec3 p = o.Position(), scale = o.LossyScale();
    if (const auto* r = o.GetComponent<SpriteRenderer>();
        r && r->Enabled() && r->drawEnabled && r->sprite && r->color.a > 0) {
        // The larger axis scales the radius, keeping the box square and large enough for any
        // rotation: radius 0.5, size 1 by 1 and scale 2 by 1 give 1.
        const float radius = SpriteRadius(*r->sprite) * std::max(r->size.x * scale.x, r->size.y * scale.y);
        take(o.Name(), {p.x - radius, p.y - radius, p.x + radius, p.y + radius});
    }
    if (const auto* l = o.GetComponent<TextLabel>(); l && l->Enabled() && l->worldSpace && !l->text.empty()) {
        // Centred on the object: the width of its text, from the cap tops to the baseline, strokes and all.
        const float half = 0.5f * MeasureText(l->text, l->fontSize) * scale.x,
                    up = 0.6f * l->fontSize * scale.y;
        // The name passed here is a temporary string, so `take` must copy it to keep it beyond the
        // call.
        take(o.Name() + " \"" + l->text + "\"", {p.x - half, p.y - up, p.x + half, p.y + up});
    }
    for (const SceneObject* child : o.Children()) ForEachDrawnInWorld(*child, take);
}

std::vector<ScreenPart> ProbeScreen(const Engine& engine, const ViewShape& picture) {
    std::vector<ScreenPart> parts;
    AddHud(engine, CanvasTransform::Fit(picture), parts);
    auto camera = CameraController::Instance();
    auto gm = GameManager::Instance();
    Affine2 toPixels;
    // The HUD needs no camera, so its parts are still returned here.
    if (!camera || !camera->mainCamera || !gm ||
        !camera->mainCamera->WorldToPixels(picture.width, picture.height, toPixels))
        return parts;
    const auto& planets = CircleRotator::AllLiveCircleRotators;
    const int32_t active = gm->getCurrentActiveCircleRotatorIndex();
    // A negative active index yields no planets, and the list's end cuts the run short: with 7
    // planets and index 5, only 5 and 6 are visited.
    for (int32_t k = active; k >= 0 && k <= active + 3 && static_cast<size_t>(k) < planets.size(); ++k) {
        // Starting at the parent also takes in whatever hangs beside the rotator's object.
        const SceneObject* holder = planets[static_cast<size_t>(k)]->Object().Parent();
        if (!holder) continue;
        ForEachDrawnInWorld(*holder, [&](std::string_view what, ScreenBox world) {
            // World y points up and pixel y down, so the top edge y1 goes with the first corner.
            // Two corners suffice only while the camera mapping doesn't rotate.
            const Vec2 a = toPixels.Apply({world.x0, world.y1}), b = toPixels.Apply({world.x1, world.y0});
            parts.push_back({std::string(what),
                             k - active,
                             {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                             world});
        });
    }
    return parts;
}

}  // namespace qvr
