// The page's canvas through WebGL 1 (Emscripten's GLES2 library): one shader, one vertex buffer, the
// draw list's atlas as the one texture, one draw call per frame. The canvas fills the viewport; its backing
// store follows the CSS size times the device pixel ratio, and the draw list fits the 9:16 UI inside the
// page's safe area (env(safe-area-inset-*): a notch, rounded corners, a home bar).
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <vector>

#include "FrameLoop.hpp"

namespace qvr::web {

class WebGlRenderer : public VideoOutput {
public:
    // A phone at pixel ratio 4 would fill four times the pixels of ratio 2 for no visible gain.
    static constexpr double kMaxPixelRatio = 3.0;

    WebGlRenderer() = default;
    WebGlRenderer(const WebGlRenderer&) = delete;
    WebGlRenderer& operator=(const WebGlRenderer&) = delete;

    // Creates the WebGL context on `selector` (e.g. "#canvas"). False when the browser has no WebGL.
    bool Open(const char* selector);

    // Matches the canvas's backing store to its CSS size; call once per frame before the loop's step.
    void SyncCanvasSize();
    // Canvas pixels per CSS pixel (for pointer positions, which arrive in CSS pixels).
    double PixelsPerCssPixel() const { return pixelsPerCss_; }

    void DrawableSize(int& width, int& height) const override;
    Insets SafeInsets() const override { return safe_; }
    void Present(const DrawList& list) override;
    // Insets in CSS pixels to use instead of the page's own ("?safe-area=T,R,B,L", for tests).
    void OverrideSafeArea(const Insets& cssPixels);

    bool ContextLost() const { return lost_; }
    int64_t PresentedFrames() const { return presented_; }

private:
    // What the GPU gets per vertex: DrawVertex with its colour as bytes.
    struct GpuVertex {
        float x, y;
        uint8_t rgba[4];
        float u, v;
    };

    bool CreateResources();
    void ReadSafeArea();
    // Brings the texture up to the list's atlas: the rows that changed, or all of it.
    void UploadAtlas(const TextureAtlas& atlas);
    static EM_BOOL OnContextLost(int type, const void* reserved, void* self);
    static EM_BOOL OnContextRestored(int type, const void* reserved, void* self);

    const char* selector_ = "#canvas";
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    unsigned program_ = 0, buffer_ = 0, texture_ = 0;
    int scaleUniform_ = -1, positionAttrib_ = -1, colorAttrib_ = -1, uvAttrib_ = -1;
    int textureRows_ = 0;     // the texture's height; 0 until it has storage
    uint64_t uploaded_ = 0;   // the atlas version the texture holds
    size_t bufferBytes_ = 0;  // the GPU buffer's size; it only grows
    int width_ = 0, height_ = 0;
    double pixelsPerCss_ = 1;
    Insets safe_;  // canvas pixels
    bool safeOverridden_ = false;
    Insets safeCss_;  // the override, CSS pixels
    int syncs_ = 0;
    bool lost_ = false;
    int64_t presented_ = 0;
    std::vector<GpuVertex> vertices_;  // only grows
};

}  // namespace qvr::web
