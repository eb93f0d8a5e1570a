/*
 * Engines nest like a stack: a new one becomes current and puts the one before it back when it
 * goes. One scene hook keeps the UI, the graphics and the mixer informed of components that come
 * and go, and Frame drives the parts in a fixed order.
 */
#include "engine/Engine.hpp"

#include <chrono>
#include <stdexcept>

#include "engine/core/MainThread.hpp"
#include "engine/core/Trace.hpp"
#include "engine/sound/AudioSource.hpp"

namespace qvr {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(uint64_t seed) : random(seed), previous_(g_current) {
    g_current = this;
    scene.SetEngine(this);
    scene.AddComponentHook([this](Component& c, bool attached) {
        ui.Register(c, attached);
        graphics.Register(c, attached);
        if (c.IsA(ComponentKind::AudioSource)) {
            auto* source = static_cast<AudioSource*>(&c);
            if (attached)
                audio.Register(&source->Voice());
            else
                audio.Unregister(&source->Voice());
        }
    });
}

Engine::~Engine() {
    // The scene's destruction steps may still reach the engine, so it goes while the engine is current.
    scene.Clear();
    // Engines must go newest first, since previous_ is a bare pointer to the older one.
    if (g_current == this) g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("No engine is running");
    return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }

uint64_t Engine::NewGeneratorSeed() {
    if (generatorSeedSource) return generatorSeedSource();
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void Engine::Frame(float rawDeltaSeconds, const InputFrame& frameInput) {
    // The clock moves first, so the posted work and the view callbacks below see it already
    // advanced.
    time.Advance(rawDeltaSeconds);
    if (auto* t = Trace::Active()) t->SetFrame(time.FrameCount());
    MainThread::RunPending();
    if (!(view == laidOutFor_)) {
        // Recorded before the raise, so one change is announced once even if a callback throws.
        laidOutFor_ = view;
        Scene::Contain("view change", nullptr, [this] { onViewChanged.Raise(); });
    }
    ui.SetCanvas(CanvasTransform::Fit(view));
    input.Begin(frameInput);
    ui.ProcessInput(frameInput, input);
    scene.RunFrame();
}

}  // namespace qvr
