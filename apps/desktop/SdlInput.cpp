/*
 * Drains SDL's event queue into one WindowEvents. Poll passes each pending event to Handle, which
 * raises flags such as pointerPressed and space but does not clear those, so the events of one
 * poll add up, while the last position wins. Positions are in drawable pixels, worked out with the
 * help of SdlVideo. Full screen is switched here directly and leaves no mark in the events.
 */
#include "SdlInput.hpp"

namespace qvr::desktop {

void SdlInput::Poll(WindowEvents& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, events);
}

void SdlInput::Handle(const SDL_Event& event, WindowEvents& events) {
    switch (event.type) {
        case SDL_QUIT: events.closeRequested = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                event.window.event == SDL_WINDOWEVENT_HIDDEN)
                events.focusLost = true;
            // Only the hover ends; the last position stays.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) events.pointerHovers = false;
            break;
        // SDL also turns touches into mouse events; those are taken from the finger events instead.
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            events.pointerPixels =
                video_.WindowToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            events.pointerSeen = true;
            events.pointerHovers = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            events.pointerPixels =
                video_.WindowToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            events.pointerSeen = true;
            events.pointerPressed = true;
            events.pointerHovers = true;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION: {
            // Finger positions are 0..1 across the window.
            int width = 0, height = 0;
            // On a drawable 1080 wide, 0.5 becomes 540, the same units the mouse positions are
            // turned into.
            video_.DrawableSize(width, height);
            events.pointerPixels = {event.tfinger.x * static_cast<float>(width),
                                    event.tfinger.y * static_cast<float>(height)};
            events.pointerSeen = true;
            // A finger has no position while lifted, so it does not count as hovering.
            events.pointerHovers = false;
            if (event.type == SDL_FINGERDOWN) events.pointerPressed = true;
            break;
        }
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            bool alt = (key.mod & KMOD_ALT) != 0;
            if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
                // The break below skips the key flags, and a repeat is swallowed too, so holding
                // F11 does not flip the window back and forth.
                if (!event.key.repeat) video_.ToggleFullscreen();
                break;
            }
            if (event.key.repeat) break;  // a held key is one press
            if (key.sym == SDLK_SPACE) events.space = true;
            if (key.sym == SDLK_ESCAPE) events.escape = true;
            break;
        }
        default: break;
    }
}

}  // namespace qvr::desktop
