// The game's statics as a freshly started process has them. A new game (the host's, a test's) starts
// from here; a reset within a game keeps what the design carries across scene loads (the show-home flag,
// a session start, an ad load under way) and clears only the planet registry itself.
#pragma once

namespace qvr {

void ResetGameStatics();

}  // namespace qvr
