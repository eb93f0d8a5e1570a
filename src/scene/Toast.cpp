#include "scene/Toast.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/render/VectorFont.hpp"
#include "scene/CanvasLabel.hpp"

namespace qvr {

void Toast::OnStart() { toasts_ = GetEngine().platform.onToast.Add(this, &Toast::Show); }
void Toast::OnDestroy() { GetEngine().platform.onToast.Remove(toasts_); }

void Toast::Show(const std::string& text) {
    if (label) label->text = text;
    // The pill hugs the text as it is drawn: fitted into the widest toast, with a margin around it.
    if (background && label) {
        const TextPlacement place = PlaceText(*label);
        const TextInkHeight ink = MeasureTextInkHeight(text, place.size);
        const auto lines = static_cast<float>(std::count(text.begin(), text.end(), '\n'));
        const float height = lines * TextLineHeight(place.size) + ink.above + ink.below;
        background->size = {MeasureText(text, place.size) + 2 * kMargin, std::max(kHeight, height + kMargin)};
    }
    left_ = kShowSeconds;
}

void Toast::OnFrame() {
    if (left_ <= 0) return;
    left_ -= GetEngine().time.UnscaledDeltaTime();
    // Full for most of its time, then a quick fade.
    float alpha = std::clamp(left_ / 0.4f, 0.0f, 1.0f);
    if (label) label->color.a = alpha;
    if (background) background->color.a = 0.85f * alpha;
}

Toast& BuildToast(Scene& scene, SceneObject& canvas) {
    auto& o = scene.CreateObject("Toast", &canvas);
    auto& toast = o.AddComponent<Toast>();
    auto& bg = o.AddComponent<Image>();
    bg.center = {540, 1760};
    bg.size = {600, Toast::kHeight};
    bg.cornerRadius = Toast::kHeight / 2;
    bg.color = Color(0.08f, 0.06f, 0.16f, 0);
    bg.blocksPointer = false;
    bg.sortingOrder = 95;
    // At most the canvas less a margin each side; two lines of text at most before it scales down.
    auto& text = AddCanvasLabel(scene, &o, "ToastText", bg.center, 40, "", Color(1, 1, 1, 0), 96,
                                {kCanvasLabelWidth + 40 - 2 * Toast::kMargin, 150});
    toast.label = RefTo(text);
    toast.background = RefTo(bg);
    return toast;
}

}  // namespace qvr
