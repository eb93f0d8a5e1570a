// Sound through OpenAL Soft: one streaming source fed with the engine's mix. Four short buffers keep
// 60-80 ms queued; each frame the played ones are refilled from AudioMixer::Mix and queued again.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <vector>

#include "FrameLoop.hpp"

namespace qvr::desktop {

class OpenAlAudio : public AudioOutput {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBufferCount = 4;
    static constexpr int kBufferFrames = kSampleRate / 50;  // 20 ms each

    OpenAlAudio() = default;
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    // Opens the named device (null: the default one). Without it (or without a context on it) logs one
    // line and returns false; the game then runs silent and Pump does nothing.
    bool Open(const char* deviceName = nullptr);
    bool IsOpen() const { return source_ != 0; }
    // Whether samples go to OpenAL as 32-bit floats (AL_EXT_FLOAT32) or converted to 16 bits.
    bool UsesFloat() const { return floatFormat_; }

    void Pump(AudioMixer& mixer) override;

    int QueuedBuffers() const;
    int64_t FramesMixed() const { return framesMixed_; }

private:
    void Close();
    void Fill(ALuint buffer, AudioMixer& mixer);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    ALuint buffers_[kBufferCount] = {};
    ALuint free_[kBufferCount] = {};
    int freeCount_ = 0;
    bool floatFormat_ = false;
    ALenum format_ = AL_FORMAT_STEREO16;
    std::vector<float> mix_ = std::vector<float>(kBufferFrames * kChannels);
    std::vector<int16_t> pcm16_ = std::vector<int16_t>(kBufferFrames * kChannels);
    int64_t framesMixed_ = 0;
};

}  // namespace qvr::desktop
