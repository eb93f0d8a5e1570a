// Sound through Emscripten's OpenAL (on WebAudio): one streaming source fed with the engine's mix at the
// AudioContext's own rate. Browsers hold sound until the player touches the page, so the context is only
// made on the first press or key (making it costs tens of milliseconds the first frame does not wait for),
// and Resume is called from every later one. Until sound runs the mix is thrown away rather than queued,
// and sound starts with what is happening, not with a backlog.
#pragma once

#include <vector>

#include "FrameLoop.hpp"
#include "OpenAlStream.hpp"

namespace qvr::web {

class WebAudio : public AudioOutput {
public:
    // 5 x 20 ms keeps ~100 ms queued: animation frames come every 16.7 ms, but a busy page skips some.
    static constexpr int kBufferCount = 5;

    // From inside a press's or key's event: makes the context on the first call (one log line either way;
    // without WebAudio the game runs silent), then asks the browser to start or restart the sound.
    void OnGesture();
    bool IsOpen() const { return stream_.IsOpen(); }
    int SampleRate() const { return stream_.SampleRate(); }

    static bool Running();

    void Pump(AudioMixer& mixer) override;
    // Buffers waiting to play on the stream (0 when silent or not started).
    int QueuedBuffers() const { return stream_.QueuedBuffers(); }

private:
    // Before the context exists the voices still move on, mixed away at this rate in blocks of this size.
    static constexpr int kHeldRate = 48000;
    static constexpr int kHeldFrames = 960;

    bool Open();
    // Mixes away what `elapsed` seconds of sound would have played.
    void Hold(AudioMixer& mixer, double elapsed);

    OpenAlStream stream_;  // at the AudioContext's own rate
    bool tried_ = false;   // Open has been called
    std::vector<float> held_ = std::vector<float>(static_cast<size_t>(kHeldFrames) * OpenAlStream::kChannels);
    double lastPumpMs_ = 0;
    double skipFrames_ = 0;  // mix owed to the voices while the sound is held
};

}  // namespace qvr::web
