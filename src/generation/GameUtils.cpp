/*
 * Draws a random angle from a range with parts of it cut out. ranodmDegree merges the excluded
 * ranges, turns what lies between them into gaps, picks a gap with a chance in proportion to its
 * length, then draws the angle inside it. A reversed FloatRange throws, so an exclude reaching
 * outside the main range ends in std::invalid_argument.
 */
#include "generation/GameUtils.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/Engine.hpp"
#include "engine/text/Text.hpp"

namespace qvr {

GameUtils::FloatRange::FloatRange(float from_, float to_) : from(from_), to(to_), weight(to_ - from_) {
    if (from_ > to_)
        throw std::invalid_argument("from(" + FormatFloat(from_) + ") is greater than to(" +
                                    FormatFloat(to_) + ") ");
}

bool GameUtils::FloatRange::IsOverlaps(const FloatRange& o) const {
    return (from <= o.from && to >= o.from) || (from <= o.to && to >= o.to);
}

GameUtils::FloatRange GameUtils::FloatRange::MergeWith(const FloatRange& o) const {
    return FloatRange(std::min(from, o.from), std::max(to, o.to));
}

std::string GameUtils::FloatRange::ToString() const {
    return "from: " + FormatFloat(from) + ", to: " + FormatFloat(to);
}

std::vector<GameUtils::FloatRange> GameUtils::MergeOverlaps(const std::vector<FloatRange>& excludes) {
    if (excludes.size() < 2) return excludes;
    std::vector<FloatRange> result;
    // The range still growing; it is stored once the next one does not touch it. 10..40, 30..60,
    // 80..90 grow it to 10..60, which is stored on reaching 80..90; the last range is stored by
    // the index test.
    std::optional<FloatRange> pending;
    for (size_t i = 0; i < excludes.size(); ++i) {
        FloatRange c = excludes[i];
        if (pending) {
            if (pending->IsOverlaps(c))
                c = pending->MergeWith(c);
            else
                result.push_back(*pending);
        }
        if (i == excludes.size() - 1) result.push_back(c);
        pending = c;
    }
    return result;
}

float GameUtils::ranodmDegree(const FloatRange& mainRange, const std::vector<FloatRange>& excludes) {
    std::vector<FloatRange> ex = MergeOverlaps(excludes);
    std::vector<FloatRange> gaps;
    if (ex.empty()) {
        gaps.push_back(mainRange);
    } else {
        gaps.emplace_back(mainRange.from, ex[0].from);
        for (size_t k = 1; k < ex.size(); ++k) gaps.emplace_back(ex[k - 1].to, ex[k].from);
        gaps.emplace_back(ex.back().to, mainRange.to);
    }
    float s = 0;
    for (auto& g : gaps) s += g.weight;
    // A static helper of the generator's, called without a component: the running engine's shared generator.
    Random& random = Engine::Current().random;
    // Main range 10..170 without 40..60 and 100..120 leaves gaps of 30, 40 and 50; r = 50 falls in
    // 30..70, so the angle comes from 60..100.
    float r = random.Range(0.0f, s);
    float t = 0;
    for (auto& g : gaps) {
        if (t <= r && r <= t + g.weight) return random.Range(g.from, g.to);
        t += g.weight;
    }
    throw std::runtime_error("unhandled state");
}

}  // namespace qvr
