// A component: behaviour attached to a scene object, with optional steps the scene calls.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Ref.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class Collider;
class Engine;
class Scene;
class SceneObject;

// What a component is to the engine's own systems. Set by those classes' constructors, so that registering
// a component tests bits instead of making a dynamic_cast per system.
struct ComponentKind {
    static constexpr uint16_t Collider = 1 << 0;
    static constexpr uint16_t CircleCollider = 1 << 1;
    static constexpr uint16_t BoxCollider = 1 << 2;
    static constexpr uint16_t Body = 1 << 3;
    static constexpr uint16_t Sprite = 1 << 4;
    static constexpr uint16_t Label = 1 << 5;
    static constexpr uint16_t Image = 1 << 6;
    static constexpr uint16_t Particles = 1 << 7;
    static constexpr uint16_t Camera = 1 << 8;
    static constexpr uint16_t Widget = 1 << 9;
    static constexpr uint16_t AudioSource = 1 << 10;
};

class Component {
public:
    virtual ~Component() = default;

    // Steps, each optional. See Scene for when each runs.
    virtual void OnCreate() {}
    virtual void OnStart() {}
    // Without an override the scene drops the component from its per-frame list after the first call.
    virtual void OnFrame() { hasFrameStep_ = false; }
    // A per-frame step with nothing to do can leave the scene's list (after the step in which it asks)
    // until something gives it work: waking puts it back in creation order, and one woken during the
    // per-frame steps runs in this frame's pass if its turn is still to come.
    void SleepFrames() { hasFrameStep_ = false; }
    void WakeFrames();
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDestroy() {}

    SceneObject& Object() const { return *object_; }
    bool HasObject() const { return object_ != nullptr; }
    Scene& GetScene() const;
    // The engine of the scene this component belongs to.
    Engine& GetEngine() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_ || !life_->alive; }

    // Tasks belong to this component: they end when it is destroyed or its object is deactivated.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();

    const std::shared_ptr<LifeToken>& LifeTokenPtr() const { return life_; }
    uint64_t CreationIndex() const { return creationIndex_; }
    // One of the engine's kinds (ComponentKind), or a class derived from one.
    bool IsA(uint16_t kind) const { return (kinds_ & kind) != 0; }

protected:
    void AddKind(uint16_t kind) { kinds_ |= kind; }

private:
    friend class Scene;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
    uint64_t creationIndex_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool hasFrameStep_ = true;
    bool inFrameList_ = false;  // in the scene's per-frame list (or waiting to join it)
    uint16_t kinds_ = 0;
};

// A weak handle to a component (or anything derived from one).
template <class T>
Ref<T> RefTo(T* component) {
    return component ? Ref<T>(component, component->LifeTokenPtr()) : Ref<T>();
}
template <class T>
Ref<T> RefTo(T& component) {
    return Ref<T>(&component, component.LifeTokenPtr());
}

}  // namespace qvr
