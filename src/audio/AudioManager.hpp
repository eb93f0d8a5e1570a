// Owns the game's named sounds (placeholder until the audio manager lands: every call is silent).
#pragma once

#include "platform/Component.hpp"

namespace qvr {

class AudioManager : public Component {
public:
    static Ref<AudioManager> Instance() { return instance_; }
    void OnCreate() override { instance_ = RefTo(this); }

    void PlayTheme(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void StopTheme(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PlayLoose(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PlayHit1(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PlayHit2(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PlayHit3(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PlayGainRocket(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void PauseAllSounds(bool /*withFade*/ = false, float /*lerpInSeconds*/ = 0.3f) {}
    void UnPauseAllSounds(bool /*withFade*/ = false, float /*lerprInSeconds*/ = 0.3f) {}
    void ToggleMutedState() {}
    bool GetMutedState() const { return false; }

private:
    static inline Ref<AudioManager> instance_;
};

}  // namespace qvr
