// A software rasteriser for the game's coloured triangles, anti-aliased by supersampling: the icons and
// the draw list's texture atlas paint with it. Colours are kept premultiplied and painted with "over",
// so a picture of many translucent triangles composes exactly as drawing them one by one would.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Tessellate.hpp"

namespace qvr {

class SoftRaster {
public:
    SoftRaster() = default;
    // Clears to transparent for a picture of width x height pixels with samples x samples per pixel.
    // The buffer is kept, so a smaller picture after a larger one allocates nothing.
    void Reset(int width, int height, int samples);

    // Room for a picture of width x height x samples squared, so that none up to it allocates.
    void Reserve(int width, int height, int samples);

    int SampleWidth() const { return width_ * samples_; }
    int SampleHeight() const { return height_ * samples_; }

    // Triangles in sample coordinates (+y down), per-vertex colours, either winding.
    void Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c);
    void Triangles(std::span<const DrawVertex> v);
    // Clears every sample outside the rounded rectangle of the whole picture (radius in samples).
    void KeepRoundedRect(float radius);

    // Averages the samples into straight-alpha RGBA bytes, `stride` bytes a row, starting at `out`.
    void Resolve(uint8_t* out, std::size_t stride) const;

private:
    void Over(int x, int y, const Color& c);

    int width_ = 0, height_ = 0, samples_ = 1;
    std::vector<float> px_;
};

}  // namespace qvr
