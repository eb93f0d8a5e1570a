#include "engine/physics/Physics2D.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

// ---- components ----

RigidBody2D* Collider::AttachedBody() const {
    for (SceneObject* o = &Object(); o; o = o->Parent())
        if (auto* b = o->GetComponent<RigidBody2D>()) return b;
    return nullptr;
}

Vec2 Collider::WorldCenter() const { return Object().TransformPoint(offset); }

void Collider::Moved() {
    moved_ = true;
    // Its object goes on the scene's moved list, which the next Step takes.
    if (HasObject()) Object().Moved();
}

float CircleCollider::WorldRadius() const {
    Vec3 s = Object().LossyScale();
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}

geom::Circle CircleCollider::WorldShape() const { return {WorldCenter(), WorldRadius()}; }

geom::Box BoxCollider::WorldShape() const {
    Vec3 s = Object().LossyScale();
    const Vec2 sz = size;
    return {WorldCenter(), {sz.x * std::abs(s.x) * 0.5f, sz.y * std::abs(s.y) * 0.5f}, Object().Rotation()};
}

Vec2 RigidBody2D::Position() const { return Object().Position().xy(); }
void RigidBody2D::SetPosition(Vec2 p) {
    Vec3 cur = Object().Position();
    Object().SetPosition({p.x, p.y, cur.z});
}

// ---- registration ----

Physics2D::Physics2D() {
    snapshot_.reserve(64);
    movedColliders_.reserve(64);
    settling_.reserve(16);
    remeasured_.reserve(64);
    movers_.reserve(8);
    statics_.reserve(64);
    contacts_.reserve(16);
    inContact_.reserve(16);
    touched_.reserve(16);
    nextContact_.reserve(16);
}

void Physics2D::Register(Component& c, bool attached) {
    ++registrations_;
    if (c.IsA(ComponentKind::Collider)) {
        auto* col = static_cast<Collider*>(&c);
        if (attached) {
            // A bare Collider has no shape and never touches anything.
            auto track = [&](Shape shape) {
                Tracked& t = colliders_.emplace_back();
                t.collider = col;
                t.shape = shape;
                t.lastCenter = {};
                t.lastBody = t.lastParent = t.lastBodyParent = 0;
                t.hasLast = false;
                t.fresh = stepping_;
            };
            if (c.IsA(ComponentKind::CircleCollider))
                track(Shape::Circle);
            else if (c.IsA(ComponentKind::BoxCollider))
                track(Shape::Box);
        } else {
            std::erase_if(colliders_, [col](const Tracked& t) { return t.collider == col; });
            ++removals_;
        }
    }
    if (c.IsA(ComponentKind::Body)) {
        auto* b = static_cast<RigidBody2D*>(&c);
        if (attached) {
            bodies_.push_back(b);
            bodyDestroyed_.push_back(b->IsDestroyed());
        } else {
            for (size_t k = bodies_.size(); k-- > 0;) {
                if (bodies_[k] != b) continue;
                bodies_.erase(bodies_.begin() + static_cast<std::ptrdiff_t>(k));
                bodyDestroyed_.erase(bodyDestroyed_.begin() + static_cast<std::ptrdiff_t>(k));
            }
            ++removals_;
        }
        ++bodiesVersion_;
    }
}

// Same answer as AttachedBody, from the short list of bodies instead of every component on the way up.
RigidBody2D* Physics2D::FindBody(const Collider& c) const {
    if (bodies_.empty()) return nullptr;
    for (const SceneObject* o = &c.Object(); o; o = o->Parent())
        for (auto* b : bodies_)
            if (&b->Object() == o && !b->IsDestroyed()) return b;
    return nullptr;
}

RigidBody2D* Physics2D::BodyOf(Tracked& tr) {
    uint64_t parents = tr.collider->Object().GetScene().ParentsVersion();
    if (tr.bodyParents != parents || tr.bodyBodies != bodiesVersion_) {
        tr.body = FindBody(*tr.collider);
        tr.bodyParents = parents;
        tr.bodyBodies = bodiesVersion_;
    }
    return tr.body;
}

void Physics2D::RefreshBodyStates() {
    for (size_t k = 0; k < bodies_.size(); ++k) {
        char destroyed = bodies_[k]->IsDestroyed();
        if (destroyed == bodyDestroyed_[k]) continue;
        bodyDestroyed_[k] = destroyed;
        ++bodiesVersion_;
    }
}

// ---- stepping ----

// `extent` bounds the shape's reach from its centre on each axis (a box's half-width plus half-height
// covers every rotation). The margin is relative to the coordinates, far above the exact tests' float
// rounding, so the bounds only ever reject pairs those tests would have found apart. A NaN or infinite
// input may be rejected or not: the exact tests turn it down either way.
void Physics2D::SetBounds(Snapshot& s, float extent) {
    float slack = 1e-4f * (1 + std::fabs(s.center.x) + std::fabs(s.center.y) + std::fabs(s.start.x) +
                           std::fabs(s.start.y) + std::fabs(extent));
    float reach = extent + slack;
    s.lo = {s.center.x - reach, s.center.y - reach};
    s.hi = {s.center.x + reach, s.center.y + reach};
    if (!s.body) return;  // only bodies sweep
    s.sweptLo = {std::min(s.start.x, s.center.x) - reach, std::min(s.start.y, s.center.y) - reach};
    s.sweptHi = {std::max(s.start.x, s.center.x) + reach, std::max(s.start.y, s.center.y) + reach};
}

namespace {

using detail::SameBits;
uint32_t Bits(float f) { return detail::FloatBits(f); }

// Inline, where operator== on the arrays calls memcmp.
bool SameParams(const std::array<uint32_t, 4>& a, const std::array<uint32_t, 4>& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

}  // namespace

// The collider's own numbers that its world shape is made from, as bits.
std::array<uint32_t, 4> Physics2D::ShapeParams(const Tracked& tr) {
    const Collider& c = *tr.collider;
    const Vec2 offset = c.offset;
    std::array<uint32_t, 4> params{Bits(offset.x), Bits(offset.y), 0, 0};
    if (tr.shape == Shape::Circle) {
        params[2] = Bits(static_cast<const CircleCollider&>(c).radius);
    } else {
        const Vec2 size = static_cast<const BoxCollider&>(c).size.Get();
        params[2] = Bits(size.x);
        params[3] = Bits(size.y);
    }
    return params;
}

void Physics2D::Measure(Tracked& tr, Snapshot& s, bool sameHanging) {
    Collider& c = *tr.collider;
    c.moved_ = false;
    const std::array<uint32_t, 4> params = ShapeParams(tr);
    const uint64_t version = c.Object().WorldVersion();
    if (tr.shapeVersion != version || !SameParams(tr.shapeParams, params)) {
        if (tr.shape == Shape::Circle) {
            tr.circle = static_cast<const CircleCollider&>(c).WorldShape();
            tr.center = tr.circle.center;
            tr.extent = tr.circle.radius;
        } else {
            tr.box = static_cast<const BoxCollider&>(c).WorldShape();
            tr.center = tr.box.center;
            tr.extent = tr.box.halfSize.x + tr.box.halfSize.y;
        }
        tr.shapeVersion = version;
        tr.shapeParams = params;
        tr.boundsValid = false;
    }
    s.circle = tr.circle;
    s.box = tr.box;
    s.center = tr.center;
    s.start = sameHanging ? tr.lastCenter : s.center;
    const bool hasBody = s.body != nullptr;
    if (!tr.boundsValid || tr.boundsBody != hasBody || !SameBits(tr.boundsStart, s.start)) {
        SetBounds(s, tr.extent);
        tr.boundsValid = true;
        tr.boundsBody = hasBody;
        tr.boundsStart = s.start;
        tr.lo = s.lo;
        tr.hi = s.hi;
        tr.sweptLo = s.sweptLo;
        tr.sweptHi = s.sweptHi;
        return;
    }
    s.lo = tr.lo;
    s.hi = tr.hi;
    s.sweptLo = tr.sweptLo;
    s.sweptHi = tr.sweptHi;
}

void Physics2D::MarkMoved(SceneObject& o) {
    for (const auto& c : o.Components()) {
        if (!c->IsA(ComponentKind::Collider)) continue;
        auto* collider = static_cast<Collider*>(c.get());
        collider->moved_ = true;
        movedColliders_.push_back(collider);
    }
    for (SceneObject* child : o.Children()) MarkMoved(*child);
}

void Physics2D::NoteMoved(Scene& scene) {
    movedColliders_.clear();
    scene.TakeMoved([this](SceneObject& o) { MarkMoved(o); });
}

void Physics2D::MeasureChanged() {
    // The lists are those of the last Step (nothing came, went or changed liveness since), so a marked
    // collider's index still holds.
    ++stepCount_;
    remeasured_.clear();
    auto measure = [this](uint32_t i) {
        Tracked& tr = colliders_[i];
        if (tr.measuredAtStep == stepCount_ || !snapshot_[i].measured) return;
        tr.measuredAtStep = stepCount_;
        Measure(tr, snapshot_[i], true);
        remeasured_.push_back(i);
    };
    for (uint32_t i : settling_) measure(i);
    for (Collider* c : movedColliders_)
        if (c->moved_) measure(c->trackIndex_);
    settling_.clear();
    for (uint32_t i : remeasured_) {
        const Snapshot& s = snapshot_[i];
        if (!SameBits(s.start, s.center)) settling_.push_back(i);
        Tracked& tr = colliders_[i];
        if (!s.enabled || s.body || (SameBits(s.lo, tr.gridLo) && SameBits(s.hi, tr.gridHi))) continue;
        grid_.Remove(i, tr.gridLo, tr.gridHi);
        grid_.Insert(i, s.lo, s.hi);
        tr.gridLo = s.lo;
        tr.gridHi = s.hi;
    }
}

void Physics2D::SplitEnabled() {
    movers_.clear();
    statics_.clear();
    grid_.Clear();
    for (uint32_t i : enabled_) {
        const Snapshot& s = snapshot_[i];
        if (s.body) {
            movers_.push_back(i);
            continue;
        }
        statics_.push_back(i);
        grid_.Insert(i, s.lo, s.hi);
        colliders_[i].gridLo = s.lo;
        colliders_[i].gridHi = s.hi;
    }
}

void Physics2D::TestPair(const RigidBody2D* body, uint32_t i, uint32_t j) {
    const Snapshot& m = snapshot_[i];
    const Snapshot& o = snapshot_[j];
    if (o.body == body) return;
    const Collider& mc = *colliders_[i].collider;
    const Collider& oc = *colliders_[j].collider;
    if (!mc.isTrigger && !oc.isTrigger) return;
    // Bounds that miss each other first: most pairs end there (see SetBounds).
    if (m.sweptHi.x < o.lo.x || o.hi.x < m.sweptLo.x || m.sweptHi.y < o.lo.y || o.hi.y < m.sweptLo.y) return;
    std::optional<float> t = Sweep(i, j);
    if (!t) return;
    Pair pair = MakePair(mc, oc);
    // Two bodies find their pair from both sides; the first sweep decides.
    if (o.body && std::find(touched_.begin(), touched_.end(), pair) != touched_.end()) return;
    touched_.push_back(pair);
    if (OverlapsAtEnd(i, j)) nextContact_.push_back(pair);
    if (!std::binary_search(inContact_.begin(), inContact_.end(), pair)) contacts_.push_back({*t, i, j});
}

Physics2D::Pair Physics2D::MakePair(const Collider& a, const Collider& b) {
    uint64_t x = a.CreationIndex(), y = b.CreationIndex();
    return x < y ? Pair{x, y} : Pair{y, x};
}

std::optional<float> Physics2D::Sweep(size_t moving, size_t other) const {
    const Snapshot& m = snapshot_[moving];
    const Snapshot& o = snapshot_[other];
    bool otherCircle = colliders_[other].shape == Shape::Circle;
    if (colliders_[moving].shape == Shape::Circle) {
        geom::Circle from{m.start, m.circle.radius};
        Vec2 delta = m.circle.center - m.start;
        return otherCircle ? geom::SweepCircle(from, delta, o.circle) : geom::SweepCircle(from, delta, o.box);
    }
    geom::Box from = m.box;
    from.center = m.start;
    Vec2 delta = m.box.center - m.start;
    return otherCircle ? geom::SweepBox(from, delta, o.circle) : geom::SweepBox(from, delta, o.box);
}

bool Physics2D::OverlapsAtEnd(size_t moving, size_t other) const {
    const Snapshot& m = snapshot_[moving];
    const Snapshot& o = snapshot_[other];
    bool otherCircle = colliders_[other].shape == Shape::Circle;
    if (colliders_[moving].shape == Shape::Circle)
        return otherCircle ? geom::Overlaps(m.circle, o.circle) : geom::Overlaps(m.circle, o.box);
    return otherCircle ? geom::Overlaps(m.box, o.circle) : geom::Overlaps(m.box, o.box);
}

namespace {

uint64_t ParentId(const SceneObject& o) { return o.Parent() ? o.Parent()->CreationIndex() : 0; }

// Runs the contact step of every enabled component on `object`. Stops early if a handler made the
// physics lists shrink (the caller's indices and pointers are stale then).
void DeliverTo(SceneObject& object, Collider& other, const uint64_t& removals, uint64_t removalsAtStart) {
    const auto& components = object.Components();
    // Components added by a handler wait for the next contact.
    size_t count = components.size();
    for (size_t k = 0; k < count && k < components.size(); ++k) {
        Component* c = components[k].get();
        if (!c->IsActiveAndEnabled()) continue;
        Scene::Contain("trigger", &object, [&] { c->OnTriggerEnter(other); });
        if (removals != removalsAtStart) return;
    }
}

}  // namespace

void Physics2D::Deliver(const Contact& contact) {
    const uint64_t atStart = removals_;
    Collider& mover = *colliders_[contact.moving].collider;
    Collider& other = *colliders_[contact.other].collider;
    // An earlier handler of this Step may have switched either side off.
    if (!mover.IsActiveAndEnabled() || !other.IsActiveAndEnabled()) return;
    SceneObject& moverObject = mover.Object();
    SceneObject* bodyObject = &snapshot_[contact.moving].body->Object();
    SceneObject& otherObject = other.Object();

    DeliverTo(moverObject, other, removals_, atStart);
    if (removals_ != atStart) return;
    if (bodyObject != &moverObject) {
        DeliverTo(*bodyObject, other, removals_, atStart);
        if (removals_ != atStart) return;
    }
    DeliverTo(otherObject, mover, removals_, atStart);
}

void Physics2D::Step(const Time&) {
    const uint64_t atStart = removals_;
    stepping_ = true;
    // Colliders added by a handler during this Step take part from the next one.
    const size_t n = colliders_.size();
    RefreshBodyStates();

    bool fullSnapshot = true;
    if (n > 0) {
        // Nothing moves until the first handler runs.
        Scene& scene = colliders_[0].collider->GetScene();
        Scene::FrozenTransforms frozen(scene);
        const Quiet now{true, scene.LivenessVersion(), scene.ParentsVersion(), bodiesVersion_,
                        registrations_};
        fullSnapshot = now != quiet_;
        NoteMoved(scene);
        if (!fullSnapshot) {
            // A collider that did not move, with the same numbers and at rest since the last Step, would
            // measure the same shape and bounds again.
            MeasureChanged();
        } else {
            quiet_ = Quiet{};
            snapshot_.clear();
            enabled_.clear();
            measured_.clear();
            settling_.clear();
            for (size_t i = 0; i < n; ++i) {
                Tracked& tr = colliders_[i];
                Collider& c = *tr.collider;
                c.trackIndex_ = static_cast<uint32_t>(i);
                Snapshot& s = snapshot_.emplace_back();
                s.enabled = c.IsActiveAndEnabled();
                s.body = BodyOf(tr);
                // A disabled collider without a body takes no part: it neither sweeps nor is swept into,
                // and where it was is only ever read for a collider that sweeps (has a body) at both Steps.
                s.measured = s.enabled || s.body;
                if (!s.measured) continue;
                bool sameHanging = tr.hasLast && tr.lastBody == (s.body ? s.body->CreationIndex() : 0) &&
                                   tr.lastParent == ParentId(c.Object()) &&
                                   tr.lastBodyParent == (s.body ? ParentId(s.body->Object()) : 0);
                Measure(tr, s, sameHanging);
                measured_.push_back(static_cast<uint32_t>(i));
                if (!SameBits(s.start, s.center)) settling_.push_back(static_cast<uint32_t>(i));
                if (s.enabled) enabled_.push_back(static_cast<uint32_t>(i));
            }
            SplitEnabled();
            // Kept for the next Step only if no handler runs in this one (see the end).
            quiet_ = now;
        }
    } else {
        snapshot_.clear();
        enabled_.clear();
        measured_.clear();
        SplitEnabled();
        quiet_ = Quiet{};
    }

    touched_.clear();
    nextContact_.clear();
    bool delivered = false;
    const size_t bodyCount = bodies_.size();
    for (size_t b = 0; b < bodyCount && removals_ == atStart; ++b) {
        const RigidBody2D* body = bodies_[b];
        contacts_.clear();
        // The order pairs are found in does not matter: contacts are sorted by a key no two share, and
        // the pairs touched are only looked up.
        for (uint32_t i : movers_) {
            const Snapshot& m = snapshot_[i];
            if (m.body != body) continue;
            for (uint32_t j : movers_) TestPair(body, i, j);
            // Static colliders near the path only; each once, though it may sit in several cells.
            const uint64_t query = ++queryCount_;
            bool near = grid_.Query(m.sweptLo, m.sweptHi, [&](uint32_t j) {
                uint64_t& seen = colliders_[j].seenAtQuery;
                if (seen == query) return;
                seen = query;
                TestPair(body, i, j);
            });
            if (!near)
                for (uint32_t j : statics_) TestPair(body, i, j);
        }
        // Path order; equal fractions go in creation order.
        std::sort(contacts_.begin(), contacts_.end(), [this](const Contact& a, const Contact& c) {
            if (a.t != c.t) return a.t < c.t;
            uint64_t ao = colliders_[a.other].collider->CreationIndex();
            uint64_t co = colliders_[c.other].collider->CreationIndex();
            if (ao != co) return ao < co;
            return colliders_[a.moving].collider->CreationIndex() <
                   colliders_[c.moving].collider->CreationIndex();
        });
        for (const Contact& contact : contacts_) {
            if (removals_ != atStart) break;
            delivered = true;
            Deliver(contact);
        }
    }

    std::sort(nextContact_.begin(), nextContact_.end());
    nextContact_.erase(std::unique(nextContact_.begin(), nextContact_.end()), nextContact_.end());
    inContact_.swap(nextContact_);

    // Where everything is after the handlers: the next Step sweeps from here.
    stepping_ = false;
    if (!delivered && quiet_.valid && !fullSnapshot) {
        // Nothing but the places of those measured again can differ from what the last Step noted.
        for (uint32_t i : remeasured_) colliders_[i].lastCenter = snapshot_[i].center;
        return;
    }
    if (!delivered) {
        // No handler ran, so nothing moved, came or went since the snapshot.
        for (size_t i = 0; i < n; ++i) {
            Tracked& tr = colliders_[i];
            const Snapshot& s = snapshot_[i];
            if (s.measured) tr.lastCenter = s.center;
            tr.lastBody = s.body ? s.body->CreationIndex() : 0;
            tr.lastParent = ParentId(tr.collider->Object());
            tr.lastBodyParent = s.body ? ParentId(s.body->Object()) : 0;
            tr.hasLast = true;
        }
        return;
    }
    quiet_ = Quiet{};
    RefreshBodyStates();
    if (colliders_.empty()) return;
    Scene::FrozenTransforms frozen(colliders_[0].collider->GetScene());
    for (Tracked& tr : colliders_) {
        if (tr.fresh) {
            tr.fresh = false;
            continue;
        }
        const Collider& c = *tr.collider;
        RigidBody2D* body = BodyOf(tr);
        if (body || c.IsActiveAndEnabled()) tr.lastCenter = c.WorldCenter();
        tr.lastBody = body ? body->CreationIndex() : 0;
        tr.lastParent = ParentId(c.Object());
        tr.lastBodyParent = body ? ParentId(body->Object()) : 0;
        tr.hasLast = true;
    }
}

// ---- casts ----

RaycastHit Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance) const {
    RaycastHit best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const Tracked& tr : colliders_) {
        const Collider& c = *tr.collider;
        if (c.isTrigger || !c.IsActiveAndEnabled()) continue;
        std::optional<geom::CastHit> hit =
            tr.shape == Shape::Circle ? geom::CircleCast(origin, radius, direction, distance,
                                                         static_cast<const CircleCollider&>(c).WorldShape())
                                      : geom::CircleCast(origin, radius, direction, distance,
                                                         static_cast<const BoxCollider&>(c).WorldShape());
        // Strictly nearer only, so equal distances keep the earlier collider.
        if (hit && hit->distance < bestDistance) {
            bestDistance = hit->distance;
            best = {tr.collider, hit->distance, hit->point};
        }
    }
    return best;
}

}  // namespace qvr
