// Where the desktop game keeps its files: the key-value store, analytics event files, crash reports and
// an optional remote configuration, all in one per-user folder.
#pragma once

#include <string>

#include "GameHost.hpp"

namespace qvr::desktop {

struct DataFolder {
    std::string path;  // empty: nothing is kept on disk

    // $XDG_DATA_HOME/qvr when that is set to an absolute path (the XDG rule: relative ones are ignored),
    // else $HOME/.local/share/qvr, else empty.
    static std::string Locate(const char* xdgDataHome, const char* home);
    // Locates and creates the folder. When there is no usable folder, logs one line and returns an empty
    // one, so the game runs on an in-memory store rather than not at all.
    static DataFolder Prepare(const char* xdgDataHome, const char* home);

    // Points the host's store, event files and crash reports here, and its remote configuration at the
    // URL on the first line of "remote-config-url", else at "remote-config.json", when that file exists
    // (a URL's last good copy is kept here as "remote-config-cache.json"). An empty folder leaves the
    // config as it is.
    void Apply(HostConfig& config) const;
    // The URL of "remote-config-url", or empty (with a warning when the file holds something else).
    std::string RemoteConfigUrl() const;
};

}  // namespace qvr::desktop
