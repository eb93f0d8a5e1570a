/*
 * Keeps raw pointers to the attached colliders and bodies, which Register adds and removes, and
 * works out a collider's owning body and world radius.
 */
#include "platform/Physics2D.hpp"

#include <algorithm>

#include "platform/SceneObject.hpp"

namespace qvr {

// The nearest body wins, starting at the collider's own object and going up; null when there is
// none.
RigidBody2D* Collider::AttachedBody() const {
    for (SceneObject* o = &Object(); o; o = o->Parent())
        if (auto* b = o->GetComponent<RigidBody2D>()) return b;
    return nullptr;
}

float CircleCollider::WorldRadius() const {
    Vec3 s = Object().LossyScale();
    // The larger axis scale counts, sign ignored: radius 0.5 at scale (2, -3) gives 1.5.
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}

Vec2 RigidBody2D::Position() const { return Object().Position().xy(); }
void RigidBody2D::SetPosition(Vec2 p) {
    Vec3 cur = Object().Position();
    Object().SetPosition({p.x, p.y, cur.z});
}

void Physics2D::Register(Component& c, bool attached) {
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        if (attached)
            colliders_.push_back(col);
        else
            std::erase(colliders_, col);
    }
    if (auto* b = dynamic_cast<RigidBody2D*>(&c)) {
        if (attached)
            bodies_.push_back(b);
        else
            std::erase(bodies_, b);
    }
}

void Physics2D::Step(const Time&) {}

RaycastHit Physics2D::CircleCast(Vec2, float, Vec2, float) const { return {}; }

}  // namespace qvr
