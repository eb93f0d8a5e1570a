// A thread of its own that runs one handed-over job at a time while the caller waits for it, so work lands
// at a fixed point of the caller's frame yet runs on another thread (the local ad networks answer so, as
// the real client libraries do).
//
// Only a runtime with threads has one: a front-end that has them hands in MakeHandOffThread, and code given
// none runs each job itself, on the caller's thread. Handed in as a pointer, the thread's code stays out of
// a build whose front-end never names it (the browser page's, which has no threads).
#pragma once

#include <memory>

#include "engine/core/Function.hpp"

namespace qvr {

class HandOffThread {
public:
    virtual ~HandOffThread() = default;  // stops and joins the thread
    // Runs `job` on the thread and returns once it has run. Never from the thread itself.
    virtual void Run(FunctionRef<void()> job) = 0;
    virtual bool OnThread() const = 0;
};

using HandOffThreadMaker = std::unique_ptr<HandOffThread> (*)();

// One on a std::thread.
std::unique_ptr<HandOffThread> MakeHandOffThread();

}  // namespace qvr
