// Ad network identifiers: one set for test ads and one for real ads, chosen by Flavor::ShowTestAd.
// The real values belong to the publisher's accounts and come from the build configuration
// (-DQVR_AD_UNIT_ID=..., -DQVR_AD_ZONE_ID=..., -DQVR_AD_APP_KEY=...); the defaults here are local
// placeholders in the networks' forms, served by the local networks only.
#pragma once

#include <string>

#include "services/Flavor.hpp"

#ifndef QVR_AD_UNIT_ID
#define QVR_AD_UNIT_ID "first-unit-1111111111111111/2222222222"
#endif
#ifndef QVR_AD_ZONE_ID
#define QVR_AD_ZONE_ID "fedcba9876543210fedcba98"
#endif
#ifndef QVR_AD_APP_KEY
#define QVR_AD_APP_KEY "qvrrealkeyqvrrealkeyqvrrealkeyqvrrealkeyqvrrealkeyqvrrealkeyqvrrealkey"
#endif

namespace qvr {

struct AdIds {
    // First network ad unit: the fixed prefix, a 16-digit publisher number, "/", a 10-digit unit number.
    static constexpr const char* kTestAdUnitId = "first-unit-0000000000000000/1000000001";
    static constexpr const char* kRealAdUnitId = QVR_AD_UNIT_ID;
    // Second network zone: 24 lower-case hexadecimal digits.
    static constexpr const char* kTestZoneId = "0123456789abcdef01234567";
    static constexpr const char* kRealZoneId = QVR_AD_ZONE_ID;
    // Second network app key: 70 lower-case letters.
    static constexpr const char* kTestAppKey =
        "qvrtestkeyqvrtestkeyqvrtestkeyqvrtestkeyqvrtestkeyqvrtestkeyqvrtestkey";
    static constexpr const char* kRealAppKey = QVR_AD_APP_KEY;

    static std::string AdUnitId() { return Flavor::ShowTestAd ? kTestAdUnitId : kRealAdUnitId; }
    static std::string ZoneId() { return Flavor::ShowTestAd ? kTestZoneId : kRealZoneId; }
    static std::string AppKey() { return Flavor::ShowTestAd ? kTestAppKey : kRealAppKey; }
};

}  // namespace qvr
