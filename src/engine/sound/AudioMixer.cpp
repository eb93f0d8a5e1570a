#include "engine/sound/AudioMixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qvr {

namespace {

// Below the knee the mix is bit-exact; above it tanh bends the sum towards 1 with a continuous slope, which
// sounds far softer than a hard clamp when several loud sounds coincide.
constexpr float kSoftClipKnee = 0.75f;

float SoftClip(float x) {
    float a = std::fabs(x);
    if (a <= kSoftClipKnee) return x;
    constexpr float kRoom = 1.0f - kSoftClipKnee;
    float bent = kSoftClipKnee + kRoom * std::tanh((a - kSoftClipKnee) / kRoom);
    return x < 0 ? -bent : bent;
}

// Adds one voice into the interleaved buffer and advances it; a one-shot that runs out is stopped.
void MixVoice(AudioVoice& v, float gain, float* out, int frames, int outSampleRate, int channels) {
    const AudioClip* clip = v.clip;
    if (clip == nullptr || clip->samples.empty() || clip->sampleRate <= 0) {
        // Nothing to play: a one-shot is over at once, a loop just stays silent.
        if (!v.loop) v.Stop();
        return;
    }
    if (v.pitch <= 0) return;

    const float* s = clip->samples.data();
    const std::size_t n = clip->samples.size();
    const double length = static_cast<double>(n);
    const double step = static_cast<double>(v.pitch) * clip->sampleRate / outSampleRate;
    double pos = v.position;
    if (!(pos >= 0)) pos = 0;  // also catches NaN
    // Past the end a loop starts over and a one-shot stops (false).
    auto keepsPlaying = [&] {
        if (pos < length) return true;
        if (!v.loop) {
            v.Stop();
            return false;
        }
        pos = std::fmod(pos, length);
        return true;
    };
    if (!keepsPlaying()) return;

    for (int i = 0; i < frames; ++i) {
        std::size_t i0 = static_cast<std::size_t>(pos);
        float frac = static_cast<float>(pos - static_cast<double>(i0));
        float a = s[i0];
        // Past the last sample a loop continues into its first one; a one-shot fades into silence.
        float b = i0 + 1 < n ? s[i0 + 1] : (v.loop ? s[0] : 0.0f);
        float x = (a + (b - a) * frac) * gain;
        float* frame = out + static_cast<std::ptrdiff_t>(i) * channels;
        for (int c = 0; c < channels; ++c) frame[c] += x;

        pos += step;
        if (!keepsPlaying()) return;
    }
    v.position = pos;
}

}  // namespace

AudioMixer::AudioMixer(int capacity) : capacity_(std::max(capacity, 1)) { voices_.reserve(capacity_); }

bool AudioMixer::Register(AudioVoice* voice) {
    if (voice == nullptr) return false;
    if (IsRegistered(voice)) return true;
    if (static_cast<int>(voices_.size()) < capacity_) {
        voices_.push_back(voice);  // within the reserved capacity: no allocation
        return true;
    }
    // Full: find the least important voice; among equals the latest registered goes first.
    std::size_t weakest = 0;
    for (std::size_t i = 1; i < voices_.size(); ++i) {
        if (voices_[i]->priority >= voices_[weakest]->priority) weakest = i;
    }
    if (voice->priority >= voices_[weakest]->priority) return false;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(weakest));
    voices_.push_back(voice);
    return true;
}

void AudioMixer::Unregister(AudioVoice* voice) {
    auto it = std::find(voices_.begin(), voices_.end(), voice);
    if (it != voices_.end()) voices_.erase(it);
}

bool AudioMixer::IsRegistered(const AudioVoice* voice) const {
    return std::find(voices_.begin(), voices_.end(), voice) != voices_.end();
}

void AudioMixer::Mix(float* out, int frames, int outSampleRate, int channels) {
    peak_ = 0;
    if (out == nullptr || frames <= 0 || channels <= 0) return;
    mixed_ = true;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(frames) * channels;
    std::fill(out, out + count, 0.0f);
    if (outSampleRate <= 0) return;

    const float listener = std::max(listenerVolume, 0.0f);
    for (AudioVoice* v : voices_) {
        if (!v->IsAudible()) continue;
        MixVoice(*v, std::max(v->volume, 0.0f) * listener, out, frames, outSampleRate, channels);
    }

    float peak = 0;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float y = SoftClip(out[i]);
        out[i] = y;
        peak = std::max(peak, std::fabs(y));
    }
    peak_ = peak;
}

}  // namespace qvr
