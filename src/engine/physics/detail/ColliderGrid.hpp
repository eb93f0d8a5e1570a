// Static colliders bucketed by the square cells their bounds cover, so a body's sweep is tested only
// against those near its path: the cost of a Step then does not grow with colliders far away.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.hpp"

namespace qvr {

class ColliderGrid {
public:
    static constexpr float kCell = 8;  // about a planet's spacing
    // Bounds wider than this many cells on an axis, or not finite, are kept in a list every query sees.
    static constexpr int32_t kMaxSpan = 16;

    ColliderGrid();
    void Clear();
    void Insert(uint32_t index, Vec2 lo, Vec2 hi);
    // `lo` and `hi` as given to Insert.
    void Remove(uint32_t index, Vec2 lo, Vec2 hi);
    // Every index whose bounds overlap [lo, hi], some more than once, and some that do not overlap (cells
    // share buckets); false, having called nothing, when [lo, hi] is too wide for the grid to help.
    template <class Fn>
    bool Query(Vec2 lo, Vec2 hi, Fn&& fn) const {
        Span s;
        if (!Cells(lo, hi, s)) return false;
        for (uint32_t i : wide_) fn(i);
        for (int32_t y = s.y0; y <= s.y1; ++y)
            for (int32_t x = s.x0; x <= s.x1; ++x)
                for (uint32_t i : buckets_[Bucket(x, y)]) fn(i);
        return true;
    }

private:
    static constexpr uint32_t kBuckets = 256;
    struct Span {
        int32_t x0, y0, x1, y1;
    };
    static bool Cells(Vec2 lo, Vec2 hi, Span& out);
    static uint32_t Bucket(int32_t x, int32_t y) {
        return (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) % kBuckets;
    }
    std::array<std::vector<uint32_t>, kBuckets> buckets_;
    std::vector<uint32_t> wide_;
};

}  // namespace qvr
