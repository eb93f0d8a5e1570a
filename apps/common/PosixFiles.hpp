// The host's files on a POSIX file system (the desktop game, the headless runner and the tests): the
// file-backed store, JSON-lines event files, the leaderboard file and remote settings from a file or URL.
#pragma once

#include "GameHost.hpp"

namespace qvr {

const HostFiles& PosixFiles();

}  // namespace qvr
