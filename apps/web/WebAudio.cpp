#include "WebAudio.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.hpp"

namespace qvr::web {
namespace {

// OpenAL keeps its AudioContext in the library's AL object.
// clang-format off
EM_JS(void, qvr_audio_resume, (), {
    var ctx = typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx;
    if (ctx && ctx.state !== 'running' && ctx.resume) ctx.resume().catch(function() {});
});
// clang-format on

// clang-format off
EM_JS(int, qvr_audio_running, (), {
    var ctx = typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx;
    return ctx && ctx.state === 'running' ? 1 : 0;
});
// clang-format on

// The longest stretch the mixer catches up on at once while the sound is held (a hidden page, no gesture
// yet); the game clock itself is clamped the same way after a stall.
constexpr double kMaxCatchUpSeconds = 0.25;

}  // namespace

WebAudio::~WebAudio() { Close(); }

bool WebAudio::Open() {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        Log::Info("No WebAudio in this browser: running silent");
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);  // at the context's own rate: no resampling
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Log::Info("The browser refused an audio context: running silent");
        Close();
        return false;
    }
    ALCint rate = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
    rate_ = rate >= 8000 && rate <= 192000 ? rate : kFallbackRate;
    bufferFrames_ = rate_ / 50;  // 20 ms
    mix_.assign(static_cast<size_t>(bufferFrames_ * kChannels), 0.0f);

    alGetError();
    alGenBuffers(kBufferCount, buffers_);
    alGenSources(1, &source_);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        Log::Info("No sound (OpenAL error " + std::to_string(err) + " making a source): running silent");
        Close();
        return false;
    }
    // A stereo stream is not positioned: it plays as mixed.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    if (alIsExtensionPresent("AL_EXT_FLOAT32")) {
        ALenum f = alGetEnumValue("AL_FORMAT_STEREO_FLOAT32");
        if (f != 0 && f != -1) {
            format_ = f;
            floatFormat_ = true;
        }
    }
    if (!floatFormat_) pcm16_.assign(mix_.size(), 0);
    for (int i = 0; i < kBufferCount; ++i) free_[i] = buffers_[i];
    freeCount_ = kBufferCount;
    lastPumpMs_ = emscripten_get_now();
    return true;
}

void WebAudio::Close() {
    if (source_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBufferCount, buffers_);
        source_ = 0;
    }
    freeCount_ = 0;
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

void WebAudio::Resume() { qvr_audio_resume(); }

int WebAudio::QueuedBuffers() const {
    if (!source_) return 0;
    ALint queued = 0, processed = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    return queued - processed;
}
bool WebAudio::Running() { return qvr_audio_running() != 0; }

void WebAudio::Fill(ALuint buffer, AudioMixer& mixer) {
    mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
    const auto samples = static_cast<ALsizei>(mix_.size());
    if (floatFormat_) {
        alBufferData(buffer, format_, mix_.data(), samples * static_cast<ALsizei>(sizeof(float)), rate_);
        return;
    }
    for (size_t i = 0; i < mix_.size(); ++i)
        pcm16_[i] = static_cast<int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
    alBufferData(buffer, format_, pcm16_.data(), samples * static_cast<ALsizei>(sizeof(int16_t)), rate_);
}

void WebAudio::Pump(AudioMixer& mixer) {
    if (!source_) return;
    double now = emscripten_get_now();
    double elapsed = std::min((now - lastPumpMs_) / 1000.0, kMaxCatchUpSeconds);
    lastPumpMs_ = now;
    if (!Running()) {
        // Held: the voices still move on with the game, so nothing plays late once sound starts.
        skipFrames_ += elapsed * rate_;
        while (skipFrames_ >= bufferFrames_) {
            mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
            skipFrames_ -= bufferFrames_;
        }
        return;
    }
    skipFrames_ = 0;

    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && freeCount_ < kBufferCount) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        free_[freeCount_++] = b;
    }
    while (freeCount_ > 0) {
        ALuint b = free_[--freeCount_];
        Fill(b, mixer);
        alSourceQueueBuffers(source_, 1, &b);
    }
    // Starts the stream, and restarts it after a stall (a hidden page) let the queue run dry.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace qvr::web
