#include "OpenAlAudio.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.hpp"

namespace qvr::desktop {

OpenAlAudio::~OpenAlAudio() { Close(); }

bool OpenAlAudio::Open(const char* deviceName) {
    Close();  // opening again replaces the device rather than leaking it
    device_ = alcOpenDevice(deviceName);
    if (!device_) {
        Log::Info("No audio device: running silent");
        return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, kSampleRate, 0};
    context_ = alcCreateContext(device_, attributes);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Log::Info("No audio device (the device refused an OpenAL context): running silent");
        Close();
        return false;
    }
    alGetError();
    alGenBuffers(kBufferCount, buffers_);
    alGenSources(1, &source_);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        Log::Info("No audio device (OpenAL error " + std::to_string(err) +
                  " making a source): running silent");
        Close();
        return false;
    }
    // A stereo stream is not positioned: it plays as mixed.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);

    floatFormat_ = false;
    format_ = AL_FORMAT_STEREO16;
    if (alIsExtensionPresent("AL_EXT_FLOAT32")) {
        ALenum f = alGetEnumValue("AL_FORMAT_STEREO_FLOAT32");
        if (f != 0 && f != -1) {
            format_ = f;
            floatFormat_ = true;
        }
    }
    for (int i = 0; i < kBufferCount; ++i) free_[i] = buffers_[i];
    freeCount_ = kBufferCount;
    return true;
}

void OpenAlAudio::Close() {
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

int OpenAlAudio::QueuedBuffers() const {
    if (!source_) return 0;
    ALint queued = 0, processed = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    return queued - processed;
}

void OpenAlAudio::Fill(ALuint buffer, AudioMixer& mixer) {
    mixer.Mix(mix_.data(), kBufferFrames, kSampleRate, kChannels);
    framesMixed_ += kBufferFrames;
    const ALsizei samples = kBufferFrames * kChannels;
    if (floatFormat_) {
        alBufferData(buffer, format_, mix_.data(), samples * static_cast<ALsizei>(sizeof(float)),
                     kSampleRate);
        return;
    }
    for (ALsizei i = 0; i < samples; ++i)
        pcm16_[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::lround(std::clamp(mix_[static_cast<size_t>(i)], -1.0f, 1.0f) * 32767.0f));
    alBufferData(buffer, format_, pcm16_.data(), samples * static_cast<ALsizei>(sizeof(int16_t)),
                 kSampleRate);
}

void OpenAlAudio::Pump(AudioMixer& mixer) {
    if (!source_) return;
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
    // Starts the stream, and restarts it after a stall let the queue run dry.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace qvr::desktop
