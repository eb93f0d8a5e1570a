/*
 * Checks the 2D collision geometry for circles and rotated boxes: overlap, sweeps that give the
 * fraction of a move at first contact, and circle casts that give a distance, a point and a
 * normal. Tables of worked answers come first, often run a second time with the two shapes swapped
 * and the move reversed. Invalid and extreme values follow. Last, random sweeps are compared with
 * overlaps sampled along the same move, so that check leans on the overlap tests being right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/detail/Geometry2D.hpp"

namespace qvr::geom {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// For a sweep this is a fraction of the move, so over a 20-unit step it allows 0.002 units; for
// casts and points it is in units directly.
constexpr float kTol = 1e-4f;
constexpr float kRocketSpeed = 60.0f;
constexpr float kLongestFrame = 1.0f / 3.0f;
const float kSqrt2 = std::sqrt(2.0f);

// The rocket's collider; it flies along +y when unrotated.
Box Rocket(Vec2 center, float rotationDeg = 0) { return {center, {0.25f, 0.6f}, rotationDeg}; }

// One step of the rocket at full speed and the longest frame the clock allows: 20 units.
const Vec2 kLongStep{0, kRocketSpeed* kLongestFrame};

// A failed assertion here leaves only this helper, so the caller's loop goes on to its next case.
// Once both sides are known to agree on having a value, checking the wanted one is enough to read
// both.
void ExpectFraction(const std::optional<float>& got, const std::optional<float>& want,
                    const std::string& name) {
    ASSERT_EQ(got.has_value(), want.has_value())
        << name << (got ? " got t=" + std::to_string(*got) : " got none");
    if (want) {
        EXPECT_NEAR(*got, *want, kTol) << name;
    }
}

// Compares each component by itself, so the allowed error is a small square around the wanted
// point, not a disc.
void ExpectVec(Vec2 got, Vec2 want, const std::string& name) {
    EXPECT_NEAR(got.x, want.x, kTol) << name;
    EXPECT_NEAR(got.y, want.y, kTol) << name;
}

// Expected fractions below were worked out by hand or with an independent polygon bisection.

TEST(Geometry2D, OverlapsUseTrueCornersAndRotation) {
    struct CircleCase {
        const char* name;
        Circle a, b;
        bool want;
    };
    // Touching counts as overlap: with radii 1 and 1 a centre distance of 2 is a yes and 2.01 is a
    // no. A radius of 0 is a valid point.
    for (const auto& c : std::vector<CircleCase>{
             {"apart by 0.01", {{0, 0}, 1}, {{2.01f, 0}, 1}, false},
             {"touching", {{0, 0}, 1}, {{0, 2}, 1}, true},
             {"one inside the other", {{0, 0}, 3}, {{0.5f, 0}, 0.5f}, true},
             {"point on a rim", {{0, 0}, 0}, {{0, 1}, 1}, true},
         }) {
        EXPECT_EQ(Overlaps(c.a, c.b), c.want) << c.name;
    }

    struct BoxCircleCase {
        const char* name;
        Box box;
        Circle circle;
        bool want;
    };
    // The corner cases measure from (1, 1): a centre at 1.7 is 0.7 * sqrt(2) = 0.99 away, inside
    // the radius of 1, while 1.72 gives 1.018. The 45 degree tip lies at x = 1.414, so a centre at
    // 2.4 is 0.986 away and one at 2.43 is 1.016 away.
    for (const auto& c : std::vector<BoxCircleCase>{
             // Square grown by the radius would say yes to both; only the rounded corner separates them.
             {"inside the rounded corner", {{0, 0}, {1, 1}, 0}, {{1.7f, 1.7f}, 1}, true},
             {"in the corner gap", {{0, 0}, {1, 1}, 0}, {{1.72f, 1.72f}, 1}, false},
             {"past a face", {{0, 0}, {1, 1}, 0}, {{2.01f, 0}, 1}, false},
             {"centre inside", {{0, 0}, {1, 1}, 0}, {{0.2f, 0.3f}, 0.1f}, true},
             {"45 deg tip reaches", {{0, 0}, {1, 1}, 45}, {{2.4f, 0}, 1}, true},
             {"45 deg tip short", {{0, 0}, {1, 1}, 45}, {{2.43f, 0}, 1}, false},
             {"90 deg rocket is wide", Rocket({0, 0}, 90), {{1.55f, 0}, 1}, true},
             {"unrotated rocket is narrow", Rocket({0, 0}, 0), {{1.55f, 0}, 1}, false},
         }) {
        // The answer must not depend on which shape comes first, so both argument orders are
        // asked.
        EXPECT_EQ(Overlaps(c.box, c.circle), c.want) << c.name;
        EXPECT_EQ(Overlaps(c.circle, c.box), c.want) << c.name;
    }

    struct BoxBoxCase {
        const char* name;
        Box a, b;
        bool want;
    };
    const Box square{{0, 0}, {1, 1}, 0};
    // For the two diamonds, measure along the diagonal: the square's corner reaches 1.414. A
    // diamond centred at 1.5 starts at 2.121 - 0.5 = 1.621, which leaves a gap; one at 1.3 starts
    // at 1.338, which overlaps.
    for (const auto& c : std::vector<BoxBoxCase>{
             {"faces touching", square, {{2, 0}, {1, 1}, 0}, true},
             {"faces apart", square, {{2.01f, 0}, {1, 1}, 0}, false},
             // The square's own axes see these two overlap; only the diamond's axes separate them.
             {"diamond off the corner", square, {{1.5f, 1.5f}, {0.5f, 0.5f}, 45}, false},
             {"diamond on the corner", square, {{1.3f, 1.3f}, {0.5f, 0.5f}, 45}, true},
             {"crossed rocket", Rocket({0, 0}, 90), {{0, 0}, {0.1f, 3}, 0}, true},
         }) {
        // Swapping the boxes also swaps whose axes are tried first, so a separating axis has to be
        // found from either side.
        EXPECT_EQ(Overlaps(c.a, c.b), c.want) << c.name;
        EXPECT_EQ(Overlaps(c.b, c.a), c.want) << c.name;
    }
}

// The wanted value is the fraction of the move at first contact: 0 when the shapes touch already,
// none when the move ends or passes without contact.
TEST(Geometry2D, SweptBoxFindsFirstContactWithCircle) {
    struct Case {
        const char* name;
        Box moving;
        Vec2 delta;
        Circle target;
        std::optional<float> want;
    };
    const Circle planet{{0, 0}, 1};
    // Fractions come from the distance travelled over the step length. For the sideways rocket at
    // x = 1.55, the near corner is at x = 0.95, where the rim is at y = -0.312; its leading edge
    // starts at y = -9.75, so it travels 9.438 of 20 units, which is 0.47189.
    const std::vector<Case> cases{
        // Head-on: the nose (y + 0.6) meets the circle's bottom (y = -1) after 8.4 of the 20 units.
        {"20 units through in one step", Rocket({0, -10}), kLongStep, planet, 0.42f},
        {"glancing pass misses by 0.01", Rocket({1.26f, -10}), kLongStep, planet, std::nullopt},
        // The nose corner grazes the rim where the circle is 0.99 wide.
        {"grazes by 0.01 on the corner", Rocket({1.24f, -10}), kLongStep, planet, 0.4629466f},
        // Corner (0.75, y + 0.6) meets the rim at y = -sqrt(1 - 0.75^2); a grown square would say 0.42.
        {"nose corner on the rounded part", Rocket({1.0f, -10}), kLongStep, planet, 0.4369281f},
        // Path x + y = 2.7 crosses the grown square (x + y < 3) but clears the rounded corner (2.414).
        {"diagonal through the corner gap",
         {{-3.65f, 6.35f}, {0.5f, 0.5f}, 0},
         {10, -10},
         planet,
         std::nullopt},
        // Path x + y = 2.4: corner (0.6, 0.8) of the crate reaches the rim at t = 0.49.
        {"diagonal onto the rounded corner", {{-3.8f, 6.2f}, {0.5f, 0.5f}, 0}, {10, -10}, planet, 0.49f},
        {"already overlapping", Rocket({0, 0.5f}), kLongStep, planet, 0.0f},
        {"touching at the start", Rocket({0, -1.6f}), kLongStep, planet, 0.0f},
        {"moving away", Rocket({0, -3}), {0, -20}, planet, std::nullopt},
        {"stops short", Rocket({0, -10}), {0, 8}, planet, std::nullopt},
        {"arrives late in the step", Rocket({0, -10}), {0, 8.5f}, planet, 8.4f / 8.5f},
        {"crate flies sideways", {{-10, 0.2f}, {0.5f, 0.5f}, 0}, {20, 0}, planet, 8.5f / 20},
        {"standing still apart", Rocket({0, -10}), {0, 0}, planet, std::nullopt},
        // Turned counter-clockwise the rocket leans its nose left, towards the circle; clockwise, away.
        {"offset rocket, unrotated", Rocket({1.2f, -10}), kLongStep, planet, 0.4543875f},
        {"offset rocket, 45 ccw", Rocket({1.2f, -10}, 45), kLongStep, planet, 0.4468629f},
        {"offset rocket, 45 cw", Rocket({1.2f, -10}, -45), kLongStep, planet, 0.4716117f},
        {"sideways rocket is wide", Rocket({1.55f, -10}, 90), kLongStep, planet, 0.4718875f},
        {"sideways rocket clears", Rocket({1.61f, -10}, 90), kLongStep, planet, std::nullopt},
        {"point box", {{0, -10}, {0, 0}, 30}, kLongStep, planet, 0.45f},
        {"dot circle", Rocket({0, -10}), kLongStep, {{0, 0}, 0}, 9.4f / 20},
    };
    for (const auto& c : cases) {
        // Checked first as written, with the box as the moving shape.
        ExpectFraction(SweepBox(c.moving, c.delta, c.target), c.want, c.name);
        // Seen from the circle, the box stands still and the circle moves the other way.
        ExpectFraction(SweepCircle(c.target, -c.delta, c.moving), c.want,
                       std::string(c.name) + " (reversed)");
    }
}

// Covers a moving circle against a circle and against a box; a box target has flat faces and
// rounded contact at its corners.
TEST(Geometry2D, SweptCircleFindsFirstContact) {
    struct CircleCase {
        const char* name;
        Circle moving;
        Vec2 delta;
        Circle target;
        std::optional<float> want;
    };
    // Head-on, the gap is 10 - 0.5 - 1 = 8.5 of 20 units. A move of zero length still gets an
    // answer: 0 when the circles overlap at the start, none when they are apart. Two points can
    // meet too, at half of a 2-unit move.
    for (const auto& c : std::vector<CircleCase>{
             {"head-on", {{-10, 0}, 0.5f}, {20, 0}, {{0, 0}, 1}, 8.5f / 20},
             {"glancing pass misses by 0.01", {{-10, 1.51f}, 0.5f}, {20, 0}, {{0, 0}, 1}, std::nullopt},
             // Centre line 1.49 off: contact at x = -sqrt(1.5^2 - 1.49^2).
             {"grazing pass hits", {{-10, 1.49f}, 0.5f}, {20, 0}, {{0, 0}, 1}, (10 - 0.1729162f) / 20},
             {"overlapping", {{0.5f, 0}, 0.5f}, {20, 0}, {{0, 0}, 1}, 0.0f},
             {"two points meet", {{-1, 0}, 0}, {2, 0}, {{0, 0}, 0}, 0.5f},
             {"standing still apart", {{-10, 0}, 0.5f}, {0, 0}, {{0, 0}, 1}, std::nullopt},
             {"standing still inside", {{0, 0}, 0.5f}, {0, 0}, {{0, 0}, 1}, 0.0f},
         }) {
        ExpectFraction(SweepCircle(c.moving, c.delta, c.target), c.want, c.name);
    }

    struct BoxCase {
        const char* name;
        Circle moving;
        Vec2 delta;
        Box target;
        std::optional<float> want;
    };
    // A square turned by 45 degrees has its tips on the axes at a distance of sqrt(2) from the
    // centre, not 1.
    const Box diamond{{0, 0}, {1, 1}, 45};
    // In the second case the centre passes 1.9 - 1.414 = 0.486 above the top tip. With a radius of
    // 0.5 it makes contact 0.118 before x = 0, so t = (10 - 0.118) / 20 = 0.494. At a height of
    // 2.1 the pass is 0.686 above the tip and clears it.
    for (const auto& c : std::vector<BoxCase>{
             {"onto the diamond's tip", {{-10, 0}, 0.5f}, {20, 0}, diamond, (10 - kSqrt2 - 0.5f) / 20},
             {"over the tip, rounded contact", {{-10, 1.9f}, 0.5f}, {20, 0}, diamond, 0.4940815f},
             {"clears the tip", {{-10, 2.1f}, 0.5f}, {20, 0}, diamond, std::nullopt},
             {"point onto a face", {{-10, 0}, 0}, {20, 0}, {{0, 0}, {1, 1}, 0}, 0.45f},
         }) {
        ExpectFraction(SweepCircle(c.moving, c.delta, c.target), c.want, c.name);
    }
}

// Box against box, where either box may be the tilted one, so contact can be a corner on a face of
// the moving or of the standing shape.
TEST(Geometry2D, SweptBoxFindsFirstContactWithBox) {
    struct Case {
        const char* name;
        Box moving;
        Vec2 delta;
        Box target;
        std::optional<float> want;
    };
    const Box square{{0, 0}, {1, 1}, 0};
    const Box plank{{0.5f, 0}, {2, 0.5f}, 30};
    // The first case travels from -10 to the face at -1, less the diamond's reach of 0.707, which
    // gives 8.293 of 20 units. The sliding box passes with a gap of 0.01 between faces for the
    // whole move.
    for (const auto& c : std::vector<Case>{
             {"diamond tip onto a face",
              {{-10, 0}, {0.5f, 0.5f}, 45},
              {20, 0},
              square,
              (10 - 1 - 0.5f * kSqrt2) / 20},
             // Along x + y = 3 the square's axes always see overlap; the diamond's own axis never does.
             {"diamond past the corner", {{-3.5f, 6.5f}, {0.5f, 0.5f}, 45}, {10, -10}, square, std::nullopt},
             {"rocket into a tilted plank", Rocket({0, -10}), kLongStep, plank, 0.4194819f},
             {"tilted rocket slanting in", Rocket({3, -10}, 20), {-4, 20}, plank, 0.4542302f},
             {"rocket beside the plank", Rocket({2.9f, -10}), kLongStep, plank, std::nullopt},
             {"already overlapping", Rocket({0.5f, 0}), kLongStep, plank, 0.0f},
             {"moving away", Rocket({0, -3}), {0, -20}, square, std::nullopt},
             {"sliding alongside", {{-10, 2.01f}, {1, 1}, 0}, {20, 0}, square, std::nullopt},
             {"standing still apart", Rocket({0, -10}), {0, 0}, square, std::nullopt},
         }) {
        ExpectFraction(SweepBox(c.moving, c.delta, c.target), c.want, c.name);
        // Only the relative movement matters, so swapping the shapes and negating the move must
        // give the same fraction.
        ExpectFraction(SweepBox(c.target, -c.delta, c.moving), c.want, std::string(c.name) + " (reversed)");
    }
}

// A single sweep tests one target and knows nothing of the others; putting several contacts in
// order is left to the caller, as done here.
TEST(Geometry2D, SweepReportsContactsInPathOrder) {
    // Listed far-first so that a caller sorting by t is what puts them in path order.
    const std::vector<Circle> planets{{{0, 5}, 1}, {{3, 0}, 1}, {{0, 0}, 1}};
    struct Contact {
        size_t planet;
        float t;
    };
    std::vector<Contact> contacts;
    for (size_t i = 0; i < planets.size(); ++i) {
        // A contact at t = 0 is kept as well, because the test is on the optional having a value
        // and not on the number.
        if (auto t = SweepBox(Rocket({0, -10}), kLongStep, planets[i])) contacts.push_back({i, *t});
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) { return a.t < b.t; });
    // Must stop the test on a wrong count, as the lines below index both entries.
    ASSERT_EQ(contacts.size(), 2u);  // the planet at x = 3 is off the path
    EXPECT_EQ(contacts[0].planet, 2u);
    EXPECT_NEAR(contacts[0].t, 0.42f, kTol);
    EXPECT_EQ(contacts[1].planet, 0u);
    EXPECT_NEAR(contacts[1].t, 13.4f / 20, kTol);  // nose at y = 4
}

// The closest solid collider along the cast, skipping the ones it starts in, as the physics will use it.
struct Solid {
    // One of the two must be set: the cast below uses the circle if there is one and otherwise
    // reads the box without checking it.
    std::optional<Circle> circle;
    std::optional<Box> box;
};

struct Nearest {
    // Position in the list that was passed in, so it stays meaningful only while that list keeps
    // its order.
    size_t index;
    CastHit hit;
};

// Casts against each solid in turn and keeps the smallest distance. Solids around the start drop
// out by themselves, because their cast gives no hit. On equal distances the earlier solid stays,
// and with no hit at all the result is empty.
std::optional<Nearest> CastNearest(Vec2 origin, float radius, Vec2 dir, float maxDistance,
                                   const std::vector<Solid>& solids) {
    std::optional<Nearest> best;
    for (size_t i = 0; i < solids.size(); ++i) {
        auto hit = solids[i].circle ? CircleCast(origin, radius, dir, maxDistance, *solids[i].circle)
                                    : CircleCast(origin, radius, dir, maxDistance, *solids[i].box);
        if (hit && (!best || hit->distance < best->hit.distance)) best = Nearest{i, *hit};
    }
    return best;
}

TEST(Geometry2D, CircleCastHitsNearestAndSkipsWhatItStartsIn) {
    // The checks below refer to these by index, so adding or moving an entry means changing them
    // too. The nearest valid target, index 4, stands late in the list, so taking the first hit
    // would be wrong.
    const std::vector<Solid> solids{
        {Circle{{0, 5}, 1}, {}},
        {{}, Box{{0, 3}, {3, 0.5f}, 0}},
        {Circle{{0, -10}, 2}, {}},            // around the start
        {{}, Box{{0, -9.3f}, {1, 0.5f}, 0}},  // overlapping the start circle
        {Circle{{0, 0}, 1}, {}},
        {Circle{{4, -5}, 1}, {}},  // beside the path
    };
    const Vec2 origin{0, -10}, up{0, 1};
    EXPECT_TRUE(CastStartsInside(origin, 0.5f, *solids[2].circle));
    // The origin itself is outside this box, whose lower face is at y = -9.8, but the cast circle
    // reaches up to -9.5. Starting inside is therefore judged with the radius included.
    EXPECT_TRUE(CastStartsInside(origin, 0.5f, *solids[3].box));
    EXPECT_FALSE(CastStartsInside(origin, 0.5f, *solids[4].circle));
    // A shape the cast starts in gives no hit at all, rather than a hit at distance 0 as a sweep
    // would report.
    EXPECT_FALSE(CircleCast(origin, 0.5f, up, 50, *solids[2].circle));
    EXPECT_FALSE(CircleCast(origin, 0.5f, up, 50, *solids[3].box));
    EXPECT_FALSE(CircleCast(origin, 0.5f, up, 50, *solids[5].circle));

    auto nearest = CastNearest(origin, 0.5f, up, 50, solids);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->index, 4u);
    // From y = -10 to the circle's underside at -1 is 9, less the cast radius of 0.5. The distance
    // is how far the centre travels.
    EXPECT_NEAR(nearest->hit.distance, 8.5f, kTol);
    // The point lies on the surface that was hit, not at the cast circle's centre, and the normal
    // points from that surface back towards the cast circle.
    ExpectVec(nearest->hit.point, {0, -1}, "point");
    ExpectVec(nearest->hit.normal, {0, -1}, "normal");

    // Too short to reach anything; unbounded reaches the same nearest one.
    EXPECT_FALSE(CastNearest(origin, 0.5f, up, 8.4f, solids));
    auto unbounded = CastNearest(origin, 0.5f, up, kInf, solids);
    // An infinite limit is a valid way to ask for no limit, unlike a NaN or a negative one.
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(unbounded->index, 4u);

    // From just past the first circle the plank is next: its underside at y = 2.5.
    auto next = CastNearest({0, 1.6f}, 0.5f, up, 50, solids);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->index, 1u);
    // The cast circle's top starts at 1.6 + 0.5 = 2.1, leaving 0.4 up to the plank. The circle at
    // y = 5 lies behind the plank and must lose to it.
    EXPECT_NEAR(next->hit.distance, 0.4f, kTol);
    ExpectVec(next->hit.point, {0, 2.5f}, "plank point");
    ExpectVec(next->hit.normal, {0, -1}, "plank normal");
}

// Checks distance, point and normal against a tilted box, then turns one corner hit through
// several angles.
TEST(Geometry2D, CircleCastAgainstRotatedBoxes) {
    struct Case {
        const char* name;
        Vec2 origin;
        float radius;
        Vec2 dir;
        float maxDistance;
        std::optional<CastHit> want;
    };
    const Box diamond{{0, 0}, {1, 1}, 45};
    // Serves both as a component of the unit diagonal and as a coordinate of the face's middle,
    // which lies 1 unit from the centre along that diagonal.
    const float h = 0.5f * kSqrt2;
    // Onto the face, the centre travels 10 * sqrt(2), less 1 for the box and 0.5 for the radius:
    // 12.64. The direction (3, 3) must give the same, since distances are in units and not
    // multiples of the direction's length. The short cast needs 8.086 units to reach the tip but
    // has 8.
    for (const auto& c : std::vector<Case>{
             {"onto the tip", {-10, 0}, 0.5f, {1, 0}, 50, CastHit{10 - kSqrt2 - 0.5f, {-kSqrt2, 0}, {-1, 0}}},
             {"onto a face", {-10, -10}, 0.5f, {h, h}, 50, CastHit{10 * kSqrt2 - 1.5f, {-h, -h}, {-h, -h}}},
             {"direction not unit",
              {-10, -10},
              0.5f,
              {3, 3},
              50,
              CastHit{10 * kSqrt2 - 1.5f, {-h, -h}, {-h, -h}}},
             {"ray of zero radius", {-10, -10}, 0, {h, h}, 50, CastHit{10 * kSqrt2 - 1, {-h, -h}, {-h, -h}}},
             {"stops short of the tip", {-10, 0}, 0.5f, {1, 0}, 8, std::nullopt},
             {"passes over the tip", {-10, 2}, 0.5f, {1, 0}, 50, std::nullopt},
             {"pointing away", {-10, 0}, 0.5f, {-1, 0}, 50, std::nullopt},
             {"starts inside", {-1.5f, 0}, 0.5f, {1, 0}, 50, std::nullopt},
         }) {
        auto got = CircleCast(c.origin, c.radius, c.dir, c.maxDistance, diamond);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        // Both are empty at this point, so there is nothing further to compare.
        if (!got) continue;
        EXPECT_NEAR(got->distance, c.want->distance, kTol) << c.name;
        ExpectVec(got->point, c.want->point, c.name);
        ExpectVec(got->normal, c.want->normal, c.name);
    }

    // Grazing a box's corner, then the whole scene turned about the origin: the hit turns with it.
    // Unturned: centre line 0.3 below the corner (-1, 1), contact 0.4 before it (a 3-4-5 triangle).
    for (float deg : {0.0f, 45.0f, 90.0f, -30.0f, 200.0f}) {
        const std::string name = "turned " + std::to_string(deg);
        // The box is centred on the origin, so turning the scene changes only its angle.
        const Box box{{0, 0}, {1, 1}, deg};
        // With no turn, the centre runs along y = 1.3 and stops at x = -1.4, after 8.6 units. From
        // the corner (-1, 1) to that centre is (-0.4, 0.3), of length 0.5, which divided by the
        // radius gives the normal (-0.8, 0.6).
        auto got = CircleCast(Rotate({-10, 1.3f}, deg), 0.5f, Rotate({1, 0}, deg), 50, box);
        ASSERT_TRUE(got) << name;
        EXPECT_NEAR(got->distance, 8.6f, kTol) << name;
        ExpectVec(got->point, Rotate({-1, 1}, deg), name);
        ExpectVec(got->normal, Rotate({-0.8f, 0.6f}, deg), name);
    }
}

// Non-finite or negative sizes, positions, moves and directions must lead to "no" or to an empty
// result, whichever query reads them.
TEST(Geometry2D, InvalidInputGivesNoResult) {
    // A setup in which every query hits; each case spoils one value.
    struct Setup {
        // The circle sits at x = -10 and the move of 20 carries it through the box, so spoiling a
        // single value is what turns a hit into nothing.
        Circle circle{{-10, 0}, 0.5f};
        Box box{{0, 0}, {1, 1}, 30};
        Vec2 delta{20, 0};
        Vec2 dir{1, 0};
        float maxDistance = 50;
    };
    // Every query that reads the circle, then every one that reads the box; all of them hit in the setup.
    auto circleQueries = [](const Setup& s) {
        // The circle takes each role in turn: overlap partner, moving shape, target of the box
        // moving the other way, and source of a cast.
        const Circle c = s.circle;
        return std::vector<bool>{
            Overlaps(c, Circle{{-10, 0.5f}, 1}),
            SweepCircle(c, s.delta, Circle{{0, 0}, 1}).has_value(),
            SweepCircle(c, s.delta, s.box).has_value(),
            SweepBox(s.box, -s.delta, c).has_value(),
            CircleCast(c.center, c.radius, s.dir, s.maxDistance, s.box).has_value(),
            CircleCast(c.center, c.radius, s.dir, s.maxDistance, Circle{{0, 0}, 1}).has_value(),
        };
    };
    auto boxQueries = [](const Setup& s) {
        // The crate takes the circle's place at x = -10 so that box against box can be asked with
        // the spoiled box both as target and as mover.
        const Box b = s.box, crate{{-10, 0}, {0.5f, 0.5f}, 0};
        return std::vector<bool>{
            Overlaps(b, Box{{0.5f, 0}, {1, 1}, 0}),
            Overlaps(b, Circle{{1, 0}, 1}),
            SweepCircle(s.circle, s.delta, b).has_value(),
            SweepBox(b, -s.delta, s.circle).has_value(),
            SweepBox(crate, s.delta, b).has_value(),
            SweepBox(b, -s.delta, crate).has_value(),
            CircleCast(s.circle.center, s.circle.radius, s.dir, s.maxDistance, b).has_value(),
        };
    };
    // Requiring that none hit is stricter than requiring that not all hit, which a single
    // rejecting query would satisfy.
    auto none = [](const std::vector<bool>& v) {
        return std::none_of(v.begin(), v.end(), [](bool b) { return b; });
    };
    auto all = [](const std::vector<bool>& v) {
        return std::all_of(v.begin(), v.end(), [](bool b) { return b; });
    };
    // Without this baseline the empty results below would prove little, as they could come from
    // shapes that simply miss.
    ASSERT_TRUE(all(circleQueries(Setup{})));
    ASSERT_TRUE(all(boxQueries(Setup{})));

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the tables capture nothing.
        void (*spoil)(Setup&);
    };
    for (const auto& c : std::vector<Case>{
             {"NaN centre", [](Setup& s) { s.circle.center.x = kNaN; }},
             {"infinite centre", [](Setup& s) { s.circle.center.y = -kInf; }},
             {"NaN radius", [](Setup& s) { s.circle.radius = kNaN; }},
             {"negative radius", [](Setup& s) { s.circle.radius = -0.5f; }},
             {"infinite radius", [](Setup& s) { s.circle.radius = kInf; }},
         }) {
        // A fresh setup for each case, so that one spoiled value does not carry over into the
        // next.
        Setup s;
        c.spoil(s);
        EXPECT_TRUE(none(circleQueries(s))) << c.name;
    }
    // Both half sizes and the rotation are covered; an infinite angle has no sine or cosine, so it
    // cannot be treated as some large turn.
    for (const auto& c : std::vector<Case>{
             {"NaN box centre", [](Setup& s) { s.box.center.y = kNaN; }},
             {"NaN half size", [](Setup& s) { s.box.halfSize.x = kNaN; }},
             {"infinite half size", [](Setup& s) { s.box.halfSize.x = kInf; }},
             {"negative half size", [](Setup& s) { s.box.halfSize.y = -1; }},
             {"NaN rotation", [](Setup& s) { s.box.rotationDeg = kNaN; }},
             {"infinite rotation", [](Setup& s) { s.box.rotationDeg = kInf; }},
         }) {
        Setup s;
        c.spoil(s);
        EXPECT_TRUE(none(boxQueries(s))) << c.name;
    }

    // Values only the moving queries and casts read.
    for (const auto& c : std::vector<Case>{
             {"NaN delta", [](Setup& s) { s.delta.y = kNaN; }},
             {"infinite delta", [](Setup& s) { s.delta.x = kInf; }},
         }) {
        Setup s;
        c.spoil(s);
        EXPECT_FALSE(SweepCircle(s.circle, s.delta, Circle{{0, 0}, 1})) << c.name;
        EXPECT_FALSE(SweepCircle(s.circle, s.delta, s.box)) << c.name;
        EXPECT_FALSE(SweepBox(s.box, s.delta, s.circle)) << c.name;
        // Uses a box in the circle's place, so that the box-against-box sweep is given the bad
        // move as well.
        EXPECT_FALSE(SweepBox(Box{s.circle.center, {0.5f, 0.5f}, 0}, s.delta, s.box)) << c.name;
    }
    // A zero direction says nothing about where to go, so the cast gives no hit instead of
    // dividing by a length of 0.
    for (const auto& c : std::vector<Case>{
             {"zero direction",
              [](Setup& s) {
                  s.dir = {0, 0};
              }},
             {"NaN direction", [](Setup& s) { s.dir.x = kNaN; }},
             {"NaN max distance", [](Setup& s) { s.maxDistance = kNaN; }},
             {"negative max distance", [](Setup& s) { s.maxDistance = -1; }},
         }) {
        Setup s;
        c.spoil(s);
        EXPECT_FALSE(CircleCast(s.circle.center, s.circle.radius, s.dir, s.maxDistance, s.box)) << c.name;
        EXPECT_FALSE(CircleCast(s.circle.center, s.circle.radius, s.dir, s.maxDistance, Circle{{0, 0}, 1}))
            << c.name;
    }

    // Tiny and huge but finite values still give either nothing or a finite answer.
    const float big = 1e30f;
    // Squared in float, 1e-30 becomes 0 and 1e30 becomes infinity, so a length taken directly from
    // the squares would fail for both. Either direction runs practically along x, hence the usual
    // 10 - 1 - 0.5 = 8.5.
    for (const Vec2 dir : {Vec2{1e-30f, 0}, Vec2{big, 1}}) {
        auto hit = CircleCast({-10, 0}, 0.5f, dir, 50, Box{{0, 0}, {1, 1}, 0});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 8.5f, kTol);
    }
    // Which answer comes out is left open at this scale; a NaN, an infinity or a fraction outside
    // the step is not accepted.
    auto finiteOrNone = [](const std::optional<float>& t) {
        return !t || (std::isfinite(*t) && *t >= 0 && *t <= 1);
    };
    EXPECT_TRUE(finiteOrNone(SweepCircle({{-big, 0}, big}, {big, big}, Circle{{big, -big}, big})));
    EXPECT_TRUE(finiteOrNone(SweepBox(Box{{-big, 0}, {big, big}, 10}, {big, 0}, Circle{{big, big}, big})));
    EXPECT_TRUE(
        finiteOrNone(SweepBox(Box{{-big, 0}, {big, big}, 10}, {big, 0}, Box{{big, big}, {big, 1}, 80})));
    // Combines huge shapes with an unlimited distance, where overflow could otherwise leak into
    // the hit's values.
    auto cast = CircleCast({-big, -big}, big, {1, 1}, kInf, Box{{big, big}, {big, big}, 10});
    EXPECT_TRUE(!cast || (std::isfinite(cast->distance) && std::isfinite(cast->point.x) &&
                          std::isfinite(cast->normal.y)));
}

// Shrinks or grows a shape, to check a swept answer from both sides without asking for exact float contact.
Circle Grown(Circle c, float by) { return {c.center, std::max(0.0f, c.radius + by)}; }
// The clamp at 0 matters when shrinking: a negative half size counts as invalid input and would
// make the overlap test say no for the wrong reason. Growing moves each face out by the amount, so
// the corners move out by a little more.
Box Grown(Box b, float by) {
    return {b.center, {std::max(0.0f, b.halfSize.x + by), std::max(0.0f, b.halfSize.y + by)}, b.rotationDeg};
}
Circle Moved(Circle c, Vec2 by) { return {c.center + by, c.radius}; }
// Shifts the centre only; a sweep does not turn the box, so its rotation stays the same along the
// whole move.
Box Moved(Box b, Vec2 by) { return {b.center + by, b.halfSize, b.rotationDeg}; }

// For random moves: no overlap anywhere before t (with the target shrunk a little), touching at t (with it
// grown a little), and no overlap anywhere in the step when the answer is "none".
template <typename Moving, typename Target, typename Sweep>
void CheckAgainstSampledOverlaps(const char* name, Sweep sweep, Moving (*makeMoving)(std::mt19937&),
                                 Target (*makeTarget)(std::mt19937&)) {
    // A fixed seed repeats the same cases on each run, so a case number in a failure message can
    // be found again with the same standard library.
    std::mt19937 rng(1234);
    // The first factor scales the way from centre to centre: at 0.3 the move stops well short, at
    // 1.6 it goes past. The second shifts the end point sideways by up to 4 units on each axis.
    std::uniform_real_distribution<float> reach(0.3f, 1.6f), jitter(-4, 4);
    constexpr int kSamples = 400;
    // Used in two measures: as a fraction of the move when stopping before t, and as units when
    // growing or shrinking the target.
    constexpr float kSlack = 1e-3f;
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const Moving moving = makeMoving(rng);
        const Target target = makeTarget(rng);
        // Mostly aimed at the target, so that hits, near misses and grazes all turn up.
        const Vec2 delta = (target.center - moving.center) * reach(rng) + Vec2{jitter(rng), jitter(rng)};
        const auto t = sweep(moving, delta, target);
        // With no contact the whole move must be clear, so sampling runs up to and including 1.
        // With t = 0 the limit is negative, and the loop stops before its first sample.
        const float clearUntil = t ? *t - kSlack : 1.0f;
        for (int k = 0; k <= kSamples; ++k) {
            // Samples are 1/400 of the move apart, so an overlap shorter than that can slip
            // between two of them.
            const float s = static_cast<float>(k) / kSamples;
            if (s > clearUntil) break;
            // Shrinking the target keeps a bare touch or a rounding error from counting as an
            // overlap that the sweep missed.
            ASSERT_FALSE(Overlaps(Moved(moving, delta * s), Grown(target, -kSlack)))
                << name << " case " << i << ": overlaps at " << s << " before t=" << clearUntil;
        }
        if (t) {
            ++hits;
            ASSERT_TRUE(*t >= 0 && *t <= 1) << name << " case " << i;
            // Together with the samples this pins t from both sides: clear up to shortly before
            // it, and in contact at it.
            EXPECT_TRUE(Overlaps(Moved(moving, delta * *t), Grown(target, kSlack)))
                << name << " case " << i << ": not touching at t=" << *t;
        }
    }
    // The random layout must actually produce contacts, or the loop above proves little.
    EXPECT_GT(hits, 100) << name;
}

// Sizes start at 0, so near-points occur as well. Values in braces are evaluated left to right,
// which fixes the order of the draws; as ordinary function arguments their order would be open.
Circle RandomCircle(std::mt19937& rng) {
    std::uniform_real_distribution<float> coord(-12, 12), size(0, 2.5f);
    return {{coord(rng), coord(rng)}, size(rng)};
}
// The angle covers a full turn, and the two half sizes are drawn separately, so thin planks turn
// up next to squares.
Box RandomBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> coord(-12, 12), size(0, 2.5f), angle(-180, 180);
    return {{coord(rng), coord(rng)}, {size(rng), size(rng)}, angle(rng)};
}

// Runs the four pairings of moving and target shape. The lambdas pick the overload, since the bare
// name of an overloaded function cannot be passed as a template argument to be deduced.
TEST(Geometry2D, SweepsAgreeWithSampledOverlaps) {
    CheckAgainstSampledOverlaps<Circle, Circle>(
        "circle-circle", [](const Circle& m, Vec2 d, const Circle& t) { return SweepCircle(m, d, t); },
        RandomCircle, RandomCircle);
    CheckAgainstSampledOverlaps<Box, Circle>(
        "box-circle", [](const Box& m, Vec2 d, const Circle& t) { return SweepBox(m, d, t); }, RandomBox,
        RandomCircle);
    CheckAgainstSampledOverlaps<Circle, Box>(
        "circle-box", [](const Circle& m, Vec2 d, const Box& t) { return SweepCircle(m, d, t); },
        RandomCircle, RandomBox);
    CheckAgainstSampledOverlaps<Box, Box>(
        "box-box", [](const Box& m, Vec2 d, const Box& t) { return SweepBox(m, d, t); }, RandomBox,
        RandomBox);
}

}  // namespace
}  // namespace qvr::geom
