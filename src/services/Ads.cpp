/*
 * Keeps a rewarded video ready on one of two networks, picked by Flavor, and turns a watched one
 * into a call to gameManager. RenewAd is the hub: start-up, a press with nothing loaded, a closed
 * ad and a granted reward lead back to it. While a load is under way it only sets a flag, which
 * OnFrame acts on once that load is answered or given up. The networks' answers come back through
 * OnMainLoop. The load's number is static and shared by successive scenes, while the ad, the zone
 * flag and the showing flag belong to one component.
 */
#include "services/Ads.hpp"

#include <tuple>
#include <type_traits>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/text/Text.hpp"
#include "services/AdIds.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/Flavor.hpp"

namespace qvr {
// Callers spell out Args, the network's signature; F is deduced from the handler. Arguments are
// copied as decayed types, so a const std::string& is kept as a std::string and may die on the
// network's side before the main loop runs. The load is matched by number: a late answer to load 4
// cannot end load 5.
template <class... Args, class F>
Function<void(Args...)> Ads::OnMainLoop(F handler, uint64_t answersLoad) {
    Ref<Ads> self = RefTo(this);
    return [self, handler, answersLoad](Args... args) {
        // Runs on the network's thread: it only copies, and never looks at the component.
        MainThread::Post([self, handler, answersLoad, saved = std::make_tuple(std::decay_t<Args>(args)...)] {
            // An answer ends its load even when the scene that asked for it is gone.
            if (answersLoad != 0 && loadUnderWay_ == answersLoad) loadUnderWay_ = 0;
            if (Ads* ads = self.Get()) std::apply([&](const auto&... a) { handler(*ads, a...); }, saved);
        });
    };
}

void Ads::OnCreate() {
    // A new engine's first scene: nothing an earlier one asked for can still be loading.
    if (GetScene().LoadCount() == 1) loadUnderWay_ = 0;
    if (Flavor::IsGooglePlay()) {
        Log::Info("Google Play");
        if (auto* network = GetEngine().services.adNetwork1)
            network->Initialize(OnMainLoop<>([](Ads& ads) { ads.RenewAd(); }));
        else
            Log::Warning("No first ad network in Engine::services.adNetwork1: rewarded videos are off");
        return;
    }
    Log::Info("Cafe Bazaar");
    // Must come before the RenewAd below, which passes adZoneId to the network. On the first
    // network it stays empty.
    adZoneId = AdIds::ZoneId();
    if (auto* network = GetEngine().services.adNetwork2)
        network->Initialize(AdIds::AppKey());
    else
        Log::Warning("No second ad network in Engine::services.adNetwork2: rewarded videos are off");
    RenewAd();
}

// If the load from OnCreate is still unanswered, this call just sets renewWanted_ and leaves the
// decision to OnFrame.
void Ads::OnStart() { RenewAd(); }

// A load asked for at 100 s counts as loading until just before 130 s. Giving up does not clear
// loadUnderWay_; the next StartLoad overwrites it.
bool Ads::IsLoadingAd() const {
    return loadUnderWay_ != 0 && GetEngine().time.GameSeconds() - loadAskedAt_ < kLoadPatience;
}

// Numbers start at 1, which keeps 0 free to mean no load. The new load is itself the renewal, so a
// waiting one is dropped.
uint64_t Ads::StartLoad() {
    renewWanted_ = false;
    loadUnderWay_ = ++lastLoad_;
    loadAskedAt_ = GetEngine().time.GameSeconds();
    return loadUnderWay_;
}

void Ads::OnFrame() {
    // A renewal that waited for a load: once that load is over, it asks only if no ad came of it.
    if (!renewWanted_ || IsLoadingAd()) return;
    // Cleared here because StartLoad, which also clears it, does not run when the load did bring
    // an ad.
    renewWanted_ = false;
    if (!IsAdLoaded()) RenewAd();
}

void Ads::RenewAd() {
    if (IsLoadingAd()) {
        renewWanted_ = true;
        return;
    }
    if (Flavor::IsGooglePlay()) {
        auto* network = GetEngine().services.adNetwork1;
        if (!network) return;
        rewardedAd = network->CreateRewardedAd(AdIds::AdUnitId());
        // Taken after the network is known to exist, so a missing network leaves no load marked as
        // under way.
        const uint64_t load = StartLoad();
        rewardedAd->LoadAd();
        // Old ads are dropped without unsubscribing: their late events reach these handlers too.
        std::weak_ptr<RewardedAd> sender = rewardedAd;
        // The ad stores these handlers, so a captured shared_ptr to it would keep it alive in a
        // circle. With the weak one, lock() gives null once the ad has been replaced and freed.
        rewardedAd->OnUserEarnedReward = OnMainLoop<const std::string&, double>(
            [sender](Ads& ads, const std::string& type, double amount) {
                ads.HandleUserEarnedReward(sender.lock(), Reward{type, amount});
            });
        rewardedAd->OnAdClosed =
            OnMainLoop<>([sender](Ads& ads) { ads.HandleRewardedAdClosed(sender.lock(), AdEventArgs{}); });
        // Loaded and failed-to-load are the two answers that end a load, so they carry its number;
        // the other events leave loadUnderWay_ alone.
        rewardedAd->OnAdLoaded = OnMainLoop<>(
            [sender](Ads& ads) { ads.HandleRewardedAdLoaded(sender.lock(), AdEventArgs{}); }, load);
        rewardedAd->OnAdFailedToLoad = OnMainLoop<const std::string&>(
            [sender](Ads& ads, const std::string& message) {
                ads.HandleRewardedAdFailedToLoad(sender.lock(), AdFailedToLoadEventArgs{message});
            },
            load);
        rewardedAd->OnAdOpening =
            OnMainLoop<>([sender](Ads& ads) { ads.HandleRewardedAdOpening(sender.lock(), AdEventArgs{}); });
        rewardedAd->OnAdFailedToShow =
            OnMainLoop<const std::string&>([sender](Ads& ads, const std::string& message) {
                ads.HandleRewardedAdFailedToShow(sender.lock(), AdErrorEventArgs{message});
            });
        return;
    }
    auto* network = GetEngine().services.adNetwork2;
    if (!network) return;
    const uint64_t load = StartLoad();
    network->RequestRewardedVideo(
        adZoneId,
        OnMainLoop<const std::string&>([](Ads& ads, const std::string&) { ads.isZoneAdLoaded = true; }, load),
        OnMainLoop<const std::string&, const std::string&>(
            [](Ads& ads, const std::string&, const std::string&) { ads.isZoneAdLoaded = false; }, load));
}

// The first network's ad is asked directly; for the second, the flag remembers the last answer.
bool Ads::IsAdLoaded() const {
    if (Flavor::IsGooglePlay()) return rewardedAd && rewardedAd->IsLoaded();
    return isZoneAdLoaded;
}

void Ads::showRewardedAd() {
    if (IsAdLoaded()) {
        showAd();
        return;
    }
    // The press itself is not remembered: once an ad has loaded, the player has to press again.
    RenewAd();
    AnalyticsManager::LogEvent("AD_IS_NOT_LOADED");
}

void Ads::showAd() {
    if (Flavor::IsGooglePlay()) {
        if (!rewardedAd) return;
        showing_ = true;
        rewardedAd->Show();
        return;
    }
    auto* network = GetEngine().services.adNetwork2;
    if (!network) return;
    showing_ = true;
    // A zone's ad plays once: from here the zone holds none until a request is answered again, and a video
    // closed early asks for the next one (else the offer would show one that cannot play).
    isZoneAdLoaded = false;
    // The callbacks are, in order: opened, closed, watched to the end, failed. Close and reward
    // both renew; if the first one's load is still unanswered, the second merely sets
    // renewWanted_. A failure asks for nothing, but the zone flag is already false, so the next
    // showRewardedAd does.
    network->Show(adZoneId, OnMainLoop<const std::string&>([](Ads&, const std::string& zone) {
                      Log::Info("onOpenAd " + zone);
                  }),
                  OnMainLoop<const std::string&>([](Ads& ads, const std::string& zone) {
                      ads.showing_ = false;
                      Log::Info("onCloseAd " + zone);
                      ads.RenewAd();
                  }),
                  OnMainLoop<const std::string&>([](Ads& ads, const std::string&) {
                      ads.GiveReward();
                      ads.RenewAd();
                  }),
                  OnMainLoop<const std::string&>([](Ads& ads, const std::string& message) {
                      ads.showing_ = false;
                      Log::Info("onError " + message);
                  }));
}

void Ads::GiveReward() {
    if (auto gm = gameManager)
        gm->OnAdReward();
    else
        Log::Error(
            "Ads.gameManager is not set, so a watched ad gave no reward: set it when building the scene");
}

void Ads::HandleRewardedAdLoaded(const std::shared_ptr<RewardedAd>&, const AdEventArgs&) {
    Log::Info("HandleRewardedAdLoaded event received");
}

void Ads::HandleRewardedAdFailedToLoad(const std::shared_ptr<RewardedAd>&,
                                       const AdFailedToLoadEventArgs& args) {
    Log::Info("HandleRewardedAdFailedToLoad event received with message: " + args.Message + ", " +
              args.ToString());
}

void Ads::HandleRewardedAdOpening(const std::shared_ptr<RewardedAd>&, const AdEventArgs&) {
    Log::Info("HandleRewardedAdOpening event received");
}

// Unlike a close, a failed show does not renew; the next showRewardedAd or game over does if no ad
// is loaded.
void Ads::HandleRewardedAdFailedToShow(const std::shared_ptr<RewardedAd>&, const AdErrorEventArgs& args) {
    Log::Info("HandleRewardedAdFailedToShow event received with message: " + args.Message);
    showing_ = false;
}

void Ads::HandleRewardedAdClosed(const std::shared_ptr<RewardedAd>&, const AdEventArgs&) {
    Log::Info("HandleRewardedAdClosed event received");
    showing_ = false;
    RenewAd();
}

// showing_ stays set until the close event, which may come from the ad that RenewAd replaces here.
void Ads::HandleUserEarnedReward(const std::shared_ptr<RewardedAd>&, const Reward& args) {
    Log::Info("HandleRewardedAdRewarded event received for " + FormatDouble(args.Amount) + " " + args.Type);
    GiveReward();
    RenewAd();
}

}  // namespace qvr
