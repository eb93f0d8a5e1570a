#include "scene/Toast.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/VectorFont.hpp"

namespace qvr {

void Toast::OnStart() { Engine::Current().platform.onToast.Add(this, &Toast::Show); }
void Toast::OnDestroy() { Engine::Current().platform.onToast.Remove(this, &Toast::Show); }

void Toast::Show(const std::string& text) {
    if (label) label->text = text;
    if (background && label) background->size.x = MeasureText(text, label->fontSize) + 120;
    left_ = kShowSeconds;
}

void Toast::OnFrame() {
    if (left_ <= 0) return;
    left_ -= Engine::Current().time.UnscaledDeltaTime();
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
    bg.size = {600, 110};
    bg.cornerRadius = 55;
    bg.color = Color(0.08f, 0.06f, 0.16f, 0);
    bg.blocksPointer = false;
    bg.sortingOrder = 95;
    auto& text = scene.CreateObject("ToastText", &o).AddComponent<TextLabel>();
    text.center = bg.center;
    text.size = {1000, 110};
    text.fontSize = 40;
    text.color = Color(1, 1, 1, 0);
    text.sortingOrder = 96;
    toast.label = RefTo(text);
    toast.background = RefTo(bg);
    return toast;
}

}  // namespace qvr
