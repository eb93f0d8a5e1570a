// A newcomer's first steps: until the first landing of the install, a hint beside the active planet says
// when to tap and a faint dotted line shows where the rocket would fly. The first landing puts
// "tutorial_done" = 1 in the store, so the hint never comes back.
#pragma once

#include <array>

#include "engine/core/CallbackList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"
#include "presentation/FeedbackStyle.hpp"
#include "presentation/PlaySession.hpp"

namespace qvr {

class FirstSteps : public Component {
public:
    static constexpr const char* kStoreKey = "tutorial_done";

    // Scene references, set before the creation step.
    Ref<TextLabel> hint;  // world-space
    std::array<Ref<SpriteRenderer>, feedback::kPathDots> path;
    float rocketRim = 0;  // how far from the planet's centre the rocket stands

    void OnStart() override;
    void OnDestroy() override;

    bool IsDone() const { return done_; }
    bool IsShowing() const { return showing_; }

private:
    void Landed(const Landing& landing);
    void SetShowing(bool shown);
    void Place();
    // Places the hint after the frame's steps, once the active planet has turned: the path never lags
    // the rocket by a frame.
    Task FollowActivePlanet();

    bool done_ = false, showing_ = true;
    CallbackToken landed_ = 0;
    Ref<PlaySession> session_;
};

}  // namespace qvr
