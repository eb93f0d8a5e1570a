/*
 * Queues functions from any thread under a mutex and runs them in batches on whichever thread
 * calls RunPending.
 */
#include "engine/core/MainThread.hpp"

#include "engine/core/Log.hpp"

namespace qvr {
namespace {
std::mutex g_mutex;
std::vector<Function<void()>> g_queue;
std::vector<Function<void()>> g_running;  // kept to reuse its capacity
}  // namespace

void MainThread::Post(Function<void()> fn) {
    std::lock_guard lock(g_mutex);
    g_queue.push_back(std::move(fn));
}

void MainThread::RunPending() {
    {
        std::lock_guard lock(g_mutex);
        if (g_queue.empty()) return;
        g_running.swap(g_queue);
    }
    // The lock is released by now, so a function may call Post without deadlock; what it posts
    // waits for the next RunPending.
    for (auto& fn : g_running) Log::Contained("Posted main-thread work", fn);
    g_running.clear();
}

size_t MainThread::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_queue.size();
}

void MainThread::Clear() {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
}

}  // namespace qvr
