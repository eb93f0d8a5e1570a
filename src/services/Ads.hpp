// Rewarded videos (placeholder until the ad networks land: nothing is ever loaded).
#pragma once

#include "platform/Component.hpp"

namespace qvr {

class GameManager;

class Ads : public Component {
public:
    Ref<GameManager> gameManager;
    bool IsAdLoaded() const { return false; }
    void RenewAd() {}
    void showRewardedAd() {}
};

}  // namespace qvr
