// Rewarded videos: keeps one ad ready on the flavour's network and shows it when the player asks to
// continue a lost run. A video watched to the end grants the reward through GameManager::OnAdReward.
//
// Every callback handed to a network is carried over to the main loop (MainThread::Post) and dropped
// there when this component is gone, so an answer that arrives after a scene reload does nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/Component.hpp"
#include "platform/services/AdNetworks.hpp"

namespace qvr {

class GameManager;

class Ads : public Component {
    std::shared_ptr<RewardedAd> rewardedAd;  // absent until the first renewal (first network)

public:
    Ref<GameManager> gameManager;

private:
    bool isZoneAdLoaded = false;  // second network: the last request for the zone was answered with an ad
    std::string adZoneId;

public:
    void OnCreate() override;
    void OnStart() override;

    void RenewAd();
    bool IsAdLoaded() const;
    void showRewardedAd();
    void showAd();

    // First network events; they run on the main loop.
    void HandleRewardedAdLoaded(const std::shared_ptr<RewardedAd>& sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(const std::shared_ptr<RewardedAd>& sender,
                                      const AdFailedToLoadEventArgs& args);
    void HandleRewardedAdOpening(const std::shared_ptr<RewardedAd>& sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToShow(const std::shared_ptr<RewardedAd>& sender,
                                      const AdErrorEventArgs& args);
    void HandleRewardedAdClosed(const std::shared_ptr<RewardedAd>& sender, const AdEventArgs& args);
    void HandleUserEarnedReward(const std::shared_ptr<RewardedAd>& sender, const Reward& args);

    const std::string& ZoneId() const { return adZoneId; }

private:
    // Wraps `handler(Ads&, args...)` into a network callback that runs it on the main loop, if this
    // component still exists by then.
    template <class... Args, class F>
    std::function<void(Args...)> OnMainLoop(F handler);
    void GiveReward();
};

}  // namespace qvr
