#include "services/RemoteConfigManager.hpp"

#include "engine/Engine.hpp"

namespace qvr {

void RemoteConfigManager::OnCreate() {
    instance_ = RefTo(this);
    auto* service = GetEngine().services.remoteConfig;
    if (!service) return;
    std::weak_ptr<Fields> target = fields_;
    subscription_ = service->SubscribeFetchCompleted([target, service] {
        // An instance that went away with a reload is never written.
        if (auto fields = target.lock()) ApplyRemoteSettings(*fields, *service);
    });
    // A remote settings service activates at start-up what it fetched last time, and holds a fetch's values
    // from its completion on: this instance plays with those until its own fetch completes. (The start
    // speed is read before any fetch of this load can complete, so it would never be a remote one.)
    ApplyRemoteSettings(*fields_, *service);
    (void)userAttributes{};
    (void)appAttributes{};
    service->FetchAsync();
}

void RemoteConfigManager::OnDestroy() {
    if (auto* service = GetEngine().services.remoteConfig; service && subscription_) {
        service->Unsubscribe(subscription_);
        // Zero means no subscription, so a repeated call does nothing.
        subscription_ = 0;
    }
}

void RemoteConfigManager::ApplyRemoteSettings(Fields& fields, const RemoteConfigService& service) {
    // A 0 is not stored, so a field that already holds 150 keeps it.
    auto apply = [&service](const char* key, int def, std::atomic<int32_t>& field) {
        int v = service.GetInt(key, def);
        if (v != 0) field.store(v, std::memory_order_relaxed);
    };
    apply("GiftRocketChancePercent", DefaultGiftRocketChancePercent, fields.GiftRocketChancePercent);
    apply("StartSpeed", DefaultStartSpeed, fields.StartSpeed);
    apply("MaxSpeed", DefaultMaxSpeed, fields.MaxSpeed);
    apply("IncreaseSpeed", DefaultIncreaseSpeed, fields.IncreaseSpeed);
}

}  // namespace qvr
