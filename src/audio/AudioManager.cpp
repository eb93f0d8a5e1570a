/*
 * Plays, pauses and stops sounds by name, each through its own AudioSource, and sets the overall
 * level through the engine's listener volume. OnCreate has to run first: it gives the entries in
 * sounds their sources, and without one Play, UnPause, Pause and Stop do nothing. Fades of one
 * sound move its source's volume, while muting and pausing everything move the shared listener
 * volume. isMuted and IsPaused are kept apart so that lifting one does not bring back sound the
 * other still holds off.
 */
#include "audio/AudioManager.hpp"

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/LinearFade.hpp"
#include "services/AnalyticsManager.hpp"

namespace qvr {

void AudioManager::OnCreate() {
    if (instance_) {
        // The copy every reload creates: only this component goes, its object stays.
        GetScene().Destroy(*this);
        return;
    }
    instance_ = RefTo(this);
    GetScene().KeepAcrossLoads(Object());
    for (auto& sound : sounds) {
        sound.source = RefTo(Object().AddComponent<AudioSource>());
        sound.RefreshAudioSource();
    }
    // With nothing stored the default 0 means unmuted. Passing true for isInit below applies the
    // state without logging an event or writing the value back.
    bool muted = GetEngine().Store().GetInt("is_muted", 0) > 0;
    isMuted = muted;
    SetMuteState(muted, true);
}

void AudioManager::SetMuteState(bool isMute, bool isInit) {
    if (!isInit) {
        AnalyticsManager::LogEvent(isMute ? "MENU_MUTE" : "MENU_UNMUTE");
        GetEngine().Store().SetInt("is_muted", isMute ? 1 : 0);
    }
    isMuted = isMute;
    auto& listener = GetEngine().audio.listenerVolume;
    if (isMute)
        listener = 0;
    else if (!IsPaused)
        listener = 1;
    // Unmuting while paused leaves the listener silent until UnPauseAllSounds.
}

// Fills an empty entry only: an unknown name or an entry that already has a clip gives false and
// changes nothing. Without a source yet, the entry alone keeps the clip.
bool AudioManager::HandOverClip(SoundName name, const std::shared_ptr<const AudioClip>& clip) {
    Sound* s = Find(name);
    if (!s || s->clip) return false;
    s->clip = clip;
    if (s->source) s->source->HandOverClip(clip);
    return true;
}

Sound* AudioManager::Find(SoundName name) {
    for (auto& s : sounds)
        if (s.name == name) return &s;
    return nullptr;
}

// Play and UnPause set the volume the same way: at once, or from 0 with a fade up to the entry's volume.
Sound* AudioManager::ReadyToSound(SoundName name, bool withFade, float lerpInSeconds) {
    Sound* s = Find(name);
    if (!s || !s->source) return nullptr;
    if (withFade) {
        // Silence comes first because LerpVolume takes its start from the source's current volume.
        // For an entry at 0.8 the fade then passes 0.4 halfway.
        s->source->SetVolume(0);
        StartTask(LerpVolume(lerpInSeconds, s->source, s->volume));
    } else {
        s->source->SetVolume(s->volume);
    }
    return s;
}

void AudioManager::Play(SoundName name, bool withFade, float lerpInSeconds) {
    if (Sound* s = ReadyToSound(name, withFade, lerpInSeconds)) s->source->Play();
}

void AudioManager::UnPause(SoundName name, bool withFade, float lerpInSeconds) {
    if (Sound* s = ReadyToSound(name, withFade, lerpInSeconds)) s->source->UnPause();
}

void AudioManager::Pause(SoundName name, bool withFade, float lerpInSeconds) {
    Sound* s = Find(name);
    if (!s || !s->source) return;
    if (!withFade) {
        s->source->Pause();
        return;
    }
    // The callback outlives this call, so it holds the source's Ref, not the Sound pointer, and
    // tests it again. The fade leaves the volume at 0; ReadyToSound sets it anew on the next Play
    // or UnPause.
    Ref<AudioSource> source = s->source;
    StartTask(LerpVolume(lerpInSeconds, source, 0, [source] {
        if (source) source->Pause();
        Log::Info("Puase after corotine");
    }));
}

void AudioManager::Stop(SoundName name, bool withFade, float lerpInSeconds) {
    Sound* s = Find(name);
    if (!s || !s->source) return;
    if (!withFade) {
        s->source->Stop();
        return;
    }
    Ref<AudioSource> source = s->source;
    StartTask(LerpVolume(lerpInSeconds, source, 0, [source] {
        if (source) source->Stop();
    }));
}

void AudioManager::PlayLoose(bool withFade, float lerpInSeconds) {
    // The theme is cut at once; withFade applies only to the sound that replaces it.
    Stop(SoundName::Theme, false, 0);
    Play(SoundName::Loose, withFade, lerpInSeconds);
}

void AudioManager::PauseAllSounds(bool /*withFade*/, float lerpInSeconds) {
    IsPaused = true;
    StartTask(LerpAudioListenerVolume(lerpInSeconds, 0));
}

void AudioManager::UnPauseAllSounds(bool /*withFade*/, float lerprInSeconds) {
    // Cleared before the mute test, so a later unmute can raise the listener itself.
    IsPaused = false;
    if (isMuted) return;
    StartTask(LerpAudioListenerVolume(lerprInSeconds, 1));
}

Task AudioManager::LerpVolume(float lerpInSeconds, const Ref<AudioSource>& source, float toVolume,
                              Function<void()> method) {
    // A source that is gone has nothing to fade; the fade runs on the clock of the source's engine.
    if (!source) return Task();
    return LinearFade(
        source->GetEngine().time, lerpInSeconds,
        [source, toVolume] {
            // Read when the fade asks for its step function, not when LerpVolume is called.
            float start = source ? source->Volume() : 0.0f;
            return [source, start, toVolume](float t) {
                if (source) source->SetVolume(Lerp(start, toVolume, t));
            };
        },
        std::move(method));
}

Task AudioManager::LerpAudioListenerVolume(float lerpInSeconds, float toVolume, Function<void()> method) {
    return LinearFade(
        GetEngine().time, lerpInSeconds,
        [engine = &GetEngine(), toVolume] {
            float start = engine->audio.listenerVolume;
            return [engine, start, toVolume](float t) {
                engine->audio.listenerVolume = Lerp(start, toVolume, t);
            };
        },
        std::move(method));
}

}  // namespace qvr
