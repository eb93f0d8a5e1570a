// The window and its SDL_Renderer: a portrait, resizable, high-DPI-aware window that shows the draw list
// with one SDL_RenderGeometry call per frame, textured by the list's atlas.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "FrameLoop.hpp"

namespace qvr::desktop {

class SdlVideo : public VideoOutput {
public:
    // Logical window size (9:16); shrunk to fit a small screen.
    static constexpr int kDefaultWidth = 540, kDefaultHeight = 960;
    // The desktop entry's name: the window's class (X11) and app id (Wayland).
    static constexpr const char* kAppId = QVR_APP_ID;

    SdlVideo() = default;
    ~SdlVideo() override;
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Starts SDL's video, opens the window and a renderer: accelerated with vsync where the system has
    // one, else SDL's software renderer. False (with `error`) when there is no window at all.
    bool Open(std::string& error);

    void DrawableSize(int& width, int& height) const override;
    void Present(const DrawList& list) override;

    // Between the window and SDL_WINDOW_FULLSCREEN_DESKTOP.
    void ToggleFullscreen();
    bool IsFullscreen() const;
    // Mouse events come in window coordinates; on a high-DPI screen the drawable has more pixels.
    Vec2 WindowToPixels(float x, float y) const;

    const char* RendererName() const;
    bool HasVsync() const { return vsync_; }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }

private:
    void SetIcon();  // the game's icon on the window, for docks and switchers that take the window's own
    // Brings the atlas texture up to the list's atlas: the rows that changed, or all of it.
    void UploadAtlas(const TextureAtlas& atlas);

    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    bool geometryFailed_ = false;
    SDL_Texture* atlas_ = nullptr;
    int textureRows_ = 0;               // the texture's height
    uint64_t uploaded_ = 0;             // the atlas version the texture holds
    std::vector<SDL_Vertex> vertices_;  // the draw list in SDL's layout; only grows
};

}  // namespace qvr::desktop
