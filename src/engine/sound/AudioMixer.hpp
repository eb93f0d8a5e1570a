// Software audio model: voices (what plays, how loud, where it is) and the mixer that turns them into PCM.
//
// The engine owns the audio state; a front-end's audio device only pulls mixed frames. The desktop
// front-end streams them through OpenAL Soft, the browser through OpenAL on WebAudio. Both pull from the
// main loop, so the mixer and its voices are used from one thread and take no locks: the registry is
// thread-compatible, not thread-safe.
#pragma once

#include <vector>

#include "engine/sound/AudioClip.hpp"

namespace qvr {

// One playing (or ready) sound. The owner keeps it alive for as long as it is registered with a mixer.
struct AudioVoice {
    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;     // playback speed; 2 = an octave up and half as long. <= 0 holds the voice silent.
    int priority = 128;  // lower number = more important; decides who is dropped when the mixer is full
    bool loop = false;
    bool playing = false;
    bool paused = false;  // a paused voice keeps its position and stays "playing"
    double position = 0;  // in source samples

    void Play() {  // restarts from the beginning, also when already playing or paused
        playing = true;
        paused = false;
        position = 0;
    }
    void Stop() {
        playing = false;
        paused = false;
        position = 0;
    }
    void Pause() { paused = true; }
    void UnPause() { paused = false; }
    bool IsAudible() const { return playing && !paused; }
};

class AudioMixer {
public:
    static constexpr int kDefaultCapacity = 64;

    // All storage is reserved here, so neither Mix nor (un)registering allocates afterwards.
    explicit AudioMixer(int capacity = kDefaultCapacity);

    // Adds a voice to the mix. Registering a voice twice is a no-op. When the mixer is full, the least
    // important voice (highest priority number; the latest registered among equals) is evicted if the new
    // one is strictly more important; otherwise the new voice is the one dropped. Nothing is logged either
    // way: losing a voice under load is normal. Returns whether `voice` is registered afterwards.
    bool Register(AudioVoice* voice);
    void Unregister(AudioVoice* voice);  // unknown voices are ignored
    bool IsRegistered(const AudioVoice* voice) const;
    int VoiceCount() const { return static_cast<int>(voices_.size()); }
    int Capacity() const { return capacity_; }

    float listenerVolume = 1;

    // Writes `frames` interleaved frames of `channels` samples at `outSampleRate` into `out`, and advances
    // every audible voice. Mono clips go to every channel alike. Samples below the soft-clip knee pass
    // through unchanged; louder sums are bent smoothly towards -1..1.
    void Mix(float* out, int frames, int outSampleRate, int channels);

    // Largest absolute output sample written by the last Mix (0..1).
    float PeakOfLastMix() const { return peak_; }
    // Whether anything has pulled a mix yet: a run with no audio output never does, and sound that
    // only ever plays can wait to be made until then.
    bool HasMixed() const { return mixed_; }

private:
    int capacity_;
    std::vector<AudioVoice*> voices_;  // reserved to capacity_; never grows past it
    float peak_ = 0;
    bool mixed_ = false;
};

}  // namespace qvr
