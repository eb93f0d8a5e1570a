// 2D physics: circle and box colliders (trigger or solid), moved bodies, trigger contacts, circle casts.
//
// Only bodies sweep: each Step, every enabled collider of a body is swept from where it was at the previous
// Step to where it is now (rotation held at the current value) against every other enabled collider that is
// not on the same body. A pair with at least one trigger side makes a trigger contact; it begins when the
// pair touches anywhere on the sweep and was not in contact at the previous Step, and stays in contact only
// while it overlaps at the end of a Step. A collider moved by game code without a body is never swept, so
// its own movement makes no contacts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Math.hpp"
#include "engine/physics/detail/ColliderGrid.hpp"
#include "engine/physics/detail/Geometry2D.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

class Time;
class RigidBody2D;
class Scene;
class SceneObject;

class Collider : public Component {
public:
    Collider() { AddKind(ComponentKind::Collider); }
    bool isTrigger = false;
    // The shape's numbers are written like the transform's: a change is noted, so a Step measures again
    // only the colliders that moved or changed.
    LocalValue<Vec2, Collider> offset{*this, Vec2{}};  // in the object's local space
    // Enabled component on an object that is active in the hierarchy.
    bool IsEnabledInWorld() const { return IsActiveAndEnabled(); }
    // The body on this object or the nearest ancestor; null for a static collider.
    RigidBody2D* AttachedBody() const;
    // The offset in world space.
    Vec2 WorldCenter() const;
    // One of its shape's numbers was written with other bits.
    void Moved();

private:
    friend class Physics2D;
    // Its object or an ancestor moved, or its numbers changed, since the physics last measured it.
    bool moved_ = true;
    uint32_t trackIndex_ = 0;  // in the physics' list, as of its last full snapshot
};

class CircleCollider : public Collider {
public:
    CircleCollider() { AddKind(ComponentKind::CircleCollider); }
    LocalValue<float, Collider> radius{*this, 0.5f};
    // Scaled by the larger axis of the object's lossy scale.
    float WorldRadius() const;
    geom::Circle WorldShape() const;
};

class BoxCollider : public Collider {
public:
    BoxCollider() { AddKind(ComponentKind::BoxCollider); }
    LocalValue<Vec2, Collider> size{*this, Vec2{1, 1}};
    // Scaled by the object's lossy scale and turned with the object.
    geom::Box WorldShape() const;
};

// A body whose position is set each frame; its colliders' contacts are found with a swept test.
class RigidBody2D : public Component {
public:
    RigidBody2D() { AddKind(ComponentKind::Body); }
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
    Physics2D();
    // Called by the scene when a component is attached or goes away; the only place the lists change.
    void Register(Component& c, bool attached);
    // Finds the trigger contacts that began since the last Step and delivers them in path order.
    void Step(const Time& time);
    // Sees solid colliders only and skips those the circle starts in.
    RaycastHit CircleCast(Vec2 origin, float radius, Vec2 direction, float distance) const;

    size_t ColliderCount() const { return colliders_.size(); }
    size_t BodyCount() const { return bodies_.size(); }
    // Pairs that overlapped at the end of the last Step with at least one trigger side.
    size_t ContactCount() const { return inContact_.size(); }

private:
    enum class Shape : uint8_t { Circle, Box };
    struct Tracked {
        Collider* collider;
        Shape shape;
        // Where the collider was at the end of the last Step, and what it hung from then: a change of
        // body or parent means it was reparented, and a reparent is a teleport, not a path to sweep.
        Vec2 lastCenter;
        uint64_t lastBody;
        uint64_t lastParent;
        uint64_t lastBodyParent;
        bool hasLast;
        // Registered by a handler during a Step: its first Step is the next one.
        bool fresh;
        uint64_t measuredAtStep = 0;
        uint64_t seenAtQuery = 0;
        Vec2 gridLo, gridHi;  // the bounds it is in the grid with, if it is a static enabled one
        // FindBody's answer, kept while no object got another parent and no body came, went or was
        // destroyed (the versions it was found at).
        RigidBody2D* body = nullptr;
        uint64_t bodyParents = 0;
        uint64_t bodyBodies = 0;
        // The world shape, kept while the object's world transform and the collider's own numbers (as
        // bits) stay the same; and the bounds, kept while the shape, the start and the body do too.
        uint64_t shapeVersion = 0;  // 0: not measured yet
        std::array<uint32_t, 4> shapeParams{};
        geom::Circle circle;
        geom::Box box;
        Vec2 center;
        float extent = 0;
        bool boundsValid = false;
        bool boundsBody = false;
        Vec2 boundsStart;
        Vec2 lo, hi, sweptLo, sweptHi;
    };
    // A collider's state for one Step, taken at its start.
    struct Snapshot {
        RigidBody2D* body;
        geom::Circle circle;
        geom::Box box;
        Vec2 start;   // centre at the previous Step
        Vec2 center;  // centre now
        // Bounds that no contact of the exact tests reaches outside of (a margin wider than their rounding
        // included): the shape now, and the shape over its whole sweep. Cheap to test first.
        Vec2 lo, hi, sweptLo, sweptHi;
        bool enabled;
        bool measured;  // the shapes and bounds above were filled in
    };
    // An unordered pair of colliders, by creation index (never reused, unlike addresses).
    struct Pair {
        uint64_t lo, hi;
        bool operator==(const Pair&) const = default;
        bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    };
    struct Contact {
        float t;
        size_t moving, other;  // indices into colliders_
    };

    static Pair MakePair(const Collider& a, const Collider& b);
    std::optional<float> Sweep(size_t moving, size_t other) const;
    bool OverlapsAtEnd(size_t moving, size_t other) const;
    RigidBody2D* FindBody(const Collider& c) const;
    RigidBody2D* BodyOf(Tracked& tracked);
    // Notes bodies that were destroyed since the last call (FindBody skips those).
    void RefreshBodyStates();
    static void SetBounds(Snapshot& s, float extent);
    // Fills the shape, start and bounds of `s` (its body set), from the cache in `tracked` where it holds.
    static void Measure(Tracked& tracked, Snapshot& s, bool sameHanging);
    static std::array<uint32_t, 4> ShapeParams(const Tracked& tracked);
    // Marks the colliders of every object that moved since the last Step, and lists them.
    void NoteMoved(Scene& scene);
    void MarkMoved(SceneObject& object);
    // A quiet Step's measuring: only what moved or changed, and what moved at the last Step.
    void MeasureChanged();
    // Fills movers_, statics_ and the grid from enabled_.
    void SplitEnabled();
    // Tests the pair of a body's collider `moving` and `other` on another body or none, as a Step does.
    void TestPair(const RigidBody2D* body, uint32_t moving, uint32_t other);
    void Deliver(const Contact& contact);

    std::vector<Tracked> colliders_;  // registration order
    std::vector<RigidBody2D*> bodies_;
    std::vector<char> bodyDestroyed_;  // by index into bodies_, as RefreshBodyStates last saw it
    uint64_t bodiesVersion_ = 1;       // bumped when a body comes, goes or is destroyed
    // Bumped when anything is unregistered: indices taken before it are no longer valid.
    uint64_t removals_ = 0;
    bool stepping_ = false;

    // Per-Step buffers, kept so a steady-state Step allocates nothing.
    std::vector<Snapshot> snapshot_;
    std::vector<uint32_t> enabled_;   // indices into snapshot_ of the enabled colliders, in order
    std::vector<uint32_t> measured_;  // of those enabled or on a body, in order
    // What the last Step's lists were made at. While none of it changed, and that Step ran no handler,
    // the same colliders are enabled, on the same bodies and parents: only their shapes are measured again.
    struct Quiet {
        bool valid = false;
        std::pair<uint64_t, uint64_t> liveness;
        uint64_t parents = 0, bodies = 0, registrations = 0;
        bool operator==(const Quiet&) const = default;
    };
    Quiet quiet_;
    std::vector<Collider*> movedColliders_;  // marked by this Step's NoteMoved
    // Measured colliders whose start is not where they are now: they moved at the last Step, and are
    // measured again at the next one even if they did not move since.
    std::vector<uint32_t> settling_;
    std::vector<uint32_t> remeasured_;  // by this Step's MeasureChanged
    // The enabled colliders, split: on a body (they sweep) and static (in the grid as well).
    std::vector<uint32_t> movers_;
    std::vector<uint32_t> statics_;
    ColliderGrid grid_;
    uint64_t queryCount_ = 0;
    uint64_t stepCount_ = 0;
    uint64_t registrations_ = 0;  // bumped by every Register
    std::vector<Contact> contacts_;
    std::vector<Pair> inContact_;  // sorted
    std::vector<Pair> touched_;    // pairs that touched during this Step, in the order found
    std::vector<Pair> nextContact_;
};

}  // namespace qvr
