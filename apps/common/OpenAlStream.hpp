// One OpenAL streaming source fed with the engine's mix: a few short buffers queued on the source, each
// refilled from AudioMixer::Mix once it has played. The desktop (OpenAL Soft) and the browser (Emscripten's
// OpenAL on WebAudio) both play through it.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvr {

class AudioMixer;

class OpenAlStream {
public:
    static constexpr int kChannels = 2;
    static constexpr int kMaxBuffers = 8;
    static constexpr int kFallbackRate = 48000;  // when the device does not say its own

    // The one line logged when there is no sound; the game then runs silent.
    struct SilentLines {
        std::string noDevice;
        std::string noContext;
        std::string sourceFailedBefore, sourceFailedAfter;  // around the OpenAL error number
    };

    OpenAlStream() = default;
    ~OpenAlStream();
    OpenAlStream(const OpenAlStream&) = delete;
    OpenAlStream& operator=(const OpenAlStream&) = delete;

    // Opens the named device (null: the default one) at `rate` (0: the device's own rate, so nothing
    // resamples) with `bufferCount` buffers of 20 ms. False after one log line when that fails. Opening
    // again replaces the device rather than leaking it.
    bool Open(const char* deviceName, int rate, int bufferCount, const SilentLines& lines);
    void Close();
    bool IsOpen() const { return source_ != 0; }
    // Whether samples go to OpenAL as 32-bit floats (AL_EXT_FLOAT32) or converted to 16 bits.
    bool UsesFloat() const { return floatFormat_; }
    int SampleRate() const { return rate_; }
    int BufferFrames() const { return bufferFrames_; }

    // Takes back the buffers that have played, refills and queues them, and starts the source (again,
    // after a stall let the queue run dry).
    void Pump(AudioMixer& mixer);
    // Mixes one buffer's worth and throws it away: the voices move on while nothing can play.
    void MixAway(AudioMixer& mixer);

    int QueuedBuffers() const;  // waiting to play; 0 when closed
    int64_t FramesMixed() const { return framesMixed_; }

private:
    void Fill(ALuint buffer, AudioMixer& mixer);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    int bufferCount_ = 0;
    ALuint buffers_[kMaxBuffers] = {};
    ALuint free_[kMaxBuffers] = {};
    int freeCount_ = 0;
    int rate_ = kFallbackRate;
    int bufferFrames_ = kFallbackRate / 50;
    bool floatFormat_ = false;
    ALenum format_ = AL_FORMAT_STEREO16;
    std::vector<float> mix_;
    std::vector<int16_t> pcm16_;
    int64_t framesMixed_ = 0;
};

}  // namespace qvr
