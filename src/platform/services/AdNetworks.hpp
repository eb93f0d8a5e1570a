// The two rewarded-video ad networks, as their client libraries present them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Function.hpp"

namespace qvr {

// Event arguments of the first network, as its handlers receive them.
struct AdEventArgs {};
struct AdFailedToLoadEventArgs {
    std::string Message;
    std::string ToString() const { return "AdFailedToLoadEventArgs"; }  // the arguments' own text form
};
struct AdErrorEventArgs {
    std::string Message;
};
struct Reward {
    std::string Type;
    double Amount = 0;
};

// First network: a rewarded-ad object per ad, loaded with a request, raising events.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void LoadAd() = 0;  // with a default request
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // Events; each handler is set once. Messages and reward details as the network gives them.
    Function<void()> OnAdLoaded;
    Function<void(const std::string& message)> OnAdFailedToLoad;
    Function<void()> OnAdOpening;
    Function<void(const std::string& message)> OnAdFailedToShow;
    Function<void()> OnAdClosed;
    Function<void(const std::string& type, double amount)> OnUserEarnedReward;
};

class FirstAdNetwork {
public:
    virtual ~FirstAdNetwork() = default;
    virtual void Initialize(Function<void()> completion) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

// Second network: ads requested and shown by zone, with plain callbacks.
class SecondAdNetwork {
public:
    virtual ~SecondAdNetwork() = default;
    virtual void Initialize(const std::string& appKey) = 0;
    virtual void RequestRewardedVideo(
        const std::string& zoneId, Function<void(const std::string& zoneId)> onResponse,
        Function<void(const std::string& zoneId, const std::string& message)> onError) = 0;
    virtual void Show(const std::string& zoneId, Function<void(const std::string&)> onOpened,
                      Function<void(const std::string&)> onClosed,
                      Function<void(const std::string&)> onRewarded,
                      Function<void(const std::string& message)> onError) = 0;
};

// A video an ad network is playing full screen: what the scene draws (a countdown and a close button).
// The close button's place on the 1080 x 1920 canvas is fixed, so the host can take a press there.
struct AdVideoView {
    bool showing = false;
    float secondsLeft = 0;
};

class AdVideoSurface {
public:
    static constexpr float kCloseX = 975, kCloseY = 150, kCloseSize = 130;
    static bool OnCloseButton(float x, float y) {
        return x >= kCloseX - kCloseSize / 2 && x <= kCloseX + kCloseSize / 2 &&
               y >= kCloseY - kCloseSize / 2 && y <= kCloseY + kCloseSize / 2;
    }
    virtual ~AdVideoSurface() = default;
    virtual AdVideoView View() const = 0;
};

}  // namespace qvr
