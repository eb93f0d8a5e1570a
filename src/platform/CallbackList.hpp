// Notification lists with add and remove, for callbacks bound to an object and one of its methods.
#pragma once

#include <functional>
#include <list>
#include <vector>

namespace qvr {

// A registration is identified by its target object and a method key, so that removing "the same target
// and method" works as it does for delegates: the last equal registration goes, none is harmless.
template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;

    void Add(const void* target, const void* method, Fn fn) { entries_.push_back({target, method, std::move(fn)}); }

    template <class T>
    void Add(T* target, void (T::*method)(Args...)) {
        Add(target, MethodKey(method), [target, method](Args... a) { (target->*method)(a...); });
    }
    template <class T>
    void Remove(T* target, void (T::*method)(Args...)) {
        Remove(target, MethodKey(method));
    }

    void Remove(const void* target, const void* method) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->target == target && it->method == method) {
                entries_.erase(std::next(it).base());
                return;
            }
        }
    }

    // Calls a snapshot, so a callback may add or remove registrations while the list is raised. The
    // snapshot's storage is reused, so raising does not allocate once it has grown (nested raises copy).
    void Raise(Args... args) {
        if (entries_.empty()) return;
        if (raising_) {
            auto snapshot = entries_;
            for (auto& e : snapshot) e.fn(args...);
            return;
        }
        raising_ = true;
        scratch_.assign(entries_.begin(), entries_.end());
        try {
            for (auto& e : scratch_) e.fn(args...);
        } catch (...) {
            scratch_.clear();
            raising_ = false;
            throw;
        }
        scratch_.clear();
        raising_ = false;
    }

    size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    template <class M>
    static const void* MethodKey(M method) {
        // A stable key per member-function pointer value.
        static_assert(sizeof(M) >= sizeof(void*));
        return KeyStore<M>::For(method);
    }
    template <class M>
    struct KeyStore {
        static const void* For(M method) {
            static std::list<std::pair<M, int>> keys;  // a list keeps the addresses stable
            for (auto& k : keys)
                if (k.first == method) return &k.second;
            keys.push_back({method, 0});
            return &keys.back().second;
        }
    };

    struct Entry {
        const void* target;
        const void* method;
        Fn fn;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> scratch_;
    bool raising_ = false;
};

}  // namespace qvr
