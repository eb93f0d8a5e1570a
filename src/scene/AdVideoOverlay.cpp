/*
 * Polls the ad video service each frame and mirrors its state: the card follows whether a video is
 * showing, and the countdown follows the seconds left. The builder creates the widgets once, hands
 * the card and countdown to the component and leaves the card hidden until a video shows.
 */
#include "scene/AdVideoOverlay.hpp"

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/text/NumberText.hpp"
#include "scene/CanvasLabel.hpp"

namespace qvr {

void AdVideoOverlay::OnFrame() {
    auto* surface = GetEngine().services.adVideo;
    // Without a service a default view stands in.
    AdVideoView view = surface ? surface->View() : AdVideoView{};
    if (card && card->ActiveSelf() != view.showing) card->SetActive(view.showing);
    if (!view.showing || !countdown) return;
    // Rounds up, so 4.2 s left reads 5 and 0 appears only when no time remains.
    int seconds = static_cast<int>(std::ceil(view.secondsLeft));
    // The text is rebuilt only when the whole second changes.
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    countdown->text = "REWARD IN ";
    countdown->text += IntText(seconds).View();
}

AdVideoOverlay& BuildAdVideoOverlay(Scene& scene, SceneObject& canvas) {
    auto& root = scene.CreateObject("AdVideo", &canvas);
    // The component sits on the root, not on the card it hides, so hiding the card leaves its own
    // object active.
    auto& overlay = root.AddComponent<AdVideoOverlay>();
    auto& card = AddFullScreenPanel(scene, &root, "adVideoCard", Color(0.01f, 0.01f, 0.03f, 1), 200).Object();
    auto label = [&](const char* name, Vec2 c, float size, const char* text, Color color) -> TextLabel& {
        return AddCanvasLabel(scene, &card, name, c, size, text, color, 201);
    };
    label("adVideoTitle", {540, 820}, 90, "VIDEO AD", colors::White);
    label("adVideoHint", {540, 940}, 38, "WATCH TO THE END TO CONTINUE", Color(0.78f, 0.74f, 0.95f, 1));
    auto& countdown = label("adVideoCountdown", {540, 1100}, 64, "", Color(1, 0.76f, 0.18f, 1));
    auto& closeObject = scene.CreateObject("adVideoClose", &card);
    auto& close = closeObject.AddComponent<Image>();
    close.center = {AdVideoSurface::kCloseX, AdVideoSurface::kCloseY};
    close.size = {AdVideoSurface::kCloseSize * 0.8f, AdVideoSurface::kCloseSize * 0.8f};
    // Half the side as corner radius turns the square into a circle.
    close.cornerRadius = close.size.x * 0.5f;
    close.color = Color(1, 1, 1, 0.16f);
    close.sortingOrder = 202;
    close.blocksPointer = false;
    AddCanvasLabel(scene, &closeObject, "adVideoCloseText", close.center, 60, "X", colors::White, 203,
                   close.size);
    overlay.card = card.GetRef();
    overlay.countdown = RefTo(countdown);
    card.SetActive(false);
    return overlay;
}

}  // namespace qvr
