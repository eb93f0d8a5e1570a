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

    int width = 0, height = 0;
    video_.DrawableSize(width, height);
    Engine& engine = host_.GetEngine();
    // Cameras made during this frame (a scene reload) see the window's current shape.
    if (width > 0 && height > 0) engine.viewAspect = static_cast<float>(width) / static_cast<float>(height);

    InputFrame input;
    input.pointerDown = pending_.pointerPressed;
    if (pending_.pointerSeen)
        input.pointer = CanvasTransform::Fit(width, height).ToCanvas(pending_.pointerPixels);
    input.space = pending_.space;
    input.escape = pending_.escape;

    double dt = hasLastTime_ ? nowSeconds - lastTime_ : kFirstFrameSeconds;
    hasLastTime_ = true;
    lastTime_ = nowSeconds;
    // Switching away pauses a run in play, as players expect.
    if (pending_.focusLost) engine.platform.NotifyFocusLost();
    host_.Frame(static_cast<float>(dt), input);

    list_.Build(engine.graphics, engine.scene, width, height);
    video_.Present(list_);
    if (audio_) audio_->Pump(engine.audio);

    ++frames_;
    if ((frameLimit_ >= 0 && frames_ >= frameLimit_) || host_.QuitRequested()) running_ = false;
    return running_;
}

}  // namespace qvr
