#pragma once
// `SegXing`: where two 2-D segments cross, computed in double precision.

#include "platform/core/geom/Vector.h"

namespace zel {

// Intersects the segment a0-a1 with the segment b0-b1. Answers true when they meet at one point
// with both parameters in [0, 1]; then ta is the parameter along a (a0 + (a1 - a0) * ta) and tb the
// one along b. Parallel or collinear segments, degenerate segments and non-finite coordinates
// answer false and leave ta and tb unchanged. Never throws.
bool SegXing(const DPoint& a0, const DPoint& a1, const DPoint& b0, const DPoint& b1, double& ta, double& tb);
bool SegXing(const FPoint& a0, const FPoint& a1, const FPoint& b0, const FPoint& b1, double& ta, double& tb);

} // namespace zel
