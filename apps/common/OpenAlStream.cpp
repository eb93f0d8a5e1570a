/*
 * Plays the mixer's output by moving a small set of buffers round between a free stack and the
 * queue of one OpenAL source. Open builds device, context, source and buffers and leaves the whole
 * set free; Pump takes played buffers back, has Fill write new sound into the free ones and queues
 * them again; Close undoes it all. A non-zero source_ marks the stream as open, and Pump, MixAway
 * and QueuedBuffers give up at once without it.
 */
#include "OpenAlStream.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.hpp"
#include "engine/sound/AudioMixer.hpp"

namespace qvr {

OpenAlStream::~OpenAlStream() { Close(); }

bool OpenAlStream::Open(const char* deviceName, int rate, int bufferCount, const SilentLines& lines) {
    Close();
    device_ = alcOpenDevice(deviceName);
    if (!device_) {
        Log::Info(lines.noDevice);
        return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
    context_ = alcCreateContext(device_, rate > 0 ? attributes : nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Log::Info(lines.noContext);
        Close();
        return false;
    }
    if (rate <= 0) {
        ALCint own = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &own);
        // A device that reports 44100 keeps it; one that reports 0 or something outside 8000 to
        // 192000 gets 48000.
        rate = own >= 8000 && own <= 192000 ? own : kFallbackRate;
    }
    rate_ = rate;
    bufferFrames_ = rate_ / 50;  // 20 ms
    bufferCount_ = std::clamp(bufferCount, 1, kMaxBuffers);

    // Clears an older error, so that the check below sees only what the two calls in between
    // raise.
    alGetError();
    alGenBuffers(bufferCount_, buffers_);
    alGenSources(1, &source_);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        Log::Info(lines.sourceFailedBefore + std::to_string(err) + lines.sourceFailedAfter);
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
    mix_.assign(static_cast<size_t>(bufferFrames_) * kChannels, 0.0f);
    pcm16_.assign(floatFormat_ ? 0 : mix_.size(), 0);
    for (int i = 0; i < bufferCount_; ++i) free_[i] = buffers_[i];
    freeCount_ = bufferCount_;
    return true;
}

void OpenAlStream::Close() {
    if (source_) {
        // OpenAL refuses to delete a buffer that is still attached to a source, so the source is
        // stopped, emptied and deleted first.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(bufferCount_, buffers_);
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

int OpenAlStream::QueuedBuffers() const {
    if (!source_) return 0;
    ALint queued = 0, processed = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // Played buffers stay in the queue until Pump unqueues them, so 4 queued with 1 processed
    // means 3 waiting.
    return queued - processed;
}

void OpenAlStream::MixAway(AudioMixer& mixer) {
    if (!source_) return;
    mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
}

void OpenAlStream::Fill(ALuint buffer, AudioMixer& mixer) {
    mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
    framesMixed_ += bufferFrames_;
    const auto samples = static_cast<ALsizei>(mix_.size());
    if (floatFormat_) {
        alBufferData(buffer, format_, mix_.data(), samples * static_cast<ALsizei>(sizeof(float)), rate_);
        return;
    }
    // Without the clamp a loud mix would leave the 16-bit range; with it 1.0 becomes 32767 and
    // -1.0 becomes -32767.
    for (size_t i = 0; i < mix_.size(); ++i)
        pcm16_[i] = static_cast<int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
    alBufferData(buffer, format_, pcm16_.data(), samples * static_cast<ALsizei>(sizeof(int16_t)), rate_);
}

void OpenAlStream::Pump(AudioMixer& mixer) {
    if (!source_) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && freeCount_ < bufferCount_) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        free_[freeCount_++] = b;
    }
    while (freeCount_ > 0) {
        ALuint b = free_[--freeCount_];
        Fill(b, mixer);
        alSourceQueueBuffers(source_, 1, &b);
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source stops by itself once its queue runs dry, and buffers queued later do not restart
    // it.
    if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace qvr
