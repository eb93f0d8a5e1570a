// A configured sound and the audio source that plays it.
#pragma once

#include <memory>

#include "audio/SoundName.hpp"
#include "engine/sound/AudioClip.hpp"
#include "engine/sound/AudioSource.hpp"

namespace qvr {

struct Sound {
    SoundName name = SoundName::Theme;
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    int32_t priority = 128;
    bool loop = false;
    // Filled at run time by whoever owns the record.
    Ref<AudioSource> source;

    void RefreshAudioSource() {
        if (!source) return;
        source->SetClip(clip);
        source->SetVolume(volume);
        source->SetPitch(pitch);
        source->SetPriority(priority);
        source->SetLoop(loop);
    }
};

}  // namespace qvr
