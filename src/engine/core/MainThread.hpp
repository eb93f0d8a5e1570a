// Hands work from any thread to the main loop; it runs at the start of the next frame.
#pragma once

#include <mutex>
#include <vector>

#include "engine/core/Function.hpp"

namespace qvr {

class MainThread {
public:
    static void Post(Function<void()> fn);
    // Runs everything posted so far, in posting order, on the calling (main) thread. Errors are contained.
    static void RunPending();
    static size_t PendingCount();
    static void Clear();
};

}  // namespace qvr
