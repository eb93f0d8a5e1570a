// SDL events -> the frame's window events: left mouse button or a finger is the pointer, Space and
// Escape are keys, F11 and Alt+Enter toggle full screen, closing the window ends the game.
#pragma once

#include <SDL.h>

#include "FrameLoop.hpp"
#include "SdlVideo.hpp"

namespace qvr::desktop {

class SdlInput : public EventSource {
public:
    explicit SdlInput(SdlVideo& video) : video_(video) {}

    void Poll(WindowEvents& events) override;
    // One event's effect (Poll calls this for each pending event).
    void Handle(const SDL_Event& event, WindowEvents& events);

private:
    SdlVideo& video_;
};

}  // namespace qvr::desktop
