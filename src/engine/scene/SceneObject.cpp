/*
 * Keeps the object tree and computes world transforms lazily. Writers store local values and bump
 * counters on the scene; readers compare those counters and the locals with what a cache was made
 * from, and recompute on a difference. World() climbs to the root first, so a parent's cache is
 * current before its child uses it. The world setters go the other way, turning a world value into
 * a local one through the parent.
 */
#include "engine/scene/SceneObject.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/scene/Scene.hpp"

namespace qvr {

SceneObject::SceneObject(Scene& scene, std::string name, uint64_t creationIndex)
    : sceneActivity_(scene.activityVersion_),
      scene_(scene),
      name_(std::move(name)),
      creationIndex_(creationIndex) {}

// The answer is stored with the activity version it was found at. activeEpoch_ starts at 0 and the
// scene's version at 1, so the first read walks the chain.
bool SceneObject::WalkActiveInHierarchy() const {
    bool active = true;
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_) {
            active = false;
            break;
        }
    activeInHierarchy_ = active;
    activeEpoch_ = scene_.activityVersion_;
    return active;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    // Read before the flag changes: an object already inactive through a parent is not newly
    // deactivated, so the walk that stops tasks is skipped.
    bool wasActive = ActiveInHierarchy();
    active_ = active;
    ++scene_.activityVersion_;
    if (wasActive && !active) StopTasksBelow();
}

void SceneObject::StopTasksBelow() {
    for (auto& c : components_) scene_.Tasks().StopAllOf(*c);
    for (auto* ch : children_) ch->StopTasksBelow();
}

namespace {

// qvr::Rotate with the cosine and sine already known; the same arithmetic, so the same bits.
Vec2 Rotated(Vec2 v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

using detail::FloatBits;

}  // namespace

// Bits, not values: -0 and NaN must count as changes too, so that a cached result is always the one a
// fresh computation would give.
bool SceneObject::LocalsMatch(const WorldCache& w) const {
    return detail::SameBits(w.localPosition, localPosition) &&
           detail::SameBits(w.localRotation, localRotation) && detail::SameBits(w.localScale, localScale);
}

void SceneObject::Moved() {
    // Limits an object to one entry in moved_ per round. TakeMoved raises the epoch, which makes
    // old marks stale without visiting the objects.
    if (movedMark_ == scene_.movedEpoch_) return;
    movedMark_ = scene_.movedEpoch_;
    scene_.moved_.push_back(this);
}

const SceneObject::WorldCache& SceneObject::World() const {
    WorldCache& w = world_;
    const uint64_t pass = scene_.frozenPass_;
    if (pass != 0 && w.frozenPass == pass) return w;
    const WorldCache* p = parent_ ? &parent_->WorldWithTrig() : nullptr;
    uint64_t parentVersion = p ? p->version : 0;
    w.frozenPass = pass;
    // Versions are unique within the scene, so a recomputed parent no longer matches the number
    // noted here, and its change reaches descendants on their next read.
    if (w.version != 0 && w.parent == parent_ && w.parentVersion == parentVersion && LocalsMatch(w)) return w;
    // The same expressions, in the same order, as the recursive definitions gave before the cache.
    float oldRotation = w.rotation;
    const Vec3& lp = localPosition.Get();
    const Vec3& ls = localScale.Get();
    const float lr = localRotation;
    if (!p) {
        w.position = lp;
        w.rotation = lr;
        w.scale = ls;
    } else {
        Vec3 pp = p->position, ps = p->scale;
        // Scale, then rotate, then translate. With a parent at (10, 0), scale 2 and rotation 90,
        // local (1, 0) becomes (2, 0), then about (0, 2), and ends near (10, 2).
        Vec2 r = Rotated(Vec2{lp.x * ps.x, lp.y * ps.y}, p->cos, p->sin);
        w.position = {pp.x + r.x, pp.y + r.y, pp.z + lp.z * ps.z};
        w.rotation = p->rotation + lr;
        w.scale = {ps.x * ls.x, ps.y * ls.y, ps.z * ls.z};
    }
    if (FloatBits(oldRotation) != FloatBits(w.rotation)) w.trigValid = false;
    w.localPosition = lp;
    w.localRotation = lr;
    w.localScale = ls;
    w.parent = parent_;
    w.parentVersion = parentVersion;
    w.version = ++scene_.transformVersion_;
    return w;
}

const SceneObject::WorldCache& SceneObject::WorldWithTrig() const {
    const WorldCache& w = World();
    if (!w.trigValid) {
        float r = w.rotation * kDeg2Rad;
        world_.cos = std::cos(r);
        world_.sin = std::sin(r);
        world_.trigValid = true;
    }
    return w;
}

Vec3 SceneObject::Position() const { return parent_ ? World().position : localPosition.Get(); }

// Undoes World()'s steps in reverse order: under a parent at (10, 0) with scale 2 and rotation 90,
// world (10, 2) gives (0, 2), then about (2, 0), then local (1, 0).
void SceneObject::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    const WorldCache& p = parent_->World();
    Vec3 pp = p.position;
    Vec3 ps = p.scale;
    Vec2 r = qvr::Rotate(Vec2{world.x - pp.x, world.y - pp.y}, -p.rotation);
    // On an axis the parent scales to zero, every local value lands on the same world point, so 0
    // is stored instead of dividing.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    localPosition = {div(r.x, ps.x), div(r.y, ps.y), div(world.z - pp.z, ps.z)};
}

float SceneObject::Rotation() const { return parent_ ? World().rotation : localRotation; }

void SceneObject::SetRotation(float worldDegrees) {
    localRotation = parent_ ? worldDegrees - parent_->Rotation() : worldDegrees;
}

Vec3 SceneObject::LossyScale() const { return parent_ ? World().scale : localScale.Get(); }

Vec2 SceneObject::Up() const {
    const WorldCache& w = WorldWithTrig();
    return Rotated(Vec2{0, 1}, w.cos, w.sin);
}

Vec2 SceneObject::Right() const {
    const WorldCache& w = WorldWithTrig();
    return Rotated(Vec2{1, 0}, w.cos, w.sin);
}

Vec2 SceneObject::TransformPoint(Vec2 local) const {
    const WorldCache& w = WorldWithTrig();
    Vec2 r = Rotated(Vec2{local.x * w.scale.x, local.y * w.scale.y}, w.cos, w.sin);
    return {w.position.x + r.x, w.position.y + r.y};
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    // World values are taken while the old parent is still linked; after relinking, the same calls
    // would answer for the new one.
    Vec3 pos = Position();
    float rot = Rotation();
    Vec3 scale = LossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Noted explicitly because a new parent can move the object even when its local values keep
    // their bits.
    Moved();
    ++scene_.parentsVersion_;
    ++scene_.activityVersion_;
    if (keepWorld) {
        SetPosition(pos);
        SetRotation(rot);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
        // Unlike in SetPosition, a zero parent scale leaves the world scale undivided as the local
        // one. Otherwise world scale 6 under a parent scale of 2 gives 3.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Depth first: a match deep under the first child wins over a second child with the same name.
SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (auto* c : children_) {
        if (c->name_ == name) return c;
        if (auto* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_.Attached(ref);
}

}  // namespace qvr
