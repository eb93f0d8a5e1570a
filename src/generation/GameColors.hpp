// The game's fixed colour tables: ten planet colours, the planet patterns and the background bands.
#pragma once

#include <optional>
#include <vector>

#include "generation/BgRangeColor.hpp"
#include "generation/PlanetDrawingInfo.hpp"

namespace qvr {

class GameColors {
public:
    static constexpr Color PlanetColor1{0.957f, 0.91f, 0.863f, 1};
    static constexpr Color PlanetColor2{1, 0, 0.957f, 1};
    static constexpr Color PlanetColor3{0.745f, 0.31f, 0.855f, 1};
    static constexpr Color PlanetColor4{1, 0.38f, 0.384f, 1};
    static constexpr Color PlanetColor5{0.69f, 1, 0, 1};
    static constexpr Color PlanetColor6{0.996f, 0.867f, 0.078f, 1};
    static constexpr Color PlanetColor7{0.996f, 0.729f, 0.475f, 1};
    static constexpr Color PlanetColor8{0.012f, 1, 0.729f, 1};
    static constexpr Color PlanetColor9{0.11f, 0.82f, 0.361f, 1};
    static constexpr Color PlanetColor10{0, 0.827f, 1, 1};

    static constexpr Color gradient1{0.278f, 0.157f, 0.337f, 1};
    static constexpr Color gradient2{0.114f, 0.078f, 0.302f, 1};
    static constexpr Color gradient3{0.075f, 0.09f, 0.235f, 1};
    static constexpr Color gradient4{0.051f, 0.067f, 0.173f, 1};
    static constexpr Color gradient5{0.008f, 0.016f, 0.075f, 1};

    // The session's configured pattern list (the same list object, not a copy).
    static inline const std::vector<SpritePtr>* AvailablePlanetPatterns = nullptr;

    static std::vector<Color> PlanetAvailableColors();
    // The band for a score; none for a negative score.
    static std::optional<BgRangeColor> getCurrentBgColor(int32_t score);
    // A look whose colour and pattern are not in the except lists; the lists are consumed.
    static PlanetDrawingInfo GetRandomPlanetDrawingInfo(std::vector<Color>* exceptColors = nullptr,
                                                        std::vector<SpritePtr>* exceptPatterns = nullptr);
};

}  // namespace qvr
