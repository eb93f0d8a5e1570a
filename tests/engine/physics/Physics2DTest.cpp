// Trigger contacts (swept, in path order, begun once per entry), who receives them, what handlers may do
// to later contacts of the same step, and circle casts. Everything runs through whole engine frames: the
// physics step comes before the per-frame steps, so a move made in frame N is seen by the step of frame N+1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/Physics2D.hpp"

namespace qvr {
namespace {

using Events = std::vector<std::string>;

constexpr float kLongestFrame = Time::kMaxDeltaTime;
constexpr float kTol = 1e-4f;

// Writes "receiver<other" for every contact step it runs.
class Recorder : public Component {
public:
    explicit Recorder(Events& events) : events_(events) {}
    void OnTriggerEnter(Collider& other) override {
        events_.push_back(Object().Name() + "<" + other.Object().Name());
    }

private:
    Events& events_;
};

class OnContact : public Component {
public:
    explicit OnContact(std::function<void(Collider&)> fn) : fn_(std::move(fn)) {}
    void OnTriggerEnter(Collider& other) override { fn_(other); }

private:
    std::function<void(Collider&)> fn_;
};

// Flies its body at a constant velocity, as a fired rocket does.
class Mover : public Component {
public:
    Vec2 velocity;
    void OnFrame() override {
        auto* body = Object().GetComponent<RigidBody2D>();
        body->SetPosition(body->Position() + velocity * GetScene().Clock().DeltaTime());
    }
};

class Physics2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);  // expected error lines are checked in the test that expects them
        sink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
        engine = std::make_unique<Engine>(1);
    }
    void TearDown() override {
        engine.reset();
        Log::RemoveSink(sink_);
        Log::SetEcho(true);
        EXPECT_TRUE(errors.empty()) << "unexpected error: " << errors.front();
    }

    // A fresh engine for the next case of a table. The old one goes first, so the new one does not
    // remember it as the engine to fall back to.
    void Restart() {
        engine.reset();
        events.clear();
        engine = std::make_unique<Engine>(1);
    }
    Scene& scene() { return engine->scene; }
    Physics2D& physics() { return engine->scene.Physics(); }
    void Frame(float dt = kLongestFrame) { engine->Frame(dt); }

    SceneObject& Object(const std::string& name, Vec2 pos, SceneObject* parent = nullptr) {
        SceneObject& o = scene().CreateObject(name, parent);
        o.localPosition = {pos.x, pos.y, 0};
        return o;
    }
    // A circle collider with a recorder on its own object.
    CircleCollider& Circle(const std::string& name, Vec2 pos, float radius, bool trigger = true,
                           SceneObject* parent = nullptr) {
        SceneObject& o = Object(name, pos, parent);
        auto& c = o.AddComponent<CircleCollider>();
        c.radius = radius;
        c.isTrigger = trigger;
        o.AddComponent<Recorder>(events);
        return c;
    }
    // A body with a box collider and a recorder on its own object.
    RigidBody2D& Body(const std::string& name, Vec2 pos, Vec2 size = {0.5f, 0.5f}, bool trigger = false,
                      SceneObject* parent = nullptr) {
        SceneObject& o = Object(name, pos, parent);
        auto& body = o.AddComponent<RigidBody2D>();
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        o.AddComponent<Recorder>(events);
        return body;
    }
    static BoxCollider& BoxOf(RigidBody2D& body) { return *body.Object().GetComponent<BoxCollider>(); }

    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Contacts the named object received, in order.
    Events ReceivedBy(const std::string& name) const {
        Events out;
        for (auto& e : events)
            if (e.rfind(name + "<", 0) == 0) out.push_back(e);
        return out;
    }

    std::unique_ptr<Engine> engine;
    Events events;
    std::vector<std::string> errors;

private:
    int sink_ = 0;
};

// ---- swept contacts ----

TEST_F(Physics2DTest, FastBodyThroughTriggerInOneStepContactsOnce) {
    Circle("Planet", {0, 0}, 1);
    RigidBody2D& rocket = Body("Rocket", {0, -10});
    // 60 units/s at the longest frame the clock allows: 20 units per step, the planet is 2 across.
    rocket.Object().AddComponent<Mover>().velocity = {0, 60};

    Frame();  // the body's first step has no path yet; then it flies to y = 10
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(rocket.Position().y, 10, kTol);

    Frame();  // sweeps y -10 .. 10, straight through the planet
    EXPECT_EQ(events, (Events{"Rocket<Planet", "Planet<Rocket"}));

    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(physics().ContactCount(), 0u);
}

// Static colliders are looked up near each sweep: short and long sweeps, across many cells or far beyond
// what the lookup narrows, meet every trigger on their path and none off it.
TEST_F(Physics2DTest, SweepsMeetEveryTriggerOnTheirPathShortOrLong) {
    for (int x = -400; x <= 400; x += 10)
        for (int y : {-10, 0, 10}) Circle("T", {float(x), float(y)}, 1);
    RigidBody2D& rocket = Body("Rocket", {-405, 0});
    Frame();
    struct Leg {
        Vec2 to;
        int contacts;
    };
    const Leg legs[] = {
        {{-395, 0}, 1},   // within a cell or two
        {{-355, 0}, 4},   // across several
        {{405, 0}, 76},   // far longer than the lookup narrows
        {{-405, 0}, 81},  // all the way back in one step
        {{-5, 0}, 40},    // then to the middle
        {{-5, 5}, 0},     // between the rows
        {{0, 5}, 0},      // along between them
        {{0, 25}, 1},     // up the middle column from there
        {{0, -25}, 3},    // and down all of it
    };
    int seen = 0;
    for (const Leg& leg : legs) {
        SCOPED_TRACE(::testing::Message() << "to " << leg.to.x << ", " << leg.to.y);
        rocket.SetPosition(leg.to);
        Frame();
        EXPECT_EQ(Count("Rocket<T") - seen, leg.contacts);
        seen = Count("Rocket<T");
    }
}

TEST_F(Physics2DTest, ContactsOfOneStepArriveInPathOrder) {
    // Created out of path order, so creation order cannot pass for path order. Y and X coincide, so they
    // tie on t and go in their creation order.
    Circle("C", {0, 15}, 1);
    Circle("Y", {0, 10}, 1);
    Circle("X", {0, 10}, 1);
    Circle("A", {0, 5}, 1);
    RigidBody2D& rocket = Body("Rocket", {0, 0});
    Frame();
    rocket.SetPosition({0, 20});
    Frame();
    EXPECT_EQ(events, (Events{"Rocket<A", "A<Rocket", "Rocket<Y", "Y<Rocket", "Rocket<X", "X<Rocket",
                              "Rocket<C", "C<Rocket"}));
}

TEST_F(Physics2DTest, ContactBeginsOnceWhileOverlappingAndAgainOnReentry) {
    Circle("Planet", {0, 0}, 1);
    RigidBody2D& rocket = Body("Rocket", {-5, 0});
    struct Move {
        float x;
        int begunSoFar;
        size_t inContact;
    };
    const Move moves[] = {
        {-5, 0, 0},                  // first step, far away
        {0, 1, 1},                   // enters and stays
        {0.2f, 1, 1}, {0.4f, 1, 1},  // overlapping over several steps
        {5, 1, 0},                   // leaves (touches at t = 0, but was already in contact)
        {0, 2, 1},                   // re-enters
        {-5, 2, 0},                  // leaves
        {5, 3, 0},                   // passes right through: begins, but is not in contact at the end
        {5, 3, 0},                   // still outside
        {-5, 4, 0},                  // and back through
    };
    for (const Move& m : moves) {
        rocket.SetPosition({m.x, 0});
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), m.begunSoFar) << "after moving to x=" << m.x;
        EXPECT_EQ(Count("Planet<Rocket"), m.begunSoFar) << "after moving to x=" << m.x;
        EXPECT_EQ(physics().ContactCount(), m.inContact) << "after moving to x=" << m.x;
    }
}

TEST_F(Physics2DTest, StaticCollidersAreNotSweptAndSolidPairsMakeNoContact) {
    Circle("Gate", {-10, 0}, 0.5f);
    Circle("Wall", {0, 5}, 1, /*trigger=*/false);
    RigidBody2D& rocket = Body("Rocket", {0, 0});
    Frame();
    // Game code teleports the gate across the resting body: a static collider has no path.
    scene().Find("Gate")->localPosition = {10, 0, 0};
    Frame();
    EXPECT_TRUE(events.empty());
    // Two static triggers on top of each other never meet either; only bodies look for contacts.
    Circle("Overlapper", {10, 0.2f}, 0.5f);
    Frame();
    EXPECT_TRUE(events.empty());
    // A solid body crossing a solid circle is no trigger contact.
    rocket.SetPosition({0, 10});
    Frame();
    EXPECT_TRUE(events.empty());
    // Put onto the resting body, the gate is found by the body's own test where it stands.
    scene().Find("Gate")->localPosition = {0, 10, 0};
    Frame();
    EXPECT_EQ(events, (Events{"Rocket<Gate", "Gate<Rocket"}));
}

TEST_F(Physics2DTest, CarryByAParentIsSweptButAReparentIsATeleport) {
    struct Case {
        const char* name;
        bool reparent;
        int want;
    };
    for (const Case& c : {Case{"carried by a moving parent", false, 1},
                          Case{"reparented without keeping its world position", true, 0}}) {
        SCOPED_TRACE(c.name);
        Restart();
        Circle("Planet", {0, 0}, 1);
        SceneObject& from = Object("From", {-10, 0});
        SceneObject& to = Object("To", {10, 0});
        RigidBody2D& rocket = Body("Rocket", {0, 0}, {0.5f, 0.5f}, false, &from);
        Frame();
        if (c.reparent)
            rocket.Object().SetParent(&to, /*keepWorld=*/false);
        else
            from.localPosition = {10, 0, 0};
        EXPECT_NEAR(rocket.Position().x, 10, kTol);
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), c.want);
        // Either way it is now clear of the planet, and moving through it is a path again.
        rocket.SetPosition({-10, 0});
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), c.want + 1);
    }
}

// A landing handler makes the next rocket; the template's spot is not a path to where game code puts it.
class PlaceOnStart : public Component {
public:
    Vec2 at;
    void OnStart() override { Object().GetComponent<RigidBody2D>()->SetPosition(at); }
};

TEST_F(Physics2DTest, BodyMadeDuringAStepHasNoPathOnItsFirstStep) {
    Circle("Planet", {0, 5}, 1);
    Circle("Pad", {0, 0}, 1);
    RigidBody2D& rocket = Body("Rocket", {-5, 0});
    RigidBody2D* made = nullptr;
    scene().Find("Pad")->AddComponent<OnContact>([&](Collider&) {
        if (made) return;
        made = &Body("Next", {-10, 5});
        made->Object().AddComponent<PlaceOnStart>().at = {10, 5};
    });
    Frame();
    rocket.SetPosition({5, 0});
    Frame();  // crosses the pad; its handler makes Next, which starts (and moves) in the next frame
    ASSERT_NE(made, nullptr);
    Frame();
    EXPECT_NEAR(made->Position().x, 10, kTol);
    EXPECT_EQ(Count("Next<Planet"), 0);
    made->SetPosition({-10, 5});
    Frame();
    EXPECT_EQ(Count("Next<Planet"), 1);
}

TEST_F(Physics2DTest, BodyAgainstBodyIsOnePair) {
    struct Case {
        bool aTrigger, bTrigger;
        int want;
    };
    for (const Case& c :
         {Case{true, true, 1}, Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.aTrigger) + "/" + std::to_string(c.bTrigger));
        Restart();
        RigidBody2D& a = Body("A", {-5, 0}, {1, 1}, c.aTrigger);
        RigidBody2D& b = Body("B", {5, 0}, {1, 1}, c.bTrigger);
        Frame();
        a.SetPosition({-0.3f, 0});
        b.SetPosition({0.3f, 0});
        Frame();
        Frame();
        EXPECT_EQ(Count("A<B"), c.want);
        EXPECT_EQ(Count("B<A"), c.want);
    }
}

// ---- shapes ----

TEST_F(Physics2DTest, BoxBodyContactsOnlyWhereItsTurnedScaledExtentReaches) {
    // The body crosses x -10 .. 10 along y = 0; the target circle's lowest point is at y = 1.7.
    struct Case {
        const char* name;
        Vec2 size;
        Vec2 offset;
        float rotation;
        Vec3 bodyScale;
        float targetScale;
        bool want;
    };
    const Case cases[] = {
        // A 0.5 x 4 box reaches y = 2 upright, 0.25 turned flat, and 0.125 + 2 cos(a) at a corner.
        {"upright long box", {0.5f, 4}, {}, 0, {1, 1, 1}, 1, true},
        {"turned flat", {0.5f, 4}, {}, 90, {1, 1, 1}, 1, false},
        {"turned 30: corner at 1.86", {0.5f, 4}, {}, 30, {1, 1, 1}, 1, true},
        {"turned 45: corner at 1.59", {0.5f, 4}, {}, 45, {1, 1, 1}, 1, false},
        {"turned -150: corner at 1.86", {0.5f, 4}, {}, -150, {1, 1, 1}, 1, true},
        // The offset turns with the object.
        {"small box offset up", {0.5f, 0.5f}, {0, 1.8f}, 0, {1, 1, 1}, 1, true},
        {"offset turned down", {0.5f, 0.5f}, {0, 1.8f}, 180, {1, 1, 1}, 1, false},
        {"offset turned sideways", {0.5f, 0.5f}, {0, 1.8f}, 90, {1, 1, 1}, 1, false},
        // Sizes follow the lossy scale, whatever its sign.
        {"short box on a tall parent", {0.5f, 1}, {}, 0, {1, 4, 1}, 1, true},
        {"short box on a mirrored parent", {0.5f, 1}, {}, 0, {1, -4, 1}, 1, true},
        {"short box unscaled", {0.5f, 1}, {}, 0, {1, 1, 1}, 1, false},
        {"flat box under a large target", {0.5f, 4}, {}, 90, {1, 1, 1}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        SceneObject& targetParent = Object("TargetParent", {0, 1.8f});
        targetParent.localScale = {c.targetScale, c.targetScale, 1};
        Circle("Planet", {0, 0}, 0.1f, true, &targetParent);
        SceneObject& holder = Object("Holder", {0, 0});
        holder.localScale = c.bodyScale;
        RigidBody2D& rocket = Body("Rocket", {-10, 0}, c.size, false, &holder);
        BoxOf(rocket).offset = c.offset;
        rocket.Object().localRotation = c.rotation;
        Frame();
        rocket.SetPosition({10, 0});
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), c.want ? 1 : 0);
    }
}

// ---- delivery ----

TEST_F(Physics2DTest, ContactReachesColliderObjectBodyObjectAndOtherSide) {
    Circle("Planet", {0, 0}, 1);
    SceneObject& rocket = Object("Rocket", {0, -5});
    auto& body = rocket.AddComponent<RigidBody2D>();
    rocket.AddComponent<Recorder>(events);
    SceneObject& shape = Object("Shape", {0, 0}, &rocket);
    shape.AddComponent<BoxCollider>();
    shape.AddComponent<Recorder>(events);
    shape.AddComponent<Recorder>(events).SetEnabled(false);  // a disabled component hears nothing
    Frame();
    body.SetPosition({0, 5});
    Frame();
    // The moving collider's object first, then the body's, then the other side with the moving collider.
    EXPECT_EQ(events, (Events{"Shape<Planet", "Rocket<Planet", "Planet<Shape"}));
}

TEST_F(Physics2DTest, DisabledColliderIsIgnoredUntilEnabled) {
    struct Case {
        const char* name;
        std::function<void(CircleCollider& planet, BoxCollider& rocket, bool on)> set;
    };
    const Case cases[] = {
        {"planet component", [](CircleCollider& p, BoxCollider&, bool on) { p.SetEnabled(on); }},
        {"planet object", [](CircleCollider& p, BoxCollider&, bool on) { p.Object().SetActive(on); }},
        {"planet's parent",
         [](CircleCollider& p, BoxCollider&, bool on) { p.Object().Parent()->SetActive(on); }},
        {"rocket component", [](CircleCollider&, BoxCollider& r, bool on) { r.SetEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CircleCollider& planet = Circle("Planet", {0, 0}, 1, true, &Object("Holder", {0, 0}));
        RigidBody2D& rocket = Body("Rocket", {-5, 0});
        c.set(planet, BoxOf(rocket), false);
        Frame();
        rocket.SetPosition({5, 0});  // straight through
        Frame();
        rocket.SetPosition({0, 0});  // and resting inside
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), 0);
        c.set(planet, BoxOf(rocket), true);
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), 1);
        Frame();
        EXPECT_EQ(Count("Rocket<Planet"), 1);
    }
}

// Steps in which nothing but the body moves reuse what the last one found; a trigger changed by game code
// between two of them is still seen as it is now.
TEST_F(Physics2DTest, TriggerChangedBetweenQuietStepsIsSeenAsItIsNow) {
    struct Case {
        const char* name;
        Vec2 at;
        std::function<void(Scene&, CircleCollider&)> change;
        int contacts;  // on the passes after the change
    };
    const Case cases[] = {
        {"moved onto the path",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().localPosition = {0, 0, 0};
         },
         1},
        {"its parent moved onto the path",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().Parent()->localPosition = {0, -10, 0};
         },
         1},
        {"its parent's parent moved it onto the path",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().Parent()->Parent()->localPosition = {0, -10, 0};
         },
         1},
        {"its parent's parent squashed it onto the path",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().Parent()->Parent()->localScale = {1, 0, 1};
         },
         1},
        {"its parent turned it onto the path",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().Parent()->localPosition = {0, -5, 0};
             p.Object().Parent()->Parent()->localRotation = 0;  // the same bits: no move
             p.Object().Parent()->Rotate(180);
         },
         0},  // (0, -5) + (0, -10) turned is (0, 5): still off the path
        {"placed on the path in world space",
         {0, 10},
         [](Scene&, CircleCollider& p) {
             p.Object().SetPosition({0, 0, 0});
         },
         1},
        {"hung under an object on the path",
         {0, 10},
         [](Scene& s, CircleCollider& p) {
             SceneObject& hook = s.CreateObject("Hook");
             hook.localPosition = {0, -10, 0};
             p.Object().SetParent(&hook, false);
         },
         1},
        {"moved off the path and back in one frame",
         {0, 0},
         [](Scene&, CircleCollider& p) {
             p.Object().localPosition = {0, 50, 0};
             p.Object().localPosition = {0, 0, 0};
         },
         1},
        {"grown to reach the path", {0, 3}, [](Scene&, CircleCollider& p) { p.radius = 4; }, 1},
        {"its offset put on the path",
         {0, 3},
         [](Scene&, CircleCollider& p) {
             p.offset = {0, -3};
         },
         1},
        {"destroyed", {0, 0}, [](Scene& s, CircleCollider& p) { s.Destroy(p); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CircleCollider& planet =
            Circle("Planet", c.at, 1, true, &Object("Holder", {0, 0}, &Object("Root", {0, 0})));
        RigidBody2D& rocket = Body("Rocket", {-5, 0});
        auto pass = [&] {  // across and back, outside the planet at both ends: a sweep each Step
            rocket.SetPosition({5, 0});
            Frame();
            rocket.SetPosition({-5, 0});
            Frame();
        };
        Frame();
        pass();
        pass();
        const int before = Count("Rocket<Planet");
        c.change(scene(), planet);
        pass();
        EXPECT_EQ(Count("Rocket<Planet") - before, 2 * c.contacts);
    }
}

TEST_F(Physics2DTest, HandlerCanStopLaterContactsOfTheSameStep) {
    struct Case {
        const char* name;
        std::function<void(Scene&, CircleCollider& b, BoxCollider& rocket)> act;
        Events want;
        size_t collidersAfter;
    };
    const Case cases[] = {
        {"disables the next collider",
         [](Scene&, CircleCollider& b, BoxCollider&) { b.SetEnabled(false); },
         {"Rocket<A", "Rocket<C"},
         4},
        {"hides the next object",
         [](Scene&, CircleCollider& b, BoxCollider&) { b.Object().SetActive(false); },
         {"Rocket<A", "Rocket<C"},
         4},
        {"destroys the next collider",
         [](Scene& s, CircleCollider& b, BoxCollider&) { s.Destroy(b); },
         {"Rocket<A", "Rocket<C"},
         3},
        {"disables the moving collider",
         [](Scene&, CircleCollider&, BoxCollider& r) { r.SetEnabled(false); },
         {"Rocket<A"},
         4},
        // An object destroyed now is only gone at the end of the frame, so this step still meets it.
        {"destroys the next object",
         [](Scene& s, CircleCollider& b, BoxCollider&) { s.Destroy(b.Object()); },
         {"Rocket<A", "Rocket<B", "Rocket<C"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CircleCollider& a = Circle("A", {0, 5}, 1);
        CircleCollider& b = Circle("B", {0, 10}, 1);
        Circle("C", {0, 15}, 1);
        RigidBody2D& rocket = Body("Rocket", {0, 0});
        BoxCollider& rocketBox = BoxOf(rocket);
        a.Object().AddComponent<OnContact>([&](Collider&) { c.act(scene(), b, rocketBox); });
        Frame();
        rocket.SetPosition({0, 20});
        Frame();
        EXPECT_EQ(ReceivedBy("Rocket"), c.want);
        EXPECT_EQ(physics().ColliderCount(), c.collidersAfter);
    }
}

TEST_F(Physics2DTest, ThrowingHandlerIsLoggedAndTheRestGoOn) {
    SceneObject& a = Object("A", {0, 5});
    a.AddComponent<CircleCollider>().isTrigger = true;
    a.AddComponent<OnContact>([](Collider&) { throw std::runtime_error("bad landing"); });
    a.AddComponent<Recorder>(events);
    Circle("B", {0, 10}, 1);
    RigidBody2D& rocket = Body("Rocket", {0, 0});
    Frame();
    rocket.SetPosition({0, 20});
    Frame();
    EXPECT_EQ(events, (Events{"Rocket<A", "A<Rocket", "Rocket<B", "B<Rocket"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("trigger"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"A\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("bad landing"), std::string::npos) << errors[0];
    errors.clear();
}

// ---- casts ----

TEST_F(Physics2DTest, CircleCastFindsNearestSolidSkippingTriggersAndWhatItStartsIn) {
    Circle("Start", {0, 0}, 0.5f, /*trigger=*/false);
    SceneObject& boxObject = Object("Box", {0, 10});  // made before Near: nearest wins, not first made
    boxObject.AddComponent<BoxCollider>().size = {2, 2};
    CircleCollider& near = Circle("Near", {0, 5}, 1, /*trigger=*/false);
    CircleCollider& trigger = Circle("Trigger", {0, 2}, 0.5f, /*trigger=*/true);

    struct Case {
        const char* name;
        Vec2 origin;
        float radius;
        Vec2 direction;
        float distance;
        const char* want;  // null: no hit
        float wantDistance;
        Vec2 wantPoint;
    };
    const Case cases[] = {
        {"past the start circle and the trigger", {0, 0}, 0.2f, {0, 1}, 25, "Near", 3.8f, {0, 4}},
        {"too short", {0, 0}, 0.2f, {0, 1}, 3.5f, nullptr, 0, {}},
        {"just long enough", {0, 0}, 0.2f, {0, 1}, 3.85f, "Near", 3.8f, {0, 4}},
        {"from inside Near", {0, 5}, 0.2f, {0, 1}, 25, "Box", 3.8f, {0, 9}},
        {"beyond Near", {0, 7}, 0.2f, {0, 1}, 25, "Box", 1.8f, {0, 9}},
        {"unnormalised direction", {0, 7}, 0.2f, {0, 3}, 25, "Box", 1.8f, {0, 9}},
        {"from the side", {-5, 5}, 0.5f, {1, 0}, 25, "Near", 3.5f, {-1, 5}},
        {"away from everything", {0, 0}, 0.2f, {0, -1}, 25, nullptr, 0, {}},
        {"zero direction", {0, 7}, 0.2f, {0, 0}, 25, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit = physics().CircleCast(c.origin, c.radius, c.direction, c.distance);
        if (!c.want) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->Object().Name(), c.want);
        EXPECT_NEAR(hit.distance, c.wantDistance, kTol);
        EXPECT_NEAR(hit.point.x, c.wantPoint.x, kTol);
        EXPECT_NEAR(hit.point.y, c.wantPoint.y, kTol);
    }

    // What a cast sees follows the colliders' flags at the time of the cast.
    near.SetEnabled(false);
    RaycastHit hit = physics().CircleCast({0, 0}, 0.2f, {0, 1}, 25);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, boxObject.GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 8.8f, kTol);
    trigger.isTrigger = false;
    hit = physics().CircleCast({0, 0}, 0.2f, {0, 1}, 25);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, &trigger);
    EXPECT_NEAR(hit.distance, 1.3f, kTol);
}

}  // namespace
}  // namespace qvr
