// The window's icon: the game's rounded app icon, drawn with its art when the game is built
// (qvr-icons --window-icon) and linked in, so the start spends no time drawing it.
#pragma once

namespace qvr::desktop {

struct WindowIconImage {
    int size = 0;                         // size x size pixels
    const unsigned char* rgba = nullptr;  // rows top to bottom, straight alpha
};

WindowIconImage WindowIcon();

}  // namespace qvr::desktop
