// DrawList::Build on a scene about the size of a busy game frame, with the heap allocations it makes.
// Steady state must report allocs_per_build = 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/SceneObject.hpp"
#include "support/AllocationCount.hpp"

namespace qvr {
namespace {

SpritePtr Disc(int segments) {
    auto s = std::make_shared<Sprite>();
    TriangleSink sink(s->triangles);
    FillCircle(sink, {0, 0}, 0.5f, colors::White, segments);
    FillRing(sink, {0, 0}, 0.35f, 0.45f, Color(0.8f, 0.8f, 0.8f, 1), segments);
    return s;
}

// About what a run shows: a background, planets of several layers, labels on planets and the canvas,
// two rocket exhausts.
void BuildScene(Engine& engine) {
    Scene& scene = engine.scene;
    auto& camera = scene.CreateObject("Camera").AddComponent<Camera>();
    camera.orthographicSize = 16;

    auto& bg = scene.CreateObject("Background").AddComponent<Image>();
    bg.fullScreen = true;
    bg.fill = Image::Fill::VerticalGradient;
    bg.sortingOrder = -100;
    bg.material = std::make_shared<Material>();
    bg.material->SetColor("_ColorTop", Color(0.1f, 0.1f, 0.3f, 1));
    bg.material->SetColor("_ColorBot", Color(0.3f, 0.1f, 0.2f, 1));

    SpritePtr disc = Disc(48);
    for (int i = 0; i < 40; ++i) {
        auto& o = scene.CreateObject("Sprite" + std::to_string(i));
        o.localPosition = {float(i % 5) * 3 - 6, float(i / 5) * 3 - 12, 0};
        o.localRotation = float(i * 17);
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = disc;
        r.size = {2.5f, 2.5f};
        r.sortingOrder = i % 5;
        r.color = Color(1, 0.9f, 0.8f, 0.95f);
    }
    for (int i = 0; i < 30; ++i) {
        auto& o = scene.CreateObject("Label" + std::to_string(i));
        auto& l = o.AddComponent<TextLabel>();
        // Appended, not "+" + ...: g++ 12 warns wrongly (-Wrestrict) about that.
        l.text = i % 3 == 0 ? "BEST 1234" : std::string(1, '+').append(std::to_string(i));
        l.worldSpace = i % 2 == 0;
        l.fontSize = l.worldSpace ? 0.8f : 60;
        o.localPosition = {float(i % 5) * 3 - 6, float(i / 5) * 4 - 12, 0};
        l.center = {540, 100.0f + float(i) * 55};
        l.size = {900, 80};
        l.sortingOrder = 10 + i % 3;
    }
    for (int i = 0; i < 2; ++i) {
        auto& o = scene.CreateObject("Exhaust" + std::to_string(i));
        o.localPosition = {float(i) * 4 - 2, -4, 0};
        o.AddComponent<ParticleEmitter>().Play();
    }
    auto& overlay = scene.CreateObject("Overlay").AddComponent<Image>();
    overlay.fullScreen = true;
    overlay.color = Color(0, 0, 0, 0.3f);
    overlay.sortingOrder = 100;

    // Fill the particle pools.
    for (int f = 0; f < 30; ++f) engine.Frame(1.0f / 60);
}

void BM_DrawListBuild(benchmark::State& state) {
    Engine engine;
    BuildScene(engine);
    DrawList list;
    // The first builds size the buffers and the font's glyph cache.
    for (int i = 0; i < 3; ++i) list.Build(engine.graphics, engine.scene, 1080, 1920);

    // The replacement must be in effect for a zero to mean anything.
    if (!AllocationCountingWorks()) {
        state.SkipWithError("The counting operator new is not in effect");
        return;
    }
    long long before = AllocationCount();
    long long builds = 0;
    for (auto _ : state) {
        list.Build(engine.graphics, engine.scene, 1080, 1920);
        benchmark::DoNotOptimize(list.Vertices().data());
        ++builds;
    }
    long long allocations = AllocationCount() - before;
    state.counters["allocs_per_build"] = builds ? double(allocations) / double(builds) : 0.0;
    state.counters["vertices"] = double(list.Vertices().size());
    if (allocations != 0) state.SkipWithError("Build allocated in steady state");
}
BENCHMARK(BM_DrawListBuild);

}  // namespace
}  // namespace qvr

BENCHMARK_MAIN();
