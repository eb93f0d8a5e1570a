/*
 * Answers the session's landing, loss, save and score events with pop-ups, bursts, a flash, a
 * shake, a flying badge, a banner and star tints. The handlers, added in OnStart and removed in
 * OnDestroy, set an effect's starting values and start its timer; bursts and sound are set off at
 * once. Animate then adds the frame's time to the running timers and works out positions, sizes
 * and alphas from their progress. A handler therefore never has to wait, and a repeated event
 * simply restarts its effect.
 */
#include "presentation/GameFeedback.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/AudioManager.hpp"
#include "engine/Engine.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {
namespace fb = feedback;

namespace {
// 0 for "+1", 1 for "+5", 2 for "+10" (and anything larger).
size_t JumpClass(int32_t gained) { return gained >= 10 ? 2 : gained >= 5 ? 1 : 0; }

// From 0.6 past 1 and back to 1 as t goes 0..1: a pop that settles.
float Pop(float t) { return t >= 1 ? 1 : 0.6f + 0.4f * t + 0.25f * std::sin(kPi * t); }

// Ignores a missing label and an unchanged state, so Animate can call it every frame without
// switching the object again.
void Show(const Ref<TextLabel>& l, bool shown) {
    if (l && l->Object().ActiveSelf() != shown) l->Object().SetActive(shown);
}
void Show(const Ref<Image>& i, bool shown) {
    if (i && i->Object().ActiveSelf() != shown) i->Object().SetActive(shown);
}
}  // namespace

void GameFeedback::OnStart() {
    session_ = PlaySession::Current();
    if (!session_) return;
    landed_ = session_->feedback.OnLanded.Add(this, &GameFeedback::Landed);
    lost_ = session_->feedback.OnRocketLost.Add(this, &GameFeedback::RocketLost);
    saved_ = session_->feedback.OnRocketSaved.Add(this, &GameFeedback::RocketSaved);
    shown_ = session_->feedback.OnScoreShown.Add(this, &GameFeedback::ScoreShown);
    bestAtStart_ = session_->getHighScore();
    ShowBest(bestAtStart_);
    // Read once here, because Animate overwrites the font size while the headline is visible.
    if (newBest) newBestSize_ = newBest->fontSize;
    TintStars(session_->getScore());
    tintTimer_.Start(0);
    for (auto& p : popups) Show(p, false);
    Show(flash, false);
    Show(flyingBadge, false);
    Show(banner, false);
}

void GameFeedback::OnDestroy() {
    if (!session_) return;
    session_->feedback.OnLanded.Remove(landed_);
    session_->feedback.OnRocketLost.Remove(lost_);
    session_->feedback.OnRocketSaved.Remove(saved_);
    session_->feedback.OnScoreShown.Remove(shown_);
}

Vec2 GameFeedback::WorldToCanvas(Vec2 world) const {
    const ViewShape& view = GetEngine().view;
    Affine2 toPixels;
    // Without a usable camera the point falls back to the middle of the 1080 x 1920 canvas.
    if (!camera || !camera->WorldToPixels(view.width, view.height, toPixels)) return {540, 960};
    return CanvasTransform::Fit(view).ToCanvas(toPixels.Apply(world));
}

// ---- What happens -----------------------------------------------------------------------------------

void GameFeedback::Landed(const Landing& landing) {
    ShowPopup(landing);
    if (landingBurst) {
        landingBurst->startColor = landing.color;
        // The same colour with zero alpha, so the particles fade out without changing hue.
        landingBurst->endColor = Color(landing.color.r, landing.color.g, landing.color.b, 0);
        landingBurst->Burst(landing.where, fb::kLandingParticles);
    }
    // Only a crossing counts: going from 95 to 105 shows the banner for 100, going from 100 to 110
    // does not.
    for (int32_t m : fb::kMilestones)
        if (landing.previousScore < m && landing.score >= m) ShowBanner(m);
    TintStars(landing.score);
}

void GameFeedback::RocketLost(Vec2 where) {
    if (lossBurst) lossBurst->Burst(where, fb::kLossParticles);
    flashTimer_.Start(fb::kFlashSeconds);
    shakeTimer_.Start(fb::kShakeSeconds);
}

void GameFeedback::RocketSaved(Vec2 where) {
    // In the flying copy's frame: the middle of the window's canvas, where the badge's anchor moved it from.
    flyFrom_ = badge ? badge->PlacedCenter(CanvasTransform::Fit(GetEngine().view)) : Vec2{540, 960};
    // Worked out once, at the save; the badge keeps flying to this canvas point even if the camera
    // moves meanwhile.
    flyTo_ = WorldToCanvas(where);
    flyTimer_.Start(fb::kFlySeconds);
    if (auto audio = AudioManager::Instance()) audio->PlayGainRocket();
}

void GameFeedback::ShowPopup(const Landing& landing) {
    const auto& label = popups[static_cast<size_t>(nextPopup_)];
    if (!label) return;
    const size_t jump = JumpClass(landing.gained);
    // "+10 x3": small fixed text, written only on a landing.
    char text[24] = {'+'};
    // Ten characters hold the largest int32, 2147483647; the later limit of one less than the
    // buffer leaves room for the terminator.
    char* end = std::to_chars(text + 1, text + 11, landing.gained).ptr;
    // The count appears from the second ten in a row; a tensInRow of 1 leaves just "+10".
    if (landing.tensInRow >= 2) {
        *end++ = ' ';
        *end++ = 'x';
        end = std::to_chars(end, text + sizeof text - 1, landing.tensInRow).ptr;
    }
    *end = '\0';
    label->text = text;
    label->fontSize = fb::kPopupSize[jump];
    label->color = fb::kPopupColor[jump];
    // Kept apart from the label, because Animate computes each position afresh from this start.
    popupFrom_[static_cast<size_t>(nextPopup_)] = landing.where + Vec2{0, fb::kPopupStartUp};
    popupTimers_[static_cast<size_t>(nextPopup_)].Start(fb::kPopupSeconds);
    Show(label, true);
    // The slots are used in turn, so a fourth pop-up within 0.8 seconds takes over the oldest.
    nextPopup_ = (nextPopup_ + 1) % fb::kPopups;
}

void GameFeedback::ShowBest(int32_t best) {
    bestShown_ = best;
    if (!bestLine) return;
    char text[24] = "BEST ";
    *std::to_chars(text + 5, text + sizeof text - 1, best).ptr = '\0';
    bestLine->text = text;
}

// In the best score's place in the HUD band, in the new colour band's accent: no target is ever there,
// and no landing's pop-up rises that far.
// During a record run the best is the score as it counts up, never the score the count-up heads for.
void GameFeedback::ScoreShown(int32_t score) {
    // With a best of 50 at the start, a shown score of 40 leaves the line at 50 and 63 moves it to
    // 63. The text is rewritten only when that number changes.
    const int32_t best = std::max(bestAtStart_, score);
    if (best != bestShown_) ShowBest(best);
}

void GameFeedback::ShowBanner(int32_t milestone) {
    if (!banner) return;
    char text[16];
    *std::to_chars(text, text + sizeof text - 2, milestone).ptr = '\0';
    banner->text = text;
    banner->text += '!';
    // The last milestone reached decides: 200 passes the first two tests and ends with band 2, the
    // third accent. Band 0 is the one below 100.
    size_t band = 0;
    for (size_t i = 0; i < fb::kMilestones.size(); ++i)
        if (milestone >= fb::kMilestones[i]) band = i + 1;
    banner->color = fb::kBandAccent[band];
    bannerTimer_.Start(fb::kBannerSeconds);
    Show(banner, true);
    // The two share one place; Animate brings the best line back when the banner's time is up.
    Show(bestLine, false);
}

void GameFeedback::TintStars(int32_t score) {
    size_t band = 0;
    for (size_t i = 0; i < fb::kMilestones.size(); ++i)
        if (score >= fb::kMilestones[i]) band = i + 1;
    const Color tint = fb::kStarTint[band];
    // Compared with the target rather than the current colour, so a landing in the middle of a
    // fade does not restart it.
    if (NearlyEqual(tint, tintTo_)) return;
    // Starts from the colour on screen, so a new tint during a fade goes on without a jump.
    tintFrom_ = stars ? stars->color : colors::White;
    tintTo_ = tint;
    tintTimer_.Start(fb::kStarTintSeconds);
}

// ---- Every frame ------------------------------------------------------------------------------------

void GameFeedback::OnFrame() { Animate(GetEngine().time.DeltaTime()); }

void GameFeedback::Animate(float dt) {
    for (size_t i = 0; i < popups.size(); ++i) {
        Timer& timer = popupTimers_[i];
        const auto& label = popups[i];
        if (!label || !label->Object().ActiveSelf()) continue;
        timer.age += dt;
        const float t = timer.Progress();
        // The square root makes the rise quick at first, and the squared fade comes late: at
        // progress 0.25 the label has risen half of 2.6 units and its alpha is still 0.94.
        label->Object().localPosition =
            Vec3(popupFrom_[i].x, popupFrom_[i].y + fb::kPopupRise * std::sqrt(t), 0);
        label->color.a = 1 - t * t;
        if (!timer.Running()) Show(label, false);
    }

    // RocketLost only starts the timer; the flash itself is switched on here, and off again when
    // the time has run out.
    if (flash && (flashTimer_.Running() || flash->Object().ActiveSelf())) {
        flashTimer_.age += dt;
        flash->color.a = fb::kFlashAlpha * (1 - flashTimer_.Progress());
        Show(flash, flashTimer_.Running());
    }

    if (camera) {
        if (shakeTimer_.Running()) {
            shakeTimer_.age += dt;
            const float reach = fb::kShakeWorld * (1 - shakeTimer_.Progress());
            // A new random direction each frame, with a length that shrinks from 0.45 towards 0.
            camera->drawOffset = Rotate(Vec2{reach, 0}, random_.Range(0.0f, 360.0f));
            // Cleared in the frame the shake ends, so the drawing does not stay displaced.
            if (!shakeTimer_.Running()) camera->drawOffset = {};
        } else if (camera->drawOffset.x != 0 || camera->drawOffset.y != 0) {
            camera->drawOffset = {};
        }
    }

    if (flyingBadge && (flyTimer_.Running() || flyingBadge->Object().ActiveSelf())) {
        flyTimer_.age += dt;
        const float t = SmoothStep(0, 1, flyTimer_.Progress());
        const Vec2 size = flyingBadge->size;
        flyingBadge->center = Mix(flyFrom_, flyTo_, t);
        // Shrinks from the badge's own width to 0.4 of it: a badge of 100 is 70 wide when t is
        // 0.5, with an alpha of 0.75.
        const float side = (badge ? badge->size.x : size.x) * Mix(1.0f, fb::kFlyEndScale, t);
        if (size.x != side) flyingBadge->size = {side, side};
        flyingBadge->color.a = 1 - 0.5f * t;
        Show(flyingBadge, flyTimer_.Running());
    }

    if (banner && banner->Object().ActiveSelf()) {
        bannerTimer_.age += dt;
        // The pop fills the first 0.25 seconds. Halfway through it Pop gives 0.6 + 0.2 + 0.25 =
        // 1.05, a font size of 48.3, before it settles at 46.
        const float pop = Pop(std::min(1.0f, bannerTimer_.age / fb::kBannerPopSeconds));
        banner->fontSize = fb::kBannerSize * pop;
        const float t = bannerTimer_.Progress();
        // Opaque for the first 70 percent, then a straight fade: 0.85 gives an alpha of 0.5.
        banner->color.a = t < 0.7f ? 1 : 1 - (t - 0.7f) / 0.3f;
        if (!bannerTimer_.Running()) {
            Show(banner, false);
            Show(bestLine, true);
        }
    }

    if (newBest) {
        const bool shown = newBest->Object().ActiveInHierarchy();
        // The headline is not switched on here; the change from hidden to shown is noticed by
        // comparing with the last frame, and each new showing pops again.
        if (shown && !newBestWasShown_) newBestTimer_.Start(fb::kNewBestPopSeconds);
        newBestWasShown_ = shown;
        if (shown) {
            newBestTimer_.age += dt;
            const float pop = Pop(newBestTimer_.Progress());
            // The age runs on after the pop, so the size keeps swinging between 0.94 and 1.06 of
            // newBestSize_ once a second.
            const float breathe = 1 + fb::kNewBestBreathe * std::sin(2 * kPi * newBestTimer_.age);
            newBest->fontSize = newBestSize_ * (newBestTimer_.Running() ? pop : breathe);
        }
    }

    if (stars && tintTimer_.Running()) {
        tintTimer_.age += dt;
        stars->color = Lerp(tintFrom_, tintTo_, tintTimer_.Progress());
    }
}

}  // namespace qvr
