/*
 * Answers questions about an object's place and activity in a tree by following parent links, and
 * hands component attachment and task stopping to the scene. World values are worked out from
 * local ones up the parent chain at every call, so moving an ancestor needs no update below it.
 * The world setters run the same steps backwards to find the local value the current parent needs.
 */
#include "platform/SceneObject.hpp"

#include <algorithm>

#include "platform/Scene.hpp"

namespace qvr {

SceneObject::SceneObject(Scene& scene, std::string name, uint64_t creationIndex)
    : scene_(scene), name_(std::move(name)), creationIndex_(creationIndex) {}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    // Read before the flag changes, as the walk starts at this object. Under an inactive ancestor
    // it is false, so nothing is stopped.
    bool wasActive = ActiveInHierarchy();
    active_ = active;
    if (wasActive && !active) StopTasksBelow();
}

void SceneObject::StopTasksBelow() {
    for (auto& c : components_) scene_.Tasks().StopAllOf(*c);
    for (auto* ch : children_) ch->StopTasksBelow();
}

// Scales the local offset by the parent's world scale, rotates it, then adds the parent's
// position; z is not rotated. With an unrotated parent at x 10 and scale 2, local x 3 gives world
// x 16.
Vec3 SceneObject::Position() const {
    if (!parent_) return localPosition;
    Vec3 pp = parent_->Position();
    Vec3 ps = parent_->LossyScale();
    Vec2 r = qvr::Rotate(Vec2{localPosition.x * ps.x, localPosition.y * ps.y}, parent_->Rotation());
    return {pp.x + r.x, pp.y + r.y, pp.z + localPosition.z * ps.z};
}

void SceneObject::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Vec3 pp = parent_->Position();
    Vec3 ps = parent_->LossyScale();
    Vec2 r = qvr::Rotate(Vec2{world.x - pp.x, world.y - pp.y}, -parent_->Rotation());
    // A zero scale has no inverse, so that local coordinate becomes 0 instead of infinity.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    localPosition = {div(r.x, ps.x), div(r.y, ps.y), div(world.z - pp.z, ps.z)};
}

float SceneObject::Rotation() const { return parent_ ? parent_->Rotation() + localRotation : localRotation; }

void SceneObject::SetRotation(float worldDegrees) {
    localRotation = parent_ ? worldDegrees - parent_->Rotation() : worldDegrees;
}

Vec3 SceneObject::LossyScale() const {
    if (!parent_) return localScale;
    Vec3 ps = parent_->LossyScale();
    return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

Vec2 SceneObject::Up() const { return qvr::Rotate(Vec2{0, 1}, Rotation()); }
Vec2 SceneObject::Right() const { return qvr::Rotate(Vec2{1, 0}, Rotation()); }

Vec2 SceneObject::TransformPoint(Vec2 local) const {
    Vec3 p = Position();
    Vec3 s = LossyScale();
    Vec2 r = qvr::Rotate(Vec2{local.x * s.x, local.y * s.y}, Rotation());
    return {p.x + r.x, p.y + r.y};
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    // Captured while the old parent is still linked; after relinking, these calls would answer for
    // the new one.
    Vec3 pos = Position();
    float rot = Rotation();
    Vec3 scale = LossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(pos);
        SetRotation(rot);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
        // Unlike in SetPosition, a zero parent scale leaves the world scale as the local one.
        // Otherwise world scale 6 under scale 2 gives 3.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Depth first: a match deep below the first child wins over a later direct child.
SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (auto* c : children_) {
        if (c->name_ == name) return c;
        if (auto* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    // Taken before the move empties the pointer, so the scene can be told once the component is
    // owned and linked.
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_.Attached(ref);
}

}  // namespace qvr
