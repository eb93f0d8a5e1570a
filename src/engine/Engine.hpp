// The engine: clock, input, random generator, store, platform facts, services and the running scene.
// A front-end owns one Engine and calls Frame once per frame; game code reaches it through Current().
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Function.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/sound/AudioMixer.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/ui/Input.hpp"
#include "engine/ui/UI.hpp"
#include "platform/Platform.hpp"
#include "platform/services/Services.hpp"

namespace qvr {

class Engine {
public:
    explicit Engine(uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // One frame: posted main-thread work, the clock, a change of the view, input and the UI, then the
    // scene's steps.
    void Frame(float rawDeltaSeconds, const InputFrame& input = {});

    // A seed for a generator that game code makes for itself (headless runs derive it from the run's seed).
    uint64_t NewGeneratorSeed();
    Function<uint64_t()> generatorSeedSource;

    void SetStore(std::unique_ptr<KeyValueStore> store) { store_ = std::move(store); }
    KeyValueStore& Store() { return *store_; }

    Time time;
    Platform platform;
    Random random;
    Input input;
    Services services;
    UISystem ui;
    GraphicsSystem graphics;  // what the draw list draws, in creation order
    AudioMixer audio;         // every audio source's voice; the listener volume lives here
    // The window the game is laid out for: the front-end sets it before a frame (a scene made at load
    // takes it as it is), and a change is announced to `onViewChanged` early in the next frame, so the
    // game re-lays itself before its steps run.
    ViewShape view;
    CallbackList<> onViewChanged;

private:
    ViewShape laidOutFor_;
    std::unique_ptr<KeyValueStore> store_ = std::make_unique<MemoryKeyValueStore>();
    Engine* previous_ = nullptr;

public:
    Scene scene{time};  // last, so it goes first and its destruction steps still see everything above
};

}  // namespace qvr
