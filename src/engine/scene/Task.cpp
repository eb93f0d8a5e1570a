/*
 * Runs coroutine tasks on behalf of components. Start runs a task at once up to its first
 * suspension, where the awaiter writes into the promise what the task waits for; Tick later
 * resumes those that are due. Resume marks the running task and scheduler so that awaiters can
 * find them, then disposes of a task that was killed or has finished. Finishing a child resumes
 * the task waiting for it. Entries are erased only while no Tick is walking the list.
 */
#include "engine/scene/Task.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

TaskScheduler::~TaskScheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
    if (current_ == this) current_ = nullptr;
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
    if (!task.Valid()) return {};
    if (!owner.Object().ActiveInHierarchy()) {
        Log::Error("A task cannot be started on \"" + owner.Object().Name() +
                   "\": the object is inactive. Activate it first or start the task from another component.");
        return {};
    }
    // Entries are held by pointer so that references to them survive when a running step starts
    // more tasks and the vector grows.
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->owner = &owner;
    entry->ownerLife = owner.LifeTokenPtr();
    entry->handle = task.Release();
    Entry& e = *entry;
    entries_.push_back(std::move(entry));
    // Copied first, because a task that ends in its first step outside Tick is erased by Compact
    // before Resume returns, leaving e dangling.
    uint64_t id = e.id;
    Resume(e);
    return {id};
}

// The child gets the running task's owner, so stopping that component's tasks stops both.
uint64_t TaskScheduler::StartChild(Task task) {
    if (!running_ || !task.Valid()) return 0;
    TaskHandle h = Start(*running_->owner, std::move(task));
    return h.id;
}

void TaskScheduler::WaitFor(uint64_t child) {
    if (Entry* c = Find(child); c && running_) c->waitingParent = running_->id;
}

TaskScheduler::Entry* TaskScheduler::Find(uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

// An id that is not found counts as done, since finished entries are erased.
bool TaskScheduler::IsDone(uint64_t id) const {
    Entry* e = Find(id);
    return !e || e->done || e->killed;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const { return handle.id != 0 && !IsDone(handle.id); }

void TaskScheduler::Resume(Entry& e) {
    // Steps nest, as a task may start another or finish a child's parent, so the outer values are
    // saved and put back.
    Entry* previous = running_;
    TaskScheduler* previousCurrent = current_;
    current_ = this;
    running_ = &e;
    e.executing = true;
    e.handle.promise().wait = TaskWait::None;
    e.handle.resume();
    e.executing = false;
    running_ = previous;
    current_ = previousCurrent;
    // A Kill during the step could only set the flag; with executing now false, this second call
    // destroys the frame.
    if (e.killed) {
        Kill(e);
    } else if (e.handle.done()) {
        Finish(e);
    }
}

void TaskScheduler::Finish(Entry& e) {
    if (auto err = e.handle.promise().error)
        Log::Contained("A task of \"" + e.owner->Object().Name() + "\"",
                       [&err] { std::rethrow_exception(err); });
    e.done = true;
    e.handle.destroy();
    e.handle = nullptr;
    if (e.waitingParent) {
        Entry* parent = Find(e.waitingParent);
        e.waitingParent = 0;
        // The parent continues within the same call, without waiting for a Tick. Outside Tick its
        // own finish may erase e, so e is not used after this point.
        if (parent && !parent->done && !parent->killed && parent->handle.promise().wait == TaskWait::Child)
            Resume(*parent);
    }
    if (tickDepth_ == 0) Compact();
}

// A coroutine must be suspended when its frame is destroyed, so a task stopped from within its own
// step is just flagged here.
void TaskScheduler::Kill(Entry& e) {
    e.killed = true;
    if (e.executing || !e.handle) return;  // destroyed when its step returns
    e.handle.destroy();
    e.handle = nullptr;
    e.done = true;
}

void TaskScheduler::Stop(TaskHandle handle) {
    if (Entry* e = Find(handle.id); e && !e->done) Kill(*e);
    if (tickDepth_ == 0) Compact();
}

void TaskScheduler::StopAllOf(const Component& owner) {
    for (auto& e : entries_)
        if (e->owner == &owner && !e->done) Kill(*e);
    if (tickDepth_ == 0) Compact();
}

void TaskScheduler::Tick() {
    ++tickDepth_;
    int64_t frame = time_.FrameCount();
    double now = time_.GameSeconds();
    // The count is fixed up front: tasks started during the pass have already run their first step
    // and wait for the next Tick.
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.done || e.killed || e.executing) continue;
        // The life token is checked first, as the owner pointer may no longer be valid once the
        // token is dead.
        if (!e.ownerLife->alive || !e.owner->Object().ActiveInHierarchy()) {
            Kill(e);
            continue;
        }
        auto& p = e.handle.promise();
        bool due = false;
        switch (p.wait) {
            case TaskWait::None:
            case TaskWait::NextFrame: due = frame > p.suspendFrame; break;
            // A wait of 0.5 begun in frame 100 at game second 2.0 ends at the first Tick after
            // frame 100 whose time is at least 2.5; a wait of 0 still skips to a later frame.
            case TaskWait::Seconds: due = frame > p.suspendFrame && now >= p.resumeAt; break;
            // Finish resumes these when the child ends.
            case TaskWait::Child: due = false; break;
        }
        if (due) Resume(e);
    }
    --tickDepth_;
    if (tickDepth_ == 0) Compact();
}

void TaskScheduler::Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->done && !e->executing; });
}

size_t TaskScheduler::Count() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->done && !e->killed; }));
}

void NextFrame::await_suspend(Task::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = TaskWait::NextFrame;
    p.suspendFrame = TaskScheduler::Current() ? TaskScheduler::Current()->Clock().FrameCount() : 0;
}

void Seconds::await_suspend(Task::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = TaskWait::Seconds;
    auto* s = TaskScheduler::Current();
    p.suspendFrame = s ? s->Clock().FrameCount() : 0;
    p.resumeAt = (s ? s->Clock().GameSeconds() : 0.0) + static_cast<double>(seconds);
}

// The child's first step runs here. If it ends there, the awaiting task goes on without
// suspending; with no current scheduler the child is not started at all.
bool RunToEnd::await_ready() {
    auto* s = TaskScheduler::Current();
    if (!s) return true;
    id = s->StartChild(std::move(task));
    return s->IsDone(id);
}

void RunToEnd::await_suspend(Task::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = TaskWait::Child;
    p.child = id;
    // The awaiting task is still the running one at this point, which is how WaitFor knows whom to
    // record as the parent.
    if (auto* s = TaskScheduler::Current()) s->WaitFor(id);
}

}  // namespace qvr
