// Four gameplay numbers the remote configuration can tune: from creation what the service holds (its kept
// copy, or the last fetch), then each completed fetch's; each getter falls back to its default while the
// field is 0 (no value, or a remote 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/scene/Component.hpp"
#include "platform/services/RemoteConfig.hpp"

namespace qvr {

class RemoteConfigManager : public Component {
public:
    static constexpr int32_t DefaultGiftRocketChancePercent = 25;
    static constexpr int32_t DefaultStartSpeed = 120;
    static constexpr int32_t DefaultMaxSpeed = 222;
    static constexpr int32_t DefaultIncreaseSpeed = 3;

    static Ref<RemoteConfigManager> Instance() { return instance_; }

    int32_t GetGiftRocketChancePercent() const {
        return Or(fields_->GiftRocketChancePercent, DefaultGiftRocketChancePercent);
    }
    int32_t GetStartSpeed() const { return Or(fields_->StartSpeed, DefaultStartSpeed); }
    int32_t GetMaxSpeed() const { return Or(fields_->MaxSpeed, DefaultMaxSpeed); }
    int32_t GetIncreaseSpeed() const { return Or(fields_->IncreaseSpeed, DefaultIncreaseSpeed); }

    void OnCreate() override;
    void OnDestroy() override;

    struct userAttributes {};
    struct appAttributes {};

private:
    // Shared with the completion handler, which may run on a worker thread after this instance is gone.
    struct Fields {
        std::atomic<int32_t> GiftRocketChancePercent{0};
        std::atomic<int32_t> StartSpeed{0};
        std::atomic<int32_t> MaxSpeed{0};
        std::atomic<int32_t> IncreaseSpeed{0};
    };
    static int32_t Or(const std::atomic<int32_t>& v, int32_t fallback) {
        int32_t x = v.load(std::memory_order_relaxed);
        return x != 0 ? x : fallback;
    }
    static void ApplyRemoteSettings(Fields& fields, const RemoteConfigService& service);

    static inline Ref<RemoteConfigManager> instance_;
    std::shared_ptr<Fields> fields_ = std::make_shared<Fields>();
    int subscription_ = 0;
};

}  // namespace qvr
