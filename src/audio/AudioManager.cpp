#include "audio/AudioManager.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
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
    bool muted = Engine::Current().Store().GetInt("is_muted", 0) > 0;
    isMuted = muted;
    SetMuteState(muted, true);
}

void AudioManager::SetMuteState(bool isMute, bool isInit) {
    if (!isInit) {
        AnalyticsManager::LogEvent(isMute ? "MENU_MUTE" : "MENU_UNMUTE");
        Engine::Current().Store().SetInt("is_muted", isMute ? 1 : 0);
    }
    isMuted = isMute;
    auto& listener = Engine::Current().audio.listenerVolume;
    if (isMute)
        listener = 0;
    else if (!IsPaused)
        listener = 1;
    // Unmuting while paused leaves the listener silent until UnPauseAllSounds.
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
    Stop(SoundName::Theme, false, 0);
    Play(SoundName::Loose, withFade, lerpInSeconds);
}

void AudioManager::PauseAllSounds(bool /*withFade*/, float lerpInSeconds) {
    IsPaused = true;
    StartTask(LerpAudioListenerVolume(lerpInSeconds, 0));
}

void AudioManager::UnPauseAllSounds(bool /*withFade*/, float lerprInSeconds) {
    IsPaused = false;
    if (isMuted) return;
    StartTask(LerpAudioListenerVolume(lerprInSeconds, 1));
}

namespace {
// The shared linear fade: t grows by frame time x time scale / duration; the target is written on the
// step on which t reaches 1 and the task ends on the next.
template <class Get, class Set>
Task Fade(float seconds, float to, Get get, Set set, std::function<void()> method) {
    const Time& time = Engine::Current().time;
    float t = 0;
    float start = get();
    while (true) {
        if (t >= 1) {
            if (method) method();
            co_return;
        }
        t += time.DeltaTime() * (time.TimeScale() / seconds);
        set(Lerp(start, to, t));
        co_await NextFrame{};
    }
}
}  // namespace

Task AudioManager::LerpVolume(float lerpInSeconds, Ref<AudioSource> source, float toVolume,
                              std::function<void()> method) {
    return Fade(
        lerpInSeconds, toVolume, [source] { return source ? source->Volume() : 0.0f; },
        [source](float v) {
            if (source) source->SetVolume(v);
        },
        std::move(method));
}

Task AudioManager::LerpAudioListenerVolume(float lerpInSeconds, float toVolume, std::function<void()> method) {
    return Fade(
        lerpInSeconds, toVolume, [] { return Engine::Current().audio.listenerVolume; },
        [](float v) { Engine::Current().audio.listenerVolume = v; }, std::move(method));
}

}  // namespace qvr
