// Sound through Emscripten's OpenAL (on WebAudio): one streaming source fed with the engine's mix at the
// AudioContext's own rate. Browsers start the context suspended until the player touches the page, so
// Resume is called from every press and key; until then the mix is thrown away rather than queued, and
// sound starts with what is happening, not with a backlog.
#pragma once

#include "FrameLoop.hpp"
#include "OpenAlStream.hpp"

namespace qvr::web {

class WebAudio : public AudioOutput {
public:
    // 5 x 20 ms keeps ~100 ms queued: animation frames come every 16.7 ms, but a busy page skips some.
    static constexpr int kBufferCount = 5;

    // False (one log line) when the browser has no WebAudio; the game then runs silent.
    bool Open();
    bool IsOpen() const { return stream_.IsOpen(); }
    int SampleRate() const { return stream_.SampleRate(); }

    // Asks the browser to start (or restart) the sound; only works inside a user gesture's event.
    static void Resume();
    static bool Running();

    void Pump(AudioMixer& mixer) override;
    // Buffers waiting to play on the stream (0 when silent or not started).
    int QueuedBuffers() const { return stream_.QueuedBuffers(); }

private:
    OpenAlStream stream_;  // at the AudioContext's own rate
    double lastPumpMs_ = 0;
    double skipFrames_ = 0;  // mix owed to the voices while the sound is held
};

}  // namespace qvr::web
