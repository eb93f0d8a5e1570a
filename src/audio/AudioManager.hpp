// Owns the game's named sounds: plays, pauses, resumes and stops them with optional fades, silences all
// sound through the listener volume (pause and mute), and keeps the mute switch as "is_muted".
// Kept across scene loads; the copy a reload creates removes itself.
#pragma once

#include <vector>

#include "audio/Singleton.hpp"
#include "audio/Sound.hpp"
#include "engine/core/Function.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class AudioManager : public Singleton<AudioManager> {
public:
    static Ref<AudioManager> Instance() { return instance_; }
    // Gives sound `name` the clip it was listed without (made later); false when it already has one.
    bool HandOverClip(SoundName name, const std::shared_ptr<const AudioClip>& clip);

    std::vector<Sound> sounds;  // the sound table, in configuration order

    void OnCreate() override;

    void PlayTheme(bool withFade = false, float lerpInSeconds = 0.3f) {
        Play(SoundName::Theme, withFade, lerpInSeconds);
    }
    void StopTheme(bool withFade = false, float lerpInSeconds = 0.3f) {
        Stop(SoundName::Theme, withFade, lerpInSeconds);
    }
    void PlayLoose(bool withFade = false, float lerpInSeconds = 0.3f);
    void PlayHit1(bool withFade = false, float lerpInSeconds = 0.3f) {
        Play(SoundName::Hit1, withFade, lerpInSeconds);
    }
    void PlayHit2(bool withFade = false, float lerpInSeconds = 0.3f) {
        Play(SoundName::Hit2, withFade, lerpInSeconds);
    }
    void PlayHit3(bool withFade = false, float lerpInSeconds = 0.3f) {
        Play(SoundName::Hit3, withFade, lerpInSeconds);
    }
    void PlayGainRocket(bool withFade = false, float lerpInSeconds = 0.3f) {
        Play(SoundName::GainRocket, withFade, lerpInSeconds);
    }
    void PauseAllSounds(bool withFade = false, float lerpInSeconds = 0.3f);
    void UnPauseAllSounds(bool withFade = false, float lerprInSeconds = 0.3f);
    void ToggleMutedState() { SetMuteState(!isMuted, false); }
    void SetMuteState(bool isMute, bool isInit = false);
    bool GetMutedState() const { return isMuted; }
    bool GetIsPaused() const { return IsPaused; }

    // Fades one source's volume (or the listener volume) linearly; `method` runs one frame after the end.
    static Task LerpVolume(float lerpInSeconds, const Ref<AudioSource>& source, float toVolume,
                           Function<void()> method = nullptr);
    Task LerpAudioListenerVolume(float lerpInSeconds, float toVolume, Function<void()> method = nullptr);

private:
    Sound* Find(SoundName name);
    Sound* ReadyToSound(SoundName name, bool withFade, float lerpInSeconds);
    void Play(SoundName name, bool withFade, float lerpInSeconds);
    void Pause(SoundName name, bool withFade, float lerpInSeconds);
    void UnPause(SoundName name, bool withFade, float lerpInSeconds);
    void Stop(SoundName name, bool withFade, float lerpInSeconds);

    static inline Ref<AudioManager> instance_;
    bool isMuted = false;
    bool IsPaused = false;
};

}  // namespace qvr
