// The settings a session runs with, the same for every front-end: the desktop's and the runner's command
// lines, the browser's page, the host and a recording's header all hold this one struct.
#pragma once

#include <cstdint>

#include "platform/Platform.hpp"
#include "platform/services/LocalAds.hpp"

namespace qvr {

struct SessionSettings {
    uint64_t seed = 1;
    RuntimePlatform platform = RuntimePlatform::Android;
    bool debugBuild = false;
    bool cafebazaar = false;
    bool testAds = false;
    // The local ad networks: whether ads load, and whether the simulated player watches to the end.
    AdFill adFill = AdFill::Always;
    AdWatch adWatch = AdWatch::Full;
    // The answers to landings, losses and new bests (pop-ups, bursts, shake, banners); drawing and sound
    // only, so a run plays out the same without them.
    bool effects = true;

    bool operator==(const SessionSettings&) const = default;
};

}  // namespace qvr
