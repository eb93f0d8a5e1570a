// Rewarded videos: keeps one ad ready on the flavour's network and shows it when the player asks to
// continue a lost run. A video watched to the end grants the reward through its gameManager
// (AdRewardTarget::OnAdReward).
//
// Every callback handed to a network is carried over to the main loop (MainThread::Post) and dropped
// there when this component is gone, so an answer that arrives after a scene reload does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Function.hpp"
#include "engine/scene/Component.hpp"
#include "platform/services/AdNetworks.hpp"
#include "services/SessionGate.hpp"

namespace qvr {

class Ads : public Component {
    std::shared_ptr<RewardedAd> rewardedAd;  // absent until the first renewal (first network)

public:
    Ref<AdRewardTarget> gameManager;

private:
    bool isZoneAdLoaded = false;  // second network: a request was answered with an ad, not shown since
    std::string adZoneId;

public:
    void OnCreate() override;
    void OnStart() override;

    void OnFrame() override;

    // Asks for a new ad, or, while one is still loading, waits for that load and asks afterwards only if
    // it brought no ad: a second request would throw the loading one away, and a player pressing for a
    // video while it loads would never get one.
    void RenewAd();
    bool IsAdLoaded() const;
    void showRewardedAd();
    void showAd();
    // A load asked for (by this scene or the one before) has not been answered yet.
    bool IsLoadingAd() const;
    // From showing an ad until it closes or fails to show.
    bool IsShowingAd() const { return showing_; }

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
    // component still exists by then. A callback that answers load number `answersLoad` also ends it.
    template <class... Args, class F>
    Function<void(Args...)> OnMainLoop(F handler, uint64_t answersLoad = 0);
    void GiveReward();
    uint64_t StartLoad();  // marks a new load under way and returns its number

    // The load under way on the flavour's network (0: none). It outlives a scene reload, as the network
    // goes on loading, so the next scene waits for it too. An answer that never comes is given up on
    // after kLoadPatience seconds. Main thread only.
    static constexpr double kLoadPatience = 30;
    static inline uint64_t loadUnderWay_ = 0, lastLoad_ = 0;
    static inline double loadAskedAt_ = 0;
    friend void ResetGameStatics();
    bool renewWanted_ = false;  // a renewal waits for the load under way
    bool showing_ = false;
};

}  // namespace qvr
