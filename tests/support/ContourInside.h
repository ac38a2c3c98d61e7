#pragma once
// `ContourInside`: the test oracle of the contour triangulation: whether a point of the projected
// plane lies inside a set of closed contours,
// by the even-odd rule (a point is inside when a ray from it crosses the contours an odd number of
// times; self-crossing contours and nested ones alternate). Contours with fewer than three points
// enclose nothing. Non-finite points and points off the contours' box are outside.
//
// A value built once over the contours (copied in); then any number of Inside queries. Not
// thread-safe to build; queries are const.

#include "platform/core/TAry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"

#include <vector>

namespace zel {

class ContourInside {
public:
    explicit ContourInside(aryptr<const TAry<FPoint>> contours);
    bool Inside(const FPoint& p) const;
    bool EmptyQ() const { return edges_.empty(); }

private:
    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges_;
    TPBBox<double> box_;
};

} // namespace zel
