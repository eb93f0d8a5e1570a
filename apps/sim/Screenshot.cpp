#include "Screenshot.hpp"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// Static, so these functions cannot clash with another copy of the writer linked into the program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qvr::sim {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::string SdlError(const char* what) { return std::string(what) + " failed: " + SDL_GetError(); }

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

}  // namespace

bool RenderDrawList(const DrawList& list, int width, int height, std::vector<uint8_t>& rgba,
                    std::string& error) {
    if (width <= 0 || height <= 0) {
        error =
            "A screenshot needs a positive size, got " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        error = SdlError("SDL_CreateRGBSurfaceWithFormat");
        return false;
    }
    // The software renderer draws straight into the surface: no video subsystem, window or display.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        error = SdlError("SDL_CreateSoftwareRenderer");
        return false;
    }
    Color clear = list.ClearColor();
    SDL_SetRenderDrawColor(renderer.get(), ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), 255);
    SDL_RenderClear(renderer.get());
    // Untextured geometry blends with the renderer's draw blend mode.
    SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);

    const TextureAtlas& atlas = list.Atlas();
    std::unique_ptr<SDL_Texture, TextureDeleter> texture(
        SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, atlas.Size(),
                          atlas.TextureRows()));
    if (!texture) {
        error = SdlError("SDL_CreateTexture");
        return false;
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    if (SDL_UpdateTexture(texture.get(), nullptr, atlas.Pixels().data(), static_cast<int>(atlas.Stride())) !=
        0) {
        error = SdlError("SDL_UpdateTexture");
        return false;
    }

    const auto& source = list.Vertices();
    const float vScale = atlas.VScale();
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(source.size());
    for (const DrawVertex& v : source) {
        SDL_Vertex out{};
        out.position = {v.x, v.y};
        out.color = {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)};
        out.tex_coord = {v.u, v.v * vScale};
        vertices.push_back(out);
    }
    int count = static_cast<int>(vertices.size() / 3 * 3);
    if (count > 0 &&
        SDL_RenderGeometry(renderer.get(), texture.get(), vertices.data(), count, nullptr, 0) != 0) {
        error = SdlError("SDL_RenderGeometry");
        return false;
    }

    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // Reading back also flushes the renderer's queued commands into the surface.
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) {
        error = SdlError("SDL_RenderReadPixels");
        return false;
    }
    // A screenshot is opaque, whatever blending did to the surface's alpha.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool SaveScreenshotPng(const DrawList& list, int width, int height, const std::string& path,
                       std::string& error) {
    std::vector<uint8_t> rgba;
    if (!RenderDrawList(list, width, height, rgba, error)) return false;
    // Encoded in memory and written here, so that every write and the close are checked (the writer's
    // own file output does not look at them, and a full disk would pass for a saved picture).
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        error = "Could not encode the screenshot for \"" + path + "\"";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    int err = ok ? 0 : errno;
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = "Could not write the screenshot to \"" + path + "\" (" + std::strerror(err) +
                "): check that its folder exists and is writable, with room to spare";
        return false;
    }
    return true;
}

}  // namespace qvr::sim
