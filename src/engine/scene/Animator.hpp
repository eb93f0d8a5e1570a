// Animators with named triggers: a trigger starts its clip, which the animator plays on its own clock.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Function.hpp"
#include "engine/scene/Component.hpp"

namespace qvr {

// A clip writes the animated state for a normalised time 0..1 (called every frame while it plays,
// and once with 1 when it ends).
struct AnimationClip {
    std::string trigger;
    float duration = 0.3f;
    Function<void(float t)> apply;
};

class Animator : public Component {
public:
    void AddClip(AnimationClip clip) { clips_.push_back(std::move(clip)); }
    // Starts the clip of that trigger from its beginning; an unknown trigger is ignored.
    void SetTrigger(const std::string& name);
    // Plays when the object becomes active (for an overlay's uncovering animation).
    std::string playOnStart;

    const std::string& LastTrigger() const { return lastTrigger_; }
    int TriggerCount() const { return triggerCount_; }
    bool IsPlaying() const { return playing_ >= 0; }

    void OnStart() override;
    void OnFrame() override;

private:
    void Play(int index);
    std::vector<AnimationClip> clips_;
    std::string lastTrigger_;
    int triggerCount_ = 0;
    int playing_ = -1;
    float elapsed_ = 0;
};

}  // namespace qvr
