/*
 * Starts coroutine tasks on components of a small test engine and checks in which frame their
 * steps run and what brings them to an end. StartTask runs a task up to its first wait before it
 * returns; after that the scene's task tick resumes it, at most once per frame. The coroutines
 * report through raw pointers, either to the shared event list, where frame markers such as "#2"
 * separate the frames, or to plain counters, so whatever they point to has to live as long as they
 * run. Expected step counts therefore follow one rule: one step at the start plus one per frame
 * run since.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/Task.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// Records "<label> step <i>" for each of its `steps` steps, one per frame, then ends.
Task Steps(Events* events, std::string label, int steps) {
    for (int i = 1; i <= steps; ++i) {
        events->push_back(label + " step " + std::to_string(i));
        // The last step does not wait, so the task ends in the same step that records it. With
        // `steps` at 1 it never suspends and is already over when StartTask returns.
        if (i < steps) co_await NextFrame{};
    }
}

// Counts its steps until stopped.
Task Count(int* steps) {
    for (;;) {
        // Counting comes before the wait, so the counter includes the step run inside StartTask:
        // started before the first frame, it reads 1 at once and 3 after two frames.
        ++*steps;
        co_await NextFrame{};
    }
}

TEST(Task, FirstStepRunsAtOnceAndNextFrameWaitsForTheNextTaskTick) {
    struct Case {
        const char* from;
        int startFrame;  // the frame in which the task is started (0: before the first frame)
    };
    // Each origin sits at a different point of the frame, but the rule is the same: step 1 in
    // `startFrame`, step 2 one frame later. A start early in the frame must not get a second step
    // from that same frame's task tick.
    for (const Case& c : std::vector<Case>{
             {"creation step of a loaded scene", 0},
             {"start step", 1},
             {"per-frame step", 2},
             {"another task's step", 2},
             {"posted work", 2},
             {"destruction step of another object", 2},
         }) {
        const std::string from = c.from;
        SCOPED_TRACE(from);
        TestEngine t;
        Recorder* host = nullptr;
        // Shared by all the origins. The two notes bracket StartTask in the event list, which lets
        // the checks below see what ran inside the call.
        std::function<void(Recorder&)> start = [&](Recorder& r) {
            r.Note("starting");
            r.StartTask(Steps(&t.events, "T", 3));
            r.Note("started");
        };
        t.scene.Load([&](Scene& s) {
            host = &t.Record(s.CreateObject("Host"));
            auto& victim = t.Record(s.CreateObject("Victim"));
            t.Record(s.CreateObject("Last"));
            if (from == "creation step of a loaded scene") host->onCreate = start;
            if (from == "start step") host->onStart = start;
            if (from == "per-frame step")
                host->onFrame = [&](Recorder& r) {
                    // The per-frame step runs again in each frame, so the frame check makes this
                    // start the task only once.
                    if (t.FrameNumber() == 2) start(r);
                };
            if (from == "another task's step")
                host->onStart = [&](Recorder& r) {
                    // The lambda captures nothing and gets its pointers as parameters. Parameters
                    // are copied into the coroutine's own frame, while captures would stay in the
                    // lambda object, a temporary that is gone by the time the task resumes.
                    r.StartTask([](Recorder* r, std::function<void(Recorder&)>* start) -> Task {
                        // The outer task starts in frame 1's start step, so this wait moves the
                        // inner start into frame 2's task tick.
                        co_await NextFrame{};
                        (*start)(*r);
                    }(&r, &start));
                };
            if (from == "destruction step of another object") {
                victim.onDestroy = [&](Recorder&) { start(*host); };
                // Destruction is carried out at the end of frame 2, after that frame's task tick,
                // so `onDestroy` starts the task there and its second step comes in frame 3.
                host->onFrame = [&](Recorder&) {
                    if (t.FrameNumber() == 2) t.scene.Destroy(victim.Object());
                };
            }
        });
        if (from == "posted work") {
            // One frame is run first so that the posted work is picked up in frame 2 and not in
            // the first frame.
            t.RunFrames(1);
            MainThread::Post([&] { start(*host); });
        }
        // Brings each case to frame 5 whether or not a frame has already been run. The latest
        // start is in frame 2, which puts step 3 in frame 4 and leaves one frame to show any extra
        // step.
        t.RunFrames(5 - static_cast<int>(t.FrameNumber()));

        const Events& ev = t.events;
        int starting = IndexOf(ev, "starting Host");
        // A negative index means the event was not found. Stopping here keeps the position checks
        // below from working with a meaningless index.
        ASSERT_GE(starting, 0) << Join(ev);
        EXPECT_EQ(FrameOf(ev, starting), c.startFrame) << Join(ev);
        // Being direct neighbours in the list proves the order: "starting", "T step 1", "started",
        // with nothing run in between.
        EXPECT_EQ(IndexOf(ev, "T step 1"), starting + 1)
            << "the first step runs inside StartTask: " << Join(ev);
        EXPECT_EQ(IndexOf(ev, "started Host"), starting + 2);
        for (int step = 2; step <= 3; ++step) {
            int i = IndexOf(ev, "T step " + std::to_string(step));
            ASSERT_GE(i, 0) << Join(ev);
            // For a start in frame 2, step 2 belongs to frame 3 and step 3 to frame 4.
            EXPECT_EQ(FrameOf(ev, i), c.startFrame + step - 1) << "one step per frame: " << Join(ev);
            // Resumed in the task tick: after the frame's last per-frame step.
            EXPECT_GT(i, IndexOf(ev, "frame Last", IndexOf(ev, FrameMarker(FrameOf(ev, i))))) << Join(ev);
        }
        EXPECT_EQ(t.scene.Tasks().Count(), 0u);
        EXPECT_TRUE(t.log.Errors().empty());
    }
}

// Records the frame in which the wait ended.
Task WaitSeconds(float seconds, int64_t* resumedAt) {
    co_await Seconds{seconds};
    *resumedAt = Engine::Current().time.FrameCount();
}

TEST(Task, SecondsWaitsOnScaledGameTime) {
    struct Case {
        const char* name;
        float dt, scale, seconds;
        int64_t wantFrame;  // started in frame 1's start step; -1: still waiting after 60 frames
    };
    // The wait ends in the first tick at which the scaled time since the start reaches `seconds`.
    // At half speed a frame adds 0.0625 s, so 0.5 s takes 8 frames after frame 1 and ends in frame
    // 9. With 0.2 s frames the sums are 0.2, 0.4 and 0.6, so it ends in frame 4.
    for (const Case& c : std::vector<Case>{
             {"normal speed", 0.125f, 1, 0.5f, 5},
             {"half speed", 0.125f, 0.5f, 0.5f, 9},
             {"double speed", 0.125f, 2, 0.5f, 3},
             {"not on a frame boundary", 0.2f, 1, 0.5f, 4},
             {"zero: the next frame, never this one", 0.125f, 1, 0, 2},
             {"negative: the next frame", 0.125f, 1, -3, 2},
             {"paused", 0.125f, 0, 0.5f, -1},
         }) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        t.engine.time.SetTimeScale(c.scale);
        int64_t resumedAt = -1;
        auto& r = t.Record(t.Object("Waiter"));
        r.onStart = [&](Recorder& self) { self.StartTask(WaitSeconds(c.seconds, &resumedAt)); };
        // Stops as soon as the task has written its frame number. In the paused case nothing is
        // written and the limit of 60 frames ends the loop with -1 still in place.
        for (int i = 0; i < 60 && resumedAt < 0; ++i) t.RunFrames(1, c.dt);
        EXPECT_EQ(resumedAt, c.wantFrame);
    }
}

// A parent that runs a child to its end; the child takes `childSteps` steps (and runs a grandchild first
// when `nested`).
Task Child(Events* ev, int childSteps, bool nested, bool fails);
Task Parent(Events* ev, int childSteps, bool nested, bool fails, bool waitFirst) {
    if (waitFirst) co_await NextFrame{};  // then the child starts inside a task tick
    ev->push_back("parent before");
    // The child's first step runs within this expression. If the child finishes there, the parent
    // goes on without losing a frame; otherwise it goes on in the tick in which the child ends. A
    // child that throws also lets the parent go on, as the "child fails" case expects.
    co_await RunToEnd(Child(ev, childSteps, nested, fails));
    ev->push_back("parent after");
    co_await NextFrame{};
    ev->push_back("parent next");
}
Task Child(Events* ev, int childSteps, bool nested, bool fails) {
    // The grandchild takes two steps, so the child's own first step falls in the tick that runs
    // "grandchild step 2", not one frame later.
    if (nested) co_await RunToEnd(Steps(ev, "grandchild", 2));
    for (int i = 1; i <= childSteps; ++i) {
        ev->push_back("child step " + std::to_string(i));
        // Thrown after the step is recorded but before "child end", so the failing case shows
        // "child step 2" followed directly by "parent after".
        if (fails && i == childSteps) throw std::runtime_error("child failed");
        if (i < childSteps) co_await NextFrame{};
    }
    ev->push_back("child end");
}

TEST(Task, RunToEndStartsTheChildAtOnceAndContinuesWhenItEnds) {
    struct Case {
        const char* name;
        int childSteps;
        bool nested, fails, waitFirst;
        Events want;
    };
    // The expected lists show that no frame is lost at a handover. With three child steps, the
    // third runs in frame 3 and "parent after" follows in that same frame; only the parent's own
    // NextFrame moves "parent next" to frame 4.
    for (const Case& c : std::vector<Case>{
             {"child ends in its first step",
              1,
              false,
              false,
              false,
              {"#1", "parent before", "child step 1", "child end", "parent after", "#2", "parent next"}},
             {"child ends in its first step, inside a task tick",
              1,
              false,
              false,
              true,
              {"#1", "#2", "parent before", "child step 1", "child end", "parent after", "#3",
               "parent next"}},
             {"child takes three frames",
              3,
              false,
              false,
              false,
              {"#1", "parent before", "child step 1", "#2", "child step 2", "#3", "child step 3", "child end",
               "parent after", "#4", "parent next"}},
             {"child takes two frames, started inside a task tick",
              2,
              false,
              false,
              true,
              {"#1", "#2", "parent before", "child step 1", "#3", "child step 2", "child end", "parent after",
               "#4", "parent next"}},
             {"nested",
              2,
              true,
              false,
              false,
              {"#1", "parent before", "grandchild step 1", "#2", "grandchild step 2", "child step 1", "#3",
               "child step 2", "child end", "parent after", "#4", "parent next"}},
             {"child fails",
              2,
              false,
              true,
              false,
              {"#1", "parent before", "child step 1", "#2", "child step 2", "parent after", "#3",
               "parent next"}},
         }) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        auto& r = t.Record(t.Object("Host"));
        r.onStart = [&](Recorder& self) {
            self.StartTask(Parent(&t.events, c.childSteps, c.nested, c.fails, c.waitFirst));
        };
        // The longest case finishes in frame 4, so five frames let all of them run out.
        t.RunFrames(5);
        Events got;
        // Drops the entries the Recorder makes for its own callbacks and keeps the frame markers
        // and task events. Markers left at the end are removed too, since they only stand for
        // frames after the last event.
        for (auto& e : t.events)
            if (e.rfind("frame ", 0) != 0 && e.rfind("start ", 0) != 0 && e.rfind("create ", 0) != 0)
                got.push_back(e);
        while (!got.empty() && got.back()[0] == '#') got.pop_back();
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(t.scene.Tasks().Count(), 0u);
        // The child's exception is logged once, under the name of the object that owns the task,
        // although the parent carries on. The size check that follows rules out a second report
        // from the parent.
        EXPECT_EQ(t.log.CountErrors({"\"Host\"", "child failed"}), c.fails ? 1 : 0);
        EXPECT_EQ(t.log.Errors().size(), c.fails ? 1u : 0u);
    }
}

// A task ends with its owner: when the component or an object above it is destroyed (at that frame's
// end, so it still gets that frame's step) or deactivated (at once). Reactivation does not bring it back.
TEST(Task, EndsWithItsOwnerAndDoesNotComeBack) {
    struct Case {
        const char* what;
        int stepsAfter;  // steps taken after the owner goes, in the frame it goes
    };
    for (const Case& c : std::vector<Case>{
             {"component destroyed", 1},
             {"object destroyed", 1},
             {"parent destroyed", 1},
             {"object deactivated", 0},
             {"parent deactivated", 0},
             {"grandparent deactivated and reactivated at once", 0},
         }) {
        const std::string what = c.what;
        SCOPED_TRACE(what);
        TestEngine t;
        auto& grand = t.Object("Grand");
        auto& parent = t.Object("Parent", &grand);
        auto& self = t.Object("Self", &parent);
        auto& owner = t.Record(self);
        auto& other = t.Record(t.Object("Other"));
        int steps = 0, otherSteps = 0;
        // Started before the first frame: one step now and one in each of the two frames below
        // make the 3 asserted there.
        TaskHandle handle = owner.StartTask(Count(&steps));
        other.StartTask(Count(&otherSteps));
        t.RunFrames(2);
        ASSERT_EQ(steps, 3);

        if (what == "component destroyed") t.scene.Destroy(owner);
        if (what == "object destroyed") t.scene.Destroy(self);
        if (what == "parent destroyed") t.scene.Destroy(parent);
        if (what == "object deactivated") self.SetActive(false);
        if (what == "parent deactivated") parent.SetActive(false);
        if (what == "grandparent deactivated and reactivated at once") {
            // No frame runs between these two calls, so this shows that deactivation ends the task
            // on the spot and not at a later check of the active state.
            grand.SetActive(false);
            grand.SetActive(true);
        }
        // A pending destruction leaves the owner in place for this frame's tick, so `steps`
        // reaches 4 in those cases and stays at 3 after a deactivation.
        t.RunFrames(1);
        EXPECT_EQ(steps, 3 + c.stepsAfter);
        EXPECT_FALSE(t.scene.Tasks().IsRunning(handle));
        // Limited to the deactivation cases, because after a destruction some of these objects no
        // longer exist. All three levels are switched on again, so an inactive ancestor cannot be
        // what keeps the task from returning.
        if (what.find("deactivated") != std::string::npos) {
            self.SetActive(true);
            parent.SetActive(true);
            grand.SetActive(true);
        }
        t.RunFrames(2);
        EXPECT_EQ(steps, 3 + c.stepsAfter) << "ended for good";
        // One step at the start plus 2 + 1 + 2 frames. The single task still counted below is this
        // one.
        EXPECT_EQ(otherSteps, 6) << "other owners' tasks go on";
        EXPECT_EQ(t.scene.Tasks().Count(), 1u);
        EXPECT_TRUE(t.log.Errors().empty());
    }
}

TEST(Task, StartOnAnInactiveObjectIsRefused) {
    for (bool parentInactive : {false, true}) {
        SCOPED_TRACE(parentInactive ? "parent inactive" : "object inactive");
        TestEngine t;
        auto& parent = t.Object("Parent");
        auto& self = t.Object("Sleeper", &parent);
        auto& owner = t.Record(self);
        (parentInactive ? parent : self).SetActive(false);
        int steps = 0;
        // A refused start still returns a handle, one that does not count as running, and reports
        // one error naming the object.
        TaskHandle handle = owner.StartTask(Count(&steps));
        EXPECT_EQ(steps, 0) << "not even its first step";
        EXPECT_FALSE(t.scene.Tasks().IsRunning(handle));
        EXPECT_EQ(t.log.CountErrors({"\"Sleeper\"", "inactive"}), 1)
            << ::testing::PrintToString(t.log.Errors());
        EXPECT_EQ(t.log.Errors().size(), 1u);
        // Both are activated whichever was off, to show that a refused task is dropped and not
        // kept until its object wakes up.
        parent.SetActive(true);
        self.SetActive(true);
        t.RunFrames(2);
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(t.scene.Tasks().Count(), 0u);
    }
}

TEST(Task, StoppingAnEndedOrStoppedTaskIsHarmless) {
    TestEngine t;
    auto& owner = t.Record(t.Object("Owner"));
    auto& doomed = t.Record(t.Object("Doomed"));
    int keeps = 0, stopped = 0, doomedSteps = 0;
    TaskHandle keeper = owner.StartTask(Count(&keeps));
    TaskHandle quick = owner.StartTask(Steps(&t.events, "quick", 1));  // ends in its first step
    TaskHandle twoStep = owner.StartTask(Steps(&t.events, "two", 2));
    TaskHandle victim = owner.StartTask(Count(&stopped));
    TaskHandle ofDoomed = doomed.StartTask(Count(&doomedSteps));
    EXPECT_FALSE(t.scene.Tasks().IsRunning(quick));
    // Two frames take `stopped` from 1 to 3 and let the two-step task end in the first of them.
    t.RunFrames(2);
    EXPECT_FALSE(t.scene.Tasks().IsRunning(twoStep));

    owner.StopTask(victim);
    // The second call is deliberate: the handle now names a stopped task. The calls after it cover
    // tasks that ended by themselves, a default handle and an id that was not handed out here.
    owner.StopTask(victim);
    owner.StopTask(quick);
    owner.StopTask(twoStep);
    owner.StopTask(TaskHandle{});
    owner.StopTask(TaskHandle{987654});
    t.scene.Destroy(doomed.Object());
    // Destruction waits for the end of a frame, so this frame has to run before `ofDoomed` refers
    // to a task without an owner.
    t.RunFrames(1);
    owner.StopTask(ofDoomed);  // its owner is gone
    t.RunFrames(2);

    EXPECT_EQ(stopped, 3);
    // One step at the start plus five frames: 2, then 1, then 2.
    EXPECT_EQ(keeps, 6) << "stopping others leaves this one running";
    EXPECT_TRUE(t.scene.Tasks().IsRunning(keeper));
    EXPECT_EQ(t.scene.Tasks().Count(), 1u);
    EXPECT_TRUE(t.log.Errors().empty());
}

// What a task does to its own owner in the middle of one of its steps.
struct SelfHarm {
    Recorder* owner = nullptr;
    // Filled in when StartTask returns, so it is still empty while the first step runs.
    TaskHandle handle;
    std::function<void(SelfHarm&)> act;
    // Counted from 1; step 1 runs inside StartTask and step 2 in the next task tick.
    int actAtStep = 1;
    int steps = 0;
    bool ranRestOfStep = false;
};
Task SelfHarming(SelfHarm* h) {
    for (;;) {
        ++h->steps;
        // `steps` only grows, so the comparison holds once and the action is not repeated if the
        // task gets a further step.
        if (h->steps == h->actAtStep) {
            h->act(*h);
            h->ranRestOfStep = true;  // the step carries on to its next wait
        }
        co_await NextFrame{};
    }
}

TEST(Task, StoppingOrDestroyingItsOwnerMidStepIsSafe) {
    struct Case {
        const char* what;
        std::function<void(SelfHarm&)> act;
        bool stopsAtOnce;  // no later step at all (otherwise one more, in the same frame)
    };
    const std::vector<Case> cases{
        {"stops all of its owner's tasks", [](SelfHarm& h) { h.owner->StopAllTasks(); }, true},
        {"stops itself by handle", [](SelfHarm& h) { h.owner->StopTask(h.handle); }, true},
        {"deactivates its object", [](SelfHarm& h) { h.owner->Object().SetActive(false); }, true},
        {"destroys its component", [](SelfHarm& h) { h.owner->GetScene().Destroy(*h.owner); }, false},
        {"destroys its object", [](SelfHarm& h) { h.owner->GetScene().Destroy(h.owner->Object()); }, false},
        {"destroys its object and stops itself",
         [](SelfHarm& h) {
             h.owner->GetScene().Destroy(h.owner->Object());
             h.owner->StopAllTasks();
         },
         true},
    };
    for (const Case& c : cases) {
        for (int atStep : {1, 2}) {
            if (atStep == 1 && std::string(c.what) == "stops itself by handle") continue;  // no handle yet
            SCOPED_TRACE(std::string(c.what) + (atStep == 1 ? ", in its first step" : ", in a later step"));
            TestEngine t;
            auto& owner = t.Record(t.Object("Owner"));
            auto& other = t.Record(t.Object("Other"));
            int otherSteps = 0;
            other.StartTask(Count(&otherSteps));
            SelfHarm h;
            h.owner = &owner;
            h.act = c.act;
            h.actAtStep = atStep;
            h.handle = owner.StartTask(SelfHarming(&h));
            // More frames than the task can still use, so any step after its end would show in
            // `h.steps`.
            t.RunFrames(4);
            EXPECT_TRUE(h.ranRestOfStep);
            // Stopped at once: no step after the acting one. Destroyed: the rest of that frame's tick only.
            int want = atStep;
            if (!c.stopsAtOnce && atStep == 1) want = 2;  // acted inside StartTask, before frame 1's tick
            // For a destruction at step 2, the action runs within frame 1's tick and the owner
            // goes at the end of that frame, so no third step follows and 2 is right there as
            // well.
            EXPECT_EQ(h.steps, want);
            EXPECT_FALSE(t.scene.Tasks().IsRunning(h.handle));
            EXPECT_EQ(otherSteps, 5);
            EXPECT_TRUE(t.log.Errors().empty());
        }
    }
}

Task Fade(float* value, float from, float to, float duration) {
    float elapsed = 0;
    // A duration of zero or less skips the loop, and with it the division, and sets the target in
    // the first step.
    while (elapsed < duration) {
        // The frame's time is added before the value is set, so the first step already shows
        // progress: 0.06 / 0.2 gives 30% and not 0%.
        elapsed += Engine::Current().time.DeltaTime();
        *value = Lerp(from, to, elapsed / duration);
        co_await NextFrame{};
    }
    *value = to;
}

// A 0.2 s fade at a steady 0.06 s frame: 30%, 60%, 90%, then the target on the fourth frame and the end
// on the fifth. Two steps in one frame, or a frame without one, would show here.
TEST(Task, LinearFadeTakesOneStepPerFrame) {
    for (bool fromFrameStep : {false, true}) {
        SCOPED_TRACE(fromFrameStep ? "started in a per-frame step" : "started in a start step");
        TestEngine t;
        float value = 0;
        TaskHandle fade;
        auto& r = t.Record(t.Object("Fader"));
        auto begin = [&](Recorder& self) {
            // Needed for the per-frame case, where this runs in each frame: once the handle has an
            // id, no second fade is started.
            if (!fade.id) fade = self.StartTask(Fade(&value, 0, 10, 0.2f));
        };
        (fromFrameStep ? r.onFrame : r.onStart) = begin;
        // On the fourth frame `elapsed` is 0.24, a ratio of 1.2, so the 10 expected there also
        // requires that Lerp does not go past its target. The loop condition fails only in the
        // fifth step, which is why the task counts as running until then.
        const std::vector<float> want{3, 6, 9, 10, 10};
        for (size_t frame = 0; frame < want.size(); ++frame) {
            t.RunFrames(1, 0.06f);
            EXPECT_NEAR(value, want[frame], 1e-4f) << "frame " << frame + 1;
            EXPECT_EQ(t.scene.Tasks().IsRunning(fade), frame + 1 < want.size()) << "frame " << frame + 1;
        }
    }
}

}  // namespace
}  // namespace qvr::test
