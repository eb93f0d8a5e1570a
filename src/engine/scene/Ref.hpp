// Weak handles to scene objects and components: a Ref tests false once its target is destroyed.
#pragma once

#include <memory>

namespace qvr {

// Shared by an object and every Ref to it; the object clears `alive` when it is destroyed.
struct LifeToken {
    bool alive = true;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, std::shared_ptr<LifeToken> token) : target_(target), token_(std::move(token)) {}
    template <class U>
    Ref(const Ref<U>& other) : target_(other.Raw()), token_(other.Token()) {}

    bool IsAlive() const { return target_ && token_ && token_->alive; }
    explicit operator bool() const { return IsAlive(); }
    T* Get() const { return IsAlive() ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const Ref& o) const { return target_ == o.target_; }

    T* Raw() const { return target_; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }

private:
    T* target_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

}  // namespace qvr
