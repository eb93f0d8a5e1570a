/*
 * A single slot, waiting_, carries jobs from Submit to the worker under the mutex. One condition
 * variable serves both directions: it wakes the worker for a job or a stop, and Wait when a job
 * ends.
 */
#include "engine/core/LatestJobWorker.hpp"

namespace qvr {

LatestJobWorker::~LatestJobWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LatestJobWorker::Submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(job);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void LatestJobWorker::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !running_; });
}

void LatestJobWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_) return;  // stopping, and nothing is left to run
        Job job = std::move(waiting_);
        waiting_ = nullptr;
        // Set under the same lock that empties waiting_, so Wait can't find both clear before the
        // job has run.
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes before Wait returns
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace qvr
