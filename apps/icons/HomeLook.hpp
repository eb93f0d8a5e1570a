// The browser's loading page dressed as the home screen it turns into, read from the game itself: the sky
// as the home panel shows it, the panel's title in the game's own lettering, and where the title and the
// panel's main button sit on the 1080 x 1920 canvas. The page is built from it, so a change of the home
// panel's layout or colours carries over to the page.
#pragma once

#include <string>

#include "Png.hpp"
#include "engine/core/Math.hpp"

namespace qvr {
class Engine;
class GameHost;
}  // namespace qvr

namespace qvr::icons {

// A rectangle on the canvas: its top-left corner and size, canvas units (y down).
struct CanvasBox {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const CanvasBox&) const = default;
};

struct HomeLook {
    // The sky under the title, top and bottom of the window: the score-0 gradient with every flat
    // full-screen layer that the home screen draws under the title (its scrim) laid over it. Opaque.
    Color skyTop, skyBottom;
    // Where the title picture goes: the ink of the title and subtitle and a pixel round it, on whole
    // pixels of the picture.
    CanvasBox title;
    CanvasBox button;         // the home panel's main button (TAP TO PLAY)
    float pixelsPerUnit = 1;  // the title picture's pixels per canvas unit
    bool operator==(const HomeLook&) const = default;
};

// The home screen of `engine`'s scene as it stands, for a title picture of `pixelsPerUnit`. False with
// `error` when the scene shows no home title, main button or sky.
bool ReadHomeLook(const Engine& engine, float pixelsPerUnit, HomeLook& look, std::string& error);

// The title and subtitle as the home screen draws them, on a transparent picture that fills `look.title`.
RgbaImage DrawHomeTitle(const Engine& engine, const HomeLook& look);

// Plays `host`'s new game until its home screen has settled (the scene's cover gone and the look the same
// two frames running) and reads the look. False with `error` when it does not settle within ten seconds
// of game time, or the game logs an error meanwhile.
bool SettleHome(GameHost& host, float pixelsPerUnit, HomeLook& look, std::string& error);

// The look as the page's build reads it: {"skyTop": "#rrggbb", "skyBottom": ..., "title": {"left", "top",
// "width", "height"}, "button": {...}, "imageScale": the title picture's pixels per canvas unit}.
std::string HomeLookJson(const HomeLook& look);

}  // namespace qvr::icons
