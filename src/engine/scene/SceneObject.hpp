// A scene object: name, tag, active flag, parent and children, a 2D transform (with depth) and components.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"

namespace qvr {

class Scene;
class SceneObject;

namespace detail {
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
// Bits, not values: -0 and NaN count as changes, as they do for the world cache.
inline bool SameBits(bool a, bool b) { return a == b; }
inline bool SameBits(float a, float b) { return FloatBits(a) == FloatBits(b); }
inline bool SameBits(const Vec2& a, const Vec2& b) {
    return ((FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y))) == 0;
}
inline bool SameBits(const Vec3& a, const Vec3& b) {
    return ((FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y)) |
            (FloatBits(a.z) ^ FloatBits(b.z))) == 0;
}
}  // namespace detail

// One of an object's local transform values (or another number that what is derived from the transform
// is made from). It reads as the value; a write of other bits tells the owner that it moved, so what was
// derived from it can be kept until then (see Scene::TakeMoved).
template <class T, class Owner = SceneObject>
class LocalValue {
public:
    LocalValue(Owner& owner, T value) : value_(value), owner_(owner) {}
    LocalValue(const LocalValue&) = delete;
    operator const T&() const { return value_; }
    const T& Get() const { return value_; }
    LocalValue& operator=(const LocalValue& o) { return *this = o.value_; }
    LocalValue& operator=(const T& value);
    LocalValue& operator+=(const T& d) { return *this = value_ + d; }
    LocalValue& operator-=(const T& d) { return *this = value_ - d; }
    friend bool operator==(const LocalValue& a, const T& b) { return a.value_ == b; }

private:
    T value_;
    Owner& owner_;
};

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name, uint64_t creationIndex);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const {
        return activeEpoch_ == sceneActivity_ ? activeInHierarchy_ : WalkActiveInHierarchy();
    }
    // Deactivating ends the tasks of every component that is no longer active in the hierarchy.
    void SetActive(bool active);

    // Local transform, relative to the parent: position, rotation about depth (degrees, ccw), scale.
    // The world transform is cached; reads check the locals up the chain, so writing these is all it takes.
    LocalValue<Vec3> localPosition{*this, Vec3{}};
    LocalValue<float> localRotation{*this, 0.0f};
    LocalValue<Vec3> localScale{*this, Vec3{1, 1, 1}};

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    float Rotation() const;
    void SetRotation(float worldDegrees);
    void Rotate(float degrees) { localRotation += degrees; }
    // A local value was written with other bits, or the parent changed: noted once per Scene::TakeMoved.
    void Moved();
    Vec3 LossyScale() const;
    Vec2 Up() const;     // local +y in world space
    Vec2 Right() const;  // local +x in world space
    Vec2 TransformPoint(Vec2 local) const;
    // Changes whenever the world transform is recomputed, so what was derived from it can be kept.
    uint64_t WorldVersion() const { return World().version; }

    SceneObject* Parent() const { return parent_; }
    const std::vector<SceneObject*>& Children() const { return children_; }
    // Reparents; with keepWorld the world position and rotation stay as they were.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* FindChild(std::string_view name) const;  // direct children
    SceneObject* FindDescendant(std::string_view name) const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Scene& GetScene() const { return scene_; }
    Ref<SceneObject> GetRef() { return Ref<SceneObject>(this, life_); }
    const std::shared_ptr<LifeToken>& LifeTokenPtr() const { return life_; }
    bool IsDestroyed() const { return destroyPending_ || !life_->alive; }
    uint64_t CreationIndex() const { return creationIndex_; }

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> c);
    void StopTasksBelow();

    // The world transform, kept with what it was computed from: the locals, the parent and the parent's
    // version. A read walks up the chain comparing those, which is far cheaper than recomputing every level
    // (a sine and a cosine each) on every Position(), Rotation() or TransformPoint(). Inside a
    // Scene::FrozenTransforms pass each object checks once.
    struct WorldCache {
        Vec3 localPosition;  // the locals it was computed from, compared bit for bit
        float localRotation = 0;
        Vec3 localScale;
        const SceneObject* parent = nullptr;
        uint64_t parentVersion = 0;
        uint64_t version = 0;     // unique per computation in the scene; 0 until the first one
        uint64_t frozenPass = 0;  // the FrozenTransforms pass it was last checked in
        Vec3 position;
        float rotation = 0;
        Vec3 scale;
        // cos and sin of the world rotation, computed when first needed after it changed.
        bool trigValid = false;
        float cos = 1, sin = 0;
    };
    bool LocalsMatch(const WorldCache& w) const;
    const WorldCache& World() const;
    // World() with its rotation's cos and sin filled in.
    const WorldCache& WorldWithTrig() const;
    mutable WorldCache world_;
    // ActiveInHierarchy, kept until any object of the scene changes its active flag or parent (the
    // scene's activity version, read here through a reference so the check can be inline).
    bool WalkActiveInHierarchy() const;
    const uint64_t& sceneActivity_;
    mutable uint64_t activeEpoch_ = 0;
    mutable bool activeInHierarchy_ = true;

    Scene& scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
    uint64_t creationIndex_;
    bool destroyPending_ = false;
    bool keepAcrossLoads_ = false;
    uint64_t movedMark_ = 0;  // the scene's moved epoch when last noted
    bool collected_ = false;
};

template <class T, class Owner>
LocalValue<T, Owner>& LocalValue<T, Owner>::operator=(const T& value) {
    if (!detail::SameBits(value_, value)) {
        value_ = value;
        owner_.Moved();
    }
    return *this;
}

}  // namespace qvr
