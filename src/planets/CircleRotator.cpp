/*
 * Takes a planet from its place in the registry to its look, its frame step and the landing on it.
 * The position in the static registry and _indexNumber have to agree, since the colours of earlier
 * planets are looked up by index. Changes of index, distance or gift end in OnChainChanged, which
 * wakes the frame step; that step then sleeps again unless the planet is active. A landing arrives
 * from Rocket and leads on to a new rocket, a camera move and, when few planets are left ahead,
 * the next batch.
 */
#include "planets/CircleRotator.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "generation/GameColors.hpp"
#include "generation/PlanetGenerator.hpp"
#include "planets/Rocket.hpp"
#include "presentation/CameraController.hpp"
#include "services/AnalyticsManager.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void CircleRotator::OnCreate() {
    // Read before push_back, so the number equals the position this planet is about to take. The
    // universal number only counts up and is not rewritten with the index, so it still tells which
    // of two planets is newer.
    _indexNumber = static_cast<int32_t>(AllLiveCircleRotators.size());
    universalIndexNumber = latestUniversalIndexNumber;
    latestUniversalIndexNumber += 1;
    containsPlusRocket = false;
    AllLiveCircleRotators.push_back(this);
}

void CircleRotator::OnDestroy() {
    // In play a planet has always left the registry before it goes; this keeps teardown safe.
    std::erase(AllLiveCircleRotators, this);
}

void CircleRotator::SetShown(const Ref<SpriteRenderer>& r, bool shown) {
    if (r) r->Object().SetActive(shown);
}

void CircleRotator::OnStart() {
    const auto& gm = GameManager::Instance();
    int32_t active = gm ? gm->getCurrentActiveCircleRotatorIndex() : 0;
    // The active planet gets no score or armed circle here. A planet with index 4 while 2 is
    // active has distance 2, which arms circleCollider2.
    if (_indexNumber != active) UpdateDistanceToActive(_indexNumber - active);

    if (_indexNumber == 0) {
        SetShown(planetShadeGFX, false);
        SetShown(planetBgGFX, false);
        if (planetGlowGFX) planetGlowGFX->color = Color(0.251f, 0.843f, 0.675f, 1);
        if (planetPatternGFX) planetPatternGFX->sprite = earthSprite;
        RefillRocket();
    } else if (_indexNumber == 1) {
        SetShown(planetShadeGFX, false);
        SetShown(planetBgGFX, false);
        if (planetGlowGFX) planetGlowGFX->color = colors::White;
        if (planetPatternGFX) planetPatternGFX->sprite = moonSprite;
    } else {
        // Never repeat the colour or pattern of the (up to) three planets created just before.
        int32_t w = std::min(_indexNumber - 2, 3);
        std::vector<Color> exceptColors;
        std::vector<SpritePtr> exceptPatterns;
        // For index 2 the range is empty, for index 4 it covers 2 and 3, and for index 9 it covers
        // 6, 7 and 8.
        for (int32_t i = _indexNumber - w; i <= _indexNumber - 1; ++i) {
            const auto& info = AllLiveCircleRotators.at(static_cast<size_t>(i))->_currentDrawingInfo;
            // Planets that took one of the two fixed looks, or whose OnStart has not run, have no
            // drawing info.
            if (!info) continue;
            exceptColors.push_back(info->GetColor());
            exceptPatterns.push_back(info->Pattern);
        }
        _currentDrawingInfo.emplace(GameColors::GetRandomPlanetDrawingInfo(&exceptColors, &exceptPatterns));
        SetShown(planetShadeGFX, true);
        SetShown(planetBgGFX, true);
        if (planetBgGFX) planetBgGFX->color = _currentDrawingInfo->GetColor();
        if (planetGlowGFX) planetGlowGFX->color = _currentDrawingInfo->GetColor();
        if (planetPatternGFX) planetPatternGFX->sprite = _currentDrawingInfo->Pattern;
    }
}

void CircleRotator::OnFrame() {
    if (plusRocketHolder) plusRocketHolder->SetActive(containsPlusRocket);
    const auto& gm = GameManager::Instance();
    if (!gm) return;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    if (_indexNumber == a) {
        if (ringGFX) ringGFX->drawEnabled = true;
        if (planetGFXHolder) planetGFXHolder->localScale = {1.2f, 1.2f, 1.2f};
        if (!gm->IsMenuOpen()) {
            float dt = GetEngine().time.DeltaTime();
            // Negated as a float, so that a speed of INT32_MIN turns too.
            Object().Rotate(-static_cast<float>(gm->CurrentRotatorSpeed) * dt);
            // Only the active planet turns, so the steps that follow its rotation are woken here,
            // frame by frame, and stay asleep while a menu is open.
            Wake(wakeOnTurn);
        }
        // The planet stood on is worth nothing more: its old "+N" goes.
        if (addingScoreText && !addingScoreText->text.empty()) addingScoreText->text.clear();
    } else {
        if (ringGFX) ringGFX->drawEnabled = false;
        if (planetGFXHolder) planetGFXHolder->localScale = {1, 1, 1};
        if (addingScoreText) {
            int32_t d = _indexNumber - a;
            if (d <= 0) {
                addingScoreText->text.clear();
            } else {
                // Written only when it changes, so a steady frame does not touch the string.
                // to_chars, not snprintf: this runs every frame for every planet ahead.
                char buf[16] = {'+'};
                *std::to_chars(buf + 1, buf + sizeof buf - 1, addingScore).ptr = '\0';
                // The buffer holds the plus sign, up to 11 characters of a 32-bit number and the
                // terminator, 13 in all.
                if (addingScoreText->text != buf) addingScoreText->text = buf;
            }
        }
        // Everything above follows from the chain alone, which wakes this step when it changes.
        SleepFrames();
    }
}

void CircleRotator::Wake(const std::vector<Ref<Component>>& steps) {
    for (const auto& step : steps)
        if (step) step->WakeFrames();
}

void CircleRotator::OnChainChanged() {
    WakeFrames();
    Wake(wakeOnChainChange);
}

// Changes the number alone. The score and the armed circle still belong to the old distance until
// UpdateDistanceToActive runs, and the order of the registry is the caller's to keep.
void CircleRotator::UpdateIndexNumber(int32_t indexNumber) {
    _indexNumber = indexNumber;
    OnChainChanged();
}

void CircleRotator::SetContainsPlusRocket(bool contains) {
    containsPlusRocket = contains;
    OnChainChanged();
}

void CircleRotator::UpdateDistanceToActive(int32_t distance) {
    addingScore = GameManager::CalculateIncreasingScore(distance);
    OnChainChanged();
    // All three go off before one goes on, so at most one is armed. A distance of zero, below zero
    // or above 3 arms none.
    for (auto* c : {&circleCollider1, &circleCollider2, &circleCollider3})
        if (*c) (*c)->SetEnabled(false);
    if (distance == 1 && circleCollider1) circleCollider1->SetEnabled(true);
    if (distance == 2 && circleCollider2) circleCollider2->SetEnabled(true);
    if (distance == 3 && circleCollider3) circleCollider3->SetEnabled(true);
}

void CircleRotator::RefillRocket() {
    Log::Info("RefillRocket()" + std::to_string(_indexNumber) + ", " +
              std::to_string(GetEngine().random.Range(1, 100)));
    if (!rocketHolder) return;
    Scene& scene = GetScene();
    // A rocket in flight is not among these children, because Rocket::Fire has taken it off its
    // holder.
    for (auto* child : rocketHolder->Children()) scene.Destroy(*child);
    if (!rocketPrefab) return;
    SceneObject& rocketObject = scene.Instantiate(rocketPrefab, rocketHolder.Get());
    // The rocket compares this number with that of the planet it hits: only a higher one counts as
    // a landing.
    if (auto* rocket = rocketObject.GetComponent<Rocket>())
        rocket->parentUniversalIndexNumber = universalIndexNumber;
}

void CircleRotator::OnRocketLanded(Rocket* /*rocket*/, int32_t gainedScore) {
    AnalyticsManager::LogEvent("ON__COLLISION", "GAINED_SCORE", gainedScore);
    RefillRocket();

    if (auto camera = CameraController::Instance()) {
        Vec3 here = Object().Position();
        float z = camera->mainCamera ? camera->mainCamera->Object().Position().z : 0;
        // The camera keeps its own depth. With the default offset, a planet at (3, 8) sends it to
        // (3, 21).
        Vec3 target = Vec3(here.x, here.y, z) + cameraOffset;
        StartTask(camera->MoveCameraTo(target));
    }

    for (auto* c : {&circleCollider1, &circleCollider2, &circleCollider3})
        if (*c) (*c)->SetEnabled(false);

    // Counted before CheckToClearItems, while the index handed to the generator is read after it.
    // With the last planet at 5, a landing on 3 leaves 2 ahead and asks for a batch; a landing on
    // 2 does not.
    int32_t aheadCount = AllLiveCircleRotators.back()->_indexNumber - _indexNumber;
    if (aheadCount <= 2) {
        if (auto gm = GameManager::Instance()) gm->CheckToClearItems();
        if (auto generator = PlanetGenerator::Instance())
            generator->GenerateNextBatch(aheadCount, _indexNumber);
    }

    if (hitScoreAnimator) {
        static const char* const kTriggers[] = {"Hit1", "Hit2", "Hit3"};
        // HitOf has to give 1, 2 or 3 here, because the result less one indexes the names
        // unchecked.
        hitScoreAnimator->SetTrigger(kTriggers[GameManager::HitOf(gainedScore) - 1]);
    }
}

}  // namespace qvr
