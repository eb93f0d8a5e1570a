// Covers the screen before a scene reload and uncovers it after the new scene starts.
#pragma once

#include "engine/scene/Animator.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class TransitionManager : public Component {
public:
    static Ref<TransitionManager> Instance() { return instance_; }
    static inline const char* Start = "Start";  // the animator's trigger

    Ref<Animator> animator;

    void OnCreate() override;
    // Covers the screen and ends 0.3 s later; the caller must be another component (this one may be hidden).
    Task StartTransition();

private:
    Task DisableAfterFadeIn(float fadeInDuration = 0.5f);
    static inline Ref<TransitionManager> instance_;
};

}  // namespace qvr
