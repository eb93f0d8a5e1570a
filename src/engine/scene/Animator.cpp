/*
 * Plays one clip at a time: a trigger picks the clip and wakes the per-frame step, which advances
 * it by the scene clock and sleeps again once nothing plays.
 */
#include "engine/scene/Animator.hpp"

#include "engine/core/Time.hpp"
#include "engine/scene/Scene.hpp"

namespace qvr {

void Animator::SetTrigger(const std::string& name) {
    lastTrigger_ = name;
    ++triggerCount_;
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].trigger == name) {
            Play(static_cast<int>(i));
            return;
        }
}

void Animator::Play(int index) {
    playing_ = index;
    elapsed_ = 0;
    WakeFrames();
    if (auto& apply = clips_[static_cast<size_t>(index)].apply) apply(0);
}

void Animator::OnStart() {
    if (!playOnStart.empty()) SetTrigger(playOnStart);
}

void Animator::OnFrame() {
    if (playing_ < 0) {
        SleepFrames();  // until a clip plays
        return;
    }
    auto& clip = clips_[static_cast<size_t>(playing_)];
    elapsed_ += GetScene().Clock().DeltaTime();
    float t = clip.duration > 0 ? elapsed_ / clip.duration : 1.0f;
    if (t >= 1) {
        // Cleared before the final apply, so a trigger set from inside that call starts its clip
        // and is not wiped out afterwards.
        playing_ = -1;
        if (clip.apply) clip.apply(1);
    } else if (clip.apply) {
        clip.apply(t);
    }
}

}  // namespace qvr
