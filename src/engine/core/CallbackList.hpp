// Notification lists with add and remove. Add returns a token that names that one registration; Remove
// takes it back (a token that is 0, unknown or already removed does nothing).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Function.hpp"

namespace qvr {

// Names one registration, unique in the process, so a token from one list never removes another's entry.
using CallbackToken = uint64_t;

inline CallbackToken NewCallbackToken() {
    static std::atomic<CallbackToken> last{0};
    return ++last;
}

template <class... Args>
class CallbackList {
public:
    using Fn = Function<void(Args...)>;

    CallbackToken Add(Fn fn) {
        CallbackToken token = NewCallbackToken();
        entries_.push_back({token, std::move(fn)});
        return token;
    }
    // A method of an object that stays alive until it removes the registration again.
    template <class T>
    CallbackToken Add(T* target, void (T::*method)(Args...)) {
        return Add([target, method](Args... a) { (target->*method)(a...); });
    }

    void Remove(CallbackToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token) {
                entries_.erase(it);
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
    struct Entry {
        CallbackToken token;
        Fn fn;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> scratch_;
    bool raising_ = false;
};

}  // namespace qvr
