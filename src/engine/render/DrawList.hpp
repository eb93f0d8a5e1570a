// The draw list: each frame the scene becomes one array of coloured triangles in window pixels (y down),
// which is all a front-end uploads.
//
// Back to front: full-screen images with sortingOrder <= 0 (backgrounds), world items (sprite renderers,
// world-space labels, particles) seen through the first enabled camera, canvas UI (images and labels), then
// full-screen images with sortingOrder > 0 (overlays). Within each layer items go by sortingOrder, ties in
// creation order.
//
// World items that lie wholly outside the window are left out: they would not show.
//
// Art comes from one texture atlas: each sprite, glyph and particle disc is baked into it the first time
// it shows, at the pixel size it shows at (in steps of an eighth of an octave, baked again when it grows
// past its cell or shrinks well below it), and drawn as one textured quad tinted by its colour. Plain
// coloured triangles (gradients, panels, rounded rectangles) sample the atlas's white corner, so the
// whole list is one batch with one texture. Art that cannot be baked (larger than a cell may be, or of
// unknown extent) goes in as its own triangles, sampling white as well. When the atlas fills, it is
// cleared and the frame is built again.
//
// Build reuses its buffers: once they have grown to the scene's size, a frame allocates nothing. It keeps
// each sprite's extent and cell while the sprite lives (a sprite's triangles are taken as fixed once it is
// drawn: draw changed art as a new sprite).
//
// It also keeps what each drawable drew: the engine's GraphicsSystem lists them, and an item whose inputs
// (its object's world-transform version, sprite, colour, size, text, material) and the view are as in the
// last build has its vertices copied from that build. Particles are drawn afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FreshArray.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/SoftRaster.hpp"
#include "engine/render/Tessellate.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/render/detail/TextureAtlas.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr {

class GraphicsSystem;
class ParticleEmitter;
class Scene;

class DrawList {
public:
    // `pages`: what the C library's calloc costs, for the atlas's texture (see CallocPages).
    explicit DrawList(CallocPages pages = CallocPages::Lazy);

    // Clears and refills the list with the drawables of `graphics` (components of `scene`) for a picture of
    // the given size: the camera's view height fills it (as framed, see Camera) and its width shows as much
    // of the world as the shape allows; the canvas is fitted into the picture's safe area. Changes nothing
    // in the scene.
    void Build(const GraphicsSystem& graphics, Scene& scene, const ViewShape& view);
    void Build(const GraphicsSystem& graphics, Scene& scene, int pixelWidth, int pixelHeight) {
        Build(graphics, scene, ViewShape{pixelWidth, pixelHeight});
    }

    // Triangles, three vertices each, in pixels.
    const std::vector<DrawVertex>& Vertices() const { return vertices_; }
    // What the window is cleared to under the triangles: the camera's background (black without one).
    Color ClearColor() const { return clearColor_; }
    // The one texture every vertex samples.
    const TextureAtlas& Atlas() const { return atlas_; }
    // Draw calls the list takes: one per run of vertices on the same texture.
    int Batches() const { return vertices_.empty() ? 0 : 1; }
    // Items whose vertices this build copied from the last one.
    std::size_t KeptItems() const { return keptItems_; }

    CanvasTransform canvas;
    // Off: every item is drawn afresh each build, as a reference to hold the kept drawing to.
    bool keepItems = true;

private:
    enum class Kind : uint8_t { Sprite, WorldText, Particles, Image, UIText };
    struct Item {
        int layer;
        int order;
        uint64_t creation;
        Kind kind;
        const Component* component;
        uint32_t slot;  // the drawable's slot in the engine's GraphicsSystem
        bool operator==(const Item&) const = default;
    };

    // What an item's vertices were made from, besides the view and the atlas: equal keys give equal
    // vertices. Fields that a kind does not read stay at their defaults.
    struct ItemKey {
        // Addresses and counts are held as 64-bit words, so the key has the same padding-free layout
        // where pointers are 4 bytes (the browser) and where they are 8.
        uint64_t component = 0;
        uint64_t creation = 0;
        uint64_t world = 0;  // the object's world-transform version
        uint64_t sprite = 0;
        uint64_t triangles = 0;
        uint64_t triangleCount = 0;
        uint64_t material = 0;
        uint64_t materialStamp = 0;
        Color color;
        Vec2 a, b, c;  // a renderer's size; a widget's center and size, and the texture offset
        Vec2 d;        // a widget's anchor
        float f0 = 0, f1 = 0;
        int i0 = 0;
        int unused = 0;  // no padding, so keys compare bit for bit (a -0 is not a 0, a NaN is itself)
        static uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
        bool operator==(const ItemKey& o) const {
            // Word by word, which the compiler does in a few vector instructions (memcmp is a call).
            constexpr std::size_t kWords = sizeof(ItemKey) / sizeof(uint64_t);
            uint64_t a[kWords], b[kWords], difference = 0;
            std::memcpy(a, this, sizeof a);
            std::memcpy(b, &o, sizeof b);
            for (std::size_t i = 0; i < kWords; ++i) difference |= a[i] ^ b[i];
            return difference == 0;
        }
    };
    static_assert(sizeof(ItemKey) == 8 * sizeof(uint64_t) + sizeof(Color) + 8 * sizeof(float) +
                                         2 * sizeof(float) + 2 * sizeof(int),
                  "ItemKey has padding");
    static_assert(sizeof(ItemKey) % sizeof(uint64_t) == 0);
    // An item as the last build drew it: its vertices there, and what they were made from.
    struct KeptItem {
        // What every build reads.
        uint64_t build = 0;  // the build that drew it; kept vertices are only good in the next
        uint64_t view = 0;
        uint64_t epoch = 0;
        uint64_t spriteBakes = 0;
        uint32_t first = 0, count = 0;  // in the vertices of that build
        bool sprite = false;            // it shows sprite art
        bool same = false;              // this build's inputs are those it was drawn from
        // What it was drawn from.
        ItemKey key;
        std::string text;
        // Holds the sprite's control block, so another sprite cannot take its place unseen.
        std::weak_ptr<const Sprite> art;
    };
    // The key of an item, its text and sprite; false for items drawn afresh each build.
    bool KeyOf(const Item& item, ItemKey& key, const std::string*& text, const SpritePtr*& sprite) const;
    // Whether the item's inputs are those its kept vertices were drawn from (the view and atlas aside).
    bool SameInputs(const Item& item, const KeptItem& kept) const;
    void Collect(const GraphicsSystem& graphics, const Scene& scene);
    void DrawItem(const Item& item);
    void DrawItems();
    void DrawSprite(const SpriteRenderer& r);
    void DrawWorldText(const TextLabel& label);
    void DrawParticles(const ParticleEmitter& e);
    void DrawImage(const Image& image);
    // A tiled fill, cut to the image's rectangle.
    void DrawTiles(const Image& image, Vec2 min, Vec2 max);
    void DrawTileGrid(const Image& image, const std::vector<DrawVertex>& local, float tile, float x0,
                      float y0, int columns, int rows, Vec2 min, Vec2 max);
    void AppendClipped(const DrawVertex (&tri)[3], Vec2 min, Vec2 max);
    void DrawUIText(const TextLabel& label);
    // The glyphs of `label`, laid out in the units `toPixels` maps to pixels.
    void AppendText(const TextLabel& label, Vec2 origin, float size, TextAlign align, bool yUp,
                    const Affine2& toPixels);

    // A baked picture of a mesh: the texture rectangle u0, v0 (top left) .. u1, v1 shows the mesh's
    // bounds lo..hi, in its own units (+y up).
    struct Cell {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        Vec2 lo, hi;
        uint64_t epoch = 0;
        int step = 0;  // the size step it was baked at
    };
    struct CellSlot {
        uint64_t key = 0;  // 0: free; else a sprite's id and a size step
        Cell cell;
    };
    struct SpriteInfo;
    static int StepOf(float pixelsPerUnit);
    // The slot of `key` (a new one when asked to insert), or nothing.
    CellSlot* FindCell(uint64_t key, bool insert);
    // A cell of the sprite (whose triangles are `mesh`) for drawing at `pixelsPerUnit`, baked when none
    // fits; nothing when it cannot be baked.
    const Cell* SpriteCell(SpriteInfo& info, std::span<const DrawVertex> mesh, float pixelsPerUnit);
    bool Bake(Cell& cell, std::span<const DrawVertex> mesh, Vec2 lo, Vec2 hi, int step);
    // The cell's quad through `xf` (its units to pixels), tinted, unless it lies wholly off the window.
    void AppendQuad(const Cell& cell, const Affine2& xf, Color tint);
    // A fixed mesh of the engine's own (a glyph or the particle disc) at a size step.
    Cell& FixedCell(int mesh, int step);

    struct Bounds {
        float x0, x1, y0, y1;  // min x, max x, min y, max y
    };
    static constexpr std::size_t kBoundsChunk = 16;  // triangles

    // A sprite's extent in its own units.
    struct SpriteInfo {
        std::weak_ptr<const Sprite> sprite;  // expired once the sprite is gone, so an address is not mistaken
        const Sprite* raw = nullptr;
        const DrawVertex* data = nullptr;  // the triangle array it was measured on
        std::size_t size = 0;
        float radius = 0;  // farthest vertex from the origin
        Vec2 min, max;     // bounds of the vertices
        // Measured for tiled sprites only.
        std::vector<Bounds> triangleBounds;  // each whole triangle's
        std::vector<Bounds> chunkBounds;     // each run of kBoundsChunk triangles'
        bool triangleBoundsMeasured = false;
        uint64_t id = 0;  // names its cells; new whenever its triangles are measured
    };
    static void MeasureTriangles(SpriteInfo& info, const std::vector<DrawVertex>& local);
    SpriteInfo& InfoOf(const std::shared_ptr<const Sprite>& sprite);
    void RehashSprites(std::size_t capacity);

    std::vector<DrawVertex> vertices_;
    std::vector<DrawVertex> previous_;  // the last build's vertices, which kept items are copied from
    std::vector<Item> collected_;       // this build's items in creation order
    std::vector<Item> sortedFrom_;      // what items_ was sorted from
    std::vector<Item> items_;           // in drawing order
    std::vector<KeptItem> kept_;        // by slot
    uint64_t graphicsId_ = 0;           // the GraphicsSystem of the last build
    // Which drawables were live (enabled, on a live and active object), in the engine's order, and the
    // scene's liveness and the drawables' versions they were found at.
    std::vector<uint8_t> live_;
    std::pair<uint64_t, uint64_t> liveness_{0, 0};
    uint64_t drawablesVersion_ = 0;
    // Change with what every canvas item's vertices (the window and the canvas in it) and every world
    // item's (those and the camera's view) depend on.
    uint64_t canvasView_ = 0, worldView_ = 0;
    std::size_t keptItems_ = 0;
    uint64_t spriteBakes_ = 0;  // sprite cells baked: one may stand in for another's size from then on
    uint64_t bakeFailures_ = 0;
    Camera* camera_ = nullptr;
    Affine2 worldToPixels_;
    float worldScale_ = 1;  // pixels per world unit
    bool worldVisible_ = false;
    bool worldText_ = true;  // the camera draws world-space labels
    Color clearColor_ = colors::Black;
    int width_ = 0, height_ = 0;
    uint64_t builds_ = 0;
    std::vector<SpriteInfo> sprites_;  // open addressing by address; the size is a power of two
    std::size_t spritesUsed_ = 0;

    TextureAtlas atlas_;
    SoftRaster raster_;
    bool atlasFull_ = false;        // a bake found no room during this build
    bool mayClearAtlas_ = true;     // once per build: a second overflow draws triangles instead
    std::vector<DrawVertex> disc_;  // the particle disc, a unit circle
    std::vector<CellSlot> cells_;   // sprites' cells, open addressing by key; the size is a power of two
    std::size_t cellsUsed_ = 0;
    uint64_t cellsEpoch_ = 0;  // the atlas epoch the cells belong to
    uint64_t nextSpriteId_ = 1;
    // By mesh, then size step. Fresh pages read as the zero (unbaked) cell and take memory only once
    // written: most of the meshes' steps are never baked.
    FreshArray<Cell> fixedCells_;
    std::vector<Vec2> fixedBounds_;  // lo, hi of each fixed mesh, measured on its first bake
};

}  // namespace qvr
