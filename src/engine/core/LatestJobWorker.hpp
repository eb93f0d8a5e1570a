// One worker thread that runs the latest job handed to it: a job handed over while another waits to start
// replaces the waiting one, so a burst of hand-offs runs at most two jobs and the queue never grows. The
// thread starts with the first job. Destruction runs the waiting job, then joins.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Function.hpp"

namespace qvr {

class LatestJobWorker {
public:
    using Job = Function<void()>;

    LatestJobWorker() = default;
    LatestJobWorker(const LatestJobWorker&) = delete;
    LatestJobWorker& operator=(const LatestJobWorker&) = delete;
    ~LatestJobWorker();

    // Runs `job` on the worker, in place of a job that has not started yet. Any thread.
    void Submit(Job job);
    // Returns once no job is waiting or running.
    void Wait();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    Job waiting_;
    bool running_ = false, stopping_ = false;
    std::thread thread_;
};

}  // namespace qvr
