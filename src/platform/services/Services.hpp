// The outside services a front-end provides to the game. Every pointer is set before the scene loads.
#pragma once

#include "platform/services/AdNetworks.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/GameServices.hpp"
#include "platform/services/RemoteConfig.hpp"
#include "platform/services/Share.hpp"

namespace qvr {

struct Services {
    FirstAnalytics* analytics1 = nullptr;
    SecondAnalytics* analytics2 = nullptr;
    GameServicesClient* gameServices = nullptr;
    SocialInterface* social = nullptr;
    CrashReporter* crashReporter = nullptr;
    RemoteConfigService* remoteConfig = nullptr;
    ShareService* share = nullptr;
    FirstAdNetwork* adNetwork1 = nullptr;
    SecondAdNetwork* adNetwork2 = nullptr;
    AdVideoSurface* adVideo = nullptr;
};

}  // namespace qvr
