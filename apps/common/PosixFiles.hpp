// The host's files on a POSIX file system (the desktop game, the headless runner and the tests): the
// file-backed store, JSON-lines event files, the leaderboard file and remote settings from a file or URL;
// and the runtime such a process offers.
#pragma once

#include "GameHost.hpp"
#include "engine/storage/FileKeyValueStore.hpp"

namespace qvr {

// `saving`: how the store's saves meet the disk (see FileKeyValueStore).
const HostFiles& PosixFiles(FileKeyValueStore::Saving saving = FileKeyValueStore::Saving::InBackground);

// What a POSIX process offers the host: threads, and a calloc whose fresh pages cost nothing until written.
HostRuntime PosixRuntime();

}  // namespace qvr
