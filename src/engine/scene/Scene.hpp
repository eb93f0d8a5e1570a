// The running scene: owns its objects, runs the frame's steps in a fixed order and handles lifetimes.
//
// A frame (after the engine's input step):
//   1. pending start steps, in creation order (components created during this step start in it too);
//   2. physics: trigger contacts that began since the last frame, in path order;
//   3. per-frame steps of live components on active objects, in creation order;
//   4. timed tasks that are due, in the order they were started;
//   5. end of frame: due destructions (children with their parents), then a requested reload.
// Creation steps run inside Instantiate for the new tree, and for a loaded scene for every object
// before any start step. An error thrown by any step is logged and ends that step only.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Function.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class Time;
class Physics2D;
class Collider;

// Builds an object tree in the scene and returns its root; the scene runs the creation steps after.
using Template = Function<SceneObject&(Scene&)>;
// Builds the whole scene (every object it starts with).
using SceneBuilder = Function<void(Scene&)>;

class Engine;

class Scene {
public:
    explicit Scene(const Time& time);
    // The engine this scene runs in (set by the engine that owns it); a scene of its own has none.
    Engine& GetEngine() const;
    void SetEngine(Engine* engine) { engine_ = engine; }
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Loads a scene: builds it, then runs every creation step. The builder is kept for reloads.
    void Load(SceneBuilder builder);
    // Reloads the running scene after the current frame; objects kept across loads survive.
    void RequestReload() { reloadRequested_ = true; }
    bool ReloadPending() const { return reloadRequested_; }
    int LoadCount() const { return loadCount_; }

    // New object; inside a builder or template its components are created with the rest of the tree.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Builds `tmpl` under `parent` at the template's local placement and runs its creation steps.
    SceneObject& Instantiate(const Template& tmpl, SceneObject* parent);
    // Builds `tmpl` at a world position, with no rotation, at the top of the scene.
    SceneObject& Instantiate(const Template& tmpl, Vec3 position);

    // Destruction takes effect at the end of the frame (or the first frame end after `delaySeconds`).
    void Destroy(SceneObject& object, float delaySeconds = 0);
    void Destroy(Component& component);
    void KeepAcrossLoads(SceneObject& object);

    // Destroys every object, kept ones too (their destruction steps run). The scene is empty after.
    void Clear();

    // The frame's steps after input; see the header comment.
    void RunFrame();

    // Runs one step; an error thrown inside is logged and ends that step only.
    template <class Fn>
    static void Contain(const char* step, const SceneObject* who, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportStepError(step, who, e.what());
        } catch (...) {
            ReportStepError(step, who, "unknown error");
        }
    }
    static void ReportStepError(const char* step, const SceneObject* who, const char* what);

    SceneObject* Find(std::string_view name) const;
    template <class T>
    T* FindComponent() const {
        for (auto* c : components_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    void ForEach(FunctionRef<void(T&)> fn) const {
        for (size_t i = 0; i < components_.size(); ++i)
            if (auto* t = dynamic_cast<T*>(components_[i]); t && !components_[i]->IsDestroyed()) fn(*t);
    }

    size_t ObjectCount() const { return objects_.size(); }
    size_t ComponentCount() const { return components_.size(); }
    // Components in the per-frame list (those whose step may do something).
    size_t FrameStepCount() const { return frameSteps_.size(); }
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
    TaskScheduler& Tasks() { return tasks_; }
    Physics2D& Physics() { return *physics_; }
    const Time& Clock() const { return time_; }

    // While one lives, world transforms are taken as fixed: each object checks its cached transform once
    // instead of on every read. Only for passes that move nothing and run no game code (the physics
    // snapshot, the draw list).
    class FrozenTransforms {
    public:
        explicit FrozenTransforms(Scene& scene) : scene_(scene), previous_(scene.frozenPass_) {
            scene.frozenPass_ = ++scene.frozenPasses_;
        }
        ~FrozenTransforms() { scene_.frozenPass_ = previous_; }
        FrozenTransforms(const FrozenTransforms&) = delete;
        FrozenTransforms& operator=(const FrozenTransforms&) = delete;

    private:
        Scene& scene_;
        uint64_t previous_;
    };

    // Bumped whenever an object of the scene gets another parent, so a cached walk up the hierarchy can
    // tell whether it still holds.
    uint64_t ParentsVersion() const { return parentsVersion_; }
    // Changes whenever a component might have become live or stopped being (see IsActiveAndEnabled): an
    // object's active flag or parent, a component's enabled flag, creation or destruction.
    std::pair<uint64_t, uint64_t> LivenessVersion() const { return {activityVersion_, enabledVersion_}; }

    // Calls `fn` with every live object that moved (see SceneObject::Moved) since the last call, each once,
    // then starts a new round. Only the physics Step calls it.
    template <class Fn>
    void TakeMoved(Fn&& fn) {
        ++movedEpoch_;
        for (SceneObject* o : moved_)
            if (o->life_->alive) fn(*o);
        moved_.clear();
    }

    // Component registration hooks: subsystems (physics, UI, drawing, audio) keep typed lists.
    using ComponentHook = Function<void(Component&, bool attached)>;
    void AddComponentHook(ComponentHook hook) { hooks_.push_back(std::move(hook)); }

private:
    Engine* engine_ = nullptr;
    friend class SceneObject;
    friend class Component;
    void Attached(Component& c);
    void RunCreate(Component& c);
    void RunBatch(size_t batchStart);
    template <class Place>
    SceneObject& BuildTemplate(const Template& tmpl, Place&& place);
    void RunStarts();
    void RunFrameSteps();
    void RejoinFrameSteps(Component& c);
    bool StepFrame(Component* c);
    void ParkStep(Component* c);
    // The liveness version moved: the parked steps come back.
    void UnparkSteps();
    // Puts `c` into `list` (in creation order) where it belongs.
    static void InsertInOrder(std::vector<Component*>& list, Component& c);
    // Merges `add` into list[from..], both in creation order.
    void MergeSteps(std::vector<Component*>& list, size_t from, const std::vector<Component*>& add);
    void EndOfFrame();
    void DestroyNow(const std::vector<SceneObject*>& roots);
    void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out);
    void Compact();

    const Time& time_;
    TaskScheduler tasks_;
    std::unique_ptr<Physics2D> physics_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;  // creation order
    std::vector<Component*> frameSteps_;  // creation order; those whose step may do something
    // During the per-frame pass: those woken whose turn is still to come (creation order), those that join
    // the list after it, and the last creation index it took.
    std::vector<Component*> wokenSteps_;
    size_t wokenAt_ = 0;  // the pass's place in wokenSteps_
    std::vector<Component*> lateSteps_;
    // Creation order: steps that cannot run (disabled, destroyed, inactive) and cannot until the liveness
    // version moves from the one noted.
    std::vector<Component*> parkedSteps_;
    uint64_t stepsParkedAtEnabled_ = 0;
    uint64_t stepsParkedAtActivity_ = 0;
    std::vector<Component*> mergeScratch_;
    bool steppingFrames_ = false;
    uint64_t lastStepped_ = 0;
    // Creation order. Its first parkedStarts_ entries could not start at the last pass and cannot until a
    // component is created or enabled or an object's activity changes (the versions noted then).
    std::vector<Component*> pendingStart_;
    size_t parkedStarts_ = 0;
    uint64_t parkedAtEnabled_ = 0;
    uint64_t parkedAtActivity_ = 0;
    std::vector<Component*> creationBatch_;
    int buildDepth_ = 0;
    struct Delayed {
        Ref<SceneObject> object;
        double at;  // game seconds
    };
    std::vector<Delayed> delayed_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<ComponentHook> hooks_;
    SceneBuilder builder_;
    bool reloadRequested_ = false;
    bool needsCompact_ = false;
    int loadCount_ = 0;
    uint64_t nextCreation_ = 1;
    // Kept by SceneObject: see ParentsVersion; the active flags' version (also bumped with parents); the
    // last world-transform version handed out; FrozenTransforms passes.
    uint64_t parentsVersion_ = 1;
    uint64_t activityVersion_ = 1;
    uint64_t enabledVersion_ = 1;  // bumped when a component is created, destroyed or (un)enabled
    uint64_t transformVersion_ = 0;
    uint64_t frozenPass_ = 0;  // the live FrozenTransforms pass, 0 outside one
    // Kept by SceneObject::Moved: the objects noted in this round (TakeMoved's), and the round.
    std::vector<SceneObject*> moved_;
    uint64_t movedEpoch_ = 1;
    uint64_t frozenPasses_ = 0;
};

}  // namespace qvr
