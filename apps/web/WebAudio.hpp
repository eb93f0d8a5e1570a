// Sound straight on WebAudio: the engine's mix, at the AudioContext's own rate, queued as short buffers
// played back to back (the mixer is ours, so nothing of OpenAL's emulation is needed). Browsers hold sound
// until the player touches the page, so the context is only made on the first press or key (making it costs
// tens of milliseconds the first frame does not wait for), and Resume is called from every later one. Until
// sound runs the mix is thrown away rather than queued, and sound starts with what is happening, not with a
// backlog.
#pragma once

#include <cstdint>
#include <vector>

#include "FrameLoop.hpp"

namespace qvr::web {

class WebAudio : public AudioOutput {
public:
    // 5 x 20 ms keeps ~100 ms queued: animation frames come every 16.7 ms, but a busy page skips some.
    static constexpr int kBufferCount = 5;

    // From inside a press's or key's event: makes the context on the first call (one log line either way;
    // without WebAudio the game runs silent), then asks the browser to start or restart the sound.
    void OnGesture();
    bool IsOpen() const { return open_; }
    int SampleRate() const { return rate_; }

    static bool Running();

    void Pump(AudioMixer& mixer) override;
    // Buffers waiting to play on the stream (0 when silent or not started).
    int QueuedBuffers() const;
    // Frames handed to the browser to play since sound started.
    int64_t FramesQueued() const { return framesQueued_; }

private:
    // Before the context exists the voices still move on, mixed away at this rate in blocks of 20 ms.
    static constexpr int kHeldRate = 48000;
    static constexpr int kChannels = 2;

    bool Open();
    // Mixes away what `elapsed` seconds of sound would have played.
    void Hold(AudioMixer& mixer, double elapsed);

    bool open_ = false;
    bool tried_ = false;  // Open has been called
    int rate_ = kHeldRate;
    int bufferFrames_ = kHeldRate / 50;  // 20 ms
    std::vector<float> mix_ = std::vector<float>(static_cast<size_t>(bufferFrames_) * kChannels);
    double lastPumpMs_ = 0;
    int64_t framesQueued_ = 0;
    double skipFrames_ = 0;  // mix owed to the voices while the sound is held
};

}  // namespace qvr::web
