// Callables without std::function's weight. Each std::function target brings a vtable of seven entries
// and its type_info into the browser build; Function keeps one call thunk and one manager per target, and
// FunctionRef (for a callable that outlives the call it is passed to) keeps only the thunk.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace qvr {

template <class Signature>
class Function;

// An owning, copyable callable, like std::function. Small targets that move without throwing live
// inside it (three pointers, at least what the standard libraries keep inline), others on the heap.
template <class R, class... Args>
class Function<R(Args...)> {
public:
    Function() noexcept = default;
    Function(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor): as std::function
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Function> && std::is_invocable_r_v<R, D&, Args...>>>
    Function(F&& f) {  // NOLINT(google-explicit-constructor): a lambda converts, as to std::function
        // A pointer may be null; a function reference never is.
        if constexpr (std::is_pointer_v<std::remove_cvref_t<F>> || IsFunction<D>::value) {
            if (!f) return;
        }
        Assign<D>(std::forward<F>(f));
    }
    Function(const Function& other) { CopyFrom(other); }
    Function(Function&& other) noexcept { MoveFrom(other); }
    ~Function() { Reset(); }

    Function& operator=(const Function& other) {
        if (this != &other) {
            Function copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Function& operator=(Function&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    Function& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Function>>>
    Function& operator=(F&& f) {
        *this = Function(std::forward<F>(f));
        return *this;
    }

    explicit operator bool() const noexcept { return call_ != nullptr; }
    friend bool operator==(const Function& f, std::nullptr_t) noexcept { return !f; }

    R operator()(Args... args) const {
        return call_(const_cast<void*>(static_cast<const void*>(&store_)), std::forward<Args>(args)...);
    }

private:
    template <class T>
    struct IsFunction : std::false_type {};
    template <class R2, class... A2>
    struct IsFunction<Function<R2(A2...)>> : std::true_type {};

    enum class Op { Copy, Move, Destroy };
    using Call = R (*)(void* store, Args&&...);
    using Manage = void (*)(Op, void* dst, void* src);

    struct alignas(void*) Store {
        unsigned char bytes[3 * sizeof(void*)];
    };

    template <class D>
    static constexpr bool kInline = sizeof(D) <= sizeof(Store) &&
                                    alignof(D) <= alignof(Store) && std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static D& Target(void* store) {
        if constexpr (kInline<D>)
            return *std::launder(static_cast<D*>(store));
        else
            return **static_cast<D**>(store);
    }

    template <class D, class F>
    void Assign(F&& f) {
        if constexpr (kInline<D>)
            ::new (static_cast<void*>(&store_)) D(std::forward<F>(f));
        else
            ::new (static_cast<void*>(&store_)) D*(new D(std::forward<F>(f)));
        call_ = [](void* store, Args&&... args) -> R {
            return static_cast<R>(Target<D>(store)(std::forward<Args>(args)...));
        };
        manage_ = [](Op op, void* dst, void* src) {
            switch (op) {
                case Op::Copy:
                    if constexpr (kInline<D>)
                        ::new (dst) D(Target<D>(src));
                    else
                        ::new (dst) D*(new D(Target<D>(src)));
                    break;
                case Op::Move:
                    if constexpr (kInline<D>) {
                        ::new (dst) D(std::move(Target<D>(src)));
                        Target<D>(src).~D();
                    } else {
                        ::new (dst) D*(*static_cast<D**>(src));
                    }
                    break;
                case Op::Destroy:
                    if constexpr (kInline<D>)
                        Target<D>(src).~D();
                    else
                        delete &Target<D>(src);
                    break;
            }
        };
    }

    void CopyFrom(const Function& other) {
        if (!other.call_) return;
        other.manage_(Op::Copy, &store_, const_cast<void*>(static_cast<const void*>(&other.store_)));
        call_ = other.call_;
        manage_ = other.manage_;
    }
    void MoveFrom(Function& other) noexcept {
        if (!other.call_) return;
        other.manage_(Op::Move, &store_, &other.store_);
        call_ = other.call_;
        manage_ = other.manage_;
        other.call_ = nullptr;
        other.manage_ = nullptr;
    }
    void Reset() noexcept {
        if (!call_) return;
        manage_(Op::Destroy, nullptr, &store_);
        call_ = nullptr;
        manage_ = nullptr;
    }

    Store store_{};
    Call call_ = nullptr;
    Manage manage_ = nullptr;
};

template <class Signature>
class FunctionRef;

// A non-owning reference to a callable that outlives every call through it: a parameter that is only
// called, never kept.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                                std::is_invocable_r_v<R, F&, Args...>>>
    FunctionRef(F&& f) noexcept  // NOLINT(google-explicit-constructor): a lambda converts at the call
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* target, Args&&... args) -> R {
              return static_cast<R>(
                  (*static_cast<std::remove_reference_t<F>*>(target))(std::forward<Args>(args)...));
          }) {}

    R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

private:
    void* target_;
    R (*call_)(void*, Args&&...);
};

}  // namespace qvr
