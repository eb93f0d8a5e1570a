/*
 * Places planets on rings around a spawner planet, ring k lying k * GeneratorDistance away. A
 * batch first gives the planets already ahead their slots, draws directions for the remaining
 * rings away from those taken, pulls the slots together sideways, then moves the old planets,
 * instantiates the new ones and may mark the farthest for a plus rocket. When the camera reports a
 * changed playfield, planets ahead of the active one are turned back inside it.
 */
#include "generation/PlanetGenerator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/Physics2D.hpp"
#include "engine/scene/LinearFade.hpp"
#include "generation/GameUtils.hpp"
#include "presentation/CameraController.hpp"
#include "services/RemoteConfigManager.hpp"

namespace qvr {
namespace {
SceneObject& Holder(Component* planet) {
    SceneObject* parent = planet->Object().Parent();
    return parent ? *parent : planet->Object();
}

// An offset from the spawner turned about it, at the same distance and above it, to the horizontal part x.
Vec3 TurnedTo(Vec3 v, float x) {
    // Turning (3, 4) to x = 4 keeps the distance 5 and gives (4, 3). An x beyond the distance
    // would make the root's argument negative, so the height stops at 0.
    const float r = std::sqrt(v.x * v.x + v.y * v.y);
    return {x, std::sqrt(std::max(0.0f, r * r - x * x)), 0};
}
}  // namespace

void PlanetGenerator::OnStart() {
    if (auto camera = CameraController::Instance())
        playfieldChanged_ = camera->OnPlayfieldChanged.Add(this, &PlanetGenerator::FitAheadIntoPlayfield);
    // Nothing is ahead yet, so the whole batch is new; planet 0 must already be in the registry,
    // or the lookup throws.
    GenerateNextBatch(0, 0);
}

void PlanetGenerator::OnDestroy() {
    if (auto camera = CameraController::Instance()) camera->OnPlayfieldChanged.Remove(playfieldChanged_);
}

float PlanetGenerator::HalfWidth() const {
    return std::max(0.0f, CameraController::aspectWidth * 0.5f - planetReach);
}

PlanetField& PlanetGenerator::Field() const {
    if (!field) throw std::logic_error("PlanetGenerator.field is not set: set it when building the scene");
    return *field;
}

void PlanetGenerator::GenerateNextBatch(int32_t aheadCount, int32_t spawnerIndex) {
    // An index outside the registry ends the batch.
    auto PlanetAt = [this](int32_t index) { return &Field().PlanetAt(index); };
    Vec3 S = PlanetAt(spawnerIndex)->Object().Position();
    float h = HalfWidth();
    std::array<Vec3, BatchCount> P{};
    std::vector<float> D;

    // Planets ahead go first because their directions, kept in D in degrees, are what the new ones
    // must avoid.
    for (int32_t k = 1; k <= aheadCount && k <= BatchCount; ++k) {
        Vec3 v = PlanetAt(spawnerIndex + k)->Object().Position() - S;
        float a = std::atan2(v.y, v.x);
        float d = static_cast<float>(k) * GeneratorDistance;
        P[static_cast<size_t>(k - 1)] = Vec3(S.x + d * std::cos(a), S.y + d * std::sin(a), 0);
        D.push_back(a * kRad2Deg);
    }

    for (int32_t k = aheadCount + 1; k <= BatchCount; ++k) {
        float d = static_cast<float>(k) * GeneratorDistance;
        float from = 0, to = 180;
        // A ring reaching past the sides is limited to the arc between them: with h = 3 and d = 5
        // the angles run from about 53.13 to 126.87 degrees. A smaller ring starts from the full
        // half circle.
        if (d >= h) {
            from = std::atan2(std::sqrt(d * d - h * h), h) * kRad2Deg;
            to = 180 - from;
        }
        from = std::clamp(from, GeneratorMinDegree, GeneratorMaxDegree);
        to = std::clamp(to, GeneratorMinDegree, GeneratorMaxDegree);
        // ranodmDegree needs its excludes in ascending order, and each round appends an angle to
        // D.
        std::sort(D.begin(), D.end());
        std::vector<GameUtils::FloatRange> excludes;
        float half = DegreeDistanceThreshold / 2;
        // Bands are cut to the allowed arc so no gap comes out reversed: with a threshold of 20,
        // an angle of 60 in 53.13..126.87 excludes 53.13..70.
        for (float x : D)
            if (x > from && x < to) excludes.emplace_back(std::max(x - half, from), std::min(x + half, to));
        float theta = GameUtils::ranodmDegree(GameUtils::FloatRange(from, to), excludes);
        float r = theta * kDeg2Rad;
        P[static_cast<size_t>(k - 1)] = Vec3(S.x + d * std::cos(r), S.y + d * std::sin(r), 0);
        D.push_back(theta);
    }

    // Keep the batch together: every slot's horizontal offset within a quarter of the playfield's width of
    // the mean. Then inside the inset half-width: a planet already ahead keeps its direction from the new
    // spawner, which may point past the side, and a clamp towards the mean need not bring it back.
    float m = 0;
    for (auto& p : P) m += (p - S).x;
    m /= static_cast<float>(BatchCount);
    float b = CameraController::aspectWidth * 0.25f;
    for (int32_t i = 1; i <= BatchCount; ++i) {
        Vec3& slot = P[static_cast<size_t>(i - 1)];
        const Vec3 v = slot - S;
        // For a width of 10, h = 4 and a mean of 2, an offset of 5 is first clamped to 4.5, then
        // to 4.
        slot = S + TurnedTo(v, std::clamp(std::clamp(v.x, m - b, m + b), -h, h));
        slot.z = 0;
        if (i <= aheadCount) StartTask(LerpCirclePosotion(0.3f, PlanetAt(spawnerIndex + i), slot));
    }

    for (int32_t k = aheadCount + 1; k <= BatchCount; ++k)
        GetScene().Instantiate(PlanetPrefab, P[static_cast<size_t>(k - 1)]);

    // Runs last because it looks up the planet at spawnerIndex + BatchCount, which this batch may
    // just have created.
    _SpawnGiftRocket(spawnerIndex);
}

void PlanetGenerator::FitAheadIntoPlayfield() {
    PlanetField& planets = Field();
    const std::optional<int32_t> active = planets.ActiveIndex();
    if (!active || *active < 0 || *active >= planets.Count()) return;
    const Vec3 S = planets.PlanetAt(*active).Object().Position();
    const float h = HalfWidth();
    for (int32_t i = *active + 1; i <= *active + BatchCount && i < planets.Count(); ++i) {
        Component& planet = planets.PlanetAt(i);
        const Vec3 v = planet.Object().Position() - S;
        if (std::abs(v.x) <= h) continue;
        Vec3 inside = S + TurnedTo(v, std::clamp(v.x, -h, h));
        inside.z = 0;
        StartTask(LerpCirclePosotion(0.3f, &planet, inside));
    }
}

Task PlanetGenerator::LerpCirclePosotion(float lerpSpeed, Component* circleRotator, Vec3 newPosition) {
    return LinearFade(GetEngine().time, lerpSpeed, [circleRotator, newPosition] {
        // The fade holds a Ref and tests it at each step, since the planet may be destroyed before
        // the move ends.
        Ref<SceneObject> holder = Holder(circleRotator).GetRef();
        Vec3 start = holder->Position();
        return [holder, start, newPosition](float t) {
            if (holder) holder->SetPosition(Lerp(start, newPosition, t));
            Log::Info("in corot");
        };
    });
}

void PlanetGenerator::_SpawnGiftRocket(int32_t spawnerIndex) {
    PlanetField& planets = Field();
    // Goes on only when the run holds exactly zero plus rockets; without a session it leaves the
    // marks alone.
    if (auto plus = planets.PlusRockets(); !plus || *plus != 0) return;
    for (int32_t i = spawnerIndex; i <= spawnerIndex + BatchCount; ++i)
        planets.SetContainsPlusRocket(i, false);
    const int32_t gift = spawnerIndex + BatchCount;
    Component* G = &planets.PlanetAt(gift);
    Vec2 S = planets.PlanetAt(spawnerIndex).Object().Position().xy();
    Vec2 dir = (G->Object().Position().xy() - S).Normalized();
    // Sweeps a circle from the spawner towards the farthest planet; hitting nothing also counts as
    // a clear path, and only then is the chance drawn.
    RaycastHit hit = GetScene().Physics().CircleCast(S, 0.3f, dir, 28.0f);
    // The target planet itself is the end of the path, not something on it.
    bool blocked =
        hit && !(hit.collider->Object().Parent() == &G->Object() || &hit.collider->Object() == &G->Object());
    if (blocked) return;
    auto remote = RemoteConfigManager::Instance();
    int32_t p =
        remote ? remote->GetGiftRocketChancePercent() : RemoteConfigManager::DefaultGiftRocketChancePercent;
    if (planets.chance(p)) planets.SetContainsPlusRocket(gift, true);
}

}  // namespace qvr
