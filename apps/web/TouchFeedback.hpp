// A buzz where the device can vibrate: short on a landing, longer on a loss, none while the game is muted.
// It follows the host's run totals after each frame, so it answers what the player saw on that frame.
#pragma once

#include <cstdint>

namespace qvr {
class GameHost;
}

namespace qvr::web {

class TouchFeedback {
public:
    static constexpr int kLandingMs = 20;
    static constexpr int kLossMs = 200;

    void AfterFrame(const GameHost& host);

private:
    int64_t landings_ = 0;
    int64_t losses_ = 0;
};

}  // namespace qvr::web
