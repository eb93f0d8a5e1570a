// The angle picker: a uniform draw from a main interval with excluded intervals taken out.
#pragma once

#include <string>
#include <vector>

namespace qvr {

class GameUtils {
public:
    // A closed interval of floats; the constructor refuses from > to.
    class FloatRange {
    public:
        FloatRange(float from, float to);
        float from, to, weight;
        bool IsOverlaps(const FloatRange& anotherRange) const;
        FloatRange MergeWith(const FloatRange& anotherRange) const;
        std::string ToString() const;

    private:
        bool IsInside(float number) const { return from <= number && number <= to; }
    };

    // Merges neighbours that overlap or touch; the input must be sorted by `from`.
    static std::vector<FloatRange> MergeOverlaps(const std::vector<FloatRange>& excludes);
    // Excludes must be sorted by `from` and lie inside the main range.
    static float ranodmDegree(const FloatRange& mainRange, const std::vector<FloatRange>& excludes);
};

}  // namespace qvr
