/*
 * Owns the scene's objects and takes their components through creation, start, per-frame steps and
 * destruction. Attached enters a component in the working lists and runs its creation step at
 * once, or holds it back while a builder or template is running. RunFrame then drives starts,
 * physics, frame steps and tasks, and EndOfFrame carries out the destructions asked for meanwhile.
 * The lists hold raw pointers, so going objects are first marked dead through their life_ flag,
 * and Compact drops them from the lists before it frees them.
 */
#include "platform/Scene.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/Log.hpp"
#include "platform/Physics2D.hpp"
#include "platform/Time.hpp"

namespace qvr {

Engine& Scene::GetEngine() const {
    if (!engine_) throw std::logic_error("This scene runs in no engine: make it through an Engine");
    return *engine_;
}

Scene::Scene(const Time& time) : time_(time), tasks_(time), physics_(std::make_unique<Physics2D>()) {
    pendingStart_.reserve(256);
    frameSteps_.reserve(256);
    moved_.reserve(64);
    // Hooks run before a component's creation step and after its destruction step, so physics
    // knows it throughout.
    hooks_.push_back([this](Component& c, bool attached) { physics_->Register(c, attached); });
}

Scene::~Scene() { Clear(); }

void Scene::Clear() {
    std::vector<SceneObject*> roots;
    for (auto& o : objects_)
        if (!o->parent_) roots.push_back(o.get());
    DestroyNow(roots);
    Compact();
    // Requests that destruction steps queued meanwhile are dropped unread, as they may point to
    // freed objects.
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
    // The new version makes RunStarts look again at the entries it had parked, this component
    // perhaps among them.
    ++enabledVersion_;
    Contain("creation", c.object_, [&] { c.OnCreate(); });
}

void Scene::RunBatch(size_t batchStart) {
    // The tail is copied out first, because a creation step may instantiate and so grow
    // creationBatch_. With 3 components waiting from an outer build and 2 added by an inner
    // template, batchStart is 3: the inner two run and the outer three stay.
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
    try {
        builder_(*this);
    } catch (const std::exception& e) {
        Log::Error(std::string("Building the scene failed: ") + e.what());
    } catch (...) {
        Log::Error("Building the scene failed with an unknown error");
    }
    // A builder that threw still gets creation steps for what it had attached.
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
        // The components of the half-built tree leave the batch, so their creation steps do not
        // run with the outer build's.
        creationBatch_.resize(start);
        throw;
    }
    // Placed while the build is still open, so creation steps see the final parent and position.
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
        // Counted in game time: 0.5 asked at 10.0 falls due at the first frame end at or after
        // 10.5. The reference lets EndOfFrame notice that the object has gone by then.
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
    // A reload looks at this flag on roots only, so marking the root keeps the whole tree.
    root->keepAcrossLoads_ = true;
}

SceneObject* Scene::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name_ == name && !o->IsDestroyed()) return o.get();
    return nullptr;
}

void Scene::RunFrame() {
    // Starts come first, so a component's OnStart runs before its first OnFrame.
    RunStarts();
    physics_->Step(time_);
    RunFrameSteps();
    tasks_.Tick();
    EndOfFrame();
}

void Scene::RunStarts() {
    // Entries are compacted in place; starts may add more at the end, which this pass takes too.
    size_t keep = 0, i = 0;
    // Entries that could not start last time sit at the front. If neither counter has moved since,
    // they are skipped: with 4 parked of 10, both indexes begin at 4.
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

void Scene::RunFrameSteps() {
    // Same in-place compaction: a component whose step turned out to be the empty default leaves.
    size_t keep = 0;
    for (size_t i = 0; i < frameSteps_.size(); ++i) {
        Component* c = frameSteps_[i];
        if (!c->hasFrameStep_ || !c->life_->alive) continue;
        frameSteps_[keep++] = c;
        // Disabled, inactive or not yet started components keep their place and are only skipped
        // this frame.
        if (!c->started_ || !c->enabled_ || c->IsDestroyed() || !c->object_->ActiveInHierarchy()) continue;
        Contain("per-frame", c->object_, [&] { c->OnFrame(); });
        if (!c->hasFrameStep_) --keep;
    }
    frameSteps_.resize(keep);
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
            // Once more, for tasks that a destruction step started after the first pass.
            tasks_.StopAllOf(*c);
            // A component destroyed singly this frame is already dead but still listed in its
            // object; its hooks have had the call.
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
    // The test reads through the pointer, so the raw lists are swept before the object lists
    // below, whose erasing may free what they point to.
    std::erase_if(components_, dead);
    std::erase_if(frameSteps_, dead);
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
        // Destroy without a delay fills destroyQueue_, not delayed_, so the loop's iterators stay
        // valid.
        for (auto& d : delayed_)
            if (d.at <= now && d.object) Destroy(*d.object.Get());
        std::erase_if(delayed_, [now](const Delayed& d) { return d.at <= now || !d.object; });
    }
    // Destruction steps may ask for more destructions; those go in the same frame end.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        // Taken out whole, so requests made by these steps land in the emptied queue and are
        // handled next round.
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
    // Done last, when no step or list walk of this frame is still running.
    if (reloadRequested_) {
        reloadRequested_ = false;
        std::vector<SceneObject*> roots;
        for (auto& o : objects_)
            if (!o->parent_ && !o->keepAcrossLoads_) roots.push_back(o.get());
        DestroyNow(roots);
        Compact();
        // Timed destructions stay for kept objects; those whose object went are dropped.
        std::erase_if(delayed_, [](const Delayed& d) { return !d.object; });
        SceneBuilder builder = builder_;
        Load(std::move(builder));
    }
}

}  // namespace qvr
