// The grid a Step finds static colliders near a sweep with: it must never miss one whose bounds overlap
// the query, whatever the bounds (far, wide, inverted, not finite), and must follow moves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/Random.hpp"
#include "engine/physics/detail/ColliderGrid.hpp"

namespace qvr {
namespace {

struct Bounds {
    Vec2 lo, hi;
};

// Overlap as the physics' bounds test sees it: a miss only where a comparison says so, so NaN overlaps.
bool Overlaps(const Bounds& a, const Bounds& b) {
    return !(a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y);
}

Bounds RandomBounds(Random& random) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Vec2 c{random.Range(-100.0f, 100.0f), random.Range(-100.0f, 100.0f)};
    float r = random.Range(0.0f, 4.0f);
    switch (random.Range(0, 12)) {
        case 0: r = random.Range(50.0f, 400.0f); break;        // wider than the grid helps with
        case 1: return {{c.x + 1, c.y}, {c.x - 1, c.y + 1}};   // inverted
        case 2: return {{nan, c.y - r}, {c.x + r, c.y + r}};   // not a number
        case 3: return {{-inf, c.y - r}, {c.x + r, c.y + r}};  // unbounded
        case 4: c = {c.x * 1e5f, c.y * 1e5f}; break;           // far beyond the cells' range
        default: break;
    }
    return {{c.x - r, c.y - r}, {c.x + r, c.y + r}};
}

TEST(ColliderGrid, QueriesFindEveryOverlapThroughInsertsMovesAndRemovals) {
    Random random(7);
    for (int round = 0; round < 20; ++round) {
        ColliderGrid grid;
        std::vector<Bounds> bounds;
        std::vector<bool> present;
        for (uint32_t i = 0; i < 150; ++i) {
            bounds.push_back(RandomBounds(random));
            present.push_back(true);
            grid.Insert(i, bounds[i].lo, bounds[i].hi);
        }
        for (int step = 0; step < 200; ++step) {
            // A move or a removal and a return, as a static collider's re-measure does.
            auto i = static_cast<uint32_t>(random.Range(0, static_cast<int>(bounds.size())));
            if (present[i]) grid.Remove(i, bounds[i].lo, bounds[i].hi);
            present[i] = random.Range(0, 5) != 0;
            bounds[i] = RandomBounds(random);
            if (present[i]) grid.Insert(i, bounds[i].lo, bounds[i].hi);

            Bounds query = RandomBounds(random);
            std::multiset<uint32_t> found;
            bool answered = grid.Query(query.lo, query.hi, [&](uint32_t k) { found.insert(k); });
            if (!answered) {
                EXPECT_TRUE(found.empty()) << "a query the grid turns down calls nothing";
                continue;
            }
            for (uint32_t k = 0; k < bounds.size(); ++k) {
                if (!present[k]) {
                    ASSERT_EQ(found.count(k), 0u) << "removed " << k << " at step " << step;
                } else if (Overlaps(query, bounds[k])) {
                    ASSERT_GE(found.count(k), 1u) << "missed " << k << " at step " << step;
                }
            }
        }
    }
}

TEST(ColliderGrid, OnlyQueriesItCanNarrowAreAnswered) {
    ColliderGrid grid;
    grid.Insert(0, {0, 0}, {1, 1});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto answered = [&](Vec2 lo, Vec2 hi) { return grid.Query(lo, hi, [](uint32_t) {}); };
    EXPECT_TRUE(answered({-3, -3}, {3, 3}));
    EXPECT_FALSE(answered({-1000, 0}, {1000, 1})) << "too wide";
    EXPECT_FALSE(answered({nan, 0}, {1, 1}));
    EXPECT_FALSE(answered({2, 0}, {1, 1})) << "inverted";

    // Far from everything, only the colliders too wide or odd for cells come back.
    grid.Insert(1, {-1000, -1000}, {1000, 1000});
    grid.Insert(2, {nan, 0}, {1, 1});
    std::set<uint32_t> found;
    EXPECT_TRUE(grid.Query({500, 500}, {501, 501}, [&](uint32_t k) { found.insert(k); }));
    EXPECT_EQ(found, (std::set<uint32_t>{1, 2}));
}

}  // namespace
}  // namespace qvr
