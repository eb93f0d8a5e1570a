#include "engine/render/detail/TextureAtlas.hpp"

#include <algorithm>
#include <cstring>

namespace qvr {

// A lazy calloc's fresh pages cost nothing until written, so the texture's rows that no cell reaches cost
// nothing. Where a calloc writes all of it, the square comes unset and rows are zeroed as the texture grows
// to them.
TextureAtlas::TextureAtlas(CallocPages pages) : zeroAsRowsGrow_(pages == CallocPages::Written) {
    pixels_ = MakeFreshArray<uint8_t>(static_cast<std::size_t>(kSize) * kSize * 4, !zeroAsRowsGrow_);
    if (zeroAsRowsGrow_) std::memset(pixels_.get(), 0, static_cast<std::size_t>(textureRows_) * Stride());
    Clear();
}

void TextureAtlas::Clear() {
    std::fill_n(pixels_.get(), static_cast<std::size_t>(usedRows_) * Stride(), uint8_t{0});
    for (int y = 0; y < kWhite; ++y) std::memset(Row(y), 0xFF, static_cast<std::size_t>(kWhite) * 4);
    Touch(0, usedRows_);
    usedRows_ = kWhite;
    // The first shelf starts right of the white block.
    shelfX_ = kWhite + kPadding;
    shelfY_ = 0;
    shelfHeight_ = kWhite;
    ++epoch_;
}

void TextureAtlas::Touch(int y0, int y1) {
    ++version_;
    if (dirtyBegin_ >= dirtyEnd_) {
        dirtyBegin_ = y0;
        dirtyEnd_ = y1;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, y0);
        dirtyEnd_ = std::max(dirtyEnd_, y1);
    }
}

void TextureAtlas::StartChanges() {
    changesFrom_ = version_;
    dirtyBegin_ = dirtyEnd_ = 0;
}

void TextureAtlas::GrowTo(int rows) {
    if (rows <= textureRows_) return;
    const int oldRows = textureRows_;
    while (textureRows_ < rows) textureRows_ *= 2;
    if (zeroAsRowsGrow_)
        std::memset(Row(oldRows), 0, static_cast<std::size_t>(textureRows_ - oldRows) * Stride());
    ++version_;  // a texture of the old height cannot take these rows: uploaders start again
}

std::optional<AtlasRect> TextureAtlas::Place(int width, int height) {
    if (width <= 0 || height <= 0 || width > kSize || height > kSize) return std::nullopt;
    if (shelfX_ + width > kSize) {  // next shelf
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height > kSize) return std::nullopt;
    AtlasRect r{shelfX_, shelfY_, width, height};
    usedRows_ = std::max(usedRows_, shelfY_ + height);
    GrowTo(usedRows_);
    shelfX_ += width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, height);
    return r;
}

}  // namespace qvr
