#include "engine/scene/Scene.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/physics/Physics2D.hpp"

namespace qvr {

Engine& Scene::GetEngine() const {
    if (!engine_) throw std::logic_error("This scene runs in no engine: make it through an Engine");
    return *engine_;
}

Scene::Scene(const Time& time) : time_(time), tasks_(time), physics_(std::make_unique<Physics2D>()) {
    pendingStart_.reserve(256);
    frameSteps_.reserve(256);
    wokenSteps_.reserve(256);
    lateSteps_.reserve(256);
    parkedSteps_.reserve(256);
    mergeScratch_.reserve(256);
    moved_.reserve(64);
    hooks_.push_back([this](Component& c, bool attached) { physics_->Register(c, attached); });
}

Scene::~Scene() { Clear(); }

void Scene::Clear() {
    std::vector<SceneObject*> roots;
    for (auto& o : objects_)
        if (!o->parent_) roots.push_back(o.get());
    DestroyNow(roots);
    Compact();
    delayed_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
}

void Scene::ReportStepError(const char* step, const SceneObject* who, const char* what) {
    Log::Error(std::string("The ") + step + " step of \"" + (who ? who->Name() : std::string("?")) +
               "\" failed: " + what);
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name), nextCreation_++));
    SceneObject& o = *objects_.back();
    if (parent) o.SetParent(parent, false);
    return o;
}

void Scene::Attached(Component& c) {
    c.creationIndex_ = nextCreation_++;
    components_.push_back(&c);
    c.inFrameList_ = true;
    // One made during the per-frame pass comes last in it (and is passed by, as it has not started).
    frameSteps_.push_back(&c);
    pendingStart_.push_back(&c);
    for (auto& hook : hooks_) hook(c, true);
    if (buildDepth_ > 0)
        creationBatch_.push_back(&c);
    else
        RunCreate(c);
}

void Scene::RunCreate(Component& c) {
    if (c.created_ || c.IsDestroyed()) return;
    c.created_ = true;
    ++enabledVersion_;
    Contain("creation", c.object_, [&] { c.OnCreate(); });
}

void Scene::RunBatch(size_t batchStart) {
    std::vector<Component*> batch(creationBatch_.begin() + static_cast<std::ptrdiff_t>(batchStart),
                                  creationBatch_.end());
    creationBatch_.resize(batchStart);
    for (auto* c : batch) RunCreate(*c);
}

void Scene::Load(SceneBuilder builder) {
    builder_ = std::move(builder);
    ++loadCount_;
    size_t start = creationBatch_.size();
    ++buildDepth_;
    Log::Contained("Building the scene", [this] { builder_(*this); });
    --buildDepth_;
    RunBatch(start);
}

// Builds a template's tree, lets `place` put its root, then runs the tree's creation steps. A template
// that throws leaves no build open.
template <class Place>
SceneObject& Scene::BuildTemplate(const Template& tmpl, Place&& place) {
    size_t start = creationBatch_.size();
    ++buildDepth_;
    SceneObject* root = nullptr;
    try {
        root = &tmpl(*this);
    } catch (...) {
        --buildDepth_;
        creationBatch_.resize(start);
        throw;
    }
    place(*root);
    --buildDepth_;
    RunBatch(start);
    return *root;
}

SceneObject& Scene::Instantiate(const Template& tmpl, SceneObject* parent) {
    return BuildTemplate(tmpl, [parent](SceneObject& root) {
        if (parent) root.SetParent(parent, false);
    });
}

SceneObject& Scene::Instantiate(const Template& tmpl, Vec3 position) {
    return BuildTemplate(tmpl, [position](SceneObject& root) {
        root.SetParent(nullptr, false);
        root.localPosition = position;
        root.localRotation = 0;
    });
}

void Scene::Destroy(SceneObject& object, float delaySeconds) {
    if (object.IsDestroyed()) return;
    if (delaySeconds > 0) {
        delayed_.push_back({object.GetRef(), time_.GameSeconds() + static_cast<double>(delaySeconds)});
        return;
    }
    object.destroyPending_ = true;
    destroyQueue_.push_back(&object);
}

void Scene::Destroy(Component& component) {
    if (component.IsDestroyed()) return;
    component.destroyed_ = true;
    ++enabledVersion_;
    componentDestroyQueue_.push_back(&component);
}

void Scene::KeepAcrossLoads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->keepAcrossLoads_ = true;
}

SceneObject* Scene::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name_ == name && !o->IsDestroyed()) return o.get();
    return nullptr;
}

void Scene::RunFrame() {
    RunStarts();
    physics_->Step(time_);
    RunFrameSteps();
    tasks_.Tick();
    EndOfFrame();
}

void Scene::RunStarts() {
    // Entries are compacted in place; starts may add more at the end, which this pass takes too.
    size_t keep = 0, i = 0;
    if (parkedAtEnabled_ == enabledVersion_ && parkedAtActivity_ == activityVersion_)
        keep = i = std::min(parkedStarts_, pendingStart_.size());
    for (; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (c->IsDestroyed() || c->started_) continue;
        if (!c->created_ || !c->enabled_ || !c->object_->ActiveInHierarchy()) {
            pendingStart_[keep++] = c;
            continue;
        }
        c->started_ = true;
        Contain("start", c->object_, [&] { c->OnStart(); });
    }
    pendingStart_.resize(keep);
    parkedStarts_ = keep;
    parkedAtEnabled_ = enabledVersion_;
    parkedAtActivity_ = activityVersion_;
}

namespace {
bool Earlier(const Component* a, const Component* b) { return a->CreationIndex() < b->CreationIndex(); }
}  // namespace

void Scene::InsertInOrder(std::vector<Component*>& list, Component& c) {
    list.insert(std::upper_bound(list.begin(), list.end(), &c, Earlier), &c);
}

void Scene::MergeSteps(std::vector<Component*>& list, size_t from, const std::vector<Component*>& add) {
    if (add.empty()) return;
    mergeScratch_.clear();
    std::merge(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), add.begin(), add.end(),
               std::back_inserter(mergeScratch_), Earlier);
    list.resize(from);
    list.insert(list.end(), mergeScratch_.begin(), mergeScratch_.end());
}

void Scene::RejoinFrameSteps(Component& c) {
    c.inFrameList_ = true;
    if (!steppingFrames_)
        InsertInOrder(frameSteps_, c);
    else if (c.creationIndex_ > lastStepped_)
        InsertInOrder(wokenSteps_, c);  // its turn in this pass is still to come
    else
        lateSteps_.push_back(&c);  // its turn has passed: it did nothing then
}

void Scene::ParkStep(Component* c) {
    if (parkedSteps_.empty() || Earlier(parkedSteps_.back(), c))
        parkedSteps_.push_back(c);
    else
        InsertInOrder(parkedSteps_, *c);
}

void Scene::UnparkSteps() {
    stepsParkedAtEnabled_ = enabledVersion_;
    stepsParkedAtActivity_ = activityVersion_;
    if (parkedSteps_.empty()) return;
    // Those whose turn in this pass is still to come take it; the others join the list after the pass.
    auto later = std::partition_point(parkedSteps_.begin(), parkedSteps_.end(), [this](const Component* c) {
        return c->creationIndex_ <= lastStepped_;
    });
    lateSteps_.insert(lateSteps_.end(), parkedSteps_.begin(), later);
    parkedSteps_.erase(parkedSteps_.begin(), later);
    MergeSteps(wokenSteps_, wokenAt_, parkedSteps_);
    parkedSteps_.clear();
}

// One entry of the per-frame pass; false when it leaves the list (for good, asleep or parked). Inline: it
// is the pass's whole cost.
[[gnu::always_inline]] inline bool Scene::StepFrame(Component* c) {
    lastStepped_ = c->creationIndex_;
    if (!c->hasFrameStep_ || !c->life_->alive) {
        c->inFrameList_ = false;
        return false;
    }
    if (!c->enabled_ || c->IsDestroyed() || !c->object_->ActiveInHierarchy()) {
        ParkStep(c);
        return false;
    }
    if (!c->started_) return true;  // starts at the next start pass
    Contain("per-frame", c->object_, [&] { c->OnFrame(); });
    if (enabledVersion_ != stepsParkedAtEnabled_ || activityVersion_ != stepsParkedAtActivity_) UnparkSteps();
    if (c->hasFrameStep_) return true;
    c->inFrameList_ = false;
    return false;
}

void Scene::RunFrameSteps() {
    // Compacted in place: a component whose step turned out to be the empty default, or that sleeps,
    // leaves. One that cannot run (disabled, destroyed or inactive) is parked until the liveness version
    // moves. Those woken or unparked during the pass whose turn is still to come take it, merged in creation
    // order, then join the list after it.
    steppingFrames_ = true;
    lastStepped_ = 0;
    wokenAt_ = 0;
    if (enabledVersion_ != stepsParkedAtEnabled_ || activityVersion_ != stepsParkedAtActivity_) UnparkSteps();
    size_t keep = 0;
    for (size_t i = 0;; ++i) {
        while (wokenAt_ < wokenSteps_.size() &&
               (i == frameSteps_.size() || Earlier(wokenSteps_[wokenAt_], frameSteps_[i]))) {
            Component* c = wokenSteps_[wokenAt_++];
            if (StepFrame(c)) lateSteps_.push_back(c);
        }
        if (i == frameSteps_.size()) break;
        Component* c = frameSteps_[i];
        if (StepFrame(c)) frameSteps_[keep++] = c;
    }
    steppingFrames_ = false;
    frameSteps_.resize(keep);
    wokenSteps_.clear();
    std::sort(lateSteps_.begin(), lateSteps_.end(), Earlier);
    MergeSteps(frameSteps_, 0, lateSteps_);
    lateSteps_.clear();
}

void Scene::CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    if (o.collected_) return;  // a child destroyed together with its parent goes once
    o.collected_ = true;
    out.push_back(&o);
    for (auto* ch : o.children_) CollectSubtree(*ch, out);
}

void Scene::DestroyNow(const std::vector<SceneObject*>& roots) {
    std::vector<SceneObject*> all;
    for (auto* r : roots)
        if (r->life_->alive) CollectSubtree(*r, all);
    if (all.empty()) return;
    // Every destruction step runs while all of the going objects are still alive, so a component
    // may still reach another that goes in the same frame.
    for (auto* o : all) {
        o->destroyPending_ = true;
        for (auto& c : o->components_) {
            if (!c->life_->alive) continue;
            tasks_.StopAllOf(*c);
            if (c->created_) Contain("destruction", o, [&] { c->OnDestroy(); });
        }
    }
    for (auto* o : all) {
        for (auto& c : o->components_) {
            tasks_.StopAllOf(*c);
            if (c->life_->alive)
                for (auto& hook : hooks_) hook(*c, false);
            c->life_->alive = false;
            c->destroyed_ = true;
        }
        o->life_->alive = false;
    }
    for (auto* r : roots)
        if (r->parent_ && r->parent_->life_->alive) std::erase(r->parent_->children_, r);
    needsCompact_ = true;
}

void Scene::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    auto dead = [](Component* c) { return !c->life_->alive; };
    std::erase_if(components_, dead);
    std::erase_if(frameSteps_, dead);
    std::erase_if(parkedSteps_, dead);
    std::erase_if(pendingStart_, dead);
    parkedStarts_ = 0;  // re-checked once: cheaper than counting what left the parked part
    std::erase_if(creationBatch_, dead);
    for (auto& o : objects_) {
        if (!o->life_->alive) continue;
        std::erase_if(o->components_, [](auto& c) { return !c->life_->alive; });
    }
    std::erase_if(moved_, [](SceneObject* o) { return !o->life_->alive; });
    std::erase_if(objects_, [](auto& o) { return !o->life_->alive; });
}

void Scene::EndOfFrame() {
    if (!delayed_.empty()) {
        double now = time_.GameSeconds();
        for (auto& d : delayed_)
            if (d.at <= now && d.object) Destroy(*d.object.Get());
        std::erase_if(delayed_, [now](const Delayed& d) { return d.at <= now || !d.object; });
    }
    // Destruction steps may ask for more destructions; those go in the same frame end.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto* c : comps) {
            if (!c->life_->alive) continue;
            tasks_.StopAllOf(*c);
            if (c->created_) Contain("destruction", c->object_, [&] { c->OnDestroy(); });
            for (auto& hook : hooks_) hook(*c, false);
            c->life_->alive = false;
            needsCompact_ = true;
        }
        auto roots = std::move(destroyQueue_);
        destroyQueue_.clear();
        DestroyNow(roots);
    }
    Compact();
    if (reloadRequested_) {
        reloadRequested_ = false;
        std::vector<SceneObject*> roots;
        for (auto& o : objects_)
            if (!o->parent_ && !o->keepAcrossLoads_) roots.push_back(o.get());
        DestroyNow(roots);
        Compact();
        std::erase_if(delayed_, [](const Delayed& d) { return !d.object; });
        SceneBuilder builder = builder_;
        Load(std::move(builder));
    }
}

}  // namespace qvr
