// Sound through OpenAL Soft: the engine's mix streamed at 44.1 kHz. Four buffers of 20 ms keep 60-80 ms
// queued; each frame the played ones are refilled and queued again.
#pragma once

#include <cstdint>

#include "FrameLoop.hpp"
#include "OpenAlStream.hpp"

namespace qvr::desktop {

class OpenAlAudio : public AudioOutput {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = OpenAlStream::kChannels;
    static constexpr int kBufferCount = 4;
    static constexpr int kBufferFrames = kSampleRate / 50;  // 20 ms each

    // Opens the named device (null: the default one). Without it (or without a context on it) logs one
    // line and returns false; the game then runs silent and Pump does nothing.
    // What the sound libraries print to stderr meanwhile goes to the log as info lines (StderrCapture).
    bool Open(const char* deviceName = nullptr);
    bool IsOpen() const { return stream_.IsOpen(); }
    bool UsesFloat() const { return stream_.UsesFloat(); }

    // The first Pump opens the default device when Open has not been tried: the loop pumps after it
    // presents, so the first frame shows without waiting for the sound device.
    void Pump(AudioMixer& mixer) override;

    int QueuedBuffers() const { return stream_.QueuedBuffers(); }
    int64_t FramesMixed() const { return stream_.FramesMixed(); }

private:
    OpenAlStream stream_;
    bool tried_ = false;  // Open has been called
};

}  // namespace qvr::desktop
