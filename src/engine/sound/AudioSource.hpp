// An audio source: a clip with volume, pitch, priority and loop, played by the engine's mixer.
#pragma once

#include <memory>

#include "engine/scene/Component.hpp"
#include "engine/sound/AudioClip.hpp"
#include "engine/sound/AudioMixer.hpp"

namespace qvr {

class AudioSource : public Component {
public:
    AudioSource() { AddKind(ComponentKind::AudioSource); }
    void SetClip(std::shared_ptr<const AudioClip> clip) {
        clip_ = std::move(clip);
        voice_.clip = clip_.get();
        voice_.Stop();
    }
    // For a clip made after its source started: a play already asked for goes on, from the clip's start.
    void HandOverClip(std::shared_ptr<const AudioClip> clip) {
        clip_ = std::move(clip);
        voice_.clip = clip_.get();
    }
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }

    float Volume() const { return voice_.volume; }
    void SetVolume(float v) { voice_.volume = v; }
    float Pitch() const { return voice_.pitch; }
    void SetPitch(float p) { voice_.pitch = p; }
    int Priority() const { return voice_.priority; }
    void SetPriority(int p) { voice_.priority = p; }
    bool Loop() const { return voice_.loop; }
    void SetLoop(bool l) { voice_.loop = l; }

    void Play() { voice_.Play(); }  // from the beginning, also when already playing
    void Stop() { voice_.Stop(); }
    void Pause() { voice_.Pause(); }
    void UnPause() { voice_.UnPause(); }
    bool IsPlaying() const { return voice_.IsAudible(); }
    bool IsPaused() const { return voice_.playing && voice_.paused; }

    AudioVoice& Voice() { return voice_; }

private:
    std::shared_ptr<const AudioClip> clip_;
    AudioVoice voice_;
};

}  // namespace qvr
