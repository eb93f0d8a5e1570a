/*
 * Drives a scene through numbered frames and compares the order in which components, tasks,
 * physics and destruction act with an expected list. A test builds its own TestEngine, attaches
 * Recorder components that append entries such as "start A" or "frame A" to a shared event list,
 * and hooks callbacks into those steps to create, destroy, disable or throw at a chosen moment.
 * RunFrames advances the engine, each frame opening with a marker such as "#2", and Take hands
 * over the entries so far and leaves the list empty for the next check. Order matters throughout:
 * callbacks must be set before the frame that should run them, and many tests spend frame 1 only
 * on getting the start steps out of the way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/physics/Physics2D.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/Task.hpp"
#include "engine/ui/UI.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// Records one entry per step, as long as it runs.
Task Ticker(Events* events, std::string label) {
    // The loop has no exit, so the task ends only when its component goes. Both arguments are
    // coroutine parameters and therefore live in the coroutine frame: the label is kept as a
    // string of its own, while the event list is only pointed to and must outlive the task.
    for (;;) {
        events->push_back("task " + label);
        co_await NextFrame{};
    }
}

TEST(Scene, FrameRunsItsStepsInFixedOrder) {
    TestEngine t;
    auto& a = t.Object("A");
    auto& ra = t.Record(a);
    auto& doomed = t.Object("D");
    t.Record(doomed);
    // This object gets a Button but no Recorder, so its only trace in the event list is the "click
    // B" entry that the click action writes itself.
    auto& button = t.Object("B").AddComponent<Button>();
    button.onClick.Add([&] { t.events.push_back("click B"); });
    // A trigger gate and a body that crosses it between frames 1 and 2.
    auto& gate = t.Object("Gate");
    gate.localPosition = {0, 5, 0};
    gate.AddComponent<CircleCollider>().isTrigger = true;
    t.Record(gate);
    auto& body = t.Object("Body").AddComponent<RigidBody2D>();
    body.Object().AddComponent<BoxCollider>();
    ra.onStart = [&](Recorder& r) { r.StartTask(Ticker(&t.events, "A")); };
    ra.onFrame = [&](Recorder& r) {
        // The hook stays installed for later frames, so without this check a new "C" would be
        // added and the destroyed object named again in frame 2.
        if (t.FrameNumber() != 1) return;
        t.Record(r.Object(), "C");  // a late component: it starts next frame
        t.scene.Destroy(doomed);
    };
    t.RunFrames(1);
    // Drops the entries of frame 1, including the end of D. What is compared next is frame 2
    // alone, where a "frame D" would show that the destroyed object was still being stepped.
    t.Take();

    // The body jumps from y 0 to y 10 while the gate sits at y 5, so it touches the gate at
    // neither end. The trigger entry appears only because physics looks at the path between the
    // two positions.
    body.SetPosition({0, 10});
    MainThread::Post([&] { t.events.push_back("posted"); });
    InputFrame press;
    press.pointerDown = true;
    press.pointer = button.center;
    t.RunFrames(1, TestEngine::kFrame, press);
    EXPECT_EQ(t.Take(), (Events{"#2", "posted", "click B", "start C", "trigger Gate", "frame A", "frame Gate",
                                "frame C", "task A"}))
        << "posted work and input, then start steps, physics, per-frame steps and tasks";

    // Destruction comes last, after the tasks of its own frame.
    ra.onFrame = [&](Recorder&) { t.scene.Destroy(a); };
    // C was added to object A in frame 1, so destroying A takes both components, in the order they
    // were made. Both still get their per-frame step in frame 3, and the task gets its turn before
    // either goes.
    t.RunFrames(1);
    EXPECT_EQ(t.Take(),
              (Events{"#3", "frame A", "frame Gate", "frame C", "task A", "destroy A", "destroy C"}));
    EXPECT_TRUE(t.log.Errors().empty());
}

TEST(Scene, LoadRunsEveryCreationStepBeforeAnyStartStep) {
    TestEngine t;
    bool sawWholeScene = false;
    // Creation steps are held back until the builder returns. That is also what lets onCreate be
    // assigned after Record has already made the component; outside a build the creation step runs
    // at once and the hook would come too late.
    t.scene.Load([&](Scene& s) {
        auto& a = s.CreateObject("A");
        auto& ra = t.Record(a);
        ra.onCreate = [&](Recorder&) {
            // The whole tree exists by the time the first creation step runs.
            sawWholeScene = t.scene.Find("C") && t.scene.Find("C")->GetComponent<Recorder>();
        };
        t.Record(s.CreateObject("B", &a));
        t.Record(s.CreateObject("C"));
        // The order that counts is that of the components, not of the object tree: A2 sits on the
        // first object but was the last component made, so it comes last in the creation, start
        // and per-frame steps alike.
        t.Record(a, "A2");  // added to A after C was made: it comes after C
    });
    EXPECT_TRUE(sawWholeScene);
    EXPECT_EQ(t.Take(), (Events{"create A", "create B", "create C", "create A2"}));

    // Two frames are run so that the second shows the start steps do not repeat: after "#2" there
    // are only per-frame entries, in the same order as in frame 1.
    t.RunFrames(2);
    EXPECT_EQ(t.Take(), (Events{"#1", "start A", "start B", "start C", "start A2", "frame A", "frame B",
                                "frame C", "frame A2", "#2", "frame A", "frame B", "frame C", "frame A2"}));
}

// Where a new component is made decides when it starts: during the start step it starts in that same
// step; anywhere later in a frame it waits for the next frame's start step; it never has a per-frame
// step before its start step.
TEST(Scene, LateComponentsStartBeforeTheirFirstPerFrameStep) {
    // The table pairs a place in the frame with the frame whose start step must pick up the new
    // component. Posted work and clicks come before the start steps of frame 1, so they give 1;
    // the per-frame and destruction steps come after them, so they give 2.
    struct Case {
        const char* where;
        int startFrame;  // the frame in which "start New" runs
    };
    for (const Case& c : std::vector<Case>{
             {"start step", 1},
             {"per-frame step", 2},
             {"task step", 3},
             {"destruction step", 2},
             {"posted work", 1},
             {"click action", 1},
         }) {
        SCOPED_TRACE(c.where);
        TestEngine t;
        const std::string where = c.where;
        auto& host = t.Object("Host");
        auto& rh = t.Record(host);
        auto& victim = t.Object("Victim");
        auto& rv = t.Record(victim);
        // One shared action for all six cases, so that only the place it is called from differs.
        // Each call makes another "New" object, which is why the hooks below must fire it exactly
        // once; the count of "start New" checks that.
        auto makeNew = [&] { t.Record(t.Object("New")); };
        auto& button = t.Object("Button").AddComponent<Button>();
        button.onClick.Add(makeNew);
        InputFrame input;
        if (where == "start step") rh.onStart = [&](Recorder&) { makeNew(); };
        if (where == "per-frame step")
            rh.onFrame = [&](Recorder&) {
                if (t.FrameNumber() == 1) makeNew();
            };
        if (where == "task step")
            rh.onStart = [&](Recorder& r) {
                // The function is passed as a parameter instead of being captured. The lambda is a
                // temporary that is gone once StartTask returns, and a coroutine reaches captures
                // through the lambda object; a parameter is stored in the coroutine frame and is
                // still there when the task resumes in frame 2.
                r.StartTask([](std::function<void()> fn) -> Task {
                    co_await NextFrame{};
                    fn();
                }(makeNew));
            };
        if (where == "destruction step") {
            rv.onDestroy = [&](Recorder&) { makeNew(); };
            rh.onFrame = [&](Recorder&) {
                if (t.FrameNumber() == 1) t.scene.Destroy(victim);
            };
        }
        if (where == "posted work") MainThread::Post(makeNew);
        if (where == "click action") {
            input.pointerDown = true;
            input.pointer = button.center;
        }
        // A task step makes it in frame 2 (the task's first step, in frame 1, only waits).
        t.RunFrames(1, TestEngine::kFrame, input);
        // The press is given to the first frame only, so the click happens once. Three frames in
        // total are needed because the task case makes its component in frame 2 and starts it in
        // frame 3.
        t.RunFrames(2);
        const Events& ev = t.events;
        int create = IndexOf(ev, "create New");
        int start = IndexOf(ev, "start New");
        int firstFrame = IndexOf(ev, "frame New");
        // These are ASSERTs because the indexes are used to look up frames below, which has no
        // meaning for an entry that was not found. A failure here leaves the whole test, including
        // the cases not yet run.
        ASSERT_GE(create, 0) << Join(ev);
        ASSERT_GE(start, 0) << Join(ev);
        ASSERT_GE(firstFrame, 0) << Join(ev);
        EXPECT_EQ(FrameOf(ev, start), c.startFrame) << Join(ev);
        EXPECT_LT(create, start);
        EXPECT_LT(start, firstFrame) << Join(ev);
        // A component gets its first per-frame step in the very frame it started in, so there is
        // no idle frame between the two.
        EXPECT_EQ(FrameOf(ev, firstFrame), FrameOf(ev, start)) << Join(ev);
        EXPECT_EQ(CountOf(ev, "start New"), 1);
        // The start step comes before every per-frame step of its frame.
        int frameStart = IndexOf(ev, FrameMarker(FrameOf(ev, start)));
        // Walks from the marker of the start frame up to "start New". The call rfind("frame ", 0)
        // looks at position 0 only, so it gives 0 for "frame Host" and npos for "start Host"; it
        // is a plain prefix test.
        for (int i = frameStart; i < start; ++i)
            EXPECT_NE(ev[static_cast<size_t>(i)].rfind("frame ", 0), 0u) << Join(ev);
        EXPECT_TRUE(t.log.Errors().empty());
    }
}

// The per-frame steps that ran in frame `n`, in order.
Events FrameStepsOf(const Events& events, int n) {
    Events out;
    // Two conditions are needed: the frame number picks the stretch of the list, and the prefix
    // drops the marker and the start, creation or task entries that fall in the same frame.
    for (size_t i = 0; i < events.size(); ++i)
        if (FrameOf(events, i) == n && events[i].rfind("frame ", 0) == 0) out.push_back(events[i]);
    return out;
}

// A step put out (S, made between A and Z: asleep, disabled, or on an inactive object) is brought back in
// frame 3 from different places: it runs in that frame's pass when its turn is still to come, otherwise from
// the next frame, and always once and in order.
TEST(Scene, AStepPutOutComesBackIntoCreationOrder) {
    const Events all{"frame A", "frame S", "frame Z"}, withoutS{"frame A", "frame Z"};
    enum class Out { Asleep, Disabled, Inactive, InactiveParent };
    // The flags say who brings S back in frame 3: A's step, which runs before S's turn, Z's step,
    // which runs after it, or the test itself between frames 2 and 3. The field third is the
    // expected pass of frame 3; frame 4 is the full pass in every case.
    struct Case {
        const char* name;
        bool byA, byZ, before, madeInPass;
        Events third;
    };
    const std::vector<Case> cases{
        {"by an earlier step of the pass", true, false, false, false, all},
        {"by a later step of the pass", false, true, false, false, withoutS},
        {"before the pass", false, false, true, false, all},
        {"twice in one pass", true, true, false, false, all},
        {"by an earlier step that also makes a component", true, false, false, true, all},
    };
    // Four ways of being put out times five ways of coming back make 20 runs, each on a fresh
    // engine, so that all the ways out are held to the same ordering rule.
    for (Out out : {Out::Asleep, Out::Disabled, Out::Inactive, Out::InactiveParent}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", put out as " << static_cast<int>(out));
            TestEngine t;
            Recorder& a = t.Record(t.Object("A"));
            SceneObject& parent = t.Object("Parent");
            Recorder& sleeper = t.Record(t.Object("S", &parent));
            Recorder& z = t.Record(t.Object("Z"));
            bool sleepy = out == Out::Asleep;
            // S puts itself to sleep from inside its own step in frame 1, so that step is still
            // recorded and the first one left out is in frame 2. The other three ways are applied
            // from outside, between frames 1 and 2.
            sleeper.onFrame = [&](Recorder& r) {
                if (sleepy) r.SleepFrames();
            };
            t.RunFrames(1);
            if (out == Out::Disabled) sleeper.SetEnabled(false);
            if (out == Out::Inactive) sleeper.Object().SetActive(false);
            if (out == Out::InactiveParent) parent.SetActive(false);
            t.RunFrames(1);
            EXPECT_EQ(FrameStepsOf(t.events, 2), withoutS);
            auto bringBack = [&] {
                // Cleared in all variants, but needed for the sleeping one: with sleepy still
                // true, S would go back to sleep during its step in frame 3 and be absent from
                // frame 4.
                sleepy = false;
                switch (out) {
                    case Out::Asleep: sleeper.WakeFrames(); break;
                    case Out::Disabled: sleeper.SetEnabled(true); break;
                    case Out::Inactive: sleeper.Object().SetActive(true); break;
                    case Out::InactiveParent: parent.SetActive(true); break;
                }
            };
            const int third = 3;
            a.onFrame = [&](Recorder&) {
                if (t.FrameNumber() != third) return;
                // The new component is made before S is brought back, so the set of components
                // grows in the middle of a pass that S must still rejoin at its old place. Late
                // does not show in frame 3, since it has to wait for the start step of frame 4.
                if (c.madeInPass) t.Record(t.Object("Late"));
                if (c.byA) bringBack();
            };
            z.onFrame = [&](Recorder&) {
                if (t.FrameNumber() == third && c.byZ) bringBack();
            };
            if (c.before) bringBack();
            // Runs frames 3 and 4. In the case where both A and Z bring S back, the second call
            // finds it already running and must not add it again; a second "frame S" in either
            // frame would show that.
            t.RunFrames(2);
            EXPECT_EQ(FrameStepsOf(t.events, third), c.third);
            Events fourth = all;
            // Late is the newest component, so it goes to the end of the pass, behind Z.
            if (c.madeInPass) fourth.push_back("frame Late");
            EXPECT_EQ(FrameStepsOf(t.events, third + 1), fourth);
        }
    }
}

// An emitter and an animator with nothing to do leave the per-frame list; a burst, a play or a trigger
// brings them back, and they step from that frame on as if they had never left.
TEST(Scene, IdleEffectsStepAgainWhenGivenWork) {
    TestEngine t;
    auto& emitter = t.Object("Flame").AddComponent<ParticleEmitter>();
    auto& animator = t.Object("Hit").AddComponent<Animator>();
    std::vector<float> applied;
    // The clip lasts four frames, and its callback receives the progress as a fraction of that
    // length, so one frame moves it by 0.25.
    animator.AddClip({"Hit", 4 * TestEngine::kFrame, [&](float at) { applied.push_back(at); }});
    auto live = [&] {
        int n = 0;
        // Particles() also holds entries that are no longer alive, so its size says nothing; only
        // entries with life left are counted.
        for (const auto& p : emitter.Particles()) n += p.life > 0 ? 1 : 0;
        return n;
    };
    t.RunFrames(3);  // both idle

    emitter.Burst({0, 0}, 3);
    // Taken as a copy, because the next frame changes the particle in place and the old position
    // and velocity are needed for the comparison.
    const ParticleEmitter::Particle before = emitter.Particles()[0];
    t.RunFrames(1);
    // An age of exactly one frame shows that the emitter does not make up for the three frames it
    // spent idle. The position check says the same: one frame of movement from where the burst put
    // it.
    EXPECT_EQ(emitter.Particles()[0].age, TestEngine::kFrame);
    EXPECT_EQ(emitter.Particles()[0].position, before.position + before.velocity * TestEngine::kFrame);
    t.RunFrames(8);  // longer than a particle lives
    EXPECT_EQ(live(), 0);
    emitter.Play();
    t.RunFrames(1);
    EXPECT_GT(live(), 0) << "emits in the frame after Play";

    animator.SetTrigger("Hit");
    t.RunFrames(6);
    // Six frames give only five values, since the clip is over after four frames and the remaining
    // two add nothing. This also leaves the animator idle again before the second trigger.
    EXPECT_EQ(applied, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1})) << "one step a frame, then the end";
    animator.SetTrigger("Hit");
    t.RunFrames(1);
    // The play's opening 0 has already been applied when the first frame adds its step, so the
    // last value after one frame is 0.25 and not 0.
    EXPECT_EQ(applied.back(), 0.25f) << "a second play steps too";
}

TEST(Scene, InactiveOrDisabledComponentsGetNoSteps) {
    enum class Off { Self, Parent, Grandparent, Component };
    struct Case {
        const char* what;
        Off off;
    };
    for (const Case& c : std::vector<Case>{
             {"object inactive", Off::Self},
             {"parent inactive", Off::Parent},
             {"grandparent inactive", Off::Grandparent},
             {"component disabled", Off::Component},
         }) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        auto& earlier = t.Record(t.Object("Earlier"));
        auto& grand = t.Object("Grand");
        auto& parent = t.Object("Parent", &grand);
        auto& self = t.Object("Self", &parent);
        auto& r = t.Record(self);
        auto& later = t.Record(t.Object("Later"));
        // One switch for all four cases. Only Self and Component touch the recorder's own object
        // or component; the parent and grandparent cases show that being inactive reaches down
        // through the tree.
        auto set = [&](bool on) {
            switch (c.off) {
                case Off::Self: self.SetActive(on); break;
                case Off::Parent: parent.SetActive(on); break;
                case Off::Grandparent: grand.SetActive(on); break;
                case Off::Component: r.SetEnabled(on); break;
            }
        };

        set(false);
        t.RunFrames(3);
        EXPECT_EQ(r.starts, 0) << "the start step waits until the component is live";
        EXPECT_EQ(r.frames, 0);
        EXPECT_EQ(later.frames, 3);

        set(true);
        t.RunFrames(2);
        // Three frames were missed, yet there is one start step and one per-frame step for each of
        // the two frames since: nothing is made up for, and the start shares its frame with the
        // first per-frame step.
        EXPECT_EQ(r.starts, 1);
        EXPECT_EQ(r.frames, 2);

        // Turned off by a step earlier in the frame: skipped in that same frame.
        earlier.onFrame = [&](Recorder&) { set(false); };
        t.RunFrames(1);
        EXPECT_EQ(r.frames, 2);
        // Without this, Earlier would switch the component off again in the next frame, before its
        // turn, and the case of a later step could not be seen.
        earlier.onFrame = nullptr;
        set(true);
        // Turned off by a later step: it has had this frame's step, and gets none after.
        later.onFrame = [&](Recorder&) { set(false); };
        t.RunFrames(2);
        EXPECT_EQ(r.frames, 3);
        // The component has been switched off and on again since it started, and the count is
        // still 1: coming back does not repeat the start step.
        EXPECT_EQ(r.starts, 1);
        EXPECT_TRUE(t.log.Errors().empty());
    }
}

TEST(Scene, DestructionAtFrameEndTakesChildrenAndKeepsRefsUntilThen) {
    TestEngine t;
    auto& parent = t.Object("P");
    auto& rp = t.Record(parent);
    auto& child = t.Object("C", &parent);
    auto& rc = t.Record(child);
    auto& grandchild = t.Object("G", &child);
    auto& rg = t.Record(grandchild);
    auto& other = t.Object("Q");
    auto& rq = t.Record(other);
    auto& bystander = t.Object("Z");
    auto& rz = t.Record(bystander);

    // Refs are taken to the objects as well as to their components, since both must stay reachable
    // until the end of the frame and both must read as empty afterwards.
    Ref<SceneObject> refP = parent.GetRef(), refG = grandchild.GetRef(), refQ = other.GetRef();
    Ref<Recorder> refRp = RefTo(rp), refRg = RefTo(rg), refRq = RefTo(rq), refRz = RefTo(rz);
    t.RunFrames(1);
    t.Take();

    std::vector<std::string> seen;
    rp.onFrame = [&](Recorder&) {
        t.scene.Destroy(parent);
        t.scene.Destroy(other);
    };
    rq.onFrame = [&](Recorder&) {
        // Later in the same frame everything is still reachable.
        seen.push_back(std::string("frame: P ") + (refP && refRp ? "live" : "gone") + ", G " +
                       (refG && refRg ? "live" : "gone"));
    };
    rq.onDestroy = [&](Recorder&) {
        seen.push_back(std::string("destroy Q: P ") + (refP && refRp ? "live" : "gone") + ", G " +
                       (refG && refRg ? "live" : "gone"));
    };
    rg.onDestroy = [&](Recorder&) {
        seen.push_back(std::string("destroy G: Q ") + (refQ && refRq ? "live" : "gone"));
    };
    const size_t before = t.scene.ObjectCount();
    t.RunFrames(1);
    // Only P and Q were asked to go; C and G follow from the tree, a parent before its children.
    // Z, made last, is left alone, and so is refRz.
    EXPECT_EQ(t.Take(), (Events{"#2", "frame P", "frame C", "frame G", "frame Q", "frame Z", "destroy P",
                                "destroy C", "destroy G", "destroy Q"}));
    // When Q's destruction step runs, those of P, C and G are already over, yet their refs still
    // hold. So all destruction steps of the frame run first, and only then are the objects
    // released.
    EXPECT_EQ(seen, (std::vector<std::string>{"frame: P live, G live", "destroy G: Q live",
                                              "destroy Q: P live, G live"}));
    EXPECT_FALSE(refP);
    EXPECT_FALSE(refG);
    EXPECT_FALSE(refRp);
    EXPECT_FALSE(refRg);
    EXPECT_FALSE(refRq);
    EXPECT_TRUE(refRz);
    EXPECT_EQ(t.scene.Find("C"), nullptr);
    EXPECT_EQ(t.scene.ObjectCount(), before - 4);
    EXPECT_EQ(rz.destroys, 0);

    t.RunFrames(1);
    EXPECT_EQ(t.Take(), (Events{"#3", "frame Z"}));
    (void)rc;
}

// A child and its parent both asked to go in the same frame: every destruction step runs once.
TEST(Scene, ChildAndParentDestroyedTogetherAreDestroyedOnce) {
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "child first" : "parent first");
        TestEngine t;
        auto& parent = t.Object("P");
        t.Record(parent);
        auto& child = t.Object("C", &parent);
        t.Record(child);
        t.Record(t.Object("G", &child));
        t.RunFrames(1);
        // In both orders the second request names an object that is already due to go, directly or
        // through its parent. That is allowed because the object stays in place until the frame
        // ends; the request must not add a second destruction step.
        if (childFirst) t.scene.Destroy(child);
        t.scene.Destroy(parent);
        if (!childFirst) t.scene.Destroy(child);
        t.RunFrames(1);
        // Counted from the record: the components themselves are gone.
        EXPECT_EQ(CountOf(t.events, "destroy P"), 1);
        EXPECT_EQ(CountOf(t.events, "destroy C"), 1) << Join(t.events);
        EXPECT_EQ(CountOf(t.events, "destroy G"), 1);
        EXPECT_EQ(t.scene.ObjectCount(), 0u);
    }
    // Only the child: the parent lives on without it.
    TestEngine t;
    auto& parent = t.Object("P");
    auto& rp = t.Record(parent);
    auto& child = t.Object("C", &parent);
    t.Record(child);
    t.RunFrames(1);
    t.scene.Destroy(child);
    t.RunFrames(2);
    EXPECT_EQ(CountOf(t.events, "destroy C"), 1);
    EXPECT_EQ(rp.destroys, 0);
    // The parent's list of children has to drop the destroyed child, or it would keep pointing at
    // an object that is gone.
    EXPECT_TRUE(parent.Children().empty());
    EXPECT_EQ(rp.frames, 3);
}

TEST(Scene, DelayedDestructionHappensAtTheFirstFrameEndAtOrAfterItsTime) {
    struct Case {
        const char* name;
        float dt, scale, delay;
        // Frames count from 1, so a value of 0 never matches in the per-frame hook, and the
        // request is made once, before the first frame.
        int askAtFrame;  // 0: before the first frame; otherwise from that frame's per-frame step
        int wantFrame;   // the frame whose end destroys it; -1: not within 40 frames
    };
    for (const Case& c : std::vector<Case>{
             {"exactly on a frame end", 0.125f, 1, 0.5f, 0, 4},
             {"between frame ends", 0.2f, 1, 0.5f, 0, 3},
             {"asked mid-run", 0.125f, 1, 0.5f, 2, 6},
             {"half speed", 0.125f, 0.5f, 0.5f, 0, 8},
             {"double speed", 0.125f, 2, 0.5f, 0, 2},
             {"paused", 0.125f, 0, 0.5f, 0, -1},
             {"no delay", 0.125f, 1, 0, 1, 1},
             {"negative delay", 0.125f, 1, -1, 1, 1},
         }) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        // The delay runs on scaled time. At half speed a frame of 0.125 adds 0.0625, so 0.5 is
        // reached in frame 8; at scale 0 the time stands still and the object stays.
        t.engine.time.SetTimeScale(c.scale);
        auto& o = t.Object("Timed");
        auto& r = t.Record(o);
        int64_t destroyedAt = -1;
        r.onDestroy = [&](Recorder&) { destroyedAt = t.FrameNumber(); };
        auto ask = [&] { t.scene.Destroy(o, c.delay); };
        if (c.askAtFrame == 0) ask();
        r.onFrame = [&](Recorder&) {
            // For the case asked mid-run, the clock stands at 0.25 in frame 2, so the due time is
            // 0.75, which frame 6 reaches. With a step of 0.2 the ends fall at 0.2, 0.4 and 0.6,
            // and the first at or past 0.5 is frame 3.
            if (t.FrameNumber() == c.askAtFrame) ask();
        };
        Ref<SceneObject> ref = o.GetRef();
        // Stops as soon as the object has gone, or after 40 frames for the paused case, where
        // destroyedAt stays at -1 and so equals wantFrame.
        for (int i = 0; i < 40 && destroyedAt < 0; ++i) {
            t.RunFrames(1, c.dt);
            if (destroyedAt < 0) {
                EXPECT_TRUE(ref) << "frame " << t.FrameNumber();
            }
        }
        EXPECT_EQ(destroyedAt, c.wantFrame);
        EXPECT_EQ(static_cast<bool>(ref), c.wantFrame < 0);
        EXPECT_LE(CountOf(t.events, "destroy Timed"), 1);
    }
}

TEST(Scene, DestroyedComponentGoesAtFrameEndAndLeavesItsObject) {
    TestEngine t;
    auto& o = t.Object("O");
    auto& first = t.Record(o, "R1");
    auto& second = t.Record(o, "R2");
    first.onStart = [&](Recorder& r) { r.StartTask(Ticker(&t.events, "R1")); };
    t.RunFrames(1);
    t.Take();

    Ref<Recorder> ref = RefTo(first);
    bool liveAfterAsking = false;
    second.onFrame = [&](Recorder&) {
        if (t.FrameNumber() != 2) return;
        t.scene.Destroy(first);
        liveAfterAsking = static_cast<bool>(ref);
    };
    t.RunFrames(1);
    EXPECT_TRUE(liveAfterAsking) << "a Ref holds until the frame ends";
    EXPECT_EQ(CountOf(t.events, "destroy R1"), 1);
    // The list was emptied after frame 1, so both indexes belong to frame 2: the task of the
    // component still gets its turn in the frame in which the component is destroyed.
    EXPECT_GT(IndexOf(t.events, "destroy R1"), IndexOf(t.events, "task R1")) << Join(t.events);
    EXPECT_FALSE(ref);
    // Both components have the same type, so while the first was there it could have been the one
    // found. Getting the second shows that the first was really taken off the object.
    EXPECT_EQ(o.GetComponent<Recorder>(), &second);
    EXPECT_EQ(o.Components().size(), 1u);
    EXPECT_TRUE(o.GetRef());
    t.Take();

    t.RunFrames(1);
    EXPECT_EQ(t.Take(), (Events{"#3", "frame R2"})) << "its task went with it";
    EXPECT_TRUE(t.log.Errors().empty());
}

// Objects kept across loads survive a reload; everything else is destroyed and built again, after the
// frame in which the reload was asked for.
TEST(Scene, ReloadRebuildsEverythingButKeptObjects) {
    TestEngine t;
    int builds = 0;
    Recorder* level = nullptr;
    t.scene.Load([&](Scene& s) {
        ++builds;
        const std::string n = std::to_string(builds);
        // The same builder runs again on a reload, when the kept Keeper is still in the scene.
        // Without this check a second Keeper would be made beside it.
        if (!s.Find("Keeper")) {
            auto& keeper = s.CreateObject("Keeper");
            auto& rk = t.Record(keeper);
            rk.onStart = [&](Recorder& r) { r.StartTask(Ticker(&t.events, "Keeper")); };
            // Keeping a child keeps its whole tree.
            s.KeepAcrossLoads(s.CreateObject("KeeperChild", &keeper));
        }
        auto& lv = s.CreateObject("Level");
        // Set again by each build, because the recorder of the earlier level is destroyed by the
        // reload. The build number in the label tells old from new in the event list.
        level = &t.Record(lv, "Level" + n);
        t.Record(s.CreateObject("Piece", &lv), "Piece" + n);
        t.Record(s.CreateObject("After"), "After" + n);
    });
    Ref<SceneObject> keeper = t.scene.Find("Keeper")->GetRef();
    Ref<SceneObject> child = t.scene.Find("KeeperChild")->GetRef();
    Ref<SceneObject> oldLevel = t.scene.Find("Level")->GetRef();
    t.RunFrames(1);
    t.Take();

    // The hook belongs to the recorder of Level1 and goes with it, so the rebuilt level does not
    // ask for another reload.
    level->onFrame = [&](Recorder&) { t.scene.RequestReload(); };
    t.RunFrames(1);
    // The request does not cut the frame short: the remaining steps and the task run, then the old
    // objects go, then the new ones are created, all within frame 2. Their start steps wait for
    // frame 3.
    EXPECT_EQ(t.Take(), (Events{"#2", "frame Keeper", "frame Level1", "frame Piece1", "frame After1",
                                "task Keeper", "destroy Level1", "destroy Piece1", "destroy After1",
                                "create Level2", "create Piece2", "create After2"}));
    EXPECT_EQ(t.scene.LoadCount(), 2);
    EXPECT_FALSE(t.scene.ReloadPending());
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(child);
    EXPECT_FALSE(oldLevel);
    EXPECT_EQ(t.scene.ObjectCount(), 5u);

    t.RunFrames(1);
    EXPECT_EQ(t.Take(), (Events{"#3", "start Level2", "start Piece2", "start After2", "frame Keeper",
                                "frame Level2", "frame Piece2", "frame After2", "task Keeper"}))
        << "the kept object's task goes on";
    EXPECT_TRUE(t.log.Errors().empty());
}

// A builder that throws (on the first load or on a reload, which runs inside a frame) is logged, and
// the scene goes on working: later components still get their creation step at once.
TEST(Scene, BuilderErrorsAreContained) {
    for (bool stdError : {true, false}) {
        for (bool onReload : {false, true}) {
            SCOPED_TRACE(std::string(stdError ? "std::exception" : "other exception") +
                         (onReload ? ", on reload" : ", on first load"));
            TestEngine t;
            int builds = 0;
            auto build = [&](Scene& s) {
                ++builds;
                t.Record(s.CreateObject("Built"), "Built" + std::to_string(builds));
                // Picks the build that throws: with onReload false the comparison holds for build
                // 1, with onReload true only for build 2. The object made just above is already in
                // the scene at that point.
                if (onReload == (builds == 2)) {
                    if (stdError) throw std::runtime_error("builder boom");
                    throw 42;
                }
            };
            EXPECT_NO_THROW(t.scene.Load(build));
            if (onReload) {
                t.RunFrames(1);
                t.scene.RequestReload();
                EXPECT_NO_THROW(t.RunFrames(1));
            }
            EXPECT_EQ(t.log.Errors().size(), 1u) << ::testing::PrintToString(t.log.Errors());
            t.Take();
            t.Record(t.Object("Later"));
            // An immediate creation entry is the sign that the build was closed despite the
            // exception; while a build is open, creation steps are held back.
            EXPECT_EQ(t.Take(), (Events{"create Later"})) << "no build is left open";
            t.RunFrames(1);
            EXPECT_EQ(CountOf(t.events, "frame Later"), 1);
        }
    }
}

// An error thrown in a step ends that step only: it is logged naming the object, and the frame goes on
// with the next component (or task).
TEST(Scene, StepErrorsAreContainedAndNamed) {
    struct Case {
        const char* step;
        const char* logWord;  // how the error line names the step
        bool stdError;
    };
    for (const Case& c : std::vector<Case>{
             {"creation", "creation", true},
             {"start", "start", true},
             {"per-frame", "per-frame", true},
             {"per-frame", "per-frame", false},
             {"destruction", "destruction", true},
             {"trigger", "trigger", true},
             {"task first", "task", true},
             {"task later", "task", true},
             {"task later", "task", false},
         }) {
        const std::string step = c.step;
        SCOPED_TRACE(step + (c.stdError ? "" : " (not a std::exception)"));
        TestEngine t;
        bool thrown = false;
        std::function<void()> boom = [&] {
            if (thrown) return;  // once, so the later frames show the component carrying on
            thrown = true;
            if (c.stdError) throw std::runtime_error("boom");
            throw 42;
        };
        auto& bystander = t.Record(t.Object("Bystander"));
        // Kid's component comes right after Faulty's in creation order, so each of its steps follows.
        SceneObject& faulty = t.scene.Instantiate(
            [&](Scene& s) -> SceneObject& {
                // Instantiate holds creation steps back as Load does, so the onCreate hook set
                // further down is still in time.
                auto& o = s.CreateObject("Faulty");
                auto& r = t.Record(o);
                if (step == "trigger") o.AddComponent<CircleCollider>().isTrigger = true;
                auto& kid = t.Record(s.CreateObject("Kid", &o));
                if (step == "trigger") kid.Object().AddComponent<CircleCollider>().isTrigger = true;
                kid.onStart = [&](Recorder& k) { k.StartTask(Ticker(&t.events, "Kid")); };
                if (step == "creation") r.onCreate = [&](Recorder&) { boom(); };
                if (step == "start") r.onStart = [&](Recorder&) { boom(); };
                if (step == "per-frame") r.onFrame = [&](Recorder&) { boom(); };
                if (step == "destruction") r.onDestroy = [&](Recorder&) { boom(); };
                if (step == "trigger") r.onTrigger = [&](Recorder&) { boom(); };
                if (step == "task first")
                    r.onStart = [&](Recorder& self) {
                        self.StartTask([](std::function<void()>* fn) -> Task {
                            (*fn)();
                            co_return;
                        }(&boom));
                        // This note is written only if StartTask returns normally, so it shows
                        // that an exception in the first part of a task is kept from the start
                        // step that launched it.
                        self.Note("returned from StartTask");
                    };
                if (step == "task later")
                    r.onStart = [&](Recorder& self) {
                        self.StartTask([](std::function<void()>* fn) -> Task {
                            co_await NextFrame{};
                            (*fn)();
                        }(&boom));
                    };
                return o;
            },
            nullptr);
        // Asked before the first frame, so the object goes at the end of frame 1. The two checks
        // for three per-frame steps are therefore skipped for this case at the bottom.
        if (step == "destruction") t.scene.Destroy(faulty);
        if (step == "trigger") {
            // A body that crosses both colliders at once in frame 2's physics step.
            auto& body = t.Object("Body").AddComponent<RigidBody2D>();
            body.SetPosition({0, -5});
            body.Object().AddComponent<BoxCollider>();
            // The per-frame step of frame 1 comes after that frame's physics, so the move from y
            // -5 to 5 is first seen by physics in frame 2. Faulty and Kid both stay at the origin,
            // which the path passes through.
            bystander.onFrame = [&](Recorder&) { body.SetPosition({0, 5}); };
        }
        t.RunFrames(3);

        EXPECT_TRUE(thrown);
        EXPECT_EQ(t.log.Errors().size(), 1u) << ::testing::PrintToString(t.log.Errors());
        // The one error line must hold all three words: the quoted object name, the step, and
        // either the exception's text or "unknown" for the thrown 42, which carries no message.
        EXPECT_EQ(t.log.CountErrors({"\"Faulty\"", c.logWord, c.stdError ? "boom" : "unknown"}), 1)
            << ::testing::PrintToString(t.log.Errors());
        const Events& ev = t.events;
        EXPECT_EQ(bystander.frames, 3) << "the frame went on";
        auto follows = [&](const char* first, const char* second) {
            // The two entries must be direct neighbours, not merely in order: Kid's step comes
            // straight after the one that threw, with nothing recorded between them.
            int i = IndexOf(ev, first);
            EXPECT_GE(i, 0) << first;
            EXPECT_EQ(i + 1, IndexOf(ev, second)) << Join(ev);
        };
        if (step == "creation") follows("create Faulty", "create Kid");
        if (step == "start") follows("start Faulty", "start Kid");
        if (step == "per-frame") follows("frame Faulty", "frame Kid");
        if (step == "destruction") follows("destroy Faulty", "destroy Kid");
        if (step == "trigger") follows("trigger Faulty", "trigger Kid");
        if (step == "task first") follows("start Faulty", "returned from StartTask Faulty");
        if (step == "task later") {
            // Faulty's task is started first and throws on resuming in frame 2. Kid's task has an
            // entry in each of frames 1 to 3, so it was not skipped in the frame of the error.
            EXPECT_EQ(CountOf(ev, "task Kid"), 3) << "the next task still ran";
        }
        if (step != "destruction") {
            // The count of 3 includes the step that threw, as its entry is written before the hook
            // runs. It also shows that a component whose creation or start step threw is still
            // stepped from frame 1 on.
            EXPECT_EQ(CountOf(ev, "frame Faulty"), 3) << "the faulty component keeps its later steps";
            EXPECT_EQ(CountOf(ev, "frame Kid"), 3);
        }
    }
}

}  // namespace
}  // namespace qvr::test
