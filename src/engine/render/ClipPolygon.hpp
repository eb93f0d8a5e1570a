// The one polygon clipper (a Sutherland-Hodgman step), shared by the draw list's cut at the view and the
// procedural art's cuts: it walks a convex polygon and emits, in order, each corner on the kept side
// (distance >= 0) and, where an edge crosses to the other side, the corner `crossing(a, da, b, db)` makes.
// How the crossing is placed is the caller's: the draw list mixes from the edge's first corner, the art
// from a fixed end so that neighbouring pieces share their cut points exactly.
#pragma once

#include <cstddef>

namespace qvr {

template <class Vertex, class Distance, class Crossing, class Emit>
void ClipByHalfPlane(const Vertex* polygon, std::size_t count, Distance&& distance, Crossing&& crossing,
                     Emit&& emit) {
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[(i + 1) % count];
        float da = distance(a), db = distance(b);
        if (da >= 0) emit(a);
        if ((da >= 0) != (db >= 0)) emit(crossing(a, da, b, db));
    }
}

}  // namespace qvr
