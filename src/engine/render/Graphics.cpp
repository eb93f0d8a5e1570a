/*
 * Computes where a canvas label's text goes and how world units map to pixels, and keeps the book
 * of drawable components. PlaceText and WorldToPixels only read their inputs, while Register edits
 * the drawable list and its slots. Stamps from shared counters mark each change of a material's
 * colours or of the list, so a reader can compare numbers instead of contents.
 */
#include "engine/render/Graphics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/ParticleEmitter.hpp"
#include "engine/render/VectorFont.hpp"

namespace qvr {

TextPlacement PlaceText(const TextLabel& label) {
    const float size = label.fontSize;
    const auto breaks = static_cast<float>(std::count(label.text.begin(), label.text.end(), '\n'));
    const float block = size + breaks * TextLineHeight(size);  // first cap top to last baseline
    // The ink's reach from the rectangle's middle, up and down, and its width, all at `size`.
    const TextInkHeight ink = MeasureTextInkHeight(label.text, size);
    // The first baseline lies 0.5 * block - size above the middle and the last one 0.5 * block
    // below it; ink beyond them adds to each reach. Doubling the larger reach keeps the text
    // centred while it is fitted.
    const float up = 0.5f * block - size + ink.above, down = 0.5f * block + ink.below;
    const float height = 2 * std::max(up, down), width = MeasureText(label.text, size);
    float scale = 1;
    if (width > label.size.x) scale = std::min(scale, label.size.x / width);
    if (height > label.size.y) scale = std::min(scale, label.size.y / height);
    scale = std::max(scale, 0.0f);  // a rectangle of no size shows nothing rather than a mirrored text

    TextPlacement p;
    p.size = size * scale;
    // With y down, the baseline is one scaled cap height below the block's top: one line at size
    // 60 and scale 0.5 gives center.y - 15 + 30.
    p.origin = {label.center.x, label.center.y - 0.5f * block * scale + p.size};
    if (label.alignment == TextAlignment::Left) p.origin.x -= 0.5f * label.size.x;
    if (label.alignment == TextAlignment::Right) p.origin.x += 0.5f * label.size.x;
    return p;
}

bool Camera::WorldToPixels(int pixelWidth, int pixelHeight, Affine2& out) const {
    const float size = orthographicSize * frameZoom;
    // Written as a negation so that NaN fails too; `out` is then left untouched.
    if (!(size > 0) || !std::isfinite(size)) return false;
    const Vec3 p = Object().Position();
    const Vec2 c = Vec2{p.x, p.y} + drawOffset;
    // Pixels per world unit: a 640 pixel high picture with size 16 gives k = 20.
    const float h = static_cast<float>(pixelHeight), k = h / (2 * size);
    const Vec2 middle = Vec2{0.5f * static_cast<float>(pixelWidth), 0.5f * h} + frameShift * (0.5f * h);
    // World y up becomes pixel y down.
    out = {k, 0, 0, -k, middle.x - c.x * k, middle.y + c.y * k};
    return true;
}

std::atomic<uint64_t> Material::stamps_{0};

void Material::SetColor(const std::string& name, Color c) {
    colors_[name] = c;
    // Adding 1 keeps 0 for materials without colours. Relaxed order is enough, as only uniqueness
    // matters.
    stamp_ = stamps_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint64_t GraphicsSystem::NextStamp() {
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

GraphicsSystem::GraphicsSystem() : id_(NextStamp()), version_(NextStamp()) {}

void GraphicsSystem::Register(Component& c, bool attached) {
    if (!attached) {
        auto it = std::find_if(drawables_.begin(), drawables_.end(),
                               [&c](const Drawable& d) { return d.component == &c; });
        // Components that were never listed leave the version unchanged.
        if (it == drawables_.end()) return;
        freeSlots_.push_back(it->slot);
        drawables_.erase(it);
        version_ = NextStamp();
        return;
    }
    Kind kind;
    if (c.IsA(ComponentKind::Sprite))
        kind = Kind::Sprite;
    else if (c.IsA(ComponentKind::Label))
        kind = Kind::Label;
    else if (c.IsA(ComponentKind::Image))
        kind = Kind::Image;
    else if (c.IsA(ComponentKind::Particles))
        kind = Kind::Particles;
    else if (c.IsA(ComponentKind::Camera))
        kind = Kind::Camera;
    else
        return;
    uint32_t slot = slotCount_;
    if (freeSlots_.empty()) {
        ++slotCount_;
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    // Attached in creation order, so appending keeps the list in it.
    drawables_.push_back({&c, c.CreationIndex(), kind, slot});
    version_ = NextStamp();
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? colors::White : it->second;
}

}  // namespace qvr
