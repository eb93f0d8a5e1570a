// The planet generator: where each batch puts the planets ahead (slot distances, direction intervals,
// the 15-degree gap, keeping the batch together), the glides of planets already ahead, and the gift
// plus rocket on the third planet ahead.
//
// The scene holds the remote settings, a GameManager, the generator and the earth. The planet template
// is a bare holder with a CircleRotator inside (optionally with a solid body), so that nothing but the
// generator moves planets and nothing the test does not place lies on the gift's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Random.hpp"
#include "engine/physics/Physics2D.hpp"
#include "generation/GameColors.hpp"
#include "generation/PlanetGenerator.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/LivePlanets.hpp"
#include "presentation/CameraController.hpp"
#include "scene/GameStatics.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"
#include "support/EngineFixture.hpp"
#include "support/InstantRemoteConfig.hpp"

namespace qvr::test {
namespace {

constexpr float kEps = 2e-3f;  // world units or degrees

float Degrees(Vec3 from, Vec3 to) { return std::atan2(to.y - from.y, to.x - from.x) * kRad2Deg; }
float Distance(Vec3 a, Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }
Vec3 Toward(Vec3 from, float degrees, float distance) {
    return {from.x + distance * std::cos(degrees * kDeg2Rad),
            from.y + distance * std::sin(degrees * kDeg2Rad), 0};
}

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameStatics();
        CameraController::aspectWidth = 24;  // h = 12
        patterns.clear();
        created = 0;
        for (char name = 'a'; name < 'g'; ++name)
            patterns.push_back(std::make_shared<Sprite>(Sprite{{name}, {}}));
        t.engine.services.remoteConfig = &remote;
        t.engine.generatorSeedSource = [n = uint64_t{0}]() mutable { return ++n; };
    }
    void TearDown() override {
        t.scene.Clear();
        ResetGameStatics();
    }

    // Loads the scene and runs its first frame, in which the generator lays out the first batch.
    void Load() {
        t.scene.Load([this](Scene& scene) {
            scene.CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>();
            gm = &scene.CreateObject("GameManager").AddComponent<GameManager>();
            gm->planetPatterns = patterns;
            generator = &scene.CreateObject("PlanetGenerator").AddComponent<PlanetGenerator>();
            generator->field = &LivePlanets::Get();
            generator->PlanetPrefab = [this](Scene& s) -> SceneObject& { return Planet(s); };
            generator->planetReach = reach;
            Planet(scene).localPosition = {0, 0, 0};  // the earth
        });
        t.RunFrames(1, 0.05f);
        ASSERT_EQ(Registry().size(), 4u) << "the first batch: three planets ahead of the earth";
    }

    // The loss that uses up the run's plus rocket, so that gifts can appear.
    void DropThePlusRocket() {
        gm->OnLoose();
        ASSERT_EQ(gm->GetPlusRockets(), 0);
    }

    SceneObject& Planet(Scene& s) {
        int n = created++;
        auto& holder = s.CreateObject("PlanetHolder");
        auto& planet = s.CreateObject("Circle", &holder);
        planet.AddComponent<CircleRotator>();
        if (solidBody && solidBody(n)) planet.AddComponent<CircleCollider>().radius = 1.3f;
        return holder;
    }

    static std::vector<CircleRotator*>& Registry() { return CircleRotator::AllLiveCircleRotators; }
    static size_t Last() { return Registry().size() - 1; }
    static CircleRotator& At(size_t i) { return *Registry().at(i); }
    static Vec3 Pos(size_t i) { return At(i).Object().Position(); }
    static void Place(size_t i, Vec3 p) { At(i).Object().Parent()->SetPosition(p); }

    // A batch with nothing ahead of the newest planet; the spawner is moved to the origin first, so
    // that long runs keep full float precision. Returns the spawner's index.
    size_t FreshBatch() {
        size_t s = Last();
        Place(s, {0, 0, 0});
        generator->GenerateNextBatch(0, static_cast<int32_t>(s));
        return s;
    }

    // A batch from planet s with the two planets after it ahead, placed first at the given directions
    // and distances from it. The newest planet must be s + 2.
    void BatchWithTwoAhead(size_t s, float dir1, float dist1, float dir2, float dist2) {
        ASSERT_EQ(Last(), s + 2);
        Place(s + 1, Toward(Pos(s), dir1, dist1));
        Place(s + 2, Toward(Pos(s), dir2, dist2));
        generator->GenerateNextBatch(2, static_cast<int32_t>(s));
    }

    TestEngine t;
    InstantRemoteConfig remote;
    std::vector<SpritePtr> patterns;
    GameManager* gm = nullptr;
    PlanetGenerator* generator = nullptr;
    std::function<bool(int)> solidBody;  // by creation order, the earth being 0
    float reach = 0;                     // the generator's planetReach
    int created = 0;
};

// ---- Layout ------------------------------------------------------------------------------------------

TEST_F(GeneratorTest, FirstBatchPutsThreePlanetsAt8And16And24FromTheEarth) {
    Load();
    const Vec3 earth = Pos(0);
    for (size_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE("planet " + std::to_string(k));
        EXPECT_EQ(At(k).GetIndexNumber(), static_cast<int32_t>(k)) << "created in slot order";
        EXPECT_NEAR(Distance(earth, Pos(k)), 8.0f * static_cast<float>(k), kEps);
        EXPECT_EQ(Pos(k).z, 0);
        EXPECT_GT(Pos(k).y, earth.y);
    }
}

TEST_F(GeneratorTest, NewSlotsStayInTheirIntervalsForA24UnitPlayfield) {
    Load();
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int batch = 0; batch < 600; ++batch) {
        size_t s = FreshBatch();
        float xs[3];
        for (size_t k = 1; k <= 3; ++k) {
            Vec3 p = Pos(s + k);
            ASSERT_NEAR(Distance(Pos(s), p), 8.0f * static_cast<float>(k), kEps) << "batch " << batch;
            float a = Degrees(Pos(s), p);
            lo[k - 1] = std::min(lo[k - 1], a);
            hi[k - 1] = std::max(hi[k - 1], a);
            xs[k - 1] = p.x - Pos(s).x;
        }
        float spread = *std::max_element(xs, xs + 3) - *std::min_element(xs, xs + 3);
        // Every offset within a quarter width (6) of the batch's mean: a spread of at most half the width.
        ASSERT_LE(spread, 12 + kEps) << "batch " << batch;
    }
    // Slots 1 and 2 (d = 8 < 12, and d = 16 whose side crossing at ~41 degrees is clamped) take 45 to 135;
    // slot 3 (d = 24) meets the playfield's sides at 60 and 120.
    EXPECT_GE(lo[0], 45 - kEps);
    EXPECT_LE(hi[0], 135 + kEps);
    EXPECT_GE(lo[1], 45 - kEps);
    EXPECT_LE(hi[1], 135 + kEps);
    EXPECT_GE(lo[2], 60 - kEps);
    EXPECT_LE(hi[2], 120 + kEps);
    // ...and they really use their intervals, slot 2 beyond slot 3's.
    EXPECT_LT(lo[1], 55);
    EXPECT_GT(hi[1], 125);
    EXPECT_LT(lo[2], 62);
    EXPECT_GT(hi[2], 118);
}

TEST_F(GeneratorTest, NewDirectionsKeep15DegreesFromEachOther) {
    CameraController::aspectWidth = 1000;  // so wide that no interval is cut and nothing is pulled together
    Load();
    float closest = 1e9f;
    for (int batch = 0; batch < 600; ++batch) {
        size_t s = FreshBatch();
        float a[3];
        for (size_t k = 1; k <= 3; ++k) {
            a[k - 1] = Degrees(Pos(s), Pos(s + k));
            ASSERT_GE(a[k - 1], 45 - kEps);
            ASSERT_LE(a[k - 1], 135 + kEps);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j) {
                float gap = std::fabs(a[i] - a[j]);
                ASSERT_GE(gap, 15 - kEps) << "batch " << batch << ": slots " << i + 1 << " and " << j + 1;
                closest = std::min(closest, gap);
            }
    }
    EXPECT_LT(closest, 16) << "15 degrees, not more";
}

TEST_F(GeneratorTest, PlanetsAheadExcludeOnlyInsideTheInterval) {
    CameraController::aspectWidth = 1000;
    Load();
    // One planet ahead at 40 degrees, outside 45..135, the other at 100: only 85..115 is excluded.
    int low = 0;
    for (int trial = 0; trial < 300; ++trial) {
        size_t s = FreshBatch() + 1;
        BatchWithTwoAhead(s, 40, 8, 100, 16);
        float a = Degrees(Pos(s), Pos(s + 3));
        ASSERT_TRUE((a >= 45 - kEps && a <= 85 + kEps) || (a >= 115 - kEps && a <= 135 + kEps)) << a;
        low += a < 55 ? 1 : 0;
    }
    EXPECT_GT(low, 0) << "45..55 would be excluded if the planet at 40 degrees counted";
}

TEST_F(GeneratorTest, PlanetsAheadGlideToTheirSlotsIn0_3Seconds) {
    CameraController::aspectWidth = 1000;  // the slots are exactly along the planets' directions
    Load();
    // The landing on planet 1 leaves planets 2 and 3 ahead, at distances of their own.
    const Vec3 S = Pos(1);
    const Vec3 start2 = S + Vec3(3, 4, 0), start3 = S + Vec3(-6, 20, 0);
    Place(2, start2);
    Place(3, start3);
    const Vec3 slot1 = S + Vec3(3, 4, 0) * (8.0f / 5.0f);
    const Vec3 slot2 = S + Vec3(-6, 20, 0) * (16.0f / std::hypot(6.0f, 20.0f));

    t.RunFrames(1, 0.05f);  // the frame time the glides' first step sees
    generator->GenerateNextBatch(2, 1);
    ASSERT_EQ(Registry().size(), 5u) << "one new planet, for the third slot";
    EXPECT_NEAR(Distance(S, Pos(4)), 24, kEps);
    float a3 = Degrees(S, Pos(4));
    const float a1 = Degrees(S, start2), a2 = Degrees(S, start3);  // about 53.1 and 106.7
    EXPECT_TRUE(std::fabs(a3 - a1) >= 15 - kEps && std::fabs(a3 - a2) >= 15 - kEps) << a3;

    // 0.05 s frames over 0.3 s: the first move in the call, then one per frame, the slot after 6 steps.
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (step > 1) t.RunFrames(1, 0.05f);
        float f = std::min(static_cast<float>(step) / 6.0f, 1.0f);
        Vec3 e2 = start2 + (slot1 - start2) * f, e3 = start3 + (slot2 - start3) * f;
        EXPECT_NEAR(Pos(2).x, e2.x, kEps);
        EXPECT_NEAR(Pos(2).y, e2.y, kEps);
        EXPECT_NEAR(Pos(3).x, e3.x, kEps);
        EXPECT_NEAR(Pos(3).y, e3.y, kEps);
    }
    EXPECT_NEAR(Degrees(S, Pos(2)), a1, 1e-3f) << "a planet ahead keeps its direction";
    EXPECT_NEAR(Distance(S, Pos(3)), 16, kEps);
}

TEST_F(GeneratorTest, KeepingTogetherTurnsSlotsToWithinAQuarterWidthOfTheMean) {
    // Three planets ahead, all placed by the test, so the mean before the step is known exactly.
    struct Case {
        const char* name;
        float dirs[3], dists[3];
    };
    const std::vector<Case> cases{
        {"straight up: nothing to do", {90, 90, 90}, {8, 16, 24}},
        {"fanned out both ways", {45, 135, 90}, {5, 10, 30}},
        {"all to the right, close enough already", {45, 50, 60}, {8, 16, 24}},
        {"far left against far right", {135, 130, 60}, {8, 16, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.scene.Clear();
        SetUp();
        Load();
        const Vec3 S = Pos(0);
        float x[3], r[3];
        for (size_t k = 1; k <= 3; ++k) {
            Place(k, Toward(S, c.dirs[k - 1], c.dists[k - 1]));
            r[k - 1] = 8.0f * static_cast<float>(k);
            x[k - 1] = r[k - 1] * std::cos(c.dirs[k - 1] * kDeg2Rad);
        }
        const float m = (x[0] + x[1] + x[2]) / 3, b = 6;
        generator->GenerateNextBatch(3, 0);
        EXPECT_EQ(Registry().size(), 4u) << "no new planet when three are ahead";
        t.RunFrames(8, 0.05f);  // past the 0.3 s glides
        for (size_t k = 1; k <= 3; ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            float ex = std::clamp(x[k - 1], m - b, m + b);
            float ey = std::sqrt(r[k - 1] * r[k - 1] - ex * ex);
            EXPECT_NEAR(Pos(k).x - S.x, ex, kEps);
            EXPECT_NEAR(Pos(k).y - S.y, ey, kEps);
            EXPECT_LE(std::fabs(Pos(k).x - S.x - m), b + kEps);
        }
    }
}

// What a player sees at every aim: each planet ahead, drawn `reach` to either side of its centre, lies
// inside the playfield around the planet the camera follows. Long chains of batches as play makes them
// (landings one, two or three planets ahead, the planets left ahead gliding into their new slots), on the
// playfields of a 9:16 screen, of taller ones and of a wide one (whose box is 9:16 too, 20.25 wide).
TEST_F(GeneratorTest, EveryPlanetAheadIsDrawnWhollyInsideThePlayfield) {
    struct Case {
        float width, reach;
    };
    for (Case c : {Case{20.25f, 2.86f}, Case{16.6f, 2.86f}, Case{12.0f, 2.86f}, Case{30.0f, 1.0f},
                   Case{20.25f, 0.0f}}) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", reach " + std::to_string(c.reach));
        t.scene.Clear();
        SetUp();
        CameraController::aspectWidth = c.width;
        reach = c.reach;
        Load();
        const float half = c.width / 2;
        Random pick(11);
        size_t s = 0;
        float widest = 0;
        for (int batch = 0; batch < 400; ++batch) {
            for (size_t k = 1; k <= 3; ++k) {
                float offset = std::fabs(Pos(s + k).x - Pos(s).x);
                ASSERT_LE(offset + c.reach, half + kEps) << "batch " << batch << ", planet " << k << " ahead";
                widest = std::max(widest, offset);
            }
            // The next landing, with the spawner back at the origin so that long chains keep their precision.
            const size_t landed = s + static_cast<size_t>(pick.Range(1, 4));
            const Vec3 shift = Pos(landed);
            for (size_t i = 0; i < Registry().size(); ++i) Place(i, Pos(i) - shift);
            generator->GenerateNextBatch(static_cast<int32_t>(s + 3 - landed), static_cast<int32_t>(landed));
            t.RunFrames(7, 0.05f);  // the planets left ahead glide into their slots
            s = landed;
            if (Registry().size() >= 30) {
                gm->CheckToClearItems();
                s -= 10;
            }
        }
        EXPECT_GT(widest, half - c.reach - 0.3f) << "the batches still reach out to the sides";
    }
}

// A window made narrower mid-run: each planet ahead that now reaches past the new playfield's side glides
// inside it in 0.3 s, at its distance from the active planet and above it; one already inside stays.
TEST_F(GeneratorTest, APlayfieldMadeNarrowerBringsThePlanetsAheadInside) {
    reach = 1.0f;
    Load();
    const Vec3 earth = Pos(0);
    Place(1, Toward(earth, 85, 8));    // nearly straight up: inside the narrow field
    Place(2, Toward(earth, 45, 16));   // far to the right
    Place(3, Toward(earth, 120, 24));  // far to the left
    t.RunFrames(1, 0.05f);
    const Vec3 first = Pos(1);
    CameraController::aspectWidth = 8;  // h = 4 - 1 = 3
    generator->FitAheadIntoPlayfield();
    t.RunFrames(8, 0.05f);
    EXPECT_EQ(Pos(1), first) << "inside already: not moved";
    for (size_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE("planet " + std::to_string(k) + " ahead");
        EXPECT_LE(std::fabs(Pos(k).x - earth.x), 3 + kEps);
        EXPECT_NEAR(Distance(earth, Pos(k)), 8.0f * static_cast<float>(k), kEps);
        EXPECT_GT(Pos(k).y, earth.y);
    }
    const size_t count = Registry().size();
    CameraController::aspectWidth = 40;
    generator->FitAheadIntoPlayfield();
    t.RunFrames(8, 0.05f);
    EXPECT_EQ(Registry().size(), count) << "a wider field creates nothing and moves nothing";
    EXPECT_LE(std::fabs(Pos(3).x - earth.x), 3 + kEps);
}

// ---- Gift plus rocket --------------------------------------------------------------------------------

TEST_F(GeneratorTest, NoGiftIsPlacedOrRemovedWhileAPlusRocketIsHeld) {
    remote.values["GiftRocketChancePercent"] = 100;
    Load();
    ASSERT_EQ(gm->GetPlusRockets(), 1) << "a run starts with one";
    for (size_t i = 0; i < Registry().size(); ++i) EXPECT_FALSE(At(i).containsPlusRocket) << i;

    At(1).containsPlusRocket = At(2).containsPlusRocket = At(3).containsPlusRocket = true;
    BatchWithTwoAhead(1, 80, 8, 110, 16);
    EXPECT_TRUE(At(1).containsPlusRocket && At(2).containsPlusRocket && At(3).containsPlusRocket);
    EXPECT_FALSE(At(4).containsPlusRocket);
    for (int batch = 0; batch < 30; ++batch) {
        size_t s = FreshBatch();
        ASSERT_FALSE(At(s + 3).containsPlusRocket) << "batch " << batch;
    }
}

TEST_F(GeneratorTest, WithNoPlusRocketHeldTheChanceDecidesAndOldGiftsGo) {
    struct Case {
        int percent;
        bool gift;
    };
    for (const Case& c : std::vector<Case>{{100, true}, {-1, false}}) {
        SCOPED_TRACE("chance " + std::to_string(c.percent));
        t.scene.Clear();
        SetUp();
        remote.values["GiftRocketChancePercent"] = c.percent;
        Load();
        DropThePlusRocket();
        for (int batch = 0; batch < 20; ++batch) {
            size_t s = FreshBatch() + 1;
            // Gifts left on the spawner and both planets ahead are cleared, whatever the chance says.
            At(s).containsPlusRocket = At(s + 1).containsPlusRocket = At(s + 2).containsPlusRocket = true;
            BatchWithTwoAhead(s, 70, 8, 120, 16);
            ASSERT_FALSE(At(s).containsPlusRocket || At(s + 1).containsPlusRocket ||
                         At(s + 2).containsPlusRocket);
            ASSERT_EQ(At(s + 3).containsPlusRocket, c.gift) << "batch " << batch;
        }
    }
}

TEST_F(GeneratorTest, AtTheDefaultChanceAboutAQuarterOfBatchesGetAGiftOnTheThirdPlanet) {
    Load();  // no remote value: the default 25 percent
    DropThePlusRocket();
    constexpr int kBatches = 4000;
    int gifts = 0;
    size_t flaggedBefore = 0;  // the gift of the batch before, if any
    for (int batch = 0; batch < kBatches; ++batch) {
        size_t s = FreshBatch();
        if (flaggedBefore) {
            ASSERT_FALSE(At(flaggedBefore).containsPlusRocket) << "the spawner's gift is cleared";
        }
        ASSERT_FALSE(At(s + 1).containsPlusRocket || At(s + 2).containsPlusRocket) << "only the third planet";
        flaggedBefore = At(s + 3).containsPlusRocket ? s + 3 : 0;
        gifts += flaggedBefore ? 1 : 0;
    }
    // chance(25) holds for 26 of the 100 draws 0..99; 4000 batches give 1040 +- 28 (one sigma).
    EXPECT_NEAR(gifts / double(kBatches), 0.26, 0.02) << gifts << " gifts";
}

TEST_F(GeneratorTest, SomethingSolidOnThePathStopsTheGiftButTheThirdPlanetsOwnBodyDoesNot) {
    remote.values["GiftRocketChancePercent"] = 100;
    solidBody = [](int n) { return n > 0 && n % 3 == 0; };  // the third planet of every batch
    Load();
    DropThePlusRocket();
    for (int batch = 0; batch < 20; ++batch) {
        size_t s = Last();
        generator->GenerateNextBatch(0, static_cast<int32_t>(s));
        ASSERT_TRUE(At(s + 3).containsPlusRocket) << "batch " << batch;
    }

    // A wall across the way up, 4 units above the next spawner, on every path to a third planet ahead.
    size_t s = Last();
    auto& wall = t.scene.CreateObject("Wall");
    wall.localPosition = Pos(s) + Vec3(0, 4, 0);
    wall.AddComponent<BoxCollider>().size = {200, 1};
    At(s).containsPlusRocket = true;
    generator->GenerateNextBatch(0, static_cast<int32_t>(s));
    EXPECT_FALSE(At(s + 3).containsPlusRocket);
    EXPECT_FALSE(At(s).containsPlusRocket) << "old gifts are cleared before the path is tested";
}

}  // namespace
}  // namespace qvr::test
