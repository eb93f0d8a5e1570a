/*
 * Files each index under the hashed cells its bounds cover, or in one wide list when Cells refuses
 * the bounds. No bounds are stored, so Remove finds the entries by deriving the same cells again.
 */
#include "engine/physics/detail/ColliderGrid.hpp"

#include <algorithm>
#include <cmath>

namespace qvr {

ColliderGrid::ColliderGrid() {
    for (auto& b : buckets_) b.reserve(8);
    wide_.reserve(8);
}

void ColliderGrid::Clear() {
    // Clearing keeps each bucket's capacity, so refilling the grid can reuse the memory.
    for (auto& b : buckets_) b.clear();
    wide_.clear();
}

bool ColliderGrid::Cells(Vec2 lo, Vec2 hi, Span& out) {
    // Compared as "not within", so NaN counts as too wide.
    constexpr float kFar = 1e6f;
    if (!(lo.x >= -kFar && lo.y >= -kFar && hi.x <= kFar && hi.y <= kFar && lo.x <= hi.x && lo.y <= hi.y))
        return false;
    // Rounds down, not towards zero: x = -3 gives cell -1, where a bare cast would give 0.
    out = {static_cast<int32_t>(std::floor(lo.x / kCell)), static_cast<int32_t>(std::floor(lo.y / kCell)),
           static_cast<int32_t>(std::floor(hi.x / kCell)), static_cast<int32_t>(std::floor(hi.y / kCell))};
    // From lo.x = 0, hi.x = 127 ends in cell 15 and fits; 128 reaches cell 16 and is refused.
    return out.x1 - out.x0 < kMaxSpan && out.y1 - out.y0 < kMaxSpan;
}

void ColliderGrid::Insert(uint32_t index, Vec2 lo, Vec2 hi) {
    Span s;
    if (!Cells(lo, hi, s)) {
        wide_.push_back(index);
        return;
    }
    for (int32_t y = s.y0; y <= s.y1; ++y)
        for (int32_t x = s.x0; x <= s.x1; ++x) {
            auto& bucket = buckets_[Bucket(x, y)];
            // Two cells of one collider may share a bucket: once is enough there.
            if (std::find(bucket.begin(), bucket.end(), index) == bucket.end()) bucket.push_back(index);
        }
}

// Other bounds than Insert got could leave the index behind in some bucket.
void ColliderGrid::Remove(uint32_t index, Vec2 lo, Vec2 hi) {
    Span s;
    if (!Cells(lo, hi, s)) {
        std::erase(wide_, index);
        return;
    }
    for (int32_t y = s.y0; y <= s.y1; ++y)
        for (int32_t x = s.x0; x <= s.x1; ++x) std::erase(buckets_[Bucket(x, y)], index);
}

}  // namespace qvr
