#include "generation/GameColors.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"

namespace qvr {
namespace {
const std::array<BgRangeColor, 4>& availableBgColors() {
    static const std::array<BgRangeColor, 4> bands{
        BgRangeColor(300, GameColors::gradient5, GameColors::gradient4),
        BgRangeColor(200, GameColors::gradient4, GameColors::gradient3),
        BgRangeColor(100, GameColors::gradient3, GameColors::gradient2),
        BgRangeColor(0, GameColors::gradient2, GameColors::gradient1),
    };
    return bands;
}

// Removes, from the last position down, every entry that the except list holds, taking one matching
// entry out of the except list each time.
template <class T>
void RemoveExcepted(std::vector<T>& items, std::vector<T>* except) {
    if (!except || except->empty()) return;
    for (size_t i = items.size(); i-- > 0;) {
        auto it = std::find(except->begin(), except->end(), items[i]);
        if (it != except->end()) {
            except->erase(it);
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
}  // namespace

std::vector<Color> GameColors::PlanetAvailableColors() {
    return {PlanetColor1, PlanetColor2, PlanetColor3, PlanetColor4, PlanetColor5,
            PlanetColor6, PlanetColor7, PlanetColor8, PlanetColor9, PlanetColor10};
}

std::optional<BgRangeColor> GameColors::getCurrentBgColor(int32_t score) {
    for (auto& band : availableBgColors())
        if (band.fromScore <= score) return band;
    return std::nullopt;
}

PlanetDrawingInfo GameColors::GetRandomPlanetDrawingInfo(std::vector<Color>* exceptColors,
                                                         std::vector<SpritePtr>* exceptPatterns) {
    // A static table the planets and the tests call without a component: the running engine's shared
    // generator, as every other draw of the game uses.
    Random& random = Engine::Current().random;
    std::vector<Color> colors = PlanetAvailableColors();
    RemoveExcepted(colors, exceptColors);
    int c = random.Range(0, static_cast<int>(colors.size()));
    Color color = colors.at(static_cast<size_t>(c));

    std::vector<SpritePtr> patterns;
    if (AvailablePlanetPatterns) patterns = *AvailablePlanetPatterns;
    RemoveExcepted(patterns, exceptPatterns);
    int p = random.Range(0, static_cast<int>(patterns.size()));
    Log::Info("count: " + std::to_string(patterns.size()) + ", index: " + std::to_string(p));
    if (static_cast<size_t>(p) >= patterns.size())
        throw std::out_of_range("Index was out of range: no planet pattern is left after the exclusions");
    return PlanetDrawingInfo(patterns[static_cast<size_t>(p)], color);
}

}  // namespace qvr
