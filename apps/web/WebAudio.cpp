#include "WebAudio.hpp"

#include <emscripten.h>

#include <algorithm>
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

bool WebAudio::Open() {
    static const OpenAlStream::SilentLines lines{
        "No WebAudio in this browser: running silent",
        "The browser refused an audio context: running silent",
        "No sound (OpenAL error ",
        " making a source): running silent",
    };
    if (!stream_.Open(nullptr, 0, kBufferCount, lines)) return false;
    Log::Info("Sound at " + std::to_string(stream_.SampleRate()) + " Hz");
    return true;
}

void WebAudio::OnGesture() {
    if (!tried_) {
        tried_ = true;
        Open();
    }
    qvr_audio_resume();
}

bool WebAudio::Running() { return qvr_audio_running() != 0; }

void WebAudio::Hold(AudioMixer& mixer, double elapsed) {
    // Held: the voices still move on with the game, so nothing plays late once sound starts.
    const bool open = stream_.IsOpen();
    const int rate = open ? stream_.SampleRate() : kHeldRate;
    const int block = open ? stream_.BufferFrames() : kHeldFrames;
    skipFrames_ += elapsed * rate;
    while (skipFrames_ >= block) {
        if (open)
            stream_.MixAway(mixer);
        else
            mixer.Mix(held_.data(), kHeldFrames, kHeldRate, OpenAlStream::kChannels);
        skipFrames_ -= block;
    }
}

void WebAudio::Pump(AudioMixer& mixer) {
    double now = emscripten_get_now();
    if (lastPumpMs_ == 0) lastPumpMs_ = now;
    double elapsed = std::min((now - lastPumpMs_) / 1000.0, kMaxCatchUpSeconds);
    lastPumpMs_ = now;
    if (!stream_.IsOpen() || !Running()) {
        Hold(mixer, elapsed);
        return;
    }
    skipFrames_ = 0;
    stream_.Pump(mixer);
}

}  // namespace qvr::web
