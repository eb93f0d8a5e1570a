// Timed tasks: C++20 coroutines owned by a component and stepped once per frame by the scene.
//
//   Task Fade(...) { while (t < 1) { ...; co_await NextFrame{}; } }
//   StartTask(Fade(...));            // the first step runs at once, inside StartTask
//
// Awaitables: NextFrame (the next frame's task tick), Seconds{s} (scaled game time), RunToEnd{task}
// (starts another task at once and continues when it ends).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Coroutine.hpp"
#include "engine/scene/Ref.hpp"

namespace qvr {

class Component;
class Time;

enum class TaskWait { None, NextFrame, Seconds, Child };

class Task {
public:
    struct promise_type {
        TaskWait wait = TaskWait::None;
        int64_t suspendFrame = 0;
        double resumeAt = 0;  // game seconds
        uint64_t child = 0;
        std::exception_ptr error;

        Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

// Identifies a started task; stopping a task that has ended (or a default handle) does nothing.
struct TaskHandle {
    uint64_t id = 0;
    bool operator==(const TaskHandle&) const = default;
};

class TaskScheduler {
public:
    explicit TaskScheduler(const Time& time) : time_(time) {}
    ~TaskScheduler();

    // Runs the task's first step at once. Refused (with an error line) when the owner is inactive.
    TaskHandle Start(Component& owner, Task task);
    void Stop(TaskHandle handle);
    void StopAllOf(const Component& owner);
    bool IsRunning(TaskHandle handle) const;

    // The frame's task step: resumes every task that is due, in the order the tasks were started.
    // Tasks started during the tick take their later steps from the next tick on.
    void Tick();

    size_t Count() const;

    // Used by the awaitables.
    static TaskScheduler* Current() { return current_; }
    static void SetCurrent(TaskScheduler* s) { current_ = s; }
    const Time& Clock() const { return time_; }
    uint64_t StartChild(Task task);  // same owner as the task that is running
    void WaitFor(uint64_t child);    // the running task continues when `child` ends
    bool IsDone(uint64_t id) const;

private:
    struct Entry {
        uint64_t id;
        Component* owner;
        std::shared_ptr<LifeToken> ownerLife;
        Task::Handle handle;
        uint64_t waitingParent = 0;
        bool done = false;
        bool killed = false;
        bool executing = false;
    };
    Entry* Find(uint64_t id) const;
    void Resume(Entry& e);
    void Finish(Entry& e);
    void Kill(Entry& e);
    void Compact();

    const Time& time_;
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    Entry* running_ = nullptr;
    int tickDepth_ = 0;
    static inline TaskScheduler* current_ = nullptr;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct RunToEnd {
    explicit RunToEnd(Task t) : task(std::move(t)) {}
    Task task;
    uint64_t id = 0;
    bool await_ready();
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace qvr
