#pragma once
// BoundsInfo: two 3-D boxes in which a scene element reports the space it occupies. Which box means
// what is the caller's: a borrowing tool extends the first one with the boxes of its copies.
//
// A value type of twelve floats (per box the minimum x, y, z, then the maximum x, y, z). A new
// BoundsInfo holds two empty boxes; copying copies all twelve values.

#include "platform/core/geom/BBox.h"

namespace zel {

struct BoundsInfo {
    BoundsInfo() = default;
    BoundsInfo(const BoundsInfo&) = default;
    BoundsInfo& operator=(const BoundsInfo&) = default;

    TVBBox<float> box[2]; // both start empty: minimum +3.4028235e38, maximum -3.4028235e38
};

} // namespace zel
