// A software rasteriser for the game's coloured triangles, anti-aliased by supersampling: the icons and
// the draw list's texture atlas paint with it. Colours are kept premultiplied and painted with "over",
// so a picture of many translucent triangles composes exactly as drawing them one by one would.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/Tessellate.hpp"

namespace qvr {

class SoftRaster {
public:
    SoftRaster() = default;
    // Clears to transparent for a picture of width x height pixels with samples x samples per pixel.
    // The buffers are kept, so a smaller picture after a larger one allocates nothing.
    void Reset(int width, int height, int samples);

    // Room for a band of a picture up to `width` pixels wide at `samples` (Resolve holds a band of rows, not
    // the picture) and for a few thousand triangles, so that no picture up to it allocates.
    void Reserve(int width, int height, int samples);

    int SampleWidth() const { return width_ * samples_; }
    int SampleHeight() const { return height_ * samples_; }

    // Triangles in sample coordinates (+y down), per-vertex colours, either winding. Kept, and painted
    // by Resolve in the order given.
    void Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c);
    void Triangles(std::span<const DrawVertex> v);
    // Clears every sample outside the rounded rectangle of the whole picture (radius in samples), of
    // what the triangles so far painted.
    void KeepRoundedRect(float radius);

    // Paints and averages the samples into straight-alpha RGBA bytes, `stride` bytes a row, starting at
    // `out`. It works a band of rows at a time, so the samples held are a band's, not the picture's.
    void Resolve(uint8_t* out, std::size_t stride);

private:
    // One edge's limit on a row's span: the first (or last) sample of row y that may be inside is at
    // most (or at least) base + perRow * y.
    struct Bound {
        double base = 0, perRow = 0;
    };
    // A triangle set up for painting, or a KeepRoundedRect.
    struct Step {
        DrawVertex a, b, c;
        float area = 0;
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // its samples' box, narrowed by any horizontal edge
        Bound lower[3], upper[3];
        int lowerCount = 0, upperCount = 0;
        bool isMask = false;
        float radius = 0;
    };
    // Paints one step into the band of sample rows band0..band1 (exclusive), held in px_.
    void Paint(const Step& t, int band0, int band1);
    void Mask(float radius, int band0, int band1);

    int width_ = 0, height_ = 0, samples_ = 1;
    std::vector<Step> steps_;
    std::vector<float> px_;  // one band of samples, RGBA premultiplied
};

}  // namespace qvr
