// 2D physics: circle and box colliders (trigger or solid), moved bodies, trigger contacts, circle casts.
#pragma once

#include <optional>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace qvr {

class Time;
class RigidBody2D;

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec2 offset;  // in the object's local space
    bool IsEnabledInWorld() const { return IsActiveAndEnabled(); }
    RigidBody2D* AttachedBody() const;
};

class CircleCollider : public Collider {
public:
    float radius = 0.5f;
    float WorldRadius() const;
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
};

// A body whose position is set each frame; its colliders' contacts are found with a swept test.
class RigidBody2D : public Component {
public:
    Vec2 Position() const;
    void SetPosition(Vec2 position);
};

struct RaycastHit {
    Collider* collider = nullptr;
    float distance = 0;
    Vec2 point;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    void Register(Component& c, bool attached);
    void Step(const Time& time);
    // Sees solid colliders only and skips those the circle starts in.
    RaycastHit CircleCast(Vec2 origin, float radius, Vec2 direction, float distance) const;

    size_t ColliderCount() const { return colliders_.size(); }

private:
    struct Tracked {
        Collider* collider;
        Vec2 lastCenter;
        bool hasLast;
    };
    std::vector<Collider*> colliders_;
    std::vector<RigidBody2D*> bodies_;
};

}  // namespace qvr
