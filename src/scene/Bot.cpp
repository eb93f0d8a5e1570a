#include "scene/Bot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.hpp"
#include "planets/CircleRotator.hpp"
#include "planets/Rocket.hpp"
#include "presentation/Menu.hpp"
#include "scene/Templates.hpp"
#include "session/GameManager.hpp"

namespace qvr {
namespace {
constexpr float kTriggerRadius[4] = {0, PlanetSizes::kTrigger1, PlanetSizes::kTrigger2,
                                     PlanetSizes::kTrigger3};

Rocket* WaitingRocket(const CircleRotator& planet) {
    if (!planet.rocketHolder) return nullptr;
    for (auto* child : planet.rocketHolder->Children())
        if (auto* r = child->GetComponent<Rocket>(); r && !r->IsFired() && !child->IsDestroyed()) return r;
    return nullptr;
}

// How far (world units) the flight line from `origin` along `dir` passes from `point`; negative when behind.
float MissDistance(Vec2 origin, Vec2 dir, Vec2 point) {
    Vec2 v = point - origin;
    if (Dot(v, dir) <= 0) return -1;
    return std::abs(Cross(dir, v));
}
}  // namespace

int32_t Bot::LongestClearJump() const {
    auto gm = GameManager::Instance();
    auto& registry = CircleRotator::AllLiveCircleRotators;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    if (a < 0 || static_cast<size_t>(a) >= registry.size()) return -1;
    Vec2 c = registry[static_cast<size_t>(a)]->Object().Position().xy();
    // The longest jump whose straight path does not cross a nearer planet's trigger circle.
    for (int32_t d = 3; d >= 1; --d) {
        const size_t j = static_cast<size_t>(a) + static_cast<size_t>(d);  // both are 0 or more
        if (j >= registry.size()) continue;
        Vec2 target = registry[j]->Object().Position().xy();
        Vec2 dir = (target - c).Normalized();
        bool clear = true;
        for (int32_t k = 1; k < d; ++k) {
            Vec2 p = registry[static_cast<size_t>(a) + static_cast<size_t>(k)]->Object().Position().xy();
            float miss = MissDistance(c, dir, p);
            if (miss >= 0 && miss < kTriggerRadius[k] + RocketSizes::kWidth) clear = false;
        }
        if (clear) return a + d;
    }
    return a + 1;
}

// The offer is taken once per game-over panel (a video closed early leaves PLAY AGAIN); every other panel's
// choice is its main button.
Ref<Button> Bot::PanelChoice(const GameManager& gm) const {
    if (!gm.menu) return {};
    const Menu& menu = *gm.menu;
    if (menu.OfferShown() && !offerTaken_) return menu.whatAdButton;
    return menu.MainButton();
}

bool Bot::ChoosePlan(const Engine& /*engine*/) {
    plan_.target = LongestClearJump();
    if (plan_.target < 0) return false;
    bool wellTimed = random_.Range(0.0f, 1.0f) < skill_ || skill_ >= 1;
    plan_.offsetDegrees = 0;
    if (!wellTimed) {
        float off = random_.Range(12.0f, 45.0f);
        plan_.offsetDegrees = random_.Range(0, 2) == 0 ? off : -off;
    }
    return static_cast<size_t>(plan_.target) < CircleRotator::AllLiveCircleRotators.size();
}

Bot Bot::WithTiming(uint64_t seed, float timingSpreadMs) {
    Bot bot(seed, 1.0f);
    bot.timingSpread_ = timingSpreadMs / 1000.0f;
    return bot;
}

float Bot::StandardNormal() {
    // Box-Muller on the bot's own generator; u1 is never 0, so the logarithm stays finite.
    double u1 = (static_cast<double>(random_.NextU32()) + 0.5) / 4294967296.0;
    double u2 = static_cast<double>(random_.NextU32()) / 4294967296.0;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2));
}

bool Bot::PressOnTime(const Engine& engine, Vec2 centre, Vec2 up) {
    float now = engine.time.GameTime();
    float dt = engine.time.DeltaTime() > 0 ? engine.time.DeltaTime() : 1.0f / 60.0f;
    if (!pressAt_) {
        plan_.target = LongestClearJump();
        auto& registry = CircleRotator::AllLiveCircleRotators;
        if (plan_.target < 0 || static_cast<size_t>(plan_.target) >= registry.size()) return false;
        Vec2 toTarget = registry[static_cast<size_t>(plan_.target)]->Object().Position().xy() - centre;
        // The planet turns clockwise at a positive speed: how far the rocket still turns, in its own sense,
        // before it points at the target, and when that is.
        float speed = static_cast<float>(GameManager::Instance()->CurrentRotatorSpeed);
        float ahead = std::atan2(Cross(up, toTarget), Dot(up, toTarget)) * kRad2Deg;  // counter-clockwise
        float alignIn = 0;
        if (speed != 0) {
            float turn = 360.0f / std::abs(speed);
            float angle = std::fmod(speed > 0 ? -ahead : ahead, 360.0f);
            alignIn = (angle < 0 ? angle + 360.0f : angle) / std::abs(speed);
            if (alignIn < kReactionSeconds) alignIn += std::ceil((kReactionSeconds - alignIn) / turn) * turn;
        }
        pressAt_ = now + alignIn + *timingSpread_ * StandardNormal();
    }
    // The press goes into the frame that ends nearest the moment meant.
    return now + dt >= *pressAt_ - dt / 2;
}

InputFrame Bot::Decide(const Engine& engine) {
    InputFrame in;
    auto gm = GameManager::Instance();
    if (!gm) return in;
    float now = engine.time.GameTime();
    if (gm->IsMenuOpen()) {
        pressAt_.reset();  // the planet stood still: a planned press no longer fits
        Ref<Button> button = PanelChoice(*gm);
        if (!button || !button->Visible()) return in;
        if (!seenButton_ || seenButton_.Get() != button.Get()) {
            seenButton_ = button;
            clickAt_ = now + 1.0f;
        }
        if (now >= clickAt_) {
            clickName_ = button->Object().Name();
            in.clickWidget = &clickName_;
            seenButton_ = {};
            if (gm->menu && button.Get() == gm->menu->whatAdButton.Get()) offerTaken_ = true;
        }
        return in;
    }
    seenButton_ = {};
    offerTaken_ = false;
    if (gm->IsLoosed()) return in;
    auto& registry = CircleRotator::AllLiveCircleRotators;
    int32_t a = gm->getCurrentActiveCircleRotatorIndex();
    if (a < 0 || static_cast<size_t>(a) >= registry.size()) return in;
    CircleRotator& planet = *registry[static_cast<size_t>(a)];
    Rocket* rocket = WaitingRocket(planet);
    if (!rocket) return in;
    if (!plannedRocket_ || plannedRocket_.Get() != rocket) {
        // A new rocket: let the planets ahead finish gliding into place before aiming.
        plannedRocket_ = RefTo(rocket);
        readyAt_ = now + 0.35f;
        if (timingSpread_) {
            pressAt_.reset();
            return in;
        }
        turned_ = 0;
        bestMiss_ = std::numeric_limits<float>::infinity();
        takeBest_ = false;
        if (!ChoosePlan(engine)) plannedRocket_ = {};
        return in;
    }
    if (timingSpread_) {
        if (now >= readyAt_)
            in.space = PressOnTime(engine, planet.Object().Position().xy(), rocket->Object().Up());
        return in;
    }
    if (now < readyAt_ || static_cast<size_t>(plan_.target) >= registry.size()) return in;

    // The planet turns (clockwise) before the rocket's step reads the press, so aim one frame ahead.
    float dt = engine.time.DeltaTime() > 0 ? engine.time.DeltaTime() : 1.0f / 60.0f;
    float step = -static_cast<float>(gm->CurrentRotatorSpeed) * dt;
    Vec2 c = planet.Object().Position().xy();
    Vec2 target = registry[static_cast<size_t>(plan_.target)]->Object().Position().xy();
    Vec2 aimPoint = c + Rotate(target - c, plan_.offsetDegrees);
    Vec2 up = rocket->Object().Up();
    float missNow = MissDistance(c, Rotate(up, step), aimPoint);
    float missNext = MissDistance(c, Rotate(up, 2 * step), aimPoint);
    int32_t distance = plan_.target - a;
    float tolerance = (distance >= 1 && distance <= 3 ? kTriggerRadius[distance] : 1.5f) * 0.7f;
    if (plan_.offsetDegrees != 0) tolerance = 1.0f;
    const bool closest = missNow >= 0 && (missNext < 0 || missNow <= missNext);
    if (closest && (missNow < tolerance || (takeBest_ && missNow <= bestMiss_ + 1e-3f))) {
        in.space = true;
        return in;
    }
    if (closest) bestMiss_ = std::min(bestMiss_, missNow);
    // A whole turn without the shot lining up: the frame time turns the rocket past it in steps too coarse.
    // A nearer planet misses by less for the same angle; on the nearest, take the best line a turn gives.
    turned_ += std::abs(step);
    if (turned_ >= 360) {
        turned_ = 0;
        if (plan_.target > a + 1) {
            plan_.target = a + 1;
            bestMiss_ = std::numeric_limits<float>::infinity();
        } else {
            takeBest_ = true;
        }
    }
    return in;
}

}  // namespace qvr
