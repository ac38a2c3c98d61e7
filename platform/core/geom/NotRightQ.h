#pragma once
// `NotRightQ`: the 2-D side test of the core library.

#include "platform/core/geom/Vector.h"

namespace zel {

// True when p lies to the left of the directed line a -> b or on it (x right, y up): the cross
// product (b - a) x (p - a) is 0 or more. Computed in double precision from the float inputs, so
// the answer is exact for points of moderate size. A degenerate line (a == b) answers true.
inline bool NotRightQ(const FPoint& a, const FPoint& b, const FPoint& p) {
    double cross = (double(b.x) - double(a.x)) * (double(p.y) - double(a.y)) -
                   (double(b.y) - double(a.y)) * (double(p.x) - double(a.x));
    return cross >= 0.0;
}

} // namespace zel
