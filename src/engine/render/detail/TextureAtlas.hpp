// One RGBA texture that the draw list's art is baked into: shelves of cells, packed as they come, and a
// white block in the top-left corner that untextured triangles (texture coordinates 0, 0) sample, so
// the whole list draws with one texture. Front-ends upload the pixels again whenever Version() moves.
//
// Texture coordinates address a square of Size() pixels a side, but only the top TextureRows() rows
// exist: a power of two that grows with the cells, so a small screen's art costs a few megabytes, not
// Size() squared. A front-end makes its texture Size() x TextureRows() and multiplies v by VScale()
// (a power of two, so the texel each vertex samples is exactly the same).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/core/FreshArray.hpp"

namespace qvr {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class TextureAtlas {
public:
    static constexpr int kSize = 2048;  // pixels a side
    static constexpr int kWhite = 4;    // side of the white block at 0, 0
    static constexpr int kPadding = 1;  // transparent pixels between cells
    static constexpr int kMinTextureRows = 128;

    explicit TextureAtlas(CallocPages pages = CallocPages::Lazy);

    int Size() const { return kSize; }
    // Rows of the texture; only grows.
    int TextureRows() const { return textureRows_; }
    // Rows that may hold anything but zeros: those below are zero, as a new texture's are.
    int UsedRows() const { return usedRows_; }
    // From a texture coordinate v over Size() rows to one over TextureRows() rows.
    float VScale() const { return static_cast<float>(kSize) / static_cast<float>(textureRows_); }
    // TextureRows() rows top to bottom, straight (not premultiplied) alpha.
    std::span<const uint8_t> Pixels() const {
        return {pixels_.get(), static_cast<std::size_t>(textureRows_) * Stride()};
    }
    uint8_t* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * kSize * 4; }
    std::size_t Stride() const { return static_cast<std::size_t>(kSize) * 4; }
    // Moves on every change of the pixels.
    uint64_t Version() const { return version_; }
    // Moves when every cell is given up (Clear); a cell placed in an older epoch is gone.
    uint64_t Epoch() const { return epoch_; }

    // Room for a cell of this size (its rows exist afterwards), or nothing once the atlas is full.
    std::optional<AtlasRect> Place(int width, int height);
    // Gives up every cell; the white block stays.
    void Clear();
    // Rows y0..y1 (exclusive) were written.
    void Touch(int y0, int y1);

    // What changed since StartChanges, for an uploader that holds ChangesFrom()'s pixels in a texture
    // of TextureRows() rows: rows DirtyBegin()..DirtyEnd() (none when equal). One that holds any other
    // version, or a texture of another height, uploads all.
    void StartChanges();
    uint64_t ChangesFrom() const { return changesFrom_; }
    int DirtyBegin() const { return dirtyBegin_; }
    int DirtyEnd() const { return dirtyEnd_; }

private:
    void GrowTo(int rows);

    // The whole square, allocated once: growing allocates nothing in a running frame.
    FreshArray<uint8_t> pixels_;
    bool zeroAsRowsGrow_;  // the square came unset: rows are zeroed as the texture grows to them
    int textureRows_ = kMinTextureRows;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int usedRows_ = 0;  // rows that may hold anything but zeros
    uint64_t version_ = 1, epoch_ = 1;
    uint64_t changesFrom_ = 0;
    int dirtyBegin_ = 0, dirtyEnd_ = kMinTextureRows;
};

}  // namespace qvr
