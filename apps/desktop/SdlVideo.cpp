/*
 * Owns the window, the renderer and one atlas texture, and draws a DrawList with them. Open has to
 * succeed before anything shows; until then Present returns at once and the size queries give
 * fallbacks. Present clears, brings the texture up to date through UploadAtlas, copies the
 * vertices into SDL's layout and draws them as one batch of triangles. uploaded_ and textureRows_
 * record which atlas version and height the texture holds, so an unchanged atlas is not sent
 * again.
 */
#include "SdlVideo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "WindowIcon.hpp"
#include "engine/core/Log.hpp"

namespace qvr::desktop {
namespace {
Uint8 ToByte(float channel) {
    // Rounded, not cut: 0.5 gives 127.5 and becomes 128.
    return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
}  // namespace

SdlVideo::~SdlVideo() {
    // In reverse order of creation, as a texture belongs to its renderer and a renderer to its
    // window. Each step has its own test, so an Open that stopped half-way is undone as far as it
    // got.
    if (atlas_) SDL_DestroyTexture(atlas_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlVideo::Open(std::string& error) {
    // A click that focuses the window is also a tap: the game has one button.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window's X11 class and Wayland app id name the desktop entry, so docks show its icon and name.
    // SDL 2 reads them from the environment (not as hints) when its video starts; one set by the player
    // wins.
    ::setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string(
                    "cannot start SDL video (is there a display? SDL_VIDEODRIVER=dummy runs without "
                    "one): ") +
                SDL_GetError();
        return false;
    }
    sdlStarted_ = true;

    int width = kDefaultWidth, height = kDefaultHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        // The window takes at most nine tenths of the usable height: with 700 free, a taller
        // default becomes 630 high and 354 wide. The floor of 160 gives a width of 90, the minimum
        // size set below.
        int maxHeight = usable.h * 9 / 10;
        if (height > maxHeight) {
            height = std::max(maxHeight, 160);
            width = height * 9 / 16;
        }
    }
    window_ = SDL_CreateWindow("QVR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 90, 160);
    SetIcon();

    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) {
        Log::Info(std::string("No accelerated renderer (") + SDL_GetError() + "): drawing in software");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    // The renderer may not have got the vsync that was asked for, so the flag is read back.
    if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Triangles carry straight (not premultiplied) alpha.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    vertices_.reserve(1 << 15);
    return true;
}

void SdlVideo::SetIcon() {
    const WindowIconImage icon = WindowIcon();
    // SDL copies the pixels and never writes to them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon.rgba), icon.size, icon.size, 32,
                                           icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Info(std::string("No window icon (") + SDL_GetError() + ")");
        return;
    }
    SDL_SetWindowIcon(window_, surface);
    // Frees the wrapper only; the pixels stay with the icon.
    SDL_FreeSurface(surface);
}

void SdlVideo::DrawableSize(int& width, int& height) const {
    width = height = 0;
    // A failed query may have written something, so both are zeroed again; WindowToPixels takes
    // zero as unknown.
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
}

void SdlVideo::Present(const DrawList& list) {
    if (!renderer_) return;
    SDL_Color clear = ToSdl(list.ClearColor());
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);

    // Before drawing, as this frame's vertices may point at cells baked since the last one.
    UploadAtlas(list.Atlas());
    const auto& source = list.Vertices();
    const float vScale = list.Atlas().VScale();
    vertices_.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const DrawVertex& v = source[i];
        vertices_[i] = SDL_Vertex{{v.x, v.y}, ToSdl(v.color), {v.u, v.v * vScale}};
    }
    // SDL_RenderGeometry takes whole triangles: of 8 vertices, 6 are drawn.
    int count = static_cast<int>(vertices_.size() - vertices_.size() % 3);
    if (count > 0 && atlas_ &&
        SDL_RenderGeometry(renderer_, atlas_, vertices_.data(), count, nullptr, 0) != 0) {
        // Once: a renderer that cannot draw geometry fails every frame.
        if (!geometryFailed_) Log::Warning(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
        geometryFailed_ = true;
    }
    SDL_RenderPresent(renderer_);
}

void SdlVideo::UploadAtlas(const TextureAtlas& atlas) {
    if (atlas_ && textureRows_ != atlas.TextureRows()) {  // the atlas grew: a taller texture
        SDL_DestroyTexture(atlas_);
        atlas_ = nullptr;
    }
    if (!atlas_) {
        atlas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                   atlas.Size(), atlas.TextureRows());
        if (!atlas_) {
            if (!geometryFailed_)
                Log::Warning(std::string("Cannot create the atlas texture: ") + SDL_GetError());
            // Shared with Present, so one warning is logged for either failure.
            geometryFailed_ = true;
            return;
        }
        SDL_SetTextureBlendMode(atlas_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(atlas_, SDL_ScaleModeLinear);
        textureRows_ = atlas.TextureRows();
        // Zero stands for a texture with no pixels yet and picks the first-upload case below.
        uploaded_ = 0;
    }
    if (uploaded_ == atlas.Version()) return;
    // Only the rows this frame's bakes wrote, when the texture holds the pixels they were written over.
    // A new texture needs only the rows cells reached and the padding row below them, which a filtered
    // edge samples: no vertex reaches further.
    int y0 = 0, y1 = atlas.TextureRows();
    if (uploaded_ == 0) {
        y1 = std::min(atlas.UsedRows() + TextureAtlas::kPadding, atlas.TextureRows());
    } else if (uploaded_ == atlas.ChangesFrom()) {
        // The dirty rows cover only the changes since ChangesFrom. If that is 7 and the texture
        // holds 7, dirty rows from 40 up to 56 go up as a strip 16 high; if it holds 5, the whole
        // texture is sent.
        y0 = atlas.DirtyBegin();
        y1 = atlas.DirtyEnd();
    }
    if (y1 > y0) {
        SDL_Rect rows{0, y0, atlas.Size(), y1 - y0};
        SDL_UpdateTexture(atlas_, &rows, atlas.Pixels().data() + static_cast<size_t>(y0) * atlas.Stride(),
                          static_cast<int>(atlas.Stride()));
    }
    uploaded_ = atlas.Version();
}

// SDL_WINDOW_FULLSCREEN_DESKTOP is more than one bit and includes SDL_WINDOW_FULLSCREEN, so the
// masked value is compared with the whole flag.
bool SdlVideo::IsFullscreen() const {
    return window_ &&
           (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlVideo::ToggleFullscreen() {
    if (!window_) return;
    if (SDL_SetWindowFullscreen(window_, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
}

Vec2 SdlVideo::WindowToPixels(float x, float y) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    DrawableSize(pw, ph);
    // Without both sizes there is no ratio, and a zero could be divided by, so the point passes
    // unscaled. With a window 400 wide and a drawable 800 wide, an x of 100 becomes 200.
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {x, y};
    return {x * static_cast<float>(pw) / static_cast<float>(ww),
            y * static_cast<float>(ph) / static_cast<float>(wh)};
}

const char* SdlVideo::RendererName() const {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
    return "none";
}

}  // namespace qvr::desktop
