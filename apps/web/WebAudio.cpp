#include "WebAudio.hpp"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.hpp"

namespace qvr::web {
namespace {

// The context and its queue live on Module.qvrSound: `next` is when the last queued buffer ends, `ends`
// the end times of those not yet played. A buffer that comes late starts now, so a stall leaves a gap
// rather than a backlog.
// clang-format off
EM_JS(int, qvr_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var ctx;
    try { ctx = new Context(); } catch (e) { return -1; }
    Module.qvrSound = { ctx: ctx, next: 0, ends: [] };
    return ctx.sampleRate | 0;
});

EM_JS(void, qvr_audio_queue, (const float* samples, int frames, int rate), {
    var s = Module.qvrSound;
    var buffer = s.ctx.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1), at = samples >> 2;
    for (var i = 0; i < frames; i++) {
        left[i] = HEAPF32[at + 2 * i];
        right[i] = HEAPF32[at + 2 * i + 1];
    }
    var source = s.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(s.ctx.destination);
    s.next = Math.max(s.next, s.ctx.currentTime);
    source.start(s.next);
    s.next += frames / rate;
    s.ends.push(s.next);
});

EM_JS(int, qvr_audio_queued, (), {
    var s = Module.qvrSound;
    if (!s) return 0;
    var now = s.ctx.currentTime;
    while (s.ends.length && s.ends[0] <= now) s.ends.shift();
    return s.ends.length;
});

EM_JS(void, qvr_audio_resume, (), {
    var ctx = Module.qvrSound && Module.qvrSound.ctx;
    if (ctx && ctx.state !== 'running' && ctx.resume) ctx.resume().catch(function() {});
});

EM_JS(int, qvr_audio_running, (), {
    var ctx = Module.qvrSound && Module.qvrSound.ctx;
    return ctx && ctx.state === 'running' ? 1 : 0;
});
// clang-format on

// A rate the context may not report sensibly falls back to this one (buffers are resampled by WebAudio).
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

// The longest stretch the mixer catches up on at once while the sound is held (a hidden page, no gesture
// yet); the game clock itself is clamped the same way after a stall.
constexpr double kMaxCatchUpSeconds = 0.25;

}  // namespace

bool WebAudio::Open() {
    const int rate = qvr_audio_open();
    if (rate == 0) {
        Log::Info("No WebAudio in this browser: running silent");
        return false;
    }
    if (rate < 0) {
        Log::Info("The browser refused an audio context: running silent");
        return false;
    }
    rate_ = rate >= kMinRate && rate <= kMaxRate ? rate : kHeldRate;
    bufferFrames_ = rate_ / 50;
    mix_.assign(static_cast<size_t>(bufferFrames_) * kChannels, 0.0f);
    open_ = true;
    Log::Info("Sound at " + std::to_string(rate_) + " Hz");
    return true;
}

int WebAudio::QueuedBuffers() const { return open_ ? qvr_audio_queued() : 0; }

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
    skipFrames_ += elapsed * rate_;
    while (skipFrames_ >= bufferFrames_) {
        mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
        skipFrames_ -= bufferFrames_;
    }
}

void WebAudio::Pump(AudioMixer& mixer) {
    double now = emscripten_get_now();
    if (lastPumpMs_ == 0) lastPumpMs_ = now;
    double elapsed = std::min((now - lastPumpMs_) / 1000.0, kMaxCatchUpSeconds);
    lastPumpMs_ = now;
    if (!open_ || !Running()) {
        Hold(mixer, elapsed);
        return;
    }
    skipFrames_ = 0;
    for (int queued = qvr_audio_queued(); queued < kBufferCount; ++queued) {
        mixer.Mix(mix_.data(), bufferFrames_, rate_, kChannels);
        qvr_audio_queue(mix_.data(), bufferFrames_, rate_);
        framesQueued_ += bufferFrames_;
    }
}

}  // namespace qvr::web
