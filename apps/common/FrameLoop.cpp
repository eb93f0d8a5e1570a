#include "FrameLoop.hpp"

namespace qvr {

FrameLoop::FrameLoop(GameHost& host, EventSource& events, VideoOutput& video, AudioOutput* audio,
                     int64_t frameLimit)
    : host_(host),
      events_(events),
      video_(video),
      audio_(audio),
      frameLimit_(frameLimit),
      list_(host.Config().runtime.callocPages) {
    if (frameLimit_ == 0) running_ = false;
}

bool FrameLoop::Step(double nowSeconds) {
    if (!running_) return false;

    // Presses and keys are per frame; the pointer's position carries over.
    pending_.pointerPressed = pending_.space = pending_.escape = pending_.focusLost = false;
    events_.Poll(pending_);
    if (pending_.closeRequested) {
        running_ = false;
        return false;
    }

    ViewShape window;
    video_.DrawableSize(window.width, window.height);
    window.safe = video_.SafeInsets();
    Engine& engine = host_.GetEngine();
    // The game re-lays itself for a new shape at the start of the frame; a minimised window (no size)
    // keeps the last one.
    if (window.width > 0 && window.height > 0) engine.view = window;

    InputFrame input;
    input.pointerDown = pending_.pointerPressed;
    if (pending_.pointerSeen) input.pointer = CanvasTransform::Fit(window).ToCanvas(pending_.pointerPixels);
    input.pointerHovers = pending_.pointerSeen && pending_.pointerHovers;
    input.space = pending_.space;
    input.escape = pending_.escape;

    double dt = hasLastTime_ ? nowSeconds - lastTime_ : kFirstFrameSeconds;
    hasLastTime_ = true;
    lastTime_ = nowSeconds;
    // Switching away pauses a run in play, as players expect.
    if (pending_.focusLost) engine.platform.NotifyFocusLost();
    host_.Frame(static_cast<float>(dt), input);

    list_.Build(engine.graphics, engine.scene, window);
    video_.Present(list_);
    if (audio_) audio_->Pump(engine.audio);

    ++frames_;
    if ((frameLimit_ >= 0 && frames_ >= frameLimit_) || host_.QuitRequested()) running_ = false;
    return running_;
}

}  // namespace qvr
