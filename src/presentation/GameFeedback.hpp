// The game's answers to what happens in a run: a "+N" pop-up and a burst on a landing (with the count of
// a streak of tens), a burst, flash and drawing shake on a lost rocket, the plus-rocket badge flying to
// the rocket that replaces it, the best score under the score (following the count-up), the pop of the
// game-over panel's "NEW BEST", a banner in the HUD band and the stars' tint at each colour band, and the
// idle flame on the home panel.
//
// Driven by the session's PlayFeedback; it only draws and plays sounds, from a random stream of its own,
// so a run plays out the same with it and without it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Random.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/ParticleEmitter.hpp"
#include "engine/scene/Component.hpp"
#include "presentation/FeedbackStyle.hpp"
#include "presentation/PlaySession.hpp"

namespace qvr {

class GameFeedback : public Component {
public:
    // Scene references, set before the creation step.
    Ref<Camera> camera;
    Ref<ParticleEmitter> landingBurst, lossBurst;          // world emitters, emitting only in bursts
    std::array<Ref<TextLabel>, feedback::kPopups> popups;  // world-space labels
    Ref<Image> flash;
    Ref<Image> badge;        // the HUD's plus-rocket badge
    Ref<Image> flyingBadge;  // a copy of it, which flies
    Ref<TextLabel> banner, bestLine;
    Ref<TextLabel> newBest;  // shown by the menu; popped here
    Ref<Image> stars;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    // Where a world point shows on the canvas, as the window draws both.
    Vec2 WorldToCanvas(Vec2 world) const;

private:
    struct Timer {
        float age = 0, seconds = 0;
        bool Running() const { return age < seconds; }
        float Progress() const { return seconds > 0 ? std::clamp(age / seconds, 0.0f, 1.0f) : 1; }
        void Start(float s) { age = 0, seconds = s; }
    };

    void Landed(const Landing& landing);
    void RocketLost(Vec2 where);
    void RocketSaved(Vec2 where);
    void ShowPopup(const Landing& landing);
    void ShowBest(int32_t best);
    void ScoreShown(int32_t score);
    void ShowBanner(int32_t milestone);
    void TintStars(int32_t score);
    void Animate(float dt);

    Random random_{0xFEEDu};  // the effects' own stream: the game's is never drawn from here
    std::array<Timer, feedback::kPopups> popupTimers_{};
    std::array<Vec2, feedback::kPopups> popupFrom_{};
    int nextPopup_ = 0;
    Timer flashTimer_, shakeTimer_, flyTimer_, bannerTimer_, newBestTimer_, tintTimer_;
    Vec2 flyFrom_, flyTo_;
    float newBestSize_ = 0;
    Color tintFrom_ = colors::White, tintTo_ = colors::White;
    int32_t bestAtStart_ = 0, bestShown_ = -1;
    bool newBestWasShown_ = false;
    CallbackToken landed_ = 0, lost_ = 0, saved_ = 0, shown_ = 0;
    Ref<PlaySession> session_;
};

}  // namespace qvr
