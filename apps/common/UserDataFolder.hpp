// The per-user folder the game keeps its files in, by the XDG rule; the headless runner keeps a URL's last
// good remote settings there too, so the game and the runner share one copy.
#pragma once

#include <string>

namespace qvr {

// $XDG_DATA_HOME/qvr when that is set to an absolute path (the XDG rule: relative ones are ignored),
// else $HOME/.local/share/qvr, else empty.
std::string LocateUserDataFolder(const char* xdgDataHome, const char* home);

}  // namespace qvr
