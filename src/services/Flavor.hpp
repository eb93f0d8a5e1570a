// Build constants: which store flavour this is and whether it shows test ads.
#pragma once

namespace qvr {

class Flavor {
public:
    static bool IsGooglePlay() { return CurrentFlavor == GooglePlay; }
    static bool IsCafebazaar() { return CurrentFlavor == Cafebazaar; }
    // Use the ad networks' test identifiers; also makes the build a test build.
    static inline bool ShowTestAd = false;

    // Chosen by the front-end's build configuration before the scene loads; never changed afterwards.
    static void Configure(bool cafebazaar, bool showTestAd) {
        CurrentFlavor = cafebazaar ? Cafebazaar : GooglePlay;
        ShowTestAd = showTestAd;
    }

private:
    static constexpr int GooglePlay = 1;
    static constexpr int Cafebazaar = 2;
    static inline int CurrentFlavor = GooglePlay;
};

}  // namespace qvr
