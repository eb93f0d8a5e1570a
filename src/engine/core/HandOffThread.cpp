/*
 * Runs a borrowed job on a second thread through a handshake over one mutex and one condition
 * variable. Run sets handed_ and sleeps; Loop runs the job and then clears handed_, which lets Run
 * return.
 */
#include "engine/core/HandOffThread.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvr {
namespace {

class StdHandOffThread final : public HandOffThread {
public:
    StdHandOffThread() : thread_([this] { Loop(); }) {}
    ~StdHandOffThread() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void Run(FunctionRef<void()> job) override {
        std::unique_lock lock(mutex_);
        // Keeping only the address is enough: job lives in this call, which can't return before
        // handed_ is null again.
        handed_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [this] { return handed_ == nullptr; });
    }
    bool OnThread() const override { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || handed_; });
            if (!handed_) return;  // stopped between jobs
            const FunctionRef<void()>& job = *handed_;
            // handed_ stays set while the lock is released, so a spurious wake-up can't let Run
            // return before the job ends.
            lock.unlock();
            job();
            lock.lock();
            handed_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const FunctionRef<void()>* handed_ = nullptr;  // the job handed over and not yet run
    bool stop_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace

std::unique_ptr<HandOffThread> MakeHandOffThread() { return std::make_unique<StdHandOffThread>(); }

}  // namespace qvr
